#pragma once
// Station operations for the screens: keep the communication link to a station open, check and
// set its clock, send it a program, tell the server which program it runs, retrieve the running
// program, refresh its table definitions, and follow the compile results and the running program
// that the server keeps per station. Every operation names the station by its network-map name
// and returns false, sending nothing, for a name that is not in the station list.
#include "client/station/StationProxy.h"
#include "messaging/server/VmrClientBase.h"

#include <QSaveFile>
#include <memory>
#include <vector>

class TStationTools : public TVmrClientBase
{
    Q_OBJECT
public:
    // OnError codes.
    enum ErrorCode {
        ecLogOnFailed = 0,
        ecMessageRejected = 1,
        ecNotHandled = 2,
        ecConnectionStartFailed = 3,
        ecFileOpenError = 4,
        ecNotAtEnd = 5,
        // Larger than the server takes; the text says so.
        ecFileTooLarge = 6,
    };

    explicit TStationTools(QObject *owner = nullptr);
    ~TStationTools() override;

    bool ConnectToStation(const QString &station, bool verify);
    bool DisconnectFromStation(const QString &station);
    bool CheckClock(const QString &station);
    bool SetClock(const QString &station);
    bool SendProgramToStation(const QString &station, const QString &fileName);
    bool AssociateProgamWithStation(const QString &station, const QString &filePath, bool flag);
    // False also while another retrieval of this component runs.
    bool GetProgramFromStation(const QString &station, const QString &localFile, bool flag);
    bool UpdateTableDefs(const QString &station, quint32 option);
    TDeviceTypeId GetStationType(const QString &station) const;
    QString GetCompileResults(const QString &station) const;
    QString GetCurrentProgram(const QString &station) const;
    // One name per line.
    QString Stations() const;
    bool MonitorSettings() const { return FMonitorSettings; }
    void SetMonitorSettings(bool value);

    TVmrEvent<QObject *, int> OnMapChanged;
    TVmrEvent<QObject *, const QString &, int> OnConnected;
    TVmrEvent<QObject *, const QString &, qint64, qint64, qint64, int> OnClockChecked;
    TVmrEvent<QObject *, const QString &, qint64, qint64, qint64, int> OnClockSet;
    TVmrEvent<QObject *, const QString &, int> OnFileSent;
    TVmrEvent<QObject *, const QString &, int> OnFileSendFailed;
    TVmrEvent<QObject *, const QString &, int> OnFileReceived;
    TVmrEvent<QObject *, const QString &, int> OnTablesUpdated;
    TVmrEvent<QObject *, const QString &, int> OnFileAssociated;
    TVmrEvent<QObject *, const QString &, int, int> OnSendingUpdate;
    TVmrEvent<QObject *, const QString &, int> OnReceivingUpdate;
    TVmrEvent<QObject *, int> OnManageCommStopped;
    TVmrEvent<QObject *, const QString &> OnProgSettingsChanged;
    TVmrEvent<QObject *, const QString &, const QString &> OnCurrentProgram;
    TVmrEvent<QObject *, quint32> OnAnnounceAccessLevel;
    TVmrEvent<QObject *, const QString &, quint32> OnDeviceAccessLevel;

protected:
    void LogOnAck(quint32 tran, bool success, bool admin) override;
    void NetworkMapNotification(TVmrMsg *msg) override;
    void AnnounceAccessLevel(quint32 level) override;
    void MessageRejectedNotification(TVmrMsg *rejected, quint32 code, const QString &text) override;
    void VmrMsgWasNotHandled(TVmrMsg *msg) override;

private:
    friend class TStationProxy;

    // The one retrieval of the component: the station's transaction and the file being written,
    // which replaces the target only once the last fragment is in.
    struct TRetrieval
    {
        TStationProxy *station = nullptr;
        quint32 tran = 0;
        std::unique_ptr<QSaveFile> file;
    };

    TStationProxy *find(const QString &station) const;
    void startMonitoring(TStationProxy &station);
    void freeStation(std::unique_ptr<TStationProxy> &station);
    void notAtEnd(TVmrMsg *msg, const char *handler);

    // From the station sessions.
    void commResourceStarted(TStationProxy &station, quint32 outcome);
    void clockAnswer(TStationProxy &station, quint32 outcome, TVmrMsg *msg, bool set);
    void sendStatus(TStationProxy &station, quint32 outcome, TVmrMsg *msg);
    void programWritten(TStationProxy &station, qint64 written, qint64 whole);
    void associateStarted(TStationProxy &station, quint32 tran, quint32 outcome);
    void programFragment(TStationProxy &station, quint32 tran, quint32 outcome, TVmrMsg *msg);
    void endRetrieval(bool cancelAtServer);
    void tableDefinitionsAnswer(TStationProxy &station, quint32 tran, quint32 outcome);
    void tableDefinitionsSet(TStationProxy &station, TVmrMsg *msg);
    void programSettings(TStationProxy &station, TVmrMsg *msg);

    std::vector<std::unique_ptr<TStationProxy>> StationList;
    TRetrieval FRetrieval;
    bool FMonitorSettings = true;
};
