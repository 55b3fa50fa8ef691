/*
 * Keeps a server's settings as encoded byte values under numeric ids. A table gives each known id
 * a kind, and a new value is stored only if its encoded length suits that kind. The defaults are
 * encoded through the same wire stream but skip that check, so a setting added here needs an entry
 * in both tables, with matching forms.
 */
#include "stand-ins/commserver/world/SimSettings.h"

#include "messaging/wire/VmrStream.h"

namespace commserver {

namespace {

enum class ServerSettingKind { Bool, LogControl, UInt2, UInt4, ByteString };

// The settings this server knows; every other id is refused as unknown.
const QMap<quint32, ServerSettingKind> &settingKinds()
{
    static const QMap<quint32, ServerSettingKind> kinds = {
        {1, ServerSettingKind::Bool},
        {2, ServerSettingKind::LogControl},
        {3, ServerSettingKind::LogControl},
        {4, ServerSettingKind::LogControl},
        {5, ServerSettingKind::LogControl},
        {6, ServerSettingKind::UInt2},
        {7, ServerSettingKind::Bool},
        {8, ServerSettingKind::Bool},
        {9, ServerSettingKind::UInt4},
        {11, ServerSettingKind::UInt2},
        {12, ServerSettingKind::Bool},
        {13, ServerSettingKind::UInt2},
        {14, ServerSettingKind::ByteString},
        {15, ServerSettingKind::LogControl},
    };
    // Handed out by reference, so the iterators that set() compares come from one and the same
    // map.
    return kinds;
}

bool valueFits(ServerSettingKind kind, const QByteArray &value)
{
    switch (kind) {
    case ServerSettingKind::Bool:
        return value.size() == 1;
    case ServerSettingKind::LogControl:
        // One byte for the flag and four for each of the two counts, as logControl() writes them:
        // 1 + 4 + 4.
        return value.size() == 9;
    case ServerSettingKind::UInt2:
        return value.size() == 2;
    case ServerSettingKind::UInt4:
        return value.size() == 4;
    case ServerSettingKind::ByteString: {
        TVmrStream stream(value);
        const qint64 count = stream.readUInt4();
        // The leading count must cover exactly the bytes after it: a 7-byte value needs a count of
        // 3, and an empty string is four bytes with count 0. A value under four bytes is refused
        // whatever the read gave.
        return value.size() >= 4 && count == value.size() - 4;
    }
    }
    return false;
}

QByteArray encoded(void (*write)(TVmrStream &))
{
    TVmrStream stream;
    write(stream);
    return stream.data();
}

QByteArray logControl(bool toDisc, quint32 baleCount, quint32 baleSize)
{
    TVmrStream stream;
    stream.appendBool(toDisc);
    stream.appendUInt4(baleCount);
    stream.appendUInt4(baleSize);
    return stream.data();
}

} // namespace

TSimSettings TSimSettings::defaults()
{
    const QByteArray on = encoded([](TVmrStream &s) { s.appendBool(true); });
    const QByteArray off = encoded([](TVmrStream &s) { s.appendBool(false); });
    const QByteArray address = encoded([](TVmrStream &s) { s.appendUint2(4094); });
    const QByteArray logs = logControl(false, 2, 1048576);

    TSimSettings settings;
    settings.m_values = {
        {1, on},
        {2, logs},
        {3, logs},
        {4, logs},
        {5, logs},
        {6, address},
        {7, on},
        {8, off},
        {9, encoded([](TVmrStream &s) { s.appendUInt4(0); })},
        {11, address},
        {12, off},
        {13, encoded([](TVmrStream &s) { s.appendUint2(6785); })},
        {14, encoded([](TVmrStream &s) { s.appendByteArray(QByteArray()); })},
        {15, logs},
    };
    return settings;
}

TSimSettings::Outcome TSimSettings::set(quint32 id, const QByteArray &value)
{
    const auto kind = settingKinds().constFind(id);
    if (kind == settingKinds().cend())
        return UnknownSetting;
    // The id is checked first because kind can't be dereferenced at the end of the map. Either
    // refusal leaves the stored value as it was.
    if (!valueFits(*kind, value))
        return InvalidValue;
    m_values[id] = value;
    return Changed;
}

} // namespace commserver
