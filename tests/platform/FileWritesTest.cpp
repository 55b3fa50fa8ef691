// Replacing and removing files without waiting for the disc: the names are as asked at once, a
// reader keeps what it opened, and nothing stays beside the files once their space is freed.
#include "platform/FileWrites.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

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
    EXPECT_EQ(FileWrites::Replace(path, "first", FileWrites::Access::User), 0);
    QFile reader(path);
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    EXPECT_EQ(FileWrites::Replace(path, "second", FileWrites::Access::User), 0);
    EXPECT_EQ(read(path), "second");
    EXPECT_EQ(reader.readAll(), "first");
    EXPECT_EQ(
        FileWrites::Replace(dir.file("no/folder/Field.DLD"), "lost", FileWrites::Access::Private),
        ENOENT);

    EXPECT_TRUE(FileWrites::Remove(path));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(FileWrites::Remove(path));
    EXPECT_FALSE(FileWrites::Remove(dir.path()));
    EXPECT_TRUE(waitFor([&] {
        return QDir(dir.path())
            .isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }));
}

// The programs' stored state is the user's alone whatever the umask, a file written before with
// more access included; a file the user names is made as the umask says and keeps its access.
TEST(FileWrites, StoredStateIsTheUsersAloneAndTheUsersFilesFollowTheUmask)
{
    TempDir dir;
    const mode_t umaskBefore = ::umask(022);
    struct Case
    {
        const char *label;
        FileWrites::Access access;
        int before; // the access of the file already there, -1 for none
        int after;
    };
    const Case cases[] = {
        {"new stored state", FileWrites::Access::Private, -1, 0600},
        {"stored state written before", FileWrites::Access::Private, 0644, 0600},
        {"new file of the user's", FileWrites::Access::User, -1, 0644},
        {"file of the user's with its own access", FileWrites::Access::User, 0640, 0640},
    };
    for (const Case &c : cases) {
        const QString path = dir.file(QLatin1String(c.label));
        const QByteArray name = QFile::encodeName(path);
        if (c.before >= 0) {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.close();
            ASSERT_EQ(::chmod(name.constData(), mode_t(c.before)), 0);
        }
        EXPECT_EQ(FileWrites::Replace(path, "contents", c.access), 0) << c.label;
        struct stat written
        {
        };
        ASSERT_EQ(::stat(name.constData(), &written), 0) << c.label;
        EXPECT_EQ(written.st_mode & 07777, mode_t(c.after)) << c.label;
        EXPECT_EQ(read(path), "contents") << c.label;
    }
    const QString lock = dir.file("store.lock");
    const int descriptor = FileWrites::OpenPrivate(lock);
    ASSERT_GE(descriptor, 0);
    ::close(descriptor);
    struct stat locked
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(lock).constData(), &locked), 0);
    EXPECT_EQ(locked.st_mode & 07777, mode_t(0600));
    ::umask(umaskBefore);
}
