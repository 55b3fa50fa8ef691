#pragma once
// The line between the window under test and its server, as a failing line treats it: answers
// held back in the socket, and the line cut under its owners.
#include "messaging/server/ServerConnection.h"
#include "messaging/transport/VmrConnection.h"
#include "messaging/transport/VmrMsgRouter.h"
#include "messaging/wire/VmrMsg.h"

#include <netinet/in.h>
#include <sys/socket.h>

namespace ServerLine {

// Ends this process's connections to the port under their owners; false when there was none.
inline bool breakLinesTo(int port)
{
    bool broken = false;
    for (int fd = 0; fd < 1024; ++fd) {
        sockaddr_in peer {};
        socklen_t size = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &size) == 0
            && peer.sin_family == AF_INET && ntohs(peer.sin_port) == port)
            broken = shutdown(fd, SHUT_RDWR) == 0 || broken;
    }
    return broken;
}

// The server's answers from now on wait in the socket, unread, as on a slow line.
inline void holdAnswers()
{
    TServerController::instance()->router()->Connection()->SetPaused(true);
}

// Cuts the program's line to the server at the port. A connection that holds its answers reads
// nothing, so it learns of the cut from what it writes next: a heartbeat, as the connection's own
// after a quiet while.
inline bool cut(int port)
{
    if (!breakLinesTo(port))
        return false;
    TVmrMsg *heartbeat = TVmrMsg::createMsg(1);
    TServerController::instance()->router()->sendMsg(heartbeat);
    heartbeat->release();
    return true;
}

} // namespace ServerLine
