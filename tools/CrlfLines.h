#pragma once
// The server answers its list queries (stations, tables, fields, files) one item a line.
#include <QString>
#include <QStringList>

// The items of such a list; blank lines hold none.
inline QStringList crlfLines(const QString &text)
{
    return text.split(QLatin1String("\r\n"), Qt::SkipEmptyParts);
}
