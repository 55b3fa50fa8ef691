/*
 * Lists a station's drives and files, and turns buttons, menus and keys into file manager requests
 * whose answers come later through callbacks. Execute sets the station and asks for its files;
 * filesUpdated takes the answer, fills both lists and starts a run-option change that waited for
 * it. Free space and compile results can come by a second path, from startStatusMonitor through
 * the status table to statusData. The flags collecting, pollStatus, ShowCompileResults and
 * tablesWereUpdated join the two paths. File lists and status records of a station other than
 * currStation are dropped, so currStation must be set before anything is requested.
 */
#include "tools/filecontrol/FileControlForm.h"

#include "client/collector/DataCollector.h"
#include "client/files/FileManager.h"
#include "client/server/ServerSettings.h"
#include "client/station/StationTools.h"
#include "controls/ActivityDialog.h"
#include "controls/DirectoryDialog.h"
#include "controls/StringLoader.h"
#include "controls/VmrFileDialogs.h"
#include "messaging/wire/TessaroDevice.h"
#include "platform/MessageBox.h"
#include "tools/CrlfLines.h"
#include "tools/NamedWidgets.h"
#include "tools/ScreenFit.h"
#include "tools/filecontrol/FileControlDialog.h"
#include "tools/filecontrol/RunOptionForms.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int HelpContext = 258;
const QString StatusTable = QStringLiteral("status");
const QString Crlf = QStringLiteral("\r\n");

} // namespace

TFormFileControl::TFormFileControl(QWidget *parent)
    : TVmrForm(parent, Qt::Window)
    , FileManager(new TFileManager(this))
    , DataCollector(new TDataCollector(this))
    , StationTools(new TStationTools(this))
    , ServerSettings(new TServerSettings(this))
    , ActivityDialog(new TActivityDialog(this))
    , OpenDialog(new TVmrOpenDialog(this))
    , SaveDialog(new TVmrSaveDialog(this))
    , DirectoryDialog(new TDirectoryDialog(this))
    , FormRunOptions(new TFormRunOptions(this))
    , FormStopOptions(new TFormStopOptions(this))
    , FormRestartOptions(new TFormRestartOptions(this))
    , ToolBar(named(new QToolBar, "ToolBar"))
    , DeviceList(named(new QTreeWidget, "DeviceList"))
    , cbRunOnSend(named(new QCheckBox(QStringLiteral("Set Run Options on Send")), "cbRunOnSend"))
    , FileList(named(new QTreeWidget, "FileList"))
    , PopupMenu(named(new QMenu(this), "PopupMenu"))
    , StatusBar(named(new QStatusBar, "StatusBar"))
    , StatusPanel(new QLabel)
    , ValidExtensions({".q60", ".q95", ".q9x", ".q85", ".dld", ".q80", ".q40"})
{
    setObjectName(QStringLiteral("FileControlForm"));
    setWindowTitle(QStringLiteral("File Control"));
    setProperty("HelpContext", HelpContext);
    OpenDialog->MultiSelect = true;

    const auto action = [this](const char *caption, const char *name) {
        return named(new QAction(QLatin1String(caption), this), name);
    };
    BtnSend = action("&Send...", "BtnSend");
    BtnFormat = action("&Format", "BtnFormat");
    BtnRefresh = action("R&efresh", "BtnRefresh");
    BtnRetrieve = action("&Retrieve...", "BtnRetrieve");
    BtnRunOptions = action("R&un Options...", "BtnRunOptions");
    BtnDelete = action("&Delete", "BtnDelete");
    BtnStop = action("S&top Program...", "BtnStop");
    BtnHelp = action("&Help", "BtnHelp");
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolBar->addActions({BtnSend, BtnFormat, BtnRefresh, BtnRetrieve});
    ToolBar->addSeparator();
    ToolBar->addActions({BtnRunOptions, BtnDelete});
    ToolBar->addSeparator();
    ToolBar->addActions({BtnStop, BtnHelp});

    MenuRetrieve = action("&Retrieve File...", "MenuRetrieve");
    MenuDelete = action("&Delete File", "MenuDelete");
    MenuRunOptions = action("R&un Options...", "MenuRunOptions");
    MenuStop = action("&Stop Program...", "MenuStop");
    PopupMenu->addAction(MenuRetrieve);
    PopupMenu->addAction(MenuDelete);
    PopupMenu->addSeparator();
    PopupMenu->addAction(MenuRunOptions);
    PopupMenu->addSeparator();
    PopupMenu->addAction(MenuStop);

    DeviceList->setRootIsDecorated(false);
    DeviceList->setColumnCount(2);
    DeviceList->setColumnWidth(0, 70);
    DeviceList->setColumnWidth(1, 90);
    DeviceList->setHeaderLabels({text("DEVICESTR", "Device"), text("BYTESFREE", "Bytes Free")});
    cbRunOnSend->setChecked(true);
    FileList->setRootIsDecorated(false);
    FileList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FileList->setContextMenuPolicy(Qt::CustomContextMenu);
    FileList->setHeaderLabels({text("FILENAME", "File Name"), text("RUNOPTIONS", "Run Options"),
        text("SIZESTR", "Size"), text("MODIFIED", "Modified"), text("ATTRIBUTES", "Attributes")});
    for (const auto &[column, width] : {std::pair {0, 130}, {1, 125}, {2, 90}, {3, 150}, {4, 60}})
        FileList->setColumnWidth(column, width);
    FileList->header()->setSectionsClickable(true);
    // Key events go to the list that has the focus, not to this window, so both lists are watched
    // for the keys that eventFilter handles.
    FileList->installEventFilter(this);
    DeviceList->installEventFilter(this);
    StatusPanel->setMinimumWidth(200);
    StatusBar->addWidget(StatusPanel, 1);

    auto *devicePanel = named(new QWidget, "DevicePanel");
    auto *deviceLayout = new QVBoxLayout(devicePanel);
    deviceLayout->setContentsMargins(0, 0, 0, 0);
    deviceLayout->addWidget(DeviceList);
    deviceLayout->addWidget(cbRunOnSend);
    auto *splitter = new QSplitter;
    splitter->addWidget(devicePanel);
    splitter->addWidget(FileList);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({190, 594});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
    layout->addWidget(splitter, 1);
    layout->addWidget(StatusBar);
    resizeWithinScreen(this, QSize(784, 421));

    connect(BtnSend, &QAction::triggered, this, &TFormFileControl::sendClicked);
    connect(BtnFormat, &QAction::triggered, this, &TFormFileControl::FormatDevice);
    connect(BtnRefresh, &QAction::triggered, this, [this] {
        RefreshFileList();
        if (pollStatus)
            pollStatusTable();
    });
    for (QAction *retrieve : {BtnRetrieve, MenuRetrieve})
        connect(retrieve, &QAction::triggered, this, &TFormFileControl::retrieveClicked);
    for (QAction *remove : {BtnDelete, MenuDelete})
        connect(remove, &QAction::triggered, this, &TFormFileControl::DeleteSelected);
    for (QAction *stop : {BtnStop, MenuStop})
        connect(stop, &QAction::triggered, this, &TFormFileControl::StopProgram);
    for (QAction *options : {BtnRunOptions, MenuRunOptions})
        connect(options, &QAction::triggered, this, &TFormFileControl::RunOptions);
    connect(BtnHelp, &QAction::triggered, this, [this] { HelpShowContext(HelpContext); });
    connect(cbRunOnSend, &QCheckBox::toggled, this, [this](bool on) { FRunOnSend = on; });
    connect(FileList, &QTreeWidget::customContextMenuRequested, this,
        [this](const QPoint &at) { PopupMenu->popup(FileList->viewport()->mapToGlobal(at)); });
    connect(FileList, &QTreeWidget::itemSelectionChanged, this,
        &TFormFileControl::updateRunOptionsEnabled);
    connect(
        FileList->header(), &QHeaderView::sectionClicked, this, &TFormFileControl::SortByColumn);
    // Bound to clicks and not to a change of the current row: fillFileList sets the current row
    // itself and would otherwise be called again from within.
    connect(DeviceList, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        if (item)
            SelectDevice(item->text(0));
    });

    // One record, the newest, is all the window needs: statusData shows the present state and
    // keeps no history.
    DataCollector->SetMaxRecs(1);
    DataCollector->SetOrderOpt(TOrderOpt::RealTime);
    DataCollector->SetStartOpt(TStartOpt::AtNewest);
    DataCollector->SetGetTableDefs(true);
    DataCollector->SetShowTemporaryTables(false);

    FileManager->OnFilesUpdated
        = [this](QObject *, const QString &station, int code) { filesUpdated(station, code); };
    FileManager->OnMapChanged = [this](QObject *) { RefreshFileList(); };
    FileManager->OnSessionClosed = [this](QObject *, int, const QString &) { sessionClosed(); };
    FileManager->OnFileSent = [this](QObject *, const QString &station, int code, int bytes) {
        fileSent(station, code, bytes);
    };
    FileManager->OnFileReceived = [this](QObject *, const QString &station, int code, int bytes) {
        fileReceived(station, code, bytes);
    };
    FileManager->OnFileDeleted = [this](QObject *, const QString &station, const QString &arguments,
                                     int code) { fileDeleted(station, arguments, code); };
    FileManager->OnAttributesChanged
        = [this](QObject *, const QString &station, const QString &arguments, int code) {
              attributesChanged(station, arguments, code);
          };
    FileManager->OnDiscFormated
        = [this](QObject *, const QString &device, int code) { discFormatted(device, code); };
    FileManager->OnProgramStopped = [this](QObject *, int code) { programStopped(code); };
    FileManager->OnError = [this](QObject *, int, const QString &text) { fileManagerError(text); };
    StationTools->OnTablesUpdated
        = [this](QObject *, const QString &station, int code) { tablesUpdated(station, code); };
    // The compile results and the current program may come in one settings answer or in two.
    StationTools->OnProgSettingsChanged = [this](QObject *, const QString &station) {
        if (station.compare(currStation, Qt::CaseInsensitive) == 0)
            compiledWithoutStatus();
    };
    StationTools->OnCurrentProgram = [this](QObject *, const QString &station, const QString &) {
        if (station.compare(currStation, Qt::CaseInsensitive) == 0)
            compiledWithoutStatus();
    };
    DataCollector->OnData = [this](QObject *, const QString &station, const QString &table,
                                int records) { statusData(station, table, records); };
    DataCollector->OnDataAdviseFailed
        = [this](QObject *, const QString &, const QString &, int) { statusAdviseEnded(); };
    DataCollector->OnDataAdviseStopped
        = [this](QObject *, const QString &, const QString &, int) { statusAdviseEnded(); };
    // The device list asks for the free space before the status table's definitions may have
    // arrived; for loggers whose free space lives only in that table, their arrival starts it.
    DataCollector->OnTableDefinitions
        = [this](QObject *, const QString &station, const QString &table, int) {
              if (station.compare(currStation, Qt::CaseInsensitive) == 0
                  && table.compare(StatusTable, Qt::CaseInsensitive) == 0
                  && (pollStatus || ShowCompileResults || !keepsFreeSpaceInList()) && !collecting)
                  startStatusMonitor();
          };
    ServerSettings->OnError = [this](QObject *, quint32 code, quint32, const QString &message) {
        if (OnError)
            OnError(ServerSettings, int(code), message);
    };
    connect(ActivityDialog, &TActivityDialog::OnCancel, this, &TFormFileControl::cancelTransfer);
    fillForm(this);
}

TFormFileControl::~TFormFileControl()
{
    // The components go before the window's state they report into.
    for (TVmrClientBase *component : std::initializer_list<TVmrClientBase *> {
             FileManager, DataCollector, StationTools, ServerSettings})
        component->SetServerConnection(nullptr);
}

QString TFormFileControl::text(const char *key, const char *def) const
{
    return getStr(QLatin1String(key), QStringLiteral("FileControlForm"), QLatin1String(def));
}

void TFormFileControl::message(const QString &text)
{
    TMessageBox::messageBox(this, text, windowTitle(), TMessageBox::MB_OK);
}

bool TFormFileControl::confirm(const QString &text, const QString &caption)
{
    return MessageBox(text, caption, TMessageBox::MB_YESNO | TMessageBox::MB_ICONQUESTION)
        == TMessageBox::IDYES;
}

void TFormFileControl::SetServerConn(TServerConnection *connection)
{
    FServerConn = connection;
    // The four components share one connection. The destructor detaches the same four, so one
    // added to this list belongs in that list too.
    for (TVmrClientBase *component : std::initializer_list<TVmrClientBase *> {
             FileManager, DataCollector, StationTools, ServerSettings})
        component->SetServerConnection(connection);
}

void TFormFileControl::SetWorkDir(const QString &folder)
{
    FWorkDir = folder;
    OpenDialog->InitialDir = folder;
    SaveDialog->InitialDir = folder;
    DirectoryDialog->Directory = folder;
}

void TFormFileControl::SetRunOnSend(bool value)
{
    FRunOnSend = value;
    // Blocked because the box's toggled handler writes FRunOnSend as well; the field has its value
    // already, and only the user's clicks need that handler.
    const QSignalBlocker quiet(cbRunOnSend);
    cbRunOnSend->setChecked(value);
}

void TFormFileControl::Execute(const QString &station, int type, TFileControlDialog *owner)
{
    setWindowTitle(
        text("STATIONCAPTION", "File Control: %s").replace(QLatin1String("%s"), station));
    myOwner = owner;
    const auto deviceType = TDeviceTypeId(type);
    // For these types the window is neither shown nor given a file list, and currStation, currType
    // and currDevice keep their former values.
    if (TTessaroDevice::IsArrayBased(deviceType) || TTessaroDevice::IsTxl1Logger(deviceType))
        return;
    if (currStation != station)
        currStation = station;
    currType = type;
    currDevice = QStringLiteral("CPU");
    fileSize = 1;
    OpenDialog->SetStationType(type);
    SaveDialog->SetStationType(type);
    // Comes after the station, type and drive are set, since the answer is matched against
    // currStation and the lists are filled for currType and currDevice.
    RefreshFileList();
    if (QTreeWidgetItem *cpu = deviceRow(currDevice))
        DeviceList->setCurrentItem(cpu);
    if (isHidden())
        show();
}

// Only sends the request; the rows change in filesUpdated. Without a connection or a network map
// it returns in silence, and OnMapChanged calls it again when the map changes. With a map, a
// refusal is taken to mean that the station is not in it.
void TFormFileControl::RefreshFileList()
{
    if (!FileManager->UpdateFilesList(currStation)) {
        // Until the file manager has the network map, its answer brings the list.
        if (FileManager->Server() && !FileManager->Stations().isEmpty())
            StatusPanel->setText(text("UNKNOWNSTATION", "The station %s is not in the network.")
                                     .replace(QLatin1String("%s"), currStation));
        return;
    }
    StatusPanel->setText(text("REFRESHINGINFO", "Refreshing the file information"));
    // Text and cursor are both taken back by filesUpdated, or by sessionClosed if the answer never
    // comes.
    setCursor(Qt::WaitCursor);
}

// Decides where free space is read. For these three types it is the size of the entry with an
// empty name in the file list; for the others it comes from the status table, or from GetFreeBytes
// while no advise runs.
bool TFormFileControl::keepsFreeSpaceInList() const
{
    return currType == ldiQL60 || currType == ldiQL80 || currType == ldiQL40;
}

QTreeWidgetItem *TFormFileControl::deviceRow(const QString &device) const
{
    for (int i = 0; i < DeviceList->topLevelItemCount(); ++i)
        if (DeviceList->topLevelItem(i)->text(0).compare(device, Qt::CaseInsensitive) == 0)
            return DeviceList->topLevelItem(i);
    return nullptr;
}

void TFormFileControl::setBytesFree(const QString &device, qint64 bytes)
{
    if (QTreeWidgetItem *row = deviceRow(device))
        row->setText(1, QString::number(bytes));
}

// Adds rows for drives not yet listed and removes none; closeEvent empties the list. CPU is put
// first if the station does not name it, so currDevice, which Execute sets to CPU, has a row to
// select. The file list is filled last, when its drive's row exists.
void TFormFileControl::fillDeviceList()
{
    QStringList devices = crlfLines(FileManager->GetDeviceList(currStation));
    if (!devices.contains(QStringLiteral("CPU"), Qt::CaseInsensitive))
        devices.prepend(QStringLiteral("CPU"));
    for (const QString &device : devices) {
        if (!deviceRow(device))
            new QTreeWidgetItem(DeviceList, {device, QString()});
        if (keepsFreeSpaceInList()) {
            TFileAttributes free;
            if (FileManager->GetFileAttributes(currStation, device, QString(), free)) {
                pollStatus = false;
                setBytesFree(device, free.FileSize);
            }
        } else {
            startStatusMonitor();
            // A logger that runs no program has no status table, yet its drives have their free
            // space still: their own entries in the files list tell it.
            if (!collecting)
                if (const std::optional<qint64> bytes
                    = FileManager->GetFreeBytes(currStation, device))
                    setBytesFree(device, *bytes);
        }
    }
    fillFileList();
}

QString TFormFileControl::sizeText(qint64 bytes)
{
    // Zero and negative sizes show as a blank. Otherwise 1500 bytes give 1.5 KB where the locale's
    // decimal sign is a point; a kilobyte is 1000 bytes here, and 15 digits keep the size exact to
    // the byte.
    if (bytes <= 0)
        return QStringLiteral(" ");
    // The decimal separator of the locale the program runs in, as every other number it shows, but
    // no digit grouping: 3000000 bytes are "3000 KB".
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(double(bytes) / 1000, 'g', 15)
        + getStr(
            QStringLiteral("KBYTES"), QStringLiteral("FileControlForm"), QStringLiteral(" KB"));
}

void TFormFileControl::fillFileList()
{
    if (QTreeWidgetItem *row = deviceRow(currDevice))
        DeviceList->setCurrentItem(row);
    // Assumes the status table is needed until an entry with an empty name shows up, which carries
    // the drive's free space. filesUpdated and showEvent read the flag to decide whether to poll.
    pollStatus = true;
    FileList->clear();
    const QStringList names
        = FileManager->GetFileList(currStation, currDevice).split(Crlf, Qt::KeepEmptyParts);
    // Splitting an empty text still gives one empty name, which the loop would take for the
    // free-space entry and clear pollStatus. Without any drives listed the loop therefore stops at
    // once.
    const bool listed = !FileManager->GetDeviceList(currStation).isEmpty();
    for (const QString &name : names) {
        if (!listed)
            break;
        TFileAttributes a;
        FileManager->GetFileAttributes(currStation, currDevice, name, a);
        if (name.isEmpty()) {
            pollStatus = false;
            if (keepsFreeSpaceInList())
                setBytesFree(currDevice, a.FileSize);
            else
                startStatusMonitor();
            continue;
        }
        // Run now and on power-up together read Run Always, either alone has its own text, and
        // neither leaves a blank. A stopped program gets its suffix on top, so one with both
        // options reads Run Always (Stopped) in the default wording.
        QString runOptions = QStringLiteral(" ");
        if (a.RunNow)
            runOptions
                = a.RunOnStart ? text("RUNALWAYS", "Run Always") : text("RUN_NOWSTR", "Run Now");
        else if (a.RunOnStart)
            runOptions = text("RUN_ONSTARTUP", "Run On Power-up");
        if (a.Paused)
            runOptions += text("STOPPEDSTR", " (Stopped)");
        auto *row = new QTreeWidgetItem(FileList,
            {name, runOptions, sizeText(a.FileSize), a.LastUpdate,
                a.ReadOnly ? text("READ_ONLY", "R") : text("READ_WRITE", "RW")});
        // The running program starts out selected, so Run Options can be used on it without a
        // click first.
        if (a.RunNow)
            row->setSelected(true);
    }
    if (isVisible())
        FileList->setFocus();
    updateRunOptionsEnabled();
}

void TFormFileControl::SelectDevice(const QString &device)
{
    currDevice = device;
    fillFileList();
}

void TFormFileControl::SelectFiles(const QStringList &names)
{
    FileList->clearSelection();
    for (int i = 0; i < FileList->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = FileList->topLevelItem(i);
        row->setSelected(names.contains(row->text(0), Qt::CaseInsensitive));
    }
}

QStringList TFormFileControl::selectedNames() const
{
    QStringList names;
    for (int i = 0; i < FileList->topLevelItemCount(); ++i)
        if (FileList->topLevelItem(i)->isSelected())
            names.append(FileList->topLevelItem(i)->text(0));
    return names;
}

bool TFormFileControl::isProgramFile(const QString &name) const
{
    // Only the last extension counts: main.q60.bak gives .bak and is no program, while MAIN.Q60 is
    // one. A name without a dot is refused before mid could be called with -1.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && ValidExtensions.contains(name.mid(dot), Qt::CaseInsensitive);
}

QString TFormFileControl::selectedProgram() const
{
    // With several programs selected, the topmost in the list's present order wins, whichever was
    // clicked first.
    for (const QString &name : selectedNames())
        if (isProgramFile(name))
            return name;
    return QString();
}

void TFormFileControl::updateRunOptionsEnabled()
{
    const bool program = !selectedProgram().isEmpty() && !Busy();
    BtnRunOptions->setEnabled(program);
    MenuRunOptions->setEnabled(program);
}

void TFormFileControl::SortByColumn(int column)
{
    ColumnToSort = column;
    QList<QTreeWidgetItem *> rows;
    while (FileList->topLevelItemCount() > 0)
        rows.append(FileList->takeTopLevelItem(0));
    const bool descending = sameColumn;
    // Rows that compare equal keep their former order, so a sort by attributes after one by name
    // leaves the names in order within each attribute.
    std::stable_sort(rows.begin(), rows.end(), [column, descending](auto *a, auto *b) {
        const int order = a->text(column).compare(b->text(column), Qt::CaseInsensitive);
        return descending ? order > 0 : order < 0;
    });
    FileList->addTopLevelItems(rows);
    sameColumn = column == lastColumn ? !sameColumn : false;
    lastColumn = column;
}

// Starts the advise on the status table once, then polls the table on every call while it runs.
// Only fields that the table has are asked for. Before its definitions arrive there are none, so
// collecting stays false and OnTableDefinitions tries again.
void TFormFileControl::startStatusMonitor()
{
    if (!collecting) {
        static const char *const wanted[]
            = {"CardBytesFree", "CardABytesFree", "CardBBytesFree", "CPUDriveFree", "USRDriveFree",
                "ProgMemFree", "CardStatus", "DLDBytesFree", "CompileResults"};
        const QStringList fields = crlfLines(DataCollector->GetFields(currStation, StatusTable));
        QStringList chosen;
        for (const char *name : wanted)
            if (fields.contains(QLatin1String(name), Qt::CaseInsensitive))
                chosen.append(QLatin1String(name));
        collecting = !chosen.isEmpty()
            && DataCollector->StartDataAdvise(currStation, StatusTable, chosen.join(Crlf));
    }
    if (collecting)
        DataCollector->PollTable(currStation, StatusTable, false);
}

void TFormFileControl::statusAdviseEnded()
{
    // Must go false first: startStatusMonitor skips the choice of fields while it is true, and the
    // new table may have other ones.
    collecting = false;
    // A new program ends the advise with the old table definitions; its compile results are
    // still to be read.
    if (ShowCompileResults)
        startStatusMonitor();
}

void TFormFileControl::pollStatusTable()
{
    if (collecting)
        DataCollector->PollTable(currStation, StatusTable, false);
    else
        startStatusMonitor();
}

void TFormFileControl::statusData(const QString &station, const QString &table, int records)
{
    if (station.compare(currStation, Qt::CaseInsensitive) != 0
        || table.compare(StatusTable, Qt::CaseInsensitive) != 0)
        return;
    // Reads the last of the records that came: 3 records give index 2, and 0 records give index 0
    // rather than -1.
    const auto value = [&](const char *field) {
        return DataCollector->GetDataValue(
            currStation, table, QLatin1String(field), qMax(records - 1, 0));
    };
    const auto show = [&](const char *device, const char *field) {
        const QVariant v = value(field);
        if (!v.isNull())
            setBytesFree(QLatin1String(device), v.toLongLong());
    };
    show("CRD", "CardBytesFree");
    show("P4A", "CardABytesFree");
    show("P4B", "CardBBytesFree");
    show("USR", "USRDriveFree");
    // Up to three fields may tell the free space of CPU; the first with a value wins in this
    // order, and the break keeps a later one from overwriting it.
    for (const char *field : {"CPUDriveFree", "DLDBytesFree", "ProgMemFree"})
        if (!value(field).isNull()) {
            show("CPU", field);
            break;
        }
    if (const QVariant v = value("CardStatus"); !v.isNull())
        cardStatus = v.toString();
    if (const QVariant v = value("CompileResults"); !v.isNull())
        compResults = v.toString();
    // ShowCompileResults alone is not enough: until the station's new tables have arrived, the
    // record may still hold the previous program's results.
    if (ShowCompileResults && tablesWereUpdated)
        showCompileResults(compResults);
    DataCollector->ContinueDataAdvise(currStation, table);
}

void TFormFileControl::showCompileResults(const QString &results)
{
    // Both flags go down before the box opens, so that data handled while it is open does not show
    // the results a second time.
    ShowCompileResults = false;
    tablesWereUpdated = false;
    message(results + QLatin1Char(' ') + cardStatus);
}

// Called when tables arrive and at each settings answer, as any of them can be the last piece. The
// box shows once all hold: a send waits for its results, the tables are in, results exist and no
// current program is named. A program that runs is left to statusData.
void TFormFileControl::compiledWithoutStatus()
{
    // A program that did not compile leaves the logger running nothing, so with no status table
    // to tell why; the station's program settings hold the same compile results.
    const QString results = StationTools->GetCompileResults(currStation);
    if (ShowCompileResults && tablesWereUpdated && !results.isEmpty()
        && StationTools->GetCurrentProgram(currStation).isEmpty())
        showCompileResults(results);
}

void TFormFileControl::tablesUpdated(const QString &, int)
{
    // Set before the poll, because statusData holds the results back until it is true.
    tablesWereUpdated = true;
    if (ShowCompileResults)
        pollStatusTable();
    compiledWithoutStatus();
    if (OnProgramCompiled)
        OnProgramCompiled();
}

// The turning point of each job: takes back the waiting display, refills both lists, then either
// starts the run-option change a send left behind or ends the work if nothing is queued. This
// happens only for currStation; another station's list changes nothing.
void TFormFileControl::filesUpdated(const QString &station, int)
{
    if (station.compare(currStation, Qt::CaseInsensitive) != 0)
        return;
    unsetCursor();
    setChangingRunOptions(false);
    StatusPanel->clear();
    releaseLock();
    fillDeviceList();
    if (pollStatus)
        startStatusMonitor();
    if (sendingAction != -1) {
        // Copied and reset before the call: a file list that arrives later would otherwise start
        // the same change again. ShowCompileResults goes up first, so the answers to the change
        // find it set. The work is not ended here, as the change is still to be answered.
        const int action = sendingAction;
        const QString name = programFileName;
        sendingAction = -1;
        programFileName.clear();
        ShowCompileResults = true;
        changeRunOpts(name, action);
        return;
    }
    // Work ends only when no command is unanswered and no queue, format or retrieval is left; one
    // list answer in the middle of several transfers must not end it.
    if (pendingCommands == 0 && filesToSend.isEmpty() && filesToDelete.isEmpty()
        && filesToRetrieve.isEmpty() && formatDeviceName.isEmpty() && !stopAndFormat
        && operation != opRetrieve)
        endWork();
}

void TFormFileControl::sessionClosed()
{
    unsetCursor();
    setChangingRunOptions(false);
    StatusPanel->clear();
    releaseLock();
    // Reset by hand, as answers to commands still out will not come over the closed session. The
    // call to close then empties the file queues in closeEvent.
    operation = opNone;
    pendingCommands = 0;
    close();
}

void TFormFileControl::closeEvent(QCloseEvent *event)
{
    // fillDeviceList only adds rows, so drives left here would show up under the next station.
    DeviceList->clear();
    FileList->clear();
    filesToDelete.clear();
    filesToRetrieve.clear();
    filesToSend.clear();
    DataCollector->StopDataAdvise(currStation, StatusTable);
    // Cleared at once, without waiting for OnDataAdviseStopped, so that showEvent can start the
    // advise anew.
    collecting = false;
    TVmrForm::closeEvent(event);
}

void TFormFileControl::showEvent(QShowEvent *event)
{
    TVmrForm::showEvent(event);
    // Closing ended the advise, so a window shown again has to start it, unless the file list gave
    // the free space itself.
    if (pollStatus)
        pollStatusTable();
}

void TFormFileControl::keyPressEvent(QKeyEvent *event)
{
    // Asks for the files only; the Refresh button also polls the status table when pollStatus is
    // set.
    if (event->key() == Qt::Key_F5) {
        RefreshFileList();
        return;
    }
    TVmrForm::keyPressEvent(event);
}

bool TFormFileControl::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true ends the event here, so the list does not act on the key as well. Delete is
    // tied to the file list, so the key removes no files while the drive list has the focus.
    if (event->type() == QEvent::KeyPress && watched == FileList) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Delete) {
            DeleteSelected();
            return true;
        }
        if (key->matches(QKeySequence::SelectAll)) {
            FileList->selectAll();
            return true;
        }
    }
    // By the time the key is released the arrow keys have moved the current row. Clicks come by
    // itemClicked, so keys need this path of their own.
    if (event->type() == QEvent::KeyRelease && watched == DeviceList && DeviceList->currentItem())
        SelectDevice(DeviceList->currentItem()->text(0));
    return TVmrForm::eventFilter(watched, event);
}

void TFormFileControl::resizeEvent(QResizeEvent *event)
{
    // Holds the window state as of the latest resize; TFileControlDialog hands it out and can set
    // it.
    FPreviousWindowState = windowState();
    TVmrForm::resizeEvent(event);
}
