/*
 * Checks a registry kept in files: lookup without regard to case, the stored text, fallbacks to
 * defaults, refused writes and the choice of folder. The fixture points the stores at a fresh
 * temporary folder, so tests share no values and leave the user's own stores alone. Most tests
 * write through one spelling of a key and read through another; one reads the store file itself.
 */
#include "platform/Registry.h"

#include "tests/support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// The folder is a member, so it exists before SetUp and is still there in TearDown. Setting an
// empty root ends the override, which otherwise would point later tests at a deleted folder.
class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override { Registry::setRootFolder(dir.path()); }
    void TearDown() override { Registry::setRootFolder({}); }

    TempDir dir;
};

const QString kProductKey = QStringLiteral("SOFTWARE\\Velmorr\\Orvane\\1.0");

} // namespace

TEST_F(RegistryTest, KeyPathsAndValueNamesIgnoreCaseAndStrayBackslashes)
{
    ASSERT_TRUE(Registry::writeString(Registry::LocalMachine, kProductKey, "WorkDir", "/data/x"));
    for (const char *key : {"SOFTWARE\\Velmorr\\Orvane\\1.0", "\\software\\velmorr\\ORVANE\\1.0\\",
             "SOFTWARE\\\\Velmorr\\Orvane\\1.0"}) {
        EXPECT_TRUE(Registry::keyExists(Registry::LocalMachine, key)) << key;
        EXPECT_EQ(Registry::readString(Registry::LocalMachine, key, "workdir"), "/data/x") << key;
    }
    // Parents of a written key exist although they hold no values themselves. "Orv" is only the
    // beginning of a name, so keys have to be compared by whole parts between backslashes.
    EXPECT_TRUE(Registry::keyExists(Registry::LocalMachine, "Software\\Velmorr"));
    EXPECT_TRUE(Registry::keyExists(Registry::LocalMachine, "Software\\Velmorr\\Orvane"));
    EXPECT_FALSE(Registry::keyExists(Registry::LocalMachine, "Software\\Velmorr\\Orv"));
    EXPECT_FALSE(Registry::keyExists(Registry::LocalMachine, ""));
    EXPECT_FALSE(Registry::keyExists(Registry::CurrentUser, kProductKey));
    EXPECT_EQ(Registry::readString(Registry::CurrentUser, kProductKey, "WorkDir", "none"), "none");
}

TEST_F(RegistryTest, StoresKeepTheSystemsNamesReadably)
{
    ASSERT_TRUE(
        Registry::writeInteger(Registry::CurrentUser, "SOFTWARE\\Velmorr", "Language", 1031));
    QFile file(Registry::storeFile(Registry::CurrentUser));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The comparison is exact to the byte: the key keeps the case it was written in, and the
    // integer is stored as decimal text.
    EXPECT_EQ(file.readAll(), QByteArray("[SOFTWARE\\Velmorr]\nLanguage=1031\n"));
}

TEST_F(RegistryTest, IntegersFallBackToTheDefault)
{
    const QString key = QStringLiteral("SOFTWARE\\Velmorr");
    // Text that merely starts with digits is no integer, so it must read as the default 7 and not
    // as 12.
    ASSERT_TRUE(Registry::writeString(Registry::CurrentUser, key, "Text", "12x"));
    ASSERT_TRUE(Registry::writeInteger(Registry::CurrentUser, key, "Number", -5));
    EXPECT_EQ(Registry::readInteger(Registry::CurrentUser, key, "Number", 7), -5);
    EXPECT_EQ(Registry::readInteger(Registry::CurrentUser, key, "Text", 7), 7);
    EXPECT_EQ(Registry::readInteger(Registry::CurrentUser, key, "Missing", 7), 7);
}

TEST_F(RegistryTest, DeleteValueAndRejectedWrites)
{
    ASSERT_TRUE(Registry::writeString(Registry::LocalMachine, kProductKey, "WorkDir", "/a"));
    EXPECT_TRUE(Registry::deleteValue(Registry::LocalMachine, kProductKey, "WORKDIR"));
    EXPECT_FALSE(Registry::valueExists(Registry::LocalMachine, kProductKey, "WorkDir"));
    // Deleting a value that is already gone counts as success.
    EXPECT_TRUE(Registry::deleteValue(Registry::LocalMachine, kProductKey, "WorkDir"));

    // A lone backslash leaves no key name once stray backslashes are ignored. The empty value name
    // is refused too, and so is a line break, which would split the value's single line in the
    // store.
    EXPECT_FALSE(Registry::writeString(Registry::LocalMachine, "\\", "WorkDir", "/a"));
    EXPECT_FALSE(Registry::writeString(Registry::LocalMachine, kProductKey, "", "/a"));
    EXPECT_FALSE(Registry::writeString(Registry::LocalMachine, kProductKey, "WorkDir", "a\nb"));
}

TEST_F(RegistryTest, TheFolderComesFromTheSetterThenTheEnvironment)
{
    // The order matters: the folder set in SetUp still wins over the variable, clearing it lets
    // the variable through, and removing the variable leaves the built-in default. The variable is
    // process-wide, so it must not stay set for later tests.
    qputenv("ORVANE_REGISTRY_DIR", dir.file("fromenv").toUtf8());
    EXPECT_EQ(Registry::rootFolder(), dir.path());
    Registry::setRootFolder({});
    EXPECT_EQ(Registry::rootFolder(), dir.file("fromenv"));
    qunsetenv("ORVANE_REGISTRY_DIR");
    EXPECT_TRUE(Registry::rootFolder().endsWith("/Velmorr/registry"));
}
