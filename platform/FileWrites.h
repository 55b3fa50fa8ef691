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

#include <functional>

class QFileDevice;

namespace FileWrites {

// Tests make the disk refuse writes, as a full or read-only one does: given a file about to be
// written (here, or by a writer that asks Refusal first), the system error (errno) to refuse it
// with, or 0 to write it. Set only while no write runs.
inline std::function<int(const QString &fileName)> RefusalHook;

// What the hook says of the file; 0 without a hook.
int Refusal(const QString &fileName);

// Who may read a file written here.
enum class Access {
    // The programs' own stored state (settings, the registry, the server's stored files): the
    // user's alone (0600), whatever the umask, a file written before with more access included.
    Private,
    // A file the user named (a program, collected data): a new file as the umask has it, an
    // existing one with the access it has.
    User,
};

// The file's contents in one step: the new ones go to a file beside it, which then takes its
// name, so a reader, or a crash of the writer, finds the old contents or the new ones whole. A
// file that is a link keeps being one (its target is replaced). 0 when replaced, else the system
// error (errno) that stopped it.
int Replace(const QString &fileName, const QByteArray &bytes, Access access);

// Makes an open file (such as the new contents of a QSaveFile) the user's alone; false when the
// system refused.
bool MakePrivate(QFileDevice &file);

// Opens the file for reading and writing, made the user's alone when it is created; the
// descriptor, or -1 with errno set. For lock files beside stored state.
int OpenPrivate(const QString &fileName);

// The name is gone when this returns, as QFile::remove has it; true when it was removed.
bool Remove(const QString &fileName);

} // namespace FileWrites
