#pragma once
// The files that dataloggers with a file system keep on their storage devices ("CPU", "CRD",
// "USR" ...): list a station's devices and files with their attributes, send a local file to a
// device, retrieve a logger file into a local file or into memory, delete a file, change its run
// attributes, format a device, stop or pause the running program. Operations name the station
// by its network-map name and return false, sending nothing, for a name not in the list.
//
// A file is known by its device and its name together: two devices may hold the same name, and
// every device lists its free space under an empty name. A retrieval writes into a temporary
// file beside the target, which replaces the target only once the last fragment is in; a failed
// or cancelled retrieval leaves the target as it was.
#include "messaging/server/VmrClientBase.h"
#include "messaging/wire/TessaroDevice.h"

#include <QBuffer>
#include <QList>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// What the files list says of one file.
struct TFileAttributes
{
    bool RunNow = false;
    bool RunOnStart = false;
    bool ReadOnly = false;
    bool Paused = false;
    qint32 FileSize = 0;
    QString LastUpdate;
};

class TFileManager : public TVmrClientBase
{
    Q_OBJECT
public:
    // OnError codes.
    enum ErrorCode {
        ecFileOpenFailed = 0,
        ecMissingFile = 1,
        ecMessageRejected = 5,
        ecNotHandled = 6,
        ecNotAtEnd = 8,
        // Larger than the server takes; the text says so.
        ecFileTooLarge = 9,
    };
    // File-control commands the component sends itself.
    enum FileControl : quint32 {
        fcDelete = 4,
        fcFormat = 5,
        fcStop = 7,
        fcStopAndClear = 8,
        fcPause = 11,
        fcResume = 12,
    };

    class TStation;
    struct TFile
    {
        QString Fname;
        QString FDevice;
        TFileAttributes attributes;
        // The full listed text, device and file joined by a colon.
        QString FOrginalName;
        bool FReadOnlyAttribute = false;
    };

    explicit TFileManager(QObject *owner = nullptr);
    ~TFileManager() override;

    bool UpdateFilesList(const QString &station);
    // One device per line, empty when the station is unknown.
    QString GetDeviceList(const QString &station) const;
    // The names of the device's files, one per line.
    QString GetFileList(const QString &station, const QString &device) const;
    // Fills attributes from the listed file and leaves them untouched when the file is not
    // listed; false only for an unknown station.
    bool GetFileAttributes(const QString &station, const QString &device, const QString &file,
        TFileAttributes &attributes) const;
    qint32 GetFileSize(const QString &station, const QString &device, const QString &file) const;
    // The free bytes the device's own entry (the one without a file name) in the last files list
    // carries; none when the list has no such entry.
    std::optional<qint64> GetFreeBytes(const QString &station, const QString &device) const;
    bool HasCard(const QString &station) const;
    bool SendFile(const QString &station, const QString &device, const QString &localPath);
    bool CancelSend(const QString &station);
    bool RetrieveFile(const QString &station, const QString &device, const QString &localPath,
        const QString &file);
    // Ends the station's retrieval into that local file at its next fragment.
    bool CancelRetrieve(const QString &station, const QString &localPath);
    bool RetrieveFileToMemory(const QString &station, const QString &device, const QString &file);
    // The file the station's last retrieval into memory brought; none when unknown or never.
    QBuffer *GetMemoryFile(const QString &station) const;
    bool DeleteFile(const QString &station, const QString &device, const QString &file);
    bool ChangeFileAttribute(
        const QString &station, const QString &device, const QString &file, quint32 code);
    bool FormatDevice(const QString &station, const QString &device);
    bool StopProgram(const QString &station, int action);
    bool PauseProgram(const QString &station, bool pause);
    // One station per line.
    QString Stations() const;
    // The dataloggers of the map whose files the component keeps: those with a file system.
    static bool KeepsFilesOf(TDeviceTypeId type);

    // False cancels every disk retrieval of the component at its next fragment.
    bool RecieveFile() const { return FRecieveFile; }
    void SetRecieveFile(bool value) { FRecieveFile = value; }
    // The file that the last files list marked as running or paused.
    QString RunningProgram() const { return FRunningProgram; }

    TVmrEvent<QObject *, const QString &, int, int> OnFileSent;
    TVmrEvent<QObject *, const QString &, int, int> OnFileReceived;
    TVmrEvent<QObject *, const QString &, const QString &, int> OnFileDeleted;
    TVmrEvent<QObject *, const QString &, const QString &, int> OnAttributesChanged;
    // The first text is the device given to FormatDevice, not the station.
    TVmrEvent<QObject *, const QString &, int> OnDiscFormated;
    TVmrEvent<QObject *, const QString &, int> OnFilesUpdated;
    TVmrEvent<QObject *, int> OnProgramStopped;
    TVmrEvent<QObject *> OnMapChanged;
    TVmrEvent<QObject *, quint32> OnAnnounceAccessLevel;
    TVmrEvent<QObject *, const QString &, quint32> OnDeviceAccessLevel;

protected:
    void LogOnAck(quint32 tran, bool success, bool admin) override;
    void NetworkMapNotification(TVmrMsg *msg) override;
    void AnnounceAccessLevel(quint32 level) override;
    void MessageRejectedNotification(TVmrMsg *rejected, quint32 code, const QString &text) override;
    void VmrMsgWasNotHandled(TVmrMsg *msg) override;

private:
    friend class TStation;

    // A file-control command awaiting its acknowledgement.
    struct TAttributeRec
    {
        quint32 tran = 0;
        quint32 code = 0;
        QString arguments;
    };

    TStation *find(const QString &station) const;
    void freeStation(std::unique_ptr<TStation> &station);
    void fileControl(TStation &station, quint32 code, const QString &arguments);
    void notAtEnd(TVmrMsg *msg, const char *handler);

    // From the station sessions.
    void filesListed(TStation &station, quint32 outcome, TVmrMsg *msg);
    void sendStatus(TStation &station, quint32 tran, quint32 outcome, TVmrMsg *msg);
    void fragment(TStation &station, quint32 tran, quint32 outcome, TVmrMsg *msg);
    void fileControlAnswered(TStation &station, quint32 tran, quint32 outcome);
    void stationRejected(quint32 code, const QString &reason);
    void stationNotHandled();

    std::vector<std::unique_ptr<TStation>> StationList;
    QList<TAttributeRec> AttributeTransList;
    bool FRecieveFile = true;
    QString FRunningProgram;
    quint32 sendTransNum = 0;
};
