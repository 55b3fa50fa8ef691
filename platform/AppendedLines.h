#pragma once
// Lines appended to a file whose last line lost its end (a crash of the program that wrote it, a
// copy cut short) would continue that line: the first new record would be fused into the broken
// one.
#include <QByteArray>
#include <QString>

namespace AppendedLines {

// What to write into the file, of the given size, before the lines appended to it, so that the
// first starts a line of its own: "\r\n", or "\n" after a lone '\r'; nothing when the file is
// empty, ends its last line, or cannot be read. Only the last byte is read.
QByteArray lineEndOwed(const QString &fileName, qint64 size);

} // namespace AppendedLines
