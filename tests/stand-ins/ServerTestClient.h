#pragma once
// A plain blocking TCP client for the server tests: it frames messages with the field stream
// and reads frames back, so the tests see the wire exactly as any client does.
#include "messaging/wire/VmrStream.h"

#include <QByteArray>
#include <QString>

#include <optional>

struct TestFrame
{
    quint32 session = 0;
    quint32 type = 0;
    QByteArray body;
    TVmrStream fields() const { return TVmrStream(body); }
};

class ServerTestClient
{
public:
    explicit ServerTestClient(quint32 port);
    ~ServerTestClient();

    ServerTestClient(const ServerTestClient &) = delete;
    ServerTestClient &operator=(const ServerTestClient &) = delete;

    bool connected() const { return m_socket >= 0; }
    void sendRaw(const QByteArray &bytes);
    void send(quint32 session, quint32 type, const QByteArray &body = {});
    // The next frame, or none when the connection closed or nothing came within the wait.
    std::optional<TestFrame> receive(int waitMs = 5000);
    // The next frame that is not a heartbeat.
    std::optional<TestFrame> receiveMessage(int waitMs = 5000);
    // True when the server closed the connection within the wait (frames before the close are
    // skipped).
    bool closedByServer(int waitMs = 5000);

    // True when the server answers a query on the session.
    bool answersQuery(quint32 session = 1);
    // Log on (answer and access level read) and return the log-on acknowledgement.
    TestFrame logOn(quint32 session, const QString &user = QStringLiteral("ORVANE"));

private:
    bool fill(qsizetype size, int waitMs);

    int m_socket = -1;
    QByteArray m_input;
    bool m_closed = false;
};
