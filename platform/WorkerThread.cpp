/*
 * Post queues jobs under the lock, and run() takes them off the front on the worker's own thread
 * until the destructor sets the stop flag and joins.
 */
#include "platform/WorkerThread.h"

TWorkerThread::TWorkerThread()
    : m_thread([this] { run(); })
{
}

TWorkerThread::~TWorkerThread()
{
    {
        const std::lock_guard guard(m_lock);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void TWorkerThread::Post(std::function<void()> job)
{
    {
        const std::lock_guard guard(m_lock);
        m_jobs.push_back(std::move(job));
    }
    m_changed.notify_all();
}

void TWorkerThread::run()
{
    std::unique_lock guard(m_lock);
    for (;;) {
        m_changed.wait(guard, [this] { return m_stopping || !m_jobs.empty(); });
        // An empty queue here means stopping, so jobs still queued at destruction run first.
        if (m_jobs.empty())
            return;
        const std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        guard.unlock();
        job();
        guard.lock();
    }
}
