#pragma once
// A thread of its own that runs the jobs handed to it one after another, in the order they came:
// for work the window's thread must not wait on, such as a disk busy with another program's
// writing.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class TWorkerThread
{
public:
    TWorkerThread();
    // Every job handed over runs before the thread goes.
    ~TWorkerThread();
    TWorkerThread(const TWorkerThread &) = delete;
    TWorkerThread &operator=(const TWorkerThread &) = delete;

    void Post(std::function<void()> job);

private:
    void run();

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::thread m_thread;
};
