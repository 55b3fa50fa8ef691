// The built program on an X display of the test's own, driven by its keys as a user drives it:
// connect, open the "Data Download" page, collect, answer the message, close. The user's file must
// hold the stand-in's records line by line. The stand-in's loggers run on the real clock from the
// program's start, so the test waits until the records it collects exist.
#include "platform/IniFile.h"
#include "stand-ins/commserver/ServerState.h"
#include "tests/app/ProgramProcessFixture.h"
#include "tests/app/StandInRecords.h"
#include "tests/app/XTestDisplay.h"

#include <QDir>
#include <QThread>

namespace {

using namespace commserver;

const QString Weir = QStringLiteral("QL5_Weir");
const QString Orvane30 = QStringLiteral("Orvane_30");
constexpr qint64 Second = TSimClock::Second;
// Every table of the stand-in's loggers takes its records at a multiple of this.
constexpr qint64 RecordStep = 5 * Second;

class ProcessCollectTest : public ProgramProcessFixture
{
protected:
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

    void keys(const QStringList &sequence)
    {
        ASSERT_TRUE(display->xdotool(QStringList {"key", "--clearmodifiers"} + sequence));
    }

    // Connects through the Datalogger menu and shows the collection page.
    void connectAndShowCollectPage()
    {
        ASSERT_NO_FATAL_FAILURE(keys({"alt+d"}));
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
        ASSERT_TRUE(display->xdotool({"windowfocus", "--sync", mainWindow}));
        pressed = clock.now();
        ASSERT_NO_FATAL_FAILURE(keys({"alt+o"}));
        ASSERT_NO_FATAL_FAILURE(answerMessage("ORVANE", 120000));
        ended = clock.now();
    }

    // Waits for a message box of the program with that title and presses its default button.
    void answerMessage(const QString &title, int timeoutMs = 30000)
    {
        const std::optional<QString> box = display->waitForWindow(program->processId(),
            QRegularExpression('^' + QRegularExpression::escape(title) + '$'), timeoutMs);
        ASSERT_TRUE(box) << "no message";
        ASSERT_TRUE(display->xdotool({"windowfocus", "--sync", *box}));
        ASSERT_NO_FATAL_FAILURE(keys({"Return"}));
    }

    // Waits on the stand-in's clock until it has passed the time.
    void waitUntil(qint64 time)
    {
        while (clock.now() < time)
            QThread::msleep(quint32((time - clock.now()) / 1000000 + 1));
    }

    // The times from one to the other as far as they differ in steps: the logger's program
    // starts on a whole second (the first records' extremes run from there), and its records
    // come at multiples of RecordStep.
    static QList<qint64> times(qint64 from, qint64 to, qint64 step)
    {
        QList<qint64> all {from};
        for (qint64 next = (from / step + 1) * step; next <= to; next += step)
            all.append(next);
        return all;
    }

    TSimLogger logger(const QString &name, TDeviceTypeId type, qint64 programStart) const
    {
        return TSimLogger(name, type, TServerState::LoggerSeed, programStart);
    }

    std::unique_ptr<XTestDisplay> display;
    TSimClock clock;
    QProcess *program = nullptr;
    QString mainWindow;
    qint64 startedAfter = 0;
    qint64 shownBefore = 0;
    qint64 pressed = 0;
    qint64 ended = 0;
};

} // namespace

TEST_F(ProcessCollectTest, NewDataOfAnArrayLoggerAppendsTheRecordsLineByLine)
{
    const QString file = work.path() + "/weir.dat";
    ASSERT_NO_FATAL_FAILURE(chooseLogger(Weir, false, file));
    ASSERT_NO_FATAL_FAILURE(start(Weir));
    ASSERT_NO_FATAL_FAILURE(connectAndShowCollectPage());
    // The first record of "final_storage_1" comes within one interval of the program's start.
    waitUntil(shownBefore + 15 * Second);
    ASSERT_NO_FATAL_FAILURE(collect());

    const QList<QByteArray> first = StandInRecords::fileLines(file);
    ASSERT_FALSE(first.isEmpty());
    std::optional<TSimLogger> match;
    for (qint64 start : times(startedAfter, shownBefore, Second)) {
        const TSimLogger candidate = logger(Weir, ldiQL5, start);
        if (StandInRecords::arrayLines(candidate, "final_storage_1", 0, quint32(first.size() - 1))
            == first)
            match = candidate;
    }
    ASSERT_TRUE(match) << "the file is not the logger's records from the first:\n"
                       << first.join('\n').toStdString();
    const TSimTable &table = *match->table("final_storage_1");
    // Every record there was at Collect, none that came after the message.
    EXPECT_GT(TSimLogger::recordTime(table, quint32(first.size())), pressed);
    EXPECT_LE(TSimLogger::recordTime(table, quint32(first.size() - 1)), ended);

    // A second "New data" appends only what came since.
    waitUntil(TSimLogger::recordTime(table, quint32(first.size())) + Second);
    ASSERT_NO_FATAL_FAILURE(collect());
    const QList<QByteArray> both = StandInRecords::fileLines(file);
    ASSERT_GT(both.size(), first.size());
    EXPECT_EQ(
        both, StandInRecords::arrayLines(*match, "final_storage_1", 0, quint32(both.size() - 1)));

    // Closing while connected asks first; yes disconnects, ends the program and keeps the choices.
    ASSERT_TRUE(display->xdotool({"windowfocus", "--sync", mainWindow}));
    ASSERT_NO_FATAL_FAILURE(keys({"alt+f"}));
    ASSERT_NO_FATAL_FAILURE(keys({"x"}));
    ASSERT_NO_FATAL_FAILURE(answerMessage("ORVANE 3.0 Datalogger Support Software"));
    ASSERT_TRUE(program->waitForFinished(60000));
    EXPECT_EQ(program->exitCode(), 0);
    EXPECT_EQ(
        TIniFile(settingsFolder() + Weir + ".ini").readString("DataCollection", "Filename"), file);
}

TEST_F(ProcessCollectTest, AllDataOfATableLoggerHoldsItsMergedTables)
{
    // The product's own table logger, in the network the server keeps in the work folder.
    {
        TServerState state;
        ASSERT_EQ(state.open(work.path() + "/sys/bin", true), QString());
        ASSERT_EQ(state.editNetwork(state.network().version(),
                      [](TSimNetwork &network) {
                          return network.addDevice(
                              1, "ComPort_1", TSimNetwork::LastChildOfAnchor, ldiQL40, Orvane30);
                      }),
            TSimNetwork::Done);
        state.close();
    }
    const QString file = work.path() + "/orvane.dat";
    ASSERT_NO_FATAL_FAILURE(chooseLogger(Orvane30, true, file));
    ASSERT_NO_FATAL_FAILURE(start(Orvane30));
    ASSERT_NO_FATAL_FAILURE(connectAndShowCollectPage());
    // Each of the three tables has its first record within 25 seconds of the start.
    waitUntil(shownBefore + 25 * Second);
    ASSERT_NO_FATAL_FAILURE(collect());

    const QList<QByteArray> lines = StandInRecords::fileLines(file);
    ASSERT_FALSE(lines.isEmpty());
    TempDir expected;
    bool matched = false;
    for (qint64 start : times(startedAfter, shownBefore, Second))
        for (qint64 polled : times(pressed, ended, RecordStep))
            matched = matched
                || StandInRecords::mergedTableLines(
                       logger(Orvane30, ldiQL40, start), polled, expected.path())
                    == lines;
    EXPECT_TRUE(matched) << "the file is not the logger's merged tables:\n"
                         << lines.join('\n').toStdString();
}
