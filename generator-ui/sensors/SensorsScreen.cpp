/*
 * Shows the sensors a device can take as a tree and the ones in the program as a grid, and carries
 * out adding, editing, renaming and removing them. The tree comes from definition files passed
 * through the session's filter in short queued steps; Catalog keeps the accepted entries, from
 * which a picked node is traced back to its file. CurrentDevice, chosen by the tabs, decides what
 * the tree offers and where a new sensor goes. The grid is refilled after changes to the program,
 * and its rows carry the objects they stand for. What is enabled and which comments are shown
 * depends on which control has the focus.
 */
#include "generator-ui/sensors/SensorsScreen.h"

#include "controls/ValueWithoutEvent.h"
#include "generator-ui/sensors/Kzsmux.h"
#include "generator-ui/sensors/MuxSelection.h"
#include "generator-ui/shell/GridCellDelegate.h"
#include "generator-ui/shell/GridHelpers.h"
#include "generator-ui/shell/InitGrids.h"
#include "generator-ui/shell/Main.h"
#include "generator-ui/shell/MainNameCheck.h"
#include "generator-ui/wiring/FormWiring.h"
#include "model/Kzmisc.h"
#include "model/Kzmsg.h"
#include "model/devices/Datalogger.h"
#include "model/devices/KzInLocCollection.h"
#include "model/devices/Kzinlocs.h"
#include "model/devices/Multiplexer.h"
#include "model/measurements/ArrayAttribute.h"
#include "model/measurements/ResultLocations.h"
#include "model/measurements/Sensor.h"
#include "model/measurements/SensorAdding.h"
#include "model/program/Program.h"
#include "model/scriptapi/KzPlugin.h"
#include "model/scriptapi/KzSession.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTableWidget>
#include <QTreeWidget>

#include <algorithm>

namespace {

constexpr int folderImage = 0;
constexpr int sensorImage = 1;
// Red marks rows of a multiplexer or of the sensor that wires one to the datalogger; blue marks
// sensors measured through a multiplexer.
const QColor deviceColour(255, 0, 0);
const QColor attachedColour(0, 0, 255);

// The values are handed to FilterDefinitionFile as numbers, so they cannot be renumbered freely.
enum TreeKind { NoKind = 0, DataloggerKind = 1, UnwiredDeviceKind = 2, WiredDeviceKind = 3 };

// A null device gives NoKind, since dynamic_cast of null yields null. A multiplexer's kind changes
// once it is connected, although its name stays the same.
int kindOf(const TDevice *device)
{
    if (dynamic_cast<const TDatalogger *>(device))
        return DataloggerKind;
    if (const auto *mux = dynamic_cast<const TMultiplexer *>(device))
        return mux->Connected ? WiredDeviceKind : UnwiredDeviceKind;
    return NoKind;
}

// The text up to the first "\" (or, without one, up to the first "~"), cut off the path with its
// delimiter; empty when neither is left.
QString nextPathSegment(QString &path)
{
    // "Temp\Air~A.KZS" gives "Temp", then "Air"; the remaining "A.KZS" has no delimiter and gives
    // an empty text. The file name therefore does not become a tree node.
    qsizetype end = path.indexOf(QLatin1Char('\\'));
    if (end < 0)
        end = path.indexOf(QLatin1Char('~'));
    if (end < 0)
        return {};
    const QString segment = path.left(end);
    path.remove(0, end + 1);
    return segment;
}

// "Sensors" before everything else; otherwise by ordinal, case-sensitive text.
bool sortsBefore(const QTreeWidgetItem *a, const QTreeWidgetItem *b)
{
    const auto isSensors = [](const QTreeWidgetItem *node) {
        return node->text(0).compare(QLatin1String("Sensors"), Qt::CaseInsensitive) == 0;
    };
    // Decides only when exactly one of the two is "Sensors". If both are or neither is, the texts
    // are compared, which keeps the order consistent for the sort.
    if (isSensors(a) != isSensors(b))
        return isSensors(a);
    return a->text(0) < b->text(0);
}

// The children are detached, sorted and given back at each level, so ownership leaves the node
// only for the length of the sort. Done before the root joins the view.
void sortTree(QTreeWidgetItem *node)
{
    QList<QTreeWidgetItem *> children = node->takeChildren();
    std::stable_sort(children.begin(), children.end(), sortsBefore);
    node->addChildren(children);
    for (QTreeWidgetItem *child : std::as_const(children))
        sortTree(child);
}

QIcon treeIcon(int image)
{
    return QApplication::style()->standardIcon(
        image == folderImage ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
}

} // namespace

// Builds the controls without a layout; ArrangeControls places them by hand whenever the page is
// shown or resized. The actions hold the enabled state, and the buttons follow them.
TSensorsScreen::TSensorsScreen(TMain &main, QWidget *parent)
    : QWidget(parent)
    , LblAvailable(new QLabel(QStringLiteral("Available Sensors"), this))
    , OutLineNoteBook(new QTabBar(this))
    , AvailableSensors(new QTreeWidget(this))
    , BtnAddSensor(new QPushButton(QStringLiteral("->"), this))
    , GrpSelected(new QGroupBox(QStringLiteral("Selected"), this))
    , SourceGrid(new QTableWidget(1, 2, GrpSelected))
    , EditMeasurement(new QLineEdit(GrpSelected))
    , BtnAddDevice(new QPushButton(QStringLiteral("Add Device"), this))
    , BtnEdit(new QPushButton(QStringLiteral("Edit"), this))
    , BtnRemove(new QPushButton(QStringLiteral("Remove"), this))
    , PnlBottom(new QWidget(this))
    , ImgSensor(new QLabel(PnlBottom))
    , BevelImage(new QFrame(PnlBottom))
    , memoComments(new QPlainTextEdit(PnlBottom))
    , puGrid(new QMenu(this))
    , puEditSensor(new QMenu(this))
    , m_main(main)
{
    setObjectName(QStringLiteral("SensorsScreen"));
    setWindowTitle(QStringLiteral("Sensors"));
    OutLineNoteBook->setObjectName(QStringLiteral("OutLineNoteBook"));
    OutLineNoteBook->setExpanding(false);
    AvailableSensors->setObjectName(QStringLiteral("AvailableSensors"));
    AvailableSensors->setHeaderHidden(true);
    AvailableSensors->setEditTriggers(QAbstractItemView::NoEditTriggers);
    AvailableSensors->setRootIsDecorated(false);
    AvailableSensors->installEventFilter(this);
    SourceGrid->setObjectName(QStringLiteral("SourceGrid"));
    SourceGrid->setHorizontalHeaderLabels(
        {QStringLiteral("Sensors"), QStringLiteral("Measurements")});
    SourceGrid->verticalHeader()->hide();
    SourceGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    SourceGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    SourceGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SourceGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SourceGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SourceGrid->setItemDelegate(new TGridCellDelegate(SourceGrid, EditMeasurement));
    SourceGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    SourceGrid->installEventFilter(this);
    SourceGrid->viewport()->installEventFilter(this);
    EditMeasurement->setObjectName(QStringLiteral("EditMeasurement"));
    EditMeasurement->installEventFilter(this);
    EditMeasurement->hide();
    BtnAddSensor->setObjectName(QStringLiteral("BtnAddSensor"));
    BtnAddSensor->setToolTip(QStringLiteral("Add Sensor"));
    BtnAddDevice->setObjectName(QStringLiteral("BtnAddDevice"));
    BtnAddDevice->setToolTip(QStringLiteral("Add Device to Datalogger"));
    BtnAddDevice->hide();
    BtnEdit->setObjectName(QStringLiteral("BtnEdit"));
    BtnEdit->setToolTip(QStringLiteral("Edit Sensor"));
    BtnRemove->setObjectName(QStringLiteral("BtnRemove"));
    BtnRemove->setToolTip(QStringLiteral("Remove Sensor"));
    PnlBottom->setObjectName(QStringLiteral("PnlBottom"));
    ImgSensor->setObjectName(QStringLiteral("ImgSensor"));
    ImgSensor->setAlignment(Qt::AlignCenter);
    ImgSensor->hide();
    BevelImage->setObjectName(QStringLiteral("BevelImage"));
    BevelImage->setFrameShape(QFrame::VLine);
    BevelImage->setFrameShadow(QFrame::Sunken);
    BevelImage->hide();
    memoComments->setObjectName(QStringLiteral("memoComments"));
    memoComments->setReadOnly(true);

    ActionAddSensor = new QAction(QStringLiteral("Add Sensor"), this);
    ActionAddDevice = new QAction(QStringLiteral("Add Device"), this);
    ActionEditSensor = new QAction(QStringLiteral("Edit"), this);
    ActionRemoveSensor = new QAction(QStringLiteral("Remove"), this);
    puGrid->addAction(ActionEditSensor);
    puGrid->addAction(ActionRemoveSensor);
    miCreateUserSensor = puEditSensor->addAction(QStringLiteral("Create Custom Sensor"));
    miDeleteUserSensor = puEditSensor->addAction(QStringLiteral("Delete Sensor"));
    connect(ActionAddSensor, &QAction::triggered, this, &TSensorsScreen::AddSelectedSensor);
    connect(ActionAddDevice, &QAction::triggered, this, [this] {
        // Execute returns an empty name when the dialog is cancelled, and AddMultiplexer does
        // nothing with that.
        if (TKzSession::Instance().IsProgramOpen())
            AddMultiplexer(
                TMuxSelection(&m_main).Execute(*TKzSession::Instance().CurrentDatalogger));
    });
    connect(ActionEditSensor, &QAction::triggered, this, &TSensorsScreen::EditCurrentSensor);
    connect(ActionRemoveSensor, &QAction::triggered, this, &TSensorsScreen::RemoveCurrentRow);
    connect(miCreateUserSensor, &QAction::triggered, this, &TSensorsScreen::CreateCustomSensor);
    connect(miDeleteUserSensor, &QAction::triggered, this, &TSensorsScreen::DeleteCustomSensor);
    // Ties a button to an action both ways: a click triggers the action, and a change of the
    // action updates the button. Code elsewhere therefore sets only the action's state.
    const auto follow = [](QPushButton *button, QAction *action) {
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::changed, button,
            [button, action] { button->setEnabled(action->isEnabled()); });
    };
    follow(BtnAddSensor, ActionAddSensor);
    follow(BtnAddDevice, ActionAddDevice);
    follow(BtnEdit, ActionEditSensor);
    follow(BtnRemove, ActionRemoveSensor);
    ActionEditSensor->setEnabled(false);
    ActionRemoveSensor->setEnabled(false);
    BtnEdit->setEnabled(false);
    BtnRemove->setEnabled(false);

    connect(AvailableSensors, &QTreeWidget::currentItemChanged, this, [this] {
        ShowSelectedInfo();
        UpdateActions();
    });
    connect(AvailableSensors, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *node) {
        if (IsSensorNode(node) && ActionAddSensor->isEnabled())
            AddSelectedSensor();
    });
    AvailableSensors->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(AvailableSensors, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QTreeWidgetItem *node = AvailableSensors->itemAt(at);
        if (!node)
            return;
        // Selecting the node first makes SelectedSensorFile, used below and by the menu's
        // commands, refer to the node under the pointer.
        AvailableSensors->setCurrentItem(node);
        if (!TKzSession::Instance().AllowSensorEditing || !IsSensorNode(node))
            return;
        // Only the user's own sensor files may be deleted here.
        const bool userFile = Kzmisc::IsUserSensorFile(SelectedSensorFile());
        miCreateUserSensor->setText(userFile ? QStringLiteral("Edit/Create Custom Sensor")
                                             : QStringLiteral("Create Custom Sensor"));
        miDeleteUserSensor->setVisible(userFile);
        puEditSensor->exec(AvailableSensors->viewport()->mapToGlobal(at));
    });
    // The name box floats over the grid, so it has to be placed again for each new row. The same
    // goes for scrolling, connected further down.
    connect(SourceGrid, &QTableWidget::currentCellChanged, this, [this](int row) {
        PlaceMeasurementEditor(row);
        ShowSelectedInfo();
        UpdateActions();
    });
    connect(SourceGrid, &QTableWidget::cellDoubleClicked, this, [this] {
        if (ActionEditSensor->isEnabled())
            EditCurrentSensor();
    });
    connect(SourceGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        const int row = SourceGrid->rowAt(at.y());
        if (row >= 0)
            SourceGrid->setCurrentCell(row, std::max(0, SourceGrid->columnAt(at.x())));
        puGrid->exec(SourceGrid->viewport()->mapToGlobal(at));
    });
    connect(SourceGrid->verticalScrollBar(), &QScrollBar::valueChanged, this,
        [this] { PlaceMeasurementEditor(SourceGrid->currentRow()); });
    Kzmisc::FilterNameTyping(EditMeasurement);
    connect(OutLineNoteBook, &QTabBar::currentChanged, this, &TSensorsScreen::TabChanged);
    // Leaving the name box commits the typed name, whichever way the focus goes. The connection is
    // kept because the destructor has to end it early.
    m_focusWatch
        = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
              // The box can also lose the focus while a program is closing, and there is then
              // nothing to rename in.
              if (old == EditMeasurement && TKzSession::Instance().IsProgramOpen())
                  CommitMeasurementEdit();
              if (now == EditMeasurement || old == EditMeasurement)
                  SourceGrid->viewport()->update();
              ShowSelectedInfo();
              UpdateActions();
          });

    CurrentDevice = TKzSession::Instance().CurrentDatalogger;
    ShowHints();
    UpdateActions();
}

TSensorsScreen::~TSensorsScreen()
{
    // The controls go after this body, and the one holding the focus gives it up as it goes: the
    // focus watch, which Qt would end only after all of them, looked then at a page half gone and
    // at controls already freed, which crashed the closing window now and then.
    disconnect(m_focusWatch);
    // Returns the wait cursor if a build is still pending; the override would otherwise outlive
    // the page.
    StopTreeBuild();
}

TDevice *TSensorsScreen::GetCurrentDevice() const
{
    if (CurrentDevice)
        return CurrentDevice;
    return TKzSession::Instance().CurrentDatalogger;
}

// Counts on the datalogger only: with a multiplexer current the cast fails and the answer is 0.
int TSensorsScreen::ExclusiveSensorCount() const
{
    const auto *datalogger = dynamic_cast<const TDatalogger *>(GetCurrentDevice());
    if (!datalogger)
        return 0;
    return int(std::count_if(datalogger->Sensors.begin(), datalogger->Sensors.end(),
        [](const std::unique_ptr<TSensor> &sensor) { return sensor->Exclusive; }));
}

// One exclusive sensor on the datalogger blocks further adding while the datalogger is current.
// BuildSensorTree empties the offer in the same case.
bool TSensorsScreen::CanAddSensor() const
{
    return IsSensorNode(AvailableSensors->currentItem()) && ExclusiveSensorCount() == 0;
}

// A sensor is a leaf below the root. The root has no parent and so does not count even when it is
// empty, and a folder has children because it exists only as part of some sensor's path.
bool TSensorsScreen::IsSensorNode(const QTreeWidgetItem *node) const
{
    return node && node->parent() && node->childCount() == 0;
}

// Starts a new build of the tree and returns before it is done; BuildSensorTree goes on from the
// event loop. Without force, a tree already built is kept while the device name and the exclusive
// count are the same. A change that leaves both alone, such as a new sensor file or a device
// becoming wired, needs force.
void TSensorsScreen::RefreshSensorTree(bool force)
{
    TDevice *device = GetCurrentDevice();
    if (!TKzSession::Instance().IsProgramOpen() || !device) {
        StopTreeBuild();
        AvailableSensors->clear();
        BtnAddDevice->hide();
        return;
    }
    if (kindOf(device) == NoKind)
        return;
    if (!force && TreeBuilt && ExclusiveSensorCount() == LastExclusiveCount
        && device->Name.compare(LastTreeDevice, Qt::CaseInsensitive) == 0)
        return;
    AvailableSensors->clear();
    // Stands in the tree until FillSensorTree replaces it. Having no parent, it cannot be taken
    // for a sensor.
    new QTreeWidgetItem(AvailableSensors, {kzmsg::LoadMessage(170)});
    OfferDevices(*device);
    LastTreeDevice = device->Name;
    TreeBuilt = true;
    LastExclusiveCount = ExclusiveSensorCount();
    Catalog.clear();
    // The progress starts over with the device and its kind noted, so that a later step can tell
    // whether either has changed.
    m_build = {};
    m_build.device = device;
    m_build.kind = kindOf(device);
    CollectSensorFiles(TKzSession::Instance().ProgramFolder(), QStringLiteral(".KZS"));
    CollectSensorFiles(Kzmisc::UserSensorFolder(), QStringLiteral(".KZU"));
    // The override cursor is a stack in Qt. A refresh during a pending build must not push a
    // second one, because StopTreeBuild pops just one.
    if (!m_buildPending) {
        m_buildPending = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    // The root's text is painted first; each later step looks at the files for a short while and
    // lets the window go on, so that a folder of many files never holds it up.
    QMetaObject::invokeMethod(
        this, [this, generation = ++m_buildGeneration] { BuildSensorTree(generation); },
        Qt::QueuedConnection);
}

// Leaves the button as it is for a multiplexer; UpdateActions disables it there instead.
void TSensorsScreen::OfferDevices(const TDevice &device)
{
    const auto *datalogger = dynamic_cast<const TDatalogger *>(&device);
    if (!datalogger)
        return;
    const bool offered = !TMuxSelection::OfferedDevices(*datalogger).isEmpty();
    // Offered and not hidden, or not offered and hidden, is already right, and in both cases the
    // two values differ. isHidden is asked because isVisible would also be false while the page
    // itself is not shown.
    if (offered != BtnAddDevice->isHidden())
        return;
    BtnAddDevice->setVisible(offered);
    ArrangeControls();
}

// Raising the generation makes steps still queued return at once when they run. May be called with
// no build pending: the cursor is then left alone.
void TSensorsScreen::StopTreeBuild()
{
    ++m_buildGeneration;
    if (!m_buildPending)
        return;
    m_buildPending = false;
    QApplication::restoreOverrideCursor();
}

// Does one time slice of the build and queues itself again until the files are used up, then fills
// the tree. The generation it was queued with tells it whether a newer build or a stop has
// overtaken it.
void TSensorsScreen::BuildSensorTree(int generation)
{
    if (generation != m_buildGeneration)
        return;
    TDevice *device = GetCurrentDevice();
    // Events are handled between the slices, so the program may have closed, or the device may
    // have been switched or wired, since the last one.
    if (!TKzSession::Instance().IsProgramOpen() || device != m_build.device
        || kindOf(device) != m_build.kind) {
        // The device changed under the build: it starts again for the current one.
        StopTreeBuild();
        RefreshSensorTree(true);
        return;
    }
    constexpr int sliceMs = 10;
    QElapsedTimer slice;
    slice.start();
    const QString datalogger = TKzSession::Instance().CurrentDatalogger->Name;
    const bool onDevice = m_build.kind != DataloggerKind;
    // The clock is read between files, so one slow file can overrun the slice. The index moves on
    // as the file is taken, so a rejected file is not looked at again.
    while (m_build.next < m_build.files.size() && slice.elapsed() < sliceMs) {
        const QString &file = m_build.files[m_build.next++];
        QString path;
        if (TKzSession::Instance().FilterDefinitionFile(datalogger,
                onDevice ? device->Name : QString(), file, m_build.kind,
                onDevice ? device->Filename : QString(), path)
                != 0
            || path.isEmpty())
            continue;
        // Long names are written with a leading "\" as well as without: the tree takes both.
        while (path.contains(QLatin1String("\\\\")))
            path.replace(QLatin1String("\\\\"), QLatin1String("\\"));
        // An entry is the tree path, "~" and the bare file name, as in "Temp\Air~A.KZS".
        // FillSensorTree and SelectedSensorFile both rely on this form.
        Catalog.append(path + QLatin1Char('~') + QFileInfo(file).fileName());
    }
    if (m_build.next < m_build.files.size()) {
        QMetaObject::invokeMethod(
            this, [this, generation] { BuildSensorTree(generation); }, Qt::QueuedConnection);
        return;
    }
    QString root;
    if (m_build.kind == DataloggerKind)
        root = TKzSession::Instance().CurrentDatalogger->DisplayName;
    else
        root = device->Name;
    if (m_build.kind == WiredDeviceKind && TKzSession::Instance().DebugMode())
        root += QLatin1Char('/') + device->Filename;
    // With an exclusive sensor on the datalogger there is nothing to add: the catalogue is emptied
    // and the root carries a message instead of the device's name.
    if (LastExclusiveCount > 0) {
        Catalog.clear();
        root = kzmsg::LoadMessage(89);
    }
    FillSensorTree(root);
    QTreeWidgetItem *top = AvailableSensors->topLevelItem(0);
    // For the datalogger the root and its direct children are opened and deeper folders stay
    // closed; for a multiplexer the whole tree is opened.
    if (m_build.kind == DataloggerKind) {
        top->setExpanded(true);
        for (int child = 0; child < top->childCount(); ++child)
            top->child(child)->setExpanded(true);
    } else {
        AvailableSensors->expandAll();
    }
    AvailableSensors->setCurrentItem(top);
    ValueWithoutEvent::setFocusToControl(AvailableSensors);
    // The finished build is forgotten before StopTreeBuild returns the cursor. Its file list and
    // device pointer are not needed again.
    m_build = {};
    StopTreeBuild();
    UpdateActions();
}

// Appends to the build's list, so the order of the calls counts: the program folder's files come
// before the user's. An empty or missing folder adds nothing.
void TSensorsScreen::CollectSensorFiles(const QString &folder, const QString &extension)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    const QDir directory(folder);
    for (const QString &file : directory.entryList(
             {QLatin1Char('*') + extension}, QDir::Files, QDir::Name | QDir::IgnoreCase))
        m_build.files.append(directory.filePath(file));
}

void TSensorsScreen::FillSensorTree(const QString &rootText)
{
    AvailableSensors->clear();
    // Built apart from the view and handed over whole: a view told of every node as it comes
    // takes far longer over a large catalogue.
    const QIcon folder = treeIcon(folderImage);
    const QIcon sensor = treeIcon(sensorImage);
    auto *root = new QTreeWidgetItem(QStringList {rootText});
    root->setIcon(0, folder);
    for (const QString &entry : std::as_const(Catalog)) {
        QString rest = entry;
        QTreeWidgetItem *node = root;
        for (QString segment = nextPathSegment(rest); !segment.isEmpty();
             segment = nextPathSegment(rest)) {
            QTreeWidgetItem *child = nullptr;
            // A segment joins an existing child whatever its letter case, and the first spelling
            // met stays as the node's text. A new node is made only when no child matches.
            for (int at = 0; at < node->childCount() && !child; ++at) {
                if (node->child(at)->text(0).compare(segment, Qt::CaseInsensitive) == 0)
                    child = node->child(at);
            }
            if (!child) {
                child = new QTreeWidgetItem(node, {segment});
                child->setIcon(0, folder);
            }
            node = child;
        }
        // The node where the path ends is the sensor. An entry without a path ends at the root,
        // which keeps its folder icon.
        if (node != root)
            node->setIcon(0, sensor);
    }
    sortTree(root);
    AvailableSensors->addTopLevelItem(root);
}

// Rebuilds the path by climbing from the current node and leaving out the root, then looks it up
// in Catalog. For "Air" under "Temp" it searches "Temp\Air" and, on finding "Temp\Air~A.KZS",
// returns the full path of A.KZS. If several entries share a path, the first counts. Empty when no
// sensor node is current.
QString TSensorsScreen::SelectedSensorFile() const
{
    const QTreeWidgetItem *node = AvailableSensors->currentItem();
    if (!IsSensorNode(node))
        return {};
    QStringList parts;
    for (; node->parent(); node = node->parent())
        parts.prepend(node->text(0));
    const QString path = parts.join(QLatin1Char('\\'));
    for (const QString &entry : Catalog) {
        if (entry.section(QLatin1Char('~'), 0, 0) == path)
            return Kzmisc::DataFilePath(entry.section(QLatin1Char('~'), -1));
    }
    return {};
}

void TSensorsScreen::ShowHints()
{
    ImgSensor->hide();
    BevelImage->hide();
    // Forgetting the file lets ShowFileInfo show the same one again when the user comes back to
    // it.
    ShownFile.clear();
    const QString hints = kzmsg::LoadMessage(156) + QLatin1Char('\n') + kzmsg::LoadMessage(157);
    // The same text is not set again, because setting it would reset the memo's scroll position
    // and selection.
    if (memoComments->toPlainText() != hints)
        memoComments->setPlainText(hints);
    AvailableSensors->setToolTip(QString());
}

void TSensorsScreen::ShowFileInfo(const QString &file, const QString &imageFile)
{
    // Focus and selection changes call this often; the file already on show is not read again.
    // ShownFile must therefore be cleared wherever the memo is emptied or given other text.
    if (file.compare(ShownFile, Qt::CaseInsensitive) == 0)
        return;
    memoComments->setPlainText(
        TKzSession::Instance().ReadFileComments(file).join(QLatin1Char('\n')));
    ShowSensorImage(imageFile);
    ShownFile = file;
    if (TKzSession::Instance().DebugMode())
        AvailableSensors->setToolTip(QFileInfo(file).fileName());
}

// Follows the focus: the tree's node while the tree has it, the grid's row while the grid has it.
// With the focus elsewhere, as on a button or in the name box, the last display stays.
void TSensorsScreen::ShowSelectedInfo()
{
    if (AvailableSensors->hasFocus()) {
        if (!IsSensorNode(AvailableSensors->currentItem())) {
            ShowHints();
            return;
        }
        const QString file = SelectedSensorFile();
        if (file.isEmpty())
            return;
        const QString section = Kzmisc::HeaderSectionOf(file);
        ShowFileInfo(file,
            Kzmisc::ImageFilePath(
                file, TIniFile(file).readString(section, QStringLiteral("ImageFile"))));
        return;
    }
    if (!SourceGrid->hasFocus())
        return;
    const int row = SourceGrid->currentRow();
    // Only the first column stands for the sensor. In the measurement column, or on a row without
    // a sensor, the comments are cleared.
    TSensor *sensor = SourceGrid->currentColumn() == 0 ? RowSensor(row) : nullptr;
    if (!sensor) {
        memoComments->clear();
        ShownFile.clear();
        return;
    }
    ShowFileInfo(Kzmisc::DataFilePath(sensor->FileName),
        Kzmisc::ImageFilePath(sensor->FileName, sensor->ImageFilename));
}

void TSensorsScreen::ShowSensorImage(const QString &path)
{
    // The old picture goes first, so a failed load leaves none. The label is shown only after a
    // successful load, and DrawSensorImage depends on that when it divides by the picture's size.
    SensorPicture = QPixmap();
    if (path.isEmpty() || !QFileInfo(path).isFile() || !SensorPicture.load(path)) {
        ImgSensor->hide();
        BevelImage->hide();
    } else {
        ImgSensor->show();
        BevelImage->show();
    }
    DrawSensorImage();
}

// Gives the picture the left part of the panel and the comments the rest. In a panel of 900 by 120
// the box is 200 by 120. A picture of 400 by 300 is scaled by 0.4 to 160 by 120, the line stands
// at 205, and the comments start at 212. Without a picture they start at 0.
void TSensorsScreen::DrawSensorImage()
{
    const QSize panel = PnlBottom->size();
    int left = 0;
    // Asks whether the label would show inside the panel, which also holds while the page itself
    // is hidden.
    if (ImgSensor->isVisibleTo(PnlBottom)) {
        const QSize box(panel.width() / 9 * 2, panel.height());
        ImgSensor->setGeometry(QRect(QPoint(0, 0), box));
        // Shrunk to fit, never enlarged, centred.
        const double scale = std::min({1.0, double(box.width()) / SensorPicture.width(),
            double(box.height()) / SensorPicture.height()});
        ImgSensor->setPixmap(SensorPicture.scaled(
            QSize(qRound(SensorPicture.width() * scale), qRound(SensorPicture.height() * scale)),
            Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        BevelImage->setGeometry(box.width() + 5, 0, 2, box.height());
        left = BevelImage->geometry().right() + 1 + 5;
    }
    memoComments->setGeometry(left, 0, panel.width() - left, panel.height());
}

TSensor *TSensorsScreen::RowSensor(int row) const
{
    return row < 0 ? nullptr : kzInitGrids::ObjectAs<TSensor>(SourceGrid, row, 0);
}

// Fills the grid anew from the program and colours the rows. The current row is not restored here,
// so callers that want it kept set it afterwards.
void TSensorsScreen::RefillGrid()
{
    kzInitGrids::FillSensorGrid(SourceGrid);
    for (int row = 0; row < SourceGrid->rowCount(); ++row) {
        QColor colour(Qt::black);
        if (kzInitGrids::ObjectAs<TMultiplexer>(SourceGrid, row, 0)) {
            colour = deviceColour;
        } else if (const TSensor *sensor = RowSensor(row)) {
            if (sensor->MuxToLogger)
                colour = deviceColour;
            else if (dynamic_cast<const TMultiplexer *>(sensor->Device))
                colour = attachedColour;
        }
        // Cells left empty by the fill get an item too. CommitMeasurementEdit and others use the
        // item of a cell without testing for null.
        for (int column = 0; column < SourceGrid->columnCount(); ++column) {
            if (QTableWidgetItem *item = SourceGrid->item(row, column))
                item->setForeground(colour);
            else
                SourceGrid->setItem(row, column, new QTableWidgetItem);
            SourceGrid->item(row, column)->setForeground(colour);
        }
    }
    SourceGrid->setColumnWidth(0, SourceGrid->viewport()->width() / 2);
    SourceGrid->horizontalHeader()->setStretchLastSection(true);
}

// A null sensor, as after a cancelled add, leaves the current row alone.
void TSensorsScreen::SelectSensorRow(const TSensor *sensor)
{
    for (int row = 0; sensor && row < SourceGrid->rowCount(); ++row) {
        if (RowSensor(row) == sensor) {
            SourceGrid->setCurrentCell(row, 0);
            return;
        }
    }
}

// A device may have a row of its own or be represented by the sensor that wires it to the
// datalogger; either one counts as its row.
void TSensorsScreen::SelectDeviceRow(const TMultiplexer *device)
{
    for (int row = 0; row < SourceGrid->rowCount(); ++row) {
        const TSensor *sensor = RowSensor(row);
        if (kzInitGrids::ObjectAs<TMultiplexer>(SourceGrid, row, 0) == device
            || (sensor && sensor->MuxToLogger && sensor->Device == device)) {
            SourceGrid->setCurrentCell(row, 0);
            return;
        }
    }
}

// Brings grid, tabs and actions in line with the session, and with no program open also empties
// the tree. It does not build a new tree: callers follow up with RefreshSensorTree.
void TSensorsScreen::ResetPage()
{
    const bool hadTabs = OutLineNoteBook->count() > 0;
    ImgSensor->hide();
    BevelImage->hide();
    memoComments->clear();
    ShownFile.clear();
    RefillGrid();
    if (!TKzSession::Instance().IsProgramOpen() || !GetCurrentDevice()) {
        // The tree shown is gone, so the next program's is built whatever its device.
        StopTreeBuild();
        TreeBuilt = false;
        AvailableSensors->clear();
        while (OutLineNoteBook->count() > 0)
            OutLineNoteBook->removeTab(0);
    } else {
        UpdateTabs();
    }
    // The tree stands below the tab row while it has tabs; the page may have been laid out
    // without them while one program closed and the next opened.
    if (hadTabs != (OutLineNoteBook->count() > 0))
        ArrangeControls();
    Kzmisc::FitGridHeight(SourceGrid, GrpSelected->contentsRect().height() - 8);
    UpdateActions();
}

// Null, or no open program, clears the choice, and GetCurrentDevice then falls back on the
// datalogger. The pointer is set before ResetPage, which reads it to pick the tab.
void TSensorsScreen::SetCurrentDevice(TDevice *device)
{
    if (!device || !TKzSession::Instance().IsProgramOpen())
        CurrentDevice = nullptr;
    else
        CurrentDevice = device;
    m_main.FormWiring->ShowDevice(CurrentDevice);
    ResetPage();
    m_main.ShowDeviceCaption(GetCurrentDevice());
}

// The first tab is the datalogger, and tab n after it is Multiplexers[n - 1]. TabChanged finds the
// device by that position, so the order has to match.
void TSensorsScreen::UpdateTabs()
{
    const TDatalogger *datalogger = TKzSession::Instance().CurrentDatalogger;
    if (!datalogger)
        return;
    QStringList texts {datalogger->DisplayName};
    int selected = 0;
    for (const std::unique_ptr<TMultiplexer> &device : datalogger->Multiplexers) {
        QString text = device->Name;
        // An instance number of 1 or more is put in front: instance 2 of "Mux" reads "2  Mux".
        if (device->InstanceNumber >= 1)
            text.prepend(QString::number(device->InstanceNumber) + QStringLiteral("  "));
        texts << text;
        if (CurrentDevice && device->Name.compare(CurrentDevice->Name, Qt::CaseInsensitive) == 0)
            selected = int(texts.size()) - 1;
    }
    if (CurrentDevice == datalogger)
        selected = 0;
    QStringList shown;
    for (int tab = 0; tab < OutLineNoteBook->count(); ++tab)
        shown << OutLineNoteBook->tabText(tab);
    // Without the blocker, removing, adding and selecting tabs would call TabChanged, which
    // switches the device and comes back here through ResetPage.
    const QSignalBlocker quiet(OutLineNoteBook);
    if (shown != texts) {
        while (OutLineNoteBook->count() > 0)
            OutLineNoteBook->removeTab(0);
        for (const QString &text : std::as_const(texts))
            OutLineNoteBook->addTab(text);
    }
    OutLineNoteBook->setCurrentIndex(selected);
}

void TSensorsScreen::TabChanged(int index)
{
    TDatalogger *datalogger = TKzSession::Instance().CurrentDatalogger;
    if (!datalogger || !GetCurrentDevice() || index < 0)
        return;
    // Index 0 wraps round to a huge number here, but the test below takes the datalogger for index
    // 0 before the number is used. Index 2 leads to Multiplexers[1].
    const std::size_t device = std::size_t(index - 1);
    SetCurrentDevice(index == 0 || device >= datalogger->Multiplexers.size()
            ? static_cast<TDevice *>(datalogger)
            : datalogger->Multiplexers[device].get());
    RefreshSensorTree(false);
}

// Adding depends on the tree's node and the device, while editing and removing depend on the
// grid's row and on the focus.
void TSensorsScreen::UpdateActions()
{
    const bool open = TKzSession::Instance().IsProgramOpen();
    ActionAddSensor->setEnabled(open && CanAddSensor());
    ActionAddDevice->setEnabled(open && dynamic_cast<TDatalogger *>(GetCurrentDevice()));
    if (!open)
        return;
    if (AvailableSensors->hasFocus()) {
        ActionEditSensor->setEnabled(false);
        ActionRemoveSensor->setEnabled(false);
        if (AvailableSensors->topLevelItemCount() == 0)
            memoComments->clear();
        return;
    }
    // With the focus elsewhere, edit and remove keep their state. Clicking one of their buttons
    // takes the focus from the grid and must not disable the button on the way.
    if (!SourceGrid->hasFocus() && !EditMeasurement->hasFocus())
        return;
    const int row = SourceGrid->currentRow();
    TSensor *sensor = RowSensor(row);
    // A device's row is judged by the sensor that wires it, if there is one. A device without one
    // can be removed but has nothing to edit.
    if (auto *device = row < 0 ? nullptr : kzInitGrids::ObjectAs<TMultiplexer>(SourceGrid, row, 0))
        sensor = kzPlugin::FindMuxWiringSensor(device);
    bool edit = false;
    bool remove = false;
    if (!sensor) {
        remove = row >= 0 && kzInitGrids::ObjectAs<TMultiplexer>(SourceGrid, row, 0);
    } else if (sensor->IsDefaultOutputTable()) {
        edit = true;
    } else if (sensor->IsUserCalculation()) {
        edit = remove = true;
    } else if (sensor->CanEdit) {
        edit = sensor->HasVisibleFields();
        // A repetition that cannot be edited itself is judged by the first sensor of its group,
        // which is also the one EditCurrentSensor opens. If that is not found, both actions stay
        // off.
        remove = true;
    } else if (sensor->Duplicate && sensor->Device) {
        if (const TSensor *first = sensor->Device->FindSensor(sensor->ParentSensorID)) {
            edit = first->HasVisibleFields();
            remove = true;
        }
    }
    ActionEditSensor->setEnabled(edit);
    ActionRemoveSensor->setEnabled(remove);
}

void TSensorsScreen::MarkModified()
{
    if (TProgram *program = TKzSession::Instance().CurrentProgram)
        program->Modified = true;
}

void TSensorsScreen::RebuildAliases()
{
    if (TKzSession::Instance().LoggerSupportsTarbasic())
        TKzSession::Instance().CurrentProgram->TarbasicProgram.UpdateAliases();
}

// Adds the tree's sensor to the current device and makes it the current row. The name is put into
// the interpreter beforehand, since AddSensorFile and AddSensorGroup read it from there. Null when
// nothing is selected or the adding was given up.
TSensor *TSensorsScreen::AddSelectedSensor()
{
    const QTreeWidgetItem *node = AvailableSensors->currentItem();
    if (!node)
        return nullptr;
    TKzSession &kz = TKzSession::Instance();
    kz.Interpreter().AddingSensorName = node->text(0);
    const QString file = SelectedSensorFile();
    TDevice *device = GetCurrentDevice();
    if (file.isEmpty() || !device)
        return nullptr;
    TSensor *added = nullptr;
    auto *mux = dynamic_cast<TMultiplexer *>(device);
    // The datalogger and a connected multiplexer take the sensor directly. A multiplexer not yet
    // connected has to be wired to the datalogger first.
    if (!mux || mux->Connected) {
        added = AddSensorFile(file);
    } else {
        added = AddSensorWithDevice(*mux, file, node->text(0));
    }
    SelectSensorRow(added);
    if (added)
        kzPlugin::SetCurrentSensor(added);
    return added;
}

// Asks how many repetitions are wanted, within the room CheckRoomForSensor reports, and adds them.
// If sensorId is given, it receives the new sensor's ID, or 0 when none was added.
TSensor *TSensorsScreen::AddSensorFile(const QString &fileName, int *sensorId)
{
    TKzSession &kz = TKzSession::Instance();
    TDevice *device = GetCurrentDevice();
    if (sensorId)
        *sensorId = 0;
    TSensor *added = nullptr;
    if (device && kzsmux::CanAddSensorFile(*device, fileName)) {
        const QString path = Kzmisc::DataFilePath(fileName);
        int count = 0;
        QString typeName;
        TDevice *limitedBy = nullptr;
        device->CheckRoomForSensor(path, 0, count, typeName, &limitedBy);
        // A custom sensor is designed once, whatever repetitions it allows.
        const int reps = m_customSensorMode
            ? 1
            : kzsmux::AskSensorReps(
                path, kz.Interpreter().AddingSensorName, count, count, limitedBy != nullptr);
        // One repetition goes ahead without the second question. A number below 1 adds nothing,
        // and neither does a larger one that ConfirmRoomForReps turns down.
        if (reps == 1
            || (reps > 1 && kzsmux::ConfirmRoomForReps(*device, path, reps, count, typeName)))
            added = AddSensorGroup(*device, fileName, reps);
    }
    if (added && sensorId)
        *sensorId = added->SensorID;
    // From here on the steps also run when nothing was added, so aliases, grid and repetition
    // index are in a known state on each way out that follows.
    RebuildAliases();
    RefillGrid();
    ShowSelectedInfo();
    kz.KeyWords.RepIndex = 0;
    return added;
}

TSensor *TSensorsScreen::AddSensorGroup(TDevice &device, const QString &fileName, int reps)
{
    if (reps > 1)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    // The callback lets the user fill in the first sensor and passes on the answer. A sensor that
    // cannot be edited or has no visible fields is accepted without a form. In custom sensor mode
    // the form opens even without visible fields.
    const SensorAdding::TAddResult result = SensorAdding::AddSensorFile(device, fileName, reps,
        TKzSession::Instance().Interpreter().AddingSensorName, [this](TSensor &first) {
            if (first.IsUserCalculation())
                return EditCalculations(first);
            if (!first.CanEdit || (!m_customSensorMode && !first.HasVisibleFields()))
                return true;
            // A name typed now reaches the default outputs made under the one "allocate" gave.
            return SensorAdding::FollowRenames(first, [&] { return EditSensorFields(first); });
        });
    if (reps > 1)
        QApplication::restoreOverrideCursor();
    // Said after the wait cursor is gone, as the message waits for the user.
    if (!result.refusal.isEmpty())
        TKzSession::Instance().ShowMessage(
            result.refusal, TMessageBox::MB_OK | TMessageBox::MB_ICONEXCLAMATION);
    if (!result.sensor)
        return nullptr;
    MarkModified();
    // No earlier names are passed, so the repetitions all take theirs from the first sensor.
    if (result.added > 1)
        RenameRepetitions(*result.sensor, nullptr);
    return result.sensor;
}

// Wires an unconnected multiplexer to the datalogger and then adds the sensor to it; if the second
// step fails, the first is undone. CurrentDevice is assigned directly so that the page is not
// reset in between.
TSensor *TSensorsScreen::AddSensorWithDevice(
    TMultiplexer &device, const QString &fileName, const QString &sensorName)
{
    TKzSession &kz = TKzSession::Instance();
    TDatalogger *datalogger = kz.CurrentDatalogger;
    CurrentDevice = datalogger;
    TSensor *wiring = SensorAdding::WireDevice(device, fileName);
    // Switched back before the early return as well as before AddSensorFile, which adds to
    // whatever device is current.
    CurrentDevice = &device;
    if (!wiring)
        return nullptr;
    kz.Interpreter().AddingSensorName = sensorName;
    if (TSensor *added = AddSensorFile(fileName)) {
        // Forced, because wiring changes the device's kind but not its name, and an ordinary
        // refresh would keep the tree of the unwired device.
        RefreshSensorTree(true);
        return added;
    }
    SensorAdding::UnwireDevice(device);
    SetCurrentDevice(datalogger);
    RefreshSensorTree(false);
    return nullptr;
}

// Notes the names by handle before an edit, so that RenameRepetitions can tell afterwards what
// changed. Attributes without units are left out, as they are there.
QHash<QString, QString> TSensorsScreen::RepetitionNames(const TSensor &first)
{
    QHash<QString, QString> names;
    for (int index = 0; index < first.Attributes.Count(); ++index) {
        const TAttribute *attribute = first.Attributes.GetItem(index);
        if (attribute->HasUnits())
            names.insert(attribute->Handle, attribute->GetValue());
    }
    return names;
}

// Carries the first sensor's units and names over to its repetitions. After adding, namesBefore is
// null and each repetition gets a name. After an edit, it holds the old names, and only attributes
// whose name changed are renamed. Attributes are matched by handle, and repetitions are found by
// their parent's ID.
void TSensorsScreen::RenameRepetitions(TSensor &first, const QHash<QString, QString> *namesBefore)
{
    if (!first.Device)
        return;
    TKzSession &kz = TKzSession::Instance();
    bool renamed = false;
    for (int index = 0; index < first.Attributes.Count(); ++index) {
        const TAttribute *attribute = first.Attributes.GetItem(index);
        if (!attribute->HasUnits())
            continue;
        const QString base = Kzinlocs::StripRepSuffix(attribute->GetValue());
        const QString before = namesBefore ? namesBefore->value(attribute->Handle) : QString();
        const QString given = Kzinlocs::StripRepSuffix(before);
        // An edit that leaves the group's name as it was gives its repetitions no new one.
        const bool moved = !namesBefore || before != attribute->GetValue();
        for (const std::unique_ptr<TSensor> &copy : first.Device->Sensors) {
            if (copy->ParentSensorID != first.SensorID || copy.get() == &first)
                continue;
            for (int at = 0; at < copy->Attributes.Count(); ++at) {
                TAttribute *same = copy->Attributes.GetItem(at);
                if (same->Handle != attribute->Handle)
                    continue;
                // The units follow the group in any case; the tests after this concern the name
                // alone. With a logger that supports Tarbasic, the units are all that is carried
                // over.
                same->SetUnitsIndex(attribute->UnitsIndex);
                auto *editable = dynamic_cast<TEditableAttribute *>(same);
                if (kz.LoggerSupportsTarbasic() || !editable || !moved)
                    continue;
                const QString old = same->GetValue();
                const int number = Kzmisc::RepNumberOf(old);
                // A name the user gave the repetition is the user's: it follows the group only
                // while it is the one the group gave it.
                if (namesBefore && editable->UserEdited
                    && (number == 0
                        || old.compare(Kzinlocs::RepInLocName(given, number), Qt::CaseInsensitive)
                            != 0))
                    continue;
                // A repetition whose old name has no number takes the bare base name; otherwise
                // its number is kept and put with the new base.
                const QString name = number == 0 ? base : Kzinlocs::RepInLocName(base, number);
                // A name another measurement holds would leave two of one name: the repetition
                // keeps its own.
                if (name == old || MainNameCheck::IsNameTaken(same, name))
                    continue;
                // References are looked up by the old name, so that name is read before SetValue
                // overwrites it.
                RenameReferences(old, name);
                same->SetValue(name);
                renamed = true;
                if (TInloc *location = editable->InLocAddr != 0 && kz.InLocs
                        ? kz.InLocs->Find(editable->InLocAddr)
                        : nullptr)
                    location->SetName(name);
            }
            copy->RefreshOutputs();
        }
    }
    if (renamed)
        first.RefreshOutputs(true);
}

// Goes through the sensors of all the program's devices, because a reference may sit on another
// device than the measurement it names.
void TSensorsScreen::RenameReferences(const QString &oldName, const QString &newName)
{
    for (TDevice *device : Kzmain::DevicesOfOpenProgram()) {
        for (const std::unique_ptr<TSensor> &sensor : device->Sensors)
            sensor->RenameReference(oldName, newName);
    }
}

bool TSensorsScreen::RenameMeasurement(TAttribute *attribute, const QString &name)
{
    return attribute && RenameShown(attribute, attribute->DisplayValue(), name);
}

// Gives a measurement a new name in the way its kind of attribute stores it. False is returned
// only for an empty or refused name, and at that point nothing has been changed.
bool TSensorsScreen::RenameShown(TAttribute *attribute, const QString &shown, const QString &name)
{
    if (name.isEmpty() || MainNameCheck::RefuseTakenName(attribute, shown, name))
        return false;
    // Happens once the name is accepted and whatever the attribute's kind, so users of the name
    // elsewhere follow the measurement.
    RenameReferences(shown, name);
    TEditableAttribute *changed = nullptr;
    if (dynamic_cast<TExpressionAttribute *>(attribute)) {
        ResultLocations::Rename(shown, name);
    } else if (auto *alias = dynamic_cast<TAliasAttribute *>(attribute)) {
        alias->SetValue(name);
        changed = alias;
    } else if (dynamic_cast<TArrayAttribute *>(attribute)
        || dynamic_cast<TArrayElementAttribute *>(attribute)) {
        auto *element = dynamic_cast<TArrayElementAttribute *>(attribute);
        TArrayAttribute *array
            = element ? element->BaseArray() : static_cast<TArrayAttribute *>(attribute);
        // An attribute that is the whole array stands for its first element, so renaming it
        // renames the alias of element 1.
        const int index = element ? element->Index : 1;
        if (!array)
            return true;
        // An element's name lives in an alias. The first rename has to create one, with the units
        // of the attribute it was asked for.
        TAliasAttribute *alias = array->AliasAt(index);
        if (!alias) {
            // Named after the array, as the aliases scripts ask for are.
            alias = array->AddAlias(std::make_unique<TAliasAttribute>(array,
                TAliasAttribute::DefaultName(array->Handle, index), index, attribute->Caption, name,
                attribute->Units, attribute->ValidOutPuts, attribute->HelpContext));
            alias->SetUnitsIndex(attribute->UnitsIndex);
        }
        alias->SetValue(name);
        changed = alias;
    } else if (auto *variable = dynamic_cast<TVariableAttribute *>(attribute)) {
        variable->SetValue(name);
        // The input location keeps a name of its own, which would otherwise still be the old one.
        // Address 0 means there is no location.
        if (variable->InLocAddr != 0 && TKzSession::Instance().InLocs)
            TKzSession::Instance().InLocs->Rename(variable->InLocAddr, name);
        changed = variable;
    }
    // RenameRepetitions reads this mark and leaves a name the user has typed alone when the group
    // is renamed. Calculation results do not get it.
    if (changed)
        changed->UserEdited = true;
    return true;
}

bool TSensorsScreen::CheckNames()
{
    // A name still in the box is not yet part of the grid, so it is committed before the check. A
    // refused one ends the check at once.
    if (EditMeasurement->hasFocus() && !CommitMeasurementEdit())
        return false;
    return m_main.ValidateNameGrid(SourceGrid);
}

// Puts the name box over the measurement cell of the row, or hides it where no name may be typed:
// no row, no sensor, a sensor that cannot be edited, or no measurement. Other methods take the
// visible box as the sign that the row's name can be edited.
void TSensorsScreen::PlaceMeasurementEditor(int row)
{
    const TSensor *sensor = RowSensor(row);
    TAttribute *attribute
        = row < 0 ? nullptr : kzInitGrids::ObjectAs<TAttribute>(SourceGrid, row, 1);
    if (!sensor || !sensor->CanEdit || !attribute) {
        EditMeasurement->hide();
        return;
    }
    Kzmisc::PlaceEditInGrid(SourceGrid, EditMeasurement, 1, row);
}

// Runs on the mouse release, when the current row is already the clicked one. The box takes the
// focus only for a click in the measurement column of that row.
void TSensorsScreen::EnterClickedName(const QPoint &at)
{
    const int row = SourceGrid->currentRow();
    PlaceMeasurementEditor(row);
    if (row < 0 || SourceGrid->rowAt(at.y()) != row || SourceGrid->columnAt(at.x()) != 1
        || !EditMeasurement->isVisible() || !ValueWithoutEvent::setFocusToControl(EditMeasurement))
        return;
    // The box has its own coordinates, so the point goes from the viewport by way of the screen.
    // The cursor then lands at the clicked letter.
    const QPoint inBox = EditMeasurement->mapFromGlobal(SourceGrid->viewport()->mapToGlobal(at));
    EditMeasurement->setCursorPosition(EditMeasurement->cursorPositionAt(inBox));
}

// Stores the typed name and returns false only when the new name is refused. With no box showing,
// or a name unchanged apart from its case, there is nothing to do and the answer is true.
bool TSensorsScreen::CommitMeasurementEdit()
{
    // For a calculation's row this may be another row: the one whose measurement holds the name.
    const int row = RenamedRow(SourceGrid->currentRow());
    TSensor *sensor = RowSensor(row);
    TAttribute *attribute
        = row < 0 ? nullptr : kzInitGrids::ObjectAs<TAttribute>(SourceGrid, row, 1);
    if (!sensor || !attribute || !EditMeasurement->isVisible())
        return true;
    // The box starts with the cell's name, which may hold what no name may (an array element's
    // parentheses), and a paste brings what it brings: a changed name is taken as typing makes
    // it, and the box then shows the cell's name. It shows it before a refusal is said, so that
    // the focus the message takes commits nothing more.
    const QString typed = EditMeasurement->text();
    const QString name = Kzmisc::CleanName(typed);
    const QString shown = ShownName(row);
    ValueWithoutEvent::setText(EditMeasurement, SourceGrid->item(row, 1)->text());
    // The raw text is compared as well as the cleaned one. If the cell shows "T(2)" and nothing
    // was typed, cleaning could change the text and make it look like a new name.
    if (typed.compare(shown, Qt::CaseInsensitive) != 0 && !name.isEmpty()
        && name.compare(shown, Qt::CaseInsensitive) != 0) {
        if (!RenameShown(attribute, shown, name))
            return false;
        SourceGrid->item(row, 1)->setText(name);
        // The references renamed may be a calculation's result.
        ShowCalculationResults();
        sensor->RefreshOutputs();
        // A repetition's value is stored by the outputs of its group, on the group's first sensor.
        if (TSensor *first = sensor->Duplicate ? GroupFirst(*sensor) : nullptr)
            first->RefreshOutputs(true);
        MarkModified();
        ValueWithoutEvent::setText(EditMeasurement, name);
    }
    return true;
}

// A calculation may store its result under the name of a measurement that has its own row. The
// rename then goes to that row, so the measurement itself is changed and the calculation follows
// by reference. Without such a row the calculation's own is used.
int TSensorsScreen::RenamedRow(int row) const
{
    const auto *line = row < 0 ? nullptr
                               : dynamic_cast<const TExpressionAttribute *>(
                                   kzInitGrids::ObjectAs<TAttribute>(SourceGrid, row, 1));
    if (!line)
        return row;
    const QString shown = ShownName(row);
    for (int other = 0; other < SourceGrid->rowCount(); ++other) {
        const TAttribute *attribute = kzInitGrids::ObjectAs<TAttribute>(SourceGrid, other, 1);
        const TSensor *sensor = RowSensor(other);
        if (attribute && !dynamic_cast<const TExpressionAttribute *>(attribute) && sensor
            && sensor->CanEdit && ShownName(other).compare(shown, Qt::CaseInsensitive) == 0)
            return other;
    }
    return row;
}

QString TSensorsScreen::ShownName(int row) const
{
    const TAttribute *attribute = kzInitGrids::ObjectAs<TAttribute>(SourceGrid, row, 1);
    if (!attribute)
        return {};
    // The cell of a calculation's row holds the one of the line's results it shows.
    return dynamic_cast<const TExpressionAttribute *>(attribute) ? SourceGrid->item(row, 1)->text()
                                                                 : attribute->DisplayValue();
}

// Writes the result names into the calculation rows again after a rename. A line with results A
// and B on two rows puts A on the first, and B on the second because A is already taken. The list
// of names is shared by all the lines.
void TSensorsScreen::ShowCalculationResults()
{
    // As the grid was filled: a line's rows show its results in order, each name once.
    QStringList shown;
    for (int row = 0; row < SourceGrid->rowCount(); ++row) {
        const auto *line = dynamic_cast<const TExpressionAttribute *>(
            kzInitGrids::ObjectAs<TAttribute>(SourceGrid, row, 1));
        const TSensor *sensor = line ? RowSensor(row) : nullptr;
        if (!sensor)
            continue;
        for (const QString &result :
            sensor->CalculationResultsAt(sensor->Attributes.IndexOf(line))) {
            if (!shown.contains(result)) {
                shown << result;
                SourceGrid->item(row, 1)->setText(result);
                break;
            }
        }
    }
}

void TSensorsScreen::EditCurrentSensor()
{
    const int row = SourceGrid->currentRow();
    const int column = SourceGrid->currentColumn();
    TSensor *sensor = RowSensor(row);
    if (!sensor)
        return;
    // A calculation may gain or lose rows in the edit, so the page is reset and the old row is
    // limited to what the grid now has.
    if (sensor->IsUserCalculation()) {
        EditCalculations(*sensor);
        ResetPage();
        SourceGrid->setCurrentCell(std::min(row, SourceGrid->rowCount() - 1), column);
        return;
    }
    // A repetition has no form of its own: its group's first sensor is edited.
    sensor = GroupFirst(*sensor);
    if (!sensor)
        return;
    EditSensor(*sensor);
    if (row < SourceGrid->rowCount())
        SourceGrid->setCurrentCell(row, column);
}

// A sensor that is no repetition is its own first. Null is possible when the parent's ID is not
// found on the device, so callers test for it.
TSensor *TSensorsScreen::GroupFirst(TSensor &sensor)
{
    if (sensor.Duplicate && sensor.ParentSensorID >= 0 && sensor.Device)
        return sensor.Device->FindSensor(sensor.ParentSensorID);
    return &sensor;
}

// Opens the sensor's form and lets the rest of the program follow the names it changed. They have
// to be collected before the form opens, since the form overwrites them. If the form is not
// accepted, nothing further is done.
void TSensorsScreen::EditSensor(TSensor &sensor)
{
    QStringList before;
    sensor.AddResultNames(before, false, true);
    const QHash<QString, QString> namesBefore = RepetitionNames(sensor);
    if (!EditSensorFields(sensor))
        return;
    QStringList after;
    sensor.AddResultNames(after, false, true);
    // Names pair by position; a name the edit took away has nothing to rename to.
    for (qsizetype at = 0; at < std::min(before.size(), after.size()); ++at)
        RenameReferences(before[at], after[at]);
    sensor.RefreshOutputs();
    if (sensor.Reps > 1)
        RenameRepetitions(sensor, &namesBefore);
    MarkModified();
    RefillGrid();
}

// A grid of fewer than two rows is taken as having no sensor to edit.
void TSensorsScreen::EditFirstSensor()
{
    if (SourceGrid->rowCount() < 2)
        return;
    SourceGrid->setCurrentCell(0, 0);
    ValueWithoutEvent::setFocusToControl(SourceGrid);
    if (ActionEditSensor->isEnabled())
        EditCurrentSensor();
}

// Removes what the row stands for: a sensor with its group, or a multiplexer with its sensors when
// the row is the device or its wiring sensor. A row that stands for neither changes nothing.
void TSensorsScreen::RemoveCurrentRow()
{
    const int row = SourceGrid->currentRow();
    if (row < 0)
        return;
    TDatalogger *datalogger = TKzSession::Instance().CurrentDatalogger;
    if (TSensor *sensor = RowSensor(row)) {
        if (sensor->MuxToLogger)
            RemoveMultiplexer(dynamic_cast<TMultiplexer *>(sensor->Device), sensor);
        else
            RemoveSensor(sensor);
    } else if (auto *device = kzInitGrids::ObjectAs<TMultiplexer>(SourceGrid, row, 0)) {
        RemoveMultiplexer(device, kzPlugin::FindMuxWiringSensor(device));
    } else {
        return;
    }
    // The rows still refer to what has just been removed, so the grid is refilled before anything
    // reads them again.
    RefillGrid();
    const TDevice *current = GetCurrentDevice();
    ValueWithoutEvent::setFocusToControl(current && current->HasSensors()
            ? static_cast<QWidget *>(SourceGrid)
            : static_cast<QWidget *>(AvailableSensors));
    int select = std::min(row, SourceGrid->rowCount() - 1);
    // Steps back over rows that carry no object, stopping at row 0, so that the selection lands on
    // a sensor or device where there is one.
    while (select >= 1
        && std::holds_alternative<std::monostate>(kzInitGrids::ObjectAt(SourceGrid, select, 0)))
        --select;
    SourceGrid->setCurrentCell(select, 0);
    PlaceMeasurementEditor(select);
    if (datalogger)
        MarkModified();
    UpdateActions();
}

// Removes a single sensor, or the whole group when it is the first of several repetitions or one
// of the copies. A multiplexer left without sensors goes back to being unwired.
void TSensorsScreen::RemoveSensor(TSensor *sensor)
{
    TDatalogger *datalogger = TKzSession::Instance().CurrentDatalogger;
    TDevice *device = sensor ? sensor->Device : nullptr;
    auto *mux = dynamic_cast<TMultiplexer *>(device);
    if (!datalogger || (device != datalogger && !mux))
        return;
    TSensor *first = sensor;
    if (sensor->Duplicate) {
        first = nullptr;
        // For a copy, the first sensor is the last one before it in the device's order that has
        // repetitions and is no copy itself.
        for (const std::unique_ptr<TSensor> &entry : device->Sensors) {
            if (entry.get() == sensor)
                break;
            if (entry->Reps >= 2 && !entry->Duplicate)
                first = entry.get();
        }
    }
    if (first && (first->Reps > 1 || sensor->Duplicate)) {
        // The group is the first sensor and its own copies: a stored group size may be wrong,
        // and the sensors after the group are not the group's.
        const int parent = first->SensorID;
        // Collected before anything is removed, because removing changes the list being walked.
        std::vector<TSensor *> group {first};
        for (const std::unique_ptr<TSensor> &entry : device->Sensors) {
            if (entry->Duplicate && entry->ParentSensorID == parent && entry.get() != first)
                group.push_back(entry.get());
        }
        for (TSensor *member : group)
            device->RemoveSensor(member);
    } else {
        device->RemoveSensor(sensor);
    }
    if (mux && mux->Sensors.empty()) {
        // Name and place are copied out, as DropMultiplexer destroys the device. The wiring sensor
        // goes, and a fresh unconnected device with the same name and place is added.
        const int place = mux->PlaceHolder;
        const QString name = mux->Name;
        if (TSensor *wiring = kzPlugin::FindMuxWiringSensor(mux))
            datalogger->RemoveSensor(wiring);
        DropMultiplexer(mux);
        SetCurrentDevice(datalogger);
        AddMultiplexer(name, place);
    }
    RebuildAliases();
}

// Takes the device's sensors off before the sensor that wires it and the device itself. An
// unconnected device is dropped directly.
void TSensorsScreen::RemoveMultiplexer(TMultiplexer *device, TSensor *wiring)
{
    TDatalogger *datalogger = TKzSession::Instance().CurrentDatalogger;
    if (!device || !datalogger)
        return;
    if (device->Connected) {
        // Taken from the end and tested anew each time, since the list shrinks with each removal.
        while (!device->Sensors.empty())
            device->RemoveSensor(device->Sensors.back().get());
        if (wiring)
            datalogger->RemoveSensor(wiring);
    }
    DropMultiplexer(device);
    SetCurrentDevice(datalogger);
    RefreshSensorTree(false);
    RebuildAliases();
}

void TSensorsScreen::DropMultiplexer(TMultiplexer *device)
{
    auto &devices = TKzSession::Instance().CurrentDatalogger->Multiplexers;
    // CurrentDevice must not go on pointing at the device, because erasing the list's entry
    // destroys it. The caller's pointer is dead after this as well.
    if (CurrentDevice == device)
        CurrentDevice = TKzSession::Instance().CurrentDatalogger;
    std::erase_if(devices,
        [device](const std::unique_ptr<TMultiplexer> &entry) { return entry.get() == device; });
}

// Adds an unconnected multiplexer and makes it current; the wiring comes with its first sensor, in
// AddSelectedSensor. A place above 0 is taken over from a device that this one replaces. An empty
// name adds nothing.
void TSensorsScreen::AddMultiplexer(const QString &name, int place)
{
    TKzSession &kz = TKzSession::Instance();
    kz.Interpreter().AddingSensorName = name;
    if (name.isEmpty() || !kz.IsProgramOpen())
        return;
    auto device = std::make_unique<TMultiplexer>(name);
    if (place > 0)
        device->PlaceHolder = place;
    // The plain pointer is taken first, because the move into the list empties the owning one. The
    // device itself stays where it is even if the list grows.
    TMultiplexer *added = device.get();
    kz.CurrentDatalogger->Multiplexers.push_back(std::move(device));
    SetCurrentDevice(added);
    RefreshSensorTree(false);
    SelectDeviceRow(added);
    MarkModified();
}

// Checks again for a user's file, because the Delete key gets here without passing the menu that
// hides the command for other files.
void TSensorsScreen::DeleteCustomSensor()
{
    const QString file = SelectedSensorFile();
    if (file.isEmpty() || !Kzmisc::IsUserSensorFile(file))
        return;
    const QString path = QDir::toNativeSeparators(file);
    if (TKzSession::Instance().ShowMessage(
            QStringLiteral("Are you sure you wish to delete this sensor?\r\n") + path
                + QStringLiteral(" will be deleted."),
            TMessageBox::MB_YESNO | TMessageBox::MB_ICONQUESTION)
        != TMessageBox::IDYES)
        return;
    // The trash keeps the user's file should the answer have been a slip.
    if (!QFile::moveToTrash(file)) {
        TKzSession::Instance().ShowMessage(
            QStringLiteral("The sensor file %1 could not be moved to the trash.").arg(path),
            TMessageBox::MB_OK | TMessageBox::MB_ICONEXCLAMATION);
        return;
    }
    // Forced: neither the device nor the exclusive count has changed, and the old tree would stay
    // with the deleted sensor in it.
    RefreshSensorTree(true);
}

// Designs a custom sensor by adding the selected one to the program and removing it again, so the
// program is used only as a workplace. The mode flag makes AddSensorFile take a single repetition
// and AddSensorGroup open the form even when there are no visible fields.
void TSensorsScreen::CreateCustomSensor()
{
    m_customSensorMode = true;
    if (TSensor *added = AddSelectedSensor())
        RemoveSensor(added);
    // Cleared only after RemoveSensor, and also when nothing was added; left on, it would turn
    // later ordinary adds into single ones.
    m_customSensorMode = false;
    const int row = SourceGrid->currentRow();
    RefillGrid();
    SourceGrid->setCurrentCell(std::min(row, SourceGrid->rowCount() - 1), 0);
    // A new user sensor file is listed.
    RefreshSensorTree(true);
}

// Places the controls by hand from the page's size. At 800 by 600 the upper part ends at 480, the
// arrow is 40 wide at 380, the tree ends at 360, the frame starts at 428, and the bottom panel is
// 112 high. Must be called again when the tabs come or go or the Add Device button is shown or
// hidden.
void TSensorsScreen::ArrangeControls()
{
    setFont(m_main.font());
    const int width = this->width();
    const int upper = height() - height() / 5;
    const int margin = 8;
    const int buttonHeight = BtnEdit->sizeHint().height();
    const int arrowWidth = std::max(30, width / 20);
    const int arrowLeft = (width - arrowWidth) / 2;
    const int frameLeft = arrowLeft + arrowWidth + margin;
    const int frameBottom = upper - 16 - buttonHeight;
    LblAvailable->adjustSize();
    LblAvailable->move(12, margin);
    const int treeTop = LblAvailable->geometry().bottom() + 1 + 4;
    const int treeRight = arrowLeft - 20;
    OutLineNoteBook->setGeometry(12, treeTop, treeRight - 12, OutLineNoteBook->sizeHint().height());
    // Without tabs the tree moves up into their place.
    const int listTop
        = OutLineNoteBook->count() > 0 ? OutLineNoteBook->geometry().bottom() + 1 : treeTop;
    AvailableSensors->setGeometry(12, listTop, treeRight - 12, frameBottom - listTop);
    GrpSelected->setGeometry(frameLeft, margin, width - 12 - frameLeft, frameBottom - margin);
    const QRect inside = GrpSelected->contentsRect();
    SourceGrid->setGeometry(inside.adjusted(4, 0, -4, -4));
    Kzmisc::FitGridHeight(SourceGrid, inside.height() - 8);
    SourceGrid->setColumnWidth(0, SourceGrid->viewport()->width() / 2);
    SourceGrid->horizontalHeader()->setStretchLastSection(true);
    BtnAddSensor->setGeometry(
        arrowLeft, margin + (frameBottom - margin - buttonHeight) / 2, arrowWidth, buttonHeight);
    int left = frameLeft;
    for (QPushButton *button : {BtnAddDevice, BtnEdit, BtnRemove}) {
        // A hidden button takes no room, so Edit stands at the left edge when Add Device is not
        // offered.
        if (button->isHidden())
            continue;
        button->setGeometry(
            left, frameBottom + margin, std::max(75, button->sizeHint().width()), buttonHeight);
        left = button->geometry().right() + 1 + margin;
    }
    PnlBottom->setGeometry(12, upper, width - 24, height() - upper - margin);
    // The picture and the name box depend on the panel and the grid just placed, so they come
    // last.
    DrawSensorImage();
    PlaceMeasurementEditor(SourceGrid->currentRow());
}

void TSensorsScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    ArrangeControls();
}

void TSensorsScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    ArrangeControls();
    UpdateActions();
}

// Handles keys for the tree, the grid and the name box, and clicks in the grid. Events it does not
// use go on to the control.
bool TSensorsScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == SourceGrid->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            EnterClickedName(mouse->position().toPoint());
        // The release is passed on, so the grid still finishes its own handling of the click.
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (watched == AvailableSensors) {
        if (enter) {
            // Enter is swallowed for folders too, so it does nothing there.
            if (IsSensorNode(AvailableSensors->currentItem()) && ActionAddSensor->isEnabled())
                AddSelectedSensor();
            return true;
        }
        if (key == Qt::Key_Delete) {
            DeleteCustomSensor();
            return true;
        }
    } else if (watched == SourceGrid && key == Qt::Key_Delete) {
        if (ActionRemoveSensor->isEnabled())
            RemoveCurrentRow();
        return true;
    } else if (watched == EditMeasurement && enter) {
        // A refused name keeps the row, for the name to be typed again.
        if (!CommitMeasurementEdit())
            return true;
        const int next = SourceGrid->currentRow() + 1;
        // The last row is not entered this way: in a grid of 5 rows, Enter goes from row 2 to row
        // 3 and then stays.
        if (next < SourceGrid->rowCount() - 1) {
            SourceGrid->setCurrentCell(next, 0);
            // Changing the current row has already placed or hidden the box; it gets the focus
            // only where the new row has a name to edit.
            if (EditMeasurement->isVisible())
                EditMeasurement->setFocus();
        }
        return true;
    } else if (watched == EditMeasurement && key == Qt::Key_Escape) {
        // The cell still holds the name the box was filled with: placing the box again takes back
        // what was typed, so that leaving the box renames nothing.
        PlaceMeasurementEditor(SourceGrid->currentRow());
        ValueWithoutEvent::setFocusToControl(SourceGrid);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
