/*
 * Runs file operations on dataloggers through one session object per station, and turns the
 * answers into events. A network map fills the station list; each operation then looks its station
 * up by name, takes a transaction number and sends a command. The answers come back from the
 * sessions into the private handlers, which match them by that number to the records kept when the
 * command was sent. File data arrives in fragments, each of which must be answered before the next
 * one comes. Files lists replace a station's cached devices and files, which the query methods
 * read without asking the server.
 */
#include "client/files/FileManager.h"

#include "client/files/FileStation.h"
#include "client/netmap/NetmapDeviceList.h"
#include "client/station/SendLimit.h"
#include "messaging/core/VmrAsynchronous.h"
#include "messaging/proxies/VmrTessaroProxy.h"
#include "messaging/wire/VmrMsg.h"
#include "messaging/wire/WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

constexpr quint32 FragmentSize = 2048;
// The arguments reported for an acknowledgement of a command this component did not send.
constexpr quint32 UnknownCommand = 99999;

// Attribute ids of the files list.
enum : qint32 {
    AttrRunNow = 1,
    AttrRunOnStart,
    AttrReadOnly,
    AttrSize,
    AttrLastUpdate,
    AttrPaused
};

// Reads one file's attributes into it; the file running or paused becomes the running program.
void readAttributes(TVmrMsg &msg, TFileManager::TFile &file, QString &running)
{
    // The count comes from the message, so the loop also stops at an overrun; a damaged count
    // cannot keep it turning over missing data.
    const qint32 count = msg.readInt4();
    for (qint32 i = 0; i < count && !msg.overrun(); ++i) {
        const qint32 id = msg.readInt4();
        const qint32 size = msg.readInt4();
        TFileAttributes &a = file.attributes;
        switch (id) {
        case AttrRunNow:
            a.RunNow = msg.readBool();
            // A false flag does not clear the name, since another file of the list may have set
            // it. If several are flagged, the last one listed stays.
            if (a.RunNow)
                running = file.Fname;
            break;
        case AttrRunOnStart:
            a.RunOnStart = msg.readBool();
            break;
        case AttrReadOnly:
            a.ReadOnly = msg.readBool();
            // Notes that the list carried the attribute at all, whichever value it had.
            file.FReadOnlyAttribute = true;
            break;
        case AttrSize:
            a.FileSize = msg.readInt4();
            break;
        case AttrLastUpdate:
            a.LastUpdate = msg.readAsciiString();
            break;
        case AttrPaused:
            a.Paused = msg.readBool();
            if (a.Paused)
                running = file.Fname;
            break;
        // A negative size asks for one byte more than is left, a read that cannot be met, instead
        // of going on from a wrong position.
        default:
            // A newer server's attribute: skipped by its size.
            msg.readRaw(size < 0 ? msg.remaining() + 1 : size);
        }
    }
}

} // namespace

TFileManager::TFileManager(QObject *owner)
    : TVmrClientBase(owner)
{
}

TFileManager::~TFileManager() = default;

// The pointer belongs to StationList and must not be kept: the next network map may remove the
// station. Null for an unknown name.
TFileManager::TStation *TFileManager::find(const QString &station) const
{
    for (const auto &entry : StationList)
        if (entry->FName.compare(station, Qt::CaseInsensitive) == 0)
            return entry.get();
    return nullptr;
}

bool TFileManager::UpdateFilesList(const QString &station)
{
    TStation *entry = find(station);
    if (!entry)
        return false;
    entry->FilesEnumerateCmd(GetTransNum());
    return true;
}

QString TFileManager::GetDeviceList(const QString &station) const
{
    const TStation *entry = find(station);
    return entry ? entry->DeviceList.join(QLatin1String("\r\n")) : QString();
}

QString TFileManager::GetFileList(const QString &station, const QString &device) const
{
    const TStation *entry = find(station);
    QStringList names;
    if (entry)
        for (const TFile &file : entry->FileList)
            if (file.FDevice == device)
                names.append(file.Fname);
    return names.join(QLatin1String("\r\n"));
}

bool TFileManager::GetFileAttributes(const QString &station, const QString &device,
    const QString &file, TFileAttributes &attributes) const
{
    const TStation *entry = find(station);
    if (!entry)
        return false;
    if (const TFile *listed = entry->findFile(device, file))
        attributes = listed->attributes;
    return true;
}

qint32 TFileManager::GetFileSize(
    const QString &station, const QString &device, const QString &file) const
{
    // 0 stands for an unknown station and an unlisted file as well as for an empty file.
    const TStation *entry = find(station);
    const TFile *listed = entry ? entry->findFile(device, file) : nullptr;
    return listed ? listed->attributes.FileSize : 0;
}

std::optional<qint64> TFileManager::GetFreeBytes(
    const QString &station, const QString &device) const
{
    const TStation *entry = find(station);
    const TFile *own = entry ? entry->findFile(device, QString()) : nullptr;
    return own ? std::optional<qint64>(own->attributes.FileSize) : std::nullopt;
}

bool TFileManager::HasCard(const QString &station) const
{
    const TStation *entry = find(station);
    if (!entry)
        return false;
    // Goes by the cached device list that filesListed fills; nothing is asked of the logger.
    for (const char *card : {"CRD", "P4A", "P4B"})
        if (entry->DeviceList.contains(QLatin1String(card), Qt::CaseInsensitive))
            return true;
    return false;
}

bool TFileManager::SendFile(const QString &station, const QString &device, const QString &localPath)
{
    sendTransNum = GetTransNum();
    TStation *entry = find(station);
    if (!entry)
        return false;
    // From here on failures go to OnError and the result is still true; false is kept for an
    // unknown station.
    if (!QFileInfo::exists(localPath)) {
        OnError(this, ecMissingFile,
            QStringLiteral("The specified file, \"%1\", does not exist").arg(localPath));
        return true;
    }
    // The one byte beyond MaxSize matters: a larger file then yields a size above the limit, where
    // a read of exactly MaxSize bytes would pass for a file that fits.
    QFile file(localPath);
    // No more than the server takes is read: the file may grow meanwhile.
    const QByteArray contents
        = file.open(QIODevice::ReadOnly) ? file.read(WholeFile::MaxSize + 1) : QByteArray();
    // Catches a read that failed part way as well as a failed open; otherwise a truncated file
    // would be sent as if it were complete.
    if (!file.isOpen() || file.error() != QFile::NoError) {
        OnError(this, ecFileOpenFailed,
            QStringLiteral("Failed to open the file \"%1\"").arg(localPath));
        return true;
    }
    if (const QString refusal = SendLimit::refusal(contents.size()); !refusal.isEmpty()) {
        OnError(this, ecFileTooLarge, refusal);
        return true;
    }
    // Set before the command goes out, so that CancelSend and sendStatus can recognise this send
    // by its number.
    entry->sendingTransNum = sendTransNum;
    TVmrStream stream;
    stream.appendByteArray(contents);
    entry->FileSendCmd(
        sendTransNum, false, stream, true, device, QFileInfo(localPath).fileName(), false, false);
    return true;
}

bool TFileManager::CancelSend(const QString &station)
{
    TStation *entry = find(station);
    if (!entry)
        return false;
    // 0 means that no send is under way; there is then nothing to cancel, and the call still
    // returns true.
    if (entry->sendingTransNum != 0)
        entry->FileSendCmd(entry->sendingTransNum, true);
    return true;
}

bool TFileManager::RetrieveFile(
    const QString &station, const QString &device, const QString &localPath, const QString &file)
{
    TStation *entry = find(station);
    if (!entry)
        return false;
    // Lifts an earlier SetRecieveFile(false), which would otherwise cancel this retrieval at its
    // first fragment.
    FRecieveFile = true;
    // Drops the file held in memory, so a pointer from GetMemoryFile is dead after this. With the
    // number at 0, late fragments of that retrieval match nothing and are answered with a cancel.
    entry->calFile.reset();
    entry->calTransNum = 0;
    // The listed text is preferred because it need not have a device part: a file listed as
    // "data.dat" is filed under CPU but must be asked for as "data.dat", not "CPU:data.dat".
    const TFile *listed = entry->findFile(device, file);
    const QString loggerName = listed ? listed->FOrginalName : device + QLatin1Char(':') + file;
    const quint32 tran = GetTransNum();
    // Recorded before the command so that the first fragment finds its target. The file is not
    // opened yet; a path that cannot be written shows up only when data arrives.
    entry->ReceivingFiles[tran] = {localPath, std::make_unique<QSaveFile>(localPath)};
    entry->FileReceiveCmd(tran, loggerName, FragmentSize);
    return true;
}

bool TFileManager::CancelRetrieve(const QString &station, const QString &localPath)
{
    TStation *entry = find(station);
    if (!entry)
        return false;
    // Only marks the records; fragment sends the actual cancel when the next data comes in.
    for (auto &[tran, receive] : entry->ReceivingFiles)
        if (receive.FFileName == localPath)
            receive.cancelled = true;
    return true;
}

bool TFileManager::RetrieveFileToMemory(
    const QString &station, const QString &device, const QString &file)
{
    TStation *entry = find(station);
    if (!entry)
        return false;
    // Replaces the buffer of an earlier retrieval, which invalidates pointers to it. GetMemoryFile
    // hands out the new one at once, while it is still filling, and the writes leave its position
    // at the end, so a reader has to seek back to the start.
    entry->calFile = std::make_unique<QBuffer>();
    entry->calFile->open(QIODevice::ReadWrite);
    entry->calTransNum = GetTransNum();
    const TFile *listed = entry->findFile(device, file);
    entry->FileReceiveCmd(entry->calTransNum,
        listed ? listed->FOrginalName : device + QLatin1Char(':') + file, FragmentSize);
    return true;
}

QBuffer *TFileManager::GetMemoryFile(const QString &station) const
{
    const TStation *entry = find(station);
    return entry ? entry->calFile.get() : nullptr;
}

bool TFileManager::DeleteFile(const QString &station, const QString &device, const QString &file)
{
    TStation *entry = find(station);
    if (!entry)
        return false;
    fileControl(*entry, fcDelete, device + QLatin1Char(':') + file);
    return true;
}

bool TFileManager::ChangeFileAttribute(
    const QString &station, const QString &device, const QString &file, quint32 code)
{
    TStation *entry = find(station);
    if (!entry)
        return false;
    // Without both a device and a file the command carries no arguments at all, rather than a lone
    // colon or half a name.
    fileControl(*entry, code,
        device.isEmpty() || file.isEmpty() ? QString() : device + QLatin1Char(':') + file);
    return true;
}

bool TFileManager::FormatDevice(const QString &station, const QString &device)
{
    TStation *entry = find(station);
    if (!entry)
        return false;
    fileControl(*entry, fcFormat, device);
    return true;
}

bool TFileManager::StopProgram(const QString &station, int action)
{
    TStation *entry = find(station);
    if (!entry)
        return false;
    // Any action other than 8 is sent as a plain stop, 7.
    fileControl(*entry, action == int(fcStopAndClear) ? fcStopAndClear : fcStop, QString());
    return true;
}

bool TFileManager::PauseProgram(const QString &station, bool pause)
{
    TStation *entry = find(station);
    if (!entry)
        return false;
    fileControl(*entry, pause ? fcPause : fcResume, QString());
    return true;
}

QString TFileManager::Stations() const
{
    QStringList names;
    for (const auto &entry : StationList)
        names.append(entry->FName);
    return names.join(QLatin1String("\r\n"));
}

// The answer brings back only the number and an outcome, so code and arguments are remembered here
// for fileControlAnswered to pick and fill its event. The record goes in before the command is
// sent.
void TFileManager::fileControl(TStation &station, quint32 code, const QString &arguments)
{
    const quint32 tran = GetTransNum();
    AttributeTransList.append({tran, code, arguments});
    station.FileControlCmd(tran, code, arguments);
}

// StationList starts out empty, and operations find no station until the map requested here has
// arrived.
void TFileManager::LogOnAck(quint32, bool, bool)
{
    Server()->EnumerateNetworkMapCmd();
}

// Leaves a null pointer in the list slot. The caller must erase the slot straight away, because
// find dereferences every entry.
void TFileManager::freeStation(std::unique_ptr<TStation> &station)
{
    // A station session may go from inside one of its own events.
    AsynchronousFree(station.release());
}

bool TFileManager::KeepsFilesOf(TDeviceTypeId type)
{
    return TTessaroDevice::IsTxl5Logger(type) || TTessaroDevice::IsZorvikLogger(type);
}

// Brings StationList in line with the map in three steps: drop closed sessions, add the loggers
// that are missing, drop those no longer named. Closed sessions go first so that a logger still in
// the map gets a fresh session in the second step instead of being found and skipped.
void TFileManager::NetworkMapNotification(TVmrMsg *msg)
{
    // Runs from the back, so that an erase shifts only entries already looked at.
    for (qsizetype i = qsizetype(StationList.size()) - 1; i >= 0; --i)
        if (StationList[size_t(i)]->FHasClosed) {
            freeStation(StationList[size_t(i)]);
            StationList.erase(StationList.begin() + i);
        }
    TNetmapDeviceList map;
    const bool wellFormed = map.ReadFromMessage(*msg);
    QStringList taken;
    for (int i = 0; i < map.Count(); ++i) {
        const TNetMapDevice &device = *map.GetItem(i);
        if (!KeepsFilesOf(device.DeviceType))
            continue;
        // Noted before the lookup, since stations that already have a session must also survive
        // the last step.
        taken.append(device.name);
        if (find(device.name))
            continue;
        // A session that cannot be made is reported and left out of the list; the remaining
        // devices still get theirs.
        try {
            StationList.push_back(
                std::make_unique<TStation>(this, Server(), device.name, device.DeviceType));
        } catch (const ELgrDeviceProxy &error) {
            OnError(this, ecNotHandled, error.message());
        }
    }
    for (qsizetype i = qsizetype(StationList.size()) - 1; i >= 0; --i)
        if (!taken.contains(StationList[size_t(i)]->FName, Qt::CaseInsensitive)) {
            freeStation(StationList[size_t(i)]);
            StationList.erase(StationList.begin() + i);
        }
    if (!wellFormed)
        notAtEnd(msg, "NetworkMapNotification");
    // Raised last, when the list is settled, so a handler that calls Stations sees the new state.
    OnMapChanged(this);
}

void TFileManager::filesListed(TStation &station, quint32 outcome, TVmrMsg *msg)
{
    // One name serves the whole component, not each station, and it is cleared even when the list
    // was refused.
    FRunningProgram.clear();
    // Only outcome 1 replaces the cached lists; after any other the previous ones stay in use.
    if (outcome == 1) {
        station.DeviceList.clear();
        station.FileList.clear();
        const qint32 count = msg->readInt4();
        for (qint32 i = 0; i < count && !msg->overrun(); ++i) {
            TFile file;
            file.FOrginalName = msg->readAsciiString();
            // "CRD:data.dat" splits into device CRD and name data.dat. A text with no colon, or
            // with nothing before it, is filed under CPU; "CPU:" gives the empty name under which
            // GetFreeBytes looks.
            const qsizetype colon = file.FOrginalName.indexOf(QLatin1Char(':'));
            file.FDevice = colon < 0 ? QString() : file.FOrginalName.left(colon);
            file.Fname = colon < 0 ? file.FOrginalName : file.FOrginalName.mid(colon + 1);
            if (file.FDevice.isEmpty())
                file.FDevice = QStringLiteral("CPU");
            if (!station.DeviceList.contains(file.FDevice, Qt::CaseInsensitive))
                station.DeviceList.append(file.FDevice);
            readAttributes(*msg, file, FRunningProgram);
            // An entry cut short by the end of the message is not kept, as its attributes would be
            // incomplete.
            if (!msg->overrun())
                station.FileList.append(file);
        }
    } else {
        // Skips whatever a refused list carries, so that the check below does not report it as
        // unread.
        msg->setPosition(msg->size());
    }
    // A copy, so that the event's text holds even if a handler causes the station to go.
    const QString name = station.FName;
    const bool wellFormed = msg->allRead();
    if (!wellFormed)
        notAtEnd(msg, "FilesEnumerateAck");
    OnFilesUpdated(this, name, int(outcome));
}

void TFileManager::sendStatus(TStation &station, quint32 tran, quint32 outcome, TVmrMsg *msg)
{
    const qint32 bytes = msg->readInt4();
    const QString name = station.FName;
    const bool wellFormed = msg->allRead();
    // The list is refreshed after a completed send.
    if (outcome == 1)
        station.FilesEnumerateCmd(tran);
    // Outcome 2 means the send is still going on. The number is compared because a later SendFile
    // may have replaced it, and the end of the older send must not make the newer one impossible
    // to cancel.
    if (outcome != 2 && tran == station.sendingTransNum)
        station.sendingTransNum = 0;
    OnFileSent(this, name, int(outcome), bytes);
    if (!wellFormed)
        notAtEnd(msg, "FileSendStatusNotification");
}

// Outcome 2 brings data with more to follow, 1 the last data, anything else a number and no data.
// While more is to follow, each path answers: false asks for the next fragment, true ends the
// transfer. With full fragments a 5000-byte file comes as 2048 and 2048 under outcome 2, then 904
// under outcome 1.
void TFileManager::fragment(TStation &station, quint32 tran, quint32 outcome, TVmrMsg *msg)
{
    const bool hasData = outcome == 1 || outcome == 2;
    const QByteArray data = hasData ? msg->readByteArray() : QByteArray();
    const qint32 length = hasData ? qint32(data.size()) : msg->readInt4();
    const QString name = station.FName;
    const bool more = outcome == 2;
    // Data from a malformed message is not written. The erase does nothing if the number is not
    // that of a disk retrieval, and OnFileReceived is not raised.
    if (!msg->allRead()) {
        if (more)
            station.FileReceiveContinueCmd(tran, true);
        station.ReceivingFiles.erase(tran);
        notAtEnd(msg, "FileReceiveAck");
        return;
    }
    int reported = int(outcome);
    const auto receive = station.ReceivingFiles.find(tran);
    if (receive != station.ReceivingFiles.end()) {
        TStation::TFileReceive &target = receive->second;
        // The mark is stored in the record, so a retrieval once caught by RecieveFile being false
        // stays cancelled even if the flag is set again before its next fragment.
        if (hasData && (target.cancelled || !FRecieveFile)) {
            // Nothing more of a cancelled retrieval reaches the disk.
            target.cancelled = true;
            // With more to come, the record stays until the message that ends the transfer. If
            // this was the last data there is nothing left to stop, and 7 is reported in place of
            // 1, because nothing was committed.
            if (more)
                station.FileReceiveContinueCmd(tran, true);
            else
                reported = 7;
        } else if (hasData) {
            QSaveFile &file = *target.FData;
            // The order counts: open on the first fragment only, write, and commit after the last.
            // Until the commit the target file is unchanged.
            if ((!file.isOpen() && !file.open(QIODevice::WriteOnly))
                || file.write(data) != data.size() || (!more && !file.commit())) {
                // The text is built before the erase, which destroys both the file and the name it
                // is made from.
                const QString error = QStringLiteral("Failed to open the file %1: %2")
                                          .arg(target.FFileName, file.errorString());
                if (more)
                    station.FileReceiveContinueCmd(tran, true);
                station.ReceivingFiles.erase(receive);
                OnError(this, ecFileOpenFailed, error);
                return;
            }
            if (more)
                station.FileReceiveContinueCmd(tran, false);
        }
        // An uncommitted temporary file goes with its record; the target stays as it was.
        if (!more)
            station.ReceivingFiles.erase(receive);
    } else if (tran == station.calTransNum && station.calFile) {
        if (hasData)
            station.calFile->write(data);
        // Only the number is cleared at the end; the buffer stays for GetMemoryFile.
        if (more)
            station.FileReceiveContinueCmd(tran, false);
        else
            station.calTransNum = 0;
    } else if (more) {
        // No one waits for this data, for instance after RetrieveFile gave up a retrieval into
        // memory, so the server is told to stop.
        station.FileReceiveContinueCmd(tran, true);
    }
    // Raised for every fragment, not just the last. The length is that of this fragment, so a
    // handler showing progress has to add them up.
    OnFileReceived(this, name, reported, length);
}

void TFileManager::fileControlAnswered(TStation &station, quint32 tran, quint32 outcome)
{
    // Used when no record matches: its code falls to the default case and is reported as an
    // attribute change with empty arguments.
    TAttributeRec record {0, UnknownCommand, QString()};
    const auto found = std::find_if(AttributeTransList.begin(), AttributeTransList.end(),
        [tran](const TAttributeRec &r) { return r.tran == tran; });
    // Copied and removed before the event, so each record answers once and a handler may send
    // further commands, which append to the same list.
    if (found != AttributeTransList.end()) {
        record = *found;
        AttributeTransList.erase(found);
    }
    const QString name = station.FName;
    // The code picks the event, not the method that sent it: code 4 given to ChangeFileAttribute
    // is answered through OnFileDeleted. Pause and resume have no event of their own and end in
    // the default case.
    switch (record.code) {
    case fcDelete:
        OnFileDeleted(this, name, record.arguments, int(outcome));
        break;
    case fcFormat:
        OnDiscFormated(this, record.arguments, int(outcome));
        break;
    case fcStop:
    case fcStopAndClear:
        OnProgramStopped(this, int(outcome));
        break;
    default:
        OnAttributesChanged(this, name, record.arguments, int(outcome));
    }
}

void TFileManager::notAtEnd(TVmrMsg *msg, const char *handler)
{
    reportNotAtEnd(ecNotAtEnd, handler, msg);
}

void TFileManager::AnnounceAccessLevel(quint32 level)
{
    OnAnnounceAccessLevel(this, level);
}

void TFileManager::MessageRejectedNotification(TVmrMsg *, quint32, const QString &text)
{
    OnError(this, ecMessageRejected, text);
}

void TFileManager::VmrMsgWasNotHandled(TVmrMsg *)
{
    OnError(this, ecNotHandled,
        QStringLiteral("The server could not handle a message from the client."));
}

// Rejections met by a station session share OnError and its code with those of the component
// itself; the text does not name the station.
void TFileManager::stationRejected(quint32 code, const QString &reason)
{
    OnError(this, ecMessageRejected,
        QStringLiteral("Message rejected! %1: Reason code:%2").arg(reason).arg(code));
}

void TFileManager::stationNotHandled()
{
    OnError(this, ecNotHandled, QStringLiteral("The Vmr message was not handled"));
}
