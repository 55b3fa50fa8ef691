/*
 * Converts server times to and from calendar fields and sorts data-type codes into value classes.
 * The server time functions split a time into components or build one from them, with nanoseconds
 * scaled to milliseconds on the way. A QDateTime is made from the TVmrSystemTime fields, while the
 * way back sets the components directly from the date and clock parts.
 */
#include "messaging/wire/VmrTypes.h"

#include "platform/ServerTime.h"

#include <iterator>

namespace {

constexpr qint32 nanosecondsPerMillisecond = 1000000;

} // namespace

TVmrSystemTime VmrTimetoSystemTime(qint64 time)
{
    qint32 year, month, day, hour, minute, second, nanoseconds;
    vmrGetTimeComponents(&year, &month, &day, &hour, &minute, &second, &nanoseconds, &time);
    TVmrSystemTime result;
    result.wYear = static_cast<quint16>(year);
    result.wMonth = static_cast<quint16>(month);
    result.wDay = static_cast<quint16>(day);
    result.wHour = static_cast<quint16>(hour);
    result.wMinute = static_cast<quint16>(minute);
    result.wSecond = static_cast<quint16>(second);
    // Integer division cuts off the part below a millisecond: 123,456,789 ns gives 123, so
    // converting back yields 123,000,000 ns.
    result.wMilliseconds = static_cast<quint16>(nanoseconds / nanosecondsPerMillisecond);
    return result;
}

qint64 SystemTimeToVmrTime(const TVmrSystemTime &systemTime)
{
    qint64 time;
    vmrSetTimeComponents(&time, systemTime.wYear, systemTime.wMonth, systemTime.wDay,
        systemTime.wHour, systemTime.wMinute, systemTime.wSecond,
        systemTime.wMilliseconds * nanosecondsPerMillisecond);
    return time;
}

QDateTime VmrTimetoDateTime(qint64 time)
{
    const TVmrSystemTime t = VmrTimetoSystemTime(time);
    return QDateTime(QDate(t.wYear, t.wMonth, t.wDay),
        QTime(t.wHour, t.wMinute, t.wSecond, t.wMilliseconds), Qt::UTC);
}

qint64 DateTimeToVmrTime(const QDateTime &dateTime)
{
    // The components carry no time zone, so the shift to UTC comes first: 14:00 at UTC+2 goes in
    // as 12:00.
    const QDateTime utc = dateTime.toUTC();
    const QDate date = utc.date();
    const QTime clock = utc.time();
    qint64 time;
    vmrSetTimeComponents(&time, date.year(), date.month(), date.day(), clock.hour(), clock.minute(),
        clock.second(), clock.msec() * nanosecondsPerMillisecond);
    return time;
}

TVmrSimpleType getSimpleType(qint32 dataType)
{
    constexpr TVmrSimpleType I = vstInteger, F = vstFloat, S = vstString, B = vstBoolean,
                             T = vstTimeStamp;
    // Indexed by data-type code 0..33; every other code is a string.
    constexpr TVmrSimpleType classes[] = {S, I, I, I, I, I, I, F, F, F, B, S, F, F, T, F, S, B, F,
        I, I, I, I, T, F, F, F, F, T, T, B, B, T, T};
    // Ties the table's length to the bound tested below; a new code must change both.
    static_assert(std::size(classes) == 34);
    return dataType >= 0 && dataType < 34 ? classes[dataType] : vstString;
}
