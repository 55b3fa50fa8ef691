#include "messaging/transport/VmrFrameReader.h"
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
    const QByteArray stream
        = frame(3, 124, "abc") + frame(0, 1, {}) + frame(7, 300, QByteArray(5000, 'x'));
    for (qsizetype chunk : {1, 5, 12, 13, 4096, 100000}) {
        TVmrFrameReader reader;
        QList<TVmrMsg *> out;
        for (qsizetype at = 0; at < stream.size(); at += chunk) {
            reader.append(stream.constData() + at, qMin(chunk, stream.size() - at));
            TVmrMsg *msg;
            while (reader.next(msg) == TVmrFrameReader::fsFrame)
                out.append(msg);
        }
        ASSERT_EQ(out.size(), 3) << chunk;
        EXPECT_EQ(out[0]->sesNbr, 3u);
        EXPECT_EQ(out[0]->msgType, 124u);
        EXPECT_EQ(out[0]->data(), QByteArray("abc"));
        EXPECT_EQ(out[1]->size(), 0);
        EXPECT_EQ(out[2]->data(), QByteArray(5000, 'x'));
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
