#pragma once
// The network map that the stand-in server keeps: a forest of devices in pre-order, each with a
// level, plus a version that grows with every change. Not thread-safe; TServerState guards it.
// It knows nothing of messages or files: the protocol encodes it, the store keeps it.
#include "messaging/wire/TessaroDevice.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace commserver {

struct TSimDevice
{
    TDeviceTypeId type = ldiNull;
    quint32 id = 0;
    QString name;
    quint32 level = 0;
};

// A device given a free name in place of the one it had.
struct TSimRenamed
{
    quint32 id = 0;
    QString from;
    QString to;
    bool operator==(const TSimRenamed &) const = default;
};

class TSimNetwork
{
public:
    // Outcomes of the edits, as their acknowledgements carry them. A move reports a missing
    // branch root as NameInvalid and a missing anchor as UnknownDevice.
    enum Outcome : quint32 {
        Done = 0,
        VersionInvalid = 101,
        NameInvalid = 102,
        UnknownDevice = 103,
        // Another client's open batch has edited the device.
        BeingEdited = 104,
        UnableToAttach = 108,
        UnknownDeviceType = 109,
        // The edited map could not be kept, so the edit was not made.
        NotStored = 105,
    };
    // Where an edit puts a device relative to its anchor.
    enum AnchorCode : quint32 { BeforeAnchor = 0, LastChildOfAnchor = 1, AfterAnchor = 2 };

    const QList<TSimDevice> &devices() const { return m_devices; }
    quint32 version() const { return m_version; }
    // Why the map last changed: the message type of the command that made this version, which
    // the map's agent transaction field carries.
    quint32 agentTransaction() const { return m_agentTransaction; }
    // The highest id ever given, so that a deleted device's id is never reused.
    quint32 lastId() const { return m_lastId; }
    // The device of that name, compared without regard to case; none when there is none.
    const TSimDevice *find(const QString &name) const;
    const TSimDevice *find(quint32 id) const;
    // The devices that are new, gone, renamed or moved (another parent or level) since before.
    QSet<quint32> changedSince(const TSimNetwork &before) const;

    // Each edit checks its arguments, changes nothing unless it returns Done, and on Done
    // advances the version and remembers the reason (the command's message type) for the map.
    // Names are compared as a user reads them (sameStationName): letter case aside, and however
    // an accented letter is written.
    Outcome addDevice(quint32 reason, const QString &anchor, quint32 anchorCode, quint32 type,
        const QString &name);
    Outcome renameDevice(quint32 reason, const QString &name, const QString &newName);
    Outcome deleteBranch(quint32 reason, const QString &name);
    Outcome moveBranch(
        quint32 reason, const QString &root, const QString &anchor, quint32 anchorCode);

    // An IP port and three serial ports with an array-based logger, table-based loggers of
    // several types (among them one of the program generator's first model, the QL1 Series, last
    // on a port of its own) and two packet-network ports, one with a remote logger, the other
    // with the product's own packet-network logger, below them.
    static TSimNetwork defaultNetwork();

    // A network as it was kept; none when the devices do not form a tree in pre-order (each at
    // most one level deeper than the one before) or hold a type that does not exist.
    static std::optional<TSimNetwork> restore(
        quint32 version, quint32 lastId, const QList<TSimDevice> &devices);
    // Names are told apart as a user reads them, so a kept map (edited by hand, or from an older
    // server) whose names read the same would give one device's messages and files to the
    // other. Each device but the first added (the lowest id) of such names takes
    // the first free one of its own name with "_2", "_3", ...; what was renamed, by rising id.
    QList<TSimRenamed> nameApart();

private:
    void append(TDeviceTypeId type, const QString &name, quint32 level);
    qsizetype indexOf(const QString &name) const;
    // Where a device goes for the anchor (-1: a new root) and code: its insertion index and
    // level. False when the code is unknown or the parent has no room for the type.
    bool placeFor(qsizetype anchor, quint32 anchorCode, TDeviceTypeId type, qsizetype &index,
        quint32 &level) const;
    bool hasRoomFor(qsizetype parent, TDeviceTypeId type) const;
    qsizetype branchEnd(qsizetype index) const;
    qsizetype parentOf(qsizetype index) const;
    void changed(quint32 reason);

    QList<TSimDevice> m_devices;
    quint32 m_version = 1;
    quint32 m_agentTransaction = 0;
    quint32 m_lastId = 0;
};

} // namespace commserver
