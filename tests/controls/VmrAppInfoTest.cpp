/*
 * Checks how the working folder is chosen, how version information is read and how values shared
 * through the registry are stored and found. The fixture moves the registry store and the home
 * folder into a temporary folder before each of its tests, so they start without stored values and
 * leave the user's own settings alone. The option parser is tested without the fixture, as it
 * works on the arguments it is handed.
 */
#include "controls/VmrAppInfo.h"

#include "platform/Registry.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// The temporary folder is a member, so it exists before SetUp and is removed only after TearDown
// has put the home folder back.
class VmrAppInfoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Registry::setRootFolder(dir.file("registry"));
        // Has to be read before the next line overwrites it, since TearDown restores this value.
        home = qgetenv("HOME");
        qputenv("HOME", dir.file("home").toUtf8());
    }
    void TearDown() override
    {
        qputenv("HOME", home);
        Registry::setRootFolder({});
    }
    void setWorkDir(const QString &key, const QString &folder)
    {
        ASSERT_TRUE(Registry::writeString(Registry::LocalMachine, key, "WorkDir", folder));
    }

    TempDir dir;
    QByteArray home;
};

} // namespace

TEST(CommandLineOption, PrefixesCaseAndTheFirstMatch)
{
    // A name may follow one or two dashes, a slash or nothing, but not three dashes. It must match
    // as a whole, whatever its case, so "workdirs" and "work" do not count. The value starts after
    // the first equals sign: "--expr=a=b" gives "a=b".
    const struct
    {
        QStringList arguments;
        const char *name;
        const char *value;
    } cases[] = {
        {{"--workdir=x"}, "workdir", "x"},
        {{"/WORKDIR=x"}, "workdir", "x"},
        {{"-WorkDir=x"}, "workdir", "x"},
        {{"workdir=x"}, "WORKDIR", "x"},
        {{"--WorkDir=D:\\Data"}, "workdir", "D:\\Data"},
        {{"-ipPort=7000", "ipPort=8000"}, "ipPort", "7000"},
        {{"workdir", "other=1"}, "workdir", ""},
        {{"", "/workdir=", "--workdir=y"}, "workdir", ""},
        {{"--expr=a=b"}, "expr", "a=b"},
        {{"---workdir=x"}, "workdir", ""},
        {{"--workdirs=x", "work=y"}, "workdir", ""},
        {{}, "workdir", ""},
    };
    for (const auto &c : cases) {
        // The first match decides even when its value is empty, so "/workdir=" hides a later
        // "--workdir=y". A missing option gives an empty string as well, and a caller cannot tell
        // the two apart.
        EXPECT_EQ(getCommandLineOptionValue(c.name, c.arguments), QString::fromUtf8(c.value))
            << c.arguments.join(' ').toStdString();
    }
}

TEST_F(VmrAppInfoTest, WorkDirFromOptionThenRegistryThenDefault)
{
    const QString versioned = "SOFTWARE\\Velmorr\\Orvane\\1.0";
    const QString unversioned = "SOFTWARE\\Velmorr\\Orvane";
    const QString option = dir.file("option"), fromKey = dir.file("key"),
                  fromProduct = dir.file("product");
    const QString defaultDir = dir.file("home") + "/Velmorrtek/Orvane/1.0/";
    const struct
    {
        const char *what;
        QStringList arguments;
        // The last flag creates the versioned key with some other value but no WorkDir. The key's
        // mere existence then stops the search: the default is used although the key without
        // version holds a folder.
        bool versionedValue, unversionedValue, versionedKeyOnly;
        QString expected;
    } cases[] = {
        {"option wins", {"--workdir=" + option}, true, true, false, option + "/"},
        {"empty option falls through", {"/workdir="}, true, true, false, fromKey + "/"},
        {"versioned key", {}, true, true, false, fromKey + "/"},
        {"key without version", {}, false, true, false, fromProduct + "/"},
        {"versioned key without the value", {}, false, true, true, defaultDir},
        {"default", {}, false, false, false, defaultDir},
    };
    for (const auto &c : cases) {
        // Deletes the whole store, so values written for the previous case cannot decide this one.
        QFile::remove(Registry::storeFile(Registry::LocalMachine));
        if (c.versionedValue)
            setWorkDir(versioned, fromKey);
        if (c.versionedKeyOnly) {
            ASSERT_TRUE(Registry::writeString(Registry::LocalMachine, versioned, "Other", "1"));
        }
        if (c.unversionedValue)
            setWorkDir(unversioned, fromProduct);
        TVmrAppInfo info;
        // Hands over the case's own arguments, so the command line of the test program plays no
        // part.
        info.setArguments(c.arguments);
        EXPECT_EQ(info.getWorkDir("Orvane", "1.0"), c.expected) << c.what;
        // Asking for the folder also creates it, and the same holds for the folder of the settings
        // files beneath it.
        EXPECT_TRUE(QDir(c.expected).exists()) << c.what;
        EXPECT_EQ(info.getIniDir("Orvane", "1.0"), c.expected + "sys/inifiles/") << c.what;
        EXPECT_TRUE(QDir(c.expected + "sys/inifiles/").exists()) << c.what;
    }
}

TEST_F(VmrAppInfoTest, VersionInformationOfTheProgramAndOfOtherFiles)
{
    // Until SetFileName is called, the object describes the running program, so the expected texts
    // are those of the test program itself.
    TVmrAppInfo info;
    EXPECT_TRUE(info.Valid());
    EXPECT_EQ(info.ProductName(), "Controls Tests");
    EXPECT_EQ(info.LegalCopyright(), "(c) Velmorrtek");
    EXPECT_EQ(info.FileVersion(), "2.1.3.4");
    EXPECT_EQ(info.ReadInfo(TVmrAppInfo::InfoFileVersion), "2.1.3.4");
    EXPECT_EQ(info.getFileVersionShort(), "2.1");
    EXPECT_EQ(info.ReadInfo(TVmrAppInfo::InfoFileName), QCoreApplication::applicationFilePath());
    // An index that stands for no entry gives an empty text and no error.
    EXPECT_EQ(info.ReadInfo(99), "");

    const QString plain = dir.file("notes.txt");
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("no version here");
    file.close();
    info.SetFileName(plain);
    EXPECT_FALSE(info.Valid());
    // Runs over the entries numbered below InfoFileName, the one entry that is still filled for a
    // file without version information.
    for (int i = TVmrAppInfo::InfoCompanyName; i < TVmrAppInfo::InfoFileName; ++i)
        EXPECT_EQ(info.ReadInfo(i), "") << i;
    EXPECT_EQ(info.ReadInfo(TVmrAppInfo::InfoFileName), plain);
    // The numbers are kept from the program read before: 4 is the last part of 2.1.3.4. Valid
    // therefore has to be asked before they are taken as those of the current file.
    EXPECT_EQ(info.BuildVer(), 4);
    EXPECT_EQ(info.getFileVersionShort(), "2.1");
}

TEST_F(VmrAppInfoTest, SharedRegistryValues)
{
    // Nothing has been stored yet, and a missing language reads as 0.
    EXPECT_EQ(TVmrAppInfo::getLanguageID(), 0);
    EXPECT_TRUE(TVmrAppInfo::setLanguageID(1031));
    EXPECT_EQ(TVmrAppInfo::getLanguageID(), 1031);
    EXPECT_EQ(Registry::readInteger(Registry::CurrentUser, "SOFTWARE\\Velmorr", "Language"), 1031);

    EXPECT_EQ(TVmrAppInfo::getCommonAppExe("LogTool"), "");
    const QString appDir = dir.file("logtool");
    ASSERT_TRUE(QDir().mkpath(appDir));
    QFile program(appDir + "/logtool");
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    const QString key = "SOFTWARE\\Velmorr\\LogTool";
    ASSERT_TRUE(Registry::writeString(Registry::LocalMachine, key, "AppDir", appDir));
    ASSERT_TRUE(Registry::writeString(Registry::LocalMachine, key, "Executable", "LogTool.exe"));
    // The key was written as LogTool and is found as logtool, so case does not matter. The stored
    // LogTool.exe leads to the file logtool on disk, in lower case and without the suffix.
    EXPECT_EQ(TVmrAppInfo::getCommonAppExe("logtool"), appDir + "/logtool");
    EXPECT_EQ(TVmrAppInfo::getExeBaseName(), "controls_tests");
}
