#include "client/collector/FieldNames.h"

#include "client/collector/CollectorEntries.h"
#include "client/collector/DataValues.h"

namespace FieldNames {

namespace {

// Larger arrays are not expanded further: their names would fill memory, not a screen.
constexpr qint64 MaxElements = 1 << 20;

qint64 elementCount(const QList<qint32> &dimensions)
{
    qint64 count = 1;
    for (qint32 size : dimensions) {
        if (size <= 0)
            return 0;
        count = qMin(count * size, MaxElements);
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
    return Expand(
        field.FName, field.FDataType, field.FDimSize, field.FPieceSize, field.FPieceStartIdx);
}

QStringList Expand(const QString &name, quint32 dataType, const QList<qint32> &dimensions,
    const QList<qint32> &pieceSizes, const QStringList &pieceStarts)
{
    const bool characters = dataType == DataValues::Character;
    if (dimensions.isEmpty() || (characters && dimensions.size() < 2))
        return {name};
    // A character field's elements are its strings: the character position is not walked.
    const QList<qint32> dims = characters ? dimensions.first(dimensions.size() - 1) : dimensions;
    const qsizetype last = dims.size() - 1;
    const qint64 limit = elementCount(dims);
    QStringList names;
    for (qsizetype piece = 0; piece < pieceSizes.size() && names.size() < limit; ++piece) {
        QList<qint64> at = startSubscripts(pieceStarts.value(piece), dims.size());
        const qint64 size = qMin<qint64>(pieceSizes[piece], limit - names.size());
        for (qint64 produced = 0; produced < size; ++produced) {
            bool ended = false;
            for (qsizetype d = last; d >= 0 && at[d] > dims[d]; --d) {
                at[d] = 1;
                if (d > 0)
                    ++at[d - 1];
                else // a one-dimensional piece ends past its size; a wider one wraps around
                    ended = dims.size() == 1;
            }
            if (ended)
                break;
            names.append(elementName(name, at));
            ++at[last];
        }
    }
    return names;
}

} // namespace FieldNames
