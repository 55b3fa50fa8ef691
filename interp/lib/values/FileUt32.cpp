/*
 * Splits short strings into words and fields. The word routines treat the delimiters as a set of
 * characters and skip runs of them, so they never yield an empty word; NextField searches for the
 * delimiter as one text and does yield empty fields. No state is kept between calls: a caller
 * walking the fields carries the cursor itself.
 */
#include "interp/lib/values/FileUt32.h"

#include "interp/scan/ScannerText.h"

namespace fileUt32 {

namespace {

// The cut is made on the input, before scanning, so a word or delimiter beyond the limit is not
// seen at all.
QString shortString(const QString &text)
{
    return text.left(qsizetype(interp::maxShortString));
}

} // namespace

QString FirstWord(const QString &text, const QString &delimiters)
{
    return ExtractWord(1, text, delimiters);
}

QString LastWord(const QString &text, const QString &delimiters)
{
    const unsigned n = WordCount(text, delimiters);
    return n == 0 ? QString() : ExtractWord(int(n), text, delimiters);
}

QString ExtractWord(int n, const QString &text, const QString &delimiters)
{
    const QString source = shortString(text);
    int count = 0;
    qsizetype i = 0;
    while (i < source.size()) {
        while (i < source.size() && delimiters.contains(source[i]))
            ++i;
        // Trailing delimiters end here, before the count is raised, so "a b " has two words and
        // not three.
        if (i == source.size())
            break;
        const qsizetype start = i;
        while (i < source.size() && !delimiters.contains(source[i]))
            ++i;
        // The count is at least 1 when compared, so an n of 0 or less matches nothing and the scan
        // runs out to the empty result.
        if (++count == n)
            return source.mid(start, i - start);
    }
    return QString();
}

unsigned WordCount(const QString &text, const QString &delimiters)
{
    const QString source = shortString(text);
    const QChar quote(u'\0');
    // A NUL is kept out of the set even if the caller lists it, since it has to reach the toggle
    // below.
    auto isDelimiter = [&](QChar c) { return c != quote && delimiters.contains(c); };
    unsigned count = 0;
    qsizetype i = 0;
    while (i < source.size()) {
        while (i < source.size() && isDelimiter(source[i]))
            ++i;
        if (i == source.size())
            break;
        ++count;
        bool quoted = false;
        // An unclosed quote runs to the end of the text and still counts as one word.
        while (i < source.size() && (quoted || !isDelimiter(source[i]))) {
            if (source[i] == quote)
                quoted = !quoted;
            ++i;
        }
    }
    return count;
}

QString NextField(const QString &text, int &cursor, const QString &delimiter)
{
    if (cursor < 0)
        return QString();
    const QString source = shortString(text);
    if (cursor >= source.size()) {
        cursor = -1;
        return QString();
    }
    // The cursor counts from 1 after this step. With "ab,cd" and ",", cursor 0 gives "ab" and
    // becomes 3; the next call reads from index 3, gives "cd" and sets -1.
    ++cursor;
    const QString rest = source.mid(cursor - 1);
    const qsizetype found = delimiter.isEmpty() ? -1 : rest.indexOf(delimiter);
    if (found < 0) {
        cursor = -1;
        return rest;
    }
    cursor += int(found);
    return rest.left(found);
}

} // namespace fileUt32
