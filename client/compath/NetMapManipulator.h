#pragma once
// Turns one station's communication path, described by a TComPath, into devices of the server's
// network map and into device settings, and reads such a record back. A screen calls BeginUpdate
// with a station and a task, edits ComPath and calls EndUpdate; the manipulator adds, reuses,
// moves or removes devices through the network-map component, applies the map, writes the
// settings through the device-settings component, and reports OnUpdated once both are current.
#include "client/compath/ComPathReader.h"
#include "client/netmap/VmrNetworkMap.h"
#include "client/settings/DeviceSettings.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <functional>

class QTextEdit;

enum TComPathTask : int { cpNone = 0, cpAdd = 1, cpChange = 2, cpDelete = 3 };

class TNetMapManipulator : public QObject, public iObserver
{
    Q_OBJECT
public:
    explicit TNetMapManipulator(QObject *owner = nullptr);
    ~TNetMapManipulator() override;

    bool ShareZorvikPorts() const { return FShareZorvikPorts; }
    void SetShareZorvikPorts(bool value) { FShareZorvikPorts = value; }
    TVmrNetworkMap *VmrNetworkMap() const { return FVmrNetworkMap; }
    // Subscribes the manipulator to the map's change code 3.
    void SetVmrNetworkMap(TVmrNetworkMap *value);
    TDeviceSettings *DeviceSettings() const { return FDeviceSettings; }
    // Takes over the component's OnMapSettings event.
    void SetDeviceSettings(TDeviceSettings *value);

    TComPath &ComPath() { return FComPath; }
    TComPathTask ComPathTask() const { return FComPathTask; }
    void SetComPathTask(TComPathTask task);
    TDeviceTypeSet USDeviceTypes;

    // Reads the station's path into ComPath; a station that the map does not have is to be
    // added, whatever the task.
    void BeginUpdate(const QString &station, TComPathTask task);
    void EndUpdate();
    void CancelUpdate() { SetComPathTask(cpNone); }

    void getTessaroComPath(const QString &station, TComPath &path) const;
    TComType GetTessaroConnectionType(const QString &station) const;
    bool isDeviceInLoggerChain(const QString &device, const QString &logger) const;

    // Writes the station's summary into the rich edit (see TPathSummary); true when the
    // connection part was written.
    bool summarizePath(QTextEdit *target, const QString &station, const QSet<int> &settings,
        bool loggerInfo, bool schedule, bool newSummary, const QSet<TComType> &excluded,
        const QString &reportedStationName, bool reportedNameValid, bool settingsPart) const;

    void ObserverNotify(QObject *sender, int code, const QVariant &data) override;
    TMessageSet GetSubscribedMessages() const override;

    // The map and the settings of the last EndUpdate are current; ComPathTask still tells which
    // task it was.
    TVmrEvent<QObject *> OnUpdated;
    // The edit of the last EndUpdate was not carried out: a device could not be added or moved
    // locally, or the server refused a step of the apply. The network-map component has reported
    // why; ComPathTask still tells which task it was.
    TVmrEvent<QObject *> OnUpdateFailed;

private:
    TComPathReader reader() const;
    void createPath();
    void applyChanges();
    bool pathChanged() const;
    // The name of the chain's last device (empty when it has none).
    QString buildChain();
    QString addDevice(TDeviceTypeId type, const QString &name, const QString &parent);
    QString reuseOrAdd(TDeviceTypeId type, const QString &parent,
        const std::function<bool(const TNetMapDevice &)> &fits);
    void CleanUpBranch(const QString &name);
    void SetDeviceSettings();
    void applyMap();
    void mapApplied();
    void mapSettingsAvailable();
    bool settingsCurrent() const;
    void checkUpdated();
    void fail();

    TComPathTask FComPathTask = cpNone;
    TComPath OrigComPath;
    TComPath FComPath;
    QPointer<TVmrNetworkMap> FVmrNetworkMap;
    QPointer<TDeviceSettings> FDeviceSettings;
    bool VmrNetworkMapUpdated = false;
    bool DeviceSettingsUpdated = false;
    bool renaming = false;
    // An apply of ours has been started and its end not yet seen.
    bool FAwaitingApply = false;
    // A step of the edit being made locally was refused.
    bool FEditRefused = false;
    bool FShareZorvikPorts = false;
};
