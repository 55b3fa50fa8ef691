#pragma once
// The settings stream: the one encoding of device settings for the whole program. A 4-byte count,
// then per setting a 4-byte id, a 4-byte value size in bytes and the value. Readers always advance
// by the declared size, so a setting whose id they do not know, or whose value they read only in
// part, never shifts the settings after it.
#include "messaging/wire/VmrStream.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace SettingsStream {

// Reads count and settings from the stream's position, handing each value to visit as a stream
// of exactly its declared bytes. False when the stream ends before a declared setting does (the
// stream's overrun flag is then set too).
bool read(TVmrStream &stream, const std::function<void(quint32 id, TVmrStream &value)> &visit);

// A stream with the one setting: count 1, id, size of the value, the value.
TVmrStream single(quint32 id, const TVmrStream &value);

// A value made by the writer: encoded([](TVmrStream &s) { s.appendUInt4(1); }).
inline TVmrStream encoded(const std::function<void(TVmrStream &)> &write)
{
    TVmrStream value;
    write(value);
    return value;
}

// The name that error reports use for a setting id; "Unsupported setting id." for others.
QString SettingName(quint32 id);

} // namespace SettingsStream
