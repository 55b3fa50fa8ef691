#pragma once
// Word and field routines over short strings, with which the program generator's readers take
// definition lines, attribute values and templates apart. Results are cut to 255 characters.
#include <QString>

namespace fileUt32 {

// Words are the non-empty runs of characters not in the delimiter set.
QString FirstWord(const QString &text, const QString &delimiters);
QString LastWord(const QString &text, const QString &delimiters);
// The n-th word from 1; empty for 0 or beyond the last word.
QString ExtractWord(int n, const QString &text, const QString &delimiters);
// As above, except that a NUL inside a word toggles a quoted state in which delimiters do not
// end the word.
unsigned WordCount(const QString &text, const QString &delimiters);
// The text from one past the cursor up to the delimiter text; the cursor then stands on the
// delimiter, or is -1 when none followed. A negative cursor gives an empty field.
QString NextField(const QString &text, int &cursor, const QString &delimiter);

} // namespace fileUt32
