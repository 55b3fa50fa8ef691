/*
 * All methods share one 8-byte block holding two window ids. The first start must claim before it
 * publishes; a later start's failed claim leaves an existing block mapped, and
 * activateFirstInstance reads the ids from there.
 */
#include "platform/SingleInstance.h"

#include "platform/LocalWindowChannel.h"

#include <cstring>

TSingleInstance::TSingleInstance(const QString &blockName)
    : FName(blockName)
{
}

bool TSingleInstance::claim()
{
    if (block.open(FName, BlockSize))
        return false;
    // Two starts at once both miss the block; only one of them becomes its owner.
    return block.create(FName, BlockSize) && block.isOwner();
}

quint32 TSingleInstance::word(int index) const
{
    if (!block.isMapped())
        return 0;
    quint32 value = 0;
    std::memcpy(&value, static_cast<const char *>(block.data()) + index * 4, sizeof value);
    return value;
}

void TSingleInstance::publish(quint32 applicationWindow, quint32 mainWindow)
{
    if (!block.isMapped())
        return;
    char *data = static_cast<char *>(block.data());
    std::memcpy(data, &applicationWindow, sizeof applicationWindow);
    std::memcpy(data + 4, &mainWindow, sizeof mainWindow);
}

bool TSingleInstance::activateFirstInstance() const
{
    const quint32 application = applicationWindow();
    const quint32 main = mainWindow();
    // A zero id means that the block is not mapped or that its owner has not published yet, since
    // a new owner starts from zeroed content.
    if (application == 0 || main == 0)
        return false;
    LocalWindowChannel::request(application, LocalWindowChannel::Restore);
    return LocalWindowChannel::request(main, LocalWindowChannel::Raise);
}
