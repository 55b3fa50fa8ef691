/*
 * Speaks the server's framing over one blocking loopback TCP socket. Frames are built by send and
 * written by sendRaw, which tests also call directly with incomplete or oversized ones. Incoming
 * bytes collect in one buffer: fill tops it up from the socket, receive cuts whole frames off its
 * front, and the other reading methods build on receive. They all consume that buffer, so a frame
 * skipped by one call is gone for the next.
 */
#include "tests/stand-ins/ServerTestClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

ServerTestClient::ServerTestClient(quint32 port)
{
    m_socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed connect is not reported here. Later reads then return nothing, and closedByServer
    // returns false because no close was seen.
    if (::connect(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        close(m_socket);
        m_socket = -1;
    }
}

ServerTestClient::~ServerTestClient()
{
    if (m_socket >= 0)
        close(m_socket);
}

void ServerTestClient::sendRaw(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL makes a send to a closed connection return an error; the default signal
        // would end the test process.
        const ssize_t sent
            = ::send(m_socket, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (sent <= 0)
            return;
        done += sent;
    }
}

void ServerTestClient::send(quint32 session, quint32 type, const QByteArray &body)
{
    TVmrStream frame;
    frame.appendUInt4(quint32(body.size()) + 8);
    frame.appendUInt4(session);
    frame.appendUInt4(type);
    frame.appendRaw(body);
    sendRaw(frame.data());
}

bool ServerTestClient::fill(qsizetype size, int waitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (m_input.size() < size && !m_closed) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd fd {m_socket, POLLIN, 0};
        if (left.count() <= 0 || poll(&fd, 1, int(left.count())) <= 0)
            return false;
        char buffer[65536];
        const ssize_t received = recv(m_socket, buffer, sizeof buffer, 0);
        if (received <= 0)
            m_closed = true;
        else
            m_input.append(buffer, received);
    }
    // Bytes that arrived before a close still count, so buffered frames can be read after the
    // server has gone.
    return m_input.size() >= size;
}

std::optional<TestFrame> ServerTestClient::receive(int waitMs)
{
    if (m_socket < 0 || !fill(12, waitMs))
        return std::nullopt;
    TVmrStream header(m_input.left(12));
    const quint32 length = header.readUInt4();
    // The header stays in the buffer until the body is complete, so a timeout loses nothing. A
    // length of 12 needs 16 bytes in all.
    if (!fill(12 + qsizetype(length) - 8, waitMs))
        return std::nullopt;
    TestFrame frame;
    frame.session = header.readUInt4();
    frame.type = header.readUInt4();
    frame.body = m_input.mid(12, qsizetype(length) - 8);
    m_input.remove(0, 12 + frame.body.size());
    return frame;
}

std::optional<TestFrame> ServerTestClient::receiveMessage(int waitMs)
{
    for (;;) {
        std::optional<TestFrame> frame = receive(waitMs);
        // Each heartbeat skipped starts a new wait, so the total can exceed waitMs.
        if (!frame || frame->type != 1)
            return frame;
    }
}

bool ServerTestClient::closedByServer(int waitMs)
{
    while (receive(waitMs)) { }
    return m_closed;
}

bool ServerTestClient::answersQuery(quint32 session)
{
    send(session, 5);
    const std::optional<TestFrame> answer = receiveMessage();
    return answer && answer->type == 6 && answer->session == session;
}

TestFrame ServerTestClient::logOn(quint32 session, const QString &user)
{
    TVmrStream body;
    body.appendUInt31(7);
    body.appendUnicodeString(user);
    body.appendUnicodeString(QString());
    body.appendUnicodeString(user);
    send(session, 124, body.data());
    const std::optional<TestFrame> ack = receiveMessage();
    EXPECT_TRUE(ack && ack->type == 125);
    // This frame must be read too, or the next answersQuery would take it for its answer and fail.
    const std::optional<TestFrame> level = receiveMessage();
    EXPECT_TRUE(level && level->type == 189);
    return ack.value_or(TestFrame());
}
