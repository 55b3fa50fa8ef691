/*
 * Turns the bytes of a record value into a QVariant and that QVariant into display text, both
 * steered by the field's data type code. A constant table maps the code to a storage kind, and the
 * kind decides how many bytes Decode takes, so successive calls on one stream walk through a
 * record in field order. Format needs the code that Decode was given, since it tells times from
 * plain numbers. No state is kept between calls.
 */
#include "client/collector/DataValues.h"

#include "messaging/wire/VmrStream.h"
#include "messaging/wire/VmrTypes.h"
#include "platform/CodePage.h"
#include "platform/Windows1252.h"

#include <QLocale>

#include <charconv>
#include <iterator>

namespace DataValues {

namespace {

// Several codes share a kind, so Decode needs one case per byte layout, not one per code.
enum class Kind : quint8 {
    None,
    UInt8,
    UInt16,
    UInt32,
    Int16,
    Int32,
    Float32,
    Float64,
    Bool,
    Char,
    Int64,
    Unknown
};

using enum Kind;
// What each code from 0 to 33 carries; higher codes are unknown.
// clang-format off
constexpr Kind Kinds[] = {
    None,  UInt8, UInt16, UInt32, UInt8,   Int16,   Int32,   Int16,   Float32, Float32, // 0-9
    Bool,  Char,  Int32,  None,   Int64,   None,    None,    Bool,    Float64, Int16,   // 10-19
    Int32, UInt16, UInt32, Int64, Float32, Float64, Float32, Float32, Int64,   Int64,   // 20-29
    Bool,  Bool,  Int64,  Int64,                                                        // 30-33
};
// clang-format on

constexpr Kind kindOf(quint32 code)
{
    // The bound is tested before indexing: code 33 is the last entry and gives Int64, 34 gives
    // Unknown.
    return code < std::size(Kinds) ? Kinds[code] : Unknown;
}

QString shortestFloat(float value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return QString::fromLatin1(text, result.ptr - text);
}

} // namespace

Outcome Decode(TVmrStream &stream, quint32 code, QVariant &value)
{
    // The first two cases return before reading, leaving stream and value as they were. The others
    // return Value even after a short read, so the caller has to check the overrun flag before
    // using the result.
    switch (kindOf(code)) {
    case Kind::None:
        return Outcome::NoValue;
    case Kind::Unknown:
        return Outcome::Unknown;
    case Kind::UInt8:
        value = QVariant::fromValue<quint8>(stream.readByte());
        break;
    case Kind::UInt16:
        value = QVariant::fromValue<quint16>(stream.readUint2());
        break;
    case Kind::UInt32:
        value = QVariant::fromValue<quint32>(stream.readUInt4());
        break;
    case Kind::Int16:
        value = QVariant::fromValue<qint16>(stream.readInt2());
        break;
    case Kind::Int32:
        value = QVariant::fromValue<qint32>(stream.readInt4());
        break;
    case Kind::Float32:
        value = QVariant::fromValue<float>(stream.readIeee4());
        break;
    case Kind::Float64:
        value = QVariant::fromValue<double>(stream.readIeee8());
        break;
    case Kind::Bool:
        value = QVariant::fromValue<bool>(stream.readBool());
        break;
    case Kind::Char: {
        // A lone byte beyond ASCII is no UTF-8: the code page reads it as Windows-1252.
        const char byte = char(stream.readByte());
        char16_t character;
        Windows1252::toUnicode(&byte, 1, &character);
        value = QVariant::fromValue<QString>(QString(QChar(character)));
        break;
    }
    case Kind::Int64:
        value = QVariant::fromValue<qint64>(stream.readInt8());
        break;
    }
    return Outcome::Value;
}

QString Text(QByteArrayView bytes)
{
    // Cuts before converting, so bytes after the NUL never reach the code page; without a NUL the
    // whole view is text.
    const qsizetype end = bytes.indexOf('\0');
    return CodePage::toUnicode(end < 0 ? bytes : bytes.first(end));
}

bool IsTime(quint32 code)
{
    // Holds for every code of kind Int64, so a code added to the table with that kind is shown as
    // a date and time.
    return kindOf(code) == Kind::Int64;
}

QString Format(quint32 code, const QVariant &value)
{
    // Tested first, because a Null converts to 0 and would otherwise be shown as a number or a
    // time.
    if (value.isNull() || !value.isValid())
        return {};
    // Has to precede the switch: Decode stores times as qint64, which the LongLong case would
    // print as a bare number.
    if (IsTime(code)) {
        const QDateTime time = VmrTimetoDateTime(value.toLongLong());
        const QLocale locale = QLocale::system();
        return locale.toString(time.date(), QLocale::ShortFormat) + QLatin1Char(' ')
            + locale.toString(time.time(), QLocale::LongFormat);
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Float:
        return shortestFloat(value.value<float>());
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
        return QString::number(value.toULongLong());
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    // Characters end here, as Decode stores them as QString.
    default:
        return value.toString();
    }
}

} // namespace DataValues
