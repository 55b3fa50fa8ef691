#pragma once
// Conversions of the server's time values and data-type codes. Server times are converted only
// through platform/ServerTime, never by arithmetic of our own.
#include <QDateTime>
#include <QtGlobal>

// The fields of a Windows SYSTEMTIME, which the screens fill and read.
struct TVmrSystemTime
{
    quint16 wYear = 0;
    quint16 wMonth = 0;
    quint16 wDayOfWeek = 0;
    quint16 wDay = 0;
    quint16 wHour = 0;
    quint16 wMinute = 0;
    quint16 wSecond = 0;
    quint16 wMilliseconds = 0;

    bool operator==(const TVmrSystemTime &) const = default;
};

// The calendar time of a server time, to the millisecond, in UTC (the components are the
// server's own; no time zone is applied).
QDateTime VmrTimetoDateTime(qint64 time);
// The inverse of VmrTimetoDateTime for a valid date-time; its time zone is honoured.
qint64 DateTimeToVmrTime(const QDateTime &dateTime);
// Fills every field except the day of the week, which stays 0.
TVmrSystemTime VmrTimetoSystemTime(qint64 time);
// The day of the week is ignored.
qint64 SystemTimeToVmrTime(const TVmrSystemTime &systemTime);

// The value class of a server data-type code.
enum TVmrSimpleType : int {
    vstInteger = 0,
    vstFloat = 1,
    vstString = 2,
    vstBoolean = 3,
    vstTimeStamp = 4,
};
TVmrSimpleType getSimpleType(qint32 dataType);
