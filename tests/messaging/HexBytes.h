#pragma once
#include <QByteArray>

// Bytes from hexadecimal digits; blanks are only for reading.
inline QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}
