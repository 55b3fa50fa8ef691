// Station tools against the stand-in server: the station list follows the network map, and each
// operation's events fire in order with the server's codes.
#include "StandInFixture.h"

#include "client/files/FileManager.h"
#include "client/station/StationTools.h"

#include <QFile>

#include <atomic>

namespace {

class StationToolsTest : public StandInFixture
{
protected:
    void SetUp() override
    {
        StandInFixture::SetUp();
        tools.OnMapChanged = [this](QObject *, int) { log.append("map"); };
        tools.OnError = [this](QObject *, int code, const QString &text) {
            log.append(QStringLiteral("error %1 %2").arg(code).arg(text));
        };
        tools.OnConnected = [this](QObject *, const QString &station, int code) {
            log.append(QStringLiteral("connected %1 %2").arg(station).arg(code));
        };
        tools.OnClockChecked = [this](QObject *, const QString &station, qint64 server,
                                   qint64 logger, qint64 difference, int code) {
            log.append(QStringLiteral("checked %1 %2").arg(station).arg(code));
            clock = {server, logger, difference};
        };
        tools.OnClockSet = [this](QObject *, const QString &station, qint64 server, qint64 logger,
                               qint64 difference, int code) {
            log.append(QStringLiteral("set %1 %2").arg(station).arg(code));
            clock = {server, logger, difference};
        };
        tools.OnFileSent = [this](QObject *, const QString &station, int code) {
            log.append(QStringLiteral("sent %1 %2").arg(station).arg(code));
            // The compile results must be current when the send is reported.
            compileResults = tools.GetCompileResults(station);
            currentProgram = tools.GetCurrentProgram(station);
        };
        tools.OnFileSendFailed = [this](QObject *, const QString &station, int code) {
            log.append(QStringLiteral("send failed %1 %2").arg(station).arg(code));
        };
        tools.OnSendingUpdate = [this](QObject *, const QString &, int sent, int total) {
            progress.append({sent, total});
        };
        tools.OnFileReceived = [this](QObject *, const QString &station, int code) {
            log.append(QStringLiteral("received %1 %2").arg(station).arg(code));
        };
        tools.OnReceivingUpdate
            = [this](QObject *, const QString &, int bytes) { received += bytes; };
        tools.OnManageCommStopped
            = [this](QObject *, int code) { log.append(QStringLiteral("stopped %1").arg(code)); };
        tools.OnTablesUpdated = [this](QObject *, const QString &station, int code) {
            log.append(QStringLiteral("tables %1 %2").arg(station).arg(code));
        };
        tools.OnFileAssociated = [this](QObject *, const QString &station, int code) {
            log.append(QStringLiteral("associated %1 %2").arg(station).arg(code));
        };
        tools.SetServerConnection(&*connection);
        connection->Connect();
        ASSERT_TRUE(waitForLog("map"));
        log.clear();
    }
    void TearDown() override
    {
        tools.SetServerConnection(nullptr);
        StandInFixture::TearDown();
    }

    // A program file in the test's folder.
    QString program(const QString &name, const QByteArray &text)
    {
        QFile file(work.file(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName();
    }
    QByteArray contents(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The program the station runs (its name and a hash of its text), then each file of its
    // logger with its size, marked when it runs.
    QStringList programAndFiles(const QString &station)
    {
        commserver::TSimProgram program;
        server.state().station(station, [&](commserver::TSimStation &s, const auto &) {
            program = s.program;
            return false;
        });
        QStringList files;
        server.state().files().change(server.state().device(station)->id, program.name,
            program.text, 0, [&](commserver::TSimFileSystem &system) {
                for (const commserver::TSimStorageDevice &device : system.devices())
                    for (const commserver::TSimFile &file : device.files)
                        files << device.name + ':' + file.name + ' '
                                + QString::number(file.contents.size())
                                + (file.runNow ? " runs" : "");
                return false;
            });
        return QStringList {program.name, QString::number(qHash(program.text))} + files;
    }

    TStationTools tools;
    QString compileResults;
    QString currentProgram;
    QList<QPair<int, int>> progress;
    int received = 0;
    struct
    {
        qint64 server = 0, logger = 0, difference = 0;
    } clock;
};

TEST_F(StationToolsTest, ListsTheLoggersOfTheMap)
{
    EXPECT_EQ(tools.Stations(),
        "QL95_Field\r\nQL7XTD_Pump\r\nQL5_Weir\r\nQL60_Ridge\r\nQL40_Meadow\r\nQL1_Orchard\r\n");
    EXPECT_EQ(tools.GetStationType("ql95_field"), ldiQL95);
    EXPECT_EQ(tools.GetStationType("IPPort_1"), ldiNull);
}

TEST_F(StationToolsTest, UnknownStationsAreRefusedWithoutEvents)
{
    const QString name = QStringLiteral("IPPort_1");
    EXPECT_FALSE(tools.ConnectToStation(name, true));
    EXPECT_FALSE(tools.DisconnectFromStation(name));
    EXPECT_FALSE(tools.CheckClock(name));
    EXPECT_FALSE(tools.SetClock(name));
    EXPECT_FALSE(tools.SendProgramToStation(name, work.file("none")));
    EXPECT_FALSE(tools.AssociateProgamWithStation(name, work.file("none"), false));
    EXPECT_FALSE(tools.GetProgramFromStation(name, work.file("out.dld"), false));
    EXPECT_FALSE(tools.UpdateTableDefs(name, 1));
    EXPECT_TRUE(tools.GetCompileResults(name).isEmpty());
    runEventsFor(50);
    EXPECT_TRUE(log.isEmpty()) << log.join(", ").toStdString();
}

TEST_F(StationToolsTest, ChecksTheClock)
{
    ASSERT_TRUE(tools.CheckClock("QL95_Field"));
    ASSERT_TRUE(waitForLog("checked QL95_Field 1"));
    EXPECT_EQ(clock.server, clock.logger + clock.difference);
    EXPECT_NE(clock.logger, 0);
}

TEST_F(StationToolsTest, ConnectKeepClockSendRetrieveAndDisconnect)
{
    const QString station = QStringLiteral("QL5_Weir");
    ASSERT_TRUE(tools.ConnectToStation(station, true));
    ASSERT_TRUE(waitForLog("connected QL5_Weir 1"));
    EXPECT_FALSE(log.join(' ').contains("checked")) << "the confirming check is not reported";

    ASSERT_TRUE(tools.CheckClock(station));
    ASSERT_TRUE(waitForLog("checked QL5_Weir 1"));
    // The logger's clock runs seconds ahead of the server's.
    EXPECT_LT(clock.difference, -1000000000LL);
    EXPECT_EQ(clock.server, clock.logger + clock.difference);

    ASSERT_TRUE(tools.SetClock(station));
    ASSERT_TRUE(waitForLog("set QL5_Weir 1"));
    log.removeAll("checked QL5_Weir 1");
    ASSERT_TRUE(tools.CheckClock(station));
    ASSERT_TRUE(waitForLog("checked QL5_Weir 1"));
    EXPECT_LT(qAbs(clock.difference), 1000000000LL) << "within a second once set";

    QByteArray text;
    for (int line = 0; text.size() < 3 * 1024 * 1024; ++line)
        text += "  SAMPLE " + QByteArray::number(line) + " TEMP\r\n";
    const QString file = program("Weir.dld", text);
    ASSERT_TRUE(tools.SendProgramToStation(station, file));
    ASSERT_TRUE(waitForLog("sent QL5_Weir 0"));
    EXPECT_TRUE(compileResults.startsWith("Weir.dld compiled")) << compileResults.toStdString();
    EXPECT_EQ(currentProgram, "CPU:Weir.dld");
    ASSERT_GE(progress.size(), 3);
    // Every byte sent, then the logger's compile state.
    EXPECT_EQ(progress[progress.size() - 2], qMakePair(int(text.size()), int(text.size())));
    EXPECT_EQ(progress.last(), qMakePair(1, 1));

    const QString copy = work.file("retrieved.dld");
    ASSERT_TRUE(tools.GetProgramFromStation(station, copy, false));
    ASSERT_TRUE(waitForLog("received QL5_Weir 0"));
    EXPECT_EQ(contents(copy), text);
    EXPECT_EQ(received, text.size());

    ASSERT_TRUE(tools.DisconnectFromStation(station));
    ASSERT_TRUE(waitForLog("stopped 1"));
    EXPECT_FALSE(log.join(' ').contains("error")) << log.join(", ").toStdString();
}

// A station compiles as its logger does: a Tarbasic program through the precompiler's checker, a
// Pelmic one against its instruction set. What it refuses ends the send with outcome 2 and
// compile results that name the line, and the program that ran runs on.
TEST_F(StationToolsTest, AProgramThatDoesNotCompileNamesItsLine)
{
    const QByteArray tarbasic = "'QL1 Series\r\nPublic T\r\nPublic Bad\r\nBeginProg\r\n"
                                "\tScan(5,Sec,1,0)\r\n\t\tPanelTemp(T,1,0)\r\n";
    const struct
    {
        const char *station;
        QByteArray text;
        QString results;
    } cases[] = {
        {"QL95_Field", "BEGIN\r\n  SCAN 10\r\n  ERROR here\r\nEND\r\n",
            "Compile failed: line 3: unknown instruction \"ERROR\""},
        {"QL1_Orchard", tarbasic + "\t\tBad = 1 +* 2\r\n\tNextScan\r\nEndProg\r\n",
            "Compile failed: line 7: operand expected before \"* 2\""},
        {"QL1_Orchard", tarbasic + "\t\tIf T > 5 Then\r\n\t\tBad = 1\r\n\tNextScan\r\nEndProg\r\n",
            "Compile failed: line 7: If without EndIf"},
        {"QL1_Orchard",
            tarbasic
                + "\t\tIf T > 30 Then\r\n\t\tBad = 1\r\n\t\tElse If T > 5 Then\r\n\t\tBad = 2\r\n"
                  "\t\tEndIf\r\n\tNextScan\r\nEndProg\r\n",
            "Compile failed: line 9: ElseIf is written as one word"},
        {"QL7XTD_Pump", "};QL7X\r\nMODE 1\r\nSCAN RATE 1.0000\r\n1:P10\r\n1:1\r\n2:P99\r\n1:1\r\n",
            "Compile failed: line 6: unknown instruction P99"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.results.toStdString());
        log.clear();
        ASSERT_TRUE(tools.SendProgramToStation(
            QLatin1String(c.station), program(QStringLiteral("Bad.dld"), c.text)));
        ASSERT_TRUE(waitForLog(QStringLiteral("sent %1 2").arg(QLatin1String(c.station))));
        EXPECT_EQ(compileResults, c.results);
        EXPECT_EQ(currentProgram, "CPU:Default.dld");
    }
}

// A send to a logger with a file system stops and deletes its running program first. A program
// the logger then does not compile leaves it running nothing, and every answer says so, until a
// program compiles and runs again.
TEST_F(StationToolsTest, AFailedSendAfterTheStopLeavesNothingRunningUntilAGoodOne)
{
    const struct
    {
        const char *why;
        QByteArray text;
        QString results;
    } cases[] = {
        {"refused model", "};QL7X\r\n*Table 1 Program\r\n",
            "Compile failed: line 1: the program was made for the QL7X, which this logger does not "
            "run"},
        {"compile error", "BEGIN\r\n  ERROR\r\nEND\r\n",
            "Compile failed: line 2: unknown instruction \"ERROR\""},
    };
    const QString station = QStringLiteral("QL95_Field");
    // The test moves the logger's time on.
    server.state().startClockAt(server.state().clock().now());
    TFileManager files;
    int answer = 0;
    files.OnMapChanged = [&](QObject *) { answer = 1; };
    files.OnProgramStopped = [&](QObject *, int code) { answer = code; };
    files.OnFileDeleted
        = [&](QObject *, const QString &, const QString &, int code) { answer = code; };
    files.OnFilesUpdated = [&](QObject *, const QString &, int code) { answer = code; };
    files.SetServerConnection(&*connection);
    ASSERT_TRUE(waitFor([&] { return answer == 1; }));
    const auto done = [&](bool asked) {
        const bool answered = asked && waitFor([&] { return answer != 0; });
        const int code = answer;
        answer = 0;
        return answered && code == 1;
    };
    const auto cpuFiles = [&] {
        EXPECT_TRUE(done(files.UpdateFilesList(station)));
        return files.GetFileList(station, "CPU").split("\r\n", Qt::SkipEmptyParts);
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        answer = 0;
        const QString running = tools.GetCurrentProgram(station).mid(4);
        ASSERT_FALSE(running.isEmpty());
        ASSERT_TRUE(done(files.StopProgram(station, 7)));
        ASSERT_TRUE(done(files.DeleteFile(station, "CPU", running)));
        log.clear();
        ASSERT_TRUE(tools.SendProgramToStation(station, program("Bad.dld", c.text)));
        ASSERT_TRUE(waitForLog("sent QL95_Field 2"));
        EXPECT_EQ(compileResults, c.results);
        EXPECT_TRUE(waitFor([&] { return tools.GetCurrentProgram(station).isEmpty(); }));
        EXPECT_EQ(cpuFiles(), QStringList {});
        // No tables, so no status table and no records, however long the logger is left.
        server.state().advanceClock(60 * commserver::TSimClock::Second);
        const std::shared_ptr<const commserver::TSimLogger> logger = server.state().logger(station);
        EXPECT_TRUE(logger->tables().isEmpty());
        EXPECT_EQ(logger->compileResults(), c.results);
        const QByteArray report = logger->statusReport(server.state().clock().now());
        EXPECT_TRUE(report.startsWith("Station: QL95_Field\r\nProgram: \r\n"));
        // Its drives have their free space all the same: each one's own entry in the files list
        // tells what the logger tells a terminal.
        const QStringList drives = files.GetDeviceList(station).split("\r\n", Qt::SkipEmptyParts);
        EXPECT_EQ(drives.size(), 3) << drives.join(",").toStdString();
        for (const QString &drive : drives) {
            TFileAttributes own;
            ASSERT_TRUE(files.GetFileAttributes(station, drive, QString(), own));
            EXPECT_TRUE(report.contains(
                drive.toLatin1() + " bytes free: " + QByteArray::number(own.FileSize) + "\r\n"))
                << drive.toStdString() << " in " << report.toStdString();
        }

        log.clear();
        ASSERT_TRUE(tools.SendProgramToStation(station, program("Good.dld", "BEGIN\r\nEND\r\n")));
        ASSERT_TRUE(waitForLog("sent QL95_Field 0"));
        EXPECT_TRUE(waitFor([&] { return tools.GetCurrentProgram(station) == "CPU:Good.dld"; }));
        EXPECT_EQ(cpuFiles(), QStringList {"Good.dld"});
        const std::shared_ptr<const commserver::TSimLogger> again = server.state().logger(station);
        ASSERT_NE(again->table("Status"), nullptr);
        ASSERT_NE(again->table("Data5s"), nullptr);
        server.state().advanceClock(10 * commserver::TSimClock::Second);
        // Its records start with it: the first comes at the first 5 s boundary after its start,
        // none covers the minute nothing ran.
        const commserver::TSimTable &data = *again->table("Data5s");
        const qint64 first = commserver::TSimLogger::recordTime(data, 0);
        EXPECT_GT(first, again->state().start);
        EXPECT_LE(first, again->state().start + data.interval);
        EXPECT_TRUE(again->newestRecord(data, server.state().clock().now()).has_value());
    }
    files.SetServerConnection(nullptr);
}

TEST_F(StationToolsTest, StationFailuresGiveTheirCodes)
{
    using commserver::TSimFailure;
    const struct
    {
        TSimFailure failure;
        QStringList connect;
        QString send;
        QString tables;
    } cases[] = {
        {TSimFailure::Unreachable, {"connected QL95_Field 3", "stopped 5"}, "sent QL95_Field 3",
            "tables QL95_Field 4"},
        {TSimFailure::CommunicationDisabled, {"connected QL95_Field 6", "stopped 4"},
            "send failed QL95_Field 6", "tables QL95_Field 5"},
        {TSimFailure::Busy, {"connected QL95_Field 3"}, "send failed QL95_Field 1",
            "tables QL95_Field 2"},
        {TSimFailure::CompileError, {"connected QL95_Field 1"}, "sent QL95_Field 2",
            "tables QL95_Field 1"},
    };
    const QString file = program("Good.dld", "BEGIN\r\nEND\r\n");
    for (const auto &c : cases) {
        failStation("QL95_Field", c.failure);
        log.clear();
        ASSERT_TRUE(tools.ConnectToStation("QL95_Field", true));
        for (const QString &entry : c.connect)
            EXPECT_TRUE(waitForLog(entry));
        ASSERT_TRUE(tools.SendProgramToStation("QL95_Field", file));
        EXPECT_TRUE(waitForLog(c.send));
        ASSERT_TRUE(tools.UpdateTableDefs("QL95_Field", 1));
        EXPECT_TRUE(waitForLog(c.tables));
    }
}

TEST_F(StationToolsTest, ARetrievalReplacesItsTargetOnlyWhenComplete)
{
    QByteArray text(200 * 1024, 'p');
    ASSERT_TRUE(tools.SendProgramToStation("QL95_Field", program("Big.dld", text)));
    ASSERT_TRUE(waitForLog("sent QL95_Field 0"));

    const QString target = program("target.dld", "old");
    QByteArrayList seen;
    tools.OnReceivingUpdate
        = [&](QObject *, const QString &, int) { seen.append(contents(target)); };
    ASSERT_TRUE(tools.GetProgramFromStation("QL95_Field", target, false));
    EXPECT_FALSE(tools.GetProgramFromStation("QL5_Weir", work.file("other.dld"), false))
        << "one retrieval at a time";
    ASSERT_TRUE(waitForLog("received QL95_Field 0"));
    ASSERT_GE(seen.size(), 4);
    EXPECT_EQ(seen.first(), "old");
    EXPECT_EQ(contents(target), text);
}

TEST_F(StationToolsTest, AWriteErrorCancelsTheRetrieval)
{
    ASSERT_TRUE(tools.GetProgramFromStation("QL95_Field", work.file("missing/x.dld"), false));
    ASSERT_TRUE(waitFor([&] { return log.join(' ').contains("error 4"); }));
    EXPECT_FALSE(QFile::exists(work.file("missing/x.dld")));
    // The component is free for the next one.
    ASSERT_TRUE(tools.GetProgramFromStation("QL95_Field", work.file("y.dld"), false));
    ASSERT_TRUE(waitForLog("received QL95_Field 0"));
}

TEST_F(StationToolsTest, AssociateNamesTheRunningProgram)
{
    const QString file = program("Field.dld", "BEGIN\nEND\n");
    ASSERT_TRUE(tools.AssociateProgamWithStation("QL95_Field", file, false));
    ASSERT_TRUE(waitForLog("associated QL95_Field 6"));
    ASSERT_TRUE(waitFor([&] { return tools.GetCurrentProgram("QL95_Field") == "CPU:Field.dld"; }));
    const QString copy = work.file("copy.dld");
    ASSERT_TRUE(tools.GetProgramFromStation("QL95_Field", copy, false));
    ASSERT_TRUE(waitForLog("received QL95_Field 0"));
    EXPECT_EQ(contents(copy), "BEGIN\nEND\n");
    EXPECT_FALSE(tools.AssociateProgamWithStation("QL95_Field", work.file("none.dld"), false));

    // A file gone before the server asks for its text is a failure, never a text of its own.
    ASSERT_TRUE(tools.AssociateProgamWithStation("QL95_Field", file, false));
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(waitForLog("error 4 File Open Error"));
    EXPECT_EQ(tools.GetCurrentProgram("QL95_Field"), "CPU:Field.dld");
}

// An associated program comes back from the station byte for byte, whatever it holds: the station
// keeps a file, not a text.
TEST_F(StationToolsTest, AnAssociatedProgramComesBackByteForByte)
{
    const struct
    {
        const char *label;
        QByteArray bytes;
    } cases[] = {
        {"windows-1252",
            "' 25\xB0"
            "C\r\nBEGIN\r\nEND\r\n"},
        {"utf-8",
            "' \xCE\xA3 25\xC2\xB0"
            "C\r\nBEGIN\r\nEND\r\n"},
        {"line feeds alone", "BEGIN\nEND\n"},
        {"no line end at the end", "BEGIN\r\nEND"},
    };
    const QString copy = work.file("copy.dld");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        log.clear();
        ASSERT_TRUE(
            tools.AssociateProgamWithStation("QL95_Field", program("Field.dld", c.bytes), false));
        ASSERT_TRUE(waitForLog("associated QL95_Field 6"));
        ASSERT_TRUE(tools.GetProgramFromStation("QL95_Field", copy, false));
        ASSERT_TRUE(waitForLog("received QL95_Field 0"));
        EXPECT_EQ(contents(copy), c.bytes);
    }
}

// A logger with a file system keeps the program it compiled on its "CPU" under the name it was
// sent: a name it does not take, or a program larger than the drive, is refused before the
// station changes, and the program it ran runs on.
TEST_F(StationToolsTest, AProgramTheLoggerCannotKeepIsRefusedBeforeTheStationChanges)
{
    const QString orchard = QStringLiteral("QL1_Orchard");
    const QByteArray small = "BEGIN\r\nEND\r\n";
    const struct
    {
        QString name;
        QByteArray text;
        QString outcome;
    } cases[] = {
        {QString(61, u'n') + ".dld", small, "send failed QL1_Orchard 4"},
        {"a:b.dld", small, "send failed QL1_Orchard 4"},
        {".dld", small, "send failed QL1_Orchard 4"},
        // The drive holds 2 MiB.
        {"Large.dld", small + QByteArray(2 * 1024 * 1024, ' '), "sent QL1_Orchard 5"},
    };
    const auto station = [&] { return programAndFiles(orchard); };
    const QStringList before = station();
    ASSERT_FALSE(before.first().isEmpty());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        log.clear();
        ASSERT_TRUE(tools.SendProgramToStation(orchard, program(c.name, c.text)));
        ASSERT_TRUE(waitForLog(c.outcome));
        EXPECT_EQ(station(), before);
        EXPECT_EQ(tools.GetCurrentProgram(orchard), "CPU:" + before.first());
    }
    // The longest name it takes is kept.
    log.clear();
    const QString longest = QString(60, u'n') + ".dld";
    ASSERT_TRUE(tools.SendProgramToStation(orchard, program(longest, small)));
    ASSERT_TRUE(waitForLog("sent QL1_Orchard 0"));
    EXPECT_TRUE(station().contains("CPU:" + longest + " 12 runs"))
        << station().join(", ").toStdString();
}

// A file another client stores while a program is on its way may take the room the program was
// found to have: the program then runs only if it is kept all the same, and the send says what
// became of it. The other client's file comes as the send marks the station's table definitions
// out of date, after the room was found and before the program is loaded.
TEST_F(StationToolsTest, AProgramRunsOnlyWhenKeptThoughAnotherFileTookItsRoomMeanwhile)
{
    const QString orchard = QStringLiteral("QL1_Orchard");
    const QByteArray text = "BEGIN\r\nEND\r\n";
    commserver::TServerState &state = server.state();
    const quint32 id = state.device(orchard)->id;
    qint64 room = 0;
    state.files().change(id, {}, {}, 0, [&](commserver::TSimFileSystem &files) {
        room = files.device("CPU")->freeBytes();
        return false;
    });
    const auto definitionsOutdated = [&] {
        const std::optional<commserver::TSimStatTable> statistics
            = state.statisticsTable(orchard + "_std");
        return statistics && !statistics->records.isEmpty()
            && statistics->records.last().values.value(32).toLongLong()
            == commserver::TSimStatistics::DefinitionsOutdated;
    };
    ASSERT_FALSE(definitionsOutdated());
    const QStringList before = programAndFiles(orchard);
    const QByteArray other(room - text.size() + 1, 'o');
    std::atomic<bool> filled = false;
    const int listener = state.subscribe([&] {
        if (filled || !definitionsOutdated() || filled.exchange(true))
            return;
        state.files().change(id, {}, {}, 0, [&](commserver::TSimFileSystem &files) {
            return files.store("CPU", "Other.dat", other, 0) == commserver::TSimFileSystem::Stored;
        });
    });
    ASSERT_TRUE(tools.SendProgramToStation(orchard, program("Sent.dld", text)));
    ASSERT_TRUE(waitForLog("sent QL1_Orchard 5"));
    state.unsubscribe(listener);
    ASSERT_TRUE(filled);
    QStringList after = programAndFiles(orchard);
    EXPECT_TRUE(after.removeOne("CPU:Other.dat " + QString::number(other.size())))
        << after.join(", ").toStdString();
    EXPECT_EQ(after, before);
    EXPECT_EQ(tools.GetCurrentProgram(orchard), "CPU:" + before.first());
}

// What the server takes it keeps: a program as large as a send may carry, sent to a logger
// without a file system, is the station's program after a restart of the server.
TEST_F(StationToolsTest, ALargeProgramTakenIsThereAfterARestartOfTheServer)
{
    const QString pump = QStringLiteral("QL7XTD_Pump");
    const QByteArray text = "BEGIN\r\nEND\r\n" + QByteArray(20 * 1024 * 1024, ' ');
    ASSERT_TRUE(tools.SendProgramToStation(pump, program("Large.dld", text)));
    ASSERT_TRUE(waitForLog("sent QL7XTD_Pump 0", 30000));
    tools.SetServerConnection(nullptr);
    connection->Disconnect();
    ASSERT_TRUE(server.stop());
    ASSERT_TRUE(server.start()) << server.startError().toStdString();
    commserver::TSimProgram program;
    server.state().station(pump, [&](commserver::TSimStation &s, const auto &) {
        program = s.program;
        return false;
    });
    EXPECT_EQ(program.name, "Large.dld");
    EXPECT_TRUE(program.text == text) << program.text.size();
}

TEST_F(StationToolsTest, TableDefinitionsAreFetchedAgain)
{
    ASSERT_TRUE(tools.UpdateTableDefs("QL7XTD_Pump", 1));
    ASSERT_TRUE(waitForLog("tables QL7XTD_Pump 1"));
}

} // namespace
