#pragma once
// What a test can read about this process without hooks in the code under test: how often its
// threads woke, and how much the allocator has handed out.
#include <QByteArray>
#include <QDir>
#include <QFile>

#include <malloc.h>

// Voluntary context switches of this process's threads of the given name: each is one sleep that
// ended, so over an idle interval they count the thread's wake-ups. -1 when no such thread runs.
inline qint64 threadWakeups(const QByteArray &threadName)
{
    qint64 total = -1;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task) + QStringLiteral("/comm"));
        QFile status(tasks.filePath(task) + QStringLiteral("/status"));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != threadName
            || !status.open(QIODevice::ReadOnly))
            continue;
        total = qMax<qint64>(total, 0);
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:"))
                total += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
    }
    return total;
}

// Bytes in use from the allocator (0 under a sanitizer, whose allocator it does not see).
inline qint64 heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}
