// Plays a sibling program of the main application in the launcher tests. Started under any file
// name (a link to it), it writes what it was started with to a file named after that name and
// its process number in the folder $ORVANE_SIBLING_REPORT:
//   args=<arguments joined by '|'>, pgid=<its process group>, and ToolbarPort=,
//   Kestrav_CONNECT_STATE= and Kestrav_STATION= with what the environment held.
// When a file "<its own path>.client" names a client, it registers under that name on the
// inter-application server at $ToolbarPort, notes "restored" in its file on every restore and
// ends when it is asked to close. It ends by itself after a minute, so that no test leaves it.
#include "messaging/ipc/VmrSocketIPCClient.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <unistd.h>

namespace {

void note(QFile &report, const QByteArray &line)
{
    report.write(line + '\n');
    report.flush();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString self = QString::fromLocal8Bit(argv[0]);
    QFile report(qEnvironmentVariable("ORVANE_SIBLING_REPORT") + '/' + QFileInfo(self).fileName()
        + '.' + QString::number(getpid()));
    if (!report.open(QIODevice::WriteOnly | QIODevice::Append))
        return 2;
    note(report, "args=" + app.arguments().mid(1).join('|').toLocal8Bit());
    note(report, "pgid=" + QByteArray::number(getpgrp()));
    for (const char *name : {"ToolbarPort", "Kestrav_CONNECT_STATE", "Kestrav_STATION"})
        note(report, QByteArray(name) + '=' + qgetenv(name));

    TVmrSocketIPCClient client;
    QFile clientFile(self + ".client");
    if (clientFile.open(QIODevice::ReadOnly)) {
        client.SetClientName(QString::fromUtf8(clientFile.readAll().trimmed()));
        client.SetIpPort(qEnvironmentVariableIntValue("ToolbarPort"));
        client.OnRestore = [&](TVmrSocketIPCClient *, bool &success) {
            note(report, "restored");
            success = true;
        };
        client.OnCloseQuery = [](TVmrSocketIPCClient *, TIPCCloseResponse &answer) {
            answer = crOk;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        };
        client.SetActive(true);
    }
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    return app.exec();
}
