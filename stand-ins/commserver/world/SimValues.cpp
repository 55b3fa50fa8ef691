/*
 * Turns single values into byte arrays: each typed function hands encode a small writer, and
 * encode runs it on a fresh stream and returns the bytes.
 */
#include "stand-ins/commserver/world/SimValues.h"

#include "messaging/wire/VmrStream.h"

namespace commserver {

QByteArray SimValues::encode(const std::function<void(TVmrStream &)> &write)
{
    TVmrStream value;
    write(value);
    return value.data();
}

QByteArray SimValues::uint4(quint32 value)
{
    return encode([value](TVmrStream &s) { s.appendUInt4(value); });
}

QByteArray SimValues::uint2(quint16 value)
{
    return encode([value](TVmrStream &s) { s.appendUint2(value); });
}

QByteArray SimValues::boolean(bool value)
{
    return encode([value](TVmrStream &s) { s.appendBool(value); });
}

QByteArray SimValues::ascii(const QString &value)
{
    // Capturing by reference is enough here because encode calls the writer before it returns.
    return encode([&value](TVmrStream &s) { s.appendAsciiString(value); });
}

QByteArray SimValues::unicode(const QString &value)
{
    return encode([&value](TVmrStream &s) { s.appendUnicodeString(value); });
}

} // namespace commserver
