/*
 * Keeps the list of logger stations in step with the network map and loads their table
 * definitions. A successful log-on asks for the map; a map notification frees and adds stations
 * and, if FGetTableDefs is set, opens sessions for the new ones. The broker session lists the
 * tables, a definition is requested for added and changed ones, and loadDefinition fills the
 * fields from the answer. Transaction numbers tie answers to tables, and two counters in the
 * broker decide when OnStationDefined is raised. The getters look names up in StationList without
 * regard to case.
 */
#include "client/collector/DataCollector.h"

#include "client/collector/DataValues.h"
#include "client/collector/DevBrokerProxy.h"
#include "client/collector/DevSettingsProxy.h"
#include "client/collector/FieldNames.h"
#include "client/netmap/NetmapDeviceList.h"
#include "messaging/proxies/VmrTessaroProxy.h"
#include "messaging/wire/VmrMsg.h"

#include <algorithm>
#include <utility>

namespace {

enum ChangeCode : quint32 { TableAdded = 1, TableDeleted = 2, TableChanged = 3 };

// The smallest wire size of one entry of each list a definition carries, so that a count read
// from the server is bounded by the bytes that are left.
constexpr qsizetype TableChangeBytes = 8;
// Nine parts of four bytes or more: name, description, type, modifying command, units, process and
// the counts of dimensions, pieces and aliases.
constexpr qsizetype FieldDefinitionBytes = 36;

QString lines(const QStringList &names)
{
    QString text;
    for (const QString &name : names)
        text += name + QLatin1String("\r\n");
    return text;
}

// A count from the server, or -1 when the body cannot hold that many entries of unitSize bytes.
qint32 boundedCount(TVmrStream &msg, qsizetype unitSize)
{
    const qint32 count = msg.readInt4();
    // With entries of 8 bytes and 20 bytes left, 20 / 8 gives 2, so a count of 3 turns into -1.
    return count < 0 || count > msg.remaining() / unitSize ? -1 : count;
}

QList<qint32> readInt4List(TVmrStream &msg, bool &ok)
{
    const qint32 count = boundedCount(msg, 4);
    // ok is lowered but not raised here, so one test after several lists covers them together.
    ok = ok && count >= 0;
    QList<qint32> values;
    for (qint32 i = 0; i < qMax(count, 0); ++i)
        values.append(msg.readInt4());
    return values;
}

QString subscriptLines(TVmrStream &msg, bool &ok)
{
    QString text;
    for (qint32 subscript : readInt4List(msg, ok))
        text += QString::number(subscript) + QLatin1Char('\n');
    return text;
}

} // namespace

TDataCollector::TDataCollector(QObject *owner)
    : TVmrClientBase(owner)
{
}

TDataCollector::~TDataCollector()
{
    // Freeing the stations here closes their sessions while the other members of the collector
    // still exist.
    StationList.clear();
}

TStation *TDataCollector::findStation(const QString &station) const
{
    for (const auto &entry : StationList)
        if (entry->stationName.compare(station, Qt::CaseInsensitive) == 0)
            return entry.get();
    return nullptr;
}

std::shared_ptr<TTable> TDataCollector::findTable(
    const QString &station, const QString &table) const
{
    const TStation *entry = findStation(station);
    return entry ? entry->table(table) : nullptr;
}

QString TDataCollector::GetStations() const
{
    QStringList names;
    for (const auto &entry : StationList)
        names.append(entry->stationName);
    return lines(names);
}

TDeviceTypeId TDataCollector::GetStationType(const QString &station) const
{
    const TStation *entry = findStation(station);
    return entry ? entry->stnType : ldiNull;
}

QString TDataCollector::GetStationName(quint32 deviceId) const
{
    const auto found = std::find_if(StationList.cbegin(), StationList.cend(),
        [deviceId](const auto &station) { return station->ObjId == deviceId; });
    // A station made without an id holds ObjId 0, so 0 is kept from matching it.
    return deviceId != 0 && found != StationList.cend() ? (*found)->stationName : QString();
}

// True says that the station is known and its sessions are open, not that definitions have
// arrived; OnStationDefined tells that. With a session already open no new list is requested, so a
// full reload takes FreeTableDefinitions first.
bool TDataCollector::LoadTableDefinitions(const QString &station)
{
    TStation *entry = findStation(station);
    if (!entry)
        return false;
    openSessions(*entry);
    return true;
}

bool TDataCollector::FreeTableDefinitions(const QString &station)
{
    TStation *entry = findStation(station);
    if (!entry)
        return false;
    // The sessions go before the tables they report on. Clearing the owner matters for entries
    // that a handler still holds after the list lets them go.
    entry->closeSessions();
    for (const std::shared_ptr<TTable> &table : entry->TableList)
        table->myOwner = nullptr;
    entry->TableList.clear();
    return true;
}

QString TDataCollector::GetTables(const QString &station) const
{
    const TStation *entry = findStation(station);
    QStringList names;
    if (entry)
        for (const auto &table : entry->TableList)
            names.append(table->FName);
    return lines(names);
}

qint64 TDataCollector::GetTableInterval(const QString &station, const QString &table) const
{
    const std::shared_ptr<TTable> entry = findTable(station, table);
    // -1 marks an unknown table; a known one gives 0 until its definition arrives.
    return entry ? entry->Interval : -1;
}

quint32 TDataCollector::GetTableOriginalSize(const QString &station, const QString &table) const
{
    const std::shared_ptr<TTable> entry = findTable(station, table);
    return entry ? entry->OriginalSize : 0xFFFFFFFFu;
}

QString TDataCollector::GetFields(const QString &station, const QString &table) const
{
    const std::shared_ptr<TTable> entry = findTable(station, table);
    QStringList names;
    if (entry)
        for (const auto &field : entry->fields())
            names.append(field->FName);
    return lines(names);
}

QString TDataCollector::GetExpandedFields(const QString &station, const QString &table) const
{
    const std::shared_ptr<TTable> entry = findTable(station, table);
    QStringList names;
    if (entry)
        for (const auto &field : entry->fields())
            FieldNames::AppendExpanded(names, *field);
    return lines(names);
}

std::shared_ptr<TField> TDataCollector::GetField(
    const QString &station, const QString &table, const QString &field) const
{
    const std::shared_ptr<TTable> entry = findTable(station, table);
    return entry ? entry->field(field) : nullptr;
}

void TDataCollector::ParseArray(const QString &name, QString &base, QString &subscript)
{
    FieldNames::ParseArray(name, base, subscript);
}

void TDataCollector::openSessions(TStation &station)
{
    if (!station.DataBroker) {
        station.DataBroker
            = std::make_unique<TDevBrokerProxy>(&station, Server(), station.stationName);
        station.DataBroker->TableDefinitionsEnumerateCmd(GetTransNum(), FShowTemporaryTables);
    }
    // Tested apart from the broker, so a call after a partial failure makes just what is missing.
    if (!station.DeviceProxy)
        station.DeviceProxy = std::make_unique<TDevSettingsProxy>(
            &station, Server(), station.stationName, station.stnType);
}

void TDataCollector::openStationSessions(TStation &station)
{
    // Raised from the map's own event, the failure has no caller to go to but the screen.
    try {
        openSessions(station);
    } catch (const EVmrException &error) {
        OnError(this, ecNotHandled, error.message());
    }
}

void TDataCollector::freeStation(qsizetype index)
{
    // Destroys the station, which closes its sessions, and moves later stations down by one;
    // callers therefore walk the list from its end.
    StationList.erase(StationList.begin() + index);
}

void TDataCollector::LogOnAck(quint32, bool success, bool)
{
    if (!success) {
        OnError(this, ecLogOnFailed, QStringLiteral("Failed to log on to the server"));
        return;
    }
    Server()->EnumerateNetworkMapCmd();
}

void TDataCollector::NetworkMapNotification(TVmrMsg *msg)
{
    // The exchange empties DeletedStations, so a deletion is applied once. Freeing before the map
    // is merged gives a station that was deleted and added again a fresh entry instead of its old
    // sessions and tables.
    for (const QString &name : std::exchange(DeletedStations, {}))
        for (qsizetype i = qsizetype(StationList.size()) - 1; i >= 0; --i)
            if (StationList[size_t(i)]->stationName.compare(name, Qt::CaseInsensitive) == 0) {
                freeStation(i);
                break;
            }

    TNetmapDeviceList map;
    const bool wellFormed = map.ReadFromMessage(*msg);
    QStringList loggers;
    TStation *previous = nullptr;
    for (int i = 0; i < map.Count(); ++i) {
        const TNetMapDevice &device = *map.GetItem(i);
        if (!TTessaroDevice::IsALogger(device.DeviceType))
            continue;
        loggers.append(device.name);
        TStation *station = findStation(device.name);
        if (!station) {
            auto made = std::make_unique<TStation>();
            made->myOwner = this;
            made->stationName = device.name;
            made->stnType = device.DeviceType;
            made->ObjId = device.DevObjID;
            station = made.get();
            // New stations go in behind the one that precedes them in the map: with A and C known
            // and A, B, C in the map, B lands between them. With no predecessor nothing matches
            // and the station goes to the front.
            auto at = std::find_if(StationList.begin(), StationList.end(),
                [&](const auto &entry) { return entry.get() == previous; });
            StationList.insert(
                at == StationList.end() ? StationList.begin() : at + 1, std::move(made));
            if (FGetTableDefs)
                openStationSessions(*station);
        }
        previous = station;
    }
    for (qsizetype i = qsizetype(StationList.size()) - 1; i >= 0; --i)
        if (!loggers.contains(StationList[size_t(i)]->stationName, Qt::CaseInsensitive))
            freeStation(i);

    OnMapChanged(this, int(map.AgentTranID()));
    if (!wellFormed)
        notAtEnd(msg, "NetworkMapNotification");
}

void TDataCollector::AnnounceAccessLevel(quint32 level)
{
    OnAnnounceAccessLevel(this, level);
}

void TDataCollector::MessageRejectedNotification(TVmrMsg *, quint32, const QString &text)
{
    OnError(this, ecMessageRejected, text);
}

void TDataCollector::VmrMsgWasNotHandled(TVmrMsg *)
{
    OnError(this, ecNotHandled,
        QStringLiteral("The server was not able to handle a message from the client."));
}

void TDataCollector::notAtEnd(TVmrMsg *msg, const char *handler)
{
    reportNotAtEnd(ecNotAtEnd, handler, msg);
}

// Works through a list of table changes: deletions are carried out at once, while added and
// changed tables get a definition request whose answer goes to tableDefinitionAnswered.
void TDataCollector::tableDefinitionsEnumerated(
    TDevBrokerProxy &broker, quint32 outcome, TVmrMsg *msg)
{
    static const char *const handler = "TableDefinitionsEnumerateNotification";
    TStation &station = *broker.myOwner;
    if (outcome != 1) {
        msg->setPosition(msg->size());
        if (outcome == 3)
            OnError(this, ecInvalidTransaction,
                QStringLiteral("Invalid transaction number used in \"%1\"")
                    .arg(QLatin1String(handler)));
        else if (outcome != 2)
            OnError(this, ecInvalidCode,
                QStringLiteral("Invalid response code (%1) in \"%2\"")
                    .arg(outcome)
                    .arg(QLatin1String(handler)));
        return;
    }
    const qint32 count = boundedCount(*msg, TableChangeBytes);
    if (count < 0) {
        notAtEnd(msg, handler);
        return;
    }
    // Only the tables whose definitions are asked for are waited for: a deletion brings none.
    qint32 asked = 0;
    for (qint32 i = 0; i < count; ++i) {
        const QString name = msg->readUnicodeString();
        const quint32 change = msg->readUInt4();
        if (change == TableDeleted) {
            if (const std::shared_ptr<TTable> table = station.table(name)) {
                // The local pointer keeps the entry alive through the event, after the list has
                // let it go. Deleting an unknown table raises no event.
                table->myOwner = nullptr;
                station.TableList.removeOne(table);
                OnTableDeleted(this, station.stationName, name, int(TableDeleted));
            }
        }
        // A handler may have let the station's sessions go.
        if (!broker.myOwner) {
            msg->setPosition(msg->size());
            return;
        }
        if (change == TableDeleted)
            continue;
        std::shared_ptr<TTable> table;
        // A table reported as added twice gets its existing entry back and is defined anew; a
        // change to an unknown table leaves the pointer empty for the test below.
        if (change == TableAdded)
            table = station.addTable(name);
        else if (change == TableChanged)
            table = station.table(name);
        if (change != TableAdded && change != TableChanged) {
            OnError(this, ecInvalidCode,
                QStringLiteral("Invalid change code of (%1) in \"%2.\"")
                    .arg(change)
                    .arg(QLatin1String(handler)));
            continue;
        }
        // A second request would replace the number of the one still running, whose answer would
        // then find no table and not be counted, and OnStationDefined would be held back.
        if (!table || table->GettingDefs) {
            OnError(this, ecTableNotFound,
                QStringLiteral("Could not find the table in \"%1\"").arg(QLatin1String(handler)));
            continue;
        }
        // A changed table's advise reads records of the old layout: it ends here.
        if (table->Advise.TransNum && !table->Advise.Stopping)
            stopAdvise(broker, *table);
        // Set before the request goes out. HaveDefs keeps StartDataAdvise from using the table,
        // and GettingDefs marks the one answer that will count.
        table->GettingDefs = true;
        table->HaveDefs = false;
        table->DefTransNum = GetTransNum();
        ++asked;
        broker.ExtendedTableDefinitionGetCmd(table->DefTransNum, table->FName);
    }
    const bool wellFormed = msg->allRead();
    // With 5 requested, 2 of them answered and 3 more requested now, 5 - 2 + 3 leaves 6 to wait
    // for, counted from 0 again.
    broker.numTables = broker.numTables - broker.definedTables + asked;
    broker.definedTables = 0;
    // An empty list or one of deletions, with no earlier request open, leaves nothing to wait for,
    // so the station is reported at once.
    if (broker.numTables == 0)
        OnStationDefined(this, broker.stationName, int(outcome));
    if (!wellFormed)
        notAtEnd(msg, handler);
}

void TDataCollector::tableDefinitionAnswered(
    TDevBrokerProxy &broker, quint32 tran, quint32 outcome, TVmrMsg *msg)
{
    static const char *const handler = "ExtendedTableDefinitionGetAck";
    TStation &station = *broker.myOwner;
    const std::shared_ptr<TTable> table = tableBy(station, &TTable::DefTransNum, tran);
    // Once GettingDefs is cleared, a repeated answer with the same number no longer counts. It is
    // cleared whatever the outcome, so that a later change can request the definition again.
    const bool asked = table && table->GettingDefs;
    if (asked)
        table->GettingDefs = false;
    bool wellFormed = true;
    if (outcome == 1 && asked) {
        wellFormed = loadDefinition(*table, msg);
        OnTableDefinitions(this, broker.stationName, table->FName, 1);
    } else if (outcome == 1 || outcome == 2) {
        msg->setPosition(msg->size());
        OnError(this, ecTableNotFound,
            QStringLiteral("Could not find the table in \"%1\"").arg(QLatin1String(handler)));
    } else {
        msg->setPosition(msg->size());
        OnError(this, ecInvalidCode,
            QStringLiteral("Invalid response code (%1) in \"%2\"")
                .arg(outcome)
                .arg(QLatin1String(handler)));
    }
    if (!wellFormed || !msg->allRead())
        notAtEnd(msg, handler);
    // Answers to requests this session did not make do not count towards the table list.
    if (!asked)
        return;
    // Refused definitions count as well; without them the total would not be reached and
    // OnStationDefined would not come. The counters go back to 0 before the event, so a new list
    // starts from nothing.
    if (++broker.definedTables >= broker.numTables) {
        broker.numTables = 0;
        broker.definedTables = 0;
        OnStationDefined(this, broker.stationName, int(outcome));
    }
}

bool TDataCollector::loadDefinition(TTable &table, TVmrMsg *msg)
{
    // Fields made by variable reads survive and are completed by the definition.
    QList<std::shared_ptr<TField>> kept;
    // Dropped fields lose the link to the table but stay readable for whoever holds them.
    for (const std::shared_ptr<TField> &field : table.fields())
        if (field->FTemporary)
            kept.append(field);
        else
            field->myOwner.reset();
    table.keepFields(kept);
    // The head of each record supplies these three, so they get their slot 0 here, without an
    // advise having to list them; readRecords stores the values there.
    for (const auto &[name, code] : {std::pair {"FileMark", DataValues::UInt4},
             std::pair {"RecNum", DataValues::UInt4}, std::pair {"TimeStamp", DataValues::Time}}) {
        const std::shared_ptr<TField> field = table.addField(QLatin1String(name));
        field->FDataType = field->FOrigDataType = code;
        field->FDataList = {{QStringLiteral("0"), std::make_shared<TData>()}};
    }

    table.Interval = msg->readInt8();
    table.Size = quint32(msg->readUInt31());
    table.OriginalSize = quint32(msg->readUInt31());
    const qint32 count = boundedCount(*msg, FieldDefinitionBytes);
    // One bad count ends the reading, since what follows it can no longer be located.
    bool ok = count >= 0;
    for (qint32 i = 0; ok && i < count && !msg->overrun(); ++i) {
        // addField hands back a temporary field of that name, so holders of the entry see it
        // completed. With the mark removed, the next definition drops it like the others.
        const std::shared_ptr<TField> field = table.addField(msg->readUnicodeString());
        field->FTemporary = false;
        field->Description = msg->readUnicodeString();
        field->FDataType = field->FOrigDataType = quint32(msg->readInt4());
        field->FModifyingCmd = quint32(msg->readInt4());
        field->Units = msg->readUnicodeString();
        field->Process = msg->readUnicodeString();
        field->FDimSize = readInt4List(*msg, ok);
        field->FNumDims = qint32(field->FDimSize.size());
        // 8 bytes are the size of a piece and the count of its start subscripts, the least a piece
        // takes.
        const qint32 pieces = boundedCount(*msg, 8);
        ok = ok && pieces >= 0;
        field->FPieceSize.clear();
        field->FPieceStartIdx.clear();
        for (qint32 p = 0; ok && p < pieces; ++p) {
            field->FPieceSize.append(msg->readInt4());
            field->FPieceStartIdx.append(subscriptLines(*msg, ok));
        }
        field->FNumPieces = qint32(field->FPieceSize.size());
        // 12 bytes cover the length of the name, the count of subscripts and the size.
        const qint32 aliases = boundedCount(*msg, 12);
        ok = ok && aliases >= 0;
        field->FAliasName.clear();
        field->FAliasStartIdx.clear();
        field->FAliasSize.clear();
        for (qint32 a = 0; ok && a < aliases; ++a) {
            field->FAliasName.append(msg->readUnicodeString());
            field->FAliasStartIdx.append(subscriptLines(*msg, ok));
            field->FAliasSize.append(msg->readInt4());
        }
        // Taken from the list and not from the message, so number and entries agree even when the
        // reading broke off.
        field->NumAliases = qint32(field->FAliasName.size());
    }
    table.HaveDefs = true;
    return ok && !msg->overrun();
}

std::shared_ptr<TTable> TDataCollector::tableBy(
    const TStation &station, quint32 TTable::*transaction, quint32 tran) const
{
    // The member pointer chooses which request is matched, such as DefTransNum or FormatTransNum.
    // Unused numbers are 0, so a tran of 0 must find nothing.
    for (const std::shared_ptr<TTable> &table : station.TableList)
        if (table.get()->*transaction == tran && tran != 0)
            return table;
    return nullptr;
}
