// The server's data brokers as a list, and the messages of sessions on its statistics broker:
// the statistics tables, announced as they come and go, and their records, delivered block by
// block as the client asks for them.
#include "messaging/wire/VmrStream.h"
#include "stand-ins/commserver/ServerState.h"
#include "stand-ins/commserver/protocol/DataBrokerMessages.h"
#include "stand-ins/commserver/protocol/Request.h"
#include "stand-ins/commserver/protocol/RouteTable.h"
#include "stand-ins/commserver/protocol/ServerProtocol.h"
#include "stand-ins/commserver/protocol/WorldEncoding.h"

namespace commserver::StatisticsBrokerFamily {

namespace {

using namespace DataBrokerMessages;

// Commands arrive under the Cmd numbers and answers leave under the Not numbers. The table and
// advise messages of the broker's sessions take their numbers from DataBrokerMessages instead.
enum : quint32 {
    DataBrokersEnumerateCmd = 146,
    DataBrokersEnumerateNot = 147,
};

enum Outcome : quint32 {
    Success = 1,
    // Advise starts: no such table. Advise notifications: the advise ended (stopped by the
    // client, or its table is gone).
    TableUnknown = 2,
    AdviseEnded = 2,
    // An advise start names fields: statistics tables are only advised whole.
    FieldsNamed = 3,
};

// Each change goes out as a table's name followed by one of these numbers, so one announcement can
// mix tables that came with tables that went.
enum TableChange : quint32 { TableAdded = 1, TableGone = 2 };

// The kinds of broker the list gives; the statistics broker is the one of kind 4.
enum BrokerKind : quint32 { StationBroker = 1, StatisticsBroker = 4 };

// Only these two options are told apart. Any other number a client sends starts the advise at the
// newest record the table holds.
enum StartOption : quint32 { RecordNumber = 1, AfterNewest = 4 };
constexpr quint32 MaxBlockRecords = 1000;

// Answers with one entry per logger of the network and a last one for the statistics broker, so
// the list is never empty. Devices that are not loggers are left out.
void enumerateBrokers(TRequest &request)
{
    const quint32 transaction = quint32(request.fields.readUInt31());
    if (!request.wellFormed())
        return;
    // The entries are gathered in a stream of their own because their count goes out ahead of them
    // and is known only after the loop.
    TVmrStream brokers;
    qint32 count = 0;
    const TSimNetwork network = request.state().network();
    for (const TSimDevice &device : network.devices())
        if (TTessaroDevice::IsALogger(device.type)) {
            brokers.appendInt4(qint32(device.id));
            brokers.appendInt4(0);
            brokers.appendInt4(StationBroker);
            brokers.appendUnicodeString(device.name);
            ++count;
        }
    // The statistics broker belongs to no device, so its entry carries 0 where a station's entry
    // carries the device id.
    brokers.appendInt4(0);
    brokers.appendInt4(0);
    brokers.appendInt4(StatisticsBroker);
    brokers.appendUnicodeString(StatisticsBrokerFamily::BrokerName);
    TVmrStream answer;
    answer.appendUInt4(transaction);
    answer.appendUInt4(Success);
    // The count covers the statistics broker as well: two loggers give 3.
    answer.appendInt4(count + 1);
    answer.appendRaw(brokers.data());
    request.answer(DataBrokersEnumerateNot, answer.data());
}

// Sends the changes as one notification under the transaction the client listed the tables with.
// That transaction must be set before the call, since it is read here unchecked: enumerateTables
// sets it first and sendChanges tests it.
void announceTables(TServerProtocol &connection, quint32 sessionNumber, TStatisticsSession &session,
    const QList<std::pair<QString, TableChange>> &changes)
{
    TVmrStream body;
    body.appendUInt4(*session.tableListTransaction);
    body.appendUInt4(Success);
    body.appendInt4(qint32(changes.size()));
    for (const auto &[name, change] : changes) {
        body.appendUnicodeString(name);
        body.appendInt4(qint32(change));
    }
    connection.send(sessionNumber, TableDefinitionsEnumerateNot, body.data());
}

// Answers with every current table as added and starts the following: from here on sendChanges
// compares against tablesSent. Asking again replaces the transaction, so later changes are
// announced under the newer one only.
void enumerateTables(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    // The flag has no effect here; it is read only to move past it.
    request.fields.readBool();
    if (!request.wellFormed())
        return;
    TStatisticsSession &session = request.session.statistics;
    session.tableListTransaction = transaction;
    session.tablesSent = request.state().statisticsTables();
    QList<std::pair<QString, TableChange>> changes;
    for (const QString &name : std::as_const(session.tablesSent))
        changes.append({name, TableAdded});
    // The list goes out even when there are no tables, so the client gets an answer with the count
    // 0.
    announceTables(request.connection, request.sessionNumber, session, changes);
}

// Writes the columns in the table's order, which is also the order in which record() writes their
// values. The description is present only when the client asked for it, so the layout depends on
// the describe flag of its start command.
QByteArray fieldList(const TSimStatTable &table, bool describe)
{
    TVmrStream fields;
    fields.appendUInt4(quint32(table.columns.size()));
    for (const TSimStatColumn &column : table.columns) {
        fields.appendUnicodeString(column.name);
        fields.appendInt4(qint32(column.dataType));
        fields.appendUInt4(0);
        fields.appendUnicodeString(QString());
        fields.appendUnicodeString(QString());
        if (describe)
            fields.appendUnicodeString(column.description);
        // Statistics are scalars: no subscripts.
        fields.appendUInt4(0);
    }
    return fields.data();
}

// Writes one record: its number, its time stamp, the size of its values in bytes, then the values.
// The record must hold a value for each column, as they are read by column index.
QByteArray record(const TSimStatTable &table, const TSimStatRecord &record)
{
    // The values are encoded apart from the rest because their size goes out ahead of them.
    TVmrStream values;
    for (qsizetype i = 0; i < table.columns.size(); ++i)
        WorldEncoding::appendValue(
            values, SimDataTypes::of(table.columns[i].dataType).stored, record.values[i]);
    TVmrStream body;
    body.appendUInt4(record.number);
    body.appendUInt4(0);
    body.appendInt8(record.timeStamp);
    body.appendUInt4(quint32(values.data().size()));
    body.appendRaw(values.data());
    return body.data();
}

// Sends each advise that is not waiting for its client at most one block, and ends those whose
// table is gone. It runs after a start, after a continue and from sendChanges, and covers all
// advises of the session each time.
void deliverRecords(TServerProtocol &connection, quint32 sessionNumber, TSession &session)
{
    auto &advises = session.statistics.advises;
    for (auto advise = advises.begin(); advise != advises.end();) {
        const quint32 transaction = advise->first;
        TStatisticsAdvise &running = advise->second;
        // An advise whose table is gone ends at once, whether or not it waits for the client.
        const std::optional<TSimStatTable> table
            = connection.state().statisticsTable(running.table);
        if (!table) {
            TVmrStream ended;
            ended.appendUInt4(transaction);
            ended.appendUInt4(AdviseEnded);
            connection.send(sessionNumber, DataAdviseNot, ended.data());
            // Erasing hands back the following advise, so the loop goes on from there without the
            // increment.
            advise = advises.erase(advise);
            continue;
        }
        if (running.awaitingContinue) {
            ++advise;
            continue;
        }
        // The pointers lead into the records of the local table, which must outlive the block
        // built from them.
        QList<const TSimStatRecord *> due;
        // With next at 5, maxRecords at 2 and records 3 to 8 kept, records 5 and 6 are due and
        // next becomes 7. If the table now begins at record 10, delivery goes on from there.
        for (const TSimStatRecord &kept : table->records)
            if (kept.number >= running.next && quint32(due.size()) < running.maxRecords)
                due.append(&kept);
        // When nothing is due the advise does not begin to wait for its client, so a later pass
        // can send new records without another continue.
        if (!due.isEmpty()) {
            TVmrStream block;
            block.appendUInt4(transaction);
            block.appendUInt4(Success);
            block.appendUInt4(quint32(due.size()));
            for (const TSimStatRecord *kept : std::as_const(due))
                block.appendRaw(record(*table, *kept));
            connection.send(sessionNumber, DataAdviseNot, block.data());
            running.next = due.last()->number + 1;
            running.awaitingContinue = true;
        }
        ++advise;
    }
}

// Checks the table and the field count first, then reads the remaining options in the order they
// arrive. Nothing is stored in the session until the whole command has proved well formed.
void startDataAdvise(TRequest &request)
{
    TVmrStream &fields = request.fields;
    const quint32 transaction = fields.readUInt4();
    const QString name = fields.readUnicodeString();
    const quint32 selected = fields.readUInt4();
    const std::optional<TSimStatTable> table = request.state().statisticsTable(name);
    if (!table || selected != 0) {
        // A named field's layout is not read, so the rest of the command cannot be found.
        TVmrStream answer;
        answer.appendUInt4(transaction);
        answer.appendUInt4(table ? FieldsNamed : TableUnknown);
        request.answer(DataAdviseStartAck, answer.data());
        return;
    }
    TStatisticsAdvise advise;
    advise.table = table->name;
    // A client's 0 becomes 1, since a block of no records would never move the advise on, and 5000
    // becomes 1000.
    advise.maxRecords = qBound<quint32>(1, fields.readUInt4(), MaxBlockRecords);
    fields.readUInt4();
    fields.readBool();
    const quint32 option = fields.readUInt4();
    fields.readUInt4();
    const quint32 recordNumber = fields.readUInt4();
    fields.readInt8();
    advise.describe = fields.readBool();
    if (!request.wellFormed())
        return;
    // The number the next new record will get: 8 when the newest is 7, and 0 for an empty table.
    const quint32 afterNewest = table->records.isEmpty() ? 0 : table->records.last().number + 1;
    // With record 7 as the newest, AfterNewest starts at 8 and the fallback at 7. For an empty
    // table qMax keeps the fallback at 0, where 0 - 1 would wrap to the largest quint32.
    advise.next = option == RecordNumber ? recordNumber
        : option == AfterNewest          ? afterNewest
                                         : qMax(afterNewest, 1u) - 1;

    TVmrStream answer;
    answer.appendUInt4(transaction);
    answer.appendUInt4(Success);
    answer.appendRaw(fieldList(*table, advise.describe));
    // The answer goes out before the first block, because it carries the columns by which the
    // client reads the records.
    request.answer(DataAdviseStartAck, answer.data());
    // A start under a transaction already in use replaces the advise that was running there.
    request.session.statistics.advises[transaction] = advise;
    deliverRecords(request.connection, request.sessionNumber, request.session);
}

// One command serves both purposes, told apart by its flag. A transaction that is not running gets
// no answer; its advise may already have ended with its table.
void continueOrStopDataAdvise(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    const bool stop = request.fields.readBool();
    if (!request.wellFormed())
        return;
    auto &advises = request.session.statistics.advises;
    const auto advise = advises.find(transaction);
    if (advise == advises.end())
        return;
    if (stop) {
        advises.erase(advise);
        request.acknowledge(DataAdviseNot, transaction, AdviseEnded);
        return;
    }
    // Clearing the flag lets the next block out at once if records are due, or else on a later
    // pass once some arrive.
    advise->second.awaitingContinue = false;
    deliverRecords(request.connection, request.sessionNumber, request.session);
}

} // namespace

// Brings one session up to date with the shared state: due records first, then the changes to the
// table list if the client asked for it. Sessions of other kinds are left alone.
void sendChanges(TServerProtocol &connection, quint32 sessionNumber, TSession &session)
{
    if (session.kind != SessionKind::StatisticsBroker)
        return;
    // Advises of tables that are gone end before the tables are announced gone: the list is read
    // first, so that a table the network loses in between is announced gone only on the next pass,
    // after its advise has ended.
    const QStringList tables = connection.state().statisticsTables();
    deliverRecords(connection, sessionNumber, session);
    TStatisticsSession &statistics = session.statistics;
    if (statistics.tableListTransaction) {
        // With A and B told before and B and C there now, C is announced as added and A as gone,
        // while B is not mentioned.
        QList<std::pair<QString, TableChange>> changes;
        for (const QString &name : tables)
            if (!statistics.tablesSent.contains(name))
                changes.append({name, TableAdded});
        for (const QString &name : std::as_const(statistics.tablesSent))
            if (!tables.contains(name))
                changes.append({name, TableGone});
        // The new list is kept only after both comparisons; without this step every pass would
        // announce the same changes again.
        statistics.tablesSent = tables;
        if (!changes.isEmpty())
            announceTables(connection, sessionNumber, statistics, changes);
    }
}

void addRoutes(TRouteTable &routes)
{
    // The list of brokers is asked for on a server session, before any broker session is needed;
    // the other commands belong to sessions on the statistics broker itself.
    routes.add(SessionKind::Server, DataBrokersEnumerateCmd, enumerateBrokers);
    const SessionKind broker = SessionKind::StatisticsBroker;
    routes.add(broker, TableDefinitionsEnumerateCmd, enumerateTables);
    routes.add(broker, DataAdviseStartCmd, startDataAdvise);
    routes.add(broker, DataAdviseContinueStopCmd, continueOrStopDataAdvise);
}

} // namespace commserver::StatisticsBrokerFamily
