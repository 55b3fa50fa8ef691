/*
 * Turns the wire form of a statistics table into named fields with current values. UpdateFields
 * has to run first: it creates the fields in the order the server lists them, and ReadData then
 * decodes each record by walking that same order, since the values carry no names. GetField serves
 * both screens looking up a column and UpdateFields checking whether a field exists already.
 */
#include "client/statistics/StatTable.h"

#include "client/collector/DataValues.h"
#include "messaging/wire/VmrStream.h"

#include <algorithm>

namespace Statistics {

namespace {

// The smallest wire size of a listed field (name, type, a number, units, process, subscript
// count) and of a record header.
constexpr qsizetype FieldBytes = 24;
const QString HistorySuffix = QStringLiteral("_hist");
const QString StatusSuffix = QStringLiteral("_std");

} // namespace

TTable::TTable(const QString &name)
    : FName(name)
    , FHistorical(name.contains(HistorySuffix))
{
}

// The history suffix takes precedence, and the cut is at its first occurrence: "North_std" gives
// "North", while "A_std_hist" gives "A_std". The suffixes are matched with regard to case.
QString TTable::stationOf(const QString &tableName)
{
    const QString &suffix = tableName.contains(HistorySuffix) ? HistorySuffix : StatusSuffix;
    const qsizetype at = tableName.indexOf(suffix);
    return at < 0 ? tableName : tableName.left(at);
}

// Each pass covers the whole list before the next begins, so a title match on a late field wins
// over an untranslated match on an early one.
TField *TTable::GetField(const QString &key) const
{
    for (const auto &field : statFields)
        if (field->FDescription.compare(key, Qt::CaseInsensitive) == 0)
            return field.get();
    // Screens ask by the untranslated titles whatever the language.
    for (const auto &field : statFields)
        if (field->FServerDescription.compare(key, Qt::CaseInsensitive) == 0)
            return field.get();
    for (const auto &field : statFields)
        if (field->FName == key)
            return field.get();
    return nullptr;
}

bool TTable::UpdateFields(TVmrStream &msg, const QStringList &titles, const QStringList &names)
{
    const quint32 count = msg.readUInt4();
    // Refuses an impossible count before any field is touched: with 100 bytes left, at most 100 /
    // 24 = 4 fields fit, so 5 is rejected.
    if (count > quint32(msg.remaining() / FieldBytes))
        return false;
    for (quint32 i = 0; i < count; ++i) {
        const QString name = msg.readUnicodeString();
        const qint32 type = msg.readInt4();
        msg.readUInt4();
        const QString units = msg.readUnicodeString();
        const QString process = msg.readUnicodeString();
        const QString description = FSendDescription ? msg.readUnicodeString() : name;
        const quint32 subscripts = msg.readUInt4();
        // Dividing the remaining bytes avoids multiplying an unchecked count; 10 bytes left allow
        // 2 subscripts.
        if (msg.overrun() || subscripts > quint32(msg.remaining() / 4))
            return false;
        // The subscripts are not kept, but must be passed over to reach the next field.
        msg.readRaw(qsizetype(subscripts) * 4);
        const auto column = std::find_if(names.cbegin(), names.cend(), [&](const QString &known) {
            return known.compare(description, Qt::CaseInsensitive) == 0;
        });
        const QString key = column == names.cend() ? description : titles[column - names.cbegin()];
        // A field known from an earlier acknowledgement keeps its place and last value; only its
        // name is replaced.
        if (TField *field = GetField(key)) {
            field->FName = name;
            continue;
        }
        auto field = std::make_shared<TField>();
        field->FFieldType = type;
        field->FDescription = key;
        field->FServerDescription = description;
        field->FName = name;
        field->FUnits = units;
        field->FProcess = process;
        statFields.append(field);
    }
    return !msg.overrun();
}

bool TTable::ReadData(TVmrStream &msg)
{
    msg.readUInt4();
    msg.readUInt4();
    const qint64 timeStamp = msg.readInt8();
    msg.readUInt4();
    // A header cut short leaves the previous time stamp and values untouched.
    if (msg.overrun())
        return false;
    FLastTimeStamp = timeStamp;
    // Decoding relies on list order, so statFields must not be sorted. If the record breaks off
    // midway, the fields already decoded keep their new values although the result is false.
    for (const auto &field : statFields) {
        QVariant value;
        // Codes that carry no value leave the last one standing.
        if (DataValues::Decode(msg, quint32(field->FFieldType), value) == DataValues::Outcome::Value
            && !msg.overrun())
            field->FStatValue = value;
    }
    return !msg.overrun();
}

} // namespace Statistics
