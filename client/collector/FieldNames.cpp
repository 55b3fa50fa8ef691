#include "client/collector/FieldNames.h"

#include "client/collector/CollectorEntries.h"
#include "client/collector/DataValues.h"

#include <QSet>

namespace FieldNames {

namespace {

qint64 elementCount(const QList<qint32> &dimensions)
{
    qint64 count = 1;
    for (qint32 size : dimensions) {
        if (size <= 0)
            return 0;
        count = qMin<qint64>(count * size, MaxNames);
    }
    return count;
}

QList<qint64> startSubscripts(const QString &lines, qsizetype count)
{
    QList<qint64> subscripts;
    for (const QString &line : lines.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (subscripts.size() == count)
            break;
        subscripts.append(qMax<qint64>(1, line.trimmed().toLongLong()));
    }
    while (subscripts.size() < count)
        subscripts.append(1);
    return subscripts;
}

QString elementName(const QString &field, const QList<qint64> &subscripts)
{
    QString name = field + QLatin1Char('(');
    for (qsizetype i = 0; i < subscripts.size(); ++i) {
        if (i)
            name += QLatin1Char(',');
        name += QString::number(subscripts[i]);
    }
    return name + QLatin1Char(')');
}

} // namespace

void ParseArray(const QString &name, QString &base, QString &subscript)
{
    const qsizetype open = name.indexOf(QLatin1Char('('));
    if (open < 0) {
        base = name;
        subscript = QStringLiteral("0");
        return;
    }
    base = name.left(open);
    const qsizetype close = name.indexOf(QLatin1Char(')'), open + 1);
    subscript = close < 0 ? QStringLiteral("0") : name.mid(open + 1, close - open - 1);
}

QStringList Expand(const TField &field)
{
    QStringList names;
    AppendExpanded(names, field);
    return names;
}

void AppendExpanded(QStringList &names, const TField &field)
{
    AppendExpanded(names, field.FName, field.FDataType, field.FDimSize, field.FPieceSize,
        field.FPieceStartIdx);
}

void AppendExpanded(QStringList &names, const QString &name, quint32 dataType,
    const QList<qint32> &dimensions, const QList<qint32> &pieceSizes,
    const QStringList &pieceStarts)
{
    if (names.size() >= MaxNames)
        return;
    const bool characters = dataType == DataValues::Character;
    if (dimensions.isEmpty() || (characters && dimensions.size() < 2)) {
        names.append(name);
        return;
    }
    // A character field's elements are its strings: the character position is not walked.
    const QList<qint32> dims = characters ? dimensions.first(dimensions.size() - 1) : dimensions;
    // Beyond one piece of a table of strings, the pieces count characters, which may begin
    // inside a string, run through several and come back to strings already named.
    const bool byCharacters = characters && (dimensions.size() > 2 || pieceSizes.size() > 1);
    const qint64 stringLength = qMax<qint64>(dimensions.last(), 1);
    const qsizetype last = dims.size() - 1;
    const qint64 strings = elementCount(dims);
    const qint64 end = names.size() + qMin<qint64>(strings, MaxNames - names.size());
    QSet<QString> named;
    for (qsizetype piece = 0; piece < pieceSizes.size() && names.size() < end; ++piece) {
        QList<qint64> at = startSubscripts(pieceStarts.value(piece), dimensions.size());
        qint64 firstCharacter = at.takeLast();
        if (!characters)
            at.append(firstCharacter);
        qint64 size = pieceSizes[piece];
        // One piece of a table of strings counts characters too, each string a whole one.
        if (characters && !byCharacters)
            size /= stringLength;
        if (byCharacters) {
            // A start past the string's end begins in a later string.
            at[last] += (firstCharacter - 1) / stringLength;
            firstCharacter = (firstCharacter - 1) % stringLength + 1;
            // The strings the characters touch; a longer piece only comes back to them.
            size = qMin(strings,
                (firstCharacter - 1 + qMax<qint64>(size, 0) + stringLength - 1) / stringLength);
        }
        size = qMin<qint64>(size, end - names.size());
        for (qint64 produced = 0; produced < size; ++produced) {
            bool ended = false;
            for (qsizetype d = last; d >= 0 && at[d] > dims[d]; --d) {
                at[d] = 1;
                if (d > 0)
                    ++at[d - 1];
                else // a one-dimensional piece ends past its size; a wider one wraps around
                    ended = dims.size() == 1 && !byCharacters;
            }
            if (ended)
                break;
            const QString element = elementName(name, at);
            if (!byCharacters)
                names.append(element);
            else if (!named.contains(element)) {
                named.insert(element);
                names.append(element);
            }
            ++at[last];
        }
    }
}

} // namespace FieldNames
