#pragma once
// Our replacement of the maker's server-time library. The client and the stand-in server both
// convert through these functions, so they agree on every value.
//
// A server time is a signed 64-bit count of nanoseconds since 1990-01-01 00:00:00 UTC (the
// proleptic Gregorian calendar, no leap seconds), which covers the years 1698 to 2282.
#include <QtGlobal>

// Splits a server time into its calendar components (nanoseconds 0..999999999).
void vmrGetTimeComponents(qint32 *year, qint32 *month, qint32 *day, qint32 *hour, qint32 *minute,
    qint32 *second, qint32 *nanoseconds, const qint64 *time);

// Builds the server time of calendar components. Components outside their usual range carry
// over (month 13 is January of the next year, day 0 the last day of the previous month); a
// result outside the 64-bit range saturates at its limit.
void vmrSetTimeComponents(qint64 *time, qint32 year, qint32 month, qint32 day, qint32 hour,
    qint32 minute, qint32 second, qint32 nanoseconds);

// Parses a zero-terminated decimal number ("-12.5", "1e3", " +7") whatever the process locale.
// Text that holds no number, or one outside the double range, gives 0.0; ok, when given, tells
// whether the whole text (apart from blanks) was a number.
double vmr_string_to_float(const char *text, bool *ok = nullptr);
