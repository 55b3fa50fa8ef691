/*
 * Keeps the statistics tables of the network: a status and a history table for each logger, and
 * one controller table with the sums over the loggers. The queries and the link and definition
 * events all begin with follow(), which brings the loggers kept here into line with the network.
 * An event then copies the logger's status, changes the copy and hands it to recordStatus, which
 * adds records to the status and controller tables only if something changed, and tells the caller
 * so. Times come in as now; no clock is read here.
 */
#include "stand-ins/commserver/world/SimStatistics.h"

#include "stand-ins/commserver/world/SimDataTypes.h"

namespace commserver {

namespace {

using namespace SimDataTypes;

// The status columns in the order the server lists them; a field's name is its description
// without blanks.
struct TColumnSpec
{
    const char *description;
    quint32 dataType;
};

constexpr quint32 UInt2Unsigned = 21;

// The Status values below are positions in this list, so a row added or moved here shifts them.
// Line State, the nineteenth row, is 18 there.
constexpr TColumnSpec StatusSpecs[] = {
    {"Comm Enabled", Bool},
    {"Avg Err %", Float4},
    {"Total Retries", UInt4},
    {"Total Failures", UInt4},
    {"Total Attempts", UInt4},
    {"Comm Status", UInt4},
    {"Last Clk Chk", Time},
    {"Last Clk Set", Time},
    {"Last Clk Diff", Time},
    {"Coll Enabled", Bool},
    {"Last Data Coll", Time},
    {"Next Data Coll", Time},
    {"Last Coll Attempt", Time},
    {"Coll State", UInt4},
    {"Vals Last Coll", UInt4},
    {"Vals to Coll", UInt4},
    {"Holes", UInt4},
    {"Uncoll Holes", UInt4},
    {"Line State", UInt4},
    {"Polling Active", Bool},
    {"FS1 to Collect", UInt4},
    {"FS1 Collected", UInt4},
    {"FS2 to Collect", UInt4},
    {"FS2 Collected", UInt4},
    {"Logger Ver", UInt2},
    {"Watchdog Err", UInt2Unsigned},
    {"Prog Overrun", UInt2Unsigned},
    {"Mem Code", UInt2Unsigned},
    {"Coll Retries", UInt4},
    {"Low Volt Stopped", UInt2Unsigned},
    {"Low 5v", UInt2Unsigned},
    {"Lith Batt Volt", Float4},
    {"Table Defs State", UInt4},
};

enum Status {
    CommEnabled,
    AvgErr,
    TotalRetries,
    TotalFailures,
    TotalAttempts,
    CommStatus,
    LineStateColumn = 18,
    LoggerVer = 24,
    MemCode = 27,
    LithBattVolt = 31,
    TableDefsState = 32,
};

constexpr TColumnSpec HistorySpecs[]
    = {{"Attempts", UInt4}, {"Failures", UInt4}, {"Retries", UInt4}};
constexpr TColumnSpec ControllerSpecs[]
    = {{"Total Attempts", UInt4}, {"Total Failures", UInt4}, {"Total Retries", UInt4}};

// What "Comm Status" says of the last attempt.
enum : qint64 { CommNone = 0, CommGood = 1, CommFailed = 2 };

template<qsizetype N> QList<TSimStatColumn> columns(const TColumnSpec (&specs)[N])
{
    QList<TSimStatColumn> list;
    for (const TColumnSpec &spec : specs) {
        const QString description = QString::fromLatin1(spec.description);
        // Only blanks go, so "Avg Err %" is named "AvgErr%".
        list.append({QString(description).remove(QLatin1Char(' ')), description, spec.dataType});
    }
    return list;
}

// A logger's status before the server talked to it. Its memory code is a bit pattern, so it
// uses the top bit of its 16.
QVariantList initialStatus(TDeviceTypeId type)
{
    // Each column gets a zero or false to suit its type, so the list lines up with the columns;
    // times start at 0 like the counts.
    QVariantList status;
    for (const TColumnSpec &spec : StatusSpecs)
        status.append(spec.dataType == Bool ? QVariant(false)
                : spec.dataType == Float4   ? QVariant(0.0)
                                            : QVariant(qint64(0)));
    status[CommEnabled] = true;
    status[CommStatus] = qint64(CommNone);
    status[LineStateColumn] = qint64(TSimStatistics::LineOffline);
    status[LoggerVer] = qint64(31);
    // 0xA5C3 is 42435, above the 32767 that a signed 16-bit value can hold.
    status[MemCode] = qint64(0xA5C3);
    status[LithBattVolt] = 3.6;
    status[TableDefsState]
        = qint64(TTessaroDevice::IsTableBased(type) ? TSimStatistics::DefinitionsCurrent
                                                    : TSimStatistics::DefinitionsNotUsed);
    return status;
}

qint64 whole(const QVariant &value)
{
    return value.toLongLong();
}

} // namespace

QStringList TSimStatistics::tableNames(const TSimNetwork &network, qint64 now)
{
    // This call also makes the controller table, so m_controller can be read from here on.
    follow(network, now);
    QStringList names {m_controller->name};
    for (const TSimDevice &device : network.devices())
        if (const auto found = m_stations.constFind(device.id); found != m_stations.cend())
            names << found->current.name << found->history.name;
    return names;
}

std::optional<TSimStatTable> TSimStatistics::table(
    const TSimNetwork &network, const QString &name, qint64 now)
{
    follow(network, now);
    if (m_controller->name.compare(name, Qt::CaseInsensitive) == 0)
        return m_controller;
    // The match ignores case, and the caller gets a copy that later records do not reach.
    for (const TStation &station : std::as_const(m_stations))
        for (const TSimStatTable *table : {&station.current, &station.history})
            if (table->name.compare(name, Qt::CaseInsensitive) == 0)
                return *table;
    return std::nullopt;
}

bool TSimStatistics::linkFailed(const TSimNetwork &network, const QString &name, qint64 now)
{
    TStation *found = station(network, name, now);
    if (!found)
        return false;
    // recordStatus compares against the stored status, so the changes go to a copy.
    QVariantList status = found->status;
    const qint64 attempts = whole(status[TotalAttempts]) + 1;
    const qint64 failures = whole(status[TotalFailures]) + 1;
    status[TotalAttempts] = attempts;
    status[TotalFailures] = failures;
    // The share of failures among attempts: a first failure gives 100, and a success after it
    // makes 1 of 2, or 50.
    status[AvgErr] = 100.0 * double(failures) / double(attempts);
    status[CommStatus] = qint64(CommFailed);
    status[LineStateColumn] = qint64(LineFailed);
    // History holds one record for each counted attempt with its own counts, not the running sums.
    append(found->history, {qint64(1), qint64(1), qint64(0)}, now);
    return recordStatus(*found, status, now);
}

bool TSimStatistics::linkWorked(const TSimNetwork &network, const QString &name, qint64 now)
{
    TStation *found = station(network, name, now);
    // Only the step to online counts as an attempt here. A line already online adds nothing,
    // whereas linkFailed counts each call for a known logger.
    if (!found || whole(found->status[LineStateColumn]) == LineOnline)
        return false;
    QVariantList status = found->status;
    const qint64 attempts = whole(status[TotalAttempts]) + 1;
    status[TotalAttempts] = attempts;
    status[AvgErr] = 100.0 * double(whole(status[TotalFailures])) / double(attempts);
    status[CommStatus] = qint64(CommGood);
    status[LineStateColumn] = qint64(LineOnline);
    append(found->history, {qint64(1), qint64(0), qint64(0)}, now);
    return recordStatus(*found, status, now);
}

bool TSimStatistics::definitionsOutdated(
    const TSimNetwork &network, const QString &name, qint64 now)
{
    return setDefinitionsState(network, name, now, DefinitionsOutdated);
}

bool TSimStatistics::definitionsRead(const TSimNetwork &network, const QString &name, qint64 now)
{
    return setDefinitionsState(network, name, now, DefinitionsCurrent);
}

bool TSimStatistics::setDefinitionsState(
    const TSimNetwork &network, const QString &name, qint64 now, qint64 state)
{
    TStation *found = station(network, name, now);
    // A logger without table definitions stays at DefinitionsNotUsed. For the others, setting the
    // state they already have records nothing, as recordStatus sees no change.
    if (!found || whole(found->status[TableDefsState]) == DefinitionsNotUsed)
        return false;
    QVariantList status = found->status;
    status[TableDefsState] = state;
    return recordStatus(*found, status, now);
}

void TSimStatistics::follow(const TSimNetwork &network, qint64 now)
{
    if (!m_controller) {
        m_controller
            = TSimStatTable {QString::fromLatin1(ControllerTable), columns(ControllerSpecs), {}};
        append(*m_controller, totals(), now);
    }
    // The map is built anew from the network, so a deleted logger loses its tables and drops out
    // of the sums recorded later.
    QMap<quint32, TStation> followed;
    for (const TSimDevice &device : network.devices()) {
        if (!TTessaroDevice::IsALogger(device.type))
            continue;
        // An id not seen before gives a station with an empty status, which marks it as new. The
        // status must be filled before totals() runs over the station, since that indexes into it.
        TStation station = m_stations.value(device.id);
        if (station.status.isEmpty()) {
            station.status = initialStatus(device.type);
            station.current.columns = columns(StatusSpecs);
            station.history.columns = columns(HistorySpecs);
            append(station.current, station.status, now);
        }
        // A renamed logger keeps its statistics under its new name.
        station.name = device.name;
        station.current.name = device.name + QLatin1String("_std");
        station.history.name = device.name + QLatin1String("_hist");
        followed.insert(device.id, station);
    }
    m_stations = std::move(followed);
}

TSimStatistics::TStation *TSimStatistics::station(
    const TSimNetwork &network, const QString &name, qint64 now)
{
    // The pointer returned leads into m_stations, and the next follow() replaces that map, so it
    // must not be kept across calls.
    follow(network, now);
    const TSimDevice *device = network.find(name);
    const auto found = device ? m_stations.find(device->id) : m_stations.end();
    return found == m_stations.end() ? nullptr : &*found;
}

bool TSimStatistics::recordStatus(TStation &station, const QVariantList &status, qint64 now)
{
    if (status == station.status)
        return false;
    // The new status has to be stored before totals() is called, or the sums would miss this
    // change.
    station.status = status;
    append(station.current, status, now);
    append(*m_controller, totals(), now);
    return true;
}

QVariantList TSimStatistics::totals() const
{
    qint64 attempts = 0;
    qint64 failures = 0;
    qint64 retries = 0;
    for (const TStation &station : m_stations) {
        attempts += whole(station.status[TotalAttempts]);
        failures += whole(station.status[TotalFailures]);
        retries += whole(station.status[TotalRetries]);
    }
    return {attempts, failures, retries};
}

void TSimStatistics::append(TSimStatTable &table, const QVariantList &values, qint64 now)
{
    // Numbers go on from the last record and not from the size, so they keep rising after old
    // records are dropped: after number 41 comes 42, however many are left.
    const quint32 number = table.records.isEmpty() ? 0 : table.records.last().number + 1;
    table.records.append({number, now, values});
    if (table.records.size() > MaxRecords)
        table.records.removeFirst();
}

} // namespace commserver
