// Messages on device sessions about the files a logger keeps on its storage devices: the files
// list, sending a file to a device, fetching one in fragments and the file-control commands (run
// options, delete, format, stop, pause and resume).
#include "messaging/wire/VmrStream.h"
#include "messaging/wire/VmrTypes.h"
#include "stand-ins/commserver/ServerState.h"
#include "stand-ins/commserver/protocol/Request.h"
#include "stand-ins/commserver/protocol/RouteTable.h"
#include "stand-ins/commserver/protocol/ServerProtocol.h"

#include <optional>

namespace commserver::FileFamily {

namespace {

// Each handler reads its fields, drops a malformed request and, but for a continued fetch, takes a
// copied snapshot of the session's logger. File work goes through changeFiles, whose callback
// returns true to keep what it did to the files and false when it only looked. The one thing
// remembered between requests is the session's transfers map, filled by fileReceive and drained
// fragment by fragment. fileControl may go on to the station itself, starting or stopping its
// program. canKeepSentProgram and loadSentProgram let callers outside these routes check a program
// sent to the logger and keep it among its files.
enum : quint32 {
    FilesEnumerateCmd = 290,
    FilesEnumerateAck = 291,
    FileSendCmd = 292,
    FileSendAck = 293,
    FileSendStatusNot = 294,
    FileReceiveCmd = 295,
    FileReceiveAck = 296,
    FileReceiveContinueCmd = 297,
    FileControlCmd = 386,
    FileControlAck = 387,
};

// Outcomes of the files list and of a fetch.
enum : quint32 {
    // Listed and LastFragment are both 1, because one goes only into FilesEnumerateAck and the
    // other only into FileReceiveAck. FetchDisabled and FetchFailed serve both messages.
    Listed = 1,
    LastFragment = 1,
    MoreFragments = 2,
    FetchDisabled = 3,
    FetchFailed = 4,
    FetchBadName = 6,
    FetchCancelled = 7,
    FetchUnknownTransaction = 8,
};
// Outcomes of a send: its acknowledgement, then its status notifications.
enum : quint32 {
    SendAccepted = 1,
    SendDisabled = 2,
    SendNoName = 3,
    SendBadName = 4,
    SendLocked = 5,
    // The numbering starts again here because these travel in FileSendStatusNot: 4 is a bad name
    // in the acknowledgement but a denied permission in a status.
    SendDone = 1,
    SendProgress = 2,
    SendLinkFailed = 3,
    SendPermissionDenied = 4,
    SendOutOfSpace = 5,
};
// Attribute ids of the files list.
enum : qint32 {
    AttrRunNow = 1,
    AttrRunOnPowerUp,
    AttrReadOnly,
    AttrSize,
    AttrLastUpdate,
    AttrPaused
};

// Each status notification of a send covers this much more of the file.
constexpr qsizetype ProgressStep = 64 * 1024;
// fileReceive clamps the client's fragment size to this, with 1 as the lower end.
constexpr quint32 MaxFragment = 65535;

// What the handlers need of the session's logger.
struct TLogger
{
    // This is the device's id, which is the key to its files; the station is reached by the
    // session's object instead.
    quint32 id = 0;
    // It is handed to every changeFiles call, which needs it to seed files that were never seen
    // before.
    TSimProgram program;
    TSimFailure failure = TSimFailure::None;
    // Maps a file-control command to an outcome that fileControl answers without running the
    // command; an absent or zero entry lets it run.
    QMap<quint32, quint32> fileControlOutcomes;
};

// The session's logger; none, after rejecting the request, when its device has no file system.
std::optional<TLogger> loggerOf(TRequest &request)
{
    // Stays empty when the callback does not run or the device type has no file system, and both
    // end in the same rejection.
    std::optional<TLogger> logger;
    request.state().station(
        request.session.object, [&](TSimStation &station, const TSimDevice &device) {
            if (TTessaroDevice::supportsFileSystem(device.type))
                logger = TLogger {
                    device.id, station.program, station.failure, station.fileControlOutcomes};
            // Returning false leaves the station unchanged; the values are copied out so that
            // handlers can work after the callback has ended.
            return false;
        });
    if (!logger)
        request.reject(TServerProtocol::UnsupportedType);
    else if (logger->failure == TSimFailure::Unreachable)
        request.state().linkFailed(request.session.object);
    // An unreachable logger is still returned once the link failure is recorded, so each handler
    // has to look at failure itself and answer for it.
    return logger;
}

// The session's logger when it has a file system, whatever its failure; the program seeds its
// files when they are seen for the first time (the station's own when none is given).
std::optional<TLogger> fileSystemOf(
    TRequest &request, const std::optional<TSimProgram> &program = std::nullopt)
{
    std::optional<TLogger> logger;
    request.state().station(
        request.session.object, [&](TSimStation &station, const TSimDevice &device) {
            // Unlike loggerOf this rejects nothing and reports no failure, so the caller decides
            // what an empty result means.
            if (TTessaroDevice::supportsFileSystem(device.type))
                logger
                    = TLogger {device.id, program.value_or(station.program), TSimFailure::None, {}};
            return false;
        });
    return logger;
}

// Runs change on the files of the logger of that id, which the program seeds when they are seen
// for the first time; the free bytes of its devices as the change leaves them go to freeBytes.
// Takes the files' lock alone, so it may run inside a change of the station.
TLoggerFiles::Change changeFiles(TServerState &state, quint32 id, const TSimProgram &program,
    const std::function<bool(TSimFileSystem &)> &change, std::map<QString, qint64> &freeBytes)
{
    return state.files().change(
        id, program.name, program.text, state.clock().now(), [&](TSimFileSystem &files) {
            const bool keep = change(files);
            // Free bytes are read after the change and whatever it returned, so reads fill the map
            // too. If the result is NotStored, they describe a state that was not kept, and
            // callers must not report them.
            for (const TSimStorageDevice &device : files.devices())
                freeBytes[device.name] = device.freeBytes();
            return keep;
        });
}

// Runs change on the logger's files; the logger's status then reports its devices' free bytes.
TLoggerFiles::Change changeFiles(
    TRequest &request, const TLogger &logger, const std::function<bool(TSimFileSystem &)> &change)
{
    std::map<QString, qint64> freeBytes;
    const TLoggerFiles::Change result
        = changeFiles(request.state(), logger.id, logger.program, change, freeBytes);
    // Unchanged passes as well as Stored, so even a plain look at the files brings the reported
    // free space up to date.
    if (result != TLoggerFiles::Change::NotStored)
        request.state().storageFreeSpace(request.session.object, freeBytes);
    return result;
}

// Picks the commands after which fileControl must load the named file into the station. A run
// option that is missing here would change the file's flags without starting the program.
bool startsProgram(quint32 command)
{
    return command == TSimFileSystem::RunAlways || command == TSimFileSystem::RunNow
        || command == TSimFileSystem::RunAlwaysEraseCard
        || command == TSimFileSystem::RunNowEraseCard;
}

// A program set to run now is compiled by the logger and becomes the station's program.
void startProgram(TRequest &request, const TLogger &logger, const QString &argument)
{
    // The file is copied inside the callback, because the pointer from find refers to files lent
    // only for that call, while the compile below happens in a separate change of the station.
    std::optional<TSimFile> started;
    changeFiles(request, logger, [&](TSimFileSystem &files) {
        if (const TSimFile *file = files.find(argument))
            started = *file;
        return false;
    });
    if (!started)
        return;
    // Filled inside the station callback and read after it, since the reports below go through the
    // server state again.
    TSimCompileResult result;
    request.state().station(
        request.session.object, [&](TSimStation &station, const TSimDevice &device) {
            result = TSimStations::loadProgram(station, device.type, started->name,
                started->contents, VmrTimetoDateTime(request.state().clock().now()));
            // The station is kept whether or not the program compiled, so what loadProgram left in
            // it stands in both cases.
            return true;
        });
    if (result.compiled) {
        request.state().programStarted(request.session.object, started->name, result.text);
        return;
    }
    // A program that does not compile does not run, and the one it was to replace has stopped.
    changeFiles(request, logger, [&](TSimFileSystem &files) {
        return files.control(TSimFileSystem::Stop, {}, request.state().clock().now())
            == TSimFileSystem::Success;
    });
    request.state().programStopped(request.session.object);
}

// Writes one attribute as its id, the length of its value in bytes and the value, so a flag has
// length 1.
void appendBool(TVmrStream &s, qint32 id, bool value)
{
    s.appendInt4(id);
    s.appendInt4(1);
    s.appendBool(value);
}

// Writes one entry as its name, the number of attributes and then the attributes. The name is
// always device, colon, file: a file main.cr1 on CPU gives "CPU:main.cr1", and a null file gives
// "CPU:" for the device itself.
void appendEntry(TVmrStream &s, const TSimStorageDevice &device, const TSimFile *file)
{
    s.appendAsciiString(device.name + QLatin1Char(':') + (file ? file->name : QString()));
    if (!file) {
        // A device's own entry tells its free bytes.
        s.appendInt4(1);
        s.appendInt4(AttrSize);
        s.appendInt4(4);
        s.appendInt4(qint32(device.freeBytes()));
        return;
    }
    const QByteArray updated = VmrTimetoDateTime(file->lastUpdate)
                                   .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                   .toLatin1();
    // This count must match the attributes written below, four flags plus the size and the update
    // time; otherwise a reader loses its place in all later entries.
    s.appendInt4(6);
    appendBool(s, AttrRunNow, file->runNow);
    appendBool(s, AttrRunOnPowerUp, file->runOnPowerUp);
    appendBool(s, AttrReadOnly, file->readOnly);
    s.appendInt4(AttrSize);
    s.appendInt4(4);
    s.appendInt4(qint32(file->contents.size()));
    s.appendInt4(AttrLastUpdate);
    // The length is four more than the text: a date and time in this format has 19 characters,
    // which gives 23.
    s.appendInt4(qint32(4 + updated.size()));
    s.appendByteArray(updated);
    appendBool(s, AttrPaused, file->paused);
}

void filesEnumerate(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    if (!request.wellFormed())
        return;
    const std::optional<TLogger> logger = loggerOf(request);
    if (!logger)
        return;
    TVmrStream answer;
    answer.appendUInt4(transaction);
    // Any failure ends the request here, with an answer that has an outcome but neither count nor
    // entries.
    if (logger->failure != TSimFailure::None) {
        answer.appendUInt4(
            logger->failure == TSimFailure::CommunicationDisabled ? FetchDisabled : FetchFailed);
        request.answer(FilesEnumerateAck, answer.data());
        return;
    }
    // The file system is copied out whole, so the answer is built from one consistent state after
    // the change call has returned.
    TSimFileSystem system;
    changeFiles(request, *logger, [&](TSimFileSystem &files) {
        system = files;
        return false;
    });
    qint32 count = 0;
    // Entries collect in a stream of their own because their count goes before them in the answer
    // and is known only after the loop.
    TVmrStream entries;
    for (const TSimStorageDevice &device : system.devices()) {
        appendEntry(entries, device, nullptr);
        for (const TSimFile &file : device.files)
            appendEntry(entries, device, &file);
        // One is added for the device's own entry: a device with three files adds 4 and an empty
        // one adds 1.
        count += 1 + qint32(device.files.size());
    }
    answer.appendUInt4(Listed);
    answer.appendInt4(count);
    answer.appendRaw(entries.data());
    request.answer(FilesEnumerateAck, answer.data());
}

// Used for progress and for the final outcome alike; bytes is the amount covered so far, and
// failures pass 0.
void sendStatus(TRequest &request, quint32 transaction, quint32 outcome, qint64 bytes)
{
    TVmrStream body;
    body.appendUInt4(transaction);
    body.appendUInt4(outcome);
    body.appendInt4(qint32(bytes));
    request.answer(FileSendStatusNot, body.data());
}

void fileSend(TRequest &request)
{
    TVmrStream &fields = request.fields;
    const quint32 transaction = fields.readUInt4();
    const bool cancel = fields.readBool();
    QByteArray contents;
    QString name;
    // A cancel carries nothing after its flag, so reading on would make a proper message count as
    // malformed.
    if (!cancel) {
        contents = fields.readByteArray();
        // The flag's value is not used, but it has to be read so that the name after it is taken
        // from the right place; the two flags after the name are read to the end in the same way.
        fields.readBool();
        name = fields.readAsciiString();
        fields.readBool();
        fields.readBool();
    }
    if (!request.wellFormed())
        return;
    const std::optional<TLogger> logger = loggerOf(request);
    // A send is carried out as it arrives, so a cancel finds nothing left to stop.
    if (!logger || cancel)
        return;
    TSimFileSystem::StoreOutcome stored = TSimFileSystem::Stored;
    QString device, fileName;
    quint32 accepted = SendAccepted;
    const TLoggerFiles::Change change = changeFiles(request, *logger, [&](TSimFileSystem &files) {
        // The name is checked before the logger's state, so a bad name is reported as such even
        // when communication is disabled or the logger is busy. The split also fills device and
        // fileName for the store below.
        if (!files.split(name, device, fileName))
            accepted = SendBadName;
        else if (fileName.isEmpty())
            accepted = SendNoName;
        else if (!TSimFileSystem::validFileName(fileName))
            accepted = SendBadName;
        else if (logger->failure == TSimFailure::CommunicationDisabled)
            accepted = SendDisabled;
        else if (logger->failure == TSimFailure::Busy)
            accepted = SendLocked;
        // An unreachable logger leaves accepted as it is but stores nothing: the client first gets
        // an acceptance and then learns of the broken link from a status.
        if (accepted != SendAccepted || logger->failure == TSimFailure::Unreachable)
            return false;
        stored = files.store(device, fileName, contents, request.state().clock().now());
        // Only a completed store is kept; a read-only file or a lack of room leaves the files as
        // they were.
        return stored == TSimFileSystem::Stored;
    });
    // The file is already stored or refused at this point, but the client must see the
    // acknowledgement before any status of the same transaction.
    request.acknowledge(FileSendAck, transaction, accepted);
    if (accepted != SendAccepted)
        return;
    if (logger->failure == TSimFailure::Unreachable) {
        sendStatus(request, transaction, SendLinkFailed, 0);
        return;
    }
    // The end of the file is left to the final status. A file of 150000 bytes gets progress at
    // 65536 and 131072, and one of exactly 65536 bytes gets none. These go out even when the store
    // failed, ahead of the failure.
    for (qsizetype sent = ProgressStep; sent < contents.size(); sent += ProgressStep)
        sendStatus(request, transaction, SendProgress, sent);
    // stored tells what the file system decided, while change tells whether the result could be
    // kept; a failure to keep it is also reported as lack of space.
    if (stored == TSimFileSystem::ReadOnlyFile)
        sendStatus(request, transaction, SendPermissionDenied, 0);
    else if (stored == TSimFileSystem::NoRoom || change == TLoggerFiles::Change::NotStored)
        sendStatus(request, transaction, SendOutOfSpace, 0);
    else
        sendStatus(request, transaction, SendDone, contents.size());
}

// Outcomes that carry no data leave the fragment empty, but the field is still written so that the
// message keeps one layout.
void receiveAnswer(
    TRequest &request, quint32 transaction, quint32 outcome, const QByteArray &fragment = {})
{
    TVmrStream body;
    body.appendUInt4(transaction);
    body.appendUInt4(outcome);
    body.appendByteArray(fragment);
    request.answer(FileReceiveAck, body.data());
}

// Sends the next part of a running transfer and forgets the transfer with its last part. The
// transaction must be in the map, since at throws otherwise, so callers insert or look it up
// first.
void sendFragment(TRequest &request, quint32 transaction)
{
    auto &transfers = request.session.files.transfers;
    TFileTransfer &transfer = transfers.at(transaction);
    // mid stops at the end of the bytes: 2500 bytes in fragments of 1000 go out as 1000, 1000 and
    // 500. The third makes sent 2500 and is marked last. An empty file gives one empty fragment
    // that is last at once.
    const QByteArray fragment = transfer.bytes.mid(transfer.sent, transfer.fragmentSize);
    transfer.sent += fragment.size();
    const bool last = transfer.sent >= transfer.bytes.size();
    // Erasing destroys what transfer refers to, so the fragment and the last flag are taken before
    // this and transfer is not touched after it.
    if (last)
        transfers.erase(transaction);
    receiveAnswer(request, transaction, last ? LastFragment : MoreFragments, fragment);
}

void fileReceive(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    const QString name = request.fields.readAsciiString();
    const quint32 fragmentSize = request.fields.readUInt4();
    if (!request.wellFormed())
        return;
    const std::optional<TLogger> logger = loggerOf(request);
    if (!logger)
        return;
    auto &transfers = request.session.files.transfers;
    // A transaction still in use is refused, because storing it again would overwrite a half-sent
    // file. The refusals for too many transfers and for a repeated transaction both answer
    // FetchFailed, unless communication is disabled.
    if (logger->failure != TSimFailure::None || transfers.size() >= TFileSession::MaxTransfers
        || transfers.count(transaction)) {
        receiveAnswer(request, transaction,
            logger->failure == TSimFailure::CommunicationDisabled ? FetchDisabled : FetchFailed);
        return;
    }
    // Stays empty when find has no such file, which keeps a missing file apart from one with no
    // contents.
    std::optional<QByteArray> contents;
    changeFiles(request, *logger, [&](TSimFileSystem &files) {
        if (const TSimFile *file = files.find(name))
            contents = file->contents;
        return false;
    });
    if (!contents) {
        receiveAnswer(request, transaction, FetchBadName);
        return;
    }
    // The transfer owns a copy of the contents, so later fragments match the first even if the
    // file changes meanwhile. A requested size of 0 becomes 1, without which the transfer would
    // never advance, and 100000 becomes 65535.
    transfers[transaction] = {*contents, 0, qsizetype(qBound(1u, fragmentSize, MaxFragment))};
    sendFragment(request, transaction);
}

// Works from the stored transfer alone and does not look at the logger again, so a fetch goes on
// even if the logger has failed since it began.
void fileReceiveContinue(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    const bool cancel = request.fields.readBool();
    if (!request.wellFormed())
        return;
    auto &transfers = request.session.files.transfers;
    // This also catches a continue or cancel that comes after the last fragment, since
    // sendFragment has removed the transfer by then.
    if (!transfers.count(transaction)) {
        receiveAnswer(request, transaction, FetchUnknownTransaction);
        return;
    }
    if (!cancel) {
        sendFragment(request, transaction);
        return;
    }
    transfers.erase(transaction);
    receiveAnswer(request, transaction, FetchCancelled);
}

void fileControl(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    const quint32 command = request.fields.readUInt4();
    const QString argument = request.fields.readAsciiString();
    if (!request.wellFormed())
        return;
    const std::optional<TLogger> logger = loggerOf(request);
    if (!logger)
        return;
    quint32 outcome = TSimFileSystem::Success;
    bool nothingRuns = false;
    // An outcome set for this command comes before the network lock and the logger's failure, and
    // the command is not carried out. Zero means that none was set.
    if (const quint32 injected = logger->fileControlOutcomes.value(command)) {
        request.acknowledge(FileControlAck, transaction, injected);
        return;
    }
    if (request.state().networkLockedByOther(request.connection.id())) {
        request.acknowledge(FileControlAck, transaction, TSimFileSystem::NetworkLocked);
        return;
    }
    switch (logger->failure) {
    case TSimFailure::Unreachable:
        outcome = TSimFileSystem::CommunicationFailed;
        break;
    case TSimFailure::CommunicationDisabled:
        outcome = TSimFileSystem::CommunicationDisabled;
        break;
    case TSimFailure::Busy:
        outcome = TSimFileSystem::DeviceLocked;
        break;
    default:
        // The callback sets outcome first; if the files then cannot be stored, that outcome is
        // replaced, so a success that was not kept is never reported.
        if (changeFiles(request, *logger,
                [&](TSimFileSystem &files) {
                    outcome = files.control(command, argument, request.state().clock().now());
                    // Read after the command has run, so it describes the files as the command
                    // left them.
                    nothingRuns = !files.runsAProgram();
                    return outcome == TSimFileSystem::Success;
                })
            == TLoggerFiles::Change::NotStored)
            outcome = TSimFileSystem::OutOfSpace;
    }
    // Run commands are handled first and skip the stop below, because startProgram reports a start
    // or a stop itself. A program that fails to compile does not change the outcome: the command
    // still answers Success.
    if (outcome == TSimFileSystem::Success && startsProgram(command))
        startProgram(request, *logger, argument);
    // A program stopped or deleted leaves the logger running nothing, whatever it ran.
    else if (outcome == TSimFileSystem::Success && nothingRuns)
        request.state().programStopped(request.session.object);
    request.acknowledge(FileControlAck, transaction, outcome);
}

} // namespace

// A trial run that stores nothing, for a caller to use before it loads a program.
SentProgram canKeepSentProgram(TRequest &request, const QString &name, qint64 size)
{
    const std::optional<TLogger> logger = fileSystemOf(request);
    // A device without a file system has no files to run out of room or clash with, so nothing
    // stands against the program.
    if (!logger)
        return SentProgram::Kept;
    if (!TSimFileSystem::validFileName(name))
        return SentProgram::BadName;
    // canStore only tests the fit on the CPU device, and the callback returns false to leave the
    // files alone.
    TSimFileSystem::StoreOutcome fits = TSimFileSystem::Stored;
    changeFiles(request, *logger, [&](TSimFileSystem &files) {
        fits = files.canStore(QStringLiteral("CPU"), name, size);
        return false;
    });
    // A read-only file holds the name: the logger keeps no other file under it.
    return fits == TSimFileSystem::ReadOnlyFile ? SentProgram::BadName
        : fits == TSimFileSystem::NoRoom        ? SentProgram::NoRoom
                                                : SentProgram::Kept;
}

// Loads a program into the station and keeps its file in one step, so that the station does not
// end up running a program its files could not take.
bool loadSentProgram(TRequest &request, const QString &name, const QByteArray &program,
    const std::function<bool(TSimStation &, TDeviceTypeId)> &load)
{
    std::map<QString, qint64> freeBytes;
    TLoggerFiles::Change kept = TLoggerFiles::Change::Unchanged;
    const TServerState::StationChange changed = request.state().station(
        request.session.object, [&](TSimStation &station, const TSimDevice &device) {
            // The copy serves twice: it restores the station if the file cannot be kept, and its
            // program seeds files never seen before with what ran before this load.
            const TSimStation before = station;
            // When load returns false or the device has no file system, no file is kept and the
            // station stays as load left it.
            if (!load(station, device.type) || !TTessaroDevice::supportsFileSystem(device.type))
                return true;
            kept = changeFiles(
                request.state(), device.id, before.program,
                [&](TSimFileSystem &files) {
                    return files.keepRunningProgram(name, program, request.state().clock().now())
                        == TSimFileSystem::Stored;
                },
                freeBytes);
            // load has already changed the station, so it is put back as well as reported
            // unchanged.
            if (kept != TLoggerFiles::Change::Stored)
                station = before;
            return kept == TLoggerFiles::Change::Stored;
        });
    request.connection.refresh();
    // The map is empty when the files were never reached, and after NotStored its numbers describe
    // files that were not kept.
    if (!freeBytes.empty() && kept != TLoggerFiles::Change::NotStored)
        request.state().storageFreeSpace(request.session.object, freeBytes);
    // Tells whether the station was stored, not what load returned: a load that returned false
    // still has its station kept, so a caller who needs that result must record it within load.
    return changed == TServerState::StationChange::Stored;
}

void addRoutes(TRouteTable &routes)
{
    const SessionKind device = SessionKind::Device;
    routes.add(device, FilesEnumerateCmd, filesEnumerate);
    // A file for a logger's storage travels whole in one message.
    routes.add(device, FileSendCmd, fileSend, Access::LoggedOn, BodyLimit::WholeFile);
    routes.add(device, FileReceiveCmd, fileReceive);
    routes.add(device, FileReceiveContinueCmd, fileReceiveContinue);
    routes.add(device, FileControlCmd, fileControl);
}

} // namespace commserver::FileFamily
