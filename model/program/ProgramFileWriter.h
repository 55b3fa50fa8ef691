#pragma once
// Writes program files on a thread of its own, one after another in the order they were saved.
// A program file is flushed to disk before it replaces the old one, and under another process's
// heavy writing that wait runs to seconds: the window hands the bytes over and goes on. What a
// save came to reaches the owner's thread as a signal.
#include "platform/WorkerThread.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <mutex>

class TProgramFileWriter : public QObject
{
    Q_OBJECT
public:
    explicit TProgramFileWriter(QObject *parent = nullptr);
    // Every save handed over is written before the writer goes.
    ~TProgramFileWriter() override;

    // A reader of a file being saved waits for its Finished, to read the new content.
    void Write(const QString &fileName, const QByteArray &bytes);

signals:
    // On the owner's thread, once for every save.
    void Finished(const QString &fileName, bool written);

private:
    struct TOutcome
    {
        QString fileName;
        bool written;
    };

    // Signals the outcomes gathered so far.
    void deliver();

    std::mutex m_lock;
    QList<TOutcome> m_outcomes;
    // Last, so that it goes first, writing what it still holds.
    TWorkerThread m_writer;
};
