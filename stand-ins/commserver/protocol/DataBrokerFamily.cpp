// Messages on data-broker sessions: a station's tables, their definitions and the records that
// accrue in them, delivered block by block as the client asks for them.
#include "messaging/wire/VmrStream.h"
#include "stand-ins/commserver/ServerState.h"
#include "stand-ins/commserver/protocol/CloneTables.h"
#include "stand-ins/commserver/protocol/DataBrokerMessages.h"
#include "stand-ins/commserver/protocol/Request.h"
#include "stand-ins/commserver/protocol/RouteTable.h"
#include "stand-ins/commserver/protocol/ServerProtocol.h"
#include "stand-ins/commserver/protocol/WorldEncoding.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>

namespace commserver::DataBrokerFamily {

namespace {

using namespace DataBrokerMessages;

enum Outcome : quint32 {
    Success = 1,
    // Definitions and advise starts: the station has no such table. Advise notifications: the
    // client stopped the advise.
    TableUnknown = 2,
    AdviseStopped = 2,
    // An advise start names a field, or an element, that the table does not have.
    FieldUnknown = 3,
};

enum class StartOption : quint32 {
    RecordNumber = 1,
    TimeStamp,
    AtNewest,
    AfterNewest,
    TimeRelative,
    FromNewest,
};
constexpr quint32 RealTimeOrder = 4;
constexpr quint32 TableAdded = 1;
constexpr quint32 TableDeleted = 2;
constexpr quint32 TableChanged = 3;
// Most records one block carries, whatever the client asks for.
constexpr quint32 MaxBlockRecords = 1000;
constexpr qint32 MaxSelectedNames = 4096;

// The logger behind the session's station and its table; none when either is missing.
std::pair<std::shared_ptr<const TSimLogger>, const TSimTable *> findTable(
    TRequest &request, const QString &name)
{
    std::shared_ptr<const TSimLogger> logger = request.state().logger(request.session.object);
    const TSimTable *table = logger
        ? logger->table(CloneTables::source(request.state(), request.session.object, name))
        : nullptr;
    return {std::move(logger), table};
}

// The tables of the station's temporary areas, by name, with their layouts.
QMap<QString, QByteArray> areaTables(TServerState &state, const QString &station)
{
    QMap<QString, QByteArray> tables;
    for (const CloneTables::TAreaTable &table : CloneTables::of(state, station))
        tables.insert(table.name, table.layout);
    return tables;
}

// The table list of the session's station, every table listed as added, and the tables its
// list told of before that are gone (a program that declares others) as deleted; the session is
// told of later changes.
QByteArray tableList(TServerState &state, TSession &session, quint32 transaction)
{
    session.tableListTransaction = transaction;
    session.tablesSeen = state.tablesGeneration(session.object);
    const std::shared_ptr<const TSimLogger> logger = state.logger(session.object);
    TVmrStream answer;
    answer.appendUInt4(transaction);
    answer.appendUInt4(Success);
    QStringList names;
    if (logger)
        for (const TSimTable &table : logger->tables())
            if (!logger->isInputLocationTable(table.name))
                names.append(table.name);
    QStringList gone;
    for (const QString &name : std::as_const(session.tablesListed))
        if (!names.contains(name, Qt::CaseInsensitive))
            gone.append(name);
    session.tablesListed = names;
    session.areaTablesSeen = areaTables(state, session.object);
    names += session.areaTablesSeen.keys();
    answer.appendUInt4(quint32(names.size() + gone.size()));
    for (const QString &name : names) {
        answer.appendUnicodeString(name);
        answer.appendUInt4(TableAdded);
    }
    for (const QString &name : gone) {
        answer.appendUnicodeString(name);
        answer.appendUInt4(TableDeleted);
    }
    return answer.data();
}

// The tables of temporary areas made, changed and deleted since the session's list told of them;
// none when there are none.
QList<std::pair<QString, quint32>> areaTableChanges(TServerState &state, TSession &session)
{
    const QMap<QString, QByteArray> now = areaTables(state, session.object);
    QList<std::pair<QString, quint32>> changes;
    for (auto table = now.begin(); table != now.end(); ++table)
        if (!session.areaTablesSeen.contains(table.key()))
            changes.append({table.key(), TableAdded});
        else if (session.areaTablesSeen.value(table.key()) != table.value())
            changes.append({table.key(), TableChanged});
    for (const QString &name : session.areaTablesSeen.keys())
        if (!now.contains(name))
            changes.append({name, TableDeleted});
    session.areaTablesSeen = now;
    return changes;
}

QByteArray changeList(quint32 transaction, const QList<std::pair<QString, quint32>> &changes)
{
    TVmrStream answer;
    answer.appendUInt4(transaction);
    answer.appendUInt4(Success);
    answer.appendUInt4(quint32(changes.size()));
    for (const auto &[name, change] : changes) {
        answer.appendUnicodeString(name);
        answer.appendUInt4(change);
    }
    return answer.data();
}

void enumerateTables(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    request.fields.readBool();
    if (!request.wellFormed())
        return;
    request.answer(
        TableDefinitionsEnumerateNot, tableList(request.state(), request.session, transaction));
}

void getTableDefinition(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    const QString name = request.fields.readUnicodeString();
    if (!request.wellFormed())
        return;
    const auto [logger, table] = findTable(request, name);
    TVmrStream answer;
    answer.appendUInt4(transaction);
    answer.appendUInt4(table ? Success : TableUnknown);
    if (table)
        answer.appendRaw(WorldEncoding::tableDefinition(*table));
    request.answer(ExtendedTableDefinitionGetAck, answer.data());
}

// The elements of the field whose leading subscripts (counted from 1) are the given ones, or
// none when a subscript is out of range or there are more than the field has dimensions.
std::optional<QList<qint32>> selectedElements(
    const TSimField &field, const QList<quint32> &subscripts)
{
    if (subscripts.size() > field.dimensions.size())
        return std::nullopt;
    qint32 first = 0;
    qint32 span = field.elementCount();
    for (qsizetype i = 0; i < subscripts.size(); ++i) {
        const qint32 size = field.dimensions[i];
        if (subscripts[i] < 1 || subscripts[i] > quint32(size))
            return std::nullopt;
        span /= size;
        first += qint32(subscripts[i] - 1) * span;
    }
    QList<qint32> elements;
    for (qint32 element = first; element < first + span; ++element)
        elements.append(element);
    return elements;
}

// The fields a start command selects: every field when it names none. False when it names a
// field or an element the table does not have, or does not fit in its body.
bool readSelection(TVmrStream &fields, const TSimTable &table, QList<TAdvisedField> &selection)
{
    const qint32 count = fields.readUInt31();
    // Each entry takes at least a name's length and a subscript count; no table has more
    // elements than this to name.
    if (count < 0 || count > fields.remaining() / 8 || count > MaxSelectedNames)
        return false;
    if (count == 0) {
        for (qsizetype field = 0; field < table.fields.size(); ++field)
            selection.append({field, *selectedElements(table.fields[field], {})});
        return true;
    }
    QHash<qsizetype, QSet<qint32>> chosen;
    for (qint32 i = 0; i < count; ++i) {
        const QString name = fields.readUnicodeString();
        const quint32 subscriptCount = fields.readUInt4();
        if (fields.overrun() || subscriptCount > quint32(fields.remaining() / 4))
            return false;
        QList<quint32> subscripts;
        for (quint32 s = 0; s < subscriptCount; ++s)
            subscripts.append(fields.readUInt4());
        qsizetype field = 0;
        while (field < table.fields.size()
            && table.fields[field].name.compare(name, Qt::CaseInsensitive) != 0)
            ++field;
        if (field == table.fields.size())
            return false;
        const std::optional<QList<qint32>> elements
            = selectedElements(table.fields[field], subscripts);
        if (!elements)
            return false;
        // Records carry a field's elements together, in the order they were first named.
        auto entry = std::find_if(selection.begin(), selection.end(),
            [&](const TAdvisedField &advised) { return advised.field == field; });
        if (entry == selection.end())
            entry = selection.insert(selection.end(), TAdvisedField {field, {}});
        QSet<qint32> &taken = chosen[field];
        for (qint32 element : *elements)
            if (!taken.contains(element)) {
                taken.insert(element);
                entry->elements.append(element);
            }
    }
    return true;
}

// The first record an advise delivers, by its start option; records the table no longer holds
// are passed over when the block is made.
quint32 startRecord(const TSimLogger &logger, const TSimTable &table, StartOption option,
    quint32 recordNumber, qint64 timeStamp, qint64 now)
{
    const std::optional<quint32> newest = logger.newestRecord(table, now);
    const quint32 afterNewest = newest ? *newest + 1 : 0;
    switch (option) {
    case StartOption::RecordNumber:
        return recordNumber;
    case StartOption::TimeStamp:
        return TSimLogger::firstRecordFrom(table, timeStamp);
    case StartOption::AtNewest:
        return newest.value_or(0);
    case StartOption::AfterNewest:
        return afterNewest;
    case StartOption::TimeRelative: {
        qint64 from = 0;
        // Back from the logger's own time, as its records are stamped.
        if (__builtin_sub_overflow(logger.loggerTime(now), timeStamp, &from))
            from = timeStamp > 0 ? std::numeric_limits<qint64>::min()
                                 : std::numeric_limits<qint64>::max();
        return TSimLogger::firstRecordFrom(table, from);
    }
    case StartOption::FromNewest:
        return afterNewest - qMin(afterNewest, recordNumber);
    }
    return afterNewest;
}

void startDataAdvise(TRequest &request)
{
    TVmrStream &fields = request.fields;
    const quint32 transaction = fields.readUInt4();
    const QString tableName = fields.readUnicodeString();
    const auto [logger, table] = findTable(request, tableName);
    TDataAdvise advise;
    const bool selected = table && readSelection(fields, *table, advise.fields);
    if (table && !selected && fields.overrun()) {
        request.reject(TServerProtocol::Malformed);
        return;
    }
    if (!table || !selected) {
        // The rest of the command cannot be read without knowing the selection's end.
        TVmrStream answer;
        answer.appendUInt4(transaction);
        answer.appendUInt4(table ? FieldUnknown : TableUnknown);
        request.answer(DataAdviseStartAck, answer.data());
        return;
    }
    advise.maxRecords = qBound<quint32>(1, fields.readUInt4(), MaxBlockRecords);
    advise.realTime = fields.readUInt4() == RealTimeOrder;
    const bool describeFields = fields.readBool();
    const quint32 option = fields.readUInt4();
    fields.readUInt4();
    const quint32 recordNumber = fields.readUInt4();
    const qint64 timeStamp = fields.readInt8();
    // Either flag asks for the field descriptions: the data collector sets the first one,
    // other clients the last.
    const bool describe = fields.readBool() || describeFields;
    if (!request.wellFormed())
        return;
    advise.table = table->name;
    if (table->name.compare(tableName, Qt::CaseInsensitive) != 0)
        advise.clone = tableName;
    advise.tableOrigin = table->firstRecordTime;
    advise.next = startRecord(*logger, *table, StartOption(qBound<quint32>(1, option, 6)),
        recordNumber, timeStamp, request.state().clock().now());

    TVmrStream answer;
    answer.appendUInt4(transaction);
    answer.appendUInt4(Success);
    if (describe)
        answer.appendRaw(WorldEncoding::adviseFields(*table, advise.fields));
    else
        answer.appendInt4(0);
    request.answer(DataAdviseStartAck, answer.data());
    request.session.advises[transaction] = std::move(advise);
    DataBrokerFamily::deliverRecords(request.connection, request.sessionNumber, request.session);
}

void continueOrStopDataAdvise(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    const bool stop = request.fields.readBool();
    if (!request.wellFormed())
        return;
    const auto advise = request.session.advises.find(transaction);
    if (advise == request.session.advises.end())
        return;
    if (stop) {
        request.session.advises.erase(advise);
        request.acknowledge(DataAdviseNot, transaction, AdviseStopped);
        return;
    }
    advise->second.awaitingContinue = false;
    DataBrokerFamily::deliverRecords(request.connection, request.sessionNumber, request.session);
}

// Whether the advise's fields are still the table's: an input-locations table changes its
// fields with its list, and its advises end once the session is told.
bool fits(const TDataAdvise &advise, const TSimTable &table)
{
    return std::all_of(advise.fields.begin(), advise.fields.end(), [&](const TAdvisedField &f) {
        return f.field < table.fields.size()
            && std::all_of(f.elements.begin(), f.elements.end(),
                [&](qint32 element) { return element < table.fields[f.field].elementCount(); });
    });
}

// The next record an advise delivers; after a reset of its table, that table's first.
quint32 nextToDeliver(const TDataAdvise &advise, const TSimTable &table)
{
    return table.firstRecordTime == advise.tableOrigin ? advise.next : 0;
}

} // namespace

void deliverRecords(TServerProtocol &connection, quint32 sessionNumber, TSession &session)
{
    if (session.advises.empty())
        return;
    const std::shared_ptr<const TSimLogger> logger = connection.state().logger(session.object);
    const qint64 now = connection.state().clock().now();
    for (auto &[transaction, advise] : session.advises) {
        const TSimTable *table = logger ? logger->table(advise.table) : nullptr;
        if (advise.awaitingContinue || !table || !fits(advise, *table))
            continue;
        advise.next = nextToDeliver(advise, *table);
        advise.tableOrigin = table->firstRecordTime;
        const std::optional<quint32> newest = logger->newestRecord(*table, now);
        if (!newest || *newest < advise.next)
            continue;
        quint32 first = qMax(advise.next, TSimLogger::oldestRecord(*table, *newest));
        if (advise.realTime)
            first = *newest;
        const quint32 count = qMin(*newest - first + 1, advise.maxRecords);
        TVmrStream block;
        block.appendUInt4(transaction);
        block.appendUInt4(Success);
        block.appendUInt4(count);
        for (quint32 number = first; number < first + count; ++number)
            block.appendRaw(
                WorldEncoding::record(*table, logger->record(*table, number), advise.fields));
        connection.send(sessionNumber, DataAdviseNot, block.data());
        advise.next = first + count;
        advise.awaitingContinue = true;
    }
}

std::optional<qint64> nextRecordDue(const TServerState &state, const TSession &session)
{
    std::optional<qint64> due;
    if (session.advises.empty())
        return due;
    const std::shared_ptr<const TSimLogger> logger = state.logger(session.object);
    for (const auto &[transaction, advise] : session.advises) {
        const TSimTable *table = logger ? logger->table(advise.table) : nullptr;
        // An advise whose fields went delivers nothing until its client stops it: waking for it
        // would only spin.
        if (advise.awaitingContinue || !table || !fits(advise, *table))
            continue;
        // The record is due when the logger's clock shows its time.
        const qint64 time = logger->clock().serverTime(
            TSimLogger::recordTime(*table, nextToDeliver(advise, *table)));
        due = due ? qMin(*due, time) : time;
    }
    return due;
}

void announceTableChanges(TServerProtocol &connection, quint32 sessionNumber, TSession &session)
{
    if (session.kind != SessionKind::DataBroker || !session.tableListTransaction)
        return;
    TServerState &state = connection.state();
    if (state.tablesGeneration(session.object) != session.tablesSeen) {
        connection.send(sessionNumber, TableDefinitionsEnumerateNot,
            tableList(state, session, *session.tableListTransaction));
        return;
    }
    const QList<std::pair<QString, quint32>> changes = areaTableChanges(state, session);
    if (!changes.isEmpty())
        connection.send(sessionNumber, TableDefinitionsEnumerateNot,
            changeList(*session.tableListTransaction, changes));
    // The advises of an area's table that went or changed its fields end with it.
    const auto ended = [&](const TDataAdvise &advise) {
        if (!advise.clone.isEmpty() && !session.areaTablesSeen.contains(advise.clone))
            return true;
        return std::any_of(changes.begin(), changes.end(), [&](const auto &change) {
            return change.second != TableAdded
                && change.first.compare(advise.table, Qt::CaseInsensitive) == 0;
        });
    };
    for (auto advise = session.advises.begin(); advise != session.advises.end();) {
        if (!ended(advise->second)) {
            ++advise;
            continue;
        }
        TVmrStream end;
        end.appendUInt4(advise->first);
        end.appendUInt4(TableUnknown);
        connection.send(sessionNumber, DataAdviseNot, end.data());
        advise = session.advises.erase(advise);
    }
}

void addRoutes(TRouteTable &routes)
{
    const SessionKind broker = SessionKind::DataBroker;
    routes.add(broker, TableDefinitionsEnumerateCmd, enumerateTables);
    routes.add(broker, ExtendedTableDefinitionGetCmd, getTableDefinition);
    routes.add(broker, DataAdviseStartCmd, startDataAdvise);
    routes.add(broker, DataAdviseContinueStopCmd, continueOrStopDataAdvise);
}

} // namespace commserver::DataBrokerFamily
