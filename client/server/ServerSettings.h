#pragma once
// The settings of the communication server itself (its logs, its addresses in the logger
// protocols, the system clock value, the network-wide switches), the server-wide network lock a
// client holds while it changes a logger's files or the network, and the server's configuration
// backup and restore.
#include "messaging/server/VmrClientBase.h"

#include <bitset>

class TVmrStream;

// How the server keeps one of its logs.
struct TLogCtrl
{
    bool toDisc = false;
    quint32 baleCnt = 0;
    quint32 baleSize = 0;

    bool operator==(const TLogCtrl &) const = default;
};

// The setting ids 0 to 39 that a settings notification carried.
using TServerSettingSet = std::bitset<40>;

class TServerSettings : public TVmrClientBase
{
    Q_OBJECT
public:
    // The base's rejection reports go to this component's own error event under this id.
    static constexpr quint32 RejectedSettingId = 4;
    // The ids of the server's settings, as its settings notification carries them.
    enum TSettingId : quint32 {
        siScheduledOn = 1,
        siTranSettings = 2,
        siCommSettings = 3,
        siStateSettings = 4,
        siLowSettings = 5,
        siTxl1ComputerID = 6,
        siCommEnabled = 7,
        siCheckPassWd = 8,
        siSystemClk = 9,
        siZorvikComputerID = 11,
        siUseGlobalZorvikRouter = 12,
        siIpManagerPort = 13,
        siIpManagerKey = 14,
        siCqrSettings = 15,
    };

    explicit TServerSettings(QObject *owner = nullptr);

    bool ScheduledOn() const { return FScheduledOn; }
    TLogCtrl TranSettings() const { return FTranSettings; }
    TLogCtrl CommSettings() const { return FCommSettings; }
    TLogCtrl StateSettings() const { return FStateSettings; }
    TLogCtrl LowSettings() const { return FLowSettings; }
    TLogCtrl CqrSettings() const { return FCqrSettings; }
    quint16 Txl1ComputerID() const { return FTxl1ComputerID; }
    bool CommEnabled() const { return FCommEnabled; }
    bool CheckPassWd() const { return FCheckPassWd; }
    quint32 SystemClk() const { return FSystemClk; }
    quint16 ZorvikComputerID() const { return FZorvikComputerID; }
    bool UseGlobalZorvikRouter() const { return FUseGlobalZorvikRouter; }
    quint16 IPManagerPort() const { return FIpManagerPort; }
    QString IPManagerKey() const { return FIpManagerKey; }
    // The transaction of the last granted network lock.
    quint32 LockTransNum() const { return FLockTransNum; }

    void SetTranSettings(const TLogCtrl &value);
    void SetCommsSettings(const TLogCtrl &value);
    void SetStateSettings(const TLogCtrl &value);
    void SetLowSettings(const TLogCtrl &value);
    void SetZorvikComputerID(quint16 value);
    void SetSystemClk(quint32 value);
    void LockNetwork();
    void UnLockNetwork();
    // text: the further files to keep in the backup, one file pattern per line.
    void createBackupFile(const QString &fileName, bool flag, const QString &text);
    void restoreSnapShot(const QString &fileName, bool flag);

    TVmrEvent<QObject *, const TServerSettingSet &> OnSettingsChanged;
    // This component's own error event: the setting, the server's outcome and its text. It
    // hides the base's, which this component does not use.
    TVmrEvent<QObject *, quint32, quint32, const QString &> OnError;
    TVmrEvent<QObject *> OnNetworkLocked;
    TVmrEvent<QObject *, int, const QString &, const QString &> OnNetworkLockFailed;
    TVmrEvent<QObject *, quint32> OnNetworkUnLocked;
    TVmrEvent<QObject *, quint32, const QString &> OnBackupFileCreated;
    // The files created and the error messages, one entry per line each, in pairs.
    TVmrEvent<QObject *, quint32, const QString &, const QString &> OnSnapShotRestored;

protected:
    void LogOnAck(quint32 tran, bool success, bool admin) override;
    void SettingsNotification(TVmrMsg *msg) override;
    void SetSettingsAck(quint32 tran, TVmrMsg *msg) override;
    void LockNetworkStartAck(quint32 tran) override;
    void LockNetworkStoppedNotification(quint32 tran, quint32 reason, TVmrMsg *msg) override;
    void CreateBackupFileAck(quint32 tran, quint32 outcome, TVmrMsg *msg) override;
    void RestoreSnapshotAck(quint32 tran, quint32 outcome, TVmrMsg *msg) override;
    void MessageRejectedNotification(TVmrMsg *rejected, quint32 code, const QString &text) override;

private:
    void setLog(quint32 id, const TLogCtrl &value);
    void setOne(quint32 id, const TVmrStream &value);

    bool FScheduledOn = false;
    TLogCtrl FTranSettings;
    TLogCtrl FCommSettings;
    TLogCtrl FStateSettings;
    TLogCtrl FLowSettings;
    TLogCtrl FCqrSettings;
    quint16 FTxl1ComputerID = 0;
    bool FCommEnabled = false;
    bool FCheckPassWd = false;
    quint32 FSystemClk = 0;
    quint16 FZorvikComputerID = 0;
    bool FUseGlobalZorvikRouter = false;
    quint16 FIpManagerPort = 0;
    QString FIpManagerKey;
    quint32 FLockTransNum = 0;
};
