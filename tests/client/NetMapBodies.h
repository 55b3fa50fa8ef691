/*
 * Builds message bodies field by field from plain records, so that a test can write a network or a
 * set of attachment rules as a table. Both builders return the stream rewound, ready for a reader
 * to start at the first field. The tree is given only by the order of the records and their
 * levels.
 */
#pragma once
// Network map and device relation bodies as the server sends them, for tests that feed the
// client's readers directly.
#include "messaging/wire/TessaroDevice.h"
#include "messaging/wire/VmrStream.h"

#include <QList>
#include <QString>

struct MapRecord
{
    TDeviceTypeId type;
    quint32 id;
    QString name;
    quint32 level;
};

inline TVmrStream networkMapBody(
    const QList<MapRecord> &records, quint32 version = 7, quint32 agent = 1, qint64 count = -1)
{
    TVmrStream body;
    body.appendUInt4(version);
    body.appendUInt4(agent);
    // A count of zero or more replaces the real one, so a body can claim three records and hold
    // two. The records themselves are written in full either way.
    body.appendUInt4(count < 0 ? quint32(records.size()) : quint32(count));
    for (const MapRecord &record : records) {
        body.appendUInt4(quint32(record.type));
        body.appendUInt4(record.id);
        body.appendUnicodeString(record.name);
        body.appendUInt4(record.level);
    }
    body.rewind();
    return body;
}

// By default a slot takes practically any number of children, one level deep.
struct RelationSlot
{
    QList<TDeviceTypeId> children;
    quint32 numAllowed = 2147483647;
    quint32 maxDepth = 1;
};

inline TVmrStream relationBody(const QList<QPair<TDeviceTypeId, QList<RelationSlot>>> &devices)
{
    TVmrStream body;
    body.appendUInt4(quint32(devices.size()));
    for (const auto &[type, deviceSlots] : devices) {
        body.appendUInt4(quint32(type));
        body.appendUInt4(0);
        body.appendUInt4(quint32(deviceSlots.size()));
        for (const RelationSlot &slot : deviceSlots) {
            body.appendUInt4(quint32(slot.children.size()));
            for (TDeviceTypeId child : slot.children)
                body.appendUInt4(quint32(child));
            // An empty slot is just a zero count, without the two limits after it.
            if (!slot.children.isEmpty()) {
                body.appendUInt4(slot.numAllowed);
                body.appendUInt4(slot.maxDepth);
            }
        }
    }
    body.rewind();
    return body;
}
