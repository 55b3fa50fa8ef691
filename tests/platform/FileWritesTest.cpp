// Replacing and removing files without waiting for the disc: the names are as asked at once, a
// reader keeps what it opened, and nothing stays beside the files once their space is freed.
#include "platform/FileWrites.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(FileWrites, NamesAreAsAskedAtOnceAndNothingStaysBeside)
{
    TempDir dir;
    const QString path = dir.file("Field.DLD");
    EXPECT_EQ(FileWrites::Replace(path, "first"), 0);
    QFile reader(path);
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    EXPECT_EQ(FileWrites::Replace(path, "second"), 0);
    EXPECT_EQ(read(path), "second");
    EXPECT_EQ(reader.readAll(), "first");
    EXPECT_EQ(FileWrites::Replace(dir.file("no/folder/Field.DLD"), "lost"), ENOENT);

    EXPECT_TRUE(FileWrites::Remove(path));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(FileWrites::Remove(path));
    EXPECT_FALSE(FileWrites::Remove(dir.path()));
    EXPECT_TRUE(waitFor([&] {
        return QDir(dir.path())
            .isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }));
}
