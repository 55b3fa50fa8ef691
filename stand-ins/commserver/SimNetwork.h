#pragma once
// The network map that the stand-in server keeps: a forest of devices in pre-order, each with a
// level, plus a version that grows with every change. Not thread-safe; TServerState guards it.
#include "messaging/TessaroDevice.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

struct TSimDevice
{
    TDeviceTypeId type = ldiNull;
    quint32 id = 0;
    QString name;
    quint32 level = 0;
};

class TSimNetwork
{
public:
    const QList<TSimDevice> &devices() const { return m_devices; }
    quint32 version() const { return m_version; }

    // Two ports with an array-based logger, two table-based loggers of different types and a
    // packet-network base with one remote logger below them.
    static TSimNetwork defaultNetwork();

    // Body of the network map notification: version, agent transaction, count, then per device
    // type, id, name and level.
    QByteArray encodeNotification(quint32 agentTransaction) const;

    // The persistent form: one line per field, names percent-encoded so that any text survives.
    QByteArray serialize() const;
    // False (and the network unchanged) for a text that is not a well-formed map.
    bool parse(const QByteArray &text);

private:
    void append(TDeviceTypeId type, const QString &name, quint32 level);

    QList<TSimDevice> m_devices;
    quint32 m_version = 1;
    quint32 m_lastId = 0;
};
