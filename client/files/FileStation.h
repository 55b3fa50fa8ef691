#pragma once
// One station with a file system as the file manager sees it: its device session, the devices
// and files of its last files list, and the transfers running on it. Everything the session
// receives goes to the owner.
#include "client/files/FileManager.h"
#include "messaging/proxies/VmrTessaroDeviceProxy.h"

#include <QSaveFile>

class TFileManager::TStation : public TVmrTessaroDeviceProxy
{
public:
    TStation(
        TFileManager *owner, TVmrTessaroProxy *server, const QString &name, TDeviceTypeId type);

    // A retrieval into a local file: the temporary file that replaces the target once the last
    // fragment is in.
    struct TFileReceive
    {
        QString FFileName;
        std::unique_ptr<QSaveFile> FData;
        bool cancelled = false;
    };

    TFileManager *MyOwner;
    QString FName;
    TDeviceTypeId FStnType;
    bool FHasClosed = false;
    QStringList DeviceList;
    // In list order; a file is found by its device and its name.
    QList<TFile> FileList;
    // Retrievals to disk by transaction.
    std::map<quint32, TFileReceive> ReceivingFiles;
    quint32 sendingTransNum = 0;
    // The retrieval into memory and its transaction.
    std::unique_ptr<QBuffer> calFile;
    quint32 calTransNum = 0;

    const TFile *findFile(const QString &device, const QString &file) const;

    void FilesEnumerateAck(quint32 tran, quint32 outcome, TVmrMsg *msg) override;
    void FileSendAck(quint32 tran, quint32 outcome) override;
    void FileSendStatusNotification(quint32 tran, quint32 outcome, TVmrMsg *msg) override;
    void FileReceiveAck(quint32 tran, quint32 outcome, TVmrMsg *msg) override;
    void FileControlAck(quint32 tran, quint32 outcome) override;
    void DeviceAnnounceAccessLevel(quint32 level) override;
    void VmrMsgWasNotHandled(TVmrMsg *msg) override;
    void MessageRejectedNotification(
        quint32 code, const QString &reason, TVmrMsg *rejected) override;
    void SessionClosedNotification(quint32 code, const QString &reason) override;
};
