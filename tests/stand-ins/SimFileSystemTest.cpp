/*
 * Checks a logger's file system as a value in memory, and its copy in a folder on disk. Files sit
 * on devices such as CPU, USR and CRD, and find and control address them as device:name. Storing
 * and control commands answer with a result code, while marks on each file tell whether it runs
 * now, runs on power-up or is paused. The last test writes two successive states to a temporary
 * folder, reads them back, then spoils the index.
 */
#include "stand-ins/commserver/world/SimFileSystem.h"
#include "stand-ins/commserver/store/StoredFiles.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace commserver;

namespace {

TEST(SimFileSystem, TakesPlainFileNamesOnly)
{
    for (const char *good : {"prog.dld", "a", "Data File 1.dat", "x-y_z.CR1"})
        EXPECT_TRUE(TSimFileSystem::validFileName(QLatin1String(good))) << good;
    for (const char *bad : {"", "..", ".hidden", "../x", "/etc/x", "a\\b", "CPU:x", "a*b", "a\tb"})
        EXPECT_FALSE(TSimFileSystem::validFileName(QLatin1String(bad))) << bad;
    // The length limit is inclusive: 64 characters pass and 65 do not.
    EXPECT_TRUE(TSimFileSystem::validFileName(QString(64, QLatin1Char('n'))));
    EXPECT_FALSE(TSimFileSystem::validFileName(QString(65, QLatin1Char('n'))));
}

TEST(SimFileSystem, PathsStayInsideTheLoggersFolder)
{
    EXPECT_EQ(StoredFiles::path("/w/LoggerFiles/2", "CPU", "p.dld"), "/w/LoggerFiles/2/CPU/p.dld");
    // An empty path is the refusal, so a caller has to test for it before use. The device is
    // checked as well as the file, since a device of \"..\" would leave the folder even with the
    // plain name x.
    for (const auto &[device, file] : {std::pair {"CPU", "../../x"}, std::pair {"..", "x"},
             std::pair {"CPU", "/etc/passwd"}, std::pair {"", "x"}})
        EXPECT_TRUE(StoredFiles::path("/w/LoggerFiles/2", device, file).isEmpty()) << file;
}

TEST(SimFileSystem, DevicesRefuseWhatDoesNotFit)
{
    TSimFileSystem files = TSimFileSystem::withProgram("p.dld", "BEGIN", 1);
    // USR has room for 256 * 1024 = 262144 bytes. One byte more is refused, and exactly that many
    // leaves 0 free.
    EXPECT_EQ(
        files.store("USR", "big", QByteArray(256 * 1024 + 1, 'x'), 2), TSimFileSystem::NoRoom);
    EXPECT_EQ(files.store("USR", "fits", QByteArray(256 * 1024, 'x'), 2), TSimFileSystem::Stored);
    EXPECT_EQ(files.device("USR")->freeBytes(), 0);
    // Replacing a file counts the room it frees.
    EXPECT_EQ(files.store("USR", "FITS", "small", 3), TSimFileSystem::Stored);
    // Names match without regard to case, so FITS took the place of fits; the refused big left no
    // entry either.
    EXPECT_EQ(files.device("USR")->files.size(), 1);
    // The program set up by withProgram is running, and a running program cannot be deleted until
    // it is stopped.
    EXPECT_EQ(
        files.control(TSimFileSystem::Delete, "CPU:p.dld", 4), TSimFileSystem::PermissionDenied);
    EXPECT_EQ(files.control(TSimFileSystem::Delete, "CPU:none", 4), TSimFileSystem::BadName);
    EXPECT_EQ(files.control(99, "", 4), TSimFileSystem::InvalidCommand);
}

TEST(SimFileSystem, ASentProgramStaysOnTheCpuAsTheOneThatRuns)
{
    TSimFileSystem files = TSimFileSystem::withProgram("p.dld", "BEGIN", 1);
    files.store("CPU", "boot.dld", "BEGIN", 1);
    ASSERT_EQ(
        files.control(TSimFileSystem::RunOnPowerUp, "CPU:boot.dld", 2), TSimFileSystem::Success);
    ASSERT_EQ(files.keepRunningProgram("New.DLD", "BEGIN\r\nEND", 3), TSimFileSystem::Stored);
    const TSimFile *sent = files.find("CPU:New.DLD");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->name, "New.DLD");
    EXPECT_TRUE(sent->runNow);
    // The run mark moves to the program sent last, while the earlier one stays on the device as a
    // file.
    EXPECT_FALSE(files.find("CPU:p.dld")->runNow);
    // The other files keep their power-up marks: they are the sender's to clear.
    EXPECT_TRUE(files.find("CPU:boot.dld")->runOnPowerUp);
    // Sent again in other case, it replaces the file and keeps its name.
    ASSERT_EQ(files.keepRunningProgram("new.dld", "BEGIN", 4), TSimFileSystem::Stored);
    // The three are p.dld, boot.dld and New.DLD; the second sending added none.
    EXPECT_EQ(files.device("CPU")->files.size(), 3);
    EXPECT_EQ(files.find("CPU:new.dld")->name, "New.DLD");
    // A clear of the power-up mark names no file and clears every mark.
    ASSERT_EQ(files.control(TSimFileSystem::RunOnPowerUp, "", 5), TSimFileSystem::Success);
    EXPECT_FALSE(files.find("CPU:boot.dld")->runOnPowerUp);
    EXPECT_FALSE(files.find("CPU:p.dld")->runOnPowerUp);
    // Stopping ends the running program, which may then go.
    ASSERT_EQ(files.control(TSimFileSystem::Stop, "", 6), TSimFileSystem::Success);
    EXPECT_EQ(files.control(TSimFileSystem::Delete, "CPU:New.DLD", 7), TSimFileSystem::Success);
}

TEST(SimFileSystem, KeptFilesComeBackAndADamagedIndexIsSetAside)
{
    TempDir work;
    const QString folder = work.file("LoggerFiles/7");
    TSimFileSystem files = TSimFileSystem::withProgram("p.dld", "BEGIN\r\nEND", 5);
    // The second argument is the state before the change, here an empty file system because the
    // folder holds nothing yet.
    ASSERT_TRUE(StoredFiles::write(folder, TSimFileSystem(), files));
    // Changes go into a copy, so that files still describes what the folder holds when both are
    // passed to the next write.
    TSimFileSystem changed = files;
    changed.store("CRD", "d.dat", "1,2,3", 6);
    ASSERT_EQ(changed.control(TSimFileSystem::Pause, "", 7), TSimFileSystem::Success);
    ASSERT_TRUE(StoredFiles::write(folder, files, changed));

    const std::optional<TSimFileSystem> kept = StoredFiles::read(folder);
    ASSERT_TRUE(kept);
    const TSimFile *program = kept->find("CPU:p.dld");
    ASSERT_NE(program, nullptr);
    // The first two marks come from withProgram. The pause was sent without a file name and landed
    // on the running program.
    EXPECT_TRUE(program->runNow && program->runOnPowerUp && program->paused);
    EXPECT_EQ(program->contents, "BEGIN\r\nEND");
    ASSERT_NE(kept->find("CRD:d.dat"), nullptr);
    EXPECT_EQ(kept->find("CRD:d.dat")->lastUpdate, 6);

    QFile index(QDir(folder).filePath("Files.txt"));
    ASSERT_TRUE(index.open(QIODevice::Append));
    index.write("CPU not-a-number 0 x\n");
    // Closing flushes the buffered line to disk, so that the read below meets it.
    index.close();
    // One bad line after good ones voids the whole index: read returns no value instead of a
    // partial file system, and moves the index to a new name as it does so.
    EXPECT_FALSE(StoredFiles::read(folder));
    EXPECT_FALSE(index.exists());
    EXPECT_EQ(QDir(folder).entryList({"Files.txt.damaged-*"}, QDir::Files).size(), 1);
}

} // namespace
