/*
 * Grows the stream's buffer and handles the fields whose length varies. A counted field is written
 * by working out its full size, claiming it once and filling in the count and then the content.
 * Its reader gets the count from readCount(), which limits it to what remains before anything is
 * allocated or copied. Reads and writes share one position, so fields must be read in the order
 * they were written, after a rewind() if the same stream wrote them.
 */
#include "messaging/wire/VmrStream.h"

#include "platform/CodePage.h"
#include "platform/Windows1252.h"

#include <algorithm>
#include <cstring>

namespace {

// The first buffer of a stream: most messages fit.
constexpr qsizetype firstReserve = 128;

} // namespace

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
    // With no room recorded, the next append goes through makeRoom().
    m_room = 0;
    m_position = 0;
    m_overrun = false;
}

// Also where a stream that shares its bytes gets its own copy before the first write. Growing to
// twice the size copies a message written field by field only a few times.
void TVmrStream::makeRoom(qsizetype length)
{
    // With position and size at 100, an append of 50 reserves max(150, 200, 128) = 200 bytes.
    // m_room is worked out afterwards, because reserve() can replace the buffer.
    m_data.reserve(std::max({m_position + length, 2 * m_data.size(), firstReserve}));
    m_room = m_data.size() + m_data.data_ptr().freeSpaceAtEnd();
}

void TVmrStream::overrunToEnd()
{
    // At the end, later fixed-size reads fall short too instead of decoding bytes from the middle
    // of a field.
    m_position = m_data.size();
    m_overrun = true;
}

qsizetype TVmrStream::readCount(qsizetype unitSize)
{
    const qint32 count = readInt4();
    if (count <= 0)
        return 0;
    // Comparing in whole units avoids multiplying an unchecked count. With 8 bytes left and units
    // of 4, a count of 5 gives 2 and sets the flag. The caller advances the position past the
    // units.
    const qsizetype available = remaining() / unitSize;
    if (count > available) {
        m_overrun = true;
        return available;
    }
    return count;
}

void TVmrStream::appendRaw(const char *bytes, qsizetype length)
{
    if (length > 0)
        std::memcpy(claim(length), bytes, length);
}

QByteArray TVmrStream::readRaw(qsizetype length)
{
    // A negative length reads nothing and is not an overrun.
    length = std::max<qsizetype>(length, 0);
    if (length > remaining()) {
        length = remaining();
        m_overrun = true;
    }
    const QByteArray bytes = m_data.mid(m_position, length);
    m_position += length;
    return bytes;
}

QChar TVmrStream::readAscii()
{
    const char byte = static_cast<char>(readByte());
    char16_t unit;
    Windows1252::toUnicode(&byte, 1, &unit);
    return QChar(unit);
}

void TVmrStream::appendByteArray(const char *bytes, qint32 length)
{
    const qsizetype count = std::max<qint32>(length, 0);
    char *target = claim(4 + count);
    // The length is written as given: a negative one goes out unchanged with no bytes after it,
    // and readCount() takes it as 0.
    qToBigEndian(length, target);
    if (count > 0)
        std::memcpy(target + 4, bytes, count);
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
    // For ASCII text the number of characters is the byte count; other text must be converted
    // before its byte count is known.
    if (!CodePage::isAscii(text)) {
        appendByteArray(CodePage::fromUnicode(text));
        return;
    }
    // Written in place, as the stream's other fields are.
    const auto count = static_cast<qint32>(text.size());
    char *target = claim(4 + qsizetype(count));
    qToBigEndian(count, target);
    for (qint32 i = 0; i < count; ++i)
        target[4 + i] = static_cast<char>(text[i].unicode());
}

QString TVmrStream::readAsciiString()
{
    const qsizetype count = readCount(1);
    // The count is in bytes, so the text can have fewer characters. at() depends on the position,
    // which therefore moves only after the conversion.
    const QString text = CodePage::toUnicode(QByteArrayView(at(), count));
    m_position += count;
    return text;
}

void TVmrStream::appendUnicodeString(const QString &text)
{
    const auto count = static_cast<qint32>(text.size());
    // The count is in code units, not bytes: "AB" takes 8 bytes, 00 00 00 02 00 41 00 42.
    char *target = claim(4 + 2 * qsizetype(count));
    qToBigEndian(count, target);
    qToBigEndian<char16_t>(text.constData(), count, target + 4);
}

QString TVmrStream::readUnicodeString()
{
    const qsizetype count = readCount(2);
    // May stay uninitialized because the conversion below overwrites every unit.
    QString text(count, Qt::Uninitialized);
    if (count > 0) {
        qFromBigEndian<char16_t>(at(), count, text.data());
        m_position += 2 * count;
    }
    return text;
}

void TVmrStream::appendUint31Array(const QList<qint32> &values)
{
    // With no count written, a readUint31Array() at this place would take the next field's bytes
    // as its count.
    if (values.isEmpty())
        return;
    const auto count = static_cast<qint32>(values.size());
    char *target = claim(4 + 4 * qsizetype(count));
    qToBigEndian(count, target);
    qToBigEndian<qint32>(values.constData(), count, target + 4);
}

QList<qint32> TVmrStream::readUint31Array()
{
    const qsizetype count = readCount(4);
    QList<qint32> values(count);
    if (count > 0) {
        qFromBigEndian<qint32>(at(), count, values.data());
        m_position += 4 * count;
    }
    return values;
}

QString TVmrStream::toString() const
{
    static const char digits[] = "0123456789ABCDEF";
    QString text;
    text.reserve(3 * m_data.size());
    for (const char c : m_data) {
        // Unsigned first: a negative char would give a negative index into digits. 0xA5 becomes
        // "A5 ".
        const auto byte = static_cast<quint8>(c);
        text.append(QLatin1Char(digits[byte >> 4]));
        text.append(QLatin1Char(digits[byte & 15]));
        text.append(QLatin1Char(' '));
    }
    return text;
}

void SwapUnicodeCharacters(char16_t *buffer, qsizetype count)
{
    // The cast drops the bits shifted above 16: 0x1234 becomes 0x3412. A second call restores the
    // buffer.
    for (qsizetype i = 0; i < count; ++i)
        buffer[i] = static_cast<char16_t>((buffer[i] >> 8) | (buffer[i] << 8));
}
