#pragma once
// Runs the ipcpeer test program (built beside the test executables) as another process.
#include <QCoreApplication>
#include <QDeadlineTimer>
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

    // Waits (at most 10 s, running this process's events meanwhile) for exactly this line,
    // skipping the lines before it; false when it did not come.
    bool waitForLine(const QByteArray &expected)
    {
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            while (process.canReadLine()) {
                const QByteArray next = process.readLine().trimmed();
                lines << next;
                if (next == expected)
                    return true;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (!process.waitForReadyRead(10) && process.state() == QProcess::NotRunning
                && !process.canReadLine())
                return false;
        }
        return false;
    }

    void send(const QByteArray &command) { process.write(command + '\n'); }

    // Sends the commands and waits until the peer has acted on them.
    bool command(const QByteArray &commands)
    {
        send(commands);
        send(QByteArrayLiteral("ping"));
        return waitForLine(QByteArrayLiteral("pong"));
    }

    void killHard()
    {
        ::kill(pid_t(process.processId()), SIGKILL);
        process.waitForFinished(5000);
    }

    QProcess process;
    QList<QByteArray> lines;
};
