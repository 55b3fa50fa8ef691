/*
 * Turns raw values into display text and lists of name and value rows into saved lines.
 * FormatValue chooses by the variant's exact stored type, so callers decide the look by the type
 * they store. Layout takes text that is already formatted and joins it unchanged. Both are free
 * functions that keep no state between calls.
 */
#include "tools/status/StatusText.h"

#include "controls/StringLoader.h"
#include "messaging/wire/VmrTypes.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

namespace StatusText {

namespace {

const QString Group = QStringLiteral("StatusTableForm");
const QString LineEnd = QStringLiteral("\r\n");

QString shortDateTime(const QDateTime &time)
{
    return QLocale::system().toString(time, QLocale::ShortFormat);
}

// "%-35s%s"
QString column(const QString &name, const QString &value)
{
    // Padding does not cut: a 40-character name stays whole and its value begins right after it.
    return name.leftJustified(35) + value;
}

} // namespace

QString FormatValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toString();
    case QMetaType::Float:
    case QMetaType::Double:
        // Numbers follow the default locale, dates the system one. Under US English 1234567.8
        // becomes 1,234,568, and 12345678 changes to exponent form.
        return QLocale().toString(value.toDouble(), 'g', 7);
    // A signed 64-bit value is taken as a time, so a plain count must come in another integer
    // type.
    case QMetaType::LongLong:
        return shortDateTime(VmrTimetoDateTime(value.toLongLong()));
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return shortDateTime(value.toDateTime());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QString:
        return value.toString();
    default:
        return {};
    }
}

QString Layout(TLayout layout, const QList<QPair<QString, QString>> &rows)
{
    const QString name = getStr(QStringLiteral("FLDNAME"), Group, QStringLiteral("Field Name"));
    const QString data = getStr(QStringLiteral("DATAVLU"), Group, QStringLiteral("Data Value"));
    const bool csv = layout == TLayout::Csv;
    QString out = (csv ? name + QLatin1Char(',') + data : column(name, data)) + LineEnd;
    out += QString(49, QLatin1Char('-')) + LineEnd;
    // CR LF stands first so that the pair counts as one break; otherwise it would add an empty
    // line.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    for (const auto &[field, value] : rows) {
        const QStringList lines = value.isEmpty() ? QStringList() : value.split(lineBreak);
        // value(0) gives an empty text for an empty list, so a row without a value still gets its
        // name line.
        const QString first = lines.value(0);
        out += (csv ? field + QLatin1Char(',') + first : column(field, first)) + LineEnd;
        for (qsizetype i = 1; i < lines.size(); ++i)
            out += (csv ? QStringLiteral(" ,") + lines[i] : column(QStringLiteral(" "), lines[i]))
                + LineEnd;
    }
    return out;
}

} // namespace StatusText
