#pragma once
// Every logger's collect areas on the server: their settings (read, followed and changed),
// input-locations areas, and reset, delete, clone and poll of areas. One device session per logger
// (TLoggerProxy); acknowledgements reach the screens as events. Every command carries a fresh
// transaction of its own, and each acknowledgement is matched by it.
#include "client/areas/LoggerProxy.h"
#include "messaging/server/VmrClientBase.h"

#include <QStringList>

class TCollectAreaManager : public TVmrClientBase
{
    Q_OBJECT
public:
    explicit TCollectAreaManager(QObject *owner = nullptr);
    ~TCollectAreaManager() override;

    // True keeps every area's settings followed (of the logger DeviceToMonitor names, when set).
    bool MonitorSettings() const { return FMonitorSettings; }
    void SetMonitorSettings(bool value);
    QString DeviceToMonitor() const { return FDeviceToMonitor; }
    void SetDeviceToMonitor(const QString &logger) { FDeviceToMonitor = logger; }

    // Setters: false when the logger or the area is not listed, else one Collect Area Settings
    // Set is sent.
    bool SetDataFileOption(const QString &logger, const QString &area, qint32 value);
    bool SetDataFileOutputName(const QString &logger, const QString &area, const QString &name);
    bool SetDataFileOutputFormat(const QString &logger, const QString &area, qint32 value);
    bool SetDataFileQxaHeaderFormat(const QString &logger, const QString &area, qint32 value);
    bool SetFsCollectAllOnFirstPoll(const QString &logger, const QString &area, bool value);
    bool SetFsCollectMode(const QString &logger, const QString &area, qint32 value);
    bool SetFsOutputFormat(const QString &logger, const QString &area, qint32 value);
    // Labels by name; a name whose id cannot be found is left out.
    bool SetInlocIds(const QString &logger, const QString &area, const QStringList &labels);
    bool SetScheduleEnabled(const QString &logger, const QString &area, bool value);
    bool SetTableCollectAllOnFirstPoll(const QString &logger, const QString &area, bool value);
    // Puts a table area back to having collected up to the record (0: nothing), for a client that
    // could not keep what later collections took.
    bool SetTableLastRecNo(const QString &logger, const QString &area, quint32 value);

    // Area names, one per line, in the server's order.
    QString GetCollectAreas(const QString &logger) const;
    QString ViewDefinedInLocLabels(const QString &logger) const;
    qint32 ViewInLocLabelId(const QString &logger, const QString &label) const;
    qint32 ViewPersistence(const QString &logger, const QString &area) const;
    qint32 GetDataFileOption(const QString &logger, const QString &area) const;
    QString GetExtendedDataFileOutputName(const QString &logger, const QString &area) const;
    // Of the area of that name, else of the first area that writes the table of that name.
    bool GetScheduleEnabled(const QString &logger, const QString &name) const;
    // The whole copy of an area, none when not listed.
    const TCollectArea *GetCollectArea(const QString &logger, const QString &area) const;

    // The labels argument is not used: labels are given later with SetInlocIds.
    bool CreateInLocsCollectArea(
        const QString &logger, const QString &area, const QStringList &labels = {});
    // Sent whenever the logger is listed, so that every call gets its acknowledgement.
    bool ResetCollectArea(const QString &logger, const QString &area);
    bool DeleteCollectArea(const QString &logger, const QString &area);
    // The area of that name, else the first area that writes the table of that name.
    bool PollCollectArea(const QString &logger, const QString &name, bool flag);
    bool StopAreaPoll(const QString &logger, const QString &area);
    bool CloneCollectArea(
        const QString &logger, const QString &area, bool flag, const QString &clone);

    QStringList LoggerNames() const;

    TVmrEvent<QObject *, const QString &, const QString &> OnSettingsReceived;
    TVmrEvent<QObject *, const QString &, const QString &, qint32, qint32> OnSettingsSet;
    TVmrEvent<QObject *, const QString &, const QString &, qint32> OnInLocsCreated;
    TVmrEvent<QObject *, const QString &, const QString &, qint32> OnFSAreaCreated;
    TVmrEvent<QObject *, const QString &, const QString &, qint32> OnAreaReset;
    TVmrEvent<QObject *, const QString &, const QString &, qint32> OnAreaDeleted;
    TVmrEvent<TLoggerProxy *, const QString &, const QString &, qint32> OnAreaPolled;
    TVmrEvent<TLoggerProxy *, const QString &, const QString &, quint32, quint32> OnAreaPollUpdate;
    TVmrEvent<QObject *, const QString &, const QString &, const QString &, qint32> OnAreaCloned;
    TVmrEvent<QObject *, quint32> OnAnnounceAccessLevel;
    TVmrEvent<QObject *, const QString &, quint32> OnDeviceAccessLevel;

protected:
    void MessageRejectedNotification(TVmrMsg *rejected, quint32 code, const QString &text) override;
    void VmrMsgWasNotHandled(TVmrMsg *msg) override;
    void LogOnAck(quint32 tran, bool success, bool admin) override;
    void NetworkMapNotification(TVmrMsg *msg) override;
    void AnnounceAccessLevel(quint32 level) override;

private:
    friend class TLoggerProxy;

    TLoggerProxy *Logger(const QString &name) const;
    // The logger's area, none when either is not listed.
    TCollectArea *Area(const QString &logger, const QString &area) const;
    TCollectArea *AreaOrTable(TLoggerProxy &logger, const QString &name) const;
    bool SetSetting(
        const QString &logger, const QString &area, quint32 id, const TVmrStream &value);
    void StartSettings(TLoggerProxy &logger, TCollectArea &area);
    qint32 LabelId(const TLoggerProxy &logger, const QString &label) const;
    void NotAtEnd(const char *handler);

    // From the logger sessions.
    void AreasAdded(TLoggerProxy &logger, TVmrMsg *msg);
    void AreaDeleted(TLoggerProxy &logger, TVmrMsg *msg);
    void AreaSettings(TLoggerProxy &logger, quint32 tran, TVmrMsg *msg);
    void SettingsSetAck(TLoggerProxy &logger, quint32 tran, quint32 outcome, TVmrMsg *msg);
    void AreaCreated(TLoggerProxy &logger, bool inputLocations, quint32 outcome, TVmrMsg *msg);
    void AreaCloned(TLoggerProxy &logger, quint32 tran, quint32 outcome, TVmrMsg *msg);
    // The transactions a logger session acknowledges, by the type of their acknowledgement.
    enum : quint32 { ResetAckType = 389, DeleteAckType = 331, PollAckType = 334 };
    void TransactionAck(TLoggerProxy &logger, quint32 type, quint32 tran, quint32 outcome);
    void PollUpdate(TLoggerProxy &logger, quint32 tran, TVmrMsg *msg);
    void LabelsReceived(TLoggerProxy &logger, TVmrMsg *msg);
    void LoggerRejected(quint32 code, const QString &reason);
    void LoggerNotHandled(TVmrMsg *msg);

    std::vector<std::unique_ptr<TLoggerProxy>> LoggerList;
    bool FMonitorSettings = false;
    QString FDeviceToMonitor;
};
