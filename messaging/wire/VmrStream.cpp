#include "messaging/wire/VmrStream.h"

#include "platform/Windows1252.h"

#include <QtEndian>
#include <algorithm>
#include <bit>
#include <cstring>

TVmrStream::TVmrStream(const QByteArray &bytes)
    : m_data(bytes)
{
}

void TVmrStream::setPosition(qsizetype position)
{
    m_position = std::clamp<qsizetype>(position, 0, m_data.size());
    m_overrun = false;
}

void TVmrStream::clear()
{
    m_data.clear();
    m_position = 0;
    m_overrun = false;
}

void TVmrStream::write(const void *bytes, qsizetype length)
{
    if (length <= 0)
        return;
    const qsizetype end = m_position + length;
    if (end > m_data.size()) {
        if (end > m_data.capacity())
            m_data.reserve(std::max<qsizetype>(end, 2 * m_data.capacity()));
        m_data.resize(end);
    }
    std::memcpy(m_data.data() + m_position, bytes, length);
    m_position = end;
}

bool TVmrStream::read(void *target, qsizetype length)
{
    if (length > remaining()) {
        std::memset(target, 0, length);
        m_position = m_data.size();
        m_overrun = true;
        return false;
    }
    std::memcpy(target, m_data.constData() + m_position, length);
    m_position += length;
    return true;
}

qsizetype TVmrStream::readCount(qsizetype unitSize)
{
    const qint32 count = readInt4();
    if (count <= 0)
        return 0;
    const qsizetype available = remaining() / unitSize;
    if (count > available) {
        m_overrun = true;
        return available;
    }
    return count;
}

template<typename T> void TVmrStream::appendBigEndian(T value)
{
    const T wire = qToBigEndian(value);
    write(&wire, sizeof wire);
}

template<typename T> T TVmrStream::readBigEndian()
{
    T wire;
    read(&wire, sizeof wire);
    return qFromBigEndian(wire);
}

void TVmrStream::appendRaw(const char *bytes, qsizetype length)
{
    write(bytes, length);
}

QByteArray TVmrStream::readRaw(qsizetype length)
{
    length = std::max<qsizetype>(length, 0);
    if (length > remaining()) {
        length = remaining();
        m_overrun = true;
    }
    const QByteArray bytes = m_data.mid(m_position, length);
    m_position += length;
    return bytes;
}

void TVmrStream::appendByte(quint8 value)
{
    write(&value, 1);
}

quint8 TVmrStream::readByte()
{
    quint8 value;
    read(&value, 1);
    return value;
}

void TVmrStream::appendUint2(quint16 value)
{
    appendBigEndian(value);
}

quint16 TVmrStream::readUint2()
{
    return readBigEndian<quint16>();
}

void TVmrStream::appendInt2(qint16 value)
{
    appendBigEndian(value);
}

qint16 TVmrStream::readInt2()
{
    return readBigEndian<qint16>();
}

void TVmrStream::appendUInt4(quint32 value)
{
    appendBigEndian(value);
}

quint32 TVmrStream::readUInt4()
{
    return readBigEndian<quint32>();
}

void TVmrStream::appendUInt31(qint32 value)
{
    appendBigEndian(value);
}

qint32 TVmrStream::readUInt31()
{
    return readBigEndian<qint32>();
}

void TVmrStream::appendInt4(qint32 value)
{
    appendBigEndian(value);
}

qint32 TVmrStream::readInt4()
{
    return readBigEndian<qint32>();
}

void TVmrStream::appendInt8(qint64 value)
{
    appendBigEndian(value);
}

qint64 TVmrStream::readInt8()
{
    return readBigEndian<qint64>();
}

void TVmrStream::appendIeee4(float value)
{
    appendBigEndian(std::bit_cast<quint32>(value));
}

float TVmrStream::readIeee4()
{
    return std::bit_cast<float>(readBigEndian<quint32>());
}

void TVmrStream::appendIeee8(double value)
{
    appendBigEndian(std::bit_cast<quint64>(value));
}

double TVmrStream::readIeee8()
{
    return std::bit_cast<double>(readBigEndian<quint64>());
}

void TVmrStream::appendBool(bool value)
{
    appendByte(value ? 255 : 0);
}

bool TVmrStream::readBool()
{
    return readByte() != 0;
}

QChar TVmrStream::readAscii()
{
    const char byte = static_cast<char>(readByte());
    return Windows1252::toUnicode(QByteArray(&byte, 1)).at(0);
}

void TVmrStream::appendByteArray(const char *bytes, qint32 length)
{
    appendInt4(length);
    if (length > 0)
        write(bytes, length);
}

void TVmrStream::appendByteArray(const QByteArray &bytes)
{
    appendByteArray(bytes.constData(), static_cast<qint32>(bytes.size()));
}

QByteArray TVmrStream::readByteArray()
{
    const qsizetype count = readCount(1);
    const QByteArray bytes = m_data.mid(m_position, count);
    m_position += count;
    return bytes;
}

void TVmrStream::appendAsciiString(const QString &text)
{
    appendByteArray(Windows1252::fromUnicode(text));
}

QString TVmrStream::readAsciiString()
{
    return Windows1252::toUnicode(readByteArray());
}

void TVmrStream::appendUnicodeString(const QString &text)
{
    const qint32 count = static_cast<qint32>(text.size());
    appendInt4(count);
    QString swapped = text;
    SwapUnicodeCharacters(reinterpret_cast<char16_t *>(swapped.data()), count);
    write(swapped.constData(), 2 * qsizetype(count));
}

QString TVmrStream::readUnicodeString()
{
    const qsizetype count = readCount(2);
    QString text(count, Qt::Uninitialized);
    read(text.data(), 2 * count);
    SwapUnicodeCharacters(reinterpret_cast<char16_t *>(text.data()), count);
    return text;
}

void TVmrStream::appendUint31Array(const QList<qint32> &values)
{
    if (values.isEmpty())
        return;
    appendInt4(static_cast<qint32>(values.size()));
    for (qint32 value : values)
        appendUInt31(value);
}

QList<qint32> TVmrStream::readUint31Array()
{
    const qsizetype count = readCount(4);
    QList<qint32> values;
    values.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        values.append(readUInt31());
    return values;
}

QString TVmrStream::toString() const
{
    static const char digits[] = "0123456789ABCDEF";
    QString text;
    text.reserve(3 * m_data.size());
    for (const char c : m_data) {
        const auto byte = static_cast<quint8>(c);
        text.append(QLatin1Char(digits[byte >> 4]));
        text.append(QLatin1Char(digits[byte & 15]));
        text.append(QLatin1Char(' '));
    }
    return text;
}

void SwapUnicodeCharacters(char16_t *buffer, qsizetype count)
{
    for (qsizetype i = 0; i < count; ++i)
        buffer[i] = static_cast<char16_t>((buffer[i] >> 8) | (buffer[i] << 8));
}
