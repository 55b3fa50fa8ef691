#include "stand-ins/commserver/datafiles/AreaDataFile.h"

#include "messaging/wire/VmrTypes.h"
#include "platform/AppendedLines.h"
#include "platform/CodePage.h"
#include "platform/FileWrites.h"
#include "stand-ins/commserver/world/SimDataTypes.h"
#include "stand-ins/commserver/world/SimValues.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace commserver {

namespace {

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

bool isCharacter(const TSimField &field)
{
    return field.dataType == SimDataTypes::Character && !field.dimensions.isEmpty();
}

// The dimensions that make separate columns: a character field's last one is the position of a
// character within one text.
QList<qint32> columnDimensions(const TSimField &field)
{
    QList<qint32> dimensions = field.dimensions;
    if (isCharacter(field))
        dimensions.removeLast();
    return dimensions;
}

// The column names of a field: its name, with the 1-based subscripts of each element of an array.
QStringList columnNames(const TSimField &field)
{
    const QList<qint32> dimensions = columnDimensions(field);
    qint32 count = 1;
    for (qint32 size : dimensions)
        count *= size;
    if (dimensions.isEmpty())
        return {field.name};
    QStringList names;
    for (qint32 column = 0; column < count; ++column) {
        QStringList subscripts;
        qint32 rest = column;
        for (qsizetype d = dimensions.size() - 1; d >= 0; --d) {
            subscripts.prepend(QString::number(rest % dimensions[d] + 1));
            rest /= dimensions[d];
        }
        names.append(field.name + QLatin1Char('(') + subscripts.join(QLatin1Char(',')) + ')');
    }
    return names;
}

QString valueText(const TSimField &field, const QVariant &value)
{
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', 9);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (SimDataTypes::of(field.dataType).timeStamp)
        return quoted(AreaDataFile::timeText(value.toLongLong()));
    return QString::number(value.toLongLong());
}

// The field's values in its columns: each text of a character field quoted up to its first
// zero, every other element by its type.
QStringList fieldValues(const TSimField &field, const QVariantList &elements)
{
    QStringList values;
    if (!isCharacter(field)) {
        for (const QVariant &element : elements)
            values.append(valueText(field, element));
        return values;
    }
    const qint32 length = field.dimensions.last();
    for (qsizetype start = 0; start + length <= elements.size(); start += length) {
        QString text;
        for (qint32 i = 0; i < length && elements[start + i].toLongLong() != 0; ++i)
            text.append(QChar(ushort(elements[start + i].toLongLong() & 0xFF)));
        values.append(quoted(text));
    }
    return values;
}

// The logger's texts, as its own bytes.
QByteArray line(const QStringList &tokens)
{
    return tokens.join(QLatin1Char(',')).toLatin1() + "\r\n";
}

QByteArray tableHeader(const TSimLogger &logger, const TSimTable &table)
{
    QStringList names {quoted("TIMESTAMP"), quoted("RECORD")};
    QStringList units {quoted("TS"), quoted("RN")};
    QStringList processing {quoted(QString()), quoted(QString())};
    for (const TSimField &field : table.fields) {
        for (const QString &name : columnNames(field)) {
            names.append(quoted(name));
            units.append(quoted(field.units));
            processing.append(quoted(field.process));
        }
    }
    // The title names the station as the server does, in the system's code page: a name in any
    // script keeps its letters.
    const QString title = QStringList {quoted("Orvane table file"), quoted(logger.name()),
        quoted(TTessaroDevice::GetDeviceTypeName(logger.type())), quoted(table.name)}
                              .join(QLatin1Char(','));
    return CodePage::fromUnicode(title) + "\r\n" + line(names) + line(units) + line(processing);
}

bool writeRecords(QIODevice &file, const TSimLogger &logger, const TSimTable &table,
    const TSimRecordRange &range, bool header, bool tableFormat)
{
    if (header && file.write(tableHeader(logger, table)) < 0)
        return false;
    for (quint32 i = 0; i < range.count; ++i)
        if (file.write(
                AreaDataFile::recordLine(table, logger.record(table, range.first + i), tableFormat))
            < 0)
            return false;
    return true;
}

} // namespace

QByteArray AreaDataFile::recordLine(
    const TSimTable &table, const TSimRecord &record, bool tableFormat)
{
    QStringList tokens;
    if (tableFormat)
        tokens << quoted(AreaDataFile::timeText(record.timeStamp))
               << QString::number(record.number);
    const qsizetype fields
        = record.ownFields < 0 ? table.fields.size() : qMin(record.ownFields, table.fields.size());
    for (qsizetype f = 0; f < fields; ++f)
        tokens += fieldValues(table.fields[f], record.values[f]);
    return line(tokens);
}

bool AreaDataFile::move(const QString &from, const QString &to, QString &error)
{
    if (!QFile::exists(from)
        || std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

void AreaDataFile::follow(TSimCollectArea &area, const QString &from, const QString &to)
{
    // An area writes on where a client told it to, whatever the file is called.
    if (area.writesOwnFile() && area.outputPath() == from)
        area.settings[TSimCollectArea::ExtendedOutputName] = SimValues::ascii(to);
    if (area.collectedFile == from)
        area.collectedFile = to;
    if (area.beforeReset && area.beforeReset->collectedFile == from)
        area.beforeReset->collectedFile = to;
}

QString AreaDataFile::timeText(qint64 time)
{
    return VmrTimetoDateTime(time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

bool AreaDataFile::write(const TSimLogger &logger, const TSimCollectArea &area,
    const TSimRecordRange &range, const QString &path, bool fresh, QString &error)
{
    const TSimTable *table = logger.table(area.table);
    if (!table || range.count == 0)
        return true;
    const bool tableFormat = area.kind == TSimAreaKind::Table;
    QFile file(path);
    if (!file.open(fresh ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::Append)) {
        error = file.errorString();
        return false;
    }
    // Made private on every write, so that a file made before with more access becomes so too.
    if (area.writesOwnFile() && !FileWrites::MakePrivate(file)) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const qint64 before = file.size();
    const QByteArray lineEnd = AppendedLines::lineEndOwed(path, before);
    if (file.write(lineEnd) == lineEnd.size()
        && writeRecords(file, logger, *table, range, tableFormat && before == 0, tableFormat)
        && file.flush())
        return true;
    // What was written of this poll goes again, so the file never ends in part of a record.
    error = file.errorString();
    file.resize(before);
    return false;
}

QString AreaDataFile::rewriteFile(const QString &path)
{
    return path + QStringLiteral(".part");
}

bool AreaDataFile::replace(const QString &path, const QString &rewrite, QString &error)
{
    if (!QFile::exists(rewrite))
        return true;
    // rename(2) puts the new file in place of the old in one step.
    if (std::rename(QFile::encodeName(rewrite).constData(), QFile::encodeName(path).constData())
        == 0)
        return true;
    error = QString::fromLocal8Bit(std::strerror(errno));
    QFile::remove(rewrite);
    return false;
}

} // namespace commserver
