#include "controls/RecycleBin.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// The trash lives under the user's data folder; point home and data folder into the scratch
// folder so the test never touches the real trash.
class RecycleBinTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        oldHome = qgetenv("HOME");
        oldData = qgetenv("XDG_DATA_HOME");
        qputenv("HOME", dir.path().toLocal8Bit());
        qputenv("XDG_DATA_HOME", dir.file("data").toLocal8Bit());
        QDir().mkpath(dir.file("data"));
    }
    void TearDown() override
    {
        qputenv("HOME", oldHome);
        if (oldData.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", oldData);
    }
    TempDir dir;
    QByteArray oldHome, oldData;
};

TEST_F(RecycleBinTest, MovesAFileIntoTheTrash)
{
    const QString path = dir.file("old.dat");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("records");
    file.close();

    QString error;
    EXPECT_TRUE(SendFileToRecycleBin(path, nullptr, &error)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QDir(dir.file("data/Trash/files")).isEmpty());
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

} // namespace
