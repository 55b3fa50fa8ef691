/*
 * Passes what one station's device session receives on to the owning file manager. Answers about
 * lists, transfers and file control go to the owner's methods together with the station, whose
 * lists and running transfers they concern; a send acknowledgement, an access level and a closed
 * session are raised directly as the owner's events. Here only the closing of the session changes
 * the station's own state.
 */
#include "client/files/FileStation.h"

#include "messaging/wire/VmrMsg.h"

TFileManager::TStation::TStation(
    TFileManager *owner, TVmrTessaroProxy *server, const QString &name, TDeviceTypeId type)
    : TVmrTessaroDeviceProxy(server, name, type)
    , MyOwner(owner)
    , FName(name)
    , FStnType(type)
{
}

// The pointer leads into FileList, so it holds only until that list changes. The first match in
// list order wins.
const TFileManager::TFile *TFileManager::TStation::findFile(
    const QString &device, const QString &file) const
{
    for (const TFile &entry : FileList)
        if (entry.FDevice.compare(device, Qt::CaseInsensitive) == 0
            && entry.Fname.compare(file, Qt::CaseInsensitive) == 0)
            return &entry;
    return nullptr;
}

void TFileManager::TStation::FilesEnumerateAck(quint32, quint32 outcome, TVmrMsg *msg)
{
    MyOwner->filesListed(*this, outcome, msg);
}

// An outcome of 1 reaches the event as 7.
void TFileManager::TStation::FileSendAck(quint32, quint32 outcome)
{
    // Shifted so that the acknowledgement's outcomes do not collide with the status outcomes.
    MyOwner->OnFileSent(MyOwner, FName, int(outcome + 6), 0);
}

void TFileManager::TStation::FileSendStatusNotification(quint32 tran, quint32 outcome, TVmrMsg *msg)
{
    MyOwner->sendStatus(*this, tran, outcome, msg);
}

void TFileManager::TStation::FileReceiveAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
{
    MyOwner->fragment(*this, tran, outcome, msg);
}

void TFileManager::TStation::FileControlAck(quint32 tran, quint32 outcome)
{
    MyOwner->fileControlAnswered(*this, tran, outcome);
}

void TFileManager::TStation::DeviceAnnounceAccessLevel(quint32 level)
{
    MyOwner->OnDeviceAccessLevel(MyOwner, FName, level);
}

void TFileManager::TStation::VmrMsgWasNotHandled(TVmrMsg *)
{
    MyOwner->stationNotHandled();
}

void TFileManager::TStation::MessageRejectedNotification(
    quint32 code, const QString &reason, TVmrMsg *)
{
    MyOwner->stationRejected(code, reason);
}

void TFileManager::TStation::SessionClosedNotification(quint32 code, const QString &reason)
{
    // Set before the event, so a handler already finds the station marked as closed.
    FHasClosed = true;
    // Retrievals that cannot finish leave their targets as they were.
    ReceivingFiles.clear();
    MyOwner->OnSessionClosed(MyOwner, int(code), reason);
}
