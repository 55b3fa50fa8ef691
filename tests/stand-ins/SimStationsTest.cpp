/*
 * Checks the simulated stations: default settings, the check of a setting's value, program
 * loading, the logger clock, and the stored form. The SimStations tests work on a TSimStations in
 * memory or pass it through a text buffer, while the ServerState tests open a state twice on one
 * temporary folder to stand for a restart. A setting is raw bytes under a number, so small helpers
 * decode it through TVmrStream before it is compared. Two settings recur: 89 names the running
 * program with "CPU:" before it, and 13 tells how a load went, so after a refused load the two
 * name different programs.
 */
#include "stand-ins/commserver/world/SimStations.h"
#include "stand-ins/commserver/ServerState.h"
#include "stand-ins/commserver/store/StoredStations.h"
#include "tests/support/TempDir.h"

#include "messaging/wire/VmrStream.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace commserver;

namespace {

// Reads only the first four bytes as an unsigned number. Bytes after them go unnoticed, so a test
// that cares about a value's length must check it separately.
quint32 uint4Of(const QByteArray &value)
{
    TVmrStream stream(value);
    return stream.readUInt4();
}

QString asciiOf(const QByteArray &value)
{
    TVmrStream stream(value);
    return stream.readAsciiString();
}

// A station is reached only inside the callback, so it is copied out there and can be examined
// after the call. The callback returns false because it changes nothing. The call's outcome is
// dropped, so pass a name the state knows, or an unfilled station may come back.
TSimStation stationOf(TServerState &state, const QString &name)
{
    TSimStation kept;
    state.station(name, [&](TSimStation &station, const TSimDevice &) {
        kept = station;
        return false;
    });
    return kept;
}

TEST(SimStations, DefaultsFollowTheDeviceType)
{
    TSimStations world;
    // The device's second member is its id, the number that find() and the "station" lines of the
    // stored text know it by.
    const TSimStation &logger = world.station({ldiQL95, 2, "Field", 1});
    EXPECT_EQ(uint4Of(logger.settings.value(2)), 600000u);
    EXPECT_EQ(uint4Of(logger.settings.value(34)), 2u);
    EXPECT_EQ(asciiOf(logger.settings.value(89)), "CPU:Default.dld");
    EXPECT_FALSE(logger.program.text.isEmpty());
    const TSimStation &port = world.station({ldiComPort, 1, "COM1", 0});
    EXPECT_EQ(asciiOf(port.settings.value(15)), "ttyS0");
    // A port runs no program, so it has neither the setting that names one nor any program text.
    EXPECT_FALSE(port.settings.contains(89));
    EXPECT_TRUE(port.program.text.isEmpty());
}

TEST(SimStations, SettingChecks)
{
    // Setting 2 is a four-byte number, so three bytes are refused. Setting 6 starts with a
    // four-byte count that must match what follows: 00000002 with the two bytes 4142 passes, the
    // same count with 414243 does not. Settings 13 and 14 are refused for their number, whatever
    // the value: one may only be read, the other is not known.
    const struct
    {
        quint32 id;
        QByteArray value;
        TSimStations::SetOutcome outcome;
    } cases[] = {
        {2, QByteArray(4, '\0'), TSimStations::Changed},
        {2, QByteArray(3, '\0'), TSimStations::InvalidValue},
        {28, QByteArray(1, '\xFF'), TSimStations::Changed},
        {6, QByteArray::fromHex("00000002414243"), TSimStations::InvalidValue},
        {6, QByteArray::fromHex("000000024142"), TSimStations::Changed},
        {13, QByteArray(), TSimStations::ReadOnly},
        {14, QByteArray(), TSimStations::UnknownSetting},
    };
    // The check needs only the number and the bytes, no station, so nothing has to be set up
    // between the cases.
    for (const auto &c : cases)
        EXPECT_EQ(TSimStations::checkSetting(c.id, c.value), c.outcome) << c.id;
    EXPECT_TRUE(TSimStations::canOverride(22));
    EXPECT_FALSE(TSimStations::canOverride(4));
}

TEST(SimStations, AProgramWithERRORDoesNotCompileAndKeepsTheRunningOne)
{
    TSimStations world;
    TSimStation &station = world.station({ldiQL5, 3, "Weir", 1});
    // One moment serves both loads, so the time cannot be what makes their results differ.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    EXPECT_TRUE(
        TSimStations::loadProgram(station, ldiQL5, "A.dld", "BEGIN\nERRORS 1\nEND\n", now).compiled)
        << "only the word itself fails";
    // ERROR stands on the third line behind two blanks, so the word is found despite the indent
    // and the line number counts from 1.
    const TSimCompileResult failed
        = TSimStations::loadProgram(station, ldiQL5, "B.dld", "BEGIN\nX\n  ERROR\nEND\n", now);
    EXPECT_FALSE(failed.compiled);
    EXPECT_TRUE(failed.text.contains("line 3")) << failed.text.toStdString();
    // The refused B.dld must replace neither the kept program nor the setting that names it.
    EXPECT_EQ(station.program.name, "A.dld");
    EXPECT_EQ(asciiOf(station.settings.value(89)), "CPU:A.dld");
    // Setting 13 does change on a refusal: it holds 2 and then the refused program's name, written
    // without "CPU:".
    TVmrStream program(station.settings.value(13));
    EXPECT_EQ(program.readInt4(), 2);
    EXPECT_EQ(program.readAsciiString(), "B.dld");
}

// A logger compiles what its own compiler passes: a Tarbasic program through the precompiler's
// checker, a Pelmic one against its family's instructions. A program refused leaves the one that
// ran running, and the logger program setting tells the outcome 2 and each error with its line.
TEST(SimStations, AProgramItsCompilerRefusesIsRefusedNamingTheLine)
{
    const QByteArray tarbasic = "'QL1 Series\r\nPublic T\r\nPublic Stage\r\nPublic Bad\r\n"
                                "DataTable(Table1,1,-1)\r\n\tDataInterval(0,1,Min,-1)\r\n"
                                "\tSample(1,T,FP2)\r\nEndTable\r\nBeginProg\r\n"
                                "\tScan(5,Sec,1,0)\r\n\t\tPanelTemp(T,1,0)\r\n%1\r\n"
                                "\t\tCallTable(Table1)\r\n\tNextScan\r\nEndProg\r\n";
    const QByteArray blocks = "};QL7X\r\nMODE 1\r\nSCAN RATE 1.0000\r\n1:P10\r\n1:1\r\n%1\r\n"
                              "MODE 2\r\nMODE 3\r\n";
    const QByteArray lines = "};QL5TD\r\n*1,1.0000\r\n10,1\r\n%1\r\n*2,0.0000\r\n*3\r\n";
    const struct
    {
        TDeviceTypeId type;
        QByteArray program;
        // Where the program holds its "%1": statements it compiles and ones it refuses.
        const char *good;
        const char *bad;
        const char *results;
    } cases[] = {
        {ldiQL1, tarbasic, "Stage = Max(T, 5) + IIF(T > 30, 1, 0)", "\t\tBad = 1 +* 2",
            "Compile failed: line 12: operand expected before \"* 2\""},
        {ldiQL1, tarbasic, "If T > 30 Then Stage = 1 Else Stage = 2",
            "\t\tIf T > 30 Then\r\n\t\t\tStage = 1", "Compile failed: line 12: If without EndIf"},
        {ldiQL1, tarbasic, "If Not T > 30 Then\r\nStage = 1\r\nElseIf T > 5 Then\r\nEndIf",
            "If T > 30 Then\r\nStage = 1\r\nElse If T > 5 Then\r\nStage = 2\r\nEndIf",
            "Compile failed: line 14: ElseIf is written as one word"},
        {ldiQL1, tarbasic, "Stage = Min(T, 1)", "Stage = Max(T)\r\nStage = 1 +* 2",
            "Compile failed: line 12: Max takes 2 arguments\r\n"
            "line 13: operand expected before \"* 2\""},
        {ldiQL7XT, blocks, "2:P17\r\n1:2\r\n2:1.0\r\n3:0.0", "2:P99\r\n1:2",
            "Compile failed: line 6: unknown instruction P99"},
        {ldiQL7XT, blocks, "2:P17\r\n1:2\r\n2:1.0\r\n3:0.0", "2:P17\r\n1:2\r\n3:0.0",
            "Compile failed: line 8: parameter 2 of P17 expected"},
        {ldiQL5, lines, "1,1,2500,1,3,0.1,-40", "1,1,2500,1,3,0.1",
            "Compile failed: line 4: P1 takes 6 parameters, not 5"},
        {ldiQL5, lines, "30,1.8,0,9", "30,1.8,0,0,9",
            "Compile failed: line 4: P30 takes 2 to 3 parameters, not 4"},
        {ldiQL7XT, blocks, "2:P89\r\n1:1\r\n2:3\r\n3:0\r\n4:30\r\n3:P94\r\n4:P95",
            "2:P89\r\n1:1\r\n2:3\r\n3:0\r\n4:30\r\n3:P17\r\n1:2\r\n2:1.0\r\n3:0.0",
            "Compile failed: line 6: then do (30) without its end, P95"},
        {ldiQL5, lines, "89,1,3,0,30\r\n94\r\n95", "89,1,3,0,30\r\n94\r\n94\r\n95\r\n95",
            "Compile failed: line 6: second P94 in one then-do block\r\n"
            "line 8: P95 without a then-do comparison"},
    };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bad);
        // A new world for each case, so no program or setting of an earlier case can make a later
        // one pass.
        TSimStations world;
        TSimStation &station = world.station({c.type, 2, "Station", 1});
        // The good program goes first so that there is a known one for the refusal to leave
        // running. If it fails to compile the test stops, as the checks after it would mean
        // nothing.
        const TSimCompileResult good = TSimStations::loadProgram(station, c.type, "Good.dld",
            QString::fromLatin1(c.program).arg(QLatin1String(c.good)).toLatin1(), now);
        ASSERT_TRUE(good.compiled) << good.text.toStdString();
        const TSimCompileResult bad = TSimStations::loadProgram(station, c.type, "Bad.dld",
            QString::fromLatin1(c.program).arg(QLatin1String(c.bad)).toLatin1(), now);
        EXPECT_FALSE(bad.compiled);
        EXPECT_EQ(bad.text.toStdString(), c.results);
        EXPECT_EQ(station.program.name, "Good.dld");
        EXPECT_EQ(asciiOf(station.settings.value(89)), "CPU:Good.dld");
        // The reads must follow the order of the setting's parts: a four-byte outcome, the
        // program's name, one byte, then the results.
        TVmrStream program(station.settings.value(13));
        EXPECT_EQ(program.readInt4(), 2);
        EXPECT_EQ(program.readAsciiString(), "Bad.dld");
        // Steps over the byte between the name and the results; without it the next string would
        // be read one byte too early.
        program.readInt8();
        EXPECT_EQ(program.readAsciiString().toStdString(), c.results);
    }
}

TEST(SimStations, AProgramForAnotherModelFailsOnItsFirstLine)
{
    // The header need not spell the logger's type exactly: QL5TD passes on ldiQL5 and QL7X on
    // ldiQL7XT. A lower-case "ql3" is still recognised and is reported as QL3. A first line that
    // names no known model refuses nothing, and neither does an empty program.
    const struct
    {
        TDeviceTypeId type;
        QByteArray program;
        // Empty: it compiles.
        QString refusedModel;
    } cases[] = {
        {ldiQL5, "};QL5TD\r\n;Weir.DLD\r\n*Table 1 Program\r\n", {}},
        {ldiQL7XT, "};QL7X\r\n*Table 1 Program\r\n", {}},
        {ldiQL95, "};QL7X\r\n*Table 1 Program\r\n", "QL7X"},
        {ldiQL5, "};ql3\n", "QL3"},
        {ldiQL95X, "'QL95X Modular\r\n'Created by\r\nBeginProg\r\nEndProg\r\n", {}},
        {ldiQL1, "'QL95X Modular\r\nBeginProg\r\nEndProg\r\n", "QL95X Modular"},
        {ldiQL40, "'QLW1 Wireless\r\nBeginProg\r\nEndProg\r\n", "QLW1 Wireless"},
        // A first line that names none of the generator's models: written by hand.
        {ldiQL95, "'Pump house\r\nBeginProg\r\nEndProg\r\n", {}},
        {ldiQL95, "};QL9X\r\n", {}},
        {ldiQL5, "; Orvane 2.0 labels program.\n", {}},
        {ldiQL95, "", {}},
    };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.program.toStdString());
        TSimStations world;
        TSimStation &station = world.station({c.type, 2, "Station", 1});
        // The station already has a program before any load, and a refusal must leave that one in
        // place.
        const QString running = station.program.name;
        const TSimCompileResult result
            = TSimStations::loadProgram(station, c.type, "New.dld", c.program, now);
        EXPECT_EQ(result.compiled, c.refusedModel.isEmpty()) << result.text.toStdString();
        if (c.refusedModel.isEmpty())
            continue;
        EXPECT_EQ(result.text,
            "Compile failed: line 1: the program was made for the " + c.refusedModel
                + ", which this logger does not run");
        EXPECT_EQ(station.program.name, running);
    }
}

TEST(SimLoggerClock, RunsOffTheServerUntilSet)
{
    const QDateTime start = QDateTime::currentDateTimeUtc();
    // The clock starts 30000 ms ahead of the server and gains 1000 millionths from the start time
    // on. After 100 s it has gained 100 ms, hence 30100 below.
    TSimLoggerClock clock(30000, 1000, start);
    EXPECT_EQ(start.msecsTo(clock.loggerTime(start)), 30000);
    // A thousand millionths fast: a millisecond a second.
    EXPECT_EQ(start.addSecs(100).msecsTo(clock.loggerTime(start.addSecs(100))), 30100);
    // Setting the clock removes the offset and the drift gathered so far, but not the rate: 1000 s
    // later it is 1000 ms ahead again.
    clock.set(start.addSecs(100));
    EXPECT_EQ(clock.loggerTime(start.addSecs(100)), start.addSecs(100));
    EXPECT_EQ(start.addSecs(1100).msecsTo(clock.loggerTime(start.addSecs(1100))), 1000);
    // In a time zone two hours ahead the set leaves it two hours ahead, drifting from there.
    clock.set(start.addSecs(1100), 7200000);
    EXPECT_EQ(start.addSecs(1100).msecsTo(clock.loggerTime(start.addSecs(1100))), 7200000);
    // The drift counts from the latest set: another 1000 s add 1000 ms to the 7200000 ms of the
    // zone.
    EXPECT_EQ(start.addSecs(2100).msecsTo(clock.loggerTime(start.addSecs(2100))), 7201000);
}

TEST(SimStations, TheStoredFormKeepsEverything)
{
    TSimStations world;
    TSimStation &station = world.station({ldiQL95, 2, "Field", 1});
    // The length is given because the text begins with a null byte, at which a plain literal would
    // end. The name has blanks and a letter outside ASCII, which the line-based stored form must
    // carry unharmed.
    TSimStations::loadProgram(station, ldiQL95, "Näme with blanks.dld", QByteArray("\0\r\n\xFF", 4),
        QDateTime::currentDateTimeUtc());
    // An empty value has to come back as a setting that is present and empty; the comparison of
    // all settings below would notice a dropped one.
    station.settings[6] = QByteArray();
    station.address = 17;
    QByteArray text = StoredStations::write(world);
    QBuffer stored(&text);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    TStateStore::TDamage damage;
    const TSimStations read = StoredStations::read(stored, damage);
    ASSERT_FALSE(damage.any);
    const TSimStation *back = read.find(2);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->settings, station.settings);
    EXPECT_EQ(back->program.name, station.program.name);
    EXPECT_TRUE(back->program.text.isEmpty()) << "a program's text is a file of its own";
    EXPECT_EQ(back->clock.offsetMs(), station.clock.offsetMs());
    EXPECT_EQ(back->address, 17);
}

// A line that cannot be read costs its own station only, which the reader tells when the line
// is among the station's; the others keep their settings.
TEST(SimStations, ADamagedStoredLineCostsItsStationOnly)
{
    TSimStations world;
    world.station({ldiQL95, 2, "Field", 1}).settings[6] = "\x01";
    world.station({ldiQL95, 5, "Pump", 1}).settings[6] = "\x02";
    const QByteArray good = StoredStations::write(world);
    // The stored text puts a station's lines after its "station" line, so a line inserted just
    // before station 5 becomes the last line of station 2.
    const qsizetype second = good.indexOf("station 5 ");
    const auto before = [&](const QByteArray &line) {
        return good.left(second) + line + '\n' + good.mid(second);
    };
    const struct
    {
        const char *what;
        QByteArray text;
        // The station that must be gone after reading, while told holds the ids the reader can
        // name. They differ where the station's own line is unreadable: its id is then unknown, so
        // told is empty although station 2 is lost.
        quint32 lost;
        QSet<quint32> told;
    } cases[] = {
        {"a line that is none of the store's", before("nonsense"), 2, {2}},
        {"a setting of no number", before("setting x 00"), 2, {2}},
        {"a setting of no hexadecimal", before("setting 70 zz!!garbage##"), 2, {2}},
        {"a setting of an odd count of digits", before("setting 70 abc"), 2, {2}},
        {"a program name of no hexadecimal", before("program 4e@6d"), 2, {2}},
        {"two of its lines", before("setting 70 zz\nsetting 6 -x"), 2, {2}},
        // A station whose own line cannot be read cannot be told.
        {"its station's line", "station x 1 2 3\n" + good.mid(good.indexOf('\n') + 1), 2, {}},
        {"the last line cut short", good.chopped(2), 5, {5}},
    };
    // Copied rather than referenced, because QBuffer needs a byte array it may modify and the
    // table is const.
    for (auto c : cases) {
        QBuffer file(&c.text);
        file.open(QIODevice::ReadOnly);
        TStateStore::TDamage damage;
        const TSimStations read = StoredStations::read(file, damage);
        // The flag must be set even when no id can be told, so a caller must not take an empty
        // items for an undamaged store.
        EXPECT_TRUE(damage.any) << c.what;
        EXPECT_EQ(damage.items, c.told) << c.what;
        // Exactly the other station remains: a station with one bad line is dropped whole, not
        // kept with the settings that could be read.
        EXPECT_EQ(read.stations().keys(), QList<quint32> {c.lost == 2 ? 5u : 2u}) << c.what;
        for (const quint32 id : read.stations().keys())
            EXPECT_EQ(read.find(id)->settings, world.find(id)->settings) << c.what;
    }
}

TEST(ServerState, StationsSurviveARestart)
{
    // Declared outside the inner block so that the folder outlives the first state and the second
    // one opens the same files.
    TempDir folder;
    {
        // Leaving the block destroys this state before the next one opens the folder, so what is
        // read afterwards can only come from the disk.
        TServerState state;
        ASSERT_EQ(state.open(folder.path(), true), "");
        EXPECT_EQ(state.station("QL95_Field",
                      [](TSimStation &station, const TSimDevice &) {
                          station.settings[20] = QByteArray::fromHex("FFC91D80");
                          station.program = {"Big.dld", QByteArray(100000, 'b')};
                          return true;
                      }),
            TServerState::StationChange::Stored);
        // An unknown name gives NoDevice even though the callback would return true.
        EXPECT_EQ(state.station("Nowhere", [](TSimStation &, const TSimDevice &) { return true; }),
            TServerState::StationChange::NoDevice);
    }
    TServerState state;
    ASSERT_EQ(state.open(folder.path(), true), "");
    const TSimStation kept = stationOf(state, "QL95_Field");
    EXPECT_EQ(kept.settings.value(20), QByteArray::fromHex("FFC91D80"));
    EXPECT_EQ(kept.program.name, "Big.dld");
    EXPECT_EQ(kept.program.text, QByteArray(100000, 'b'));
}

TEST(ServerState, AStoppedProgramStaysStoppedAcrossARestart)
{
    TempDir folder;
    {
        TServerState state;
        ASSERT_EQ(state.open(folder.path(), true), "");
        // Shows that there are tables to lose; otherwise the check after the stop would pass
        // without proving anything.
        ASSERT_FALSE(state.logger("QL95_Field")->tables().isEmpty());
        state.programStopped("QL95_Field");
        EXPECT_TRUE(state.logger("QL95_Field")->tables().isEmpty());
    }
    TServerState state;
    ASSERT_EQ(state.open(folder.path(), true), "");
    const TSimStation kept = stationOf(state, "QL95_Field");
    EXPECT_EQ(kept.program.name, "");
    // The current program setting names none.
    ASSERT_TRUE(kept.settings.contains(89));
    // The setting's presence is asserted first because value() gives an empty byte array for an
    // absent key, which this comparison alone might not tell from an empty name.
    EXPECT_EQ(asciiOf(kept.settings.value(89)), "");
    const std::shared_ptr<const TSimLogger> logger = state.logger("QL95_Field");
    EXPECT_FALSE(logger->running());
    EXPECT_TRUE(logger->tables().isEmpty());
    EXPECT_TRUE(logger->statusReport(state.clock().now())
                    .startsWith("Station: QL95_Field\r\nProgram: \r\n"));
}

// What the status table shows of a station is what the station holds: its program, its files'
// free bytes and its baud rate, after a restart as well; a terminal's STATUS says the same.
TEST(ServerState, ALoggerShowsWhatItsStationHolds)
{
    TempDir folder;
    // Fetches the logger anew on each call, so every reading shows the state as it is at that
    // moment.
    const auto status = [](const TServerState &state, const char *field) {
        return state.logger("QL95_Field")->read("Status", field, {}, 1, state.clock().now()).values;
    };
    // A text field arrives as a list of character codes. Zeros are skipped, so they do not end up
    // in the compared string.
    const auto text = [](const QVariantList &characters) {
        QString shown;
        for (const QVariant &c : characters)
            if (c.toLongLong())
                shown += QChar(char(c.toLongLong()));
        return shown;
    };
    {
        TServerState state;
        ASSERT_EQ(state.open(folder.path(), true), "");
        EXPECT_EQ(text(status(state, "ProgName")), "CPU:Default.dld");
        EXPECT_EQ(status(state, "RS232Baudrate").value(0), qint64(115200));
        const TSimDevice field = *state.device("QL95_Field");
        TSimProgram program;
        state.station("QL95_Field", [&](TSimStation &station, const TSimDevice &) {
            // Taken before the station gets Weir.dld, because the file system call below is given
            // this earlier program's name and text.
            program = station.program;
            TSimStations::setBaudRate(station, 38400);
            station.program = {"Weir.dld", "BEGIN\r\nEND\r\n"};
            return true;
        });
        EXPECT_EQ(text(status(state, "ProgName")), "CPU:Weir.dld");
        EXPECT_EQ(status(state, "RS232Baudrate").value(0), qint64(38400));
        qint64 cardFree = 0;
        state.files().change(
            field.id, program.name, program.text, state.clock().now(), [&](TSimFileSystem &files) {
                // The card holds 8 * 1024 * 1024 = 8388608 bytes, so 1000 bytes stored leave
                // 8387608, the figure the report shows after the restart.
                files.store("CRD", "notes.txt", QByteArray(1000, 'n'), 0);
                cardFree = files.device("CRD")->freeBytes();
                return true;
            });
        // Hands the card's new figure to the state before the status is read. After the restart no
        // such call is made, so the same figure must then come from what was stored.
        state.storageFreeSpace("QL95_Field", {{"CRD", cardFree}});
        EXPECT_EQ(status(state, "CardBytesFree").value(0), cardFree);
    }
    TServerState state;
    ASSERT_EQ(state.open(folder.path(), true), "");
    EXPECT_EQ(text(status(state, "ProgName")), "CPU:Weir.dld");
    EXPECT_EQ(status(state, "RS232Baudrate").value(0), qint64(38400));
    EXPECT_EQ(status(state, "CardBytesFree").value(0), qint64(8 * 1024 * 1024 - 1000));
    std::map<QString, qint64> drives;
    // Only reads the drives: returning false leaves the files as they are. The free bytes are
    // copied into the map because the file system is at hand only inside the callback.
    state.files().change(state.device("QL95_Field")->id, {}, {}, 0, [&](TSimFileSystem &files) {
        for (const TSimStorageDevice &drive : files.devices())
            drives[drive.name] = drive.freeBytes();
        return false;
    });
    EXPECT_EQ(status(state, "CPUDriveFree").value(0), drives["CPU"]);
    EXPECT_EQ(status(state, "USRDriveFree").value(0), drives["USR"]);
    // The whole report is compared, so a change to its order, wording or line ends fails here. The
    // CPU figure comes from the drive itself, the CRD and USR ones are fixed numbers.
    const QByteArray report = state.logger("QL95_Field")->statusReport(state.clock().now());
    EXPECT_EQ(report,
        "Station: QL95_Field\r\nProgram: CPU:Weir.dld\r\nCPU bytes free: "
            + QByteArray::number(drives["CPU"]) + "\r\nCRD bytes free: 8387608\r\n"
            + "USR bytes free: 262144\r\nBaud rate: 38400\r\nSite note: Field site\r\n");
    // A logger without a file system has no card to tell of.
    EXPECT_EQ(state.logger("QL7XTD_Pump")
                  ->read("Status", "CardBytesFree", {}, 1, state.clock().now())
                  .values.value(0),
        qint64(-1));
}

} // namespace
