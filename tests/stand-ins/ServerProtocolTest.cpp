// The protocol without sockets: whatever arrives, the server answers with well-formed frames or
// ends the connection, and never crashes or loops.
#include "stand-ins/commserver/protocol/ServerProtocol.h"
#include "messaging/wire/VmrStream.h"
#include "stand-ins/commserver/ServerState.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

using namespace commserver;

namespace {

// Checks that the output is a sequence of complete frames and returns how many.
int countWellFormedFrames(const QByteArray &output)
{
    TVmrStream stream(output);
    int frames = 0;
    // Each pass reads a length and then that many bytes, so a frame of length 12 takes 16 bytes in
    // all. The length is at least 8 because it includes session and type.
    while (stream.remaining() > 0) {
        const quint32 length = stream.readUInt4();
        EXPECT_GE(length, 8u);
        stream.readRaw(qsizetype(length));
        EXPECT_FALSE(stream.overrun());
        // A failed EXPECT does not stop the loop, so a truncated frame has to end it here.
        if (stream.overrun())
            break;
        ++frames;
    }
    return frames;
}

QByteArray frame(quint32 session, quint32 type, const QByteArray &body)
{
    TVmrStream stream;
    stream.appendUInt4(quint32(body.size()) + 8);
    stream.appendUInt4(session);
    stream.appendUInt4(type);
    stream.appendRaw(body);
    return stream.data();
}

// Logs session 1 on.
QByteArray logOnFrame()
{
    TVmrStream body;
    body.appendUInt4(1);
    for (int i = 0; i < 3; ++i)
        body.appendUnicodeString(QStringLiteral("x"));
    return frame(1, 124, body.data());
}

} // namespace

TEST(ServerProtocol, RandomFramesGetAnAnswerEach)
{
    TServerState state;
    // An empty text from open means that it succeeded; otherwise it holds the error.
    ASSERT_TRUE(state.open(QString(), true).isEmpty());
    QByteArray output;
    TServerProtocol protocol(state, false, output);
    // The fixed seed gives the same frames in each run, so a failure can be repeated.
    QRandomGenerator random(20261212);
    const quint32 types[] = {2, 3, 4, 5, 6, 101, 103, 104, 106, 110, 112, 114, 119, 124, 127, 151,
        169, 189, 197, 255, 913, 999};

    // With session 1 logged on, random frames for it can get past the log-on, while the other
    // session numbers drawn below start out unknown.
    const QByteArray logOn = logOnFrame();
    ASSERT_TRUE(protocol.receive(logOn.constData(), logOn.size()));
    output.clear();

    for (int round = 0; round < 3000; ++round) {
        QByteArray body(random.bounded(40), Qt::Uninitialized);
        for (char &byte : body)
            byte = char(random.bounded(256));
        // Small counts now and then, so that bodies are sometimes nearly valid.
        if (body.size() >= 8 && random.bounded(2))
            body.replace(4, 4, QByteArray(3, '\0') + char(random.bounded(4)));
        const quint32 session = random.bounded(4);
        const quint32 type = types[random.bounded(int(std::size(types)))];
        // Only the content is random: the length always matches the body, so receive must keep the
        // connection open in each round.
        const QByteArray bytes = frame(session, type, body);
        ASSERT_TRUE(protocol.receive(bytes.constData(), bytes.size()));
        const int answers = countWellFormedFrames(output);
        // At most a map for each of the three sessions and the acknowledgement of an edit; a
        // clone answers nothing.
        EXPECT_LE(answers, 4) << "type " << type;
        EXPECT_TRUE(answers >= 1 || type == 127) << "type " << type;
        output.clear();
    }
}

TEST(ServerProtocol, RandomBytesNeverBreakTheServer)
{
    // All 200 connections share one state, so harm done by one of them can show in those after it.
    TServerState state;
    ASSERT_TRUE(state.open(QString(), true).isEmpty());
    QRandomGenerator random(7);
    for (int connection = 0; connection < 200; ++connection) {
        QByteArray output;
        TServerProtocol protocol(state, false, output);
        QByteArray bytes(random.bounded(200), Qt::Uninitialized);
        for (char &byte : bytes)
            byte = char(random.bounded(256));
        bool open = true;
        // Pieces of 7 bytes split even a 12-byte header over two calls, and the last piece may be
        // shorter: 20 bytes arrive as 7, 7 and 6. Once receive returns false, nothing more is
        // delivered.
        for (qsizetype at = 0; open && at < bytes.size(); at += 7)
            open = protocol.receive(bytes.constData() + at, qMin<qsizetype>(7, bytes.size() - at));
        // Sessions are closed even when receive has already ended the connection, so this has to
        // work in both cases.
        protocol.closeAllSessions(TServerProtocol::ServerShutDown);
        countWellFormedFrames(output);
    }
}

TEST(ServerProtocol, RefusesSessionsBeyondItsResources)
{
    TServerState state;
    ASSERT_TRUE(state.open(QString(), true).isEmpty());
    QByteArray output;
    TServerProtocol protocol(state, false, output);
    QByteArray frames = logOnFrame();
    // Session 1 is already logged on, so cloning numbers 2 to MaxSessions brings the open sessions
    // to exactly the maximum. All these frames go in through one receive call.
    for (quint32 clone = 2; clone <= TServerProtocol::MaxSessions; ++clone) {
        TVmrStream number;
        number.appendUInt4(clone);
        frames += frame(1, 127, number.data());
    }
    ASSERT_TRUE(protocol.receive(frames.constData(), frames.size()));
    output.clear();

    // Neither this number nor the one for the device is in use, so a refusal cannot be about a
    // duplicate.
    TVmrStream next;
    next.appendUInt4(TServerProtocol::MaxSessions + 1);
    TVmrStream device;
    device.appendUnicodeString(QStringLiteral("QL95_Field"));
    device.appendUInt4(TServerProtocol::MaxSessions + 2);
    for (const QByteArray &refused :
        {frame(1, 127, next.data()), frame(99999, 5, {}), frame(1, 114, device.data())}) {
        // A refused session does not end the connection, so receive still returns true.
        ASSERT_TRUE(protocol.receive(refused.constData(), refused.size()));
        TVmrStream answer(output);
        // A length of 12 is session, type and a 4-byte reason. The session number is read past
        // without a check.
        EXPECT_EQ(answer.readUInt4(), 12u);
        answer.readUInt4();
        EXPECT_EQ(answer.readUInt4(), 3u);
        EXPECT_EQ(answer.readUInt4(), quint32(TServerProtocol::InsufficientResources));
        EXPECT_TRUE(answer.allRead());
        output.clear();
    }
}
