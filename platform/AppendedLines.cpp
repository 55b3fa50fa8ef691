/*
 * Turns the byte before the given size into the missing part of a line end, completing a pair cut
 * after its '\r'.
 */
#include "platform/AppendedLines.h"

#include <QFile>

namespace AppendedLines {

QByteArray lineEndOwed(const QString &fileName, qint64 size)
{
    if (size <= 0)
        return {};
    QFile file(fileName);
    char last = '\n';
    if (!file.open(QIODevice::ReadOnly) || !file.seek(size - 1) || !file.getChar(&last))
        return {};
    if (last == '\n')
        return {};
    return last == '\r' ? QByteArray("\n") : QByteArray("\r\n");
}

} // namespace AppendedLines
