// The built program on an X display of the test's own, driven by its keys as a user drives it:
// connect, open the "Data Download" page, collect, answer the message, close. On the default
// network's own dataloggers, whose simulated world goes on across restarts, the user's file must
// hold every record once, in time order, whatever happened to the program between collections.
// The stand-in's clock stands ahead of the real one by what the test asks, and further ahead at
// each restart, so that its loggers live through a midnight and hours while the program is
// closed and the test waits for nothing.
#include "messaging/wire/VmrTypes.h"
#include "platform/IniFile.h"
#include "stand-ins/commserver/ServerState.h"
#include "tests/app/ProgramProcessFixture.h"
#include "tests/app/StandInRecords.h"
#include "tests/client/StandInStations.h"
#include "tests/stand-ins/LoggersOnServerTime.h"
#include "tests/support/WaitFor.h"
#include "tests/support/XTestDisplay.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMap>

#include <algorithm>

namespace {

const QString Meadow = QStringLiteral("QL40_Meadow");
constexpr qint64 Day = 86400 * Second;
const char *const ClockOffset = "ORVANE_STANDIN_CLOCK_OFFSET";

// Each line's time by its array id, as the lines of the user's file give it: arrays 101 (year,
// day, hour-minute), 102 (day, hour-minute), 5 and 25 (year, day, hour-minute, seconds), in
// seconds; array 15 carries no time.
QMap<int, QList<qint64>> timesByArray(const QList<QByteArray> &lines)
{
    QMap<int, QList<qint64>> times;
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.trimmed().split(',');
        const int id = fields[0].toInt();
        const bool hasYear = id != 102;
        const int at = hasYear ? 2 : 1;
        if (id == 15 || fields.size() < at + 2)
            continue;
        const QDate yearStart(hasYear ? fields[1].toInt() : 2000, 1, 1);
        const int hourMinute = fields[at + 1].toInt();
        qint64 time = QDateTime(yearStart.addDays(fields[at].toInt() - 1), QTime(0, 0), Qt::UTC)
                          .toSecsSinceEpoch()
            + hourMinute / 100 * 3600 + hourMinute % 100 * 60;
        if (id == 5 || id == 25)
            time += fields[at + 2].toInt();
        times[id].append(time);
    }
    return times;
}

// Each array's records come once, in time order, and when none may be missing one interval
// after the other.
void expectEveryRecordOnce(
    const QList<QByteArray> &lines, const QMap<int, qint64> &intervals, bool noneMissing = true)
{
    const QMap<int, QList<qint64>> times = timesByArray(lines);
    for (auto array = intervals.cbegin(); array != intervals.cend(); ++array) {
        const QList<qint64> &arrayTimes = times.value(array.key());
        if (noneMissing) {
            EXPECT_GE(arrayTimes.size(), 2) << "array " << array.key();
        }
        for (qsizetype i = 1; i < arrayTimes.size(); ++i) {
            const qint64 step = arrayTimes[i] - arrayTimes[i - 1];
            ASSERT_TRUE(noneMissing ? step == *array : step > 0 && step % *array == 0)
                << "array " << array.key() << " steps " << step << " at its record " << i;
        }
    }
}

class ProcessCollectTest : public ProgramProcessFixture
{
protected:
    void TearDown() override
    {
        ProgramProcessFixture::TearDown();
        qunsetenv(ClockOffset);
    }

    void SetUp() override
    {
        const QStringList missing = XTestDisplay::missingTools();
        if (!missing.isEmpty()) {
            if (qEnvironmentVariable("CI") == QLatin1String("true"))
                FAIL() << "CI lacks " << missing.join(", ").toStdString();
            GTEST_SKIP() << "no " << missing.join(", ").toStdString()
                         << " here; scripts/deps.sh installs them";
        }
        ASSERT_TRUE(reader.isBound()) << reader.errorString().toStdString();
        display = std::make_unique<XTestDisplay>();
        ASSERT_TRUE(display->running()) << display->error().toStdString();
    }

    QString settingsFolder() const { return work.path() + "/sys/inifiles/"; }

    // What the user chose before: the datalogger selected at the last exit, and for it "All
    // data" or "New data" into the file.
    void chooseLogger(const QString &logger, bool allData, const QString &file)
    {
        ASSERT_TRUE(QDir().mkpath(settingsFolder()));
        ASSERT_TRUE(
            TIniFile(settingsFolder() + "ORVANE.ini").writeString("Main", "currLgr", logger));
        TIniFile settings(settingsFolder() + logger + ".ini");
        ASSERT_TRUE(settings.writeBool("DataCollection", "AllData", allData));
        ASSERT_TRUE(settings.writeString("DataCollection", "Filename", file));
    }

    // Starts the program and waits for its main window with the datalogger selected.
    void start(const QString &logger)
    {
        startedAfter = clock.now();
        program = startProgram(display->name());
        ASSERT_GE(waitForTrace("MainWindowShown"), 0);
        shownBefore = clock.now();
        const std::optional<QString> found = display->waitForWindow(program->processId(),
            QRegularExpression(" - " + QRegularExpression::escape(logger) + " \\( "));
        ASSERT_TRUE(found) << "no main window for " << logger.toStdString();
        mainWindow = *found;
        ASSERT_TRUE(display->xdotool({"windowfocus", "--sync", mainWindow}));
    }

    // Types the keys, into the window given first when there is one: one run of the tool.
    void keys(const QStringList &sequence, const QString &window = {})
    {
        QStringList arguments;
        if (!window.isEmpty())
            arguments = {"windowfocus", "--sync", window};
        ASSERT_TRUE(
            display->xdotool(arguments + QStringList {"key", "--clearmodifiers"} + sequence));
    }

    // Opens a menu of the main window by its key and waits until it shows, so that the key of
    // its item that follows is taken by the menu.
    void openMenu(const QString &key)
    {
        ASSERT_NO_FATAL_FAILURE(keys({key}, mainWindow));
        ASSERT_TRUE(display->waitForWindow(
            program->processId(), QRegularExpression(), 30000, XTestDisplay::Kind::Menu))
            << "no menu after " << key.toStdString() << "; the program shows "
            << display->shownWindows(program->processId()).toStdString();
    }

    // Connects through the Datalogger menu and shows the collection page.
    void connectAndShowCollectPage()
    {
        ASSERT_NO_FATAL_FAILURE(openMenu("alt+d"));
        ASSERT_NO_FATAL_FAILURE(keys({"c"}));
        ASSERT_GE(waitForTrace("Observer Notify message:3 tag:2"), 0) << "not connected";
        // The first Tab reaches the page tabs; going back from the first page wraps to the last.
        ASSERT_NO_FATAL_FAILURE(keys({"Tab"}));
        ASSERT_NO_FATAL_FAILURE(keys({"ctrl+shift+Tab"}));
        ASSERT_GE(waitForTrace("Observer Notify message:2 tag:2"), 0) << "no collection page";
    }

    // Presses Collect and waits for the message that ends the collection, then closes it.
    void collect()
    {
        // Without a window manager the closed message leaves the keyboard to no window.
        pressed = clock.now();
        ASSERT_NO_FATAL_FAILURE(keys({"alt+o"}, mainWindow));
        ASSERT_NO_FATAL_FAILURE(answerMessage("ORVANE", 120000));
        ended = clock.now();
    }

    // Waits for a message box of the program with that title, presses its default button and
    // waits until it has closed: a key meant for the window behind it must not reach the box.
    void answerMessage(const QString &title, int timeoutMs = 30000)
    {
        const std::optional<QString> box = display->waitForWindow(program->processId(),
            QRegularExpression('^' + QRegularExpression::escape(title) + '$'), timeoutMs,
            XTestDisplay::Kind::Dialog);
        ASSERT_TRUE(box) << "no message '" << title.toStdString() << "'; the program "
                         << (program->state() == QProcess::Running ? "shows " : "ended, showed ")
                         << display->shownWindows(program->processId()).toStdString()
                         << "\nlast traces:\n"
                         << lastTraces().toStdString();
        ASSERT_NO_FATAL_FAILURE(keys({"Return"}, *box));
        ASSERT_TRUE(display->waitUntilGone(program->processId(), *box))
            << "the message '" << title.toStdString() << "' stayed";
    }

    // The world before the program's first start: the network a first start creates, its
    // loggers running since history before the simulated time of the first start, which is
    // ahead of the real one by offset.
    void prepareWorld(qint64 offset, qint64 history)
    {
        commserver::TServerState state;
        state.setAppDirectory(qEnvironmentVariable("ORVANE_BIN_DIR"));
        state.moveClockTo(clock.now() + offset - history);
        ASSERT_EQ(state.open(work.path() + "/sys/bin", true), QString());
        // The midnights below are the loggers' as well as the server's: the loggers start anew on
        // the server's time.
        startClockShownByEveryLogger(state, state.clock().now());
        ASSERT_TRUE(state.logger(Weir));
        ASSERT_TRUE(state.logger(Meadow));
        state.close();
    }

    // The program runs with the stand-in's clock that far ahead of the real one.
    void startAhead(const QString &logger, qint64 offset)
    {
        qputenv(ClockOffset, QByteArray::number(offset / Second));
        ASSERT_NO_FATAL_FAILURE(start(logger));
    }

    // Closes the program as the user does, leaving the datalogger.
    void closeProgram()
    {
        ASSERT_NO_FATAL_FAILURE(openMenu("alt+f"));
        ASSERT_NO_FATAL_FAILURE(keys({"x"}));
        ASSERT_NO_FATAL_FAILURE(answerMessage("ORVANE 3.0 Datalogger Support Software"));
        ASSERT_TRUE(program->waitForFinished(60000));
        EXPECT_EQ(program->exitCode(), 0);
    }

    // One start of the program that collects into the file and ends.
    void collectOnce(const QString &logger, bool allData, const QString &file, qint64 offset)
    {
        ASSERT_NO_FATAL_FAILURE(chooseLogger(logger, allData, file));
        ASSERT_NO_FATAL_FAILURE(startAhead(logger, offset));
        ASSERT_NO_FATAL_FAILURE(connectAndShowCollectPage());
        ASSERT_NO_FATAL_FAILURE(collect());
        ASSERT_NO_FATAL_FAILURE(closeProgram());
    }

    // How far ahead the stand-in's clock stands so that the first start comes shortly before a
    // simulated midnight.
    qint64 offsetBeforeMidnight() const
    {
        const qint64 now = clock.now();
        return ((now / Day + 1) * Day - 50 * Second - now + Day) % Day;
    }

    // The offset that puts the simulated clock at the time now, or the offset given when its
    // clock is there already.
    qint64 offsetReaching(qint64 time, qint64 offset) const
    {
        return std::max(offset, time - clock.now());
    }

    std::unique_ptr<XTestDisplay> display;
    commserver::TSimClock clock;
    QProcess *program = nullptr;
    QString mainWindow;
    qint64 startedAfter = 0;
    qint64 shownBefore = 0;
    qint64 pressed = 0;
    qint64 ended = 0;
};

} // namespace

// The two roads of the default network: the array-based "Orvane 2.0", whose arrays carry the
// times its labels program lists, and the table-based "Orvane 3.0", whose tables are merged.
struct Road
{
    QString logger;
    QMap<int, qint64> intervals;
};

class ProcessCollectRoadTest : public ProcessCollectTest, public ::testing::WithParamInterface<Road>
{
protected:
    // The file a poll writes to replace the collected one: beside the user's file on the array
    // road, beside the server's own on the table road.
    QString rewriteFile(const QString &file) const
    {
        const Road &road = GetParam();
        return road.logger == Weir ? file + ".part"
                                   : work.path() + "/sys/bin/" + road.logger + "_Table5.dat.part";
    }

    // Starts an "All data" into the file and kills the program once its poll has written part of
    // the file that is to replace it.
    void killAllDataMidway(const QString &file, qint64 offset)
    {
        const QString &logger = GetParam().logger;
        ASSERT_NO_FATAL_FAILURE(chooseLogger(logger, true, file));
        ASSERT_NO_FATAL_FAILURE(startAhead(logger, offset));
        ASSERT_NO_FATAL_FAILURE(connectAndShowCollectPage());
        ASSERT_NO_FATAL_FAILURE(keys({"alt+o"}));
        ASSERT_TRUE(waitFor([&] { return QFileInfo(rewriteFile(file)).size() > 0; }, 60000));
        program->kill();
        ASSERT_TRUE(program->waitForFinished(10000));
        ASSERT_TRUE(QFile::exists(rewriteFile(file)));
    }
};

const Road roads[] = {
    {Weir, {{101, 3600}, {102, 86400}}},
    {Meadow, {{5, 5}, {25, 25}}},
};

INSTANTIATE_TEST_SUITE_P(DefaultNetwork, ProcessCollectRoadTest, ::testing::ValuesIn(roads),
    [](const ::testing::TestParamInfo<Road> &road) { return road.param.logger.toStdString(); });

TEST_P(ProcessCollectRoadTest, NewDataAfterRestartsCollectsExactlyWhatWasLoggedSince)
{
    const Road &road = GetParam();
    const qint64 offset = offsetBeforeMidnight();
    const qint64 midnight = (clock.now() + offset) / Day * Day + Day;
    ASSERT_NO_FATAL_FAILURE(prepareWorld(offset, 3 * Day));
    const QString file = work.path() + "/collected.dat";

    ASSERT_NO_FATAL_FAILURE(collectOnce(road.logger, true, file, offset));
    const QList<QByteArray> all = StandInRecords::fileLines(file);
    ASSERT_FALSE(all.isEmpty());
    ASSERT_NO_FATAL_FAILURE(expectEveryRecordOnce(all, road.intervals));

    // The station logs past midnight while the program is closed; New data brings that.
    const qint64 offsetPastMidnight = offsetReaching(midnight + 30 * Second, offset);
    ASSERT_NO_FATAL_FAILURE(collectOnce(road.logger, false, file, offsetPastMidnight));
    const QList<QByteArray> afterMidnight = StandInRecords::fileLines(file);
    ASSERT_GT(afterMidnight.size(), all.size());
    EXPECT_EQ(afterMidnight.mid(0, all.size()), all);
    ASSERT_NO_FATAL_FAILURE(expectEveryRecordOnce(afterMidnight, road.intervals));

    // Two hours later for the station: what it logged meanwhile arrives, nothing repeats.
    const qint64 later = offsetPastMidnight + 2 * 3600 * Second;
    ASSERT_NO_FATAL_FAILURE(collectOnce(road.logger, false, file, later));
    const QList<QByteArray> afterRestart = StandInRecords::fileLines(file);
    EXPECT_EQ(afterRestart.mid(0, afterMidnight.size()), afterMidnight);
    ASSERT_NO_FATAL_FAILURE(expectEveryRecordOnce(afterRestart, road.intervals));
    // The newest record of the shortest interval is at most one interval old.
    const int shortest = road.intervals.firstKey() == 101 ? 101 : 5;
    const qint64 newest = timesByArray(afterRestart).value(shortest).last();
    EXPECT_GE(newest + road.intervals.value(shortest),
        VmrTimetoDateTime(midnight + 2 * 3600 * Second).toSecsSinceEpoch());
}

TEST_P(ProcessCollectRoadTest, AKilledCollectionLosesNoLineAndNewDataGoesOn)
{
    const Road &road = GetParam();
    const qint64 offset = offsetBeforeMidnight();
    // A long history makes a collection that the kill meets midway.
    ASSERT_NO_FATAL_FAILURE(prepareWorld(offset, 60 * Day));
    const QString file = work.path() + "/collected.dat";
    ASSERT_NO_FATAL_FAILURE(chooseLogger(road.logger, true, file));
    ASSERT_NO_FATAL_FAILURE(startAhead(road.logger, offset));
    ASSERT_NO_FATAL_FAILURE(connectAndShowCollectPage());
    // The kill comes as the collection's first records reach the user's file, which the folder's
    // watch tells at once: on the array road that is when the poll's whole file takes the old
    // one's place, right beside the server storing what it collected.
    QFileSystemWatcher folder({work.path()});
    ASSERT_NO_FATAL_FAILURE(keys({"alt+o"}));
    ASSERT_TRUE(waitFor([&] { return QFileInfo(file).size() > 0; }, 60000));
    program->kill();
    ASSERT_TRUE(program->waitForFinished(10000));
    QFile collected(file);
    ASSERT_TRUE(collected.open(QIODevice::ReadOnly));
    const QByteArray killed = collected.readAll();
    collected.close();

    ASSERT_NO_FATAL_FAILURE(collectOnce(road.logger, false, file, offset));
    ASSERT_TRUE(collected.open(QIODevice::ReadOnly));
    const QByteArray text = collected.readAll();
    ASSERT_TRUE(text.endsWith('\n'));
    // A line the kill cut short on the table road stays as it was, and the records after it
    // start on a line of their own.
    ASSERT_TRUE(text.startsWith(killed));
    QList<QByteArray> lines = StandInRecords::fileLines(file);
    if (!killed.endsWith('\n')) {
        const QByteArray cut = killed.mid(killed.lastIndexOf('\n') + 1);
        EXPECT_EQ(lines.takeAt(killed.count('\n')), cut.endsWith('\r') ? cut : cut + '\r');
    }
    // The array road's file is complete; what a killed poll of the tables took comes back only
    // with All data.
    ASSERT_NO_FATAL_FAILURE(expectEveryRecordOnce(lines, road.intervals, road.logger == Weir));
}

// "All data" killed midway leaves the file it was writing beside the one it replaces, beside the
// user's file on the array road; the next start removes it, before any collection.
TEST_P(ProcessCollectRoadTest, AFileLeftByAKilledAllDataIsGoneAtTheNextStart)
{
    const Road &road = GetParam();
    const qint64 offset = offsetBeforeMidnight();
    ASSERT_NO_FATAL_FAILURE(prepareWorld(offset, 60 * Day));
    const QString file = work.path() + "/collected.dat";
    const QString part = rewriteFile(file);
    ASSERT_NO_FATAL_FAILURE(killAllDataMidway(file, offset));

    ASSERT_NO_FATAL_FAILURE(startAhead(road.logger, offset));
    EXPECT_TRUE(waitFor([&] { return !QFile::exists(part); }, 30000));
    program->kill();
    ASSERT_TRUE(program->waitForFinished(10000));
}

// All data into a file that cannot be written (below a plain file, which fails even as root)
// leaves every position where the last good collection left it: New data into the good file
// then adds what is new, and nothing twice.
TEST_P(ProcessCollectRoadTest, AFailedAllDataLeavesNewDataAddingEveryRecordOnce)
{
    const Road &road = GetParam();
    const qint64 offset = offsetBeforeMidnight();
    // Two days, so that the daily array has its two records by the last collection: the first
    // covers the first whole day after the start.
    ASSERT_NO_FATAL_FAILURE(prepareWorld(offset, 2 * Day));
    const QString file = work.path() + "/collected.dat";
    ASSERT_NO_FATAL_FAILURE(collectOnce(road.logger, true, file, offset));
    const QList<QByteArray> first = StandInRecords::fileLines(file);
    ASSERT_FALSE(first.isEmpty());

    QFile plain(work.path() + "/plain");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const qint64 later = offset + 600 * Second;
    ASSERT_NO_FATAL_FAILURE(chooseLogger(road.logger, true, plain.fileName() + "/collected.dat"));
    ASSERT_NO_FATAL_FAILURE(startAhead(road.logger, later));
    ASSERT_NO_FATAL_FAILURE(connectAndShowCollectPage());
    ASSERT_NO_FATAL_FAILURE(collect());
    ASSERT_NO_FATAL_FAILURE(closeProgram());

    ASSERT_NO_FATAL_FAILURE(collectOnce(road.logger, false, file, later + 600 * Second));
    const QList<QByteArray> after = StandInRecords::fileLines(file);
    ASSERT_GT(after.size(), first.size());
    EXPECT_EQ(after.mid(0, first.size()), first);
    ASSERT_NO_FATAL_FAILURE(expectEveryRecordOnce(after, road.intervals));
}

// A poll killed midway leaves the file it was writing beside the one it replaces; the next
// collection leaves none behind, and the user's file holds every record once.
TEST_P(ProcessCollectRoadTest, AFileLeftByAKilledPollIsGoneAfterTheNextCollection)
{
    const Road &road = GetParam();
    const qint64 offset = offsetBeforeMidnight();
    ASSERT_NO_FATAL_FAILURE(prepareWorld(offset, 60 * Day));
    const QString file = work.path() + "/collected.dat";
    const QString serverFolder = work.path() + "/sys/bin";
    const QString part = rewriteFile(file);
    ASSERT_NO_FATAL_FAILURE(killAllDataMidway(file, offset));

    ASSERT_NO_FATAL_FAILURE(collectOnce(road.logger, false, file, offset));
    EXPECT_FALSE(QFile::exists(part));
    EXPECT_EQ(QDir(serverFolder).entryList({"*.part"}, QDir::Files), QStringList());
    ASSERT_NO_FATAL_FAILURE(expectEveryRecordOnce(
        StandInRecords::fileLines(file), road.intervals, road.logger == Weir));
}
