#pragma once
// Replacing and removing files from the window's thread without waiting for the disc.
//
// Neither waits for the disc to confirm the write: a disc busy with another program's work can
// hold that wait for most of a second. Nor does either free the space of the file it replaces or
// removes on the calling thread: a file system that tells the disc at once about the space it
// frees waits there behind whatever else the disc is doing. That file keeps a second name beside
// it for a moment, and a thread of its own removes it.
#include <QByteArray>
#include <QString>

namespace FileWrites {

// The file's contents in one step: the new ones go to a file beside it, which then takes its
// name, so a reader, or a crash of the writer, finds the old contents or the new ones whole. A
// file that is a link keeps being one (its target is replaced), and an existing file keeps its
// access. 0 when replaced, else the system error (errno) that stopped it.
int Replace(const QString &fileName, const QByteArray &bytes);

// The name is gone when this returns, as QFile::remove has it; true when it was removed.
bool Remove(const QString &fileName);

} // namespace FileWrites
