/*
 * Plays the peer of a server that runs in the test's own process, over a plain blocking loopback
 * socket. Each wait alternates between a short turn of the Qt event loop and a short poll of the
 * socket, so a server on the same thread can answer while the test waits. A test connects first,
 * then sends and reads frames; a failed or late read shows as false. The destructor closes the
 * socket.
 */
#pragma once
// A bare TCP peer that speaks the framing directly, so tests see the exact bytes on the wire.
#include "messaging/wire/VmrStream.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <arpa/inet.h>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

struct IpcFrame
{
    quint32 session = 0;
    quint32 type = 0;
    QByteArray body;
};

// Runs the event loop until the condition holds or the time is up.
inline bool waitUntil(const std::function<bool()> &condition, int msecs = 10000)
{
    QDeadlineTimer deadline(msecs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

class IpcWire
{
public:
    ~IpcWire() { close(); }

    bool connectTo(quint16 port)
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        // Returns before the server's event loop has accepted, because the kernel completes the
        // handshake from the listen queue.
        return ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }

    void close()
    {
        if (fd >= 0)
            ::close(fd);
        // Makes a second close harmless, such as the destructor's after a test has closed the
        // socket itself.
        fd = -1;
    }

    void sendRaw(const QByteArray &bytes)
    {
        ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
    }

    void send(quint32 type, const TVmrStream &body = {}, quint32 session = 7)
    {
        TVmrStream frame;
        // The length counts the session and the type but not itself: an empty body gives 8, and 12
        // bytes go out.
        frame.appendUInt4(quint32(body.size() + 8));
        frame.appendUInt4(session);
        frame.appendUInt4(type);
        frame.appendRaw(body.data());
        sendRaw(frame.data());
    }

    // The next frame, processing events while waiting; false when none came or the peer closed.
    bool read(IpcFrame &frame, int msecs = 10000)
    {
        QByteArray header;
        if (!readBytes(header, 12, msecs))
            return false;
        TVmrStream fields(header);
        const quint32 length = fields.readUInt4();
        frame.session = fields.readUInt4();
        frame.type = fields.readUInt4();
        return readBytes(frame.body, length - 8, msecs);
    }

    // Reads frames until one of the type arrives.
    bool readType(quint32 type, IpcFrame &frame, int msecs = 10000)
    {
        // Frames of other types are dropped, and the time limit starts anew for each frame.
        while (read(frame, msecs))
            if (frame.type == type)
                return true;
        return false;
    }

    // True when the server closed the connection.
    bool closedByPeer(int msecs = 10000)
    {
        QByteArray rest;
        QDeadlineTimer deadline(msecs);
        while (!deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            pollfd entry {fd, POLLIN, 0};
            if (::poll(&entry, 1, 10) <= 0)
                continue;
            char byte;
            // 0 is an orderly close and a negative result an error such as a reset. Bytes still
            // queued are discarded one by one first.
            if (::recv(fd, &byte, 1, 0) <= 0)
                return true;
        }
        return false;
    }

    int fd = -1;

private:
    bool readBytes(QByteArray &target, quint32 count, int msecs)
    {
        target.clear();
        QDeadlineTimer deadline(msecs);
        while (quint32(target.size()) < count) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            pollfd entry {fd, POLLIN, 0};
            if (::poll(&entry, 1, 10) <= 0)
                continue;
            char buffer[4096];
            // Asks for no more than is missing, so the bytes of the next frame stay in the socket.
            const ssize_t n
                = ::recv(fd, buffer, qMin<size_t>(sizeof buffer, count - target.size()), 0);
            if (n <= 0)
                return false;
            target.append(buffer, n);
        }
        return true;
    }
};
