/*
 * Cuts numbered fields out of comma-separated lines and reads integers from text. CommaFieldRaw
 * finds a field by dropping text up to a comma n times, CommaField then cuts the comment, and
 * CommaFieldInt reads the number. Both integer readers rest on scanInteger: LeadingInteger takes
 * its value as it comes, while ToInteger also checks for digits, overflow and leftover text.
 */
#include "model/Kzcomma.h"

#include <algorithm>

namespace Kzcomma {

namespace {

// Text without a comma comes back whole, so a field number past the end gives the last field:
// field 5 of "a,b" is "b".
QString afterComma(const QString &text)
{
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    return comma < 0 ? text : text.mid(comma + 1);
}

int digitValue(QChar c, int base)
{
    int value = -1;
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        value = c.unicode() - '0';
    else if (base == 16 && c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'))
        value = c.toLower().unicode() - 'a' + 10;
    return value;
}

} // namespace

namespace {

struct TScan
{
    int value = 0;
    bool digits = false;
    // Where reading stopped.
    qsizetype end = 0;
    bool overflow = false;
};

TScan scanInteger(const QString &text)
{
    TScan scan;
    qsizetype at = 0;
    while (at < text.size() && text[at] == QLatin1Char(' '))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == QLatin1Char('-') || text[at] == QLatin1Char('+')))
        negative = text[at++] == QLatin1Char('-');
    int base = 10;
    if (text.mid(at, 1) == QLatin1String("$")) {
        base = 16;
        at += 1;
    } else if (text.mid(at, 2).compare(QLatin1String("0x"), Qt::CaseInsensitive) == 0) {
        base = 16;
        at += 2;
    }
    // Wide enough that any run of digits wraps as a 32-bit integer would, never undefined.
    quint32 value = 0;
    quint64 exact = 0;
    for (; at < text.size(); ++at) {
        const int digit = digitValue(text[at], base);
        if (digit < 0)
            break;
        value = value * quint32(base) + quint32(digit);
        // The cap at 2^40 is far above the 32-bit limits, yet times 16 it still fits 64 bits, so a
        // long run of digits cannot wrap back into range.
        exact = std::min<quint64>(exact * quint64(base) + quint64(digit), quint64(1) << 40);
        scan.digits = true;
    }
    scan.value = int(negative ? 0u - value : value);
    // The negative side reaches one further: -2147483648 fits, 2147483648 does not.
    scan.overflow = exact > (negative ? quint64(1) << 31 : (quint64(1) << 31) - 1);
    scan.end = at;
    return scan;
}

} // namespace

int LeadingInteger(const QString &text)
{
    return scanInteger(text).value;
}

std::optional<int> ToInteger(const QString &text)
{
    const TScan scan = scanInteger(text);
    if (!scan.digits || scan.overflow || scan.end != text.size())
        return std::nullopt;
    return scan.value;
}

QString CommaFieldRaw(int n, const QString &line)
{
    QString rest = afterComma(line);
    for (int i = 1; i < n; ++i)
        rest = afterComma(rest);
    const qsizetype comma = rest.indexOf(QLatin1Char(','));
    return comma < 0 ? rest : rest.left(comma);
}

QString CommaField(int n, const QString &line)
{
    const QString field = CommaFieldRaw(n, line);
    const qsizetype comment = field.indexOf(QLatin1String("--"));
    return comment < 0 ? field : field.left(comment);
}

int CommaFieldInt(int n, const QString &line)
{
    return LeadingInteger(CommaField(n, line));
}

int FirstFieldInt(const QString &line)
{
    const qsizetype comma = line.indexOf(QLatin1Char(','));
    return LeadingInteger(comma < 0 ? line : line.left(comma));
}

} // namespace Kzcomma
