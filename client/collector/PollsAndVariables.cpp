// Polls, variables and table resets of the data collector: each operation sends one command on
// the station's device session with a transaction of its own, kept in the entry the answer is
// matched by, so that no operation's answer can be taken for another's.
#include "client/collector/DataCollector.h"

#include "client/collector/DataValues.h"
#include "client/collector/DevSettingsProxy.h"
#include "controls/StringLoader.h"
#include "messaging/wire/VmrMsg.h"
#include "platform/CodePage.h"

#include <cmath>
#include <limits>

namespace {

// How a number is written to a field of a data type code; a 4-byte float for every code that has
// no integer form of its own.
enum class TWrittenForm { Byte, UInt2, UInt4, Int2, Int4, Float };

// Some codes share a form: 2 and 21 both give UInt2. A code not listed here raises no error and
// goes out as a float, so a new integer type needs its own case.
TWrittenForm writtenForm(quint32 code)
{
    switch (code) {
    case 1:
        return TWrittenForm::Byte;
    case 2:
    case 21:
        return TWrittenForm::UInt2;
    case 3:
    case 22:
        return TWrittenForm::UInt4;
    case 5:
    case 19:
        return TWrittenForm::Int2;
    case 6:
    case 20:
        return TWrittenForm::Int4;
    default:
        return TWrittenForm::Float;
    }
}

// The number rounded to the nearest whole number (halves to even) when it lies within [low,
// high]; a number outside would reach the logger as another value, so it is refused.
qint64 wholeNumber(double value, double low, double high)
{
    // Rounding comes before the range test, so for a byte 255.4 passes as 255 while 255.5 becomes
    // 256 and is refused. Of the halves, 2.5 gives 2 and 3.5 gives 4.
    const double rounded = std::nearbyint(value);
    // The test is written as a negation so that NaN is refused too: comparisons with NaN are
    // false, and the opposite test for a value outside the range would let it through to the
    // integer conversion.
    if (!(rounded >= low && rounded <= high))
        throw EDataCollectorConvert(
            QStringLiteral("%1 is out of the range of the field's data type").arg(value));
    return qint64(rounded);
}

// The bounds given in each integer case are exactly those of the type cast to, so the narrowing
// cast cannot change the number. Keep both in step when adding a form.
void appendNumber(TVmrStream &stream, quint32 code, double value)
{
    switch (writtenForm(code)) {
    case TWrittenForm::Byte:
        stream.appendByte(quint8(wholeNumber(value, 0, 255)));
        break;
    case TWrittenForm::UInt2:
        stream.appendUint2(quint16(wholeNumber(value, 0, 65535)));
        break;
    case TWrittenForm::UInt4:
        stream.appendUInt4(quint32(wholeNumber(value, 0, 4294967295.0)));
        break;
    case TWrittenForm::Int2:
        stream.appendInt2(qint16(wholeNumber(value, -32768, 32767)));
        break;
    case TWrittenForm::Int4:
        stream.appendInt4(qint32(wholeNumber(value, -2147483648.0, 2147483647.0)));
        break;
    case TWrittenForm::Float:
        // No range or rounding test applies here, and precision is lost: 16777217 goes out as
        // 16777216.
        stream.appendIeee4(float(value));
        break;
    }
}

// Blanks around the number are allowed, but an empty text, a minus sign or a number above
// 4294967295 throws, and the message quotes the text as it was given.
quint32 decimal(const QString &text)
{
    bool ok = false;
    const quint32 number = text.trimmed().toUInt(&ok);
    if (!ok)
        throw EDataCollectorConvert(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return number;
}

// The subscripts of an element for a field of the given dimensions: one number per dimension,
// each up to the next comma, the last one the rest; text before a "(" and from a ")" on is not
// part of them. A text with fewer numbers gives fewer subscripts.
QList<quint32> subscriptNumbers(QString text, qint32 dimensions)
{
    const qsizetype open = text.indexOf(QLatin1Char('('));
    if (open >= 0)
        text = text.mid(open + 1);
    const qsizetype close = text.indexOf(QLatin1Char(')'));
    if (close >= 0)
        text = text.left(close);
    const QStringList pieces = text.split(QLatin1Char(','));
    QList<quint32> numbers;
    // For two dimensions "2,3" gives 2 and 3, while "2,3,4" leaves "3,4" as the last piece, which
    // decimal refuses, so a surplus subscript fails instead of being dropped. An empty text still
    // splits into one empty piece and throws, unless dimensions is 0, when the loop does not run.
    for (qint32 i = 0; i < dimensions && i < pieces.size(); ++i)
        numbers.append(
            decimal(i == dimensions - 1 ? pieces.mid(i).join(QLatin1Char(',')) : pieces[i]));
    return numbers;
}

// The station keeps a text in as many bytes as its field's last dimension has, from the element
// written on: a text that needs more is refused before it leaves, in words the user can count by.
void checkTextFits(const TField &field, const QString &subscript, const QString &text)
{
    // Without dimension sizes there is no length to measure against, so the text passes untested.
    if (field.FDimSize.isEmpty())
        return;
    const qint32 length = field.FDimSize.last();
    // An empty subscript is handled apart because subscriptNumbers would throw on it for a field
    // with dimensions.
    const QList<quint32> numbers
        = subscript.isEmpty() ? QList<quint32>() : subscriptNumbers(subscript, field.FNumDims);
    // The last subscript counts as a character position only when there is one number for each
    // dimension. Positions start at 1, so it is reduced by one; 0 is taken as the start.
    const qint64 first
        = numbers.size() == field.FDimSize.size() && numbers.last() > 0 ? numbers.last() - 1 : 0;
    // For a length of 10, position 4 gives first 3 and room 7. Position 14 gives first 13, which
    // is 3 characters into the next string, and again room 7. The qMax avoids a division by zero
    // for a length of 0.
    const qint64 room = length - first % qMax(length, 1);
    // The size is taken after conversion to the code page, since one character may need several
    // bytes there.
    const qsizetype needed = CodePage::fromUnicode(text).size();
    if (needed <= room)
        return;
    throw EDataCollectorConvert(
        getStr(QStringLiteral("STR_TextTooLong"), QStringLiteral("DataCollector"),
            QStringLiteral("The text is too long for %1, which holds %2 characters from A to Z, "
                           "digits, spaces and signs; any other letter counts as two to four. "
                           "This text counts %3."))
            .arg(field.FName)
            .arg(room)
            .arg(needed));
}

// The values of a variable read of characters, one per character: each text between NULs is
// read whole, as a station's texts are, and each NUL stays a value of its own.
QVariantList characterValues(const QByteArray &bytes)
{
    QVariantList values;
    qsizetype start = 0;
    // The bytes "ab", NUL, "c" give four values: a, b, a NUL and c. The condition includes the end
    // position, so after a closing NUL one more pass runs on an empty text and adds nothing.
    while (start <= bytes.size()) {
        qsizetype end = bytes.indexOf('\0', start);
        if (end < 0)
            end = bytes.size();
        // The whole run between NULs is decoded at once because a character may span several
        // bytes; the list can therefore hold fewer values than there were bytes.
        for (const QChar character :
            DataValues::Text(QByteArrayView(bytes).sliced(start, end - start)))
            values.append(QString(character));
        if (end < bytes.size())
            values.append(QString(QChar(0)));
        // When no NUL was found, end is the size, so this steps past it and ends the loop.
        start = end + 1;
    }
    return values;
}

// The subscript text as it names the element: without its parentheses.
QString subscriptText(const QString &subscript)
{
    // Missing parentheses need no test: a failed search for "(" gives -1, so the text is taken
    // from 0, and left(-1) returns the whole string. Both "(2,3)" and "2,3" give "2,3".
    QString text = subscript.mid(subscript.indexOf(QLatin1Char('(')) + 1);
    return text.left(text.indexOf(QLatin1Char(')')));
}

} // namespace

// Returns null both for an unknown station and for one without a device session, so callers need
// one test before they use DeviceProxy.
TStation *TDataCollector::deviceStation(const QString &station) const
{
    TStation *entry = findStation(station);
    return entry && entry->DeviceProxy ? entry : nullptr;
}

bool TDataCollector::PollStation(const QString &station, bool flag)
{
    TStation *entry = deviceStation(station);
    if (!entry || entry->PollActive)
        return false;
    entry->pollTransNum = GetTransNum();
    entry->DeviceProxy->ManualPollCmd(entry->pollTransNum, flag);
    // The flag refuses a second poll until stationPolled clears it. The number kept in
    // pollTransNum is what StopStationPoll needs to name this poll.
    entry->PollActive = true;
    return true;
}

bool TDataCollector::StopStationPoll(const QString &station)
{
    TStation *entry = deviceStation(station);
    if (!entry || !entry->PollActive)
        return false;
    // PollActive stays set after the stop command; it is cleared when the acknowledgement reaches
    // stationPolled, and until then PollStation still refuses.
    entry->DeviceProxy->ManualPollStopCmd(entry->pollTransNum);
    return true;
}

bool TDataCollector::PollTable(const QString &station, const QString &table, bool flag)
{
    TStation *entry = deviceStation(station);
    const std::shared_ptr<TTable> polled = entry ? entry->table(table) : nullptr;
    // The poll addresses the table by its CollectArea, so a table without one cannot be polled on
    // its own.
    if (!polled || polled->PollingActive || polled->CollectArea.isEmpty())
        return false;
    // The number is stored in the table because tablePolled and tablePollUpdate find the table by
    // it. Each table has its own number and flag, so several tables can be polled at once.
    polled->PollingTransNum = GetTransNum();
    entry->DeviceProxy->SelectiveManualPollCmd(
        polled->PollingTransNum, polled->CollectArea, 3, flag);
    polled->PollingActive = true;
    return true;
}

bool TDataCollector::SetVariable(const QString &station, const QString &table, const QString &field,
    const QString &subscript, double value)
{
    // The number is encoded by the field's own type code, so a value that does not fit throws
    // EDataCollectorConvert, while an unknown station, table or field returns false. The capture
    // by reference holds because writeVariable runs the function before it returns.
    return writeVariable(station, table, field, subscript, [&](TVmrStream &stream, TField &entry) {
        appendNumber(stream, entry.FOrigDataType, value);
    });
}

bool TDataCollector::SetVariable(const QString &station, const QString &table, const QString &field,
    const QString &subscript, bool value)
{
    // A bool is encoded the same way whatever the field's type code is.
    return writeVariable(station, table, field, subscript,
        [&](TVmrStream &stream, TField &) { stream.appendBool(value); });
}

bool TDataCollector::SetVariable(
    const QString &station, const QString &table, const QString &field, const QString &value)
{
    const qsizetype open = field.indexOf(QLatin1Char('('));
    // Parentheses count only as a pair: "Name(3)" splits into "Name" and "3", while "Name(3" is
    // looked up as a field name as it stands.
    const bool subscripted = open >= 0 && field.indexOf(QLatin1Char(')'), open) > open;
    const QString name = subscripted ? field.left(open) : field;
    const QString subscript = subscripted ? subscriptText(field.mid(open)) : QString();
    return writeVariable(
        station, table, name, subscript,
        [&](TVmrStream &stream, TField &entry) {
            checkTextFits(entry, subscript, value);
            // With a subscript, a further number 1 stands between the subscripts and the text; a
            // whole-field write has neither subscripts nor this number.
            if (subscripted)
                stream.appendUInt4(1);
            stream.appendAsciiString(value);
        },
        !subscripted);
}

bool TDataCollector::writeVariable(const QString &station, const QString &table,
    const QString &field, const QString &subscript,
    const std::function<void(TVmrStream &, TField &)> &appendValue, bool wholeField)
{
    TStation *entry = deviceStation(station);
    const std::shared_ptr<TTable> written = entry ? entry->table(table) : nullptr;
    // Unlike GetVariable, a write adds no entries: it needs the field's dimension count and type
    // code, so an unknown table or field is refused.
    const std::shared_ptr<TField> variable = written ? written->field(field) : nullptr;
    if (!variable)
        return false;
    // Everything that can fail is done before the field takes the transaction.
    TVmrStream value;
    // The stream holds the dimension count, the subscripts and then the value: for "2,3" in a
    // field of two dimensions that is 2, 2, 3 and the value. A whole-field write sends the count 0
    // and no subscripts.
    const qint32 dimensions = wholeField ? 0 : variable->FNumDims;
    value.appendUInt4(quint32(dimensions));
    for (quint32 number : subscriptNumbers(subscript, dimensions))
        value.appendUInt4(number);
    appendValue(value, *variable);
    variable->TransNum = GetTransNum();
    // subscriptText removes parentheses that the caller may have included, so both "2" and "(2)"
    // give a name such as Temp(2).
    const QString element = dimensions == 0 || subscript.isEmpty()
        ? variable->FName
        : QStringLiteral("%1(%2)").arg(variable->FName, subscriptText(subscript));
    // TransNum holds just the latest number, while this list keeps one entry per write still
    // unanswered, so several writes to one field can be open at once. The entry is added before
    // the command goes out, so that variableSet can find it.
    variable->transactionList.append({element, variable->TransNum});
    entry->DeviceProxy->SetvariableCmd(
        variable->TransNum, written->FName, variable->FName, variable->FOrigDataType, value);
    return true;
}

bool TDataCollector::GetVariable(
    const QString &station, const QString &table, const QString &field, quint32 count)
{
    TStation *entry = deviceStation(station);
    if (!entry)
        return false;
    const std::shared_ptr<TTable> read = entry->addTable(table);
    const qsizetype open = field.indexOf(QLatin1Char('('));
    const bool subscripted = open >= 0 && field.indexOf(QLatin1Char(')'), open) > open;
    const QString name = subscripted ? field.left(open) : field;
    std::shared_ptr<TField> variable = read->field(name);
    if (!variable) {
        // A read may name a field that is not known yet, because the answer carries its own type
        // code and count. The field is then added and marked as temporary.
        variable = read->addField(name);
        variable->FTemporary = true;
    }
    variable->TransNum = GetTransNum();
    variable->FGetVarStartIdx = subscripted ? subscriptText(field.mid(open)) : QString();
    // FGetVarStartIdx is overwritten by the next read of the same field, so each open read keeps
    // its own start index beside its number for variableGotten to report.
    variable->readList.append({variable->TransNum, variable->FGetVarStartIdx});
    entry->DeviceProxy->GetVariableCmd(
        variable->TransNum, read->FName, variable->FName, variable->FGetVarStartIdx, count);
    return true;
}

bool TDataCollector::ResetTable(const QString &station, const QString &table)
{
    TStation *entry = deviceStation(station);
    const std::shared_ptr<TTable> reset = entry ? entry->table(table) : nullptr;
    if (!reset)
        return false;
    // tableReset finds the table by this number. The command names the table itself, so no
    // CollectArea is needed.
    reset->ResetTransNum = GetTransNum();
    entry->DeviceProxy->TableResetCmd(reset->ResetTransNum, reset->FName);
    return true;
}

void TDataCollector::tableNotFound(const char *handler)
{
    OnError(this, ecTableNotFound,
        QStringLiteral("Table was not found for \"%1\"").arg(QLatin1String(handler)));
}

void TDataCollector::stationPolled(TStation &station, quint32 outcome)
{
    // The flag is cleared before the event so that its handler can start the next poll at once;
    // PollStation would refuse it otherwise.
    station.PollActive = false;
    OnStationPolled(this, station.stationName, int(outcome));
}

void TDataCollector::stationPollUpdate(TStation &station, TVmrMsg *msg)
{
    // The order of the two reads is the order in the message. The cast to unsigned keeps the bits,
    // so counts above 2147483647 come out right.
    const qint32 expected = msg->readInt4();
    const qint32 stored = msg->readInt4();
    OnStationPollUpdate(this, station.stationName, quint32(expected), quint32(stored));
}

void TDataCollector::tablePolled(TStation &station, quint32 tran, quint32 outcome)
{
    const std::shared_ptr<TTable> table = tableBy(station, &TTable::PollingTransNum, tran);
    if (!table) {
        tableNotFound("SelectiveManualPollAck");
        return;
    }
    // As in stationPolled, the flag goes first so that the event's handler can poll the table
    // again.
    table->PollingActive = false;
    OnTablePolled(this, station.stationName, table->FName, int(outcome));
}

void TDataCollector::tablePollUpdate(TStation &station, quint32 tran, TVmrMsg *msg)
{
    const std::shared_ptr<TTable> table = tableBy(station, &TTable::PollingTransNum, tran);
    if (!table) {
        tableNotFound("SelectiveManualPollStatusNotification");
        return;
    }
    const qint32 expected = msg->readInt4();
    const qint32 stored = msg->readInt4();
    OnTablePollUpdate(this, station.stationName, table->FName, quint32(expected), quint32(stored));
}

void TDataCollector::tableReset(TStation &station, quint32 tran, quint32 outcome)
{
    const std::shared_ptr<TTable> table = tableBy(station, &TTable::ResetTransNum, tran);
    if (!table) {
        tableNotFound("TableResetAck");
        return;
    }
    OnTableReset(this, station.stationName, table->FName, int(outcome));
}

void TDataCollector::tableQueried(TStation &station, quint32 tran, quint32 outcome, TVmrMsg *msg)
{
    static const char *const handler = "LoggerQueryStatusNotification";
    // The message is read before the table is looked up, so its contents are consumed even when no
    // table matches the number.
    const QString newTable = msg->readUnicodeString();
    const qint32 count = msg->readInt4();
    // The first and last record numbers are present only for a count above zero; reading them
    // otherwise would run past the end.
    const qint32 first = count > 0 ? msg->readInt4() : 0;
    const qint32 last = count > 0 ? msg->readInt4() : 0;
    // Bytes left over are reported as an error, but the query's result is still delivered below.
    if (!msg->allRead())
        reportNotAtEnd(ecQueryNotAtEnd, handler, msg);
    const std::shared_ptr<TTable> table = tableBy(station, &TTable::QueryTransNum, tran);
    if (!table) {
        tableNotFound(handler);
        return;
    }
    OnTableQueried(this, station.stationName, table->FName, newTable, int(outcome), quint32(count),
        quint32(first), quint32(last));
}

void TDataCollector::tableQueryStopped(TStation &station, quint32 tran, quint32 outcome)
{
    const std::shared_ptr<TTable> table = tableBy(station, &TTable::QueryTransNum, tran);
    if (!table) {
        tableNotFound("LoggerQueryStoppedNotification");
        return;
    }
    OnTableQueryStopped(this, station.stationName, table->FName, int(outcome));
}

void TDataCollector::variableSet(TStation &station, quint32 tran, quint32 outcome)
{
    for (const std::shared_ptr<TTable> &table : station.TableList)
        for (const std::shared_ptr<TField> &field : table->fields())
            for (qsizetype i = 0; i < field->transactionList.size(); ++i)
                if (field->transactionList[i].second == tran) {
                    // The entry is removed before the event, so each acknowledgement is matched
                    // once and a handler that writes again finds the list up to date. The return
                    // must follow, since the loops cannot go on over lists that have changed.
                    const QString element = field->transactionList.takeAt(i).first;
                    OnVariableSet(this, station.stationName, table->FName, element, int(outcome));
                    return;
                }
    // An unmatched number still reports its outcome, with empty table and element names.
    OnVariableSet(this, station.stationName, QString(), QString(), int(outcome));
}

void TDataCollector::variableGotten(TStation &station, quint32 tran, quint32 outcome, TVmrMsg *msg)
{
    for (const std::shared_ptr<TTable> &table : station.TableList)
        for (const std::shared_ptr<TField> &field : table->fields())
            for (qsizetype i = 0; i < field->readList.size(); ++i)
                if (field->readList[i].first == tran) {
                    const QString startIdx = field->readList.takeAt(i).second;
                    QVariantList values;
                    // Values are read only for outcome 1. When reading fails, those already
                    // decoded are dropped, so the event carries either the whole answer or no
                    // values, with the outcome unchanged.
                    if (outcome == 1 && !readVariableValues(msg, values))
                        values.clear();
                    // Skips whatever a failed or omitted read left in the message.
                    msg->setPosition(msg->size());
                    OnVariableGotten(this, outcome, station.stationName, table->FName, field->FName,
                        startIdx, values);
                    return;
                }
    msg->setPosition(msg->size());
    // Without a matching read even the station name stays empty, unlike in variableSet.
    OnVariableGotten(this, outcome, QString(), QString(), QString(), QString(), {});
}

bool TDataCollector::readVariableValues(TVmrMsg *msg, QVariantList &values)
{
    const quint32 code = msg->readUInt4();
    const quint32 count = msg->readUInt4();
    // Every value takes at least a byte, so the count cannot pass what is left.
    if (msg->overrun() || count > quint32(msg->remaining())) {
        notAtEnd(msg, "GetVariableAck");
        return false;
    }
    // An answer carries code 4 as a one-character string, where a record carries a byte.
    const quint32 decodeAs = code == DataValues::ByteOrCharacter ? DataValues::Character : code;
    // For characters the count is a number of bytes, so they are taken as one block and split into
    // values afterwards.
    if (decodeAs == DataValues::Character)
        values = characterValues(msg->readRaw(count));
    else
        for (quint32 i = 0; i < count; ++i) {
            QVariant value;
            // A known type can still run out of bytes, so overrun is tested after each value,
            // before it is added.
            if (DataValues::Decode(*msg, decodeAs, value) == DataValues::Outcome::Unknown
                || msg->overrun()) {
                notAtEnd(msg, "GetVariableAck");
                return false;
            }
            values.append(value);
        }
    // Leftover bytes mean that type and count do not account for the whole answer, so the read
    // fails although every value was decoded.
    if (!msg->allRead()) {
        notAtEnd(msg, "GetVariableAck");
        return false;
    }
    return true;
}
