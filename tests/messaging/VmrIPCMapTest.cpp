/*
 * Checks a named block of shared memory through which a server publishes its directories, host,
 * ports and owner to clients. A map built with true creates the block, and one built with false
 * only opens a block that exists, so the server has to come first. The tests read the raw bytes to
 * pin the layout, cut long texts, work without a block, and kill an owning process. The block name
 * is static state, set before a map is built.
 */
#include "messaging/ipc/VmrIPCMap.h"

#include "IpcPeerProcess.h"

#include <QCoreApplication>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

class VmrIPCMapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and the counter together make the name unique to one test, so neither a
        // parallel run nor an earlier test can supply the block.
        static int counter = 0;
        name = QStringLiteral("Global\\OrvaneMapTest_%1_%2")
                   .arg(QCoreApplication::applicationPid())
                   .arg(++counter);
        TVmrIPCMap::setBlockName(name);
    }
    void TearDown() override { TVmrIPCMap::setBlockName(QStringLiteral("Global\\Tessaro_3.2")); }

    QString name;
};

// Builds the stored form of a text, one length byte and then the bytes: "app" becomes 03 61 70 70.
// One byte can count to 255 at most.
QByteArray shortString(const QByteArray &text)
{
    return char(text.size()) + text;
}

} // namespace

TEST_F(VmrIPCMapTest, FieldsSitAtTheirFixedOffsets)
{
    TVmrIPCMap server(true);
    ASSERT_TRUE(server.isMapped());
    server.SetWorkingDirectory(QStringLiteral("C:\\work\u00e9"));
    server.SetHost(QStringLiteral("LocalHost"));
    server.SetPort(6789);
    server.SetTBPort(0x01020304);
    server.SetApplicationDirectory(QStringLiteral("app"));
    server.SetMapOwner(QStringLiteral("ORVANE"));

    SharedBlock raw;
    // 1036 is the end of the last field, four bytes at 1032. The texts take 256 bytes each, at 0,
    // 256, 520 and 776, with the two ports between them at 512 and 516.
    ASSERT_TRUE(raw.open(name, 1036));
    const auto *bytes = static_cast<const char *>(raw.data());
    // Texts are stored as UTF-8: seven plain characters and a two-byte accented one make nine
    // bytes, ten with the length byte.
    EXPECT_EQ(QByteArray(bytes, 10), shortString("C:\\work\xc3\xa9"));
    EXPECT_EQ(QByteArray(bytes + 256, 10), shortString("LocalHost"));
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes + 512), 6789u);
    EXPECT_EQ(QByteArray(bytes + 516, 4), QByteArray("\x04\x03\x02\x01", 4));
    EXPECT_EQ(QByteArray(bytes + 520, 4), shortString("app"));
    EXPECT_EQ(QByteArray(bytes + 776, 7), shortString("ORVANE"));
    // No setter was called for this field; opening the map has already set it to 1.
    EXPECT_EQ(QByteArray(bytes + 1032, 4), QByteArray("\x01\0\0\0", 4));

    TVmrIPCMap client(false);
    EXPECT_EQ(client.GetWorkingDirectory(), QStringLiteral("C:\\work\u00e9"));
    EXPECT_EQ(client.GetHost(), QStringLiteral("LocalHost"));
    EXPECT_EQ(client.GetPort(), 6789u);
    EXPECT_EQ(client.GetTBPort(), 0x01020304u);
    EXPECT_EQ(client.GetApplicationDirectory(), QStringLiteral("app"));
    EXPECT_EQ(client.GetMapOwner(), QStringLiteral("ORVANE"));
}

TEST_F(VmrIPCMapTest, LongTextsAreCutTo255BytesOfWholeCharacters)
{
    TVmrIPCMap map(true);
    const QString folder(300, QLatin1Char('w'));
    map.SetWorkingDirectory(folder);
    map.SetMapOwner(QString(255, QLatin1Char('o')));
    EXPECT_EQ(map.GetWorkingDirectory(), folder.left(255));
    EXPECT_EQ(map.GetMapOwner(), QString(255, QLatin1Char('o')));
    // A character of two bytes that would end at byte 256 is left out whole.
    map.SetApplicationDirectory(QString(254, QLatin1Char('a')) + QStringLiteral("\u03A3"));
    EXPECT_EQ(map.GetApplicationDirectory(), QString(254, QLatin1Char('a')));
    EXPECT_EQ(map.GetHost(), QString()) << "the neighbouring field is untouched";
}

// A text cut at 255 bytes loses whole characters as a user sees them: no flag is halved, no accent
// dropped off its letter, wherever the cut falls within one.
TEST_F(VmrIPCMapTest, LongTextsKeepTheCharactersAUserSeesWhole)
{
    TVmrIPCMap map(true);
    for (const QString &seen : {QStringLiteral("\U0001F1E9\U0001F1EA"),
             QStringLiteral("\U0001F469\u200D\U0001F469\u200D\U0001F467"),
             QStringLiteral("e\u0301\u0323")}) {
        // Leaves room for only the first bytes of the last character. The flag has eight bytes, so
        // lead runs from 1 to 7: with lead 3, 252 letters are kept and three bytes are free, yet
        // none of the flag may be stored.
        for (qsizetype lead = 1; lead < seen.toUtf8().size(); ++lead) {
            const QString kept(255 - lead, QLatin1Char('w'));
            map.SetWorkingDirectory(kept + seen);
            EXPECT_EQ(map.GetWorkingDirectory(), kept) << seen.toStdString() << " " << lead;
        }
    }
}

TEST_F(VmrIPCMapTest, WithoutABlockGettersAreEmptyAndSettersDoNothing)
{
    TVmrIPCMap client(false);
    EXPECT_FALSE(client.isMapped());
    client.SetPort(1);
    client.SetMapOwner(QStringLiteral("x"));
    client.SetIPCActive(true);
    EXPECT_EQ(client.GetPort(), 0u);
    EXPECT_EQ(client.GetMapOwner(), QString());
    EXPECT_FALSE(client.GetIPCActive());
    EXPECT_EQ(client.ownerProcessId(), 0);
}

TEST_F(VmrIPCMapTest, EveryOpenerMarksTheChannelActive)
{
    TVmrIPCMap server(true);
    EXPECT_TRUE(server.GetIPCActive());
    // Clearing the flag first shows that the client's opening sets it again, and that the server
    // sees the change through the shared block.
    server.SetIPCActive(false);
    TVmrIPCMap client(false);
    EXPECT_TRUE(client.GetIPCActive());
    EXPECT_TRUE(server.GetIPCActive());
}

TEST_F(VmrIPCMapTest, ABlockLeftByAKilledProcessDoesNotKeepTheNextServerOut)
{
    IpcPeerProcess peer;
    ASSERT_TRUE(peer.start({QStringLiteral("hold-map"), name, QStringLiteral("OtherProduct")}));
    {
        // The scope closes this map before the kill, so this process does not hold the block open
        // when its owner dies.
        TVmrIPCMap whileAlive(false);
        EXPECT_EQ(whileAlive.GetMapOwner(), QStringLiteral("OtherProduct"));
        EXPECT_EQ(whileAlive.ownerProcessId(), peer.process.processId());
    }
    peer.killHard();

    TVmrIPCMap client(false);
    EXPECT_FALSE(client.isMapped()) << "a dead owner's block is gone for clients";
    TVmrIPCMap server(true);
    ASSERT_TRUE(server.isMapped());
    // The new server starts with empty fields and its own process id, inheriting nothing from the
    // killed owner.
    EXPECT_EQ(server.GetMapOwner(), QString());
    EXPECT_EQ(server.GetPort(), 0u);
    EXPECT_EQ(server.ownerProcessId(), QCoreApplication::applicationPid());
}
