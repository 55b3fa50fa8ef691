// Messages on device sessions: what a client asks of one device of the network (a port, a
// modem, a datalogger): its settings, the link the server keeps to it, its clock, its program.
#include "messaging/wire/VmrStream.h"
#include "messaging/wire/VmrTypes.h"
#include "stand-ins/commserver/ServerState.h"
#include "stand-ins/commserver/protocol/Request.h"
#include "stand-ins/commserver/protocol/RouteTable.h"
#include "stand-ins/commserver/protocol/ServerProtocol.h"

#include <QDateTime>

namespace commserver::DeviceFamily {

namespace {

// The `Cmd` numbers are the keys `addRoutes` registers at the end; the `Ack` and `Not` numbers are
// the types the handlers send back. An `Ack` answers one request, while a `Not` may follow later
// or several times under the same transaction.
enum : quint32 {
    SetSettingsCmd = 203,
    ClockSetCmd = 206,
    ClockSetAck = 208,
    SetSettingsAck = 231,
    ProgramSendCmd = 232,
    ProgramSendAck = 233,
    ProgramSendStatusNot = 234,
    ProgramReceiveCmd = 235,
    ProgramReceiveAck = 236,
    ProgramReceiveContinueCmd = 237,
    TableDefinitionsCmd = 252,
    TableDefinitionsAck = 253,
    ClockCheckCmd = 255,
    ClockCheckAck = 256,
    OverrideStartCmd = 287,
    OverrideStartAck = 288,
    OverrideStopCmd = 289,
    SettingsEnumerateStartCmd = 304,
    SettingsEnumerateNot = 305,
    SettingsOverrideNot = 306,
    SettingsOverrideStopNot = 307,
    SettingsEnumerateStopCmd = 308,
    SettingsEnumerateStoppedNot = 309,
    AssociateStartCmd = 335,
    AssociateStartAck = 336,
    AssociateSendCmd = 337,
    AssociateSendAck = 338,
    CommResourceStartCmd = 356,
    CommResourceStartAck = 357,
    CommResourceStopCmd = 358,
    CommResourceStoppedNot = 359,
    ClockCheckStopCmd = 360,
    ProgramSendExtendedStatusNot = 385,
    IdentifyProtocolCmd = 1003,
    IdentifyProtocolStatusNot = 1004,
    IdentifyProtocolStopCmd = 1005,
    IdentifyProtocolStoppedNot = 1006,
};

// Not every exchange counts this way: `programSend` acknowledges an accepted program with 0 and
// also ends a successful send with status 0.
constexpr quint32 Success = 1;

// Outcomes by what goes wrong at the station, per kind of answer.
struct FailureOutcomes
{
    // The constants below fill these by position, so the order of the fields matters.
    // `TableOutcomes {4, 2, 5}` answers 4 for unreachable, 2 for busy and 5 for disabled.
    quint32 unreachable, busy, disabled;
};
constexpr FailureOutcomes ClockOutcomes {3, 3, 6};
constexpr FailureOutcomes TableOutcomes {4, 2, 5};
constexpr FailureOutcomes ReceiveOutcomes {4, 4, 3};

// Each progress report covers this much of a program on its way to the logger.
constexpr qsizetype ProgressStep = 256 * 1024;
// The extended send status the server reports once every byte is there: the logger compiles.
constexpr quint32 LoggerCompiling = 1;

// Turns a failure into the number one kind of answer uses for it. 0 means the table has no number
// for this failure, and callers take it as "go on", so a failure such as `OtherLogger` or `Silent`
// has to be handled by the caller before it relies on the result.
quint32 failureOutcome(TSimFailure failure, const FailureOutcomes &outcomes)
{
    switch (failure) {
    case TSimFailure::Unreachable:
        return outcomes.unreachable;
    case TSimFailure::Busy:
        return outcomes.busy;
    case TSimFailure::CommunicationDisabled:
        return outcomes.disabled;
    default:
        return 0;
    }
}

// Writes the transaction, the count and then id, size and bytes of each setting. A `QMap` iterates
// in ascending key order, so equal settings under one transaction always give equal bytes;
// `sendSettings` relies on that when it compares the result with what it sent last.
QByteArray settingsStream(quint32 transaction, const QMap<quint32, QByteArray> &settings)
{
    TVmrStream body;
    body.appendUInt4(transaction);
    body.appendUInt4(quint32(settings.size()));
    for (auto it = settings.cbegin(); it != settings.cend(); ++it) {
        body.appendUInt4(it.key());
        body.appendUInt4(quint32(it->size()));
        body.appendRaw(*it);
    }
    return body.data();
}

// A copy of the session's station, or none when the device is gone.
std::optional<TSimStation> stationOf(TRequest &request)
{
    std::optional<TSimStation> copy;
    // The callback returns false because it only reads; `changeStation` returns true to have its
    // change stored. If the callback never runs, the copy stays empty, which is how callers learn
    // that there is no station.
    request.state().station(request.session.object, [&](TSimStation &station, const TSimDevice &) {
        copy = station;
        return false;
    });
    return copy;
}

// Changes the session's station; the change counts once stored, and then every follower hears
// of it. False when it could not be stored (and so was not made).
bool changeStation(TRequest &request, const std::function<void(TSimStation &)> &change)
{
    const TServerState::StationChange outcome = request.state().station(
        request.session.object, [&](TSimStation &station, const TSimDevice &) {
            change(station);
            return true;
        });
    request.connection.refresh();
    return outcome != TServerState::StationChange::NotStored;
}

// Serves both the check and the set, which differ only in the acknowledgement type and in whether
// the clock is changed. A refusal carries the transaction and an outcome; a success adds the
// logger's time and how far the server's time is from it.
void clockAnswer(TRequest &request, quint32 ackType, bool set)
{
    const quint32 transaction = request.fields.readUInt4();
    // The handlers read their fields first and ask this once afterwards, since a body that is too
    // short shows only after the reads. Nothing may be changed or answered before it has passed.
    if (!request.wellFormed())
        return;
    const std::optional<TSimDevice> device = request.state().device(request.session.object);
    if (!device || !TTessaroDevice::IsALogger(device->type)) {
        request.reject(TServerProtocol::UnsupportedType);
        return;
    }
    TVmrStream answer;
    answer.appendUInt4(transaction);
    // Asked even if the station has an outcome of its own set, because the call also tells the
    // server state whether the link worked.
    const TSimFailure failure = DeviceFamily::stationFailure(request);
    const std::optional<TSimStation> station = stationOf(request);
    const quint32 injected = station ? station->connectOutcome : 0;
    // An outcome set on the station goes before the real failure. Then come the two failures
    // `ClockOutcomes` has no number for, and last the table: an unreachable logger gives 3,
    // disabled communication 6, and no failure 0, which lets the request go on.
    const quint32 failed = injected                 ? injected
        : failure == TSimFailure::OtherLogger       ? 3
        : failure == TSimFailure::WrongSecurityCode ? 4
                                                    : failureOutcome(failure, ClockOutcomes);
    if (failed) {
        answer.appendUInt4(failed);
        request.answer(ackType, answer.data());
        return;
    }
    // Taken once, so that the logger's time, the new setting and the reported difference all refer
    // to the same moment.
    const QDateTime now = VmrTimetoDateTime(request.state().clock().now());
    QDateTime logger;
    const TServerState::StationChange change = request.state().station(
        request.session.object, [&](TSimStation &station, const TSimDevice &) {
            // Read before the clock is set, so the answer to a set tells how the clock stood until
            // then, not the corrected time.
            logger = station.clock.loggerTime(now);
            if (set)
                station.clock.set(
                    now, TSimStations::timeZoneDiff(TSimStations::effectiveSettings(station)));
            // A check returns false and leaves the stored station alone; only a set asks for it to
            // be stored.
            return set;
        });
    // A clock set that could not be kept was not made.
    if (change == TServerState::StationChange::NotStored) {
        answer.appendUInt4(3);
        request.answer(ackType, answer.data());
        return;
    }
    const qint64 loggerTime = DateTimeToVmrTime(logger);
    answer.appendUInt4(Success);
    answer.appendInt8(loggerTime);
    // Server time minus logger time, so it is positive when the logger runs behind: with the
    // server at 12:00:10 and the logger at 12:00:04 the difference stands for plus six seconds.
    answer.appendInt8(DateTimeToVmrTime(now) - loggerTime);
    request.answer(ackType, answer.data());
}

void clockCheck(TRequest &request)
{
    clockAnswer(request, ClockCheckAck, false);
}

void clockSet(TRequest &request)
{
    clockAnswer(request, ClockSetAck, true);
}

// `clockAnswer` finishes a check within its own request, so nothing is left running here. The
// transaction is read only so that the form of the body can be judged.
void clockCheckStop(TRequest &request)
{
    request.fields.readUInt4();
    request.wellFormed();
}

// A refusal goes into the acknowledgement itself, whereas a link that cannot be opened is first
// acknowledged as started and then reported as stopped under the same transaction. That order must
// stay: the stop notice refers to a link the client has already been told of.
void commResourceStart(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    request.fields.readUInt4();
    if (!request.wellFormed())
        return;
    const std::optional<TSimStation> station = stationOf(request);
    // An outcome set on the station is the whole answer. It returns before `stationFailure`, so
    // the link status in the server state is not touched.
    if (station && station->connectOutcome != 0) {
        request.acknowledge(CommResourceStartAck, transaction, station->connectOutcome);
        return;
    }
    const TSimFailure failure = DeviceFamily::stationFailure(request);
    if (failure == TSimFailure::Busy) {
        request.acknowledge(CommResourceStartAck, transaction, 8);
        return;
    }
    request.acknowledge(CommResourceStartAck, transaction, Success);
    // The server gives up on a link it cannot open, with the reason.
    if (failure == TSimFailure::Unreachable)
        request.acknowledge(CommResourceStoppedNot, transaction, 5);
    else if (failure == TSimFailure::CommunicationDisabled)
        request.acknowledge(CommResourceStoppedNot, transaction, 4);
}

void commResourceStop(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    if (!request.wellFormed())
        return;
    // `commResourceStart` keeps nothing in the session, so there is nothing to take down and the
    // notice is all a stop needs.
    request.acknowledge(CommResourceStoppedNot, transaction, Success);
}

// The (id, value) pairs of a settings stream; a stream that falls short leaves the fields overrun.
QList<QPair<quint32, QByteArray>> readSettings(TVmrStream &fields)
{
    QList<QPair<quint32, QByteArray>> settings;
    const qint32 count = fields.readUInt31();
    // The count comes from the client, so the loop also ends at the first overrun; a huge count
    // over a short body does not keep it running. The list is then incomplete, and callers must
    // check `wellFormed` before they use it.
    for (qint32 i = 0; i < count && !fields.overrun(); ++i) {
        const quint32 id = fields.readUInt4();
        const qint32 size = fields.readInt4();
        // A negative size is turned into a read of one byte more than is left, which forces the
        // overrun: with 10 bytes remaining, a size of -1 asks for 11. The message is then refused
        // like one that is cut short.
        settings.append({id, fields.readRaw(size < 0 ? fields.remaining() + 1 : size)});
    }
    return settings;
}

// Judges each setting by itself, so valid ones take effect even when others in the same message
// are refused. The answer lists the ids in the order they came, repeated ones included, and of two
// valid values for one id the later stays.
void setSettings(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    const QList<QPair<quint32, QByteArray>> settings = readSettings(request.fields);
    if (!request.wellFormed())
        return;
    TVmrStream answer;
    answer.appendUInt4(transaction);
    answer.appendUInt4(quint32(settings.size()));
    QList<quint32> outcomes;
    const bool stored = changeStation(request, [&](TSimStation &station) {
        for (const auto &[id, value] : settings) {
            outcomes.append(TSimStations::checkSetting(id, value));
            // Any outcome other than `Changed` leaves the stored value as it was and is only
            // reported.
            if (outcomes.last() == TSimStations::Changed)
                station.settings[id] = value;
        }
    });
    for (qsizetype i = 0; i < settings.size(); ++i) {
        answer.appendUInt4(settings[i].first);
        // A change that could not be kept was not made: the setting stays as it was.
        answer.appendUInt4(
            !stored && outcomes[i] == TSimStations::Changed ? TSimStations::ReadOnly : outcomes[i]);
    }
    request.answer(SetSettingsAck, answer.data());
}

// Lays temporary values over the settings. They are kept in `overridden`, apart from `settings`,
// so that ending the override brings back the stored values without having to remember them. Each
// setting gets its own outcome: 1 taken, 2 unknown, 3 invalid value, 4 not open to overriding.
void overrideStart(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    const QList<QPair<quint32, QByteArray>> settings = readSettings(request.fields);
    if (!request.wellFormed())
        return;
    TVmrStream answer;
    answer.appendUInt4(transaction);
    answer.appendUInt4(Success);
    answer.appendUInt4(quint32(settings.size()));
    changeStation(request, [&](TSimStation &station) {
        for (const auto &[id, value] : settings) {
            quint32 outcome = 1;
            switch (TSimStations::checkSetting(id, value)) {
            case TSimStations::UnknownSetting:
                outcome = 2;
                break;
            case TSimStations::InvalidValue:
                outcome = 3;
                break;
            default:
                // Any other result of `checkSetting` does not decide the matter here; whether the
                // setting may be overridden does.
                outcome = TSimStations::canOverride(id) ? 1 : 4;
            }
            if (outcome == 1) {
                station.overridden[id] = value;
                // Set only once a value has really been taken. It is what makes `sessionEnded`
                // remove the overrides if the client leaves without stopping them.
                request.session.station.overriding = true;
            }
            answer.appendUInt4(id);
            answer.appendUInt4(outcome);
        }
    });
    request.answer(OverrideStartAck, answer.data());
}

void overrideStop(TRequest &request)
{
    request.fields.readUInt4();
    if (!request.wellFormed())
        return;
    // The overrides belong to the station, not to the session, so this clears all of them,
    // including those another session started.
    changeStation(request, [](TSimStation &station) { station.overridden.clear(); });
    request.session.station.overriding = false;
}

void settingsEnumerateStart(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    // Read for its place in the message; its value has no effect on what is sent.
    request.fields.readBool();
    // A second flag may follow.
    if (request.fields.remaining() == 1)
        request.fields.readBool();
    if (!request.wellFormed())
        return;
    // A transaction other than 0 marks the session as following the settings, and `sendSettings`
    // puts it into each notice.
    request.session.station.settingsTransaction = transaction;
    // Forgetting what was sent makes the first notice a full one. Otherwise a client that starts
    // again with the same transaction while nothing has changed would hear nothing.
    request.session.station.settingsSent.clear();
    request.session.station.overrideSent.clear();
    DeviceFamily::sendSettings(request.connection, request.sessionNumber, request.session);
}

void settingsEnumerateStop(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    if (!request.wellFormed())
        return;
    // With 0 here `sendSettings` returns at once, so no settings notice follows the stop.
    request.session.station.settingsTransaction = 0;
    request.acknowledge(SettingsEnumerateStoppedNot, transaction, Success);
}

// Answers in stages: an acknowledgement that accepts or refuses the program, progress reports, the
// notice that the logger compiles, and one closing status. The closing status is 0 when the
// program runs, 2 when it does not compile, 3 when the logger cannot be reached and 5 when the
// program could not be kept.
void programSend(TRequest &request)
{
    TVmrStream &fields = request.fields;
    const quint32 transaction = fields.readUInt4();
    fields.readBool();
    const QByteArray program = fields.readByteArray();
    fields.readBool();
    const QString name = fields.readAsciiString();
    fields.readByte();
    fields.readBool();
    if (!request.wellFormed())
        return;
    const TSimFailure failure = DeviceFamily::stationFailure(request);
    // The room beside the file in its message is for its fields, not for a larger file.
    const bool tooLarge = program.size() > WholeFile::MaxSize;
    // Asked before anything changes: a program the logger could not keep would leave it running
    // nothing once it is lost.
    const FileFamily::SentProgram kept = name.isEmpty() || tooLarge
        ? FileFamily::SentProgram::Kept
        : FileFamily::canKeepSentProgram(request, name, program.size());
    // Only a bad name refuses the program at this point. A lack of room is found out just as early
    // but reported after the transfer, where the client expects to hear it from the logger.
    const bool badName = kept == FileFamily::SentProgram::BadName;
    if (failure == TSimFailure::CommunicationDisabled || failure == TSimFailure::Busy
        || name.isEmpty() || badName || tooLarge) {
        // The first reason that holds is the one reported, and faults of the request go before the
        // state of the logger: a file that is too large for a busy logger gets 5, not 1. The last
        // branch can only mean disabled communication.
        request.acknowledge(ProgramSendAck, transaction,
            name.isEmpty()                     ? 3
                : badName                      ? 4
                : tooLarge                     ? 5
                : failure == TSimFailure::Busy ? 1
                                               : 6);
        return;
    }
    request.acknowledge(ProgramSendAck, transaction, 0);
    // A silent logger takes the program and is not heard of again: the client gets the
    // acknowledgement and no status at all.
    if (failure == TSimFailure::Silent)
        return;
    const quint32 total = quint32(program.size());
    // Outcome 1 means the transfer is still going on; any other value ends it, so nothing further
    // may be sent under this transaction.
    auto status = [&](quint32 outcome, quint32 sent) {
        TVmrStream body;
        body.appendUInt4(transaction);
        body.appendUInt4(outcome);
        body.appendUInt4(sent);
        body.appendUInt4(total);
        request.answer(ProgramSendStatusNot, body.data());
    };
    if (failure == TSimFailure::Unreachable) {
        status(3, 0);
        return;
    }
    // Reports only the steps short of the end, as the full size is reported on its own below. A
    // program of 600000 bytes gives 262144 and 524288 here; one of exactly 262144 bytes or less
    // gives none.
    for (qsizetype sent = qMin(ProgressStep, program.size()); sent < program.size();
         sent += ProgressStep)
        status(1, quint32(sent));
    // The logger has no room for it: the program it runs goes on.
    if (kept == FileFamily::SentProgram::NoRoom) {
        status(5, total);
        return;
    }
    status(1, total);
    request.acknowledge(ProgramSendExtendedStatusNot, transaction, LoggerCompiling);
    // Until the server has read the new program's tables, the ones it has are out of date.
    request.state().definitionsOutdated(request.session.object);
    // Filled by the callback but needed after it: whether the program was stored and whether it
    // compiled together decide what is updated and which status closes the exchange.
    TSimCompileResult compiled;
    const bool stored = FileFamily::loadSentProgram(
        request, name, program, [&](TSimStation &station, TDeviceTypeId type) {
            compiled = TSimStations::loadProgram(
                station, type, name, program, VmrTimetoDateTime(request.state().clock().now()));
            return compiled.compiled;
        });
    // A program that runs defines the logger's tables anew, and its status tells how it compiled.
    if (stored && compiled.compiled) {
        // The logger gets its new program before `tablesChanged` spreads the news, so that whoever
        // looks up the tables because of it finds the new ones.
        request.state().changeLogger<bool>(request.session.object, [&](TSimLogger &logger) {
            logger.setProgram(name, compiled.text, request.state().clock().now());
            return true;
        });
        request.state().tablesChanged(request.session.object);
    }
    // The new program settings went out with the change; the result comes last. A program the
    // server could not keep counts as one the logger had no room for.
    status(!stored ? 5 : compiled.compiled ? 0 : 2, total);
}

// Sends the next piece of the program and moves the transfer on. The session must hold a transfer
// when this is called; the last piece removes it, so the reference to it may not be used after
// that.
void sendFragment(TRequest &request)
{
    TStationSession::Transfer &transfer = *request.session.station.transfer;
    const QByteArray fragment = transfer.bytes.mid(transfer.sent, transfer.fragmentSize);
    transfer.sent += fragment.size();
    // Decided after the count has moved on, so the final piece is marked as last and no empty one
    // follows. 2500 bytes in fragments of 1000 go out as 1000, 1000 and 500 with outcomes 1, 1 and
    // 0; 2000 bytes take exactly two.
    const bool last = transfer.sent >= transfer.bytes.size();
    TVmrStream body;
    body.appendUInt4(transfer.transaction);
    body.appendUInt4(last ? 0 : 1);
    body.appendByteArray(fragment);
    request.answer(ProgramReceiveAck, body.data());
    if (last)
        request.session.station.transfer.reset();
}

void programReceive(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    request.fields.readBool();
    const quint32 fragmentSize = request.fields.readUInt4();
    if (!request.wellFormed())
        return;
    const std::optional<TSimStation> station = stationOf(request);
    // Takes the failure straight from the station instead of through `stationFailure`, so
    // receiving a program does not change the link status. A device without a station gets 6, the
    // same outcome as a station without a program.
    const quint32 failed = station ? failureOutcome(station->failure, ReceiveOutcomes) : 6;
    // The order protects the access to the station: without one, `failed` is already 6 and the
    // second half is not evaluated.
    if (failed || station->program.text.isEmpty()) {
        request.acknowledge(ProgramReceiveAck, transaction, failed ? failed : 6);
        return;
    }
    // The session keeps its own copy of the text, so a program loaded between two fragments does
    // not mix into this transfer. The fragment size is held between 1 and 65535; with 0 the
    // transfer would never advance. An unfinished transfer of this session is replaced.
    request.session.station.transfer = TStationSession::Transfer {
        transaction, station->program.text, 0, qsizetype(qBound(1u, fragmentSize, 65535u))};
    sendFragment(request);
}

void programReceiveContinue(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    const bool cancel = request.fields.readBool();
    if (!request.wellFormed())
        return;
    std::optional<TStationSession::Transfer> &transfer = request.session.station.transfer;
    // Only the transaction that started the transfer can continue it. Once the last fragment has
    // gone out there is no transfer any more, so one request too many also gets 8.
    if (!transfer || transfer->transaction != transaction) {
        request.acknowledge(ProgramReceiveAck, transaction, 8);
        return;
    }
    // Cancelling only drops the transfer; no answer is sent for it.
    if (cancel)
        transfer.reset();
    else
        sendFragment(request);
}

void tableDefinitions(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    request.fields.readUInt4();
    if (!request.wellFormed())
        return;
    const std::optional<TSimStation> station = stationOf(request);
    const TSimFailure failure = DeviceFamily::stationFailure(request);
    if (failure == TSimFailure::Silent)
        return;
    const quint32 injected = station ? station->tableDefinitionsOutcome : 0;
    // An outcome of `Success` set on the station counts as none, so the real failure still
    // decides: 1 on an unreachable logger gives 4, while 7 is answered as 7 whatever state the
    // logger is in.
    const quint32 failed
        = injected && injected != Success ? injected : failureOutcome(failure, TableOutcomes);
    // The definitions read from the logger replace the ones the data brokers had.
    if (!failed)
        request.state().tablesChanged(request.session.object);
    request.acknowledge(TableDefinitionsAck, transaction, failed ? failed : Success);
}

// First half of an exchange in two messages: the name is kept in the session under its transaction
// until `associateSend` brings the text. The logger need not be reachable for this; only disabled
// communication refuses it.
void associateStart(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    const QString name = request.fields.readAsciiString();
    request.fields.readBool();
    if (!request.wellFormed())
        return;
    if (DeviceFamily::stationFailure(request) == TSimFailure::CommunicationDisabled) {
        request.acknowledge(AssociateStartAck, transaction, 3);
        return;
    }
    request.session.station.associating.insert(transaction, name);
    request.acknowledge(AssociateStartAck, transaction, Success);
}

void associateSend(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    request.fields.readBool();
    const QByteArray text = request.fields.readByteArray();
    if (!request.wellFormed())
        return;
    if (!request.session.station.associating.contains(transaction)) {
        request.acknowledge(AssociateSendAck, transaction, 2);
        return;
    }
    // Taking the name out ends the association whether or not the change can be stored, so a
    // client that wants to try again has to start anew.
    const QString name = request.session.station.associating.take(transaction);
    const bool stored = changeStation(request,
        [&](TSimStation &station) { TSimStations::associateProgram(station, name, text); });
    // The program tells what the logger stores: its tables, and its collect areas with them, are
    // those the program lists from now on, and whoever follows them hears which went.
    if (stored) {
        request.state().tablesRedefined(request.session.object);
        // `changeStation` has already refreshed once, but before the tables were redefined; this
        // second refresh is for what the redefinition changed.
        request.connection.refresh();
    }
    request.acknowledge(AssociateSendAck, transaction, stored ? Success : 2);
}

// Runs the whole identification within the request: a status notice, then the closing one. Its
// outcome is 1 when the device is the logger it is set up as, 2 when another logger answers in its
// place, and 3 when none is identified.
void identifyProtocol(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    // The baud rate to try and whether to try others.
    request.fields.readUInt4();
    request.fields.readBool();
    if (!request.wellFormed())
        return;
    request.acknowledge(IdentifyProtocolStatusNot, transaction, 1);
    const std::optional<TSimDevice> device = request.state().device(request.session.object);
    const TSimFailure failure = DeviceFamily::stationFailure(request);
    // The packet-network test comes first, so a type that passes both tests counts as 4. What
    // passes neither is 1.
    const auto protocolOf = [](TDeviceTypeId type) -> quint32 {
        // Packet-network loggers, table-based loggers (generation 3), classic loggers.
        return TTessaroDevice::IsZorvikLogger(type) ? 4
            : TTessaroDevice::IsTableBased(type)    ? 3
                                                    : 1;
    };
    TVmrStream body;
    body.appendUInt4(transaction);
    const std::optional<TSimStation> station = stationOf(request);
    // Has to come before the next branch, which would take `OtherLogger` for a failed
    // identification. The model and address sent are those found, not those of the device as set
    // up.
    if (failure == TSimFailure::OtherLogger && station) {
        body.appendUInt4(2);
        body.appendUInt4(protocolOf(station->foundModel));
        body.appendUint2(station->foundAddress);
        body.appendUInt4(quint32(station->foundModel));
    } else if (!device || !TTessaroDevice::IsALogger(device->type)
        || (failure != TSimFailure::None && failure != TSimFailure::WrongSecurityCode)) {
        body.appendUInt4(3);
        body.appendUint2(0);
    } else {
        // A wrong security code also ends up here: it keeps the client from the logger's data but
        // does not hide which logger it is.
        const quint32 protocol = protocolOf(device->type);
        body.appendUInt4(1);
        body.appendUInt4(protocol);
        // Only packet-network loggers have an address, made from the device's id: device 7 is
        // reported at 107, and a logger of another kind at 0.
        body.appendUint2(quint16(protocol == 4 ? 100 + device->id : 0));
    }
    request.answer(IdentifyProtocolStoppedNot, body.data());
}

// Identification ends as soon as it starts, so there is nothing left to stop.
void identifyProtocolStop(TRequest &request)
{
    request.fields.readUInt4();
    request.wellFormed();
}

} // namespace

// Finds what goes wrong on the way to the session's station, and records it: an unreachable
// station marks the link as failed, no failure marks it as working, and other failures leave the
// link status alone. Asking is therefore not without effect. When there is no station the result
// is `None`.
TSimFailure stationFailure(TRequest &request)
{
    TSimFailure failure = TSimFailure::None;
    request.state().station(
        request.session.object, [&](TSimStation &station, const TSimDevice &device) {
            failure = TSimStations::failureOnPath(station, device.type);
            return false;
        });
    if (failure == TSimFailure::Unreachable)
        request.state().linkFailed(request.session.object);
    else if (failure == TSimFailure::None)
        request.state().linkWorked(request.session.object);
    return failure;
}

// Makes overrides last no longer than the session that set them. Sessions that took none return
// early, so their end does not remove the overrides of others.
void sessionEnded(const TServerProtocol &connection, const TSession &session)
{
    if (session.kind != SessionKind::Device || !session.station.overriding)
        return;
    connection.state().station(session.object, [](TSimStation &station, const TSimDevice &) {
        station.overridden.clear();
        return true;
    });
}

// Brings one following session up to date, and may be called as often as wanted, since it compares
// with what the session was last sent and stays silent when nothing differs. Settings and
// overrides are compared separately, so a change to one does not send the other again.
void sendSettings(TServerProtocol &connection, quint32 number, TSession &session)
{
    const quint32 transaction = session.station.settingsTransaction;
    if (session.kind != SessionKind::Device || transaction == 0)
        return;
    std::optional<TSimStation> station;
    // Copies the station out first, so that the sending happens after the state's callback has
    // returned.
    connection.state().station(session.object, [&](TSimStation &s, const TSimDevice &) {
        station = s;
        return false;
    });
    if (!station)
        return;
    // Only what changed since the session last heard goes out.
    const QByteArray settings = settingsStream(transaction, station->settings);
    // The stream holds at least the transaction and the count and so is never empty. After
    // `settingsEnumerateStart` has cleared the last one, a notice goes out even for a station
    // without settings.
    if (settings != session.station.settingsSent) {
        session.station.settingsSent = settings;
        connection.send(number, SettingsEnumerateNot, settings);
    }
    if (!station->overridden.isEmpty()) {
        const QByteArray overridden = settingsStream(transaction, station->overridden);
        if (overridden == session.station.overrideSent)
            return;
        session.station.overrideSent = overridden;
        connection.send(number, SettingsOverrideNot, overridden);
    } else if (!session.station.overrideSent.isEmpty()) {
        // Clearing this first makes the stop notice go out once: the next call finds no overrides
        // and nothing sent, and does nothing.
        session.station.overrideSent.clear();
        TVmrStream body;
        body.appendUInt4(transaction);
        connection.send(number, SettingsOverrideStopNot, body.data());
    }
}

void addRoutes(TRouteTable &routes)
{
    // A program, sent or associated, travels whole in one message.
    struct Entry
    {
        quint32 type;
        THandler handler;
        // Rows that name no limit get the one for plain commands; only the two messages that carry
        // a program ask for more.
        BodyLimit limit = BodyLimit::Command;
    };
    const Entry table[] = {
        {SetSettingsCmd, setSettings},
        {ClockSetCmd, clockSet},
        {ProgramSendCmd, programSend, BodyLimit::WholeFile},
        {ProgramReceiveCmd, programReceive},
        {ProgramReceiveContinueCmd, programReceiveContinue},
        {TableDefinitionsCmd, tableDefinitions},
        {ClockCheckCmd, clockCheck},
        {OverrideStartCmd, overrideStart},
        {OverrideStopCmd, overrideStop},
        {SettingsEnumerateStartCmd, settingsEnumerateStart},
        {SettingsEnumerateStopCmd, settingsEnumerateStop},
        {AssociateStartCmd, associateStart},
        {AssociateSendCmd, associateSend, BodyLimit::WholeFile},
        {CommResourceStartCmd, commResourceStart},
        {CommResourceStopCmd, commResourceStop},
        {ClockCheckStopCmd, clockCheckStop},
        {IdentifyProtocolCmd, identifyProtocol},
        {IdentifyProtocolStopCmd, identifyProtocolStop},
    };
    // Each route is for device sessions and requires a client that has logged on. A new command
    // needs a row in the table above, or its handler is never reached.
    for (const Entry &entry : table)
        routes.add(SessionKind::Device, entry.type, entry.handler, Access::LoggedOn, entry.limit);
}

} // namespace commserver::DeviceFamily
