/*
 * Holds non-null observers without duplicates and passes a change code to those whose subscription
 * contains it.
 */
#include "messaging/core/Observer.h"

void TObserverList::add(iObserver *observer)
{
    if (observer && !m_observers.contains(observer))
        m_observers.append(observer);
}

void TObserverList::remove(iObserver *observer)
{
    m_observers.removeAll(observer);
}

void TObserverList::notify(QObject *sender, int code, const QVariant &data)
{
    for (qsizetype i = m_observers.size() - 1; i >= 0; --i) {
        // One notification may remove several observers: if four shrink to one at index 3, indexes
        // 2 and 1 are skipped.
        if (i >= m_observers.size())
            continue;
        iObserver *observer = m_observers.at(i);
        if (messageSetContains(observer->GetSubscribedMessages(), code))
            observer->ObserverNotify(sender, code, data);
    }
}
