#pragma once
// The values of advised records by their fields' data type codes: how many bytes each takes, what
// it becomes, and how it reads as text.
#include <QByteArrayView>
#include <QString>
#include <QVariant>

class TVmrStream;

namespace DataValues {

enum Code : quint32 {
    UInt4 = 3,
    ByteOrCharacter = 4,
    Character = 11,
    Time = 32,
};

enum class Outcome {
    Value,
    // The code carries no bytes and no value.
    NoValue,
    // A code no record can carry: the rest of the record cannot be found.
    Unknown,
};

// Decodes one value of the code from the stream into value: a character on its own. A value cut
// short sets the stream's overrun flag.
Outcome Decode(TVmrStream &stream, quint32 code, QVariant &value);
// A station's text from its bytes, up to the first NUL: its values are written and read as the
// system's other 8-bit texts are (platform/CodePage.h), so that what a user writes reads back.
// A letter may take several bytes, so a text is read whole, never a character at a time.
QString Text(QByteArrayView bytes);
// Whether the code's values are server times.
bool IsTime(quint32 code);
// The value as text: server times as the short date and the long time of the system's locale,
// floating-point numbers in general form with up to 15 significant digits (4-byte ones with the
// digits they hold), Booleans as True or False; Null gives the empty text.
QString Format(quint32 code, const QVariant &value);

} // namespace DataValues
