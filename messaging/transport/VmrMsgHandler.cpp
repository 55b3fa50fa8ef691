#include "messaging/transport/VmrMsgHandler.h"

TVmrMsgHandler::~TVmrMsgHandler()
{
    FlushVmrAsynchronousMessagesFor(this);
}

void TVmrMsgHandler::receive(TVmrObject *obj)
{
    receiveMsg(static_cast<TVmrMsg *>(obj));
}

void TVmrMsgHandler::receiveMsg(TVmrMsg *msg)
{
    if (!HandleVmrMsg(msg))
        VmrMsgWasNotHandled(msg);
    msg->release();
}

bool TVmrMsgHandler::HandleVmrMsg(TVmrMsg *)
{
    return false;
}

void TVmrMsgHandler::VmrMsgWasNotHandled(TVmrMsg *) { }

TVmrMsg *TVmrMsgHandler::rebuildRejected(TVmrMsg *notification, quint32 &reason)
{
    reason = notification->readUInt4();
    notification->readUInt4(); // length of the rejected message
    notification->readUInt4(); // its session number
    const quint32 type = notification->readUInt4();
    // The rebuilt body is the whole notification (reason and header included), as every reader
    // of a rejection (the network map's trace among them) has always seen it.
    notification->setPosition(notification->size());
    return TVmrMsg::createMsg(type, notification->sesNbr, notification->data());
}
