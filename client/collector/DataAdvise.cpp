// The data collector's data advise: the selection it asks for, the records it receives and the
// values it gives back.
#include "client/collector/DataCollector.h"
#include "client/collector/DataValues.h"
#include "client/collector/DevBrokerProxy.h"
#include "client/collector/FieldNames.h"
#include "messaging/wire/VmrMsg.h"

#include <algorithm>

namespace {

const QString UnknownTable = QStringLiteral("Unknown Table");
constexpr quint32 AdviseStopped = 2;
// The smallest wire size of an advised element in the start answer and of a record.
constexpr qsizetype AdvisedElementBytes = 24;
// Number 4, file mark 4, time stamp 8 and 4 passed over make 20 bytes before the first value.
constexpr qsizetype RecordBytes = 20;
// Retired advises remembered per session; older ones have long had their last message.
constexpr qsizetype MaxRetired = 64;

// The field selection of a start command: per line the base name and its subscripts.
TVmrStream encodeSelection(const QString &fields)
{
    QStringList lines;
    for (QString line : fields.split(QLatin1Char('\n'))) {
        line.remove(QLatin1Char('\r'));
        if (!line.isEmpty())
            lines.append(line);
    }
    TVmrStream selection;
    selection.appendUInt31(qint32(lines.size()));
    for (const QString &line : lines) {
        // Temp(1,2) has its parentheses at 4 and 8, so the text between them is mid(5, 3), and the
        // line goes out as Temp, the count 2, then 1 and 2. Without a closing parenthesis the rest
        // of the line is taken; without an opening one the count is 0.
        const qsizetype open = line.indexOf(QLatin1Char('('));
        QList<quint32> subscripts;
        if (open >= 0) {
            const qsizetype close = line.indexOf(QLatin1Char(')'), open + 1);
            const QString text = line.mid(open + 1, close < 0 ? -1 : close - open - 1);
            for (const QString &piece : text.split(QLatin1Char(','))) {
                bool ok = false;
                // Empty parentheses split into one empty piece, which fails here as a negative
                // number or a letter does, so Temp() throws instead of going out without
                // subscripts.
                subscripts.append(piece.trimmed().toUInt(&ok));
                if (!ok)
                    throw EDataCollectorConvert(
                        QStringLiteral("'%1' is not a valid integer value").arg(piece));
            }
        }
        selection.appendUnicodeString(open < 0 ? line : line.left(open));
        selection.appendUInt4(quint32(subscripts.size()));
        for (quint32 subscript : subscripts)
            selection.appendUInt4(subscript);
    }
    return selection;
}

// One value of a record: a character is kept as its byte, since only the whole text can be read.
DataValues::Outcome decodeRecordValue(TVmrStream &msg, quint32 code, QVariant &value)
{
    if (code != DataValues::Character)
        return DataValues::Decode(msg, code, value);
    value = QByteArray(1, char(msg.readByte()));
    return DataValues::Outcome::Value;
}

// The text of a character field in one record: the bytes of the slots "1".."k" (one dimension)
// or "s,1".."s,k", in position order, up to the first NUL, read as one text; missing ones passed
// over.
QString characterString(const TField &field, const QString &subscript, int record)
{
    // With dimensions 3 and 8 and subscript 2, the prefix is 2 and a comma, the keys 2,1 to 2,8
    // give the positions 1 to 8, and a key 2,9 is left out. A field without dimensions has length
    // 0 and so gives no characters.
    const qint64 length = field.FDimSize.isEmpty() ? 0 : field.FDimSize.last();
    const QString prefix = field.FDimSize.size() > 1 ? subscript + QLatin1Char(',') : QString();
    QList<std::pair<qint64, char>> characters;
    for (const auto &[key, data] : field.FDataList) {
        if (!key.startsWith(prefix) || record < 0 || record >= data->ValueList.size())
            continue;
        bool ok = false;
        const qint64 position = QStringView(key).mid(prefix.size()).toLongLong(&ok);
        const QByteArray value = data->ValueList[record].toByteArray();
        if (ok && position >= 1 && position <= length && !value.isEmpty())
            characters.append({position, value.front()});
    }
    std::stable_sort(characters.begin(), characters.end(),
        [](const auto &a, const auto &b) { return a.first < b.first; });
    QByteArray bytes;
    for (const auto &[position, character] : characters)
        bytes += character;
    return DataValues::Text(bytes);
}

// The value of the element in the record; Null when there is none.
QVariant elementValue(const TField &field, const QString &subscript, int record)
{
    if (field.FDataType == DataValues::Character)
        return characterString(field, subscript, record);
    const TData *data = field.slot(subscript);
    if (!data || record < 0 || record >= data->ValueList.size())
        return {};
    return data->ValueList[record];
}

void sizeSlots(const TField &field, qsizetype count)
{
    // fill also sets the length and overwrites what is there, so no value of the block before
    // stays visible, and a count of 0 empties the lists.
    for (const auto &[key, data] : field.FDataList)
        data->ValueList.fill(QVariant(), count);
}

} // namespace

bool TDataCollector::StartDataAdvise(const QString &station, const QString &table)
{
    return StartDataAdvise(station, table, QString());
}

bool TDataCollector::StartDataAdvise(
    const QString &station, const QString &table, const QString &fields)
{
    TStation *entry = findStation(station);
    const std::shared_ptr<TTable> tableEntry = entry ? entry->table(table) : nullptr;
    if (!tableEntry || !tableEntry->HaveDefs || !entry->DataBroker)
        return false;
    // Encoded before the running advise is touched: a bad subscript throws here and leaves that
    // advise as it was.
    TVmrStream selection = encodeSelection(fields);
    TDevBrokerProxy &broker = *entry->DataBroker;
    // One advise per table: the one it replaces ends at the server now, not with the session.
    if (tableEntry->Advise.TransNum) {
        // The stop command needs the number that endAdvise wipes, so it goes out first. The number
        // then stands in RetiredAdvises, where late messages of the old advise are recognised.
        broker.DataAdviseContinueStopCmd(tableEntry->Advise.TransNum, true);
        endAdvise(broker, *tableEntry);
    }
    tableEntry->Advise.TransNum = GetTransNum();
    // The order and start options go out one higher than they are held, so 0 is sent as 1.
    broker.DataAdviseStartCmd(tableEntry->Advise.TransNum, tableEntry->FName, selection, FMaxRecs,
        quint32(FOrderOpt) + 1, true, quint32(FStartOpt) + 1, FStartFileMark, FStartRecordNum,
        FStartTimeStamp, false);
    return true;
}

bool TDataCollector::ContinueDataAdvise(const QString &station, const QString &table)
{
    TStation *entry = findStation(station);
    const std::shared_ptr<TTable> tableEntry = entry ? entry->table(table) : nullptr;
    if (!tableEntry || !tableEntry->HaveDefs || !entry->DataBroker || !tableEntry->Advise.TransNum)
        return false;
    entry->DataBroker->DataAdviseContinueStopCmd(tableEntry->Advise.TransNum, false);
    return true;
}

bool TDataCollector::StopDataAdvise(const QString &station, const QString &table)
{
    TStation *entry = findStation(station);
    const std::shared_ptr<TTable> tableEntry = entry ? entry->table(table) : nullptr;
    if (!tableEntry)
        return false;
    // A table without a running advise still gives true. The end of a running one is announced
    // later, when adviseNotified meets the next notification with Stopping set.
    if (entry->DataBroker && tableEntry->Advise.TransNum)
        stopAdvise(*entry->DataBroker, *tableEntry);
    return true;
}

// Asks the server to stop but keeps the transaction number, so that the next notification still
// finds its table and can report the end. endAdvise is the step that lets the number go.
void TDataCollector::stopAdvise(TDevBrokerProxy &broker, TTable &table)
{
    broker.DataAdviseContinueStopCmd(table.Advise.TransNum, true);
    table.Advise.Stopping = true;
    // Nothing of a stopping advise is decoded any more.
    table.Advise.Collected.clear();
}

// Forgets the advise on this side without a command to the server. The number is put on the
// retired list before the reset sets it to 0; a 65th entry pushes out the oldest.
void TDataCollector::endAdvise(TDevBrokerProxy &broker, TTable &table)
{
    broker.RetiredAdvises.append(table.Advise.TransNum);
    if (broker.RetiredAdvises.size() > MaxRetired)
        broker.RetiredAdvises.removeFirst();
    table.Advise = TTableAdvise();
}

std::shared_ptr<TTable> TDataCollector::tableByAdvise(const TStation &station, quint32 tran) const
{
    // Tables without an advise hold 0, so a tran of 0 must match none of them.
    for (const std::shared_ptr<TTable> &table : station.TableList)
        if (table->Advise.TransNum == tran && tran != 0)
            return table;
    return nullptr;
}

// Takes the server's answer to a start command and builds the slots in which readRecords will
// store the values. The records are read by these slots, so an answer that cannot be read to its
// end stops the advise.
void TDataCollector::adviseStarted(
    TDevBrokerProxy &broker, quint32 tran, quint32 outcome, TVmrMsg *msg)
{
    static const char *const handler = "DataAdviseStartAck";
    const std::shared_ptr<TTable> table = tableByAdvise(*broker.myOwner, tran);
    if (!table) {
        msg->setPosition(msg->size());
        // A late answer to a replaced advise is expected and passes quietly; an unknown number is
        // stopped at the server and reported.
        if (broker.RetiredAdvises.contains(tran))
            return;
        broker.DataAdviseContinueStopCmd(tran, true);
        OnDataAdviseFailed(this, broker.stationName, UnknownTable, 2);
        return;
    }
    if (outcome != 1) {
        msg->setPosition(msg->size());
        // Reset before the event, so that an advise the handler starts at once is not wiped out
        // afterwards.
        table->Advise = TTableAdvise();
        OnDataAdviseFailed(this, broker.stationName, table->FName, int(outcome));
        return;
    }
    const qint32 count = msg->readInt4();
    // 240 bytes left can hold at most 10 elements of 24 bytes, so a count of 11 is refused before
    // the loop.
    bool wellFormed = count >= 0 && count <= msg->remaining() / AdvisedElementBytes;
    QList<std::shared_ptr<TField>> collected;
    QStringList names;
    for (qint32 i = 0; wellFormed && i < count; ++i) {
        const std::shared_ptr<TField> field = table->addField(msg->readUnicodeString());
        // Elements of one field come one by one, such as Temp(1) then Temp(2). The old slots are
        // cleared at the first alone; clearing at the second too would lose the slot just made for
        // 1.
        if (!collected.contains(field)) {
            collected.append(field);
            names.append(field->FName);
            field->FDataList.clear();
        }
        field->FDataType = quint32(msg->readInt4());
        field->FModifyingCmd = quint32(msg->readInt4());
        field->Units = msg->readUnicodeString();
        field->Process = msg->readUnicodeString();
        const qint32 subscripts = msg->readInt4();
        wellFormed = subscripts >= 0 && subscripts <= msg->remaining() / 4 && !msg->overrun();
        QStringList key;
        for (qint32 s = 0; wellFormed && s < subscripts; ++s)
            key.append(QString::number(msg->readInt4()));
        // Subscripts 2 and 3 become 2,3 without a space, and slot compares that text exactly.
        const QString subscript = key.isEmpty() ? QStringLiteral("0") : key.join(QLatin1Char(','));
        if (wellFormed && !field->slot(subscript))
            field->FDataList.append({subscript, std::make_shared<TData>()});
    }
    table->FCollectedFields = names.join(QLatin1Char('\n'));
    table->Advise.Collected = collected;
    if (!wellFormed || !msg->allRead()) {
        // Records laid out by a selection that was not read whole cannot be read either.
        stopAdvise(broker, *table);
        notAtEnd(msg, handler);
    }
}

// Sorts a notification by the state of its advise: retired, ended by the server, unknown, stopping
// or running. The order matters, as a retired number has no table and would otherwise be treated
// as an unknown one.
void TDataCollector::adviseNotified(
    TDevBrokerProxy &broker, quint32 tran, quint32 outcome, TVmrMsg *msg)
{
    static const char *const handler = "DataAdviseNotification";
    const QString station = broker.stationName;
    const std::shared_ptr<TTable> table = tableByAdvise(*broker.myOwner, tran);
    if (!table && broker.RetiredAdvises.contains(tran)) {
        msg->setPosition(msg->size());
        // An outcome other than 1 is taken as the last message of the advise, so its number need
        // not be remembered longer.
        if (outcome != 1)
            broker.RetiredAdvises.removeOne(tran);
        return;
    }
    if (outcome != 1) {
        msg->setPosition(msg->size());
        if (table)
            table->Advise = TTableAdvise();
        OnDataAdviseStopped(this, station, table ? table->FName : UnknownTable, int(outcome));
        return;
    }
    if (!table) {
        msg->setPosition(msg->size());
        broker.DataAdviseContinueStopCmd(tran, true);
        return;
    }
    if (table->Advise.Stopping) {
        msg->setPosition(msg->size());
        // Further notifications may be on their way, so the number is retired rather than just
        // dropped.
        endAdvise(broker, *table);
        OnDataAdviseStopped(this, station, table->FName, int(AdviseStopped));
        return;
    }
    const quint32 count = msg->readUInt4();
    if (!readRecords(*table, msg, count)) {
        stopAdvise(broker, *table);
        notAtEnd(msg, handler);
        return;
    }
    // Bytes left over do not hold the block back: the values are given out first and the complaint
    // follows. Nothing here asks for the next block; that is left to ContinueDataAdvise.
    const bool wellFormed = msg->allRead();
    OnData(this, station, table->FName, int(count));
    if (!wellFormed)
        notAtEnd(msg, handler);
}

// Stores a block by record index. A false result means that no value of this block, nor of the one
// before, is left to read.
bool TDataCollector::readRecords(TTable &table, TVmrMsg *msg, quint32 count)
{
    const bool fits = count <= quint32(msg->remaining() / RecordBytes);
    const qsizetype n = fits ? qsizetype(count) : 0;
    const auto sizeAll = [&table](qsizetype size) {
        // Fields outside the advise are sized too; they would otherwise go on showing values of an
        // earlier block.
        for (const std::shared_ptr<TField> &field : table.fields())
            sizeSlots(*field, size);
        // A field a reloaded definition dropped still holds its slots until the advise ends.
        for (const std::shared_ptr<TField> &field : table.Advise.Collected)
            sizeSlots(*field, size);
    };
    sizeAll(n);
    if (!fits)
        return false;
    const auto recordSlot = [&](const char *name) {
        const std::shared_ptr<TField> field = table.field(QLatin1String(name));
        return field ? field->slot(QStringLiteral("0")) : nullptr;
    };
    TData *const recNum = recordSlot("RecNum");
    TData *const fileMark = recordSlot("FileMark");
    TData *const timeStamp = recordSlot("TimeStamp");
    // Slots and their codes in record order, fixed for the whole block.
    QList<std::pair<TData *, quint32>> layout;
    // Plain pointers hold here because no slot is added or removed and no event is raised until
    // the block is read.
    for (const std::shared_ptr<TField> &field : table.Advise.Collected)
        for (const auto &[key, data] : field->FDataList)
            layout.append({data.get(), field->FDataType});

    for (qsizetype i = 0; i < n; ++i) {
        const quint32 number = msg->readUInt4();
        const quint32 mark = msg->readUInt4();
        const qint64 stamp = msg->readInt8();
        msg->readUInt4();
        if (recNum)
            recNum->ValueList[i] = QVariant::fromValue(number);
        if (fileMark)
            fileMark->ValueList[i] = QVariant::fromValue(mark);
        if (timeStamp)
            timeStamp->ValueList[i] = QVariant::fromValue(stamp);
        for (const auto &[data, code] : layout) {
            QVariant &value = data->ValueList[i];
            // One bad value gives up the whole block, earlier records included, since the values
            // behind it cannot be placed.
            if (decodeRecordValue(*msg, code, value) == DataValues::Outcome::Unknown
                || msg->overrun()) {
                // Nothing half read stays readable.
                sizeAll(0);
                return false;
            }
        }
    }
    return true;
}

QVariant TDataCollector::GetDataValue(
    const QString &station, const QString &table, const QString &field, int record) const
{
    QString subscript;
    const std::shared_ptr<TField> entry = elementField(station, table, field, subscript);
    return entry ? elementValue(*entry, subscript, record) : QVariant();
}

QString TDataCollector::GetStrDataValue(
    const QString &station, const QString &table, const QString &field, int record) const
{
    QString subscript;
    const std::shared_ptr<TField> entry = elementField(station, table, field, subscript);
    if (!entry)
        return {};
    const QVariant value = elementValue(*entry, subscript, record);
    // A character value has already been put together as text and needs no formatting by type.
    return entry->FDataType == DataValues::Character ? value.toString()
                                                     : DataValues::Format(entry->FDataType, value);
}

std::shared_ptr<TField> TDataCollector::elementField(
    const QString &station, const QString &table, const QString &element, QString &subscript) const
{
    QString base;
    FieldNames::ParseArray(element, base, subscript);
    return GetField(station, table, base);
}

void TDataCollector::formattedMessage(
    TDevBrokerProxy &broker, quint32 tran, quint32 outcome, TVmrMsg *msg, bool header)
{
    const char *const handler
        = header ? "FormattedDataAdviseStartAck" : "FormattedDataAdviseNotification";
    const std::shared_ptr<TTable> table = tableBy(*broker.myOwner, &TTable::FormatTransNum, tran);
    if (!table) {
        msg->setPosition(msg->size());
        OnError(this, ecTableNotFound,
            QStringLiteral("Table was not found for \"%1\"").arg(QLatin1String(handler)));
        return;
    }
    // The handlers read the body themselves, so what they leave unread shows up in the test below.
    if (header)
        OnFormattedHeader(this, broker.stationName, table->FName, outcome, msg);
    else
        OnFormattedData(this, broker.stationName, table->FName, msg);
    if (!msg->allRead())
        reportNotAtEnd(ecNotHandled, handler, msg);
}
