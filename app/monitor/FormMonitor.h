#pragma once
// The "Monitor Data" page of the main window: a grid of live values of the fields the user picked
// from the connected datalogger. Values come through the server: a table-based datalogger's
// tables are cloned into temporary areas ("_Cloned") that the page polls at the update interval
// and watches by data advise; an array-based datalogger gets an input-locations area that follows
// the input-location cells, polled with "ports_and_flags". The layout is kept per datalogger.
//
// The main window initializes the page for a datalogger, starts and stops it as its tab is shown
// and left, and finalizes it when the connection ends; the page reports collection failures back
// through OnCollectEvent.
#include "controls/VmrForm.h"
#include "messaging/core/Observer.h"
#include "messaging/proxies/VmrEvent.h"
#include "messaging/wire/TessaroDevice.h"

#include <QHash>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <vector>

class QLabel;
class QMenu;
class QScrollArea;
class QSpinBox;
class QToolButton;
class TAddDialog;
class TCollectAreaManager;
class TDataCells;
class TDataCollector;
class TIniFile;
class TServerConnection;
class TTimedMessage;
class TViewValueDialog;
class TVmrIntervalPicker;

// One collect area of the datalogger and its clone.
struct TArea
{
    QString AreaName;
    // The clone in use; for an array-based datalogger the table itself.
    QString CloneName;
    // A clone was asked for, or data of it arrived.
    bool Cloned = false;
};

class TFormMonitor : public TVmrForm, public iObserver
{
    Q_OBJECT
public:
    // Kinds of OnCollectEvent.
    enum CollectEventKind { ceCollectFailed = 3, ceTableDefsInvalid = 4, cePollFailed = 5 };
    static constexpr int PageIndex = 1;
    static constexpr int MaxPollRetries = 3;
    // Clone requests the server turns away before the page gives up on that table.
    static constexpr int MaxCloneRepeats = 3;

    explicit TFormMonitor(QWidget *parent = nullptr);
    ~TFormMonitor() override;

    void Initialize(const QString &station, TDeviceTypeId deviceType, const QString &iniFileName,
        const QString &inLocsName);
    void finalize();
    void Start();
    void Stop();
    void SaveInifile();
    bool Monitoring() const { return FMonitoring; }
    const QString &InLocsName() const { return FInLocsName; }
    bool UpdatingTableDefs = false;
    // The program folder, where "DefaultFields.txt" may stand.
    QString ProgramFolder;
    // The window that the retry message disables while it shows.
    QWidget *MainWindow = nullptr;

    // sender, station, kind
    TVmrEvent<QObject *, const QString &, int> OnCollectEvent;

    void ObserverNotify(QObject *sender, int code, const QVariant &data) override;
    TMessageSet GetSubscribedMessages() const override;

    // Places the fields from the first cell (fromStart) or from the grid's current cell.
    void PasteSelection(const QString &table, const QStringList &fields, bool fromStart);
    void deleteAllSelected();
    void View1Click();

    TDataCells *DataCells;
    QScrollArea *ScrollBox;
    TServerConnection *ServerConnection;
    TDataCollector *DataCollector;
    TCollectAreaManager *CaManager;
    QTimer DataTimer;
    TTimedMessage *TimedMessage;
    TViewValueDialog *ViewValueDialog;
    TAddDialog *AddDialog;
    QToolButton *BtnAdd;
    QToolButton *BtnDelete;
    QToolButton *BtnPortFlag;
    QSpinBox *SpinEditPlaces;
    TVmrIntervalPicker *IntervalPicker;
    QMenu *PopupMenu;

    // Collect areas, data advises and polls as the page holds them now, for tests.
    QStringList DataAdviseAreas;
    QStringList PollingAreas;
    const TArea *getArea(const QString &name) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Settings and cells.
    void LoadIniFile();
    void loadIniDataCellWidths();
    void loadFirstLocs();
    void setDataCellInfo(int index, const QString &table, const QString &field);
    void DataCellsValueSet(int index, const QVariant &value);
    void DataCollectorVariableSet(const QString &station, const QString &table, int code);
    void IntervalPickerChange();
    void ScrollBoxResize();
    void BtnAddClick();
    void setButtonsEnabled(bool enabled);
    void showMessage(const QString &text);

    // Collection.
    TArea *area(const QString &name);
    void fillCollectAreaList();
    void AddAreaToList(const QString &name);
    QString getOriginalTableName(const QString &table) const;
    bool isAClone(const QString &area) const;
    bool IsTableSelected(const QString &table) const;
    void CollectSelection();
    void CollectTable(const QString &table);
    void CloneTable(const QString &table);
    void StartDataAdvise(const QString &table);
    void StartPolling();
    void PollArea(const QString &name);
    void StopCloning(const QString &name);
    void StopDataAdvise(const QString &table);
    void StopCollect(const QString &table);
    void ShowData(const QString &source, const QString &shown);
    void validateTable(const QString &table);
    void showNotAvailable(const QString &table);
    void ConfigureInputLocations();
    void showMissingInLocs(const QString &table);
    qint32 GetInlocId(const QString &name) const;
    void CollectInLocs();
    void updateInLocNames();
    bool arrayBased() const;
    bool forCurrent(const QString &station) const;

    void DataTimerTimer();
    void CaManagerAreaPolled(const QString &logger, const QString &area, qint32 code);
    void retryPoll(const QString &logger, const QString &area);
    void TimedMessageCollectRetryClose();
    void TimedMessageCollectRetryCancel();
    void CaManagerAreaCloned(
        const QString &logger, const QString &area, const QString &clone, qint32 code);
    void CaManagerAreaDeleted(const QString &logger, const QString &area);
    void CaManagerSettingsReceived(const QString &logger, const QString &area);
    void CaManagerSettingsSet(const QString &logger, const QString &area, qint32 id, qint32 code);
    void CaManagerInLocsCreated(const QString &logger, const QString &area, qint32 code);
    void DataCollectorStationDefined(const QString &station);
    void DataCollectorTableDefinitions(const QString &station, const QString &table, int code);
    void DataCollectorTableDeleted(const QString &station, const QString &table, int code);
    void DataCollectorData(const QString &station, const QString &table, int count);
    void DataCollectorDataAdviseFailed(const QString &station, const QString &table);
    void DataCollectorDataAdviseStopped(const QString &station, const QString &table);
    void trace(const QString &text) const;

    QString currLgr;
    TDeviceTypeId CurrLgrType = ldiNull;
    std::unique_ptr<TIniFile> iniFileLgr;
    QString FInLocsName;
    bool isCloning = false;
    bool FMonitoring = false;
    std::vector<std::unique_ptr<TArea>> CollectAreas;
    // Clone requests repeated per table after the server turned them away.
    QHash<QString, int> cloneRepeats;
    // The newest record of each advised table's last block.
    QHash<QString, int> newestRecord;
    bool inLocsCreated = false;
    bool inLocsSet = false;
    bool inLocsDefined = false;
    bool starting = true;
    int collectRetries = 0;
    QString retryTable;
    int viewIndex = -1;
    bool FirstLoad = true;
    bool dataCellsLoaded = false;
};
