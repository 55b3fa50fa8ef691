/*
 * Checks a named block of shared memory that has one owner at a time: how its system name is
 * formed, that a new block is zeroed and shared, and what becomes of it when the owner closes it
 * or dies. Several objects in one process play the owner and the others. The last test needs an
 * owner that can be killed, so it forks a child that builds the block with bare system calls.
 */
#include "platform/SharedBlock.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Shared memory names are visible to the whole system: the process id keeps parallel runs apart,
// the counter the tests of one run.
QString uniqueName()
{
    static int counter = 0;
    return QStringLiteral("Global\\OrvaneBlockTest_%1_%2")
        .arg(QCoreApplication::applicationPid())
        .arg(++counter);
}

constexpr qsizetype blockSize = 1036;

} // namespace

TEST(SharedBlock, SystemNameDropsTheGlobalPrefixAndTakesTheRunsNamespace)
{
    // The developer's own shell may have a namespace set: the names are checked without one and
    // then with one, and the shell's value is put back.
    const QByteArray given = qgetenv("ORVANE_SHM_NAMESPACE");
    qunsetenv("ORVANE_SHM_NAMESPACE");
    EXPECT_EQ(SharedBlock::systemName(QStringLiteral("Global\\Tessaro_3.2")), "/Tessaro_3.2");
    EXPECT_EQ(SharedBlock::systemName(QStringLiteral("ORVANE")), "/ORVANE");
    // Only the leading slash may remain, as POSIX leaves further slashes in such a name to the
    // implementation; both kinds become underscores, also in the namespace below.
    EXPECT_EQ(SharedBlock::systemName(QStringLiteral("a/b\\c")), "/a_b_c");
    qputenv("ORVANE_SHM_NAMESPACE", "run/7");
    EXPECT_EQ(SharedBlock::systemName(QStringLiteral("Global\\Tessaro_3.2")), "/run_7_Tessaro_3.2");
    // A null value means the variable was unset, which differs from one set to an empty string.
    if (given.isNull())
        qunsetenv("ORVANE_SHM_NAMESPACE");
    else
        qputenv("ORVANE_SHM_NAMESPACE", given);
}

TEST(SharedBlock, CreatorOwnsAZeroFilledBlockThatOthersShare)
{
    const QString name = uniqueName();
    SharedBlock owner;
    ASSERT_TRUE(owner.create(name, blockSize));
    EXPECT_TRUE(owner.isOwner());
    EXPECT_EQ(owner.ownerProcessId(), QCoreApplication::applicationPid());
    const auto *bytes = static_cast<const char *>(owner.data());
    EXPECT_TRUE(std::all_of(bytes, bytes + blockSize, [](char c) { return c == 0; }));

    // The last byte of the block, so the readers below show that its full size is shared.
    static_cast<char *>(owner.data())[1035] = 42;
    SharedBlock reader;
    ASSERT_TRUE(reader.open(name, blockSize));
    EXPECT_FALSE(reader.isOwner());
    EXPECT_EQ(static_cast<const char *>(reader.data())[1035], 42);

    SharedBlock second;
    // Creating succeeds on a block that is already owned, but only attaches to it and keeps its
    // contents. Success alone therefore does not mean ownership; isOwner() tells the two apart.
    ASSERT_TRUE(second.create(name, blockSize));
    EXPECT_FALSE(second.isOwner()) << "a live owner keeps its block";
    EXPECT_EQ(static_cast<const char *>(second.data())[1035], 42);
    EXPECT_EQ(second.ownerProcessId(), QCoreApplication::applicationPid());
}

TEST(SharedBlock, NothingToOpenWhenMissingOrClosedByItsOwner)
{
    const QString name = uniqueName();
    SharedBlock block;
    EXPECT_FALSE(block.open(name, blockSize));
    EXPECT_FALSE(block.isMapped());
    EXPECT_EQ(block.ownerProcessId(), 0);

    SharedBlock owner;
    ASSERT_TRUE(owner.create(name, blockSize));
    // The owner's close takes the name away, so a later open fails as if the block had never been
    // made.
    owner.close();
    EXPECT_FALSE(block.open(name, blockSize));
}

TEST(SharedBlock, BlockOfAKilledOwnerIsTakenOver)
{
    const QString name = uniqueName();
    const QByteArray posixName = SharedBlock::systemName(name);
    // The child reports through this pipe once its block is locked and filled; without it the
    // parent could look too early.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // The child uses system calls only: it may not touch the allocator of a threaded parent.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The name was converted before the fork because that allocates memory. The 4096 bytes are
        // more than the blockSize the parent asks for.
        const int fd = ::shm_open(posixName.constData(), O_RDWR | O_CREAT, 0600);
        if (fd < 0 || ::ftruncate(fd, 4096) != 0 || ::flock(fd, LOCK_EX) != 0)
            ::_exit(1);
        void *data = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        // A non-zero pattern, so that the zeros the heir finds later prove it cleared the block.
        std::memset(data, 0x5A, 4096);
        if (::write(ready[1], "r", 1) != 1)
            ::_exit(1);
        // Keeps the process alive, and with it the lock, until the parent kills it.
        for (;;)
            ::pause();
    }
    char signal = 0;
    ASSERT_EQ(::read(ready[0], &signal, 1), 1);

    SharedBlock whileAlive;
    EXPECT_TRUE(whileAlive.open(name, blockSize));
    whileAlive.close();

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);

    // The child has been reaped by now, so its lock is gone. It opened the block after the fork,
    // so no descriptor in this process holds that lock either.
    SharedBlock reader;
    EXPECT_FALSE(reader.open(name, blockSize)) << "a dead owner's block counts as absent";
    SharedBlock heir;
    ASSERT_TRUE(heir.create(name, blockSize));
    EXPECT_TRUE(heir.isOwner());
    const auto *bytes = static_cast<const char *>(heir.data());
    EXPECT_TRUE(std::all_of(bytes, bytes + blockSize, [](char c) { return c == 0; }));
    EXPECT_EQ(heir.ownerProcessId(), QCoreApplication::applicationPid());
}
