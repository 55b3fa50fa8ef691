/*
 * Checks the text table for message types, the readable dump of a message, and its reference
 * count. Names come back padded to a fixed width, which the dump relies on for its columns. A
 * message starts with one reference, and each holder releases its own.
 */
#include "messaging/wire/VmrMsg.h"
#include "messaging/wire/VmrMsgNames.h"

#include <gtest/gtest.h>
#include <thread>

TEST(VmrMsgNames, KnownAndUnknownTypesArePaddedToSixtyCharacters)
{
    const struct
    {
        qint32 type;
        const char *name;
    } cases[] = {
        {1, "Heartbeat"},
        {124, "Tessaro Logon Command"},
        {291, "TranName Acknowledgement"},
        {436, "Data Broker Formatted Data Advise Continue/Stop Command"},
        {723, "Security2 Announce Access Level"},
        {1520, "IPCM_RestoreClientAck"},
        {7, "Unknown message"},
        {913, "Unknown message"},
    };
    for (const auto &c : cases) {
        const QString text = GetMessageText(c.type);
        // The width holds for unknown types too, so callers can cut the text at fixed columns.
        EXPECT_EQ(text.size(), 60) << c.type;
        EXPECT_EQ(text.trimmed(), QString::fromLatin1(c.name)) << c.type;
    }
}

TEST(VmrMsgNames, TableCoversEveryFamily)
{
    EXPECT_EQ(messageNameCount(), 374);
    for (qint32 type :
        {2, 101, 198, 901, 912, 203, 398, 1001, 1011, 400, 438, 501, 521, 601, 630, 701, 722, 1501})
        EXPECT_NE(GetMessageText(type).trimmed(), QStringLiteral("Unknown message")) << type;
    EXPECT_EQ(GetMessageText(717).trimmed(), QStringLiteral("Unknown message"));
}

TEST(VmrMsg, ToStringShowsHeaderNameAndDump)
{
    TVmrMsg *msg = TVmrMsg::createMsg(124, 3);
    msg->appendRaw(QByteArray(10, '\x0A'));
    const QString text = msg->toString();
    EXPECT_TRUE(text.startsWith(QStringLiteral(" 124    3   10 Tessaro Logon Command")))
        << qPrintable(text);
    // The header takes 15 characters: four for the type, five each for session and size, and a
    // space. The name's 60 and the two of ": " make 62.
    EXPECT_EQ(text.mid(15, 62), GetMessageText(124) + QStringLiteral(": "));
    EXPECT_TRUE(text.endsWith(QStringLiteral("0A 0A ")));
    msg->release();
}

TEST(VmrMsg, LastReleaseFreesOnAnyThread)
{
    TVmrMsg *msg = TVmrMsg::createMsg(1);
    msg->incRefCnt();
    EXPECT_EQ(msg->refCount(), 2);
    std::thread other([msg] { msg->release(); });
    // Joining first ensures that the other thread's release has happened before the count is read.
    other.join();
    EXPECT_EQ(msg->refCount(), 1);
    msg->release(); // the sanitizer build reports a leak or a double free here
}
