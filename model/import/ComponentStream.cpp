/*
 * Turns the bytes of a stream file into records, one for each call of ReadRecord. A single
 * position runs forward through the bytes: the readers check with Need that their piece is there,
 * take it and move the position past it. ReadRecord takes the names apart itself and leaves each
 * property's value to ReadValue, whose tag byte picks the form of what follows. The first failure
 * raises an error with the position reached and leaves the reader inside a record, so a caller
 * cannot go on from there.
 */
#include "model/import/ComponentStream.h"

#include "platform/Windows1252.h"

#include <QtEndian>

#include <cstring>

#include <cmath>

namespace {

// The value tags of the format.
enum : quint8 {
    vaNull = 0,
    vaList = 1,
    vaInt8 = 2,
    vaInt16 = 3,
    vaInt32 = 4,
    vaExtended = 5,
    vaString = 6,
    vaIdent = 7,
    vaFalse = 8,
    vaTrue = 9,
    vaLString = 12,
    vaSingle = 15,
    vaCurrency = 16,
    vaDate = 17,
    vaWString = 18,
    vaInt64 = 19,
    vaUTF8String = 20,
    vaDouble = 21,
};

// A filer-flags prefix in front of the class name; its child-position flag adds a number.
constexpr quint8 prefixMask = 0xF0;
constexpr quint8 childPosFlag = 0x02;

} // namespace

namespace ComponentStream {

double ExtendedToDouble(const unsigned char bytes[10])
{
    // 1.0 is stored with mantissa 2^63 and exponent 16383, so the scaling below gives 2^63 *
    // 2^(16383 - 16383 - 63) = 1. Converting the 64-bit mantissa rounds it to the double's 53
    // bits.
    const quint64 mantissa = qFromLittleEndian<quint64>(bytes);
    const quint16 signAndExponent = qFromLittleEndian<quint16>(bytes + 8);
    const bool negative = signAndExponent & 0x8000;
    const int exponent = signAndExponent & 0x7FFF;
    double value = 0;
    // The shift drops the explicit integer bit, so only the fraction decides between infinity and
    // not-a-number.
    if (exponent == 0x7FFF)
        value = (mantissa << 1) == 0 ? HUGE_VAL : std::nan("");
    else if (mantissa != 0)
        // The integer bit is explicit: the value is mantissa * 2^(exponent - bias - 63), and a
        // denormal's exponent counts as 1.
        value = std::ldexp(double(mantissa), std::max(exponent, 1) - 16383 - 63);
    return negative ? -value : value;
}

} // namespace ComponentStream

TComponentStreamReader::TComponentStreamReader(QByteArray bytes)
    : m_bytes(std::move(bytes))
{
}

void TComponentStreamReader::Fail(const QString &why) const
{
    throw EComponentStreamError(
        QStringLiteral("%1 (at byte %2)").arg(why).arg(m_position).toStdString());
}

void TComponentStreamReader::Need(qint64 count) const
{
    // Compared with what is left, not by adding count to the position, so that a huge count cannot
    // overflow the sum. A negative count, as a damaged 32-bit length can give, fails here too.
    if (count < 0 || count > m_bytes.size() - m_position)
        Fail(QStringLiteral("The file ends inside a record"));
}

quint8 TComponentStreamReader::ReadByte()
{
    Need(1);
    return quint8(m_bytes[m_position++]);
}

qint64 TComponentStreamReader::ReadSigned(int size)
{
    Need(size);
    const auto *data = reinterpret_cast<const uchar *>(m_bytes.constData() + m_position);
    m_position += size;
    // The short sizes are sign-extended: the byte 0xFF gives -1. Any size other than 1, 2 or 4 is
    // read as eight bytes, so callers must pass one of 1, 2, 4 and 8.
    switch (size) {
    case 1:
        return qint8(data[0]);
    case 2:
        return qFromLittleEndian<qint16>(data);
    case 4:
        return qFromLittleEndian<qint32>(data);
    default:
        return qFromLittleEndian<qint64>(data);
    }
}

QString TComponentStreamReader::ReadBytesText(qint64 count)
{
    Need(count);
    const QString text = Windows1252::toUnicode(m_bytes.mid(m_position, count));
    m_position += count;
    return text;
}

QString TComponentStreamReader::ReadShortString()
{
    return ReadBytesText(ReadByte());
}

QString TComponentStreamReader::ReadTextValue(quint8 tag)
{
    switch (tag) {
    case vaString:
        return ReadShortString();
    case vaLString:
        return ReadBytesText(ReadSigned(4));
    case vaWString: {
        // Counts 16-bit units, not bytes: a count of 3 takes 6 bytes. Need has to pass before a
        // text of that size is allocated.
        const qint64 count = ReadSigned(4);
        Need(count < 0 ? -1 : count * 2);
        QString text(qsizetype(count), Qt::Uninitialized);
        const auto *data = reinterpret_cast<const uchar *>(m_bytes.constData() + m_position);
        for (qint64 i = 0; i < count; ++i)
            text[i] = QChar(qFromLittleEndian<quint16>(data + 2 * i));
        m_position += count * 2;
        return text;
    }
    case vaUTF8String: {
        const qint64 count = ReadSigned(4);
        Need(count);
        const QString text = QString::fromUtf8(m_bytes.constData() + m_position, count);
        m_position += count;
        return text;
    }
    default:
        Fail(QStringLiteral("A list holds a value that is not a text"));
    }
}

QStringList TComponentStreamReader::ReadTextList()
{
    QStringList lines;
    for (;;) {
        // The tags are read here and not through ReadValue, so a list can hold neither numbers nor
        // further lists. The closing zero is consumed.
        const quint8 tag = ReadByte();
        if (tag == vaNull)
            return lines;
        lines.append(ReadTextValue(tag));
    }
}

TStreamValue TComponentStreamReader::ReadValue()
{
    TStreamValue value;
    const quint8 tag = ReadByte();
    switch (tag) {
    case vaInt8:
        value.integer = ReadSigned(1);
        break;
    case vaInt16:
        value.integer = ReadSigned(2);
        break;
    case vaInt32:
        value.integer = ReadSigned(4);
        break;
    case vaInt64:
        value.integer = ReadSigned(8);
        break;
    case vaFalse:
    case vaTrue:
        value.type = TStreamValue::Boolean;
        value.boolean = tag == vaTrue;
        break;
    case vaIdent:
        value.type = TStreamValue::Ident;
        value.text = ReadShortString();
        break;
    case vaString:
    case vaLString:
    case vaWString:
    case vaUTF8String:
        value.type = TStreamValue::Text;
        value.text = ReadTextValue(tag);
        break;
    case vaList:
        value.type = TStreamValue::TextList;
        value.lines = ReadTextList();
        break;
    case vaExtended: {
        Need(10);
        value.type = TStreamValue::Real;
        value.real = ComponentStream::ExtendedToDouble(
            reinterpret_cast<const uchar *>(m_bytes.constData() + m_position));
        m_position += 10;
        break;
    }
    case vaSingle: {
        value.type = TStreamValue::Real;
        // Only the bit pattern matters: the cast to 32 unsigned bits undoes the sign extension,
        // and memcpy reads them as a float.
        const quint32 bits = quint32(ReadSigned(4));
        float single = 0;
        std::memcpy(&single, &bits, sizeof single);
        value.real = single;
        break;
    }
    case vaDouble:
    case vaDate: {
        value.type = TStreamValue::Real;
        const quint64 bits = quint64(ReadSigned(8));
        std::memcpy(&value.real, &bits, sizeof value.real);
        break;
    }
    case vaCurrency:
        value.type = TStreamValue::Real;
        // A whole number of ten-thousandths: 12345 becomes 1.2345.
        value.real = double(ReadSigned(8)) / 10000.0;
        break;
    default:
        Fail(QStringLiteral("A property has a value of unknown kind %1").arg(tag));
    }
    // Checked once for all the real forms: an extended beyond the double's range arrives here as
    // an infinity.
    if (value.type == TStreamValue::Real && !std::isfinite(value.real))
        Fail(QStringLiteral("A property holds a number that is not finite"));
    return value;
}

TStreamRecord TComponentStreamReader::ReadRecord()
{
    Need(4);
    if (m_bytes.mid(m_position, 4) != "TPF0")
        Fail(QStringLiteral("A record does not begin with \"TPF0\""));
    m_position += 4;
    TStreamRecord record;
    quint8 first = ReadByte();
    // The first byte is either the length of the class name or, from 0xF0 up, a flags byte with
    // the length after it. 0xF2 has the child-position flag set, so a value follows, which is read
    // only to get past it.
    if ((first & prefixMask) == prefixMask) {
        if (first & childPosFlag) {
            const TStreamValue position = ReadValue();
            if (position.type != TStreamValue::Integer)
                Fail(QStringLiteral("A child position is not a number"));
        }
        first = ReadByte();
    }
    record.className = ReadBytesText(first);
    record.componentName = ReadShortString();
    for (;;) {
        const quint8 length = ReadByte();
        if (length == 0)
            break;
        TStreamProperty property;
        property.name = ReadBytesText(length);
        property.value = ReadValue();
        record.properties.append(std::move(property));
    }
    // The zero length above closed the properties; a second zero closes the child list. Both must
    // be consumed so that the position stands at the next record's "TPF0" or at the end.
    if (ReadByte() != vaNull)
        Fail(QStringLiteral("A record holds components of its own"));
    return record;
}
