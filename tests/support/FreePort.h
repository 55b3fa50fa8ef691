#pragma once
// A port on 127.0.0.1 that nothing listens on right now, for servers that take a fixed port
// rather than 0.
#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <set>

namespace freePortDetail {

// The first port of the range the kernel hands out to outgoing connections.
inline int firstEphemeralPort()
{
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    int first = 32768;
    range >> first;
    return first;
}

// Binds a probe to the port on 127.0.0.1 (0: one the kernel picks) and lets it go; the port it
// got, or 0 when the port is taken.
inline quint16 probe(quint16 port)
{
    const int socketFd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    socklen_t length = sizeof address;
    const bool bound = bind(socketFd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && getsockname(socketFd, reinterpret_cast<sockaddr *>(&address), &length) == 0;
    close(socketFd);
    return bound ? ntohs(address.sin_port) : 0;
}

} // namespace freePortDetail

// The port is drawn below the ephemeral range: a port the kernel gave out and took back goes to
// the next outgoing connection of any process, and with many tests connecting at once a server
// started on it a moment later found it taken.
inline quint32 freePort()
{
    static std::mt19937 random(std::random_device {}());
    // A process may take several before it starts the servers that bind them.
    static std::set<quint16> given;
    const int first = freePortDetail::firstEphemeralPort();
    std::uniform_int_distribution<int> pick(10000, std::max(10001, first - 1));
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const auto port = quint16(pick(random));
        if (!given.count(port) && freePortDetail::probe(port)) {
            given.insert(port);
            return port;
        }
    }
    // A machine whose ports below the range are all taken: one the kernel picks.
    return freePortDetail::probe(0);
}
