// The remote file dialog opening a folder of 10 000 files on the stand-in server: from the
// request until the list is shown sorted by name, through the whole road (server listing,
// message, decoding, sort and view). Reports the median in milliseconds.
#include "tools/RemoteFileDialog.h"

#include "HostedStandIn.h"
#include "messaging/server/ServerConnection.h"
#include "stand-ins/commserver/CommServer.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int Files = 10000;
constexpr int Runs = 7;
// What a user waits for without thinking the dialog stuck.
constexpr double GoalMs = 1000;

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir work;
    const QString big = work.filePath(QStringLiteral("big"));
    QDir().mkpath(big);
    for (int i = 0; i < Files; ++i) {
        QFile file(QStringLiteral("%1/record_%2.dat")
                       .arg(big)
                       .arg((i * 7919) % Files, 5, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
    }
    commserver::TCommServer server;
    if (!startStandIn(server, work.filePath(QStringLiteral("server"))))
        return 1;
    TServerConnection connection;
    pointAtStandIn(connection, server);
    connection.Connect();
    if (!runUntil([&] { return connection.GetConnected(); }))
        return 1;

    TFormRemoteFileDialog form;
    int listings = 0;
    form.OnListed = [&] { ++listings; };
    form.Prepare({QString(), QString(), 1, work.path(), QString(), QString(), false});
    form.show();
    if (!runUntil([&] { return listings == 1; }))
        return 1;
    std::vector<double> times;
    for (int run = 0; run < Runs; ++run) {
        const int before = listings;
        QElapsedTimer timer;
        timer.start();
        form.openEntry(QStringLiteral("big"));
        if (!runUntil([&] { return listings > before; }) || form.shownNames().size() != Files)
            return 1;
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        const int shown = listings;
        form.BtnDirUp->click();
        if (!runUntil([&] { return listings > shown; }))
            return 1;
    }
    std::sort(times.begin(), times.end());
    const double medianMs = times[times.size() / 2];
    std::printf("remote file dialog, %d files: %.1f ms from request to sorted list shown\n", Files,
        medianMs);
    std::printf("SUMMARY remote file dialog %d files | %.1f ms | - | - | goal under %.0f ms\n",
        Files, medianMs, GoalMs);
    return 0;
}
