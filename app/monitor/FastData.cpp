/*
 * Keeps the stations of the network map with their tables, sends commands for them and turns the
 * server's answers into events. A successful log on requests the map, the map fills the station
 * list, and LoadTableDefs opens a station's sessions and asks for its tables, which the advise and
 * variable calls need first. A command goes out under a new transaction number that is stored in
 * its table where one is known, and the handler of the answer finds the table by that number.
 * Event listeners may change the stations or tables, so names are copied before events and owners
 * are checked again after them.
 */
#include "app/monitor/FastData.h"

#include "client/netmap/NetmapDeviceList.h"
#include "messaging/proxies/VmrTessaroProxy.h"
#include "messaging/wire/VmrMsg.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

enum ChangeCode : quint32 { TableAdded = 1, TableDeleted = 2, TableChanged = 3 };
// The smallest wire size of one entry of the table list: an empty name and its change code.
constexpr qsizetype TableChangeBytes = 8;
// Used when an advise fails under a number that no table holds.
const QString UnknownTable = QStringLiteral("Unknown table");

QString quoted(const char *handler)
{
    return QLatin1Char('"') + QLatin1String(handler) + QLatin1Char('"');
}

// The base name and the subscripts of a field argument such as Flag(3) or Temp(2,1).
QList<quint32> subscriptsOf(const QString &argument)
{
    const qsizetype open = argument.indexOf(QLatin1Char('('));
    // A plain name such as Batt has no subscripts.
    if (open < 0)
        return {};
    const qsizetype close = argument.indexOf(QLatin1Char(')'), open + 1);
    // For Temp(2,1) the parentheses stand at 4 and 8, so 3 characters from position 5 give "2,1".
    // Without a closing parenthesis the rest of the text is taken.
    const QString text = argument.mid(open + 1, close < 0 ? -1 : close - open - 1);
    QList<quint32> subscripts;
    for (const QString &item : text.split(QLatin1Char(','))) {
        bool number = false;
        const quint32 value = item.trimmed().toUInt(&number);
        // Empty parentheses end here too, since splitting an empty text yields one empty item.
        // Both callers parse before they take a transaction number, so the exception leaves the
        // table's numbers unchanged and nothing is sent.
        if (!number)
            throw EFastDataConvert(
                QStringLiteral("'%1' is not a valid subscript of %2").arg(item, argument));
        subscripts.append(value);
    }
    return subscripts;
}

// A whole number for a field that holds lowest .. highest; halves go to the even neighbour.
qint64 wholeNumber(const QVariant &value, qint64 lowest, qint64 highest)
{
    bool number = false;
    const double real = value.toDouble(&number);
    // Rounding comes before the range check: for a field of 0 to 255, 255.4 becomes 255 and
    // passes, while 255.5 becomes 256 and is refused. With the default rounding mode 2.5 gives 2
    // and 3.5 gives 4.
    const double rounded = std::nearbyint(real);
    // The finite test is needed for NaN, which would pass both range comparisons because each of
    // them is false for it.
    if (!number || !std::isfinite(real) || rounded < double(lowest) || rounded > double(highest))
        throw EFastDataConvert(
            QStringLiteral("The value %1 is outside the field's range (%2 to %3).")
                .arg(value.toString())
                .arg(lowest)
                .arg(highest));
    return qint64(rounded);
}

// Writes the value in the width that belongs to the type code. The integer cases throw through
// wholeNumber when the value does not fit, so the narrowing casts lose nothing.
void appendValue(TVmrStream &bytes, qint32 dataType, const QVariant &value)
{
    switch (dataType) {
    case 1:
        bytes.appendByte(quint8(wholeNumber(value, 0, 255)));
        break;
    case 2:
    case 21:
        bytes.appendUint2(quint16(wholeNumber(value, 0, 65535)));
        break;
    case 3:
    case 22:
        bytes.appendUInt4(quint32(wholeNumber(value, 0, 4294967295LL)));
        break;
    case 5:
    case 19:
        bytes.appendInt2(qint16(wholeNumber(value, -32768, 32767)));
        break;
    case 6:
    case 20:
        bytes.appendInt4(qint32(wholeNumber(
            value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max())));
        break;
    case 10:
    case 17:
    case 30:
    case 31:
        // A text counts as false when it is empty, 0 or false in any case, and as true otherwise.
        bytes.appendBool(value.toBool());
        break;
    case 11:
        bytes.appendUInt4(1);
        bytes.appendAsciiString(value.toString());
        break;
    // Every type code not listed above goes out as a 4-byte float.
    default:
        bytes.appendIeee4(value.toFloat());
        break;
    }
}

} // namespace

TFastData::TFastData(QObject *owner)
    : TVmrClientBase(owner)
{
}

TFastData::~TFastData()
{
    // The stations were built with a pointer to this client, so they are destroyed while its other
    // members and its base are still whole.
    StationList.clear();
}

// The station stays owned by StationList. The pointer ends when a network map no longer lists the
// station or the session closes, so it should not be kept across messages.
FastData::TStation *TFastData::GetStation(const QString &name) const
{
    for (const auto &station : StationList)
        if (station->Name.compare(name, Qt::CaseInsensitive) == 0)
            return station.get();
    return nullptr;
}

FastData::TStation *TFastData::GetStation(quint32 id) const
{
    for (const auto &station : StationList)
        if (station->StnId == id)
            return station.get();
    return nullptr;
}

// None for an unknown station as well as for an unknown table; the list getters turn that into an
// empty list.
TDataTable *TFastData::findTable(const QString &station, const QString &table) const
{
    const FastData::TStation *entry = GetStation(station);
    return entry ? entry->Table(table) : nullptr;
}

QStringList TFastData::GetStations() const
{
    QStringList names;
    for (const auto &station : StationList)
        names.append(station->Name);
    return names;
}

TDeviceTypeId TFastData::GetStationType(const QString &station) const
{
    const FastData::TStation *entry = GetStation(station);
    return entry ? entry->StnType : ldiNull;
}

QStringList TFastData::GetTables(const QString &station) const
{
    QStringList names;
    if (const FastData::TStation *entry = GetStation(station))
        for (const auto &table : entry->TableList)
            names.append(table->Name);
    return names;
}

QStringList TFastData::GetFields(const QString &station, const QString &table) const
{
    const TDataTable *entry = findTable(station, table);
    return entry ? entry->GetFieldNames() : QStringList();
}

QStringList TFastData::GetExpandedFields(const QString &station, const QString &table) const
{
    const TDataTable *entry = findTable(station, table);
    return entry ? entry->GetExpandedFieldNames() : QStringList();
}

QStringList TFastData::ExpandField(
    const QString &station, const QString &table, const QString &field) const
{
    const TDataTable *entry = findTable(station, table);
    return entry ? entry->ExpandField(field) : QStringList();
}

TDataField *TFastData::GetField(
    const QString &station, const QString &table, const QString &field) const
{
    const TDataTable *entry = findTable(station, table);
    return entry ? entry->GetField(field) : nullptr;
}

// True means that the request was sent, not that definitions are there. They arrive later through
// tablesEnumerated and tableDefined, and OnStationDefined marks the end.
bool TFastData::LoadTableDefs(const QString &station)
{
    FastData::TStation *entry = GetStation(station);
    if (!entry)
        return false;
    // The old definitions go before the new sessions are made, so the enumeration below starts the
    // station afresh.
    entry->FreeDefinitions();
    entry->DataBroker = std::make_unique<FastData::TDevBrokerProxy>(entry, Server(), entry->Name);
    try {
        // PollTable and SetVariable need this proxy and return false for a station without it.
        entry->DeviceProxy = std::make_unique<FastData::TDevDeviceProxy>(
            entry, Server(), entry->Name, entry->StnType);
    } catch (const ELgrDeviceProxy &) {
        // The station keeps its data-broker session: definitions still come.
    }
    entry->DataBroker->TableDefinitionsEnumerateCmd(GetTransNum(), true);
    return true;
}

bool TFastData::FreeTableDefs(const QString &station)
{
    FastData::TStation *entry = GetStation(station);
    if (!entry)
        return false;
    entry->FreeDefinitions();
    return true;
}

bool TFastData::PollTable(const QString &station, const QString &table, bool flag)
{
    FastData::TStation *entry = GetStation(station);
    if (!entry || !entry->DeviceProxy)
        return false;
    const quint32 tran = GetTransNum();
    // The number is stored before the command is sent, so that the answer can be matched to the
    // table. The poll also goes out for a table that is not in the list, and then no number is
    // kept.
    if (TDataTable *known = entry->Table(table))
        known->PollTransNum = tran;
    entry->DeviceProxy->SelectiveManualPollCmd(tran, table, 3, flag);
    return true;
}

bool TFastData::StartDataAdvise(
    const QString &station, const QString &table, const QStringList &fields)
{
    FastData::TStation *entry = GetStation(station);
    TDataTable *known = entry ? entry->Table(table) : nullptr;
    if (!known || !entry->DataBroker)
        return false;
    TVmrStream selection;
    // The selection holds the count of fields, then for each its base name, its count of
    // subscripts and the subscripts. Temp(2,1) is written as Temp, 2, 2, 1 and Batt as Batt, 0.
    selection.appendUInt31(qint32(fields.size()));
    for (const QString &field : fields) {
        const QList<quint32> subscripts = subscriptsOf(field);
        selection.appendUnicodeString(FieldBaseName(field));
        selection.appendUInt4(quint32(subscripts.size()));
        for (quint32 subscript : subscripts)
            selection.appendUInt4(subscript);
    }
    // This replaces the number under which the definition was requested. ContinueDataAdvise and
    // StopDataAdvise send the same number again to name this advise.
    known->TransNum = GetTransNum();
    entry->DataBroker->DataAdviseStartCmd(known->TransNum, known->Name, selection, MaxRecs,
        quint32(OrderOpt), true, quint32(StartOpt), StartFileMark, StartRecNum, StartTimeStamp,
        true);
    return true;
}

bool TFastData::ContinueDataAdvise(const QString &station, const QString &table)
{
    FastData::TStation *entry = GetStation(station);
    TDataTable *known = entry ? entry->Table(table) : nullptr;
    if (!known || !entry->DataBroker)
        return false;
    // The flag tells the two uses of this command apart: false continues the advise, true stops
    // it.
    entry->DataBroker->DataAdviseContinueStopCmd(known->TransNum, false);
    return true;
}

bool TFastData::StopDataAdvise(const QString &station, const QString &table)
{
    FastData::TStation *entry = GetStation(station);
    TDataTable *known = entry ? entry->Table(table) : nullptr;
    if (!known || !entry->DataBroker)
        return false;
    entry->DataBroker->DataAdviseContinueStopCmd(known->TransNum, true);
    return true;
}

QVariant TFastData::ReadData(
    const QString &station, const QString &table, const QString &field, TVmrStream &msg) const
{
    // An unknown field reads nothing and leaves the stream where it was. Values carry no name, so
    // the caller has to ask for the fields in the order in which the record holds them.
    const TDataField *entry = GetField(station, table, field);
    return entry ? entry->ReadValue(msg) : QVariant(QString());
}

QString TFastData::ReadStrData(
    const QString &station, const QString &table, const QString &field, TVmrStream &msg) const
{
    const TDataField *entry = GetField(station, table, field);
    return entry ? entry->ReadText(msg) : QString();
}

QString TFastData::GetAsciiData(const TDataField &field, TVmrStream &msg)
{
    // This is the variant's own conversion, not the form ReadText gives: a time comes out as its
    // raw count.
    return field.ReadValue(msg).toString();
}

bool TFastData::SetVariable(
    const QString &station, const QString &table, const QString &field, const QVariant &value)
{
    FastData::TStation *entry = GetStation(station);
    TDataTable *known = entry ? entry->Table(table) : nullptr;
    TDataField *target = known ? known->GetField(field) : nullptr;
    if (!target || !entry->DeviceProxy)
        return false;
    TVmrStream bytes;
    // The count comes from the definition and the subscripts from the argument, so the caller has
    // to name one for each dimension. Flag(3) on a field of one dimension writes 1, 3 and then the
    // value.
    bytes.appendUInt4(quint32(target->NumDims()));
    for (quint32 subscript : subscriptsOf(field))
        bytes.appendUInt4(subscript);
    // The original type is used because a field update may have changed DataType, and the command
    // below names the original type as well.
    appendValue(bytes, target->OrigDataType, value);
    // A number of its own keeps TransNum free for an advise that is running on the same table.
    known->VarTransNum = GetTransNum();
    entry->DeviceProxy->SetvariableCmd(
        known->VarTransNum, known->Name, target->Name, quint32(target->OrigDataType), bytes);
    return true;
}

void TFastData::LogOnAck(quint32, bool success, bool)
{
    if (!success) {
        OnError(this, ecLogOnFailed, QStringLiteral("Failed to log on to the server"));
        return;
    }
    // The answer arrives in NetworkMapNotification, which fills the station list; until then
    // lookups find no station.
    Server()->EnumerateNetworkMapCmd();
}

void TFastData::NetworkMapNotification(TVmrMsg *msg)
{
    TNetmapDeviceList map;
    // The entries that were read are applied even when the body is not well formed; the error is
    // reported after the list has been brought up to date.
    const bool wellFormed = map.ReadFromMessage(*msg);
    // A station is known by its device: a rename keeps its sessions and tables under the new
    // name. The map's reason tells only what changed last, and a client that logs on after a
    // rename is sent the whole map with it.
    QList<quint32> noted;
    for (int i = 0; i < map.Count(); ++i) {
        const TNetMapDevice &device = *map.GetItem(i);
        // Other devices of the map get no station and are not noted.
        if (!TTessaroDevice::IsALogger(device.DeviceType))
            continue;
        if (FastData::TStation *station = GetStation(device.DevObjID))
            station->Name = device.name;
        else
            StationList.push_back(std::make_unique<FastData::TStation>(
                this, device.name, device.DevObjID, device.DeviceType));
        noted.append(device.DevObjID);
    }
    // Stations absent from this map are destroyed with their tables and sessions. This has to wait
    // until the whole map has been walked, since only then is the list of ids complete.
    std::erase_if(
        StationList, [&](const auto &station) { return !noted.contains(station->StnId); });
    if (!wellFormed)
        malformed(msg, "NetworkMapNotification");
    // Raised last, so that a listener asking for the stations sees the finished list.
    OnNetworkMap(this);
}

void TFastData::AnnounceAccessLevel(quint32 level)
{
    OnAccessLevel(this, level);
}

void TFastData::SessionClosedNotification(quint32 code, const QString &reason)
{
    // The stations go before the base class handles the close, so nothing called from there finds
    // a station of the ended session.
    StationList.clear();
    TVmrClientBase::SessionClosedNotification(code, reason);
}

void TFastData::SettingsNotification(TVmrMsg *msg)
{
    // Nothing here uses the settings; moving to the end marks the body as read.
    msg->setPosition(msg->size());
}

void TFastData::SetSettingsAck(quint32, TVmrMsg *msg)
{
    msg->setPosition(msg->size());
}

// The text has to end with a space, since the quoted handler name follows it directly.
void TFastData::notFound(const char *text, const char *handler)
{
    OnError(this, ecNotFound, QLatin1String(text) + quoted(handler));
}

void TFastData::malformed(TVmrMsg *msg, const char *handler)
{
    reportNotAtEnd(ecMalformed, handler, msg);
}

void TFastData::tablesEnumerated(FastData::TDevBrokerProxy &broker, quint32 outcome, TVmrMsg *msg)
{
    static const char *const handler = "TableDefinitionsEnumerateNotification";
    // Any other outcome is taken to carry no list. Of those only 3 is reported; the rest pass
    // without an event.
    if (outcome != 1) {
        msg->setPosition(msg->size());
        if (outcome == 3)
            OnError(this, ecNotUnique,
                QStringLiteral("The transaction number specified is not unique"));
        return;
    }
    const qint32 count = msg->readUInt31();
    // With 20 bytes left and at least 8 per entry, a count of 2 passes and a count of 3 is
    // refused.
    if (count < 0 || count > msg->remaining() / TableChangeBytes) {
        malformed(msg, handler);
        return;
    }
    // Copied because a listener called in the loop may free the station, while the name is still
    // needed for later events.
    const QString stationName = broker.myOwner->Name;
    // Only the definitions asked for are waited for: a deletion brings none.
    qint32 asked = 0;
    for (qint32 i = 0; i < count; ++i) {
        const QString name = msg->readUnicodeString();
        const quint32 change = msg->readUInt4();
        // Fetched anew on each pass: the events below can leave the broker without an owner, and
        // the loop then stops.
        FastData::TStation *station = broker.myOwner;
        if (!station || msg->overrun())
            break;
        if (change == TableDeleted) {
            station->RemoveTable(name);
            OnTableDeleted(this, stationName, name, 0);
        } else if (change == TableAdded || change == TableChanged) {
            // A changed table is read anew, as a new one is.
            station->RemoveTable(name);
            // The new table carries the number of its own definition request, by which
            // tableDefined finds it. Removing the old entry first keeps a name from standing in
            // the list twice.
            const quint32 tran = GetTransNum();
            station->TableList.push_back(std::make_unique<TDataTable>(name, tran));
            ++asked;
            broker.ExtendedTableDefinitionGetCmd(tran, name);
        }
    }
    if (!msg->allRead())
        malformed(msg, handler);
    if (!broker.myOwner)
        return;
    // Answers still outstanding plus the new requests. With 5 expected, 2 received and 3 asked for
    // now, 6 remain, and the count of received ones starts again at 0.
    broker.numTablesDefined = broker.numTablesDefined - broker.numDefinedTables + asked;
    broker.numDefinedTables = 0;
    // An empty list or one of deletions alone brings no definition, so with none outstanding
    // tableDefined would not run and the station is reported here.
    if (broker.numTablesDefined <= 0) {
        broker.numTablesDefined = 0;
        OnStationDefined(this, stationName);
    }
}

void TFastData::tableDefined(
    FastData::TDevBrokerProxy &broker, quint32 tran, quint32 outcome, TVmrMsg *msg)
{
    static const char *const handler = "ExpandedTableDefinitionGetAck";
    const QString stationName = broker.myOwner->Name;
    // Failed answers count as well; otherwise one table that cannot be found would keep the
    // station from being reported as defined.
    ++broker.numDefinedTables;
    TDataTable *table = broker.myOwner->TableByTransaction(tran);
    if (outcome != 1) {
        msg->setPosition(msg->size());
        notFound("The server was unable to find the table for the ", handler);
    } else if (!table) {
        msg->setPosition(msg->size());
        notFound("Unable to find the table object in the ", handler);
    } else {
        const QString name = table->Name;
        // Bytes left over after the fields are an error too. The table is still announced below,
        // with the fields that could be read.
        if (!table->LoadDefinitions(*msg, true) || !msg->allRead())
            malformed(msg, handler);
        OnTableDefined(this, stationName, name, 0);
    }
    // The owner is tested again because the events above may have removed the station.
    if (broker.myOwner && broker.numDefinedTables >= broker.numTablesDefined) {
        // The counters are cleared before the event, so that an enumeration that follows starts
        // from zero.
        broker.numDefinedTables = 0;
        broker.numTablesDefined = 0;
        OnStationDefined(this, stationName);
    }
}

void TFastData::adviseStarted(
    FastData::TStation &station, quint32 tran, quint32 outcome, TVmrMsg *msg)
{
    static const char *const handler = "DataAdviseStartAck";
    TDataTable *table = station.TableByTransaction(tran);
    if (outcome == 1) {
        if (!table) {
            msg->setPosition(msg->size());
            // The body is skipped here, since its fields cannot be applied without a table.
            notFound("Unable to find the table object in the ", handler);
        } else if (!table->LoadDefinitions(*msg, false) || !msg->allRead()) {
            // The body is a field update that sets the types in which the records come, so it has
            // to be applied before the data of adviseNotified is read. On failure the entries read
            // whole stay applied.
            malformed(msg, handler);
        }
        return;
    }
    msg->setPosition(msg->size());
    // Outcomes outside 2 to 7 end here without an event.
    if (outcome >= 2 && outcome <= 7)
        OnCollectionFailed(
            this, QString(station.Name), table ? table->Name : UnknownTable, int(outcome));
}

void TFastData::adviseNotified(
    FastData::TStation &station, quint32 tran, quint32 outcome, TVmrMsg *msg)
{
    const TDataTable *table = station.TableByTransaction(tran);
    if (!table) {
        msg->setPosition(msg->size());
        notFound("Unable to find the table in ", "DataAdviseNotification");
        return;
    }
    // Both names are copied so that a listener that removes the table does not pull them away
    // during the event.
    const QString stationName = station.Name;
    const QString name = table->Name;
    if (outcome != 1) {
        msg->setPosition(msg->size());
        OnCollectionStopped(this, stationName, name, int(outcome));
        return;
    }
    const quint32 count = msg->readUInt4();
    // The message is handed over standing at the first record, and the listener reads the values
    // from it, for example through ReadData. Nothing here asks for more data; ContinueDataAdvise
    // is a separate call.
    OnDataCollected(this, stationName, name, count, msg);
}

void TFastData::tableResized(FastData::TStation &station, quint32 tran, quint32 outcome)
{
    const TDataTable *table = station.TableByTransaction(tran);
    if (table)
        OnTableResized(this, QString(station.Name), QString(table->Name), int(outcome));
    else
        notFound("Unable to find the table in ", "TableResizeAck");
}

void TFastData::variableSet(FastData::TStation &station, quint32 tran, quint32 outcome)
{
    const TDataTable *table = station.TableByTransaction(tran);
    // An unknown number gives an empty table name here, not an error as in tableResized.
    OnVariableSet(this, table ? table->Name : QString(), int(outcome));
}

void TFastData::variableGotten(
    FastData::TStation &station, quint32 tran, quint32 outcome, TVmrMsg *msg)
{
    const TDataTable *table = station.TableByTransaction(tran);
    // The number has to match twice: first a table, then the field of that table whose VarTransNum
    // equals it. If either is missing, or the outcome is not 1, the answer is dropped without an
    // event.
    const TDataField *field = table ? table->GetField(tran) : nullptr;
    if (!field || outcome != 1)
        return;
    // The values come in a type of their own, read as a record's are except that characters
    // come one by one and every type not listed is a 4-byte float; the last value is kept.
    static constexpr qint32 RecordTypes[] = {1, 2, 21, 3, 22, 5, 19, 6, 20, 10, 17, 30, 31, 11};
    // A temporary field decodes the values by the type in the message, so the stored field keeps
    // its own type.
    TDataField reader(field->Name, msg->readUInt31());
    // A last dimension of 1 makes each read take one character, which the loop below joins: a, b
    // and c become "abc".
    if (reader.DataType == 11)
        reader.DimSize = {1};
    else if (std::find(std::begin(RecordTypes), std::end(RecordTypes), reader.DataType)
        == std::end(RecordTypes))
        reader.DataType = 9;
    const qint32 count = msg->readUInt31();
    QVariant value;
    QString text;
    // The count is not checked beforehand; the loop ends when the body is used up, however large
    // the count is.
    for (qint32 i = 0; i < count && msg->remaining() > 0; ++i) {
        value = reader.ReadValue(*msg);
        if (reader.DataType == 11)
            text += value.toString();
    }
    if (reader.DataType == 11)
        value = text;
    OnVariableGotten(
        this, QString(station.Name), QString(table->Name), QString(field->Name), value);
}

void TFastData::tablePolled(FastData::TStation &station, quint32 tran, quint32 outcome)
{
    const TDataTable *table = station.TableByTransaction(tran);
    // As in variableSet, a poll whose number no table holds is still reported, with an empty name.
    OnTablePolled(this, table ? table->Name : QString(), int(outcome));
}

void TFastData::tablePollUpdate(FastData::TStation &station, quint32 tran, TVmrMsg *msg)
{
    // The two numbers are read in wire order before the table is looked up; whatever follows them
    // is skipped at the end.
    const qint32 expected = msg->readInt4();
    const qint32 stored = msg->readInt4();
    const TDataTable *table = station.TableByTransaction(tran);
    if (table)
        OnTablePollUpdate(this, QString(station.Name), QString(table->Name), expected, stored);
    else
        notFound("Table was not found for ", "SelectiveManualPollStatusNotification");
    msg->setPosition(msg->size());
}

void TFastData::monitorStarted(
    FastData::TStation &station, quint32 tran, quint32 outcome, TVmrMsg *msg)
{
    static const char *const handler = "DataMonitorStartAck";
    TDataTable *table = station.TableByTransaction(tran);
    // A started monitor brings a field update like that of an advise, and it has to be applied
    // before monitorNotified hands out records.
    if (outcome == 1 && table) {
        if (!table->LoadDefinitions(*msg, false) || !msg->allRead())
            malformed(msg, handler);
        return;
    }
    msg->setPosition(msg->size());
    // An outcome of 1 gets here only when no table holds the number.
    if (outcome == 1)
        notFound("Unable to find the table object in the ", handler);
    else if (outcome == 2)
        OnError(
            this, ecNotUnique, QStringLiteral("The transaction number specified was not unique."));
    else if (outcome == 3)
        OnError(this, ecNotFound, QStringLiteral("The specified table is not defined."));
}

void TFastData::monitorNotified(FastData::TStation &station, quint32 tran, TVmrMsg *msg)
{
    const TDataTable *table = station.TableByTransaction(tran);
    if (!table) {
        msg->setPosition(msg->size());
        notFound("Unable to find the table in ", "DataMonitorNotification");
        // Data for a table that is no longer known has no receiver, so the server is told to stop
        // that monitor under the same number.
        if (station.DeviceProxy)
            station.DeviceProxy->DataMonitorStopCmd(tran);
        return;
    }
    const quint32 count = msg->readUInt4();
    // As with an advise, the listener receives the message standing just behind the record count.
    OnMonitoredData(this, QString(station.Name), QString(table->Name), count, msg);
}

void TFastData::monitorStopped(FastData::TStation &station, quint32 tran, quint32 outcome)
{
    const TDataTable *table = station.TableByTransaction(tran);
    // The table stays in the list with its fields; only the end of its monitoring is reported.
    if (table)
        OnMonitoringStopped(this, QString(station.Name), QString(table->Name), int(outcome));
    else
        notFound("Unable to find the table in ", "DataMonitorStopNotification");
}
