/*
 * Keeps one-shot callbacks in a queue sorted by delay, moves the due ones to a ready queue and
 * calls them from there. Stored delays count from the last reset of the shared counter, which
 * schedule performs on every insertion, so moving and firing leave the waiting delays untouched.
 * The user-interface service is woken by its timer, the worker service is polled.
 */
#include "messaging/core/VmrOneShot.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>

namespace {

// The window timer's longest sleep: a long delay is re-evaluated at least this often.
constexpr quint32 maxTimerInterval = 60000;

TVmrOneShot *theInstance = nullptr;

} // namespace

TVmrOneShotList::TVmrOneShotList()
{
    delayCtr.SetCounterType(ctMsSystemUp);
}

// Brings the waiting delays down to what is left now, so old and new events count from the same
// reset. Example: 100 and 300 wait and 200 is added 50 ms after the reset; the old ones become 50
// and 250 and the new one goes between them.
void TVmrOneShotList::schedule(TVmrMethod method, quint32 msecDelay)
{
    const quint32 e = delayCtr.reset();
    auto position = delayQueue.end();
    for (auto it = delayQueue.begin(); it != delayQueue.end(); ++it) {
        // An overdue event stops at 0, since the unsigned subtraction would otherwise wrap to a
        // huge delay.
        it->msecDelay = it->msecDelay > e ? it->msecDelay - e : 0;
        if (position == delayQueue.end() && it->msecDelay > msecDelay)
            position = it;
    }
    delayQueue.insert(position, {method, msecDelay});
}

bool TVmrOneShotList::remove(TVmrMethod method)
{
    const auto same = [&](const TVmrOneShotEvent &event) { return event.method == method; };
    const auto before = delayQueue.size() + rdyQueue.size();
    // Both queues are searched because a callback may cancel an event that is already due but not
    // yet called.
    std::erase_if(delayQueue, same);
    std::erase_if(rdyQueue, same);
    return delayQueue.size() + rdyQueue.size() != before;
}

quint32 TVmrOneShotList::moveDue()
{
    const quint32 e = delayCtr.elapsed();
    while (!delayQueue.empty() && delayQueue.front().msecDelay <= e) {
        rdyQueue.push_back(delayQueue.front());
        delayQueue.pop_front();
    }
    return e;
}

TVmrOneShot::TVmrOneShot(QObject *parent)
    : QObject(parent)
{
    timer.setSingleShot(true);
    // A coarse timer may be 5 % late, which is 3 s on a 60 s wait.
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, this, &TVmrOneShot::CheckTimer);
}

TVmrOneShot::~TVmrOneShot()
{
    // The application owns the instance as its child; with the pointer cleared, a later cancel
    // returns false instead of reaching a deleted object.
    if (theInstance == this)
        theInstance = nullptr;
}

TVmrOneShot *TVmrOneShot::instance()
{
    if (!theInstance) {
        QCoreApplication *app = QCoreApplication::instance();
        Q_ASSERT(app && QThread::currentThread() == app->thread());
        theInstance = new TVmrOneShot(app);
    }
    return theInstance;
}

TVmrOneShot *TVmrOneShot::existingInstance()
{
    return theInstance;
}

void TVmrOneShot::start(TVmrMethod method, quint32 msecDelay)
{
    TVmrOneShot *self = instance();
    self->schedule(method, msecDelay);
    self->setDelayTimer(0);
}

bool TVmrOneShot::cancel(TVmrMethod method)
{
    return theInstance && theInstance->remove(method);
}

void TVmrOneShot::setDelayTimer(quint32 elapsed)
{
    if (delayQueue.empty())
        return;
    // Signed, so an overdue event goes negative and is raised to 1 ms. A delay of 150000 ms is
    // slept as 60000, 60000 and 30000.
    const qint64 t = qint64(delayQueue.front().msecDelay) - elapsed;
    timer.start(int(std::clamp<qint64>(t, 1, maxTimerInterval)));
}

void TVmrOneShot::CheckTimer()
{
    timer.stop();
    moveDue();
    // One event at a time: a callback may cancel ready events or fire the timer in a nested loop.
    while (!rdyQueue.empty()) {
        const TVmrMethod method = rdyQueue.front().method;
        rdyQueue.pop_front();
        method();
    }
    // Measured again: a callback that started a one-shot has restarted the counter.
    setDelayTimer(delayCtr.elapsed());
}

void TThreadContextOneShot::CheckTimer()
{
    moveDue();
    while (!rdyQueue.empty()) {
        // Taken from the back: with A due at 10 ms and B at 20 ms, a late poll calls B before A.
        const TVmrMethod method = rdyQueue.back().method;
        rdyQueue.pop_back();
        method();
    }
}

int TThreadContextOneShot::msecUntilNext() const
{
    if (!rdyQueue.empty())
        return 0;
    if (delayQueue.empty())
        return -1;
    const quint32 e = delayCtr.elapsed();
    const quint32 due = delayQueue.front().msecDelay;
    return due > e ? int(due - e) : 0;
}
