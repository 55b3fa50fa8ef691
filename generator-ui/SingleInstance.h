#pragma once
// One running copy of a program per name. The first start claims a shared block of that name and
// publishes its window; a later start finds the block held by a live process, asks that
// process's window to come forward (restored when minimised) and is told to end. A block left by
// a crashed copy has no live owner, so it never locks the next start out.
#include "platform/LocalWindowChannel.h"
#include "platform/SharedBlock.h"

#include <memory>

class TSingleInstance
{
public:
    enum Outcome { First, RaisedOther, OtherNotAnswering, Failed };

    // First: this process holds the name now. Otherwise it should end: another copy holds the
    // name (and raised its window, or did not answer in time), or the block could not be made.
    Outcome claim(const QString &name);
    // Lets a later start bring this window forward.
    void publish(QWidget *window);

private:
    SharedBlock m_block;
    std::unique_ptr<LocalWindowChannel> m_channel;
};
