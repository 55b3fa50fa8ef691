#pragma once
// The byte buffer in which every field of the communication server's protocol is written and
// read. All multi-byte fields are big-endian, without alignment, padding or tags.
//
// Appends write at the current position and advance it (growing the buffer ahead, so a message
// written field by field is copied only a few times); reads read at the current position and
// advance it. Fixed-size fields are inline: one bounds check and a byte-swapped load or store.
//
// Reading untrusted bodies: a read never touches memory outside the buffer and never allocates
// more than what remains in it.
//  - A fixed-size field that does not fit in what remains reads as 0 (false, 0.0, '\0'); the
//    position moves to the end.
//  - A string, byte array or array whose count exceeds what remains yields only the bytes (or
//    whole elements) that are there; the position moves to the end. A count of 0 or less yields
//    an empty value and reads nothing more.
//  - Either shortfall sets the sticky flag overrun(). Handlers check allRead() after reading a
//    body: it is true only when the body was consumed exactly, with no read falling short.
// rewind() and setPosition() clear the flag.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QtEndian>
#include <QtGlobal>

#include <bit>

class TVmrStream
{
public:
    TVmrStream() = default;
    // Shares the bytes (no copy); the position starts at 0.
    explicit TVmrStream(const QByteArray &bytes);
    virtual ~TVmrStream() = default;

    const QByteArray &data() const { return m_data; }
    qsizetype size() const { return m_data.size(); }
    qsizetype position() const { return m_position; }
    // Clamped to 0..size().
    void setPosition(qsizetype position);
    void rewind() { setPosition(0); }
    qsizetype remaining() const { return m_data.size() - m_position; }
    bool overrun() const { return m_overrun; }
    bool allRead() const { return !m_overrun && m_position == m_data.size(); }
    void clear();

    // A caller's encoded stream, appended without a count.
    void appendRaw(const char *bytes, qsizetype length);
    void appendRaw(const QByteArray &bytes) { appendRaw(bytes.constData(), bytes.size()); }
    // Up to length bytes (fewer at the end of the stream, which counts as an overrun).
    QByteArray readRaw(qsizetype length);

    void appendByte(quint8 value) { put(value); }
    quint8 readByte() { return take<quint8>(); }
    void appendUint2(quint16 value) { put(value); }
    quint16 readUint2() { return take<quint16>(); }
    void appendInt2(qint16 value) { put(value); }
    qint16 readInt2() { return take<qint16>(); }
    void appendUInt4(quint32 value) { put(value); }
    quint32 readUInt4() { return take<quint32>(); }
    // Transaction numbers, codes and counts: the same four bytes as UInt4, read as signed so a
    // hostile count above 0x7FFFFFFF turns negative and loops over it do nothing.
    void appendUInt31(qint32 value) { put(value); }
    qint32 readUInt31() { return take<qint32>(); }
    void appendInt4(qint32 value) { put(value); }
    qint32 readInt4() { return take<qint32>(); }
    void appendInt8(qint64 value) { put(value); }
    qint64 readInt8() { return take<qint64>(); }
    void appendIeee4(float value) { put(std::bit_cast<quint32>(value)); }
    float readIeee4() { return std::bit_cast<float>(take<quint32>()); }
    // The client only reads double fields; the stand-in server writes them.
    void appendIeee8(double value) { put(std::bit_cast<quint64>(value)); }
    double readIeee8() { return std::bit_cast<double>(take<quint64>()); }
    // Written as 255 for true, 0 for false; any non-zero byte reads as true.
    void appendBool(bool value) { put(quint8(value ? 255 : 0)); }
    bool readBool() { return take<quint8>() != 0; }
    // One Windows-1252 byte taken as a character.
    QChar readAscii();

    // A count, then the bytes (none when length is 0 or less). This is also the raw form of an
    // AsciiString for callers that need its bytes unconverted.
    void appendByteArray(const char *bytes, qint32 length);
    void appendByteArray(const QByteArray &bytes);
    QByteArray readByteArray();
    // A byte count, then the text in the system's code page (platform/CodePage.h).
    void appendAsciiString(const QString &text);
    QString readAsciiString();
    // A count of UTF-16 code units, then each unit big-endian.
    void appendUnicodeString(const QString &text);
    QString readUnicodeString();
    // An element count and the elements; an empty array writes nothing at all, so callers pass
    // only non-empty arrays.
    void appendUint31Array(const QList<qint32> &values);
    QList<qint32> readUint31Array();

    // The whole stream from its first byte, whatever the position: each byte as two upper-case
    // hexadecimal digits followed by a blank.
    virtual QString toString() const;

private:
    // Where the next length bytes go: the position advances past them and the stream grows to
    // hold them.
    char *claim(qsizetype length);
    void makeRoom(qsizetype length);
    template<typename T> void put(T value) { qToBigEndian(value, claim(sizeof value)); }
    // A field that does not fit in what remains reads as 0 (see above).
    template<typename T> T take();
    void overrunToEnd();
    // A count read from the stream, limited to what remains in units of unitSize bytes.
    qsizetype readCount(qsizetype unitSize);
    const char *at() const { return m_data.constData() + m_position; }

    QByteArray m_data;
    // The position up to which m_data's buffer can be written without growing; valid while the
    // buffer is not shared, which claim() checks first.
    qsizetype m_room = 0;
    qsizetype m_position = 0;
    bool m_overrun = false;
};

inline char *TVmrStream::claim(qsizetype length)
{
    QByteArray::DataPointer &bytes = m_data.data_ptr();
    if (bytes.needsDetach() || m_position + length > m_room) [[unlikely]]
        makeRoom(length);
    char *target = bytes.data() + m_position;
    m_position += length;
    if (m_position > bytes.size) {
        bytes.size = m_position;
        bytes.data()[m_position] = '\0'; // the buffer always holds room for the terminator
    }
    return target;
}

template<typename T> T TVmrStream::take()
{
    if (qsizetype(sizeof(T)) > remaining()) [[unlikely]] {
        overrunToEnd();
        return 0;
    }
    const T value = qFromBigEndian<T>(at());
    m_position += sizeof(T);
    return value;
}

// Swaps the two bytes of each of the count UTF-16 code units in place.
void SwapUnicodeCharacters(char16_t *buffer, qsizetype count);
