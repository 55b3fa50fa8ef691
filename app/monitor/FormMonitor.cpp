/*
 * Shows live datalogger values in a grid of cells, each bound to a table and a field, and sends
 * edited values back to the datalogger. Initialize binds the page to one datalogger and its ini
 * file, ObserverNotify starts and stops monitoring as the page is entered and left, and finalize
 * saves the layout and lets the datalogger go. The collector and the collect area manager report
 * through callbacks wired in the constructor. Nearly every request is addressed by currLgr, so
 * running work has to be stopped before that name changes.
 */
#include "app/monitor/FormMonitor.h"

#include "app/monitor/AddDialog.h"
#include "app/monitor/DataCells.h"
#include "app/monitor/MonitorTexts.h"
#include "client/areas/CollectAreaManager.h"
#include "client/collector/DataCollector.h"
#include "controls/StringLoader.h"
#include "controls/TimedMessage.h"
#include "controls/VmrIntervalPicker.h"
#include "messaging/core/Trace.h"
#include "messaging/server/ServerConnection.h"
#include "messaging/wire/VmrTypes.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "tools/NamedWidgets.h"
#include "tools/status/ViewValueDialog.h"

#include <QAbstractItemView>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QScrollArea>
#include <QSpinBox>
#include <QTextStream>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// In milliseconds, as DataTimer takes it; used for the picker, the timer and an ini file without a
// saved interval.
constexpr int DefaultPollInterval = 1000;

QString keyOf(const char *prefix, int index)
{
    return QLatin1String(prefix) + QString::number(index);
}

// The number in a key such as "Table_12", -1 when there is none.
int keyNumber(const QString &key)
{
    bool number = false;
    const int value = key.mid(key.indexOf(QLatin1Char('_')) + 1).toInt(&number);
    // Without an underscore indexOf gives -1 and mid(0) returns the whole key, so a bare "12"
    // would convert; the contains test turns it into -1.
    return number && key.contains(QLatin1Char('_')) ? value : -1;
}

// Undoes the '@' that SaveInifile puts after each table and field name. Only one is taken off, so
// a name that itself ends in '@' survives the round trip, and a value without the mark passes
// unchanged.
QString withoutMark(QString value)
{
    if (value.endsWith(QLatin1Char('@')))
        value.chop(1);
    return value;
}

} // namespace

// Builds the page and wires the callbacks before either worker gets the server connection, so
// nothing can be reported to a handler that is not there yet. Widgets made without a parent get
// one from the layout or the scroll box that takes them in.
TFormMonitor::TFormMonitor(QWidget *parent)
    : TVmrForm(parent)
    , DataCells(new TDataCells)
    , ScrollBox(named(new QScrollArea, "ScrollBox"))
    , ServerConnection(new TServerConnection(this))
    , DataCollector(new TDataCollector(this))
    , CaManager(new TCollectAreaManager(this))
    , TimedMessage(new TTimedMessage(this))
    , ViewValueDialog(new TViewValueDialog(this))
    , AddDialog(new TAddDialog(this))
    , BtnAdd(named(new QToolButton, "BtnAdd"))
    , BtnDelete(named(new QToolButton, "BtnDelete"))
    , BtnPortFlag(named(new QToolButton, "BtnPortFlag"))
    , SpinEditPlaces(named(new QSpinBox, "SpinEditPlaces"))
    , IntervalPicker(named(new TVmrIntervalPicker, "IntervalPicker"))
    , PopupMenu(new QMenu(this))
{
    setObjectName(MonitorGroup);
    setWindowTitle(QStringLiteral("Monitor Data"));
    setProperty("HelpContext", 300);
    BtnAdd->setText(QStringLiteral("&Add"));
    BtnAdd->setToolTip(QStringLiteral("Add a field to view"));
    BtnDelete->setText(QStringLiteral("&Delete"));
    BtnDelete->setToolTip(QStringLiteral("Delete selected cells"));
    BtnPortFlag->setText(QStringLiteral("Port/&Flag"));
    BtnPortFlag->setToolTip(QStringLiteral("View Ports and Flags"));
    BtnPortFlag->setVisible(false);
    SpinEditPlaces->setRange(0, 6);
    SpinEditPlaces->setValue(2);
    SpinEditPlaces->setToolTip(QStringLiteral("Decimal Places Shown for Field Values"));
    IntervalPicker->setToolTip(QStringLiteral("Change Update Interval"));
    IntervalPicker->setMaxTimeUnit(tuMinute);
    IntervalPicker->setMinTimeUnit(tuSecond);
    IntervalPicker->setInterval(DefaultPollInterval);
    auto *tools = new QHBoxLayout;
    tools->addWidget(BtnAdd);
    tools->addWidget(BtnDelete);
    tools->addWidget(BtnPortFlag);
    tools->addSpacing(12);
    tools->addWidget(namedLabel("LblPlaces", "Decimal Places:", SpinEditPlaces));
    tools->addWidget(SpinEditPlaces);
    tools->addSpacing(12);
    tools->addWidget(namedLabel("LblInterval", "Update Interval:", IntervalPicker));
    tools->addWidget(IntervalPicker);
    tools->addStretch(1);

    DataCells->SetNumCols(4);
    DataCells->SetNumRows(15);
    DataCells->SetCellWidth(150);
    DataCells->setContextMenuPolicy(Qt::CustomContextMenu);
    ScrollBox->setWidget(DataCells);
    // The scroll box must not size the grid itself: ScrollBoxResize computes the size, driven by
    // the event filter installed here.
    ScrollBox->setWidgetResizable(false);
    ScrollBox->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(ScrollBox, 1);

    QAction *add = PopupMenu->addAction(QStringLiteral("&Add"));
    add->setObjectName(QStringLiteral("miAdd"));
    QAction *remove = PopupMenu->addAction(QStringLiteral("&Delete"));
    remove->setObjectName(QStringLiteral("miDelete"));
    PopupMenu->addSeparator();
    QAction *view = PopupMenu->addAction(QStringLiteral("&View Value..."));
    view->setObjectName(QStringLiteral("miViewValue"));
    connect(add, &QAction::triggered, this, &TFormMonitor::BtnAddClick);
    connect(remove, &QAction::triggered, this, &TFormMonitor::deleteAllSelected);
    connect(view, &QAction::triggered, this, &TFormMonitor::View1Click);
    connect(DataCells, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &at) { PopupMenu->popup(DataCells->mapToGlobal(at)); });
    connect(BtnAdd, &QToolButton::clicked, this, &TFormMonitor::BtnAddClick);
    connect(BtnDelete, &QToolButton::clicked, this, &TFormMonitor::deleteAllSelected);
    connect(SpinEditPlaces, &QSpinBox::valueChanged, this,
        [this](int places) { DataCells->SetValueDigits(places); });
    IntervalPicker->OnChange = [this](QObject *) { IntervalPickerChange(); };
    DataTimer.setInterval(DefaultPollInterval);
    connect(&DataTimer, &QTimer::timeout, this, &TFormMonitor::DataTimerTimer);

    DataCells->OnValueSet = [this](TDataCells *, int index, const QVariant &value) {
        DataCellsValueSet(index, value);
    };
    DataCells->OnSelectionChanged
        = [this](TDataCells *) { BtnDelete->setEnabled(DataCells->GetSelectedIndex() >= 0); };
    DataCells->OnCellsResize = [this](TDataCells *) { loadIniDataCellWidths(); };
    // Any item view is accepted as a drag source, such as a list of fields. What is dropped is not
    // read from the drag: the drop handler asks AddDialog to hand over its selection.
    DataCells->OnDragOver = [](TVmrDataCell *, QObject *source) {
        return qobject_cast<QAbstractItemView *>(source) != nullptr;
    };
    DataCells->OnDragDrop = [this](TVmrDataCell *) { AddDialog->AcceptDrop(); };
    DataCells->OnKeyDown = [this](TDataCells *, QKeyEvent *key) {
        if (key->key() == Qt::Key_Insert)
            BtnAddClick();
        else if (key->key() == Qt::Key_Delete)
            deleteAllSelected();
    };
    AddDialog->ServerConnection = ServerConnection;
    // The cells are filled before collection is looked at again, so that CollectSelection finds
    // the new tables in the grid.
    AddDialog->OnSelection = [this](QObject *, const QString &table, const QStringList &fields) {
        PasteSelection(table, fields, false);
        CollectSelection();
    };
    // The value goes to the cell noted by View1Click, not to the one current now. Resetting
    // viewIndex afterwards makes each viewing good for one set; a further one would look up cell
    // -1 and end in DataCellsValueSet.
    ViewValueDialog->OnValueSet
        = [this](QObject *, const QString &, const QString &, const QString &value) {
              DataCellsValueSet(viewIndex, value);
              viewIndex = -1;
          };
    connect(TimedMessage, &TTimedMessage::messageClose, this,
        &TFormMonitor::TimedMessageCollectRetryClose);
    connect(TimedMessage, &TTimedMessage::buttonClicked, this,
        &TFormMonitor::TimedMessageCollectRetryCancel);

    DataCollector->SetMaxRecs(25);
    DataCollector->SetOrderOpt(TOrderOpt::RealTime);
    DataCollector->SetStartOpt(TStartOpt::AtNewest);
    DataCollector->SetFileFormat(TFileFormat::QXAW3);
    DataCollector->OnVariableSet
        = [this](QObject *, const QString &station, const QString &table, const QString &,
              int code) { DataCollectorVariableSet(station, table, code); };
    DataCollector->OnStationDefined
        = [this](QObject *, const QString &station, int) { DataCollectorStationDefined(station); };
    DataCollector->OnTableDefinitions
        = [this](QObject *, const QString &station, const QString &table, int code) {
              DataCollectorTableDefinitions(station, table, code);
          };
    DataCollector->OnTableDeleted
        = [this](QObject *, const QString &station, const QString &table, int code) {
              DataCollectorTableDeleted(station, table, code);
          };
    DataCollector->OnData = [this](QObject *, const QString &station, const QString &table,
                                int count) { DataCollectorData(station, table, count); };
    DataCollector->OnDataAdviseFailed
        = [this](QObject *, const QString &station, const QString &table, int) {
              DataCollectorDataAdviseFailed(station, table);
          };
    DataCollector->OnDataAdviseStopped
        = [this](QObject *, const QString &station, const QString &table, int) {
              DataCollectorDataAdviseStopped(station, table);
          };
    CaManager->SetMonitorSettings(true);
    CaManager->OnAreaPolled = [this](TLoggerProxy *, const QString &logger, const QString &area,
                                  qint32 code) { CaManagerAreaPolled(logger, area, code); };
    CaManager->OnAreaCloned
        = [this](QObject *, const QString &logger, const QString &area, const QString &clone,
              qint32 code) { CaManagerAreaCloned(logger, area, clone, code); };
    CaManager->OnAreaDeleted = [this](QObject *, const QString &logger, const QString &area,
                                   qint32) { CaManagerAreaDeleted(logger, area); };
    CaManager->OnSettingsReceived = [this](QObject *, const QString &logger, const QString &area) {
        CaManagerSettingsReceived(logger, area);
    };
    CaManager->OnSettingsSet
        = [this](QObject *, const QString &logger, const QString &area, qint32 id, qint32 code) {
              CaManagerSettingsSet(logger, area, id, code);
          };
    CaManager->OnInLocsCreated = [this](QObject *, const QString &logger, const QString &area,
                                     qint32 code) { CaManagerInLocsCreated(logger, area, code); };
    // Comes after all handlers and collector options are set, since the connection is what lets
    // both objects start working.
    DataCollector->SetServerConnection(ServerConnection);
    CaManager->SetServerConnection(ServerConnection);
    setButtonsEnabled(false);
    fillForm(this);
}

// The collector and the manager are children, deleted by the QObject base only after this class's
// own members are gone. Taking the connection away here ends their work while the members their
// callbacks use still exist.
TFormMonitor::~TFormMonitor()
{
    DataTimer.stop();
    DataCollector->SetServerConnection(nullptr);
    CaManager->SetServerConnection(nullptr);
}

void TFormMonitor::trace(const QString &line) const
{
    CustomTrace(MonitorGroup, line);
}

bool TFormMonitor::arrayBased() const
{
    return TTessaroDevice::IsArrayBased(CurrLgrType);
}

// False while no datalogger is set, even for an empty station name. Names are compared without
// regard to case.
bool TFormMonitor::forCurrent(const QString &station) const
{
    return !currLgr.isEmpty() && station.compare(currLgr, Qt::CaseInsensitive) == 0;
}

// Delete needs a selected cell besides an enabled page; OnSelectionChanged keeps that button up to
// date between calls.
void TFormMonitor::setButtonsEnabled(bool enabled)
{
    BtnAdd->setEnabled(enabled);
    BtnDelete->setEnabled(enabled && DataCells->GetSelectedIndex() >= 0);
    BtnPortFlag->setEnabled(enabled);
}

void TFormMonitor::showMessage(const QString &message)
{
    // Not modal: the page goes on receiving values while it shows.
    auto *box
        = new QMessageBox(QMessageBox::Information, windowTitle(), message, QMessageBox::Ok, this);
    // Each call makes a new box, so it has to free itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("MonitorMessage"));
    box->open();
}

// Subscribes to message code 2 alone, the one ObserverNotify acts on; a further code has to be
// added in both places.
TMessageSet TFormMonitor::GetSubscribedMessages() const
{
    TMessageSet set;
    set.set(2);
    return set;
}

// The data of code 2 is the index of the page now shown. Entering this page starts monitoring if a
// datalogger is set; any other index disables the buttons, stops monitoring and hides the add
// dialog, so no data is requested for a page out of sight.
void TFormMonitor::ObserverNotify(QObject *, int code, const QVariant &data)
{
    if (code != 2)
        return;
    if (data.toInt() == PageIndex) {
        if (currLgr.isEmpty())
            return;
        setButtonsEnabled(true);
        Start();
        return;
    }
    setButtonsEnabled(false);
    if (FMonitoring)
        Stop();
    AddDialog->Hide();
}

// Binds the page to a datalogger without starting to monitor it; Start follows from
// ObserverNotify. Stop has to run before currLgr is replaced, because it ends advises and polls
// under the old name.
void TFormMonitor::Initialize(const QString &station, TDeviceTypeId deviceType,
    const QString &iniFileName, const QString &inLocsName)
{
    collectRetries = 0;
    retryTable.clear();
    viewIndex = -1;
    DataCells->UnselectAll();
    if (FMonitoring)
        Stop();
    currLgr = station;
    CurrLgrType = deviceType;
    FInLocsName = inLocsName;
    iniFileLgr = std::make_unique<TIniFile>(iniFileName);
    LoadIniFile();
    // Array-based dataloggers need a collect area made for their input locations. The result is
    // kept in inLocsCreated, which loadFirstLocs waits for and finalize uses to decide whether
    // there is an area to delete.
    if (arrayBased())
        inLocsCreated = CaManager->CreateInLocsCollectArea(currLgr, FInLocsName);
    fillCollectAreaList();
}

void TFormMonitor::LoadIniFile()
{
    DataCells->ResetCells();
    if (!iniFileLgr)
        return;
    FirstLoad = iniFileLgr->readBool(MonitorGroup, QStringLiteral("FirstLoad"), true);
    {
        // With the signal blocked the digits are applied once, by the call below. That call is
        // needed in any case, as a spin box sends no signal when the value it is given equals the
        // one it has.
        const QSignalBlocker blocker(SpinEditPlaces);
        SpinEditPlaces->setValue(
            iniFileLgr->readInteger(MonitorGroup, QStringLiteral("Digits"), 2));
    }
    DataCells->SetValueDigits(SpinEditPlaces->value());
    IntervalPicker->setInterval(
        iniFileLgr->readInteger(MonitorGroup, QStringLiteral("PollInterval"), DefaultPollInterval));
    // Called directly so that the timer takes the interval whether or not the picker reports the
    // change.
    IntervalPickerChange();
    // Cells take their keys by number, whatever order a hand-edited file has them in.
    for (const auto &[key, value] : iniFileLgr->readSectionValues(QStringLiteral("Tables")))
        if (TVmrDataCell *cell = DataCells->GetDataCell(keyNumber(key)))
            cell->TableName = withoutMark(value);
    for (const auto &[key, value] : iniFileLgr->readSectionValues(QStringLiteral("Fields"))) {
        TVmrDataCell *cell = DataCells->GetDataCell(keyNumber(key));
        if (!cell)
            continue;
        cell->FieldName = withoutMark(value);
        cell->SetCaption(cell->FieldName);
    }
    // Tooltips join table and field, so they wait until both sections are read. Cells without a
    // field get none.
    for (int index = 0; index < DataCells->CellCount(); ++index) {
        TVmrDataCell *cell = DataCells->GetDataCell(index);
        if (!cell->FieldName.isEmpty())
            cell->setToolTip(cell->TableName + QLatin1Char('.') + cell->FieldName);
    }
    // Cleared so that the widths of the newly loaded file are applied; otherwise
    // loadIniDataCellWidths would return at once after an earlier load.
    dataCellsLoaded = false;
    loadIniDataCellWidths();
}

// Applies the saved column widths once per loaded file. It runs from LoadIniFile and again
// whenever the cells are resized, until every width has been taken.
void TFormMonitor::loadIniDataCellWidths()
{
    if (!iniFileLgr || dataCellsLoaded)
        return;
    // Set before any width is applied, so that a resize reported during the loop returns at the
    // top instead of starting a second pass.
    dataCellsLoaded = true;
    // Saved widths only suit a window as wide as the one they were saved from. At another width
    // they are left alone and not tried again for this file; a file without the entry passes the
    // test, as the default is the current width.
    if (iniFileLgr->readInteger(MonitorGroup, QStringLiteral("ScreenWidth"), width()) != width())
        return;
    const QStringList fields = iniFileLgr->readSection(QStringLiteral("Fields"));
    const int count = qMin(int(fields.size()), DataCells->CellCount());
    for (int index = 0; index < count; ++index) {
        TVmrDataCell *cell = DataCells->GetDataCell(index);
        const int saved = iniFileLgr->readInteger(
            QStringLiteral("DataWidths"), keyOf("Cell_", index), DataCells->DataWidth());
        cell->SetDataWidth(saved);
        // Reading the width back shows whether the cell could take it. If 120 was saved and the
        // cell holds only 90, the flag is cleared and the remaining cells wait for the next
        // OnCellsResize.
        if (cell->DataWidth() != saved) {
            // The cell is not wide enough yet: the next resize tries again.
            dataCellsLoaded = false;
            return;
        }
    }
}

// Writes every cell, empty ones too, so that a cleared cell overwrites the name saved earlier. An
// empty name is stored as "@" and read back as empty. The window width is saved along with the
// cell widths because loadIniDataCellWidths compares it before using them.
void TFormMonitor::SaveInifile()
{
    if (!iniFileLgr)
        return;
    iniFileLgr->update([this] {
        iniFileLgr->writeBool(MonitorGroup, QStringLiteral("FirstLoad"), FirstLoad);
        iniFileLgr->writeInteger(MonitorGroup, QStringLiteral("Digits"), SpinEditPlaces->value());
        iniFileLgr->writeInteger(
            MonitorGroup, QStringLiteral("PollInterval"), int(IntervalPicker->getInterval()));
        iniFileLgr->writeInteger(MonitorGroup, QStringLiteral("ScreenWidth"), width());
        for (int index = 0; index < DataCells->CellCount(); ++index) {
            const TVmrDataCell *cell = DataCells->GetDataCell(index);
            iniFileLgr->writeString(QStringLiteral("Tables"), keyOf("Table_", index),
                cell->TableName + QLatin1Char('@'));
            iniFileLgr->writeString(QStringLiteral("Fields"), keyOf("Field_", index),
                cell->FieldName + QLatin1Char('@'));
            iniFileLgr->writeInteger(
                QStringLiteral("DataWidths"), keyOf("Cell_", index), cell->DataWidth());
        }
    });
}

// Restarts cleanly if monitoring is already on. FMonitoring is set after Stop, which clears it,
// and CollectSelection comes last because it works from the cells loadFirstLocs may just have
// filled. Cloning is used for table-based dataloggers only.
void TFormMonitor::Start()
{
    UpdatingTableDefs = false;
    loadFirstLocs();
    if (FMonitoring)
        Stop();
    FMonitoring = true;
    isCloning = TTessaroDevice::IsTableBased(CurrLgrType);
    CollectSelection();
}

// Blanks the values and ends all advises, polls and clones of the current datalogger; the cells
// keep their tables and fields, so Start can resume. currLgr must still name the datalogger the
// work was started for.
void TFormMonitor::Stop()
{
    for (int index = 0; index < DataCells->CellCount(); ++index)
        DataCells->GetDataCell(index)->SetDataValue(QString());
    DataTimer.stop();
    // The list is emptied before the loop and walked as a separate copy, so a callback that looks
    // at or changes DataAdviseAreas meanwhile cannot disturb it. The polling list below is treated
    // the same way.
    for (const QString &table : std::exchange(DataAdviseAreas, {})) {
        trace(QStringLiteral("Stopping data advise for ") + table);
        DataCollector->StopDataAdvise(currLgr, table);
    }
    for (const QString &name : std::exchange(PollingAreas, {})) {
        trace(QStringLiteral("Stopping Polling for ") + name);
        CaManager->StopAreaPoll(currLgr, name);
    }
    for (const auto &entry : CollectAreas)
        StopCloning(entry->AreaName);
    FMonitoring = false;
    DataCells->UnselectAll();
}

// The order matters: Stop and DeleteCollectArea need currLgr and CurrLgrType, and SaveInifile
// needs the ini file and the filled cells. Only then are these reset. Resetting the cells first
// would save an empty layout.
void TFormMonitor::finalize()
{
    Stop();
    if (arrayBased() && inLocsCreated) {
        inLocsCreated = false;
        CaManager->DeleteCollectArea(currLgr, FInLocsName);
    }
    SaveInifile();
    AddDialog->Hide();
    iniFileLgr.reset();
    DataCells->ResetCells();
    currLgr.clear();
    CurrLgrType = ldiNull;
    setButtonsEnabled(false);
}

// Fills the grid with a starting selection the first time a datalogger is monitored. FirstLoad is
// cleared only once fields were found, so while definitions are still on their way the next call
// tries again; SaveInifile then keeps the flag for later sessions.
void TFormMonitor::loadFirstLocs()
{
    if (!FirstLoad)
        return;
    trace(QStringLiteral("loadFirstLocs_begin"));
    QString table;
    QStringList fields;
    if (!arrayBased()) {
        table = TTessaroDevice::getInputLocationTable(CurrLgrType);
        fields = DataCollector->GetExpandedFields(currLgr, table)
                     .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // The file mark is a field of the table but is not wanted among the starting cells.
        fields.removeAll(QStringLiteral("FileMark"));
    } else if (inLocsDefined && inLocsCreated) {
        // This is the name shown in the grid; DataCellsValueSet swaps it for FInLocsName, the
        // collect area's real name, when a value is sent.
        table = InputLocations;
        fields = CaManager->ViewDefinedInLocLabels(currLgr).split(
            QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // Without any labels the locations are listed by number, from 1 to DefaultInLocs, each
        // behind InputLocationPrefix.
        if (fields.isEmpty())
            for (int n = 1; n <= DefaultInLocs; ++n)
                fields.append(InputLocationPrefix + QString::number(n));
        // Prepending in this order puts RecNum in the first cell and TimeStamp in the second,
        // ahead of the locations.
        fields.prepend(QStringLiteral("TimeStamp"));
        fields.prepend(QStringLiteral("RecNum"));
    }
    if (!fields.isEmpty()) {
        // A DefaultFields.txt in the program folder replaces the field list, one name a line with
        // blank lines skipped. The table stays the one found above, and the file is looked at only
        // when the datalogger has supplied fields.
        QFile defaults(ProgramFolder + QStringLiteral("/DefaultFields.txt"));
        if (!ProgramFolder.isEmpty() && defaults.open(QIODevice::ReadOnly | QIODevice::Text)) {
            fields.clear();
            QTextStream lines(&defaults);
            for (QString line; lines.readLineInto(&line);)
                if (!line.trimmed().isEmpty())
                    fields.append(line.trimmed());
        }
        trace(QStringLiteral("pastingSelection"));
        PasteSelection(table, fields, true);
        FirstLoad = false;
    }
    trace(QStringLiteral("loadFirstLocs_end"));
}

// Writes the fields into consecutive cells, from cell 0 or from the current cell. With no current
// cell it starts at 0 if that cell is free and otherwise asks the user to choose, so nothing is
// overwritten unasked. Fields beyond the last cell are dropped: with 60 cells and cell 58 current,
// five fields fill 58 and 59 and three are left out.
void TFormMonitor::PasteSelection(const QString &table, const QStringList &fields, bool fromStart)
{
    int first = fromStart ? 0 : DataCells->GetCurrentCellIndex();
    if (first < 0) {
        if (!DataCells->GetDataCell(0)->Caption().isEmpty()) {
            showMessage(
                monitorText("STR_SelectCell", "Please select a cell to paste the selection into."));
            return;
        }
        first = 0;
    }
    int index = first;
    for (const QString &field : fields) {
        if (index >= DataCells->CellCount())
            break;
        setDataCellInfo(index++, table, field);
    }
    // A table already cloned has data at hand, so the new cells are filled now instead of waiting
    // for the next record.
    const TArea *entry = getArea(table);
    if (entry && entry->Cloned)
        ShowData(entry->CloneName, table);
}

void TFormMonitor::setDataCellInfo(int index, const QString &table, const QString &field)
{
    TVmrDataCell *cell = DataCells->GetDataCell(index);
    // Pasting the same field again leaves the cell alone and keeps its value on screen. A
    // different field clears the value below, so the old field's number never stands under the new
    // caption.
    if (cell->TableName == table && cell->FieldName == field)
        return;
    cell->TableName = table;
    cell->FieldName = field;
    cell->setToolTip(table + QLatin1Char('.') + field);
    cell->SetCaption(field);
    cell->SetDataValue(QString());
    cell->SetValueDigits(SpinEditPlaces->value());
}

void TFormMonitor::BtnAddClick()
{
    AddDialog->Execute(currLgr, window());
}

void TFormMonitor::deleteAllSelected()
{
    DataCells->DeleteSelected();
    // The advise runs under the clone's name: it goes with the last cell of its source table.
    for (qsizetype i = DataAdviseAreas.size() - 1; i >= 0; --i) {
        // The walk goes backwards and copies the name, so an entry that leaves the list during
        // StopDataAdvise shifts only positions already passed. The source table is looked up
        // before the advise is stopped, while the clone can still be traced to it.
        const QString advised = DataAdviseAreas[i];
        const QString source = getOriginalTableName(advised);
        if (IsTableSelected(advised))
            continue;
        StopDataAdvise(advised);
        StopCloning(source);
    }
}

// Remembers the cell for the dialog's OnValueSet, which arrives later, when another cell may be
// current. Without a current cell no dialog opens.
void TFormMonitor::View1Click()
{
    viewIndex = DataCells->GetCurrentCellIndex();
    if (const TVmrDataCell *cell = DataCells->GetDataCell(viewIndex))
        ViewValueDialog->Execute(cell->TableName, cell->FieldName, this, cell->DataCaption());
}

void TFormMonitor::IntervalPickerChange()
{
    // At least 1 ms: a QTimer with interval 0 fires whenever the event loop is idle and would keep
    // the page busy.
    DataTimer.setInterval(int(qMax<qint64>(IntervalPicker->getInterval(), 1)));
}

// The grid follows its scroll box, which the layout sizes after the page's own resize.
bool TFormMonitor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ScrollBox && event->type() == QEvent::Resize)
        ScrollBoxResize();
    return TVmrForm::eventFilter(watched, event);
}

// Leaves a margin inside the scroll box and never lets the grid grow taller than 336 or shrink
// below 1. A box of 800 by 500 gives 768 by 336, one of 800 by 300 gives 768 by 260.
void TFormMonitor::ScrollBoxResize()
{
    DataCells->resize(qMax(ScrollBox->width() - 32, 1), qBound(1, ScrollBox->height() - 40, 336));
}

// Sends an edited value to the datalogger, in the form the cell's data type calls for. The call
// only starts the transaction; its outcome comes back through DataCollectorVariableSet. Values
// that cannot be converted are reported here and not sent.
void TFormMonitor::DataCellsValueSet(int index, const QVariant &value)
{
    const TVmrDataCell *cell = DataCells->GetDataCell(index);
    if (!cell)
        return;
    const QString name = cell->Caption();
    const QString table = cell->TableName == InputLocations ? FInLocsName : cell->TableName;
    // A changed address cuts the connection this very page works over, so it is sent only after a
    // clear Yes; any other answer leaves the datalogger untouched.
    if (name.compare(QLatin1String("ZorvikAddress"), Qt::CaseInsensitive) == 0) {
        const QString question = QStringLiteral(
            "Changing the Zorvik address will cause the communication with the\r\n"
            "datalogger to fail. Any changes to the Zorvik address will also have\r\n"
            "to be changed in the communication path for that datalogger.\r\n"
            "Are you sure you want to change the value of this address?");
        if (TMessageBox::question(this, QStringLiteral("Confirm Action"), question)
            != QMessageBox::Yes)
            return;
    }
    QString base;
    QString subscript;
    TDataCollector::ParseArray(name, base, subscript);
    try {
        if (cell->DataType() == cvtBoolean) {
            DataCollector->SetVariable(currLgr, table, base, subscript, value.toBool());
        } else if (cell->DataType() == cvtString) {
            // Strings are addressed by the full caption, while the other types go by base name and
            // subscript.
            DataCollector->SetVariable(currLgr, table, name, value.toString());
        } else {
            // A time goes as the server's count, like any number.
            const bool time = value.typeId() == QMetaType::QDateTime;
            bool number = time;
            const double real
                = time ? double(DateTimeToVmrTime(value.toDateTime())) : value.toDouble(&number);
            if (!number) {
                showMessage(monitorText("STR_UnableToSet", "Unable to set the value.")
                    + QStringLiteral("\r\n") + value.toString());
                return;
            }
            DataCollector->SetVariable(currLgr, table, base, subscript, real);
        }
    } catch (const EDataCollectorConvert &error) {
        showMessage(monitorText("STR_UnableToSet", "Unable to set the value.")
            + QStringLiteral("\r\n") + error.message());
    }
}

// Turns the result code of a set request into a message, or into silence where the grid shows
// enough by itself. Cases that break out of the switch share the message at the end; the others
// return.
void TFormMonitor::DataCollectorVariableSet(const QString &station, const QString &, int code)
{
    QString reason;
    switch (code) {
    case 1:
    // A refused transaction, data type or index goes unsaid: the cell keeps the edited value,
    // marked, until the logger's next value replaces it.
    case 9:
    case 10:
    case 11:
        return;
    case 2:
    case 4:
        reason = monitorText("STR_FieldCannotBeSet", "This field cannot be set.");
        break;
    case 3:
        reason = monitorText("STR_InvalidTableName", "An invalid table name was specified.");
        break;
    case 5:
        reason = monitorText("STR_InvalidDataType", "Invalid data or data type specified.");
        break;
    case 6:
        reason = monitorText("STR_CommFailure", "A communication failure occurred.");
        break;
    case 7:
        reason = monitorText("STR_CommDisabled", "Communication is disabled.");
        break;
    case 8:
        reason = monitorText("STR_InvalidSecurity", "Invalid Security Code..");
        break;
    // The definitions held here no longer match the datalogger's, so an update is set off instead
    // of a message. While UpdatingTableDefs is set, further refusals of this kind add nothing.
    case 12:
        if (!UpdatingTableDefs)
            OnCollectEvent(this, station, ceTableDefsInvalid);
        return;
    // A code without a text of its own is shown by number, such as "Error code: 13", so the user
    // still learns that the value was not set.
    default:
        reason = monitorText("STR_ErrorCode", "Error code: ") + QString::number(code);
        break;
    }
    showMessage(monitorText("STR_UnableToSet", "Unable to set the value.") + QStringLiteral("\r\n")
        + reason);
}
