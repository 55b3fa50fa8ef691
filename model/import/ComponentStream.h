#pragma once
// Records of the class library's binary component stream, the format older program files were
// written in: each record is one root component image that begins with "TPF0". The reader takes
// the properties of the root apart and leaves their meaning to the caller. Files are outside
// bytes: every length and count is checked against what is left, and anything this program never
// wrote (child components, collections, sets, binary data) is refused with a clear error.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>

// Why a record could not be read; the text names the byte offset.
class EComponentStreamError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct TStreamValue
{
    enum Type { Integer, Real, Boolean, Text, Ident, TextList };
    Type type = Integer;
    qint64 integer = 0;
    double real = 0;
    bool boolean = false;
    // Text and Ident values; texts are Windows-1252 or, in the wide forms, UTF-16 and UTF-8.
    QString text;
    QStringList lines;
};

struct TStreamProperty
{
    // The full name with its dots, as stored ("Persistent.PassWords.Lock_1").
    QString name;
    TStreamValue value;
};

struct TStreamRecord
{
    QString className;
    QString componentName;
    QList<TStreamProperty> properties;
};

namespace ComponentStream {

// An 80-bit extended value (little-endian, as the class library stores it) as a double; values
// beyond the double's range become infinities, which the reader refuses.
double ExtendedToDouble(const unsigned char bytes[10]);

} // namespace ComponentStream

class TComponentStreamReader
{
public:
    explicit TComponentStreamReader(QByteArray bytes);

    bool AtEnd() const { return m_position >= m_bytes.size(); }
    qsizetype Position() const { return m_position; }
    // The next record; raises EComponentStreamError when it is damaged, foreign or cut short.
    TStreamRecord ReadRecord();

private:
    [[noreturn]] void Fail(const QString &why) const;
    void Need(qint64 count) const;
    quint8 ReadByte();
    qint64 ReadSigned(int size);
    QString ReadShortString();
    QString ReadBytesText(qint64 count);
    TStreamValue ReadValue();
    QStringList ReadTextList();
    QString ReadTextValue(quint8 tag);

    QByteArray m_bytes;
    qsizetype m_position = 0;
};
