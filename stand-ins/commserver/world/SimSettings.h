#pragma once
// The server-wide settings of the stand-in server: each setting kept as its encoded value, the
// way it travels in the settings stream. Not thread-safe; TServerState guards it.
// The protocol encodes the stream and the store keeps the file; neither lives here.
#include <QByteArray>
#include <QMap>
#include <QtGlobal>

namespace commserver {

class TSimSettings
{
public:
    // Outcomes of changing one setting, as the set-settings acknowledgement carries them.
    // NotStored: the change could not be kept, so it was not made (the client's nearest text
    // for it is "read-only or locked").
    enum Outcome : quint32 { Changed = 0, UnknownSetting = 1, InvalidValue = 2, NotStored = 3 };

    static TSimSettings defaults();

    // Every known setting by id, in id order.
    const QMap<quint32, QByteArray> &values() const { return m_values; }
    Outcome set(quint32 id, const QByteArray &value);

    // Settings of ids this server does not know (a newer server kept them): never served, but
    // kept so that they survive this server.
    const QMap<quint32, QByteArray> &unknownValues() const { return m_unknownValues; }
    void keepUnknown(quint32 id, const QByteArray &value) { m_unknownValues[id] = value; }

private:
    QMap<quint32, QByteArray> m_values;
    QMap<quint32, QByteArray> m_unknownValues;
};

} // namespace commserver
