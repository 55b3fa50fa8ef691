#pragma once
// Observers of a component's changes: a subject calls ObserverNotify for every change code that the
// observer subscribed to. Codes are one byte; a code above 255 is never subscribed.
#include <QObject>
#include <QVariant>
#include <bitset>

using TMessageSet = std::bitset<256>;

inline bool messageSetContains(const TMessageSet &set, int code)
{
    return code >= 0 && code < int(set.size()) && set.test(size_t(code));
}

class iObserver
{
public:
    virtual ~iObserver() = default;
    virtual void ObserverNotify(QObject *sender, int code, const QVariant &data) = 0;
    virtual TMessageSet GetSubscribedMessages() const = 0;
};

class iSubject
{
public:
    virtual ~iSubject() = default;
    virtual void Subscribe(iObserver *observer) = 0;
    virtual void UnSubscribe(iObserver *observer) = 0;
    virtual void NotifySubscribers(QObject *sender, int code, const QVariant &data) = 0;
};

// The observer list of a subject. An observer is held once; notification runs from the last
// observer to the first, so one that unsubscribes itself (or an earlier one) while being told is
// safe.
class TObserverList
{
public:
    void add(iObserver *observer);
    void remove(iObserver *observer);
    void clear() { m_observers.clear(); }
    bool contains(iObserver *observer) const { return m_observers.contains(observer); }
    qsizetype size() const { return m_observers.size(); }
    void notify(QObject *sender, int code, const QVariant &data);

private:
    QList<iObserver *> m_observers;
};
