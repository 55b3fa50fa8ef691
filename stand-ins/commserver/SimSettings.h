#pragma once
// The server-wide settings of the stand-in server: each setting kept as its encoded value, the
// way it travels in the settings stream. Not thread-safe; TServerState guards it.
#include <QByteArray>
#include <QMap>
#include <QtGlobal>

namespace commserver {

class TSimSettings
{
public:
    // Outcomes of changing one setting, as the set-settings acknowledgement carries them.
    enum Outcome : quint32 { Changed = 0, UnknownSetting = 1, InvalidValue = 2 };

    static TSimSettings defaults();

    // The settings stream: a count, then per setting its id, the value's size and the value.
    QByteArray encodeStream() const;
    Outcome set(quint32 id, const QByteArray &value);

    // The persistent form: one line per setting, "id hex-value".
    QByteArray serialize() const;
    // False (and the settings unchanged) for a text that holds a malformed or unknown setting.
    bool parse(const QByteArray &text);

private:
    QMap<quint32, QByteArray> m_values;
};

} // namespace commserver
