/*
 * Runs one broker session from table announcement to delivered record. The constructor asks for
 * the table list, and the announcements that answer it fill statTables, so a table can be followed
 * only after it was announced. MonitorStatistics stamps the table with a transaction number, and
 * later answers are matched to their table by that number alone. The start acknowledgement must
 * come before the data, because it builds the field list that records are decoded against. Each
 * successful notification is unpacked record by record, raised as events, and then answered with a
 * command that keeps the advise going.
 */
#include "client/statistics/StatDevice.h"

#include "client/statistics/StatisticTools.h"
#include "controls/StringLoader.h"
#include "messaging/wire/VmrMsg.h"

namespace Statistics {

namespace {

// Pairs a column's name as the server sends it with the key its displayed title is looked up by.
// The name is matched against incoming descriptions, so changing it breaks the match, not just the
// display.
struct TColumn
{
    const char *name;
    const char *key;
};

constexpr TColumn HistoryColumns[] = {
    {"Attempts", "ATTEMPTS"},
    {"Failures", "FAILURES"},
    {"Retries", "RETRIES"},
};

constexpr TColumn StatusColumns[] = {
    {"Comm Enabled", "COMMENABLED"},
    {"Avg Err %", "AVGERR"},
    {"Total Retries", "TOTRETRIES"},
    {"Total Failures", "TOTFAILURES"},
    {"Total Attempts", "TOTATTEMPTS"},
    {"Comm Status", "COMSTAT"},
    {"Last Clk Chk", "LASTCLKCHK"},
    {"Last Clk Set", "LASTCLKSET"},
    {"Last Clk Diff", "LASTCLKDIF"},
    {"Coll Enabled", "COLENABLED"},
    {"Last Data Coll", "LASTDATACOL"},
    {"Next Data Coll", "NEXTDATACOL"},
    {"Last Coll Attempt", "LASTCOLATT"},
    {"Coll State", "COLSTATE"},
    {"Vals Last Coll", "VALLASTCOL"},
    {"Vals to Coll", "VALTOCOL"},
    {"Holes", "HOLES"},
    {"Uncoll Holes", "UNC0LHOLES"},
    {"Line State", "LINESTATE"},
    {"Polling Active", "POLACTIVE"},
    {"FS1 to Collect", "FS1TOCOL"},
    {"FS1 Collected", "FS1COL"},
    {"FS2 to Collect", "FS2TOCOL"},
    {"FS2 Collected", "FS2COL"},
    {"Logger Ver", "LOGGERVER"},
    {"Watchdog Err", "WATCHDOG"},
    {"Prog Overrun", "OVERRUNS"},
    {"Mem Code", "MEMCODE"},
    {"Coll Retries", "COLRETRY"},
    {"Low Volt Stopped", "VOLTSTOPPED"},
    {"Low 5v", "LOW5V"},
    {"Lith Batt Volt", "LITHBATVOLT"},
    {"Table Defs State", "TBLDEFSTATE"},
};

const QString Group = QStringLiteral("StatisticTools");

QString title(const TColumn &column)
{
    return getStr(QLatin1String(column.key), Group, QLatin1String(column.name));
}

enum : quint32 { Success = 1, NotUnique = 3 };
enum : qint32 { TablePresent = 1, TableGone = 2 };
constexpr quint32 MaxRecords = 72;
constexpr quint32 RealTimeOrder = 4;
constexpr quint32 AtNewest = 3;
// The smallest wire size of a table announcement and of a record header.
constexpr qsizetype AnnouncementBytes = 8;
// Matches the header TTable::ReadData takes off first: 4 + 4 + 8 + 4 = 20 bytes, before any field
// value.
constexpr qsizetype RecordBytes = 20;

} // namespace

TStatDevice::TStatDevice(TStatisticTools *owner, TVmrTessaroProxy *server, const QString &name)
    : TVmrDataBrokerProxy(server, name)
    , myOwner(owner)
    , FName(name)
{
    // Both lists grow in the same pass, so an index into one is valid in the other; UpdateFields
    // relies on that to turn a server name into a title.
    for (const TColumn &column : StatusColumns) {
        descriptions.append(title(column));
        statistics.append(QLatin1String(column.name));
    }
    TableDefinitionsEnumerateCmd(owner->GetTransNum(), true);
}

// Must stay parallel to keyNames: history columns first, then the status columns. For example,
// "Avg Err %" has index 4 in both lists, after three history columns and "Comm Enabled". Status
// titles were looked up once in the constructor, while history titles are looked up on each call.
QStringList TStatDevice::keyTitles() const
{
    QStringList titles;
    for (const TColumn &column : HistoryColumns)
        titles.append(title(column));
    return titles + descriptions;
}

QStringList TStatDevice::keyNames() const
{
    QStringList names;
    for (const TColumn &column : HistoryColumns)
        names.append(QLatin1String(column.name));
    return names + statistics;
}

bool TStatDevice::MonitorStatistics(
    quint32 transaction, const QString &tableName, bool sendDescription)
{
    TTable *table = GetTable(tableName);
    if (!table || table->FActive)
        return false;
    // Both values are stored before the command goes out, because the answer depends on them: the
    // transaction finds the table again, and FSendDescription tells UpdateFields whether each
    // listed field carries a description string.
    table->FTransNum = transaction;
    table->FSendDescription = sendDescription;
    TVmrStream allFields;
    allFields.appendUInt4(0);
    DataAdviseStartCmd(transaction, tableName, allFields, MaxRecords, RealTimeOrder, true, AtNewest,
        0, 0, 0, sendDescription);
    table->FActive = true;
    return true;
}

TTable *TStatDevice::GetTable(const QString &tableName) const
{
    for (const auto &table : statTables)
        if (table->FName.compare(tableName, Qt::CaseInsensitive) == 0)
            return table.get();
    return nullptr;
}

// The pointer is borrowed from statTables and stays valid only while the table is listed. Code
// that raises events while using a table should hold the shared pointer from tableOf instead.
TTable *TStatDevice::GetTable(quint32 transaction) const
{
    return tableOf(transaction).get();
}

std::shared_ptr<TTable> TStatDevice::tableOf(quint32 transaction) const
{
    // Tables never followed hold 0, which no advise of ours uses.
    for (const auto &table : statTables)
        if (table->FTransNum == transaction && transaction != 0)
            return table;
    return nullptr;
}

TField *TStatDevice::GetField(const QString &tableName, const QString &column) const
{
    const TTable *table = GetTable(tableName);
    return table ? table->GetField(column) : nullptr;
}

void TStatDevice::VmrMsgWasNotHandled(TVmrMsg *msg)
{
    // Moving to the end counts the body as consumed; the other handlers here do the same when they
    // give up on a message.
    msg->setPosition(msg->size());
    myOwner->OnError(myOwner, TStatisticTools::ecNotHandled,
        QStringLiteral("The server did not handle a message."));
}

void TStatDevice::MessageRejectedNotification(quint32, const QString &reason, TVmrMsg *)
{
    myOwner->OnError(myOwner, TStatisticTools::ecMessageRejected, reason);
}

void TStatDevice::tableAnnounced(const QString &name)
{
    // A repeated announcement keeps the existing table with its fields, transaction and active
    // state, but still raises the events below. Names are compared without regard to case.
    if (!GetTable(name))
        statTables.append(std::make_shared<TTable>(name));
    const TTable &table = *GetTable(name);
    const QString station = table.station();
    myOwner->notify(TStatisticTools::sncTableAnnounced, station, table.FHistorical, false);
    myOwner->OnDeviceReady(myOwner, station, table.FHistorical);
}

void TStatDevice::TableDefinitionsEnumerateNotification(quint32, quint32 outcome, TVmrMsg *msg)
{
    // Of the unsuccessful outcomes only this one is reported; the others drop the body silently
    // below.
    if (outcome == NotUnique) {
        msg->setPosition(msg->size());
        myOwner->OnError(myOwner, TStatisticTools::ecNotUnique,
            QStringLiteral("The transaction number for TableDefinitionsEnumerateNotification was "
                           "not unique."));
        return;
    }
    if (outcome != Success) {
        msg->setPosition(msg->size());
        return;
    }
    const qint32 count = msg->readInt4();
    // The count is not trusted on its own. A negative one gives no pass, and each pass needs 8
    // bytes left: with a count of 1000 and 20 bytes remaining, at most two entries are read.
    for (qint32 i = 0; i < count && msg->remaining() >= AnnouncementBytes; ++i) {
        const QString name = msg->readUnicodeString();
        const qint32 change = msg->readInt4();
        // Checked before the entry is used, so a name or change code cut short neither adds nor
        // removes a table.
        if (msg->overrun())
            break;
        if (change == TablePresent) {
            tableAnnounced(name);
        } else if (change == TableGone) {
            // Removal only drops the list's reference. A handler further up the call stack that
            // got the table from adviseTable keeps it alive until it returns.
            if (TTable *gone = GetTable(name))
                statTables.removeIf([gone](const auto &table) { return table.get() == gone; });
        }
    }
    msg->setPosition(msg->size());
}

std::shared_ptr<TTable> TStatDevice::adviseTable(quint32 tran, TVmrMsg *msg, const char *answer)
{
    // Held, as the events the answer fires may run long enough for the table to be announced
    // gone.
    std::shared_ptr<TTable> table = tableOf(tran);
    if (!table) {
        msg->setPosition(msg->size());
        myOwner->OnError(myOwner, TStatisticTools::ecTableNotFound,
            QStringLiteral("Unable to find the table in the %1.").arg(QLatin1String(answer)));
    }
    return table;
}

void TStatDevice::DataAdviseStartAck(quint32 tran, quint32 outcome, TVmrMsg *msg)
{
    const std::shared_ptr<TTable> table = adviseTable(tran, msg, "data advise start ack");
    if (!table)
        return;
    // A refused start clears FActive, so a later MonitorStatistics call can try the table again.
    if (outcome != Success) {
        msg->setPosition(msg->size());
        myOwner->OnStoppedMonitoring(myOwner, table->FName, int(outcome));
        table->FActive = false;
        return;
    }
    // Two faults share this report: a field list that was cut short or overstated, and bytes left
    // over after a good one. Fields entered before the fault stay in the table.
    if (!table->UpdateFields(*msg, keyTitles(), keyNames()) || !msg->allRead())
        myOwner->reportNotAtEnd(TStatisticTools::ecNotAtEnd, "DataAdviseStartAck", msg);
}

void TStatDevice::DataAdviseNotification(quint32 tran, quint32 outcome, TVmrMsg *msg)
{
    FHasData = true;
    // Without a table there is no advise of ours to go on with.
    const std::shared_ptr<TTable> table = adviseTable(tran, msg, "data advise notification");
    if (!table)
        return;
    // The outcome is passed on raised by 6: a 3 here reaches the handler as 9, whereas a 3 from a
    // refused start arrives as 3. No command to go on is sent.
    if (outcome != Success) {
        msg->setPosition(msg->size());
        myOwner->OnStoppedMonitoring(myOwner, table->FName, int(outcome) + 6);
        return;
    }
    const QString station = table->station();
    // Remembered before the count is read, so that a raw handler starts at the count and not at
    // the first record.
    const qsizetype recordsAt = msg->position();
    const quint32 count = msg->readUInt4();
    bool wellFormed = true;
    for (quint32 i = 1; i <= count; ++i) {
        wellFormed = msg->remaining() >= RecordBytes && table->ReadData(*msg);
        if (!wellFormed)
            break;
        // Tells the handler whether another record is due from this message: a count of 3 gives
        // true, true, false.
        const bool more = i < count;
        // All records of a message are decoded into the same fields, so handlers must take the
        // values during the event, before the next pass overwrites them.
        myOwner->notify(TStatisticTools::sncRecord, station, table->FHistorical, more);
        if (table->FHistorical)
            myOwner->OnHistoricalStats(myOwner, station, more);
        else
            myOwner->OnStatistic(myOwner, station, more);
    }
    // Comes before the rewind below, while the position still shows where reading stopped.
    if (!wellFormed || !msg->allRead())
        myOwner->reportNotAtEnd(TStatisticTools::ecNotAtEnd, "DataAdviseNotification", msg);
    if (myOwner->OnRawStatistics) {
        msg->setPosition(recordsAt);
        myOwner->OnRawStatistics(myOwner, station, table->FHistorical, msg);
    }
    // Set again because the raw handler may have left the position anywhere.
    msg->setPosition(msg->size());
    // Sent last, once the events for this batch have returned, and also after a malformed body.
    DataAdviseContinueStopCmd(table->FTransNum, false);
}

void TStatDevice::DataBrokerException(quint32 tran, TVmrMsg *msg)
{
    msg->setPosition(msg->size());
    myOwner->OnError(myOwner, TStatisticTools::ecBrokerException,
        QStringLiteral("The data broker experienced an exception. Code of %1").arg(tran));
}

} // namespace Statistics
