/*
 * Each save runs on the worker thread, which notes its outcome under the lock and queues a call to
 * the owner's thread, where the signals are emitted.
 */
#include "model/program/ProgramFileWriter.h"

#include "model/program/ProgramSaver.h"

#include <QMetaObject>

TProgramFileWriter::TProgramFileWriter(QObject *parent)
    : QObject(parent)
{
}

TProgramFileWriter::~TProgramFileWriter() = default;

void TProgramFileWriter::Write(const QString &fileName, const QByteArray &bytes)
{
    m_writer.Post([this, fileName, bytes] {
        const bool written = TProgramSaver::WriteProgramFile(fileName, bytes) == 0;
        {
            const std::lock_guard guard(m_lock);
            m_outcomes.append({fileName, written});
        }
        QMetaObject::invokeMethod(this, &TProgramFileWriter::deliver, Qt::QueuedConnection);
    });
}

void TProgramFileWriter::deliver()
{
    QList<TOutcome> outcomes;
    {
        const std::lock_guard guard(m_lock);
        // Takes all outcomes at once, so slots run without the lock and a later queued call may
        // find none.
        outcomes.swap(m_outcomes);
    }
    for (const TOutcome &outcome : outcomes)
        emit Finished(outcome.fileName, outcome.written);
}
