#include "controls/RecycleBin.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

unsigned mode(const QString &path)
{
    struct stat status
    {
    };
    return stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 0777 : 0;
}

// The trash lives under the user's data folder; point home and data folder into the scratch
// folder so the test never touches the real trash. The test runs in a folder of its own, where
// nothing of the trash may land.
class RecycleBinTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        oldHome = qgetenv("HOME");
        oldData = qgetenv("XDG_DATA_HOME");
        oldCurrent = QDir::currentPath();
        qputenv("HOME", dir.file("home").toLocal8Bit());
        ASSERT_TRUE(QDir().mkpath(dir.file("home")));
        setDataFolder(dir.file("data"));
        ASSERT_TRUE(QDir().mkpath(dir.file("data")));
        ASSERT_TRUE(QDir::setCurrent(current.path()));
    }
    void TearDown() override
    {
        QDir::setCurrent(oldCurrent);
        qputenv("HOME", oldHome);
        setDataFolder(oldData);
    }
    static void setDataFolder(const QString &folder)
    {
        if (folder.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", folder.toLocal8Bit());
    }
    QString writeFile(const QString &name)
    {
        QFile file(dir.file(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("records");
        return file.fileName();
    }

    TempDir dir;
    TempDir current;
    QByteArray oldHome, oldData;
    QString oldCurrent;
};

TEST_F(RecycleBinTest, MovesAFileIntoTheTrash)
{
    const QString path = writeFile("old.dat");
    QString error;
    EXPECT_TRUE(SendFileToRecycleBin(path, nullptr, &error)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QDir(dir.file("data/Trash/files")).isEmpty());
}

// A new account has no data folder yet: the trash is made where the desktop keeps it, every
// folder made for it the user's alone, and nothing lands in the current folder.
TEST_F(RecycleBinTest, TheTrashIsMadeWhereTheDesktopKeepsItWhenMissing)
{
    const struct
    {
        const char *dataFolder; // none: the default under home
        const char *trash;
        const char *firstMade;
    } cases[] = {
        {nullptr, "home/.local/share/Trash", "home/.local"},
        {"data/new", "data/new/Trash", "data/new"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.trash);
        setDataFolder(c.dataFolder ? dir.file(c.dataFolder) : QString());
        const QString path = writeFile("old.dat");
        QString error;
        ASSERT_TRUE(SendFileToRecycleBin(path, nullptr, &error)) << error.toStdString();
        EXPECT_FALSE(QFile::exists(path));
        const QString trash = dir.file(c.trash);
        EXPECT_TRUE(QFile::exists(trash + "/files/old.dat"));
        EXPECT_TRUE(QFile::exists(trash + "/info/old.dat.trashinfo"));
        for (QString folder = trash; folder.size() >= dir.file(c.firstMade).size();
             folder = QFileInfo(folder).path())
            EXPECT_EQ(mode(folder), 0700u) << folder.toStdString();
        EXPECT_TRUE(QDir(current.path()).isEmpty());
    }
}

TEST_F(RecycleBinTest, MissingFileGivesFalseAndAReason)
{
    const QString path = dir.file("missing.dat");
    QString error;
    EXPECT_FALSE(SendFileToRecycleBin(path, nullptr, &error));
    EXPECT_TRUE(error.contains(path));
    EXPECT_FALSE(SendFileToRecycleBin(QString(), nullptr, &error));
    EXPECT_FALSE(error.isEmpty());
}

// Each file of a name the trash holds already lands beside the others, with the description of
// where it came from that the desktop restores it by.
TEST_F(RecycleBinTest, FilesOfOneNameLandBesideEachOther)
{
    for (const char *name : {"old.dat", "old.dat-0001", "old.dat-0002"}) {
        const QString path = writeFile("old.dat");
        QString error;
        ASSERT_TRUE(SendFileToRecycleBin(path, nullptr, &error)) << error.toStdString();
        QFile info(dir.file("data/Trash/info/") + name + ".trashinfo");
        ASSERT_TRUE(info.open(QIODevice::ReadOnly)) << name;
        const QList<QByteArray> lines = info.readAll().split('\n');
        EXPECT_EQ(lines.value(0), "[Trash Info]");
        EXPECT_EQ(lines.value(1), "Path=" + QUrl::toPercentEncoding(path, "/"));
        EXPECT_TRUE(lines.value(2).startsWith("DeletionDate=")) << lines.value(2).toStdString();
        EXPECT_TRUE(QFile::exists(dir.file("data/Trash/files/") + name));
    }
}

// A file whose entry in the trash would need a name longer than a file name may be (its own, or
// the one it takes beside another of its name) stays where it is: the move ends at once with
// false and the reason, and leaves nothing in the trash.
TEST_F(RecycleBinTest, AFileTheTrashCannotNameStays)
{
    const struct
    {
        int length;
        bool nameTaken;
    } cases[] = {{254, false}, {246, false}, {245, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        const QString name = QString(c.length - 4, 'L') + ".ini";
        const QString trash = dir.file("data/Trash");
        if (c.nameTaken) {
            ASSERT_TRUE(QDir().mkpath(trash + "/files"));
            QFile taken(trash + "/files/" + name);
            ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
        }
        const QStringList before = QDir(trash + "/info").entryList(QDir::Files);
        const QString path = writeFile(name);
        QString error;
        EXPECT_FALSE(SendFileToRecycleBin(path, nullptr, &error));
        EXPECT_TRUE(error.contains(path) && error.contains("too long")) << error.toStdString();
        EXPECT_TRUE(QFile::exists(path));
        EXPECT_EQ(QDir(trash + "/info").entryList(QDir::Files), before);
    }
}

} // namespace
