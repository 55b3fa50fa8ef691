#pragma once
// Who is at the other end of a loopback connection. The server reaches its user's own files for
// its clients, so a client of another user of this machine must not get in; the kernel's socket
// table names the owner of the client's end.
#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/types.h>

namespace commserver {

namespace LoopbackPeer {

// The owner of the TCP socket whose local end is `local` and remote end `remote`, both in the
// socket table's form ("0100007F:1F90"), from the text of /proc/net/tcp.
std::optional<uid_t> socketOwner(
    const QByteArray &socketTable, const QString &local, const QString &remote);

// True when the connected socket's peer is on the loopback network and is not owned by this
// process's user, or when its owner cannot be found.
bool isAnotherUser(int socket);

} // namespace LoopbackPeer

} // namespace commserver
