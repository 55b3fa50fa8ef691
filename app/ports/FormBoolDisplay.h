#pragma once
// The ports-and-flags window: the boolean control ports and flags of the current datalogger as
// a grid of lamps with labels. Each lamp shows the newest value of one boolean field, kept
// current by data advise and a poll of its table every second; a click writes the opposite value
// into the datalogger. The grid and its default fields follow the datalogger's model; labels,
// and for some models the fields themselves, are the user's and are kept in the datalogger's
// settings file.
#include "app/ports/BoolTable.h"
#include "controls/VmrForm.h"
#include "messaging/wire/TessaroDevice.h"

#include <memory>
#include <vector>

class QMenu;
class QPushButton;
class QTimer;
class TAddDialog;
class TBoolDisplay;
class TCollectAreaManager;
class TFastData;
class TIniFile;
class TServerConnection;
class TVmrMsg;

class TFormBoolDisplay : public TVmrForm
{
    Q_OBJECT
public:
    // How long a switch may wait for the server's answer.
    int ToggleLimitMs = 10000;
    // How long an unanswered poll holds the next poll of its table back.
    static constexpr int PollLimitMs = 10000;

    explicit TFormBoolDisplay(QWidget *parent = nullptr, bool showButton = false);
    ~TFormBoolDisplay() override;

    void Execute(const QString &station, TIniFile *settings);
    void SetServerConn(TServerConnection *connection);
    void SetPaused(bool paused);
    void SetCloneTables(bool clone);

    bool Paused() const { return FPaused; }
    bool CloneTables() const { return FCloneTables; }
    bool Showing() const { return FShowing; }
    QString CurrStation() const { return FCurrStation; }
    int NumRows() const { return FNumRows; }
    int NumCols() const { return FNumCols; }
    TBoolDisplay *Display(int row, int column) const;
    const std::vector<std::unique_ptr<TBoolTable>> &Tables() const { return DataTables; }

    // What the positions do through their owner.
    void FlagSelected(TBoolDisplay *display);
    void ToggleClick(TBoolDisplay *display);
    void LabelChanged(TBoolDisplay *display);
    void AddClick();
    void DeleteClick();
    void SelectForDrop(TBoolDisplay *display);

    QPushButton *AddButton;
    QPushButton *OptionsButton;
    QPushButton *HelpButton;
    QMenu *PopupMenu;
    QTimer *DataTimer;
    QTimer *StationDefinedTimer;
    QTimer *ToggleTimer;
    TFastData *FastData;
    TCollectAreaManager *caManager;
    TAddDialog *AddDialog;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    bool loadDefinitions();
    void stationDefinedTimerTimer();
    void configure();
    void resizeGrid(int rows, int columns);
    TBoolTable *findTable(const QString &name, bool create = false);
    void startCollection(TBoolTable &table);
    void stopCollection(TBoolTable &table);
    void freeTables();
    void dropUnusedTables();
    void dataTimerTimer();
    void dataCollected(const QString &station, const QString &table, quint32 count, TVmrMsg *msg);
    void collectionEnded(const QString &station, const QString &table);
    void areaCloned(const QString &station, const QString &area, const QString &clone, int code);
    void areaDeleted(const QString &station, const QString &area);
    void tableDefined(const QString &station, const QString &table);
    void tablePolled(const QString &table);
    void variableSet(int outcome);
    void toggleFailed(const QString &reason);
    void selection(const QString &table, const QStringList &fields);
    void optionsClick();
    void writeSettings();
    void closeDown();
    void updateCaption();
    bool userPlaced() const;
    template<typename F> void forEachDisplay(F f) const;

    std::vector<std::vector<TBoolDisplay *>> BoolDisplays;
    int FNumRows = 0;
    int FNumCols = 0;
    TDeviceTypeId currType = TDeviceTypeId(0);
    bool hasTableDefs = false;
    std::vector<std::unique_ptr<TBoolTable>> DataTables;
    TBoolDisplay *selectedBoolFlag = nullptr;
    QString FCurrStation;
    bool FCloneTables = false;
    bool FPaused = true;
    bool FShowing = false;
    bool stationDefined = false;
    QWidget *grid;
};
