#pragma once
// One connection's side of the protocol driven from the test's thread, over the stand-in's world
// kept in memory: requests go in framed, and the answers are read back frame by frame.
#include "messaging/wire/VmrStream.h"
#include "stand-ins/commserver/ServerState.h"
#include "stand-ins/commserver/protocol/ServerProtocol.h"

#include <QList>
#include <gtest/gtest.h>

struct Frame
{
    quint32 session;
    quint32 type;
    QByteArray body;
};

// The session on which the broker tests open their broker.
constexpr quint32 Broker = 10;

class ProtocolFixture : public ::testing::Test
{
protected:
    // Opens the world with the default network, kept in the folder when one is given, and logs
    // session 1 on.
    void openAndLogOn(const QString &folder = {})
    {
        ASSERT_TRUE(state.open(folder, true).isEmpty());
        logOn(protocol);
    }

    // Logs session 1 of the connection on.
    void logOn(commserver::TServerProtocol &connection)
    {
        TVmrStream logOn;
        logOn.appendUInt4(1);
        for (int i = 0; i < 3; ++i)
            logOn.appendUnicodeString(QStringLiteral("x"));
        send(connection, 1, 124, logOn.data());
    }

    void send(quint32 session, quint32 type, const QByteArray &body)
    {
        send(protocol, session, type, body);
    }

    // A request on another connection to the same world.
    void send(commserver::TServerProtocol &connection, quint32 session, quint32 type,
        const QByteArray &body)
    {
        TVmrStream frame;
        frame.appendUInt4(quint32(body.size()) + 8);
        frame.appendUInt4(session);
        frame.appendUInt4(type);
        frame.appendRaw(body);
        ASSERT_TRUE(connection.receive(frame.data().constData(), frame.data().size()));
    }

    // The frames answered since the last call.
    QList<Frame> received()
    {
        QList<Frame> frames;
        TVmrStream stream(output);
        while (stream.remaining() > 0) {
            const quint32 length = stream.readUInt4();
            const quint32 session = stream.readUInt4();
            const quint32 type = stream.readUInt4();
            frames.append({session, type, stream.readRaw(qsizetype(length) - 8)});
        }
        EXPECT_FALSE(stream.overrun());
        output.clear();
        return frames;
    }

    commserver::TServerState state;
    QByteArray output;
    commserver::TServerProtocol protocol {state, false, output};
};
