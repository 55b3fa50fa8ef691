#pragma once
// Page 2 of the generator's main window, "Output": the program's output tables as tabs, the
// selected table's name or array ID, storage interval and units and, with "Advanced Outputs (all
// tables)", its advanced storage conditions; the grid of the program's measurements on the left,
// a column of processing buttons (one per usable output definition file) that store the selected
// measurements in the table, and the table's outputs with their labels and resolutions. The page
// keeps no table data of its own: a tab's fields are loaded from the program and committed back
// when the user leaves the tab or the page.
#include <QPoint>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabBar;
class QTableWidget;
class TAdvancedOutput;
class TAttribute;
class TDatalogger;
class TMain;
class TOutput;
class TOvcSimpleFieldX;
class TSensor;

class TOutputScreen : public QWidget
{
    Q_OBJECT
public:
    explicit TOutputScreen(TMain &main, QWidget *parent = nullptr);
    ~TOutputScreen() override;

    void SetDatalogger(TDatalogger *datalogger);
    // The datalogger set last, else the open program's.
    TDatalogger *GetDatalogger() const;
    void RefreshPage();
    void LoadTable();
    // Validates and stores the selected table; false keeps the user on it, after an error box.
    bool CommitTable();
    // 0, or the number of the message that refuses the table; lo and hi for 146 and 176.
    int ValidateTable(int &lo, int &hi);
    QString NextTableName() const;
    void AddTableTab(const QString &name);
    void RenumberTableTabs();
    // Asks first.
    void DeleteTable();
    void ArrangeControls();
    // The one-line form of a data event's description; empty for a new table's.
    static QString EventDescriptionText(const QString &description);
    int SelectedTable() const;
    // The selected table's advanced settings; none without a program or a table.
    TAdvancedOutput *SelectedAdvancedOutput() const;

    // Processing.
    void CreateOutputProcessingButtons();
    void UpdateProcessingButtons();
    void ProcessingClick(int tag);
    // An output of the file for the sensor's attribute in the table, allocated and labelled; the
    // first of a selection opens the editor. None when it could not be added or was cancelled.
    TOutput *AddOutput(const QString &fileName, int table, TDatalogger &datalogger, TSensor *sensor,
        TAttribute *attribute, bool first);
    static bool DeleteOutput(TSensor *sensor, TOutput *output);
    void EnforceOutputLimit(int before);
    void CommitOutputLabel();
    void EditOutput();
    void RemoveSelectedOutput();
    // Moves the output shown on the start row to the position of the one on the target row, as a
    // drop in the outputs grid does; false when the rules refuse the drop.
    bool MoveOutput(int startRow, int targetRow);

    // The sensor editor for an output, which the main window provides; false when the user
    // cancelled.
    std::function<bool(TOutput &)> EditOutputFields;

    QGroupBox *GrpSensors;
    QTableWidget *SourceGrid;
    QMenu *OutputOverride;
    QGroupBox *GrpOutputs;
    QLabel *ArrayIDOrTable;
    TOvcSimpleFieldX *ArrayID;
    TOvcSimpleFieldX *TableName;
    QLabel *StoreEvery;
    TOvcSimpleFieldX *StorageRate;
    QComboBox *StorageUnit;
    QCheckBox *PCCardCheckBox;
    QLabel *RecordCount;
    TOvcSimpleFieldX *RecordCountField;
    QLabel *AutoAllocate;
    QWidget *PnlOutputsGrid;
    QTableWidget *DestinationGrid;
    QLineEdit *EditOutputLabel;
    QComboBox *cbResolution;
    QTabBar *TableTabs;
    QCheckBox *AdvOutputsCheckBox;
    QPushButton *BtnAddTable;
    QPushButton *BtnDeleteTable;
    QPushButton *BtnEditOutput;
    QPushButton *BtnRemoveOutput;
    QAction *ActionAddTable;
    QAction *ActionDeleteTable;
    QAction *ActionEditOutput;
    QAction *ActionRemoveOutput;
    QLineEdit *Ghost;

    QWidget *AdvancedPanel;
    QLabel *RecordCount2;
    TOvcSimpleFieldX *RecordCountField2;
    QLabel *AutoAllocate2;
    QLabel *lblConditions;
    QPushButton *BtnSetOptions;
    QLabel *StoreBasedOn;
    QCheckBox *Ad_TimeCheckBox;
    TOvcSimpleFieldX *Ad_TimeValueField;
    QComboBox *Ad_TimeUnitsField;
    QLabel *IntoA;
    TOvcSimpleFieldX *Ad_TimeIntervalField;
    QLabel *TimeUnitsLabel;
    QCheckBox *Ad_FlagsPortsCheckBox;
    QComboBox *Ad_FlagsPortsField;
    QComboBox *Ad_HighLowField;
    QCheckBox *Ad_MeasurementCheckBox;
    QComboBox *Ad_MeasurementField;
    QComboBox *Ad_ConditionField;
    TOvcSimpleFieldX *Ad_InLocValueField;
    QCheckBox *cbDataEvent;
    QLabel *lblDescription;
    QPushButton *BtnSetDataEvent;

    QStringList ProcessingList;
    std::vector<QPushButton *> ProcessingButtons;

    // The action states, as the page's idle update sets them.
    void UpdateActions();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum Kind { ArrayBased, TableDriven, Tarbasic };
    Kind LoggerKind() const;
    // A Tarbasic datalogger with a card (any but the QL1 Series) stores to it and offers the
    // data event and table options.
    bool CardLogger() const;
    bool ProgramOpen() const;
    void CreateTableFrame();
    void CreateAdvancedPanel();
    void Connect();
    void MarkModified();
    void FillUnits();
    void FillComparisons();
    void TableTabsClick(int index);
    void NameChange(const QString &text);
    void StorageUnitChange();
    void UpdateIntervalLabel();
    void AdvOutputsCheckBoxClick();
    void ResetRecordCounts();
    void ShowStorageControls();
    void ShowAdvancedControls();
    void ArrangeAdvancedPanel();
    void PlaceAdvancedPanel();
    void PlaceOutputsGrid();
    void LoadAdvancedSettings();
    void FillMeasurementList(const QString &name);
    void UpdateConditionControls();
    void UpdatePCCardField();
    void ConditionClick();
    void BtnSetOptionsClick();
    void BtnSetDataEventClick();
    bool HasStorageCondition() const;
    void StoreTable(int table);
    void RefillOutputGrid();
    void PlaceOutputEditors(int row);
    void ResolutionSelect(int index);
    void SelectLastOutput();
    bool DropOutput(QMouseEvent *event);
    void ArmDrag(QMouseEvent *event);
    void DragMove(QMouseEvent *event);

    TMain &m_main;
    TDatalogger *m_datalogger = nullptr;
    bool LoadingTable = false;
    // Filling the fields from the program is no change of the user's.
    bool m_loading = false;
    int m_currentTab = -1;

    // The outputs grid's drag: armed on a press over an output, dragging past the threshold.
    bool m_dragArmed = false;
    bool m_dragging = false;
    QPoint m_dragStart;
    int m_dragRow = -1;
    TOutput *m_dragOutput = nullptr;
};
