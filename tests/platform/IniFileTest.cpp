/*
 * Drives TIniFile against real files in a temporary folder and compares the bytes on disk as well
 * as the values read back. Most tests write a file by hand, open it by path, make changes and then
 * check that only the intended lines differ. Together they fix the rules for lookup, text
 * encoding, refused input, several objects on one file, grouped updates and replacing the file
 * behind a link.
 */
#include "platform/IniFile.h"

#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture for each test, so no settings file carries over from one test to
// the next.
class IniFileTest : public ::testing::Test
{
protected:
    // The QFile closes on return, which flushes the bytes before a TIniFile reads them. A failed
    // ASSERT leaves only this helper, not the calling test.
    void writeFile(const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A file that cannot be opened gives an empty array, the same as an empty file.
    QByteArray fileBytes() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    TempDir dir;
    // Initialised from dir, so it must stay declared after it.
    QString path = dir.file(QStringLiteral("Settings.ini"));
};

} // namespace

TEST_F(IniFileTest, RewriteKeepsOrderCommentsAndUnknownLines)
{
    writeFile("; made by hand\r\n"
              "\r\n"
              "[WindowInfo]\r\n"
              "left=10\r\n"
              "  top = 20 \r\n"
              "this line is no key\r\n"
              "\r\n"
              "; next section\r\n"
              "[Paths]\r\n"
              "Viewer=/opt/viewer\r\n");
    TIniFile ini(path);
    // The value is replaced from just after the equals sign: "  top = 20 " becomes "  top =30",
    // keeping the indent and the key's spelling but dropping the spaces around the old value.
    EXPECT_TRUE(ini.writeInteger("windowinfo", "TOP", 30));
    // A new key goes after the section's last key line, here top, and so before the line that is
    // no key. It takes the file's CRLF ending.
    EXPECT_TRUE(ini.writeInteger("WindowInfo", "width", 640));
    EXPECT_TRUE(ini.writeString("Status", "Visible", "yes"));
    EXPECT_EQ(fileBytes(),
        QByteArray("; made by hand\r\n"
                   "\r\n"
                   "[WindowInfo]\r\n"
                   "left=10\r\n"
                   "  top =30\r\n"
                   "width=640\r\n"
                   "this line is no key\r\n"
                   "\r\n"
                   "; next section\r\n"
                   "[Paths]\r\n"
                   "Viewer=/opt/viewer\r\n"
                   "[Status]\r\n"
                   "Visible=yes\r\n"));
    EXPECT_EQ(ini.readSections(), QStringList({"WindowInfo", "Paths", "Status"}));
    EXPECT_EQ(ini.readSection("WINDOWINFO"), QStringList({"left", "top", "width"}));
}

TEST_F(IniFileTest, LookupIgnoresCaseAndTheFirstMatchWins)
{
    // Both the key and the section occur twice in different case. Only the first [Main] is
    // searched, so Other, which stands under the second, gives the default.
    writeFile("[Main]\nProgName=first.dld\nprogname=second.dld\n[MAIN]\nOther=1\n");
    const TIniFile ini(path);
    EXPECT_EQ(ini.readString("main", "PROGNAME"), "first.dld");
    EXPECT_EQ(ini.readString("Main", "Other", "none"), "none");
    EXPECT_TRUE(ini.valueExists("mAiN", "progNAME"));
    EXPECT_FALSE(ini.valueExists("Main", "Missing"));
    EXPECT_FALSE(ini.sectionExists("Mai"));
    EXPECT_EQ(ini.readSections(), QStringList({"Main"}));
}

TEST_F(IniFileTest, ReadsNumbersAndTruthValues)
{
    writeFile("[S]\ndec=42\nneg=-7\nzeros=010\nhex=0x1F\npascal=$10\nbad=12abc\nempty=\n"
              "one=1\nzero=0\nword=TRUE\nno=false\n");
    const TIniFile ini(path);
    // A leading zero does not mean octal, so 010 is 10. Text that is not wholly a number, such as
    // 12abc, gives the default -1 and not 12.
    const struct
    {
        const char *key;
        int integer;
        bool truth;
    } cases[] = {{"dec", 42, true}, {"neg", -7, true}, {"zeros", 10, true}, {"hex", 31, true},
        {"pascal", 16, true}, {"bad", -1, true}, {"empty", -1, true}, {"missing", -1, true},
        {"one", 1, true}, {"zero", 0, false}, {"word", -1, true}, {"no", -1, false}};
    for (const auto &c : cases) {
        EXPECT_EQ(ini.readInteger("S", c.key, -1), c.integer) << c.key;
        // With true as the default, the bad, empty and missing rows show the fallback, while zero
        // and no prove that a stored false is really read.
        EXPECT_EQ(ini.readBool("S", c.key, true), c.truth) << c.key;
    }
    EXPECT_FALSE(ini.readBool("S", "missing", false));
}

// A file of an older build holds Windows-1252, decided for the whole file: a line whose letters
// happen to form UTF-8 ("É»") reads as written too. A rewrite keeps every text and writes UTF-8.
TEST_F(IniFileTest, TextsAreUtf8OnDiskAndOlderWindows1252ReadsRight)
{
    // C9 BB alone would be valid UTF-8, but the FC in the next line is not, so both lines read as
    // Windows-1252.
    writeFile("[S]\nName=CAF\xC9\xBB\nFilename=/data/M\xFCller.dat\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.readString("S", "Name"), QString::fromUtf8("CAF\u00C9\u00BB"));
    EXPECT_EQ(ini.readString("S", "Filename"), QString::fromUtf8("/data/M\u00FCller.dat"));
    EXPECT_TRUE(ini.writeString("S", "Unit", QString::fromUtf8("\u20AC \u03A3_A")));
    // The untouched lines are converted as well: C9 BB becomes C3 89 C2 BB. Leaving them as they
    // were would mix two encodings in one file.
    EXPECT_EQ(fileBytes(),
        QByteArray("[S]\nName=CAF\xC3\x89\xC2\xBB\nFilename=/data/M\xC3\xBCller.dat\n"
                   "Unit=\xE2\x82\xAC \xCE\xA3_A\n"));
    EXPECT_EQ(TIniFile(path).readString("S", "Unit"), QString::fromUtf8("\u20AC \u03A3_A"));
}

TEST_F(IniFileTest, RejectsNamesAndValuesThatWouldBreakTheFile)
{
    writeFile("[S]\nkey=value\n");
    TIniFile ini(path);
    // A closing bracket would end a section name early, an equals sign would split a key, and a
    // line break would start a new line: "x\r[Other]" could add a section.
    const struct
    {
        const char *section, *key, *value;
    } cases[]
        = {{"", "k", "v"}, {"a]b", "k", "v"}, {"a\nb", "k", "v"}, {"S", "", "v"}, {"S", "a=b", "v"},
            {"S", "a\rb", "v"}, {"S", "key", "two\nlines"}, {"S", "key", "x\r[Other]"}};
    for (const auto &c : cases)
        EXPECT_FALSE(ini.writeString(c.section, c.key, c.value)) << c.section << c.key;
    EXPECT_EQ(fileBytes(), QByteArray("[S]\nkey=value\n"));
}

TEST_F(IniFileTest, TwoObjectsOnOneFileSeeEachOthersWrites)
{
    // Both objects exist before the file does. The first read finds nothing, yet a must still see
    // b's later write, and a's own write must keep b's key.
    TIniFile a(path), b(path);
    EXPECT_EQ(a.readString("S", "k", "none"), "none");
    EXPECT_TRUE(b.writeString("S", "k", "from b"));
    EXPECT_EQ(a.readString("S", "k"), "from b");
    EXPECT_TRUE(a.writeString("S", "other", "from a"));
    EXPECT_EQ(b.readSection("S"), QStringList({"k", "other"}));
}

TEST_F(IniFileTest, EraseSectionAndDeleteKey)
{
    writeFile("[A]\nx=1\ny=2\nX=3\n[B]\nz=1\n[a]\nw=4\n");
    TIniFile ini(path);
    // Removes both x=1 and X=3, since duplicates match without regard to case; deleting just the
    // first would bring the second into effect.
    EXPECT_TRUE(ini.deleteKey("a", "X"));
    EXPECT_EQ(fileBytes(), QByteArray("[A]\ny=2\n[B]\nz=1\n[a]\nw=4\n"));
    // Erasing takes out the later [a] as well, which would otherwise become the first match for
    // that name.
    EXPECT_TRUE(ini.eraseSection("A"));
    EXPECT_EQ(fileBytes(), QByteArray("[B]\nz=1\n"));
    // Removing what is not there counts as success and leaves the bytes unchanged.
    EXPECT_TRUE(ini.eraseSection("Missing"));
    EXPECT_TRUE(ini.deleteKey("B", "missing"));
    EXPECT_EQ(fileBytes(), QByteArray("[B]\nz=1\n"));
}

TEST_F(IniFileTest, SectionLinesComeBackAsWritten)
{
    writeFile("[Script]\nproc Main()\n  x = 1 ; note\n\nend\n[Next]\n");
    const TIniFile ini(path);
    // Lines come back raw, with indent, trailing comment and blank line, up to the next section
    // header.
    EXPECT_EQ(
        ini.readSectionLines("script"), QStringList({"proc Main()", "  x = 1 ; note", "", "end"}));
    EXPECT_TRUE(ini.readSectionLines("None").isEmpty());
}

TEST_F(IniFileTest, WriteFailsWhereTheFileCannotBeSaved)
{
    TIniFile ini(dir.file("missing/folder/x.ini"));
    EXPECT_FALSE(ini.writeString("S", "k", "v"));
    // The refused value is not kept in memory either: a read after the failed write still gives
    // the default.
    EXPECT_EQ(ini.readString("S", "k", "none"), "none");
}

TEST_F(IniFileTest, AnUpdateWritesItsChangesTogetherInOneRewrite)
{
    writeFile("[Main]\r\nFirstLoad=1\r\n");
    TIniFile ini(path);
    TIniFile other(path);
    // Reads inside the callback see the pending values although the disk still holds the old
    // bytes; the four writes land when it returns.
    EXPECT_TRUE(ini.update([&] {
        ini.writeBool("Main", "FirstLoad", false);
        ini.writeString("Main", "currLgr", "Field");
        ini.writeInteger("WindowInfo", "left", 5);
        ini.writeInteger("WindowInfo", "top", 6);
        // Nothing reaches the file before the update ends.
        EXPECT_EQ(fileBytes(), QByteArray("[Main]\r\nFirstLoad=1\r\n"));
        EXPECT_EQ(ini.readString("Main", "currLgr"), "Field");
    }));
    EXPECT_EQ(fileBytes(),
        QByteArray(
            "[Main]\r\nFirstLoad=0\r\ncurrLgr=Field\r\n[WindowInfo]\r\nleft=5\r\ntop=6\r\n"));
    // An object opened before the update sees its result too.
    EXPECT_EQ(other.readInteger("WindowInfo", "top"), 6);
}

// A settings file is the user's alone once written, one that others could read before included.
TEST_F(IniFileTest, ARewriteKeepsTheLinkMakesTheFileTheUsersAloneAndLeavesNothingBeside)
{
    writeFile("[Main]\r\n");
    // Group read is set so that the permission check below proves that the rewrite takes it away.
    ASSERT_TRUE(QFile::setPermissions(path,
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadUser
            | QFile::WriteUser));
    const QString link = dir.file(QStringLiteral("Link.ini"));
    ASSERT_TRUE(QFile::link(path, link));

    TIniFile ini(link);
    // Written twice through the link, so the second rewrite has to replace a file made by the
    // first.
    EXPECT_TRUE(ini.writeString("Main", "currLgr", "Field"));
    EXPECT_TRUE(ini.writeString("Main", "currLgr", "Weir"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(fileBytes(), QByteArray("[Main]\r\ncurrLgr=Weir\r\n"));
    // Qt reports the owner's rights a second time as the User flags when the current user owns the
    // file, so both sets are expected.
    EXPECT_EQ(QFile::permissions(path),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    // The replaced files' space is freed aside.
    EXPECT_TRUE(waitFor([&] {
        return QDir(dir.path()).entryList(QDir::Files | QDir::System)
            == QStringList({QStringLiteral("Link.ini"), QStringLiteral("Settings.ini")});
    })) << QDir(dir.path()).entryList(QDir::Files | QDir::System).join(' ').toStdString();
}
