#pragma once
// How the status table viewer shows a value, and the two layouts in which it saves or prints
// its list.
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace StatusText {

// Whole numbers in full, floating-point numbers with 7 significant digits, a server time (a
// 64-bit integer) or a date as the short date and time, True or False, a text as it is; anything
// else as the empty text.
QString FormatValue(const QVariant &value);

enum class TLayout { Text, Csv };
// The saved lines, each ended by CR LF: a heading, a dashed line, then per row (name, value)
// the name with the value's first line and one line per further line of the value.
QString Layout(TLayout layout, const QList<QPair<QString, QString>> &rows);

} // namespace StatusText
