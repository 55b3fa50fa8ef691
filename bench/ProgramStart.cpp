// The main application's start as the user sees it: from starting the process to the network
// map's dataloggers in the bar, and to the main window shown (which waits out the 1750 ms splash
// as well). Each iteration starts the built program in a fresh work folder and ends it.
#include "platform/TraceSink.h"

#include "Brief.h"
#include "Summary.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

QString programPath()
{
    char path[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return QFileInfo(QString::fromLocal8Bit(path, int(qMax<ssize_t>(length, 0))))
        .dir()
        .filePath("../bin/orvane");
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// Milliseconds until a line starting with prefix arrives; -1 when none does in time.
qint64 until(TTraceReader &reader, const QElapsedTimer &clock, const QByteArray &prefix)
{
    while (clock.elapsed() < 60000) {
        const std::optional<QByteArray> line = reader.receive(int(60000 - clock.elapsed()));
        if (line && line->startsWith(prefix))
            return clock.elapsed();
    }
    return -1;
}

void BM_ProgramStart(benchmark::State &state)
{
    QTemporaryDir traces;
    qputenv("ORVANE_TRACE_DIR", traces.path().toLocal8Bit());
    TTraceReader reader(QStringLiteral("PX700"));
    double toMap = 0;
    double toWindow = 0;
    for (auto _ : state) {
        QTemporaryDir work;
        QTemporaryDir registry;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("ORVANE_REGISTRY_DIR", registry.path());
        environment.insert("ORVANE_SHM_NAMESPACE", "orvane_bench_" + QString::number(getpid()));
        QProcess program;
        program.setProcessEnvironment(environment);
        QElapsedTimer clock;
        clock.start();
        program.start(programPath(),
            {"--workdir=" + work.path(), "--ipPort=" + QString::number(freePort()),
                "--toolbarport=" + QString::number(freePort())});
        const qint64 map = until(reader, clock, "Datalogger bar:");
        const qint64 shown = until(reader, clock, "MainWindowShown");
        program.kill();
        program.waitForFinished();
        if (map < 0 || shown < 0) {
            state.SkipWithError("the program did not show its dataloggers");
            return;
        }
        toMap += double(map);
        toWindow += double(shown);
    }
    state.counters["to_map_in_bar_ms"] = toMap / double(state.iterations());
    state.counters["to_window_shown_ms"] = toWindow / double(state.iterations());
}

} // namespace

// Each start waits out the splash.
BENCHMARK(BM_ProgramStart)->Iterations(briefOr(3, 1))->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    return runWithSummary(argc, argv, [](const TBenchFigures &figures) {
        printSummary("main program start to its dataloggers in the bar",
            figures.get("BM_ProgramStart", "to_map_in_bar_ms"), std::nan(""), "ms",
            "for the record");
        printSummary("main program start to its window shown, after the 1750 ms splash",
            figures.get("BM_ProgramStart", "to_window_shown_ms"), std::nan(""), "ms",
            "for the record");
    });
}
