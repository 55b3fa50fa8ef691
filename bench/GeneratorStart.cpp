// The program generator's start: from starting the process until its main window is shown, run
// alone and registered with an inter-application server; and, in this process, how long the
// window's creation holds the user-interface thread against a server that never answers.
// Reports medians in milliseconds.
#include "HostedStandIn.h"
#include "generator-ui/shell/Main.h"
#include "messaging/ipc/VmrIPCMap.h"
#include "messaging/ipc/VmrSocketIPCServer.h"
#include "platform/TraceSink.h"
#include "tests/support/FakeServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Odd, so that the median is a measured middle value: index 5 / 2 = 2 of the sorted times.
constexpr int Runs = 5;
// What a user waits for without thinking the program stuck, and the longest stall of the window.
constexpr double StartGoalMs = 1500;
constexpr double StallGoalMs = 100;

// Takes its own copy to sort, leaving the caller's order alone. The list must not be empty; with
// an even count the upper of the two middle values is returned.
double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Starts the program and waits for its window; -1 when it did not show.
double startToShown(QProcess &process, TTraceReader &shown, const QString &workDir)
{
    // Started before the process is set up, so the cost of launching it is part of the figure.
    QElapsedTimer timer;
    timer.start();
    process.setProgram(
        QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/orvanekzwin"));
    process.setArguments({QStringLiteral("workdir=") + workDir});
    process.start();
    for (;;) {
        // The limit is given anew for each message, not for the whole start. Other trace texts are
        // read and passed over until FormShow comes.
        const std::optional<QByteArray> text = shown.receive(30000);
        if (!text)
            return -1;
        if (*text == "FormShow")
            return double(timer.nsecsElapsed()) / 1e6;
    }
}

} // namespace

// Measures in three stages: starts alone, starts registered with a server in this process, and
// window creations inside this process. Launched programs inherit this environment, so each
// variable has to be set before the start that needs it. A stage that cannot be carried out ends
// the run with 1 and no summary.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir work;
    qputenv("ORVANE_TRACE_DIR", work.filePath(QStringLiteral("trace")).toUtf8());
    QDir().mkpath(work.filePath(QStringLiteral("trace")));
    qputenv("ORVANE_REGISTRY_DIR", work.filePath(QStringLiteral("registry")).toUtf8());
    // The program's shared names and the map's, of this run's own.
    const QString prefix = QStringLiteral("kzbench%1_").arg(QCoreApplication::applicationPid());
    qputenv("ORVANE_SHARED_PREFIX", prefix.toUtf8());
    TVmrIPCMap::setBlockName(prefix + QStringLiteral("Tessaro_3.2"));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TTraceReader shown(QStringLiteral("Brisklet"));
    if (!shown.isBound())
        return 1;
    const QString workDir = work.filePath(QStringLiteral("work"));

    std::vector<double> alone;
    for (int run = 0; run < Runs; ++run) {
        QProcess process;
        const double ms = startToShown(process, shown, workDir);
        if (ms < 0)
            return 1;
        alone.push_back(ms);
        // The program is asked to end and given up to ten seconds, so that one run does not
        // overlap the next.
        process.terminate();
        process.waitForFinished(10000);
    }

    std::vector<double> registered;
    {
        TVmrSocketIPCServer server;
        server.SetProductName(QStringLiteral("ORVANE"));
        // Port 0 leaves the choice of a free port to the system, so the number is read only after
        // OnPortSet has fired.
        server.SetPort(0);
        bool portSet = false;
        server.OnPortSet = [&](TVmrSocketIPCServer *) { portSet = true; };
        server.SetActive(true);
        if (!runUntil([&] { return portSet; }))
            return 1;
        qputenv("ToolbarPort", QByteArray::number(server.Port()));
        for (int run = 0; run < Runs; ++run) {
            QProcess process;
            const double ms = startToShown(process, shown, workDir);
            // The time was taken when the window showed; the wait for registration is not part of
            // it, but a program that never registers fails the run.
            if (ms < 0
                || !runUntil([&] { return server.ClientIsRegistered(QStringLiteral("KZWin")); }))
                return 1;
            registered.push_back(ms);
            // Here the program is not terminated: its connection is closed and it is expected to
            // exit by itself. The wait runs the event loop, which QProcess needs to notice the
            // exit.
            server.CloseClients();
            if (!runUntil([&] { return process.state() == QProcess::NotRunning; }))
                return 1;
        }
    }

    std::vector<double> stalls;
    {
        // This stage creates TMain in this process, since the time the calling thread is held can
        // be taken directly around the constructor and show().
        FakeServer silent;
        silent.setSilent(true);
        TVmrIPCMap map(true);
        map.SetTBPort(silent.port());
        qputenv("ToolbarPort", QByteArray::number(silent.port()));
        for (int run = 0; run < Runs; ++run) {
            // Fresh folders for each run, so no window finds settings left by the one before.
            // Declared ahead of the window, they are removed after it is destroyed.
            QTemporaryDir folders;
            TKzSession::TSetup setup;
            setup.programFolder
                = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin");
            setup.userDataFolder = folders.path();
            setup.iniFileName = folders.filePath(QStringLiteral("OrvaneKZWin.INI"));
            setup.productVersion = QStringLiteral("2.6");
            QElapsedTimer timer;
            timer.start();
            TMain window(setup);
            window.show();
            stalls.push_back(double(timer.nsecsElapsed()) / 1e6);
            // The condition is never true, so this simply runs events for 100 ms with the window
            // still open, after its time has been recorded.
            runUntil([] { return false; }, 100);
        }
    }

    std::printf("program generator start to window shown: %.1f ms alone, %.1f ms registered\n",
        median(alone), median(registered));
    std::printf(
        "program generator window creation against a silent server: %.1f ms\n", median(stalls));
    std::printf("SUMMARY generator start alone | %.1f ms | - | - | goal under %.0f ms\n",
        median(alone), StartGoalMs);
    std::printf("SUMMARY generator start registered | %.1f ms | - | - | goal under %.0f ms\n",
        median(registered), StartGoalMs);
    std::printf(
        "SUMMARY generator window creation, silent server | %.1f ms | - | - | goal under %.0f ms\n",
        median(stalls), StallGoalMs);
    // The goals are only printed beside the medians; missing one does not change the exit code.
    return 0;
}
