#pragma once
// A program the main window starts for the user. It runs in a process group of its own with the
// main application's environment, and it outlives the main application: unlike a QProcess, which
// ends its process when it goes, this only watches whether the process still runs.
#include <QObject>
#include <QString>
#include <QStringList>

#include <sys/types.h>

class QSocketNotifier;

class TSiblingProcess : public QObject
{
public:
    // Starts the program with the arguments as a list (no shell reads them) in the main
    // application's current folder; running() is false when it could not start, and
    // errorString() says why.
    TSiblingProcess(
        const QString &program, const QStringList &arguments, QObject *parent = nullptr);
    ~TSiblingProcess() override;

    bool running() const { return m_pidfd >= 0; }
    pid_t processId() const { return m_pid; }
    QString errorString() const { return m_error; }
    // Asks the process to end (SIGTERM); nothing when it has ended.
    void terminate();

private:
    void reap();

    pid_t m_pid = 0;
    // Refers to exactly this process, so a number taken again by another process after the end
    // is never mistaken for it; readable once the process has ended.
    int m_pidfd = -1;
    QSocketNotifier *m_ended = nullptr;
    QString m_error;
};
