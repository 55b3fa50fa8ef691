// Variables on device sessions: a client reads and writes single values of a logger's tables, and
// resets a table, whose records then start again from number 0. What a client writes is
// converted to the field's own type, and refused when it does not fit.
#include "messaging/wire/VmrStream.h"
#include "stand-ins/commserver/ServerState.h"
#include "stand-ins/commserver/protocol/Request.h"
#include "stand-ins/commserver/protocol/RouteTable.h"
#include "stand-ins/commserver/protocol/ServerProtocol.h"
#include "stand-ins/commserver/protocol/WorldEncoding.h"

namespace commserver::VariableFamily {

namespace {

enum : quint32 {
    SetVariableCmd = 276,
    SetVariableAck = 277,
    TableResetCmd = 354,
    TableResetAck = 355,
    GetVariableCmd = 1010,
    GetVariableAck = 1011,
};

constexpr quint32 Success = 1;
constexpr quint32 NoTable = quint32(TSimVariableOutcome::NoTable);
constexpr quint32 RefusedReset = 2;

// The outcome when the station cannot be reached now; 0 when it can.
quint32 linkOutcome(TRequest &request)
{
    switch (DeviceFamily::stationFailure(request)) {
    case TSimFailure::Unreachable:
    case TSimFailure::Busy:
        return 6;
    case TSimFailure::CommunicationDisabled:
        return 7;
    default:
        return 0;
    }
}

struct TWritten
{
    QList<quint32> subscripts;
    // A number or truth value as the logger holds it, or the characters of a text.
    QVariant value;
};

// A text written to a character field: with subscripts their count, up to that many
// subscripts, the count 1, then the text; without, the count 0 and the text. The text's length
// says how many subscripts came.
std::optional<TWritten> readText(TVmrStream &fields, quint32 dimensions)
{
    if (dimensions == 0) {
        TWritten written {{}, fields.readByteArray()};
        return fields.allRead() ? std::optional(written) : std::nullopt;
    }
    const QByteArray rest = fields.readRaw(fields.remaining());
    for (qint64 count = qMin<qint64>(dimensions, rest.size() / 4); count >= 0; --count) {
        TVmrStream layout(rest);
        TWritten written;
        for (qint64 i = 0; i < count; ++i)
            written.subscripts.append(layout.readUInt4());
        if (layout.readUInt4() != 1)
            continue;
        written.value = layout.readByteArray();
        if (layout.allRead())
            return written;
    }
    return std::nullopt;
}

// A number or truth value: the count of the field's dimensions, up to that many subscripts, then
// the value as the client encodes one for the code (a truth value as one byte). The value's size
// says how many subscripts came.
std::optional<TWritten> readNumber(TVmrStream &fields, quint32 dimensions, quint32 code)
{
    const TSimValueKind written = SimDataTypes::of(code).written;
    TSimValueKind kind = written;
    switch (fields.remaining() % 4) {
    case 1:
        kind = written == TSimValueKind::UInt8 ? written : TSimValueKind::Bool;
        break;
    case 2:
        if (SimDataTypes::byteSize(written) != 2)
            return std::nullopt;
        break;
    case 0:
        // Types the client has no encoding of its own for (8-byte floats, times) come as 4-byte
        // floats.
        if (SimDataTypes::byteSize(written) == 8)
            kind = TSimValueKind::Float32;
        else if (SimDataTypes::byteSize(written) != 4)
            return std::nullopt;
        break;
    default:
        return std::nullopt;
    }
    const qsizetype count = (fields.remaining() - SimDataTypes::byteSize(kind)) / 4;
    if (count > qsizetype(dimensions))
        return std::nullopt;
    TWritten value;
    for (qsizetype i = 0; i < count; ++i)
        value.subscripts.append(fields.readUInt4());
    value.value = WorldEncoding::readValue(fields, kind);
    return value;
}

void setVariable(TRequest &request)
{
    TVmrStream &fields = request.fields;
    const quint32 tran = fields.readUInt4();
    const QString table = fields.readUnicodeString();
    const QString field = fields.readUnicodeString();
    const quint32 code = fields.readUInt4();
    const quint32 dimensions = fields.readUInt4();
    std::optional<TWritten> written;
    if (!fields.overrun())
        written = SimDataTypes::of(code).stored == TSimValueKind::Char
            ? readText(fields, dimensions)
            : readNumber(fields, dimensions, code);
    if (!written) {
        request.reject(TServerProtocol::Malformed);
        return;
    }
    if (!request.wellFormed())
        return;
    if (const quint32 failed = linkOutcome(request)) {
        request.acknowledge(SetVariableAck, tran, failed);
        return;
    }
    const qint64 now = request.state().clock().now();
    TSimStatusEffect effect = TSimStatusEffect::None;
    const std::optional<TSimVariableOutcome> outcome
        = request.state().changeLogger<TSimVariableOutcome>(
            request.session.object, [&](TSimLogger &logger) {
                return logger.write(
                    table, field, written->subscripts, written->value, now, &effect);
            });
    request.acknowledge(SetVariableAck, tran, outcome ? quint32(*outcome) : NoTable);
    if (effect == TSimStatusEffect::AddressChanged)
        request.state().station(
            request.session.object, [&](TSimStation &station, const TSimDevice &) {
                station.address = quint16(written->value.toLongLong());
                return true;
            });
    else if (effect == TSimStatusEffect::Recompiled)
        request.state().tablesChanged(request.session.object);
    else if (effect == TSimStatusEffect::BaudRateChanged)
        request.state().station(
            request.session.object, [&](TSimStation &station, const TSimDevice &) {
                TSimStations::setBaudRate(station, written->value.toLongLong());
                return true;
            });
}

void getVariable(TRequest &request)
{
    TVmrStream &fields = request.fields;
    const quint32 tran = fields.readUInt4();
    const QString table = fields.readUnicodeString();
    const QString field = fields.readUnicodeString();
    const quint32 subscriptCount = fields.readUInt4();
    QList<quint32> subscripts;
    if (subscriptCount <= quint32(fields.remaining() / 4))
        for (quint32 i = 0; i < subscriptCount; ++i)
            subscripts.append(fields.readUInt4());
    const quint32 count = fields.readUInt4();
    if (!request.wellFormed())
        return;
    if (const quint32 failed = linkOutcome(request)) {
        request.acknowledge(GetVariableAck, tran, failed);
        return;
    }
    const std::shared_ptr<const TSimLogger> logger = request.state().logger(request.session.object);
    if (!logger) {
        request.acknowledge(GetVariableAck, tran, NoTable);
        return;
    }
    const TSimVariableRead read
        = logger->read(table, field, subscripts, count, request.state().clock().now());
    TVmrStream answer;
    answer.appendUInt4(tran);
    answer.appendUInt4(quint32(read.outcome));
    if (read.outcome == TSimVariableOutcome::Done) {
        const TSimValueKind kind = SimDataTypes::of(read.dataType).stored;
        answer.appendUInt4(read.dataType);
        answer.appendUInt4(quint32(read.values.size()));
        for (const QVariant &value : read.values)
            WorldEncoding::appendValue(answer, kind, value);
    }
    request.answer(GetVariableAck, answer.data());
}

// Table resets have outcomes of their own: 2 the logger refused (no such table), 3 the link
// failed, 4 communication is disabled, 6 the logger refused the security code.
quint32 resetLinkOutcome(TRequest &request)
{
    switch (DeviceFamily::stationFailure(request)) {
    case TSimFailure::Unreachable:
    case TSimFailure::Busy:
        return 3;
    case TSimFailure::CommunicationDisabled:
        return 4;
    case TSimFailure::WrongSecurityCode:
        return 6;
    default:
        return 0;
    }
}

void resetTable(TRequest &request)
{
    const quint32 tran = request.fields.readUInt4();
    const QString table = request.fields.readUnicodeString();
    if (!request.wellFormed())
        return;
    if (const quint32 failed = resetLinkOutcome(request)) {
        request.acknowledge(TableResetAck, tran, failed);
        return;
    }
    const qint64 now = request.state().clock().now();
    const std::optional<bool> reset = request.state().changeLogger<bool>(
        request.session.object, [&](TSimLogger &logger) { return logger.resetTable(table, now); });
    // The records the table's areas had collected are gone: the areas start again.
    if (reset.value_or(false))
        request.state().collectAreas(request.session.object, [&](TSimCollectAreas &areas) {
            bool changed = false;
            for (const TSimCollectArea &area : QList<TSimCollectArea>(areas.areas()))
                if (area.table.compare(table, Qt::CaseInsensitive) == 0)
                    changed = areas.reset(area.name) || changed;
            return changed;
        });
    request.acknowledge(TableResetAck, tran, reset.value_or(false) ? Success : RefusedReset);
}

} // namespace

void addRoutes(TRouteTable &routes)
{
    const SessionKind device = SessionKind::Device;
    routes.add(device, SetVariableCmd, setVariable);
    routes.add(device, GetVariableCmd, getVariable);
    routes.add(device, TableResetCmd, resetTable);
}

} // namespace commserver::VariableFamily
