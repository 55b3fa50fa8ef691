#pragma once
// Date and time of a table-format data file, written "yyyy-mm-dd hh:nn:ss" with an optional
// fraction of a second ("2007-06-30 14:05:00.25"). The reader also takes one-digit months, days
// and hours, minutes without seconds and a date alone (midnight), as the date-time reading of the
// loggers' own tools does; anything else, or a date or time that does not exist, is refused.
#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

struct TTableTimeStamp
{
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int nanosecond = 0;

    static std::optional<TTableTimeStamp> parse(std::string_view text);

    // 1 for January 1.
    int dayOfYear() const;
    // The same time of the day before.
    TTableTimeStamp previousDay() const;
    bool isMidnight() const { return hour == 0 && minute == 0 && second == 0 && nanosecond == 0; }

    // Time order. Stamps compare by their fields from the year down, which is time order for
    // stamps that exist.
    auto operator<=>(const TTableTimeStamp &) const = default;
};
