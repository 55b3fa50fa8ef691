// The file manager against the stand-in server: files go to a logger's storage devices and come
// back byte for byte, a retrieval that does not finish leaves its target alone, and no name a
// client sends makes the server write anywhere but the logger's own folder.
#include "StandInFixture.h"

#include "client/files/FileManager.h"
#include "tests/client/StandInStations.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace {

// Every command is answered twice: the return value says whether it was sent at all, the
// callback's code how it ended. In these tests 1 is success, 2 progress of a transfer, 7 a
// cancelled retrieval, and other codes are refusals. Two folders are kept apart: home holds the
// client's local files, and work holds what the server writes.
class FileManagerTest : public StandInFixture
{
protected:
    void SetUp() override
    {
        StandInFixture::SetUp();
        files.OnMapChanged = [this](QObject *) { log.append("map"); };
        files.OnError = [this](QObject *, int code, const QString &text) {
            log.append(QStringLiteral("error %1 %2").arg(code).arg(text));
        };
        files.OnFilesUpdated = [this](QObject *, const QString &station, int code) {
            log.append(QStringLiteral("files %1 %2").arg(station).arg(code));
        };
        // The number of progress reports depends on how the transfer is cut up. Logging them would
        // upset the tests that compare the first lines of the log.
        files.OnFileSent = [this](QObject *, const QString &, int code, int bytes) {
            // Progress reports are counted, not logged.
            if (code == 2)
                ++progressReports;
            else
                log.append(QStringLiteral("sent %1 %2").arg(code).arg(bytes));
        };
        files.OnFileReceived = [this](QObject *, const QString &, int code, int) {
            if (code != 2)
                log.append(QStringLiteral("received %1").arg(code));
        };
        files.OnFileDeleted = [this](QObject *, const QString &, const QString &args, int code) {
            log.append(QStringLiteral("deleted %1 %2").arg(args).arg(code));
        };
        // The text names device and file. A command without a file leaves it empty, which puts two
        // spaces into the line, as in "changed  1".
        files.OnAttributesChanged
            = [this](QObject *, const QString &, const QString &args, int code) {
                  log.append(QStringLiteral("changed %1 %2").arg(args).arg(code));
              };
        files.OnDiscFormated = [this](QObject *, const QString &device, int code) {
            log.append(QStringLiteral("formatted %1 %2").arg(device).arg(code));
        };
        files.OnProgramStopped
            = [this](QObject *, int code) { log.append(QStringLiteral("stopped %1").arg(code)); };
        files.SetServerConnection(&*connection);
        connection->Connect();
        // The station calls below need the map, so the set-up waits for it.
        ASSERT_TRUE(waitForLog("map"));
        log.clear();
    }
    void TearDown() override
    {
        files.SetServerConnection(nullptr);
        StandInFixture::TearDown();
    }

    // The path is returned after the file has gone out of scope and been closed, so the contents
    // are on disk when the caller uses it. A second call with the same name overwrites the first
    // file.
    QString local(const QString &name, const QByteArray &contents)
    {
        QFile file(home.file(name));
        // EXPECT is used because an ASSERT can only stand in a function that returns nothing.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        return file.fileName();
    }
    // A missing file and an empty one both give an empty array, so tests that care about the
    // difference also look at filesBelow.
    static QByteArray contents(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Random bytes take in zeros and line ends, so a transfer that treated the file as text would
    // be noticed.
    static QByteArray noise(qsizetype size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        for (char &b : bytes)
            b = char(QRandomGenerator::global()->bounded(256));
        return bytes;
    }
    // Hidden files are listed too, so a temporary file left behind would be found. The result is
    // sorted because the iterator promises no order.
    static QStringList filesBelow(const QString &folder)
    {
        QStringList found;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            found.append(QDir(folder).relativeFilePath(it.next()));
        found.sort();
        return found;
    }
    // Runs the files list and waits for it.
    void refresh()
    {
        // The log is cleared before the request so that an older line cannot satisfy the wait, and
        // again afterwards so that the test starts with an empty one. The getters for files answer
        // from the list fetched last, which makes this call necessary after a change.
        log.clear();
        ASSERT_TRUE(files.UpdateFilesList(Field));
        ASSERT_TRUE(waitForLog(QStringLiteral("files %1 1").arg(Field)));
        log.clear();
    }
    void send(const QString &device, const QString &path)
    {
        log.clear();
        ASSERT_TRUE(files.SendFile(Field, device, path));
        // The wait is for the new files list that follows a successful send, not for the send's
        // own line. The getters therefore know the file when this returns.
        ASSERT_TRUE(waitForLog(QStringLiteral("files %1 1").arg(Field)));
    }

    TempDir home;
    TFileManager files;
    int progressReports = 0;
};

TEST_F(FileManagerTest, ListsTheDevicesWithTheirFreeSpaceAndTheRunningProgram)
{
    // The stations whose loggers keep no files, such as QL7XTD_Pump, are not in this list.
    EXPECT_EQ(files.Stations(), "QL95_Field\r\nQL60_Ridge\r\nQL40_Meadow\r\nQL1_Orchard");
    refresh();
    EXPECT_EQ(files.GetDeviceList(Field), "CPU\r\nCRD\r\nUSR");
    // A blank first line stands ahead of the file names.
    EXPECT_EQ(files.GetFileList(Field, "CPU"), "\r\nDefault.dld");
    EXPECT_EQ(files.RunningProgram(), "Default.dld");
    EXPECT_TRUE(files.HasCard(Field));
    TFileAttributes program;
    // File names are found whatever their case.
    ASSERT_TRUE(files.GetFileAttributes(Field, "CPU", "default.DLD", program));
    EXPECT_TRUE(program.RunNow);
    EXPECT_TRUE(program.RunOnStart);
    EXPECT_FALSE(program.Paused);
    EXPECT_GT(program.FileSize, 0);
    EXPECT_FALSE(program.LastUpdate.isEmpty());
    EXPECT_EQ(files.GetFileSize(Field, "USR", ""), 256 * 1024);
    // The free space is what the running program leaves of the two mebibytes, so the expected
    // number is worked out from its listed size.
    EXPECT_EQ(files.GetFileSize(Field, "CPU", ""), 2 * 1024 * 1024 - program.FileSize);
}

TEST_F(FileManagerTest, UnknownStationsAndLoggersWithoutFilesAreRefused)
{
    // One name is a station without files, the other is not on the map at all; both get the same
    // refusal.
    for (const QString &name : {QStringLiteral("QL7XTD_Pump"), QStringLiteral("nowhere")}) {
        TFileAttributes untouched;
        EXPECT_FALSE(files.UpdateFilesList(name));
        EXPECT_FALSE(files.GetFileAttributes(name, "CPU", "x", untouched));
        EXPECT_FALSE(files.SendFile(name, "CPU", local("x", "x")));
        EXPECT_FALSE(files.RetrieveFile(name, "CPU", home.file("y"), "x"));
        EXPECT_FALSE(files.DeleteFile(name, "CPU", "x"));
        EXPECT_FALSE(files.StopProgram(name, 7));
        EXPECT_EQ(files.GetMemoryFile(name), nullptr);
    }
    // The refusals show in the return values alone. The wait makes sure that no callback follows
    // them.
    runEventsFor(50);
    EXPECT_TRUE(log.isEmpty()) << log.join(", ").toStdString();
}

TEST_F(FileManagerTest, SendsListsRetrievesAndDeletesAFile)
{
    // The file is large enough to be sent with progress reports on the way.
    const QByteArray data = noise(150 * 1024);
    send("CPU", local("data.bin", data));
    // The send is first reported with code 7 and no bytes, then with 1 and the full size. Only two
    // lines are compared because the new files list is logged after them.
    EXPECT_EQ(
        log.mid(0, 2), QStringList({"sent 7 0", QStringLiteral("sent 1 %1").arg(data.size())}));
    EXPECT_GT(progressReports, 0);
    EXPECT_EQ(files.GetFileList(Field, "CPU"), "\r\nDefault.dld\r\ndata.bin");
    EXPECT_EQ(files.GetFileSize(Field, "CPU", "data.bin"), data.size());

    log.clear();
    const QString target = home.file("back.bin");
    ASSERT_TRUE(files.RetrieveFile(Field, "CPU", target, "data.bin"));
    ASSERT_TRUE(waitForLog("received 1"));
    EXPECT_EQ(contents(target), data);
    // The local folder holds just the source and the target, so nothing the retrieval may have
    // used on its way is left.
    EXPECT_EQ(filesBelow(home.path()), QStringList({"back.bin", "data.bin"}));

    log.clear();
    ASSERT_TRUE(files.DeleteFile(Field, "CPU", "data.bin"));
    ASSERT_TRUE(waitForLog("deleted CPU:data.bin 1"));
    // The list fetched before the deletion still has the file, so it is fetched again.
    refresh();
    EXPECT_EQ(files.GetFileList(Field, "CPU"), "\r\nDefault.dld");
}

TEST_F(FileManagerTest, ARetrievalIntoMemoryHoldsTheFile)
{
    const QByteArray data = noise(5000);
    send("USR", local("cal.cal", data));
    log.clear();
    ASSERT_TRUE(files.RetrieveFileToMemory(Field, "USR", "cal.cal"));
    ASSERT_TRUE(waitForLog("received 1"));
    // The file in memory is kept for the station and asked for by its name.
    ASSERT_NE(files.GetMemoryFile(Field), nullptr);
    EXPECT_EQ(files.GetMemoryFile(Field)->data(), data);
}

TEST_F(FileManagerTest, ACancelledOrFailedRetrievalLeavesTheTargetAsItWas)
{
    // The size keeps the transfer going long enough for the cancel to reach it.
    send("CRD", local("big.dat", noise(200 * 1024)));
    const QString target = local("target.dat", "old contents");

    struct Case
    {
        const char *file;
        bool cancel;
        QString outcome;
    };
    // The target exists beforehand, so a retrieval that opened or emptied it too early would be
    // seen. The last name holds a path and is answered like a file that is missing.
    for (const Case &c : {Case {"big.dat", true, "received 7"},
             Case {"missing.dat", false, "received 6"}, Case {"../big.dat", false, "received 6"}}) {
        SCOPED_TRACE(c.file);
        log.clear();
        ASSERT_TRUE(files.RetrieveFile(Field, "CRD", target, QLatin1String(c.file)));
        // The cancel is given before this thread waits for anything, so the retrieval cannot have
        // been reported as finished yet.
        if (c.cancel) {
            ASSERT_TRUE(files.CancelRetrieve(Field, target));
        }
        ASSERT_TRUE(waitForLog(c.outcome));
        EXPECT_EQ(contents(target), "old contents");
        // Neither a part of the file nor a new name may be left beside the target.
        EXPECT_EQ(filesBelow(home.path()), QStringList({"big.dat", "target.dat"}));
    }
    // Switching retrieval off cancels as well.
    log.clear();
    ASSERT_TRUE(files.RetrieveFile(Field, "CRD", target, "big.dat"));
    files.SetRecieveFile(false);
    ASSERT_TRUE(waitForLog("received 7"));
    EXPECT_EQ(contents(target), "old contents");
}

TEST_F(FileManagerTest, SameNamesOnTwoDevicesAreTwoFiles)
{
    send("CPU", local("same.txt", "on the internal drive"));
    // Both sends use the same local path. The first has ended when its call returns, so the file
    // can be overwritten for the second.
    send("USR", local("same.txt", "user"));
    // The sizes are the lengths of the two texts, 21 and 4 characters, so a mix-up of the devices
    // would show.
    EXPECT_EQ(files.GetFileSize(Field, "CPU", "same.txt"), 21);
    EXPECT_EQ(files.GetFileSize(Field, "USR", "same.txt"), 4);
    EXPECT_EQ(files.GetFileList(Field, "USR"), "\r\nsame.txt");
}

TEST_F(FileManagerTest, AFullDeviceIsReportedWithOutcomeFive)
{
    log.clear();
    // 300 KiB do not fit into the 256 KiB of this device. The outcome is 5, with no bytes counted
    // as sent.
    ASSERT_TRUE(files.SendFile(Field, "USR", local("huge.bin", noise(300 * 1024))));
    ASSERT_TRUE(waitForLog("sent 5 0"));
    // The list is fetched anew to show that no part of the refused file was kept.
    refresh();
    EXPECT_EQ(files.GetFileList(Field, "USR"), "");
}

TEST_F(FileManagerTest, NamesWithPathsAreRefusedAndNothingIsWrittenOutsideTheLoggersFolder)
{
    // The server's folder already holds files of its own, so the check at the end is made on what
    // was added since.
    const QStringList before = filesBelow(work.path());
    const QString longName = QString(65, QLatin1Char('n'));
    // A local file's name holds no path, so a send's path travels in the device text.
    for (const auto &[device, file] : {std::pair {QStringLiteral("CPU:.."), QStringLiteral("x")},
             std::pair {QStringLiteral("CPU:/etc"), QStringLiteral("x")},
             std::pair {QStringLiteral(".."), QStringLiteral("x")},
             std::pair {QStringLiteral("CPU"), longName}}) {
        SCOPED_TRACE((device + " " + file).toStdString());
        log.clear();
        // The local file is made under the same name as on the logger, here also with 65
        // characters. The refusal comes from the server as outcome 10, since the call itself is
        // accepted.
        ASSERT_TRUE(files.SendFile(Field, device, local(file, "payload")));
        ASSERT_TRUE(waitForLog("sent 10 0"));
    }
    for (const auto &[device, file] : {std::pair {QStringLiteral("CPU"), QStringLiteral("../x")},
             std::pair {QStringLiteral("CPU"), QStringLiteral("/etc/passwd")},
             std::pair {QStringLiteral(".."), QStringLiteral("x")},
             std::pair {QStringLiteral("CPU"), QStringLiteral("..")},
             std::pair {QStringLiteral("CPU"), longName}}) {
        SCOPED_TRACE((device + " " + file).toStdString());
        log.clear();
        // A retrieval and a deletion of the same name are both refused with 6, where a send gave
        // 10.
        ASSERT_TRUE(files.RetrieveFile(Field, device, home.file("got"), file));
        ASSERT_TRUE(waitForLog("received 6"));
        ASSERT_TRUE(files.DeleteFile(Field, device, file));
        ASSERT_TRUE(waitForLog(QStringLiteral("deleted %1:%2 6").arg(device, file)));
    }
    // Only the logger's own folder got anything: its index and the program it runs.
    QStringList added;
    for (const QString &path : filesBelow(work.path()))
        if (!before.contains(path))
            added.append(path);
    EXPECT_EQ(added, QStringList({"LoggerFiles/2/CPU/Default.dld", "LoggerFiles/2/Files.txt"}))
        << added.join(", ").toStdString();
    // A refused retrieval does not create its local target either.
    EXPECT_FALSE(QFileInfo::exists(home.file("got")));
}

TEST_F(FileManagerTest, RunOptionsStopPauseAndFormat)
{
    send("CPU", local("next.dld", "BEGIN\r\nEND\r\n"));
    log.clear();
    // With option 10 the file becomes the running program, as the list fetched next shows.
    ASSERT_TRUE(files.ChangeFileAttribute(Field, "CPU", "next.dld", 10));
    ASSERT_TRUE(waitForLog("changed CPU:next.dld 1"));
    refresh();
    EXPECT_EQ(files.RunningProgram(), "next.dld");

    // A pause is answered through the callback for attributes, with no file named.
    ASSERT_TRUE(files.PauseProgram(Field, true));
    ASSERT_TRUE(waitForLog("changed  1"));
    refresh();
    TFileAttributes attributes;
    ASSERT_TRUE(files.GetFileAttributes(Field, "CPU", "next.dld", attributes));
    EXPECT_TRUE(attributes.Paused);

    // Any action other than 8 stops with 7.
    ASSERT_TRUE(files.StopProgram(Field, 3));
    ASSERT_TRUE(waitForLog("stopped 1"));
    refresh();
    // After the stop no program is listed as running, although next.dld is still on the device.
    EXPECT_EQ(files.RunningProgram(), "");

    // Clearing the power-up program names no file.
    ASSERT_TRUE(files.ChangeFileAttribute(Field, "CPU", "", 2));
    ASSERT_TRUE(waitForLog("changed  1"));
    refresh();
    ASSERT_TRUE(files.GetFileAttributes(Field, "CPU", "Default.dld", attributes));
    // The mark is gone from Default.dld even though the command did not name it.
    EXPECT_FALSE(attributes.RunOnStart);

    // The device is given with its colon here, and the callback returns it in the same form.
    ASSERT_TRUE(files.FormatDevice(Field, "CPU:"));
    ASSERT_TRUE(waitForLog("formatted CPU: 1"));
    refresh();
    EXPECT_EQ(files.GetFileList(Field, "CPU"), "");
}

TEST_F(FileManagerTest, AStationAnswersEachCommandWithTheOutcomeATestGivesIt)
{
    // The outcome is stored with the station under the command's number. From then on it is the
    // answer to that command, until 0 takes it back.
    const auto answerWith = [this](quint32 command, quint32 outcome) {
        server.state().station(
            Field, [&](commserver::TSimStation &station, const commserver::TSimDevice &) {
                station.fileControlOutcomes[command] = outcome;
                return false;
            });
    };
    // The loop takes the outcomes other than success, 2 to 10, to show that each reaches the
    // callback unchanged.
    for (quint32 outcome = 2; outcome <= 10; ++outcome) {
        SCOPED_TRACE(outcome);
        answerWith(TFileManager::fcStop, outcome);
        // The command's number is the option that ChangeFileAttribute is given below.
        answerWith(2, outcome);
        answerWith(TFileManager::fcDelete, outcome);
        log.clear();
        ASSERT_TRUE(files.StopProgram(Field, 7));
        ASSERT_TRUE(waitForLog(QStringLiteral("stopped %1").arg(outcome)));
        ASSERT_TRUE(files.ChangeFileAttribute(Field, "CPU", "", 2));
        ASSERT_TRUE(waitForLog(QStringLiteral("changed  %1").arg(outcome)));
        ASSERT_TRUE(files.DeleteFile(Field, "CPU", "Default.dld"));
        ASSERT_TRUE(waitForLog(QStringLiteral("deleted CPU:Default.dld %1").arg(outcome)));
    }
    // Nothing was carried out; with its outcome taken back, a command is.
    refresh();
    TFileAttributes attributes;
    ASSERT_TRUE(files.GetFileAttributes(Field, "CPU", "Default.dld", attributes));
    EXPECT_TRUE(attributes.RunNow);
    EXPECT_TRUE(attributes.RunOnStart);
    // Only the stop gets its real behaviour back; the other two commands keep their last outcome.
    answerWith(TFileManager::fcStop, 0);
    log.clear();
    ASSERT_TRUE(files.StopProgram(Field, 7));
    ASSERT_TRUE(waitForLog("stopped 1"));
}

} // namespace
