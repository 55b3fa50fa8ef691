#pragma once
// The byte buffer in which every field of the communication server's protocol is written and
// read. All multi-byte fields are big-endian, without alignment, padding or tags.
//
// Appends write at the current position and advance it (growing the buffer); reads read at the
// current position and advance it.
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
#include <QtGlobal>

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

    void appendByte(quint8 value);
    quint8 readByte();
    void appendUint2(quint16 value);
    quint16 readUint2();
    void appendInt2(qint16 value);
    qint16 readInt2();
    void appendUInt4(quint32 value);
    quint32 readUInt4();
    // Transaction numbers, codes and counts: the same four bytes as UInt4, read as signed so a
    // hostile count above 0x7FFFFFFF turns negative and loops over it do nothing.
    void appendUInt31(qint32 value);
    qint32 readUInt31();
    void appendInt4(qint32 value);
    qint32 readInt4();
    void appendInt8(qint64 value);
    qint64 readInt8();
    void appendIeee4(float value);
    float readIeee4();
    // The client only reads double fields; the stand-in server writes them.
    void appendIeee8(double value);
    double readIeee8();
    // Written as 255 for true, 0 for false; any non-zero byte reads as true.
    void appendBool(bool value);
    bool readBool();
    // One Windows-1252 byte taken as a character.
    QChar readAscii();

    // A count, then the bytes (none when length is 0 or less). This is also the raw form of an
    // AsciiString for callers that need its bytes unconverted.
    void appendByteArray(const char *bytes, qint32 length);
    void appendByteArray(const QByteArray &bytes);
    QByteArray readByteArray();
    // A byte count, then the text in Windows-1252 (characters without a code become '?').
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
    void write(const void *bytes, qsizetype length);
    // Copies length bytes to target and advances; on shortfall zero-fills target, moves to the
    // end and sets the overrun flag.
    bool read(void *target, qsizetype length);
    // A count read from the stream, limited to what remains in units of unitSize bytes.
    qsizetype readCount(qsizetype unitSize);
    template<typename T> void appendBigEndian(T value);
    template<typename T> T readBigEndian();

    QByteArray m_data;
    qsizetype m_position = 0;
    bool m_overrun = false;
};

// Swaps the two bytes of each of the count UTF-16 code units in place.
void SwapUnicodeCharacters(char16_t *buffer, qsizetype count);
