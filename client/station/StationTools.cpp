/*
 * Runs operations on stations: links, clocks, programs, table definitions and the watching of
 * program settings. A successful logon asks for the network map, and each map notification brings
 * StationList into line with it. A call that names a station stores a new transaction number in
 * its TStationProxy and sends a command; the proxy matches the answer to that number and calls
 * back here, where the result is decoded and told through an event. Retrieval differs: its state
 * is the single FRetrieval, shared by all stations.
 */
#include "client/station/StationTools.h"

#include "client/netmap/NetmapDeviceList.h"
#include "client/settings/DeviceSettingValues.h"
#include "client/settings/SettingsStream.h"
#include "client/station/SendLimit.h"
#include "messaging/core/Trace.h"
#include "messaging/core/VmrAsynchronous.h"
#include "messaging/proxies/VmrTessaroProxy.h"
#include "messaging/wire/VmrMsg.h"
#include "messaging/wire/WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

const QString kFileOpenError = QStringLiteral("File Open Error");

// The bytes of a program file; false when it cannot be read.
bool readProgram(const QString &path, QByteArray &program)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // readAll() returns what it got and has no failure result, so the error state is checked
    // afterwards to keep a partly read program from passing as whole.
    program = file.readAll();
    return file.error() == QFile::NoError;
}

} // namespace

TStationTools::TStationTools(QObject *owner)
    : TVmrClientBase(owner)
{
}

TStationTools::~TStationTools()
{
    // Destroys an uncommitted QSaveFile, which leaves its target as it was.
    FRetrieval = {};
}

// Case does not count, so S1 and s1 are one station. StationList keeps ownership, and a map
// notification can drop the station.
TStationProxy *TStationTools::find(const QString &station) const
{
    for (const auto &proxy : StationList)
        if (proxy->FName.compare(station, Qt::CaseInsensitive) == 0)
            return proxy.get();
    return nullptr;
}

// The result says only whether the station is known: a closed session also gives true, with the
// failure told through OnError. With verify, OnConnected waits for a clock check.
bool TStationTools::ConnectToStation(const QString &station, bool verify)
{
    TStationProxy *proxy = find(station);
    if (!proxy)
        return false;
    if (proxy->FHasBeenClosed || !proxy->isConnected()) {
        OnError(this, ecConnectionStartFailed,
            QStringLiteral("Connection start failed for %1! The station's session is closed.")
                .arg(proxy->FName));
        return true;
    }
    proxy->FVerifyConnection = verify;
    // Stored before the command goes out, because the answer is compared with it. A repeated call
    // replaces it, and answers to the earlier request are then ignored.
    proxy->FConnTransNum = GetTransNum();
    proxy->ManageCommResourceStartCmd(proxy->FConnTransNum, 0);
    return true;
}

bool TStationTools::DisconnectFromStation(const QString &station)
{
    TStationProxy *proxy = find(station);
    if (!proxy)
        return false;
    // Cleared so that a clock answer still on its way is not announced as a connection;
    // clockAnswer then reports it as an ordinary check.
    proxy->FPinging = false;
    proxy->ClockCheckStopCmd(proxy->FClockCheckNum);
    proxy->ManageCommResourceStopCmd(proxy->FConnTransNum);
    return true;
}

bool TStationTools::CheckClock(const QString &station)
{
    TStationProxy *proxy = find(station);
    if (!proxy)
        return false;
    proxy->FClockCheckNum = GetTransNum();
    proxy->ClockCheckCmd(proxy->FClockCheckNum);
    return true;
}

bool TStationTools::SetClock(const QString &station)
{
    TStationProxy *proxy = find(station);
    if (!proxy)
        return false;
    proxy->FClockSetNum = GetTransNum();
    proxy->ClockSetCmd(proxy->FClockSetNum);
    return true;
}

bool TStationTools::SendProgramToStation(const QString &station, const QString &fileName)
{
    TStationProxy *proxy = find(station);
    if (!proxy || !QFileInfo::exists(fileName))
        return false;
    QFile file(fileName);
    // No more than the server takes is read: the file may grow meanwhile.
    const QByteArray program
        = file.open(QIODevice::ReadOnly) ? file.read(WholeFile::MaxSize + 1) : QByteArray();
    if (!file.isOpen() || file.error() != QFile::NoError) {
        OnError(this, ecFileOpenError, kFileOpenError);
        return true;
    }
    // The read asked for one byte beyond the limit, which tells the cases apart: MaxSize bytes
    // pass, MaxSize + 1 means too large, and nothing is sent.
    if (const QString refusal = SendLimit::refusal(program.size()); !refusal.isEmpty()) {
        OnError(this, ecFileTooLarge, refusal);
        return true;
    }
    proxy->FProgTransNum = GetTransNum();
    proxy->FProgSize = program.size();
    // Left set by an earlier send, it would make programWritten drop the counts of this one.
    proxy->FProgServerCounts = false;
    proxy->ProgramFileSendCmd(
        proxy->FProgTransNum, true, program, false, QFileInfo(fileName).fileName(), 0, true);
    return true;
}

bool TStationTools::AssociateProgamWithStation(
    const QString &station, const QString &filePath, bool flag)
{
    TStationProxy *proxy = find(station);
    if (!proxy || !QFileInfo::exists(filePath))
        return false;
    // Only the path is kept now. associateStarted reads the file once the server agrees, so its
    // content at that moment is what goes out.
    proxy->FFileToAssociate = filePath;
    proxy->FAssocTransNum = GetTransNum();
    proxy->ProgramFileAssociateStartCmd(
        proxy->FAssocTransNum, QFileInfo(filePath).fileName(), flag);
    return true;
}

bool TStationTools::GetProgramFromStation(
    const QString &station, const QString &localFile, bool flag)
{
    TStationProxy *proxy = find(station);
    // One retrieval runs at a time over all stations, so false means an unknown station or a
    // retrieval still in progress.
    if (!proxy || FRetrieval.station)
        return false;
    FRetrieval.station = proxy;
    FRetrieval.tran = GetTransNum();
    // QSaveFile replaces the target only at commit(). It is opened when the first good fragment
    // arrives, so a refused retrieval touches no file.
    FRetrieval.file = std::make_unique<QSaveFile>(localFile);
    proxy->ProgramFileReceiveCmd(FRetrieval.tran, flag, 65535);
    return true;
}

bool TStationTools::UpdateTableDefs(const QString &station, quint32 option)
{
    TStationProxy *proxy = find(station);
    if (!proxy)
        return false;
    // Used again for the setting change in tableDefinitionsAnswer, so one number covers both
    // answers.
    proxy->FTableDefsTransNum = GetTransNum();
    proxy->GetLoggerTableDefinitionsCmd(proxy->FTableDefsTransNum, option);
    return true;
}

TDeviceTypeId TStationTools::GetStationType(const QString &station) const
{
    const TStationProxy *proxy = find(station);
    return proxy ? proxy->FDevType : ldiNull;
}

QString TStationTools::GetCompileResults(const QString &station) const
{
    const TStationProxy *proxy = find(station);
    return proxy ? proxy->FCompileResults : QString();
}

QString TStationTools::GetCurrentProgram(const QString &station) const
{
    const TStationProxy *proxy = find(station);
    return proxy ? proxy->FCurrentProgramName : QString();
}

QString TStationTools::Stations() const
{
    QString names;
    for (const auto &proxy : StationList)
        names += proxy->FName + QLatin1String("\r\n");
    return names;
}

void TStationTools::SetMonitorSettings(bool value)
{
    // Remembered so that stations added by a later network map are monitored too.
    FMonitorSettings = value;
    for (const auto &proxy : StationList) {
        if (value)
            startMonitoring(*proxy);
        else
            proxy->SettingsEnumerateStopCmd(proxy->FMonitorTransNum);
    }
}

void TStationTools::startMonitoring(TStationProxy &station)
{
    // NetworkMapNotification calls this again for stations it already knows; a second start would
    // replace the number by which the running enumeration's notifications are recognised.
    if (station.FMonitoringSettings)
        return;
    station.FMonitorTransNum = GetTransNum();
    station.FMonitoringSettings = true;
    station.SettingsEnumerateStartCmd(station.FMonitorTransNum, false);
}

void TStationTools::LogOnAck(quint32, bool success, bool)
{
    if (!success) {
        OnError(this, ecLogOnFailed, QStringLiteral("Server Logon Attempt"));
        return;
    }
    Server()->EnumerateNetworkMapCmd();
}

void TStationTools::freeStation(std::unique_ptr<TStationProxy> &station)
{
    // The retrieval points at the station, so it must end before the station goes.
    if (FRetrieval.station == station.get())
        endRetrieval(false);
    // A station session may go from inside one of its own events.
    AsynchronousFree(station.release());
}

// Works in three passes. Closed sessions go first, so that the second pass can create them anew
// while it matches or adds the map's loggers and ldiSM devices. The last pass removes stations the
// map no longer names, and only then does OnMapChanged tell of the finished list.
void TStationTools::NetworkMapNotification(TVmrMsg *msg)
{
    // Runs from the back, so that an erase does not shift entries still to be looked at.
    for (qsizetype i = qsizetype(StationList.size()) - 1; i >= 0; --i)
        if (StationList[size_t(i)]->FHasBeenClosed) {
            freeStation(StationList[size_t(i)]);
            StationList.erase(StationList.begin() + i);
        }

    TNetmapDeviceList map;
    const bool wellFormed = map.ReadFromMessage(*msg);
    QStringList taken;
    for (int i = 0; i < map.Count(); ++i) {
        const TNetMapDevice &device = *map.GetItem(i);
        if (!TTessaroDevice::IsALogger(device.DeviceType) && device.DeviceType != ldiSM)
            continue;
        // Counts accepted devices only: in a map of another device, logger, logger, the second
        // logger has position 1.
        const qsizetype position = taken.size();
        taken.append(device.name);
        auto known = std::find_if(StationList.begin(), StationList.end(),
            [&](const auto &p) { return p->FName.compare(device.name, Qt::CaseInsensitive) == 0; });
        // The name now belongs to another device.
        if (known != StationList.end() && (*known)->FObjId != device.DevObjID) {
            freeStation(*known);
            StationList.erase(known);
            known = StationList.end();
        }
        TStationProxy *station = known != StationList.end() ? known->get() : nullptr;
        if (!station) {
            try {
                auto proxy = std::make_unique<TStationProxy>(
                    this, Server(), device.name, device.DeviceType, device.DevObjID);
                station = proxy.get();
                // The list can be shorter than the position when an earlier station could not be
                // created; the new one then goes to the end.
                const auto at = StationList.begin()
                    + qMin<qsizetype>(position, qsizetype(StationList.size()));
                StationList.insert(at, std::move(proxy));
            } catch (const ELgrDeviceProxy &error) {
                OnError(this, ecNotHandled, error.message());
                continue;
            }
        }
        if (FMonitorSettings)
            startMonitoring(*station);
    }
    for (qsizetype i = qsizetype(StationList.size()) - 1; i >= 0; --i)
        if (!taken.contains(StationList[size_t(i)]->FName, Qt::CaseInsensitive)) {
            freeStation(StationList[size_t(i)]);
            StationList.erase(StationList.begin() + i);
        }

    OnMapChanged(this, int(map.AgentTranID()));
    if (!wellFormed)
        notAtEnd(msg, "NetworkMapNotification");
}

void TStationTools::notAtEnd(TVmrMsg *msg, const char *handler)
{
    reportNotAtEnd(ecNotAtEnd, handler, msg);
}

void TStationTools::AnnounceAccessLevel(quint32 level)
{
    OnAnnounceAccessLevel(this, level);
}

void TStationTools::MessageRejectedNotification(TVmrMsg *, quint32, const QString &text)
{
    OnError(this, ecMessageRejected, text);
}

void TStationTools::VmrMsgWasNotHandled(TVmrMsg *)
{
    OnError(this, ecNotHandled,
        QStringLiteral("The server could not handle a message from the client."));
}

void TStationTools::commResourceStarted(TStationProxy &station, quint32 outcome)
{
    if (!station.FVerifyConnection) {
        OnConnected(this, station.FName, int(outcome));
        return;
    }
    // The link counts once the logger answers a clock check, whatever the server said.
    station.FPinging = true;
    station.FClockCheckNum = GetTransNum();
    station.ClockCheckCmd(station.FClockCheckNum);
}

// Handles a clock set, an ordinary check and the check that verifies a link. Times are read for
// outcomes 1 and 2 and are 0 otherwise. The first time reported is a sum: logger time 1000 and
// difference 250 are told as 1250, 1000, 250.
void TStationTools::clockAnswer(TStationProxy &station, quint32 outcome, TVmrMsg *msg, bool set)
{
    qint64 loggerTime = 0;
    qint64 difference = 0;
    if (outcome == 1 || outcome == 2) {
        loggerTime = msg->readInt8();
        difference = msg->readInt8();
    }
    const QString name = station.FName;
    const bool wellFormed = msg->allRead();
    if (set) {
        OnClockSet(this, name, loggerTime + difference, loggerTime, difference, int(outcome));
    } else if (station.FPinging) {
        station.FPinging = false;
        OnConnected(this, name, int(outcome));
    } else {
        OnClockChecked(this, name, loggerTime + difference, loggerTime, difference, int(outcome));
    }
    if (!wellFormed)
        notAtEnd(msg, set ? "ClockSetAck" : "ClockCheckAck");
}

// Outcome 1 is progress and any other ends the send. Both counts are read in either case, so that
// the message is used up before the check.
void TStationTools::sendStatus(TStationProxy &station, quint32 outcome, TVmrMsg *msg)
{
    const quint32 sent = msg->readUInt4();
    const quint32 total = msg->readUInt4();
    const bool wellFormed = msg->allRead();
    station.FProgServerCounts = true;
    if (outcome == 1)
        OnSendingUpdate(this, station.FName, int(sent), int(total));
    else
        OnFileSent(this, station.FName, int(outcome));
    if (!wellFormed)
        notAtEnd(msg, "ProgFileSendStatusNotification");
}

// The program's bytes that have left, as the server counts them in its status: all of them once
// the whole message is out and not before, so that a count at its total means the server may have
// the program. The count of a message written on the window's thread is told by an event that
// a quick server's answers may overtake: once the server counts, its count stands.
void TStationTools::programWritten(TStationProxy &station, qint64 written, qint64 whole)
{
    const qint64 size = station.FProgSize;
    // Takes off what the message holds besides the program. With size 1000 and whole 1050, 30
    // written gives -20, held at 0; 550 gives 500 and 1050 gives 1000.
    const qint64 sent = qMax<qint64>(written - (whole - size), 0);
    // While written is below whole, sent can equal size only for an empty program, whose 0 of 0
    // would look finished too early.
    if (station.FProgServerCounts || (written < whole && sent == size))
        return;
    OnSendingUpdate(this, station.FName, int(sent), int(size));
}

void TStationTools::associateStarted(TStationProxy &station, quint32 tran, quint32 outcome)
{
    if (outcome != 1) {
        OnFileAssociated(this, station.FName, int(outcome));
        return;
    }
    QByteArray program;
    // Telling the server that the station runs a program nobody can read would be a lie.
    if (!readProgram(station.FFileToAssociate, program)) {
        OnError(this, ecFileOpenError, kFileOpenError);
        return;
    }
    // Keeps the first step's number, which the second acknowledgement is checked against.
    station.ProgramFileAssociateSendCmd(tran, true, program);
}

// Takes one piece of the file. Outcome 1 means that more follows and asks for it, 0 marks the last
// piece and commits the file, and other values end the retrieval with OnFileReceived.
void TStationTools::programFragment(
    TStationProxy &station, quint32 tran, quint32 outcome, TVmrMsg *msg)
{
    // Both must match, or a late piece of an ended retrieval could land in the file of the next
    // one.
    if (FRetrieval.station != &station || FRetrieval.tran != tran) {
        trace(QStringLiteral("StationTools: ProgFileReceiveAck of %1 for transaction %2, which is "
                             "not held; ignored")
                  .arg(station.FName)
                  .arg(tran));
        msg->setPosition(msg->size());
        return;
    }
    const QString name = station.FName;
    if (outcome != 0 && outcome != 1) {
        msg->setPosition(msg->size());
        endRetrieval(false);
        OnFileReceived(this, name, int(outcome));
        return;
    }
    const QByteArray fragment = msg->readByteArray();
    if (!msg->allRead()) {
        endRetrieval(true);
        notAtEnd(msg, "ProgFileReceiveAck");
        return;
    }
    QSaveFile &file = *FRetrieval.file;
    if (!file.isOpen() && !file.open(QIODevice::WriteOnly)) {
        endRetrieval(true);
        OnError(this, ecFileOpenError, kFileOpenError);
        return;
    }
    if (file.write(fragment) != fragment.size()) {
        const QString reason = file.errorString();
        endRetrieval(true);
        OnError(this, ecFileOpenError,
            QStringLiteral("File Write Error: %1: %2").arg(file.fileName(), reason));
        return;
    }
    // The count is that of this piece, so a receiver that wants a total must add them up.
    OnReceivingUpdate(this, name, int(fragment.size()));
    if (outcome == 1) {
        station.ProgramFileReceiveContinueCmd(tran, false);
        return;
    }
    // Error text and name are copied right after this, because endRetrieval destroys the QSaveFile
    // that they come from.
    const bool stored = file.commit();
    const QString reason = file.errorString();
    const QString target = file.fileName();
    endRetrieval(false);
    if (!stored) {
        OnError(
            this, ecFileOpenError, QStringLiteral("File Write Error: %1: %2").arg(target, reason));
        return;
    }
    OnFileReceived(this, name, 0);
}

// Frees the slot for the next retrieval. The cancel must go out before the reset, which forgets
// both station and number.
void TStationTools::endRetrieval(bool cancelAtServer)
{
    if (cancelAtServer && FRetrieval.station)
        FRetrieval.station->ProgramFileReceiveContinueCmd(FRetrieval.tran, true);
    // An uncommitted file leaves the target as it was.
    FRetrieval = {};
}

// Outcome 1 goes on to switch data collection on, and OnTablesUpdated waits for that answer; other
// outcomes are reported as they are.
void TStationTools::tableDefinitionsAnswer(TStationProxy &station, quint32 tran, quint32 outcome)
{
    if (outcome != 1) {
        OnTablesUpdated(this, station.FName, int(outcome));
        return;
    }
    TVmrStream enabled;
    enabled.appendBool(true);
    station.SetSettingsCmd(tran, SettingsStream::single(siDataCollectionEnabled, enabled));
}

// Reads a count, then an id and an outcome per setting. Only siDataCollectionEnabled is reported:
// outcome 0 as 1, outcome 2 as 12. The codes are gathered first, so no handler runs while the
// message is being read.
void TStationTools::tableDefinitionsSet(TStationProxy &station, TVmrMsg *msg)
{
    const QString name = station.FName;
    const qint32 count = msg->readInt4();
    QList<int> codes;
    for (qint32 i = 0; i < count && !msg->overrun(); ++i) {
        const quint32 id = msg->readUInt4();
        const quint32 outcome = msg->readUInt4();
        // A refused setting is a failure, reported ten above the setting's own outcome.
        if (!msg->overrun() && id == siDataCollectionEnabled)
            codes.append(outcome == 0 ? 1 : int(10 + outcome));
    }
    const bool wellFormed = msg->allRead();
    for (int code : codes)
        OnTablesUpdated(this, name, code);
    if (!wellFormed)
        notAtEnd(msg, "SetSettingsAck");
}

void TStationTools::programSettings(TStationProxy &station, TVmrMsg *msg)
{
    bool programChanged = false;
    bool currentChanged = false;
    const bool complete = SettingsStream::read(*msg, [&](quint32 id, TVmrStream &value) {
        if (id == siLoggerProgram) {
            // The fields ahead of the compile results are read only to move past them, so their
            // order and types must stay.
            value.readInt4();
            value.readAsciiString();
            value.readInt8();
            station.FCompileResults = value.readAsciiString();
            programChanged = true;
        } else if (id == siCurrentProgramName) {
            station.FCurrentProgramName = value.readAsciiString();
            currentChanged = true;
        }
    });
    // Copied before the events, so a handler of the first cannot change what the second reports.
    const QString name = station.FName;
    const QString current = station.FCurrentProgramName;
    const bool wellFormed = complete && msg->allRead();
    // Values read ahead of a malformed part are kept and announced; the format error is reported
    // after them.
    if (programChanged)
        OnProgSettingsChanged(this, name);
    if (currentChanged)
        OnCurrentProgram(this, name, current);
    if (!wellFormed)
        notAtEnd(msg, "SettingsEnumerateNotification");
}
