/*
 * Builds a table's field list from the server's definition, amends it from later updates and
 * decodes single values from record data. Every part is read from one stream in wire order, so
 * each read relies on the one before it having stopped at the right byte. An ok flag passed by
 * reference runs through the nested reads and only ever falls from true to false, which ends the
 * loops above it. Values can be decoded correctly only after the definition, since a field's type
 * and dimensions decide how many bytes are taken.
 */
#include "app/monitor/DataTable.h"

#include "client/collector/DataValues.h"
#include "client/collector/FieldNames.h"
#include "messaging/wire/VmrStream.h"
#include "messaging/wire/VmrTypes.h"

#include <QLocale>

namespace {

// The smallest wire size of one entry of each list, so that a count read from the server is
// held to the bytes that are left.
constexpr qsizetype ExtendedFieldBytes = 36;
// Six parts of 4 bytes each: three empty texts, the type, the modifying command and the count of
// dimensions.
constexpr qsizetype UpdatedFieldBytes = 24;
// A piece size and the count of its start subscripts.
constexpr qsizetype PieceBytes = 8;
// An empty name, a count of numbers and one 4-byte number.
constexpr qsizetype AliasBytes = 12;

enum : qint32 { CharacterType = 11, RecNumType = 3, TimeStampType = 32 };

// A count from the server, or -1 when the body cannot hold that many entries of unitSize bytes.
qint32 boundedCount(TVmrStream &msg, qsizetype unitSize)
{
    const qint32 count = msg.readUInt31();
    // Dividing the bytes left avoids the overflow that multiplying the count could bring. With 40
    // bytes left and 12 per entry, a count of 3 passes and a count of 4 gives -1.
    return count < 0 || count > msg.remaining() / unitSize ? -1 : count;
}

QList<qint32> readNumbers(TVmrStream &msg, bool &ok)
{
    // A refused count is -1, so the loop below does not run and the caller gets an empty list with
    // ok false.
    const qint32 count = boundedCount(msg, 4);
    ok = ok && count >= 0;
    QList<qint32> values;
    for (qint32 i = 0; i < count; ++i)
        values.append(msg.readUInt31());
    return values;
}

// Each number ends with a line break, the last one too: subscripts 1 and 4 become "1\n4\n".
QString startIndexLines(TVmrStream &msg, bool &ok)
{
    QString text;
    for (qint32 subscript : readNumbers(msg, ok))
        text += QString::number(subscript) + QLatin1Char('\n');
    return text;
}

bool sameBase(const QString &fieldName, const QString &argument)
{
    // Only the argument is cut at its parenthesis, so Temp(2,1) finds the field Temp whatever its
    // case.
    return fieldName.compare(FieldBaseName(argument), Qt::CaseInsensitive) == 0;
}

} // namespace

QString FieldBaseName(const QString &name)
{
    const qsizetype open = name.indexOf(QLatin1Char('('));
    return open < 0 ? name : name.left(open);
}

TDataField::TDataField(const QString &name, qint32 dataType)
    : DataType(dataType)
    , OrigDataType(dataType)
    , Name(name)
    , PieceSize {1}
    , PieceStartIdx {QString()}
{
}

TDataField::TDataField(TVmrStream &msg, bool &ok)
{
    Name = msg.readUnicodeString();
    Description = msg.readUnicodeString();
    // Both types start equal, but loadUpdate changes DataType alone. OrigDataType therefore keeps
    // the type of the definition, by which TFastData::SetVariable encodes a value.
    DataType = OrigDataType = msg.readUInt31();
    ModifyingCmd = msg.readUInt4();
    Units = msg.readUnicodeString();
    SetProcess(msg.readUnicodeString());
    DimSize = readNumbers(msg, ok);
    // After a failed count the stream position means nothing, so no further count is read.
    const qint32 pieces = ok ? boundedCount(msg, PieceBytes) : -1;
    ok = ok && pieces >= 0;
    for (qint32 p = 0; ok && p < pieces; ++p) {
        // The two lists grow together: entry p of one belongs to entry p of the other.
        PieceSize.append(msg.readUInt31());
        PieceStartIdx.append(startIndexLines(msg, ok));
    }
    // Aliases are read past: nothing here uses them.
    const qint32 aliases = ok ? boundedCount(msg, AliasBytes) : -1;
    ok = ok && aliases >= 0;
    // The entries must still be consumed, or the next field of the table would start in the middle
    // of them.
    for (qint32 a = 0; ok && a < aliases; ++a) {
        msg.readUnicodeString();
        readNumbers(msg, ok);
        msg.readUInt4();
    }
    // Texts and single numbers are not checked one by one; a body that ended inside them shows up
    // here.
    ok = ok && !msg.overrun();
}

qint32 TDataField::GetDimSize(qsizetype index) const
{
    return index >= 0 && index < DimSize.size() ? DimSize[index] : -1;
}

void TDataField::SetProcess(const QString &text)
{
    Process = text;
    const QStringList items = text.split(QLatin1Char(','));
    // Without a comma only Process changes; the type and option keep their earlier values.
    if (items.size() < 2)
        return;
    ProcessType = items.first();
    // "FFT": the number after the third comma (the rest of the text); "FTS": the fifth item.
    QString option;
    // "FFT,a,b,512" gives the option text 512, while "FFT,a,b,512,x" gives "512,x", which is no
    // number and leaves ProcessOption alone. "FTS,a,b,c,7" gives 7.
    if (ProcessType.compare(QLatin1String("FFT"), Qt::CaseInsensitive) == 0 && items.size() > 3)
        option = items.mid(3).join(QLatin1Char(','));
    else if (ProcessType.compare(QLatin1String("FTS"), Qt::CaseInsensitive) == 0
        && items.size() > 4)
        option = items[4];
    bool number = false;
    const qint32 value = option.trimmed().toInt(&number);
    if (number)
        ProcessOption = value;
}

QStringList TDataField::ExpandArray() const
{
    QStringList names;
    AppendElementNames(names);
    return names;
}

void TDataField::AppendElementNames(QStringList &names) const
{
    FieldNames::AppendExpanded(names, Name, quint32(DataType), DimSize, PieceSize, PieceStartIdx);
}

// Subscripts 2 and 1 on Temp give "Temp(2,1)".
QString TDataField::GetElementStr(const QList<qint32> &subscripts) const
{
    QStringList texts;
    for (qint32 subscript : subscripts)
        texts.append(QString::number(subscript));
    return Name + QLatin1Char('(') + texts.join(QLatin1Char(',')) + QLatin1Char(')');
}

QString TDataField::readCharacters(TVmrStream &msg) const
{
    // The last dimension of a character field is its text length. A field without dimensions takes
    // one character, and a negative length is raised to 0.
    const qint32 length = DimSize.isEmpty() ? 1 : DimSize.last();
    return DataValues::Text(msg.readRaw(qMax(length, 0)));
}

QVariant TDataField::ReadValue(TVmrStream &msg) const
{
    if (DataType == CharacterType)
        return readCharacters(msg);
    QVariant value;
    if (DataValues::Decode(msg, quint32(DataType), value) != DataValues::Outcome::Value)
        return QString();
    // ReadText prints fractions only for the Double type, so a float left as it is would fall to
    // its whole-number case.
    if (value.typeId() == QMetaType::Float)
        return double(value.toFloat());
    return value;
}

QString TDataField::ReadText(TVmrStream &msg) const
{
    const QVariant value = ReadValue(msg);
    // Times are picked out by field type, because their value is a plain count that the switch
    // below would print as a number.
    if (DataValues::IsTime(quint32(DataType))) {
        const QLocale locale;
        const QDateTime time = VmrTimetoDateTime(value.toLongLong());
        return locale.toString(time.date(), QLocale::ShortFormat) + QLatin1Char(' ')
            + locale.toString(time.time(), QLocale::LongFormat);
    }
    switch (value.typeId()) {
    case QMetaType::Double:
        return QString::asprintf("%.7g", value.toDouble());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::QString:
        return value.toString();
    default:
        return QString::number(value.toLongLong());
    }
}

TDataTable::TDataTable(const QString &name, quint32 transNum)
    : TransNum(transNum)
    , Name(name)
{
}

bool TDataTable::LoadDefinitions(TVmrStream &msg, bool reset)
{
    return reset ? loadExtended(msg) : loadUpdate(msg);
}

bool TDataTable::loadExtended(TVmrStream &msg)
{
    Interval = msg.readInt8();
    Size = msg.readUInt4();
    OrigSize = msg.readUInt4();
    // This destroys the old fields, so a pointer obtained from GetField does not outlive a reload.
    FieldList.clear();
    FieldList.push_back(std::make_unique<TDataField>(QStringLiteral("RecNum"), RecNumType));
    FieldList.push_back(std::make_unique<TDataField>(QStringLiteral("TimeStamp"), TimeStampType));
    const qint32 count = boundedCount(msg, ExtendedFieldBytes);
    bool ok = count >= 0;
    for (qint32 i = 0; ok && i < count; ++i) {
        auto field = std::make_unique<TDataField>(msg, ok);
        // A field that could not be read whole is dropped, and the loop then ends.
        if (ok)
            FieldList.push_back(std::move(field));
    }
    return ok && !msg.overrun();
}

bool TDataTable::loadUpdate(TVmrStream &msg)
{
    const qint32 count = boundedCount(msg, UpdatedFieldBytes);
    bool ok = count >= 0;
    for (qint32 i = 0; ok && i < count; ++i) {
        const QString name = msg.readUnicodeString();
        const qint32 dataType = msg.readUInt31();
        const quint32 modifyingCmd = quint32(msg.readUInt31());
        const QString units = msg.readUnicodeString();
        const QString process = msg.readUnicodeString();
        // The numbers are not used, but reading them brings the stream to the next entry.
        readNumbers(msg, ok);
        // Checked before the lookup, so an entry cut short changes no field. An unknown name is
        // skipped with its bytes already consumed.
        ok = ok && !msg.overrun();
        TDataField *field = ok ? GetField(name) : nullptr;
        if (!field)
            continue;
        field->DataType = dataType;
        field->ModifyingCmd = modifyingCmd;
        field->Units = units;
        field->SetProcess(process);
    }
    return ok && !msg.overrun();
}

QStringList TDataTable::GetFieldNames() const
{
    QStringList names;
    for (const auto &field : FieldList)
        names.append(field->Name);
    return names;
}

QStringList TDataTable::GetExpandedFieldNames() const
{
    QStringList names;
    for (const auto &field : FieldList)
        field->AppendElementNames(names);
    return names;
}

TDataField *TDataTable::GetField(const QString &name) const
{
    for (const auto &field : FieldList)
        if (sameBase(field->Name, name))
            return field.get();
    return nullptr;
}

TDataField *TDataTable::GetField(quint32 varTransNum) const
{
    for (const auto &field : FieldList)
        if (field->VarTransNum == varTransNum)
            return field.get();
    return nullptr;
}

QStringList TDataTable::ExpandField(const QString &name) const
{
    const TDataField *field = GetField(name);
    return field ? field->ExpandArray() : QStringList();
}
