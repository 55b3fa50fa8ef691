#pragma once
// One device of the local copy of the server's network map. Entries are shared: sub-tree and
// branch lists hold the same entries as the map they came from, so a list taken from one map
// stays valid after the next map has replaced it.
#include "messaging/wire/TessaroDevice.h"

#include <QList>
#include <QMetaType>
#include <QPoint>
#include <QString>
#include <memory>

struct TNetMapDevice
{
    qint32 FRenameCount = 0;
    QString name;
    QString ParentName;
    quint32 ParentID = 0;
    TDeviceTypeId DeviceType = ldiNull;
    quint32 DevObjID = 0;
    qint32 Level = 0;
    QPoint Position;
    qint32 Tag = 0;
    bool InServer = false;
    bool Expanded = true;
    // Device object ids of the direct children, in the order in which they were attached.
    QList<quint32> ChildList;
};

using TNetMapDevicePtr = std::shared_ptr<TNetMapDevice>;

// The data of a device's change of name.
struct TNameHolder
{
    QString name;
    quint32 Id = 0;
};
Q_DECLARE_METATYPE(TNameHolder)
