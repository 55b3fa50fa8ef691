#include "messaging/transport/VmrFrameReader.h"
#include "ProcessFigures.h"
#include "messaging/wire/VmrMsg.h"

#include <gtest/gtest.h>

namespace {

QByteArray be32(quint32 v)
{
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(b, 4);
}

QByteArray frame(quint32 session, quint32 type, const QByteArray &body)
{
    return be32(quint32(body.size()) + 8) + be32(session) + be32(type) + body;
}

} // namespace

// Whatever way the bytes are cut, the same frames come out in order.
TEST(VmrFrameReader, FramesSurviveAnySplit)
{
    // The large body is read straight into its own buffer; the frame after it must still follow.
    QByteArray large(3 * TVmrFrameReader::directBodySize + 7, '\0');
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char(i * 13);
    const QByteArray stream = frame(3, 124, "abc") + frame(0, 1, {})
        + frame(7, 300, QByteArray(5000, 'x')) + frame(8, 301, large) + frame(9, 302, "z");
    for (qsizetype chunk : {1, 5, 12, 13, 4096, 65536, 100000, 1000000}) {
        TVmrFrameReader reader;
        QList<TVmrMsg *> out;
        for (qsizetype at = 0; at < stream.size(); at += chunk) {
            reader.append(stream.constData() + at, qMin(chunk, stream.size() - at));
            TVmrMsg *msg;
            while (reader.next(msg) == TVmrFrameReader::fsFrame)
                out.append(msg);
        }
        ASSERT_EQ(out.size(), 5) << chunk;
        EXPECT_EQ(out[0]->sesNbr, 3u);
        EXPECT_EQ(out[0]->msgType, 124u);
        EXPECT_EQ(out[0]->data(), QByteArray("abc"));
        EXPECT_EQ(out[1]->size(), 0);
        EXPECT_EQ(out[2]->data(), QByteArray(5000, 'x'));
        EXPECT_EQ(out[3]->msgType, 301u);
        EXPECT_EQ(out[3]->data(), large);
        EXPECT_EQ(out[4]->data(), QByteArray("z"));
        EXPECT_EQ(reader.buffered(), 0);
        for (TVmrMsg *msg : out)
            msg->release();
    }
}

TEST(VmrFrameReader, BadLengthsAreRejectedBeforeTheBodyArrives)
{
    for (quint32 length : {0u, 7u, TVmrFrameReader::maxBodySize + 9, 0xFFFFFFFFu}) {
        TVmrFrameReader reader;
        const QByteArray header = be32(length) + be32(1) + be32(2);
        reader.append(header.constData(), header.size());
        TVmrMsg *msg = nullptr;
        EXPECT_EQ(reader.next(msg), TVmrFrameReader::fsBad) << length;
    }
    TVmrFrameReader reader;
    const QByteArray largest = be32(TVmrFrameReader::maxBodySize + 8) + be32(1) + be32(2);
    reader.append(largest.constData(), largest.size());
    TVmrMsg *msg = nullptr;
    EXPECT_EQ(reader.next(msg), TVmrFrameReader::fsIncomplete);
}

// Reading as the socket thread does: one read into the room the reader offers, then every frame
// it completes. Consumed frames are skipped rather than moved, so only a small share of what
// passes through is ever moved.
TEST(VmrFrameReader, ConsumedBytesAreSkippedNotMoved)
{
    QByteArray stream;
    for (int i = 0; i < 20000; ++i)
        stream += frame(1, 200, QByteArray(16 + i % 50, 'p'));
    TVmrFrameReader reader;
    int frames = 0;
    for (qsizetype at = 0; at < stream.size();) {
        const TVmrFrameReader::TRoom room = reader.reserve(4096);
        const qsizetype n = qMin(room.size, stream.size() - at);
        std::copy_n(stream.constData() + at, n, room.data);
        reader.commit(n);
        at += n;
        TVmrMsg *msg;
        while (reader.next(msg) == TVmrFrameReader::fsFrame) {
            ++frames;
            msg->release();
        }
    }
    EXPECT_EQ(frames, 20000);
    EXPECT_LE(reader.movedBytes(), stream.size() / 50);
}

// A claimed body takes memory only as its bytes arrive, and only what the claim leaves room for.
TEST(VmrFrameReader, LargeBodyGrowsWithWhatArrives)
{
    const qint64 heapBefore = heapInUse();
    TVmrFrameReader reader;
    const QByteArray header = be32(TVmrFrameReader::maxBodySize + 8) + be32(1) + be32(2);
    reader.append(header.constData(), header.size());
    TVmrMsg *msg = nullptr;
    EXPECT_EQ(reader.next(msg), TVmrFrameReader::fsIncomplete);
    EXPECT_EQ(reader.buffered(), 0);
    const TVmrFrameReader::TRoom room = reader.reserve(65536);
    EXPECT_EQ(room.size, 65536);
    reader.commit(100);
    EXPECT_EQ(reader.buffered(), 100);
    EXPECT_FALSE(reader.holdsFrame());
    EXPECT_LT(heapInUse() - heapBefore, 1024 * 1024);

    TVmrFrameReader small;
    const QByteArray claim = frame(1, 2, QByteArray(TVmrFrameReader::directBodySize + 10, 's'));
    small.append(claim.constData(), claim.size() - 4);
    EXPECT_EQ(small.next(msg), TVmrFrameReader::fsIncomplete);
    // Room for the body's last bytes only; what follows goes behind it.
    EXPECT_EQ(small.reserve(65536).size, 4);
}
