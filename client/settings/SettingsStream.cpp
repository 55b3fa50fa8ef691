/*
 * Reads and writes the settings stream and names settings for error messages. The reader cuts out
 * the declared bytes of each value and gives the visitor a stream of its own, so a visitor may
 * stop anywhere in a value without moving the position of the next setting.
 */
#include "client/settings/SettingsStream.h"

#include <QHash>

namespace SettingsStream {

// Settings already visited stay visited when a later one is cut short, so a caller that gets false
// may have applied part of the stream. A count of 0 gives true without a visit.
bool read(TVmrStream &stream, const std::function<void(quint32 id, TVmrStream &value)> &visit)
{
    const qint32 count = stream.readUInt31();
    // Every setting takes at least its id and size, so a hostile count ends with the stream.
    for (qint32 i = 0; i < count && !stream.overrun(); ++i) {
        const quint32 id = stream.readUInt4();
        const qint32 size = stream.readInt4();
        // A negative size cannot be skipped: the rest of the stream counts as falling short.
        TVmrStream value(stream.readRaw(size < 0 ? stream.remaining() + 1 : size));
        // Tested before visit, so a shortened value never reaches the caller.
        if (stream.overrun())
            return false;
        visit(id, value);
    }
    return !stream.overrun();
}

// A value of one 4-byte number gives 16 bytes: count 1, the id, size 4 and the number.
TVmrStream single(quint32 id, const TVmrStream &value)
{
    TVmrStream stream;
    stream.appendInt4(1);
    stream.appendUInt4(id);
    stream.appendInt4(qint32(value.size()));
    stream.appendRaw(value.data());
    return stream;
}

QString SettingName(quint32 id)
{
    static const QHash<quint32, const char *> names = {
        {1, "Clock check schedule"},
        {2, "Max time on line"},
        {3, "Max packet size"},
        {4, "Extra response time"},
        {5, "Collection schedule"},
        {6, "Security code"},
        {10, "Do hole collection"},
        {11, "Baud rate"},
        {12, "Switch id"},
        {13, "Logger program"},
        {14, "Low level poll"},
        {15, "Com port id"},
        {18, "Collect via advise"},
        {20, "Time zone difference"},
        {21, "Table size factor"},
        {22, "Communcation enabled"},
        {24, "Dial String List"},
        {25, "Phone Modem Type"},
        {26, "Phone Number"},
        {28, "Data collection enabled"},
        {34, "Data broker id"},
        {35, "Max Input locations per request"},
        {38, "Input location labels"},
        {63, "Use TAPI dialing properties"},
        {66, "TAPI dial string"},
        {70, "Max baud rate"},
    };
    // An id that is not in the table gives a null pointer.
    const char *name = names.value(id);
    return name ? QString::fromLatin1(name) : QStringLiteral("Unsupported setting id.");
}

} // namespace SettingsStream
