#pragma once
// Runs the ipcpeer test program (built beside the test executables) as another process.
#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <signal.h>

class IpcPeerProcess
{
public:
    ~IpcPeerProcess()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    // Starts the peer and waits for its "ready" line.
    bool start(const QStringList &arguments)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(
            QCoreApplication::applicationDirPath() + QStringLiteral("/ipcpeer"), arguments);
        return waitForLine(QByteArrayLiteral("ready"));
    }

    // Waits (at most 10 s) for a line that starts with the prefix; returns false when none came.
    bool waitForLine(const QByteArray &prefix, QByteArray *line = nullptr)
    {
        for (int waited = 0; waited < 100; ++waited) {
            while (process.canReadLine()) {
                const QByteArray next = process.readLine().trimmed();
                lines << next;
                if (next.startsWith(prefix)) {
                    if (line)
                        *line = next;
                    return true;
                }
            }
            if (!process.waitForReadyRead(100) && process.state() == QProcess::NotRunning)
                return false;
        }
        return false;
    }

    void send(const QByteArray &command) { process.write(command + '\n'); }

    void killHard()
    {
        ::kill(pid_t(process.processId()), SIGKILL);
        process.waitForFinished(5000);
    }

    bool waitForExit(int msecs = 10000) { return process.waitForFinished(msecs); }
    int exitCode() const { return process.exitCode(); }

    QProcess process;
    QList<QByteArray> lines;
};
