#pragma once
// Page 1 of the generator's main window, "Sensors": the tree of sensor definition files that may
// be added to the current device (the datalogger or an attached device, chosen on the tabs above
// the tree), the grid of the sensors already on the program with their measurement names, and
// the comments and picture of the definition file in view. From here the user adds sensors (with
// repetitions, and attached devices with their first sensor), renames measurements in the grid,
// removes sensors and devices and deletes custom sensors.
#include <QHash>
#include <QPixmap>
#include <QStringList>
#include <QWidget>

#include <functional>

class QAction;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabBar;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TAttribute;
class TDevice;
class TMain;
class TMultiplexer;
class TSensor;

class TSensorsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit TSensorsScreen(TMain &main, QWidget *parent = nullptr);
    ~TSensorsScreen() override;

    // Rebuilds the tree for the current device: at once with force, else only when the device or
    // its exclusive sensors changed. The root says that the tree is being built until it is; the
    // build itself runs from the event loop in short steps, so that the window is painted first
    // and never held up by a folder of many files.
    void RefreshSensorTree(bool force);
    bool TreeBuildPending() const { return m_buildPending; }
    void SetCurrentDevice(TDevice *device);
    // The datalogger of the open program when no device was chosen; none without a program.
    TDevice *GetCurrentDevice() const;
    void ResetPage();
    void ArrangeControls();
    // Selects the first sensor row and edits it (after a program is opened).
    void EditFirstSensor();
    // The sensor added from the definition file to the current device, with its id; none (and 0)
    // when nothing was added.
    TSensor *AddSensorFile(const QString &fileName, int *sensorId = nullptr);
    // The tree's selected sensor, added to the current device; none when nothing was added.
    TSensor *AddSelectedSensor();
    void AddMultiplexer(const QString &name, int place = 0);
    // The definition file of the tree's selected sensor; empty for a folder.
    QString SelectedSensorFile() const;
    // Renames the measurement the grid shows for the attribute (a calculation line's first result)
    // as the grid's edit box does; false, after saying why, when another measurement holds the
    // name.
    bool RenameMeasurement(TAttribute *attribute, const QString &name);
    // The names in the grid, a name still being typed included, as the main window checks them.
    bool CheckNames();
    // The sensor (a group whole) or device of the grid's current row.
    void RemoveCurrentRow();
    void DeleteCustomSensor();
    // The tree's selected sensor is added in custom-sensor mode, where the editor saves it as a
    // user sensor file, and taken off again: the program keeps nothing of it.
    void CreateCustomSensor();
    // Set while "Create Custom Sensor" runs: the sensor editor then edits the definition too.
    bool InCustomSensorMode() const { return m_customSensorMode; }
    int ExclusiveSensorCount() const;
    bool CanAddSensor() const;

    // The sensor editor and the expressions screen; false when the user cancelled, which takes
    // a sensor just added off again. Until they are built they accept at once.
    std::function<bool(TSensor &)> EditSensorFields = [](TSensor &) { return true; };
    std::function<bool(TSensor &)> EditCalculations = [](TSensor &) { return true; };

    QLabel *LblAvailable;
    QTabBar *OutLineNoteBook;
    QTreeWidget *AvailableSensors;
    QPushButton *BtnAddSensor;
    QGroupBox *GrpSelected;
    QTableWidget *SourceGrid;
    QLineEdit *EditMeasurement;
    QPushButton *BtnAddDevice;
    QPushButton *BtnEdit;
    QPushButton *BtnRemove;
    QWidget *PnlBottom;
    QLabel *ImgSensor;
    QFrame *BevelImage;
    QPlainTextEdit *memoComments;
    QMenu *puGrid;
    QMenu *puEditSensor;
    QAction *miCreateUserSensor;
    QAction *miDeleteUserSensor;
    QAction *ActionAddSensor;
    QAction *ActionAddDevice;
    QAction *ActionEditSensor;
    QAction *ActionRemoveSensor;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // One step of the tree build under way; a later build's generation stops this one.
    void BuildSensorTree(int generation);
    void StopTreeBuild();
    void CollectSensorFiles(const QString &folder, const QString &extension);
    void FillSensorTree(const QString &rootText);
    bool IsSensorNode(const QTreeWidgetItem *node) const;
    void RefillGrid();
    void SelectSensorRow(const TSensor *sensor);
    void SelectDeviceRow(const TMultiplexer *device);
    void ShowFileInfo(const QString &file, const QString &imageFile);
    void ShowHints();
    void ShowSensorImage(const QString &path);
    void DrawSensorImage();
    void ShowSelectedInfo();
    void UpdateActions();
    // Add Device is offered where the datalogger may take a device of a model our definitions
    // hold; it looks again whenever the datalogger's tree is built anew.
    void OfferDevices(const TDevice &device);
    void UpdateTabs();
    void TabChanged(int index);
    void PlaceMeasurementEditor(int row);
    // The box over a name the left button was released on takes the keys, with the caret where
    // the click was: one click, and the user types the name.
    void EnterClickedName(const QPoint &at);
    // False when the name typed was refused: the box shows the name kept.
    bool CommitMeasurementEdit();
    // The calculations' rows show the results the calculations name now.
    void ShowCalculationResults();
    void RenameReferences(const QString &oldName, const QString &newName);
    // Renames the measurement the grid shows under that name for the attribute (a calculation
    // line has a row for each of its results); false, after saying why, when the name is taken.
    bool RenameShown(TAttribute *attribute, const QString &shown, const QString &name);
    // The name the grid shows in the row for its attribute.
    QString ShownName(int row) const;
    // The row whose measurement a rename typed in the row renames: a calculation converting a
    // measurement in place ("T = T * 1.8 + 32") shows the measurement's name, and renaming it
    // there renames the measurement, as its own row does, so that the calculation still
    // converts it.
    int RenamedRow(int row) const;
    // The names of the group's first sensor that its repetitions follow, by handle.
    static QHash<QString, QString> RepetitionNames(const TSensor &first);
    // The repetitions follow the names of the group's first sensor: all of them when just made
    // (no names before), else, for a name the edit changed, each the user never named or that
    // still holds the name the group gave it, where no other measurement holds the new one. The
    // references to a renamed repetition and the group's outputs, which name every sensor of it,
    // follow.
    void RenameRepetitions(TSensor &first, const QHash<QString, QString> *namesBefore);
    // The file's sensor, with reps - 1 repetitions after it, on the device; none when the first
    // could not be added or its editor was cancelled.
    TSensor *AddSensorGroup(TDevice &device, const QString &fileName, int reps);
    // An attached device not wired yet is wired by the sensor file's device wiring, then takes
    // the sensor; when the sensor cannot be added the wiring is undone.
    TSensor *AddSensorWithDevice(
        TMultiplexer &device, const QString &fileName, const QString &sensorName);
    void EditCurrentSensor();
    // The first sensor of the sensor's group, which edits and stores the group: the sensor itself
    // unless it is a repetition; none for a repetition whose first sensor is not on its device.
    static TSensor *GroupFirst(TSensor &sensor);
    void EditSensor(TSensor &sensor);
    void RemoveSensor(TSensor *sensor);
    void RemoveMultiplexer(TMultiplexer *device, TSensor *wiring);
    // Takes the device (none to free) out of the datalogger's list.
    void DropMultiplexer(TMultiplexer *device);
    TSensor *RowSensor(int row) const;
    void MarkModified();
    void RebuildAliases();

    TMain &m_main;
    // Which control holds the focus decides what the page shows and commits.
    QMetaObject::Connection m_focusWatch;
    TDevice *CurrentDevice = nullptr;
    QStringList Catalog;
    QString LastTreeDevice;
    int LastExclusiveCount = 0;
    bool TreeBuilt = false;
    bool m_buildPending = false;
    bool m_customSensorMode = false;
    int m_buildGeneration = 0;
    // The build under way: the definition files still to look at, for the device it began for.
    struct
    {
        QStringList files;
        qsizetype next = 0;
        const TDevice *device = nullptr;
        int kind = 0;
    } m_build;
    QString ShownFile;
    QPixmap SensorPicture;
};
