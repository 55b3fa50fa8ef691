#include "model/program/ProgramFileWriter.h"

#include "model/program/ProgramSaver.h"

#include <QMetaObject>

TProgramFileWriter::TProgramFileWriter(QObject *parent)
    : QObject(parent)
    , m_thread([this] { run(); })
{
}

TProgramFileWriter::~TProgramFileWriter()
{
    {
        const std::lock_guard guard(m_lock);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void TProgramFileWriter::Write(const QString &fileName, const QByteArray &bytes)
{
    {
        const std::lock_guard guard(m_lock);
        m_jobs.push_back({fileName, bytes});
        ++m_pending;
    }
    m_changed.notify_all();
}

void TProgramFileWriter::WaitForAll()
{
    {
        std::unique_lock guard(m_lock);
        m_changed.wait(guard, [this] { return m_pending == 0; });
    }
    deliver();
}

void TProgramFileWriter::run()
{
    std::unique_lock guard(m_lock);
    for (;;) {
        m_changed.wait(guard, [this] { return m_stopping || !m_jobs.empty(); });
        if (m_jobs.empty())
            return;
        const TJob job = std::move(m_jobs.front());
        m_jobs.pop_front();
        guard.unlock();
        const bool written = TProgramSaver::WriteProgramFile(job.fileName, job.bytes) == 0;
        guard.lock();
        m_outcomes.append({job.fileName, written});
        --m_pending;
        m_changed.notify_all();
        QMetaObject::invokeMethod(this, &TProgramFileWriter::deliver, Qt::QueuedConnection);
    }
}

void TProgramFileWriter::deliver()
{
    QList<TOutcome> outcomes;
    {
        const std::lock_guard guard(m_lock);
        outcomes.swap(m_outcomes);
    }
    for (const TOutcome &outcome : outcomes)
        emit Finished(outcome.fileName, outcome.written);
}
