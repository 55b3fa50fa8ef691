#pragma once
// One-shots: a method called once after a number of milliseconds.
//
// TVmrOneShot is the process-wide list of the user-interface thread, driven by one QTimer that is
// armed for the earliest event (and at least every 60 s, so long delays survive clock drift).
// TThreadContextOneShot is the same list for a worker thread that calls CheckTimer() when it wakes
// and sleeps no longer than msecUntilNext().
// Both lists own their events; an event is gone once it fired or was cancelled.
#include "messaging/core/VmrCounter.h"

#include <QObject>
#include <QTimer>
#include <deque>

// A callback as (code, object). Two callbacks are the same when both parts match, which is what
// cancel() relies on: TVmrMethod::of<&TController::Connect>(this) names one method of one object.
struct TVmrMethod
{
    void (*code)(void *) = nullptr;
    void *object = nullptr;

    template<auto Method, class T> static TVmrMethod of(T *object)
    {
        return {&thunk<Method, T>, object};
    }
    void operator()() const { code(object); }
    bool operator==(const TVmrMethod &) const = default;

private:
    template<auto Method, class T> static void thunk(void *object)
    {
        (static_cast<T *>(object)->*Method)();
    }
};

// The ordered list both services share. Delays count from the list's last counter reset.
class TVmrOneShotList
{
public:
    TVmrOneShotList();
    int pendingCount() const { return int(delayQueue.size()); }

protected:
    struct TVmrOneShotEvent
    {
        TVmrMethod method;
        quint32 msecDelay;
    };

    // An event goes after the events due at the same time, so equal delays fire in start order.
    void schedule(TVmrMethod method, quint32 msecDelay);
    // Removes pending and not yet fired ready events of the method; true when any was removed.
    bool remove(TVmrMethod method);
    // Moves the events due by now to rdyQueue; returns the milliseconds since the last reset.
    quint32 moveDue();

    std::deque<TVmrOneShotEvent> delayQueue;
    std::deque<TVmrOneShotEvent> rdyQueue;
    TVmrCounter delayCtr;
};

class TVmrOneShot : public QObject, private TVmrOneShotList
{
    Q_OBJECT
public:
    // The process-wide instance lives from the first start() until the application object dies.
    static void start(TVmrMethod method, quint32 msecDelay);
    // False when nothing was pending for the method, or the instance does not exist.
    static bool cancel(TVmrMethod method);
    static TVmrOneShot *instance();
    static TVmrOneShot *existingInstance();

    // What the timer calls: fires every due event in order, then re-arms for the next one.
    void CheckTimer();
    bool timerActive() const { return timer.isActive(); }
    int timerInterval() const { return timer.interval(); }
    using TVmrOneShotList::pendingCount;

private:
    explicit TVmrOneShot(QObject *parent);
    ~TVmrOneShot() override;
    void setDelayTimer(quint32 elapsed);

    QTimer timer;
};

// Owned and polled by one worker thread; no lock, no Qt.
class TThreadContextOneShot : private TVmrOneShotList
{
public:
    void start(TVmrMethod method, quint32 msecDelay) { schedule(method, msecDelay); }
    bool cancel(TVmrMethod method) { return remove(method); }
    // Fires what is due, the last one moved first.
    void CheckTimer();
    // Milliseconds until the next event is due (0: due now), or -1 when none is pending.
    int msecUntilNext() const;
    using TVmrOneShotList::pendingCount;
};
