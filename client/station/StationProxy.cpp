/*
 * Receives what the server says about one station and sorts it for the owner, TStationTools. An
 * answer's transaction number is compared with the one the owner stored here before sending the
 * request; on a match the owner decodes the message or an event is fired. A message body that is
 * not wanted is skipped by moving to its end, so that no bytes are left unread.
 */
#include "client/station/StationProxy.h"

#include "client/station/StationTools.h"
#include "messaging/core/Trace.h"
#include "messaging/wire/VmrMsg.h"

#include <QtEndian>

TStationProxy::TStationProxy(TStationTools *owner, TVmrTessaroProxy *server, const QString &name,
    TDeviceTypeId type, quint32 objId)
    : TVmrTessaroDeviceProxy(server, name, type)
    , myOwner(owner)
    , FName(name)
    , FDevType(type)
    , FObjId(objId)
{
}

// A stored 0 means that nothing has been asked yet, so an answer numbered 0 is refused as well.
// With 7 stored, 7 passes, while 6 from a request that has since been replaced is traced and
// dropped.
bool TStationProxy::holds(quint32 expected, quint32 tran, const char *answer) const
{
    if (expected != 0 && expected == tran)
        return true;
    trace(QStringLiteral("StationTools: %1 of %2 for transaction %3, which is not held; ignored")
              .arg(QLatin1String(answer), FName)
              .arg(tran));
    return false;
}

void TStationProxy::ManageCommResourceStartAck(quint32 tran, quint32 outcome)
{
    if (holds(FConnTransNum, tran, "ManageCommResourceStartAck"))
        myOwner->commResourceStarted(*this, outcome);
}

void TStationProxy::ManageCommResourceStoppedNotification(quint32 tran, quint32 outcome)
{
    if (holds(FConnTransNum, tran, "ManageCommResourceStoppedNotification"))
        myOwner->OnManageCommStopped(myOwner, int(outcome));
}

void TStationProxy::ClockCheckAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
{
    // The body of an answer that is not held must still be consumed, because clockAnswer, which
    // reads it otherwise, is not called.
    if (holds(FClockCheckNum, tran, "ClockCheckAck"))
        myOwner->clockAnswer(*this, outcome, msg, false);
    else
        msg->setPosition(msg->size());
}

void TStationProxy::ClockSetAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
{
    if (holds(FClockSetNum, tran, "ClockSetAck"))
        myOwner->clockAnswer(*this, outcome, msg, true);
    else
        msg->setPosition(msg->size());
}

void TStationProxy::ProgFileSendAck(quint32 tran, quint32 outcome)
{
    // Outcome 0: the send goes ahead and its status notifications tell the rest.
    if (holds(FProgTransNum, tran, "ProgFileSendAck") && outcome != 0)
        myOwner->OnFileSendFailed(myOwner, FName, int(outcome));
}

void TStationProxy::ProgFileSendStatusNotification(quint32 tran, quint32 outcome, TVmrMsg *msg)
{
    if (holds(FProgTransNum, tran, "ProgFileSendStatusNotification"))
        myOwner->sendStatus(*this, outcome, msg);
    else
        msg->setPosition(msg->size());
}

void TStationProxy::ProgFileSendExtendedStatusNotification(quint32 tran, quint32 value)
{
    if (holds(FProgTransNum, tran, "ProgFileSendExtendedStatusNotification"))
        myOwner->OnSendingUpdate(myOwner, FName, int(value), int(value));
}

// Other messages of the session can come through here too, so both the type and the leading number
// must match. The size test keeps the 4-byte read inside the message.
void TStationProxy::MsgWritten(const TVmrMsg &msg, qint64 written, qint64 whole)
{
    // The send's transaction number leads its message.
    if (msg.msgType == ProgramFileSendType && msg.size() >= 4 && FProgTransNum != 0
        && qFromBigEndian<quint32>(msg.data().constData()) == FProgTransNum)
        myOwner->programWritten(*this, written, whole);
}

void TStationProxy::ProgFileAssociateStartAck(quint32 tran, quint32 outcome)
{
    if (holds(FAssocTransNum, tran, "ProgFileAssociateStartAck"))
        myOwner->associateStarted(*this, tran, outcome);
}

// With the offset, an outcome of 1 in this step is told as 6.
void TStationProxy::ProgFileAssociateSendAck(quint32 tran, quint32 outcome)
{
    // The two steps' codes must not overlap: the second step's come five higher.
    if (holds(FAssocTransNum, tran, "ProgFileAssociateSendAck"))
        myOwner->OnFileAssociated(myOwner, FName, int(outcome + 5));
}

// Does without holds() because the number of a retrieval is kept in the owner's FRetrieval, not in
// this station; programFragment makes the check.
void TStationProxy::ProgFileReceiveAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
{
    myOwner->programFragment(*this, tran, outcome, msg);
}

void TStationProxy::GetLoggerTableDefinitionsAck(quint32 tran, quint32 outcome)
{
    if (holds(FTableDefsTransNum, tran, "GetLoggerTableDefinitionsAck"))
        myOwner->tableDefinitionsAnswer(*this, tran, outcome);
}

// Answers the setting change that follows a table definitions request. Both go out under one
// number, hence the same field.
void TStationProxy::SetSettingsAck(quint32 tran, TVmrMsg *msg)
{
    if (holds(FTableDefsTransNum, tran, "SetSettingsAck"))
        myOwner->tableDefinitionsSet(*this, msg);
    else
        msg->setPosition(msg->size());
}

void TStationProxy::SettingsEnumerateNotification(quint32 tran, TVmrMsg *msg)
{
    if (holds(FMonitorTransNum, tran, "SettingsEnumerateNotification"))
        myOwner->programSettings(*this, msg);
    else
        msg->setPosition(msg->size());
}

// Overrides are not followed here: the body is skipped and the owner hears nothing.
void TStationProxy::SettingsEnumerateOverrideNotification(quint32, TVmrMsg *msg)
{
    msg->setPosition(msg->size());
}

void TStationProxy::SettingsEnumerateOverrideStopNotification(quint32) { }

void TStationProxy::SettingsEnumerateStoppedNotification(quint32, quint32)
{
    // Lets startMonitoring begin a new enumeration; while the flag is set it returns without
    // sending.
    FMonitoringSettings = false;
}

void TStationProxy::DeviceAnnounceAccessLevel(quint32 level)
{
    myOwner->OnDeviceAccessLevel(myOwner, FName, level);
}

void TStationProxy::VmrMsgWasNotHandled(TVmrMsg *msg)
{
    msg->setPosition(msg->size());
    myOwner->OnError(myOwner, TStationTools::ecNotHandled,
        QStringLiteral("Vmr message was not handled for %1!").arg(FName));
}

void TStationProxy::MessageRejectedNotification(
    quint32 code, const QString &reason, TVmrMsg *rejected)
{
    // A link that the server refuses to start is what the main window acts on.
    const int error = rejected->msgType == 356 ? TStationTools::ecConnectionStartFailed
                                               : TStationTools::ecMessageRejected;
    myOwner->OnError(myOwner, error,
        QStringLiteral("Message rejected for %1! %2 Code:%3").arg(FName, reason).arg(code));
}

void TStationProxy::SessionClosedNotification(quint32, const QString &)
{
    // Only marks the station. ConnectToStation refuses it from now on, and the next network map
    // notification frees it, so the session is not deleted from inside this call.
    FHasBeenClosed = true;
}
