// The folders of the server's computer as clients list them: discs, a folder's entries with
// their attributes, a folder's parent, and new folders, with the outcomes of bad paths.
#include "ProtocolFixture.h"

#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QMap>

namespace {

struct Entry
{
    // Stays 0 for a name the listing did not hold, which matches neither the 1 of a folder nor the
    // 2 of a file, so a lookup of a missing entry fails the checks on its kind.
    quint32 kind = 0;
    QMap<quint32, QByteArray> attributes;
};

// Lays out the fields in the order the requests here share: transaction, path, then the flag
// asking for the parent. Without the flag it is a whole new-folder request (911) but a listing
// request (909) cut short, which the last test relies on.
QByteArray body(quint32 transaction, const QString &path, std::optional<bool> parent = {})
{
    TVmrStream fields;
    fields.appendUInt4(transaction);
    fields.appendAsciiString(path);
    if (parent)
        fields.appendBool(*parent);
    return fields.data();
}

class RemoteFilesTest : public ProtocolFixture
{
protected:
    void SetUp() override
    {
        openAndLogOn();
        // Drops whatever the log-on was answered with, since answer() expects exactly one frame.
        received();
        QFile file(dir.file("log.dat"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("12345");
        file.close();
        ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
        QFile hidden(dir.file(".hidden"));
        ASSERT_TRUE(hidden.open(QIODevice::WriteOnly));
    }

    // The one answer: its transaction checked, the fields after it.
    TVmrStream answer(quint32 type)
    {
        const QList<Frame> frames = received();
        EXPECT_EQ(frames.size(), 1);
        // EXPECT_EQ does not stop the test, so this return keeps frames[0] from being read out of
        // an empty list.
        if (frames.size() != 1)
            return TVmrStream();
        EXPECT_EQ(frames[0].type, type);
        TVmrStream fields(frames[0].body);
        // Every request here that gets its answer through this method carries transaction 7.
        // Reading it also leaves the stream at the outcome.
        EXPECT_EQ(fields.readUInt4(), 7u);
        return fields;
    }

    // Lists the folder: the outcome, and on success the listed path and entries by name.
    quint32 list(const QString &path, bool parent, QString *listed = nullptr,
        QMap<QString, Entry> *entries = nullptr)
    {
        send(1, 909, body(7, path, parent));
        TVmrStream fields = answer(910);
        const quint32 outcome = fields.readUInt4();
        // A refusal leaves listed and entries as they were, and whatever follows the outcome is
        // not looked at.
        if (outcome != 1)
            return outcome;
        const QString folder = fields.readAsciiString();
        if (listed)
            *listed = folder;
        // The overrun check ends the loop when the count promises more entries than the frame
        // holds, instead of running on for up to four billion rounds.
        for (quint32 count = fields.readUInt4(); count > 0 && !fields.overrun(); --count) {
            const QString name = fields.readAsciiString();
            Entry entry;
            entry.kind = fields.readUInt4();
            for (quint32 n = fields.readUInt4(); n > 0 && !fields.overrun(); --n) {
                // Read in its own statement because C++ leaves the order of a call's arguments
                // open, and the id must leave the stream before the length and bytes of its value.
                const quint32 id = fields.readUInt4();
                entry.attributes.insert(id, fields.readRaw(fields.readInt4()));
            }
            if (entries)
                entries->insert(name, entry);
        }
        EXPECT_TRUE(fields.allRead());
        return outcome;
    }

    TempDir dir;
};

} // namespace

TEST_F(RemoteFilesTest, TheOneDiscIsTheRoot)
{
    // The bare transaction 7 in four bytes, as this request names no path.
    send(1, 907, QByteArray::fromHex("00000007"));
    TVmrStream fields = answer(908);
    EXPECT_EQ(fields.readUInt4(), 1u);
    EXPECT_EQ(fields.readAsciiString(), "/");
    // Read only to move on to the next field; its value is not checked.
    fields.readUInt4();
    EXPECT_GT(fields.readInt8(), 0);
    fields.readInt8();
    EXPECT_TRUE(fields.allRead());
}

TEST_F(RemoteFilesTest, AFolderListsItsEntriesWithTheirAttributes)
{
    QString listed;
    QMap<QString, Entry> entries;
    // The two slashes added at the end must be gone from the path the answer gives back.
    ASSERT_EQ(list(dir.path() + "//", false, &listed, &entries), 1u);
    EXPECT_EQ(listed, dir.path());
    // QMap sorts its keys, so the server's own order does not matter. The names are compared
    // before the lookups below, because operator[] would add a missing one.
    EXPECT_EQ(entries.keys(), (QStringList {".hidden", "log.dat", "sub"}));
    const Entry &file = entries["log.dat"];
    EXPECT_EQ(file.kind, 2u);
    // The five bytes SetUp wrote, as an eight-byte number.
    EXPECT_EQ(TVmrStream(file.attributes[8]).readInt8(), 5);
    EXPECT_EQ(file.attributes[1], QByteArray(1, '\0')) << "writable";
    EXPECT_EQ(file.attributes[2], QByteArray(1, '\0'));
    EXPECT_EQ(file.attributes[7].size(), 8);
    EXPECT_EQ(entries["sub"].kind, 1u);
    EXPECT_EQ(entries[".hidden"].attributes[2], QByteArray(1, '\xff')) << "hidden";

    ASSERT_EQ(list(dir.file("sub"), true, &listed), 1u);
    EXPECT_EQ(listed, dir.path()) << "the parent of the folder named";
    ASSERT_EQ(list("/", true, &listed), 1u);
    EXPECT_EQ(listed, "/") << "the root is its own parent";
}

TEST_F(RemoteFilesTest, PathsThatAreNoFolderGetTheirOutcome)
{
    const struct
    {
        QString path;
        quint32 outcome;
    } cases[] = {
        {dir.file("missing"), 2},
        {QStringLiteral("relative/path"), 2},
        {QString(), 2},
        {dir.file("log.dat"), 3},
    };
    for (const auto &c : cases)
        EXPECT_EQ(list(c.path, false), c.outcome) << c.path.toStdString();
}

TEST_F(RemoteFilesTest, NewFoldersAreMadeOrRefusedWithAReason)
{
    send(1, 911, body(7, dir.file("new")));
    TVmrStream fields = answer(912);
    EXPECT_EQ(fields.readUInt4(), 1u);
    EXPECT_TRUE(fields.allRead());
    EXPECT_TRUE(QFileInfo(dir.file("new")).isDir());

    // The first path was made just above, so it now exists; the second lacks its parent folder,
    // which is not made along the way; the third is relative.
    for (const QString &path : {dir.file("new"), dir.file("missing/new"), QString("rel")}) {
        send(1, 911, body(7, path));
        TVmrStream refused = answer(912);
        EXPECT_NE(refused.readUInt4(), 1u) << path.toStdString();
        EXPECT_FALSE(refused.readAsciiString().isEmpty()) << path.toStdString();
        EXPECT_TRUE(refused.allRead());
    }
}

TEST_F(RemoteFilesTest, AMalformedRequestIsRejected)
{
    // Without the parent flag the body ends too early, and the one answer is of type 4 instead of
    // 910. The frame is taken straight from received(), as answer() would also check for a
    // transaction.
    send(1, 909, body(7, dir.path()));
    const QList<Frame> frames = received();
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames[0].type, 4u);
}
