#include "stand-ins/commserver/LoopbackPeer.h"

#include <QFile>
#include <QList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace commserver {

namespace {

QString tableForm(const sockaddr_in &address)
{
    // The table prints the address as the 32-bit value it is in memory, the port as a number.
    return QString::asprintf("%08X:%04X", address.sin_addr.s_addr, ntohs(address.sin_port));
}

} // namespace

std::optional<uid_t> LoopbackPeer::socketOwner(
    const QByteArray &socketTable, const QString &local, const QString &remote)
{
    // Columns: slot, local address, remote address, state, queues, timer, retransmits, uid, ...
    constexpr int LocalColumn = 1, RemoteColumn = 2, UidColumn = 7;
    for (const QByteArray &line : socketTable.split('\n')) {
        const QList<QByteArray> columns = line.simplified().split(' ');
        if (columns.size() <= UidColumn)
            continue;
        if (QString::fromLatin1(columns[LocalColumn]).compare(local, Qt::CaseInsensitive) != 0
            || QString::fromLatin1(columns[RemoteColumn]).compare(remote, Qt::CaseInsensitive) != 0)
            continue;
        bool ok = false;
        const uint uid = columns[UidColumn].toUInt(&ok);
        if (ok)
            return uid_t(uid);
    }
    return std::nullopt;
}

bool LoopbackPeer::isAnotherUser(int socket)
{
    sockaddr_in peer {};
    sockaddr_in own {};
    socklen_t length = sizeof peer;
    if (getpeername(socket, reinterpret_cast<sockaddr *>(&peer), &length) != 0
        || peer.sin_family != AF_INET)
        return true;
    length = sizeof own;
    if (getsockname(socket, reinterpret_cast<sockaddr *>(&own), &length) != 0)
        return true;
    if ((ntohl(peer.sin_addr.s_addr) >> 24) != 127)
        return false;
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return true;
    // The client's end of this connection: its local end is our peer.
    const std::optional<uid_t> owner
        = socketOwner(table.readAll(), tableForm(peer), tableForm(own));
    return !owner || *owner != geteuid();
}

} // namespace commserver
