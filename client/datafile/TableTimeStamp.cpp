/*
 * Reads a text into date and time fields, strictly from left to right, and does calendar sums on
 * the result through QDate. Two small helpers share one position and move it past what they
 * accept; parse chains them, so the first piece that does not fit refuses the whole text. The
 * fields are judged only at the end, when the entire text has been consumed.
 */
#include "client/datafile/TableTimeStamp.h"

#include <QDate>

namespace {

// Reads 1 to maxDigits decimal digits at pos into value.
bool readNumber(std::string_view text, size_t &pos, int maxDigits, int &value)
{
    const size_t start = pos;
    value = 0;
    // The digit limit also guards the int: nine digits reach 999999999 at most, which fits. A
    // digit beyond the limit stays unread and fails whatever check comes next.
    while (pos < text.size() && pos - start < size_t(maxDigits) && text[pos] >= '0'
        && text[pos] <= '9')
        value = value * 10 + (text[pos++] - '0');
    return pos > start;
}

bool expect(std::string_view text, size_t &pos, char c)
{
    if (pos >= text.size() || text[pos] != c)
        return false;
    ++pos;
    return true;
}

} // namespace

std::optional<TTableTimeStamp> TTableTimeStamp::parse(std::string_view text)
{
    TTableTimeStamp t;
    size_t pos = 0;
    if (!readNumber(text, pos, 4, t.year) || !expect(text, pos, '-')
        || !readNumber(text, pos, 2, t.month) || !expect(text, pos, '-')
        || !readNumber(text, pos, 2, t.day))
        return std::nullopt;
    if (pos < text.size()) {
        if (text[pos] != ' ')
            return std::nullopt;
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
        if (!readNumber(text, pos, 2, t.hour) || !expect(text, pos, ':')
            || !readNumber(text, pos, 2, t.minute))
            return std::nullopt;
        if (pos < text.size() && text[pos] == ':') {
            ++pos;
            if (!readNumber(text, pos, 2, t.second))
                return std::nullopt;
            if (pos < text.size() && text[pos] == '.') {
                ++pos;
                const size_t start = pos;
                int fraction = 0;
                if (!readNumber(text, pos, 9, fraction))
                    return std::nullopt;
                // Scales the digits to nanoseconds: ".25" reads as 25 with two digits, and seven
                // multiplications by ten make it 250000000.
                for (size_t digits = pos - start; digits < 9; ++digits)
                    fraction *= 10;
                t.nanosecond = fraction;
            }
        }
    }
    // Text left over, such as a trailing space after the seconds, is refused here.
    if (pos != text.size() || !QDate::isValid(t.year, t.month, t.day) || t.hour > 23
        || t.minute > 59 || t.second > 59)
        return std::nullopt;
    return t;
}

int TTableTimeStamp::dayOfYear() const
{
    return QDate(year, month, day).dayOfYear();
}

TTableTimeStamp TTableTimeStamp::previousDay() const
{
    // QDate carries the step over month and year ends: 2007-03-01 gives 2007-02-28.
    const QDate before = QDate(year, month, day).addDays(-1);
    TTableTimeStamp t = *this;
    t.year = before.year();
    t.month = before.month();
    t.day = before.day();
    return t;
}
