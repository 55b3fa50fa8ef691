#include "generator-ui/SingleInstance.h"

TSingleInstance::Outcome TSingleInstance::claim(const QString &name)
{
    // The block holds nothing: its owner's process id names the window channel.
    if (!m_block.create(name, 8))
        return Failed;
    if (m_block.isOwner())
        return First;
    const auto owner = quint32(m_block.ownerProcessId());
    m_block.close();
    return LocalWindowChannel::request(owner, LocalWindowChannel::Restore) ? RaisedOther
                                                                           : OtherNotAnswering;
}

void TSingleInstance::publish(QWidget *window)
{
    m_channel = std::make_unique<LocalWindowChannel>(window);
}
