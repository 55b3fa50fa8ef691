/*
 * Queues object deliveries from any thread and runs them later on the application's thread. SendTo
 * appends under a lock and posts one wake-up event; the event handler then empties the queue in
 * passes, calling receivers with the lock released. Deferred freeing uses the same path, with a
 * receiver that deletes what it gets.
 */
#include "messaging/core/VmrAsynchronous.h"

#include "messaging/core/VmrException.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <deque>
#include <mutex>

namespace {

struct TlocalMessageQueueElement
{
    iVmrReceiver *dest;
    TVmrObject *obj;
};

class TvmrAsynchronousMessageRouter : public QObject
{
public:
    TvmrAsynchronousMessageRouter()
        : m_wakeUpType(static_cast<QEvent::Type>(QEvent::registerEventType()))
    {
        // The first caller may be on another thread, and events are handled on the thread the
        // object belongs to.
        if (QCoreApplication *app = QCoreApplication::instance())
            moveToThread(app->thread());
    }

    void SendTo(iVmrReceiver *receiver, TVmrObject *obj)
    {
        std::lock_guard lock(m_queueLock);
        m_queue.push_back({receiver, obj});
        wakeUpLocked();
    }

    void FlushMessagesFor(TVmrObject *destination)
    {
        // Inside a destructor the cast sees only parts not yet destroyed, so the flush belongs in
        // the class that implements iVmrReceiver or in one derived from it.
        auto *receiver = dynamic_cast<iVmrReceiver *>(destination);
        if (!receiver)
            throw EVmrException(QStringLiteral("Flush destination is not a receiver"));
        std::lock_guard lock(m_queueLock);
        // Entries are blanked, not erased; deliver() later pops them without a call.
        for (TlocalMessageQueueElement &element : m_queue)
            if (element.dest == receiver)
                element.dest = nullptr;
    }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != m_wakeUpType)
            return QObject::event(e);
        deliver();
        return true;
    }

private:
    // Called with the lock held; at most one wake-up is outstanding at a time.
    void wakeUpLocked()
    {
        if (m_wakeUpPending)
            return;
        m_wakeUpPending = true;
        QCoreApplication::postEvent(this, new QEvent(m_wakeUpType));
    }

    void deliver()
    {
        std::unique_lock lock(m_queueLock);
        m_wakeUpPending = false;
        // A receiver that runs an event loop of its own must not start a second pass.
        if (m_passRunning)
            return;
        m_passRunning = true;
        // The count is fixed at the start: if three are queued and a receiver adds a fourth, this
        // pass delivers three and a new wake-up handles the fourth.
        for (std::size_t n = m_queue.size(); n > 0 && !m_queue.empty(); --n) {
            const TlocalMessageQueueElement element = m_queue.front();
            m_queue.pop_front();
            // The mutex is not recursive, so a receiver that sends or flushes would deadlock if it
            // were still held. The element was copied and popped beforehand because the queue may
            // change meanwhile.
            lock.unlock();
            if (element.dest)
                element.dest->receive(element.obj);
            lock.lock();
        }
        m_passRunning = false;
        if (!m_queue.empty())
            wakeUpLocked();
    }

    const QEvent::Type m_wakeUpType;
    std::mutex m_queueLock;
    std::deque<TlocalMessageQueueElement> m_queue;
    bool m_wakeUpPending = false;
    bool m_passRunning = false;
};

class TAsynchronousDeleter : public TVmrObject, public iVmrReceiver
{
public:
    void receive(TVmrObject *obj) override { delete obj; }
};

// Kept for the whole run on purpose: freeing it at exit would race with the application's own
// teardown of posted events.
TvmrAsynchronousMessageRouter &router()
{
    static auto *instance = new TvmrAsynchronousMessageRouter;
    return *instance;
}

TAsynchronousDeleter &deleter()
{
    static auto *instance = new TAsynchronousDeleter;
    return *instance;
}

} // namespace

void SendVMRAsynchronousMessage(iVmrReceiver *receiver, TVmrObject *obj)
{
    router().SendTo(receiver, obj);
}

void FlushVmrAsynchronousMessagesFor(TVmrObject *destination)
{
    router().FlushMessagesFor(destination);
}

void AsynchronousFree(TVmrObject *obj)
{
    router().SendTo(&deleter(), obj);
}
