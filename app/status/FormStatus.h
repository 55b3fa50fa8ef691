#pragma once
// The "Datalogger Information" window of one datalogger: the status summary, the table fill
// times and the status table in three tabs. It reads one record of the logger's "Status" table
// per refresh (polling the table and taking the record through a data advise), retrying a busy
// logger twice. Opened by the user it shows at once; as an automatic check it stays hidden and
// shows only when the summary finds error conditions.
#include "controls/VmrForm.h"
#include "messaging/proxies/VmrEvent.h"

#include <QPointer>

#include <memory>

class QPushButton;
class QTabWidget;
class TDataCollector;
class TFormStatusSummary;
class TFormStatusTable;
class TFormTableFill;
class TIniFile;
class TServerConnection;
class TStationTools;
class TTimedMessage;
class TVmrTimer;

enum TStatusType { stManual = 0, stCheckErrors = 1 };
enum TTableDefState { tdLoading = 0, tdReceived = 1, tdUpdating = 2, tdUpdated = 3 };

class TFormStatus : public TVmrForm
{
    Q_OBJECT
public:
    explicit TFormStatus(QWidget *parent = nullptr);
    ~TFormStatus() override;

    QString lgrName() const { return FLgrName; }
    void setLgrName(const QString &name);
    // The window keeps its placement and the summary its file name here; the form owns it.
    void setSettingsFile(std::unique_ptr<TIniFile> file);
    TStatusType StatusType = stManual;
    // The window a first look opens over.
    QPointer<QWidget> PlacedOver;

    void Refresh();
    quint32 pollCount() const { return FPollCount; }
    bool polling() const { return FPolling; }
    TTableDefState tableDefState() const { return FTableDefState; }

    // Asks the owner to release the window without showing it.
    TVmrEvent<QObject *> OnAbortShow;
    // The window closed; the owner releases it.
    TVmrEvent<QObject *> OnClosed;

    QTabWidget *PC;
    QPushButton *BtnRefresh;
    QPushButton *BtnClose;
    QPushButton *BtnHelp;
    TFormStatusSummary *FormStatusSummary;
    TFormStatusTable *FormStatusTable;
    TFormTableFill *FormTableFill;
    TDataCollector *DataCollector;
    TStationTools *StationTools;
    TTimedMessage *TimedMessage;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void done(int result) override;

private:
    bool isCurrent(const QString &station) const;
    bool statusTableExists() const;
    void DataCollectorMapChanged();
    void DataCollectorStationDefined(const QString &station);
    void StationToolsTablesUpdated(const QString &station, int code);
    void DataCollectorTablePolled(const QString &station, int code);
    void DataCollectorData(const QString &station, const QString &table);
    void collectData();
    void showPollError(const QString &reason);

    TServerConnection *ServerConnection;
    TVmrTimer *TimerCollect;
    std::unique_ptr<TIniFile> settings;
    QString FLgrName;
    bool mapIn = false;
    bool dataAdviseOpen = false;
    bool FPolling = false;
    quint32 FPollCount = 0;
    TTableDefState FTableDefState = tdLoading;
    bool closing = false;
    bool placed = false;
};
