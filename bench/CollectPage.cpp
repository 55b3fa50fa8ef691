// The collection page collecting 100 000 records of the in-process stand-in server into the
// user's file, on both roads of the default network: the "Orvane 2.0" logger's final storage
// (its arrays as its labels program lists them; the server writes the file) and the "Orvane 3.0"
// logger's three tables (the server writes table files, the page merges them). Each
// reports records per second next to copying the resulting file with cp in the same run, and
// the longest the window's event loop went without turning (a watchdog ticking every 10 ms).
#include "app/collect/FormOrvaneCollect.h"
#include "client/areas/CollectAreaManager.h"
#include "client/collector/DataCollector.h"
#include "platform/MessageBox.h"
#include "platform/ServerTime.h"
#include "stand-ins/commserver/CommServer.h"

#include "Brief.h"
#include "HostedStandIn.h"
#include "Summary.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// A link at its pace takes seconds per thousand records: a brief run collects a few.
const quint32 Records = briefOr(100000u, 2000u);
constexpr qint64 Second = commserver::TSimClock::Second;

struct TRoad
{
    const char *station;
    TDeviceTypeId type;
    // The table that is made to hold the records, and its record interval in seconds.
    const char *table;
    qint64 interval;
};

void collect(benchmark::State &state, const TRoad &road)
{
    QTemporaryDir work;
    commserver::TCommServer server;
    // The default network as a first start makes it, with the files shipped beside the program.
    if (!startStandIn(server, work.path(),
            QCoreApplication::applicationDirPath() + QStringLiteral("/../bin"))) {
        state.SkipWithError("the stand-in server did not start");
        return;
    }
    commserver::TServerState &world = server.state();
    qint64 start = 0;
    vmrSetTimeComponents(&start, 2026, 6, 1, 0, 0, 0, 0);
    world.startClockAt(start);
    world.changeLogger<bool>(road.station,
        [&](commserver::TSimLogger &logger) { return logger.setTableSize(road.table, Records); });
    world.advanceClock(qint64(Records) * road.interval * Second);

    TServerConnection connection;
    pointAtStandIn(connection, server);
    TFormOrvaneCollect page;
    connection.Connect();
    const QString station = QString::fromLatin1(road.station);
    TMessageBox::AnswerHook = [](const TMessageBox::Request &) { return QMessageBox::Ok; };
    if (!runUntil([&] {
            return page.DataCollector->GetStations().contains(station)
                && !page.CAManager->GetExtendedDataFileOutputName(station, road.table).isEmpty();
        })) {
        state.SkipWithError("the logger's collect areas did not arrive");
        return;
    }
    page.Initialize(station, road.type, 0, work.path() + '/', work.filePath("logger.ini"));
    const QString file = work.filePath("data.dat");
    page.EditFilename->setText(file);
    page.rbAllData->setChecked(true);

    qint64 longestStall = 0;
    QElapsedTimer sinceTick;
    QTimer watchdog;
    watchdog.setInterval(10);
    QObject::connect(&watchdog, &QTimer::timeout,
        [&] { longestStall = qMax(longestStall, sinceTick.restart() - 10); });
    // The link carries a step a tenth of a second of the server's clock: move it on briskly.
    QTimer link;
    link.setInterval(1);
    QObject::connect(&link, &QTimer::timeout, [&] { world.advanceClock(20 * Second); });

    QElapsedTimer elapsed;
    for (auto _ : state) {
        QFile::remove(file);
        sinceTick.start();
        watchdog.start();
        link.start();
        elapsed.start();
        page.BtnCollect->click();
        runUntil([&] { return !page.CollectingData(); }, 600000);
        const qint64 collectNs = elapsed.nsecsElapsed();
        link.stop();
        watchdog.stop();
        state.SetIterationTime(double(collectNs) / 1e9);
    }
    QFile result(file);
    const qint64 size = result.size();
    qint64 lines = 0;
    if (result.open(QIODevice::ReadOnly))
        while (!result.atEnd())
            lines += result.readLine().isEmpty() ? 0 : 1;
    elapsed.start();
    QProcess::execute(QStringLiteral("cp"), {file, work.filePath("copy.dat")});
    const double copySeconds = double(elapsed.nsecsElapsed()) / 1e9;
    TMessageBox::AnswerHook = nullptr;

    state.counters["records"] = double(lines);
    state.counters["bytes"] = double(size);
    state.counters["records_per_s"] = benchmark::Counter(
        double(lines) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["cp_records_per_s"] = double(lines) / copySeconds;
    state.counters["longest_stall_ms"] = double(longestStall);
}

void BM_CollectArrayLogger(benchmark::State &state)
{
    // Its labels program has it write an array every hour and another every day.
    collect(state, {"QL5_Weir", ldiQL5, "final_storage_1", 3600});
}
BENCHMARK(BM_CollectArrayLogger)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_CollectTableLogger(benchmark::State &state)
{
    collect(state, {"QL40_Meadow", ldiQL40, "Table5", 5});
}
BENCHMARK(BM_CollectTableLogger)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return runWithSummary(argc, argv, [](const TBenchFigures &figures) {
        for (const char *name : {"BM_CollectArrayLogger", "BM_CollectTableLogger"}) {
            printSummary(std::string(name) + " records/s", figures.get(name, "records_per_s"),
                figures.get(name, "cp_records_per_s"), "records/s",
                "as near cp as the link allows");
            printSummary(std::string(name) + " longest UI stall",
                figures.get(name, "longest_stall_ms"), 100, "ms", "below 100 ms");
        }
    });
}
