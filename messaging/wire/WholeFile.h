#pragma once
// The largest file that travels whole in one message: a program sent to a logger, a file for one
// of its storage devices. The server takes no larger one, and a client refuses it before it asks
// anything of the station; both read it here, so they cannot disagree.
#include <QtGlobal>

namespace WholeFile {

constexpr qint64 MaxSize = 32 * 1024 * 1024;
// The body of a message that carries such a file: the file and room for the fields beside it
// (transaction, flags, the file's name).
constexpr quint32 MaxMessageBody = quint32(MaxSize) + 64 * 1024;

} // namespace WholeFile
