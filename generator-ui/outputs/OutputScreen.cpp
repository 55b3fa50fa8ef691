/*
 * Runs the page that sets up a program's output tables, with one tab for each table. RefreshPage
 * builds the tabs, LoadTable fills the fields from the selected table, and CommitTable checks them
 * and writes them back before another tab may show. The tab's index is also the table's index in
 * the program's parallel lists, so these must stay aligned. m_currentTab remembers the table whose
 * values the fields hold, and m_loading keeps filling them from marking the program modified.
 * Placing runs from the top down, as the advanced panel and the grid sit below whichever controls
 * show.
 */
#include "generator-ui/outputs/OutputScreen.h"

#include "controls/ValueWithoutEvent.h"
#include "generator-ui/outputs/DataEvent.h"
#include "generator-ui/shell/GridCellDelegate.h"
#include "generator-ui/shell/GridHelpers.h"
#include "generator-ui/shell/InitGrids.h"
#include "generator-ui/shell/Main.h"
#include "generator-ui/shell/OvcSimpleFieldX.h"
#include "model/Kzmisc.h"
#include "model/Kzmsg.h"
#include "model/devices/Datalogger.h"
#include "model/measurements/Output.h"
#include "model/measurements/Sensor.h"
#include "model/program/Program.h"
#include "model/scriptapi/KzSession.h"
#include "platform/MessageBox.h"

#include "interp/lib/values/FileUt32.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTableWidget>

#include <algorithm>

namespace {

// The pointer is not checked here, so callers have to know that a program is open before they use
// it.
TProgram *program()
{
    return TKzSession::Instance().CurrentProgram;
}

// The length is set twice, as the field's own MaxLength and as the line edit's limit. Both must
// change together, as RefreshPage does for the table name.
TOvcSimpleFieldX *entryField(QWidget *parent, const char *name, int kind, int maxLength)
{
    auto *field = new TOvcSimpleFieldX(parent);
    field->setObjectName(QLatin1String(name));
    field->FieldKind = kind;
    field->MaxLength = maxLength;
    field->setMaxLength(maxLength);
    return field;
}

// Returns the widget it names, so that a control can be created, named and stored in a single
// initializer.
template<class T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Items of a list held in one text: the non-empty runs between separators.
QStringList words(const QString &text, const QString &separator)
{
    // The words are numbered from 1, so the loop runs up to and including the count:
    // "Seconds,Minutes" gives words 1 and 2.
    QStringList items;
    for (unsigned n = 1; n <= fileUt32::WordCount(text, separator); ++n)
        items << fileUt32::ExtractWord(int(n), text, separator);
    return items;
}

void selectUnit(QComboBox *box, const QString &units)
{
    // Clearing the selection first means that a text not in the list leaves -1, not the former
    // choice. LoadAdvancedSettings tests for that to fall back on the first item.
    box->setCurrentIndex(-1);
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemText(i).compare(units, Qt::CaseInsensitive) == 0) {
            box->setCurrentIndex(i);
            return;
        }
    }
}

// A field blank after its blanks and control characters are trimmed.
bool blank(const QLineEdit *field)
{
    return Kzmisc::CleanLine(field->text()).isEmpty();
}

// A text that is no whole number sets value to 0 as well as returning false. ValidateTable relies
// on this where it ignores the result and checks the number only.
bool wholeNumber(const QLineEdit *field, int &value)
{
    bool ok = false;
    value = Kzmisc::CleanLine(field->text()).toInt(&ok);
    return ok;
}

// An index outside the list is skipped without notice, so a table missing from one of the parallel
// lists does not make it grow.
template<class List, class Value> void setEntry(List &list, int index, const Value &value)
{
    if (index >= 0 && index < int(list.size()))
        list[index] = value;
}

// The bottom edge of the lowest of the controls that are not hidden, 0 without any.
int lowestBottom(std::initializer_list<const QWidget *> controls)
{
    // isHidden tells whether a control was hidden itself, so the result is right even while the
    // page is not shown yet. The 1 is added because a rectangle's bottom() is its last pixel row,
    // not the edge below it.
    int bottom = 0;
    for (const QWidget *control : controls) {
        if (!control->isHidden())
            bottom = std::max(bottom, control->geometry().bottom() + 1);
    }
    return bottom;
}

// The ampersand marks the shortcut digit: tab 3 gets "&3", and tab 10 gets "1&0", whose shortcut
// is 0.
QString tabPrefix(int number)
{
    return number == 10 ? QStringLiteral("1&0") : QStringLiteral("&%1").arg(number);
}

} // namespace

// Several controls are passed as parents to later ones, such as GrpOutputs to PnlOutputsGrid and
// that to DestinationGrid. Members are initialised in the order of their declaration in the class,
// so parents have to be declared before their children.
TOutputScreen::TOutputScreen(TMain &main, QWidget *parent)
    : QWidget(parent)
    , GrpSensors(named(new QGroupBox(QStringLiteral("Selected Sensors"), this), "GrpSensors"))
    , SourceGrid(named(new QTableWidget(0, 2, GrpSensors), "SourceGrid"))
    , OutputOverride(named(new QMenu(this), "OutputOverride"))
    , GrpOutputs(named(new QGroupBox(QStringLiteral("Selected Outputs"), this), "GrpOutputs"))
    , ArrayIDOrTable(named(new QLabel(QStringLiteral("Array ID"), GrpOutputs), "ArrayIDOrTable"))
    , ArrayID(entryField(GrpOutputs, "ArrayID", TOvcSimpleFieldX::IntegerField, 3))
    , TableName(entryField(GrpOutputs, "TableName", TOvcSimpleFieldX::NameField, 24))
    , StoreEvery(named(new QLabel(QStringLiteral("Store Every"), GrpOutputs), "StoreEvery"))
    , StorageRate(entryField(GrpOutputs, "StorageRate", TOvcSimpleFieldX::IntegerField, 5))
    , StorageUnit(named(new QComboBox(GrpOutputs), "StorageUnit"))
    , PCCardCheckBox(named(new QCheckBox(QStringLiteral("PCCard"), GrpOutputs), "PCCardCheckBox"))
    , RecordCount(named(new QLabel(QStringLiteral("# Records"), GrpOutputs), "RecordCount"))
    , RecordCountField(
          entryField(GrpOutputs, "RecordCountField", TOvcSimpleFieldX::IntegerField, 5))
    , AutoAllocate(named(new QLabel(GrpOutputs), "AutoAllocate"))
    , PnlOutputsGrid(named(new QWidget(GrpOutputs), "PnlOutputsGrid"))
    , DestinationGrid(named(new QTableWidget(0, 6, PnlOutputsGrid), "DestinationGrid"))
    , EditOutputLabel(named(new QLineEdit(PnlOutputsGrid), "EditOutputLabel"))
    , cbResolution(named(new QComboBox(PnlOutputsGrid), "cbResolution"))
    , TableTabs(named(new QTabBar(this), "TableTabs"))
    , AdvOutputsCheckBox(named(new QCheckBox(QStringLiteral("Advanced Outputs (all tables)"), this),
          "AdvOutputsCheckBox"))
    , BtnAddTable(named(new QPushButton(QStringLiteral("Add Table"), this), "BtnAddTable"))
    , BtnDeleteTable(named(new QPushButton(QStringLiteral("Delete Table"), this), "BtnDeleteTable"))
    , BtnEditOutput(named(new QPushButton(QStringLiteral("Edit"), this), "BtnEditOutput"))
    , BtnRemoveOutput(named(new QPushButton(QStringLiteral("Remove"), this), "BtnRemoveOutput"))
    , ActionAddTable(new QAction(QStringLiteral("Add Table"), this))
    , ActionDeleteTable(new QAction(QStringLiteral("Delete Table"), this))
    , ActionEditOutput(new QAction(QStringLiteral("Edit"), this))
    , ActionRemoveOutput(new QAction(QStringLiteral("Remove"), this))
    , Ghost(named(new QLineEdit(this), "Ghost"))
    , m_main(main)
{
    setObjectName(QStringLiteral("OutputScreen"));
    setWindowTitle(QStringLiteral("Output"));
    // The advanced panel's controls are created in the second call, not in the initializers above,
    // and Connect uses them. The three calls therefore keep this order.
    CreateTableFrame();
    CreateAdvancedPanel();
    Connect();
    // The keyword "_TABLE_NUMBER_" and its kin read the selected tab while no table is set.
    TKeyWords::OutputsPageTab = [this] { return TableTabs->currentIndex(); };
    setFont(m_main.font());
    EditOutputLabel->hide();
    cbResolution->hide();
    Ghost->hide();
    UpdateActions();
}

TOutputScreen::~TOutputScreen()
{
    // The callback is shared by all keywords and captures this page, so it has to go before the
    // page does.
    TKeyWords::OutputsPageTab = nullptr;
}

void TOutputScreen::CreateTableFrame()
{
    for (QTableWidget *grid : {SourceGrid, DestinationGrid}) {
        grid->verticalHeader()->hide();
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        grid->setItemDelegate(new TGridCellDelegate(grid, EditOutputLabel));
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        // Mouse events arrive at a grid's viewport and key presses at the grid itself, so the
        // filter is installed on both.
        grid->viewport()->installEventFilter(this);
        grid->installEventFilter(this);
    }
    SourceGrid->setHorizontalHeaderLabels(
        {QStringLiteral("Sensors"), QStringLiteral("Measurements")});
    // Whole rows are selected here because each row stands for one measurement to process. The
    // outputs grid below selects a single cell, since EditOutput returns to the current column.
    SourceGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    SourceGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DestinationGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    DestinationGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    EditOutputLabel->installEventFilter(this);
    Kzmisc::FilterNameTyping(EditOutputLabel);
    ArrayID->DigitLimit = 3;
    StorageRate->DigitLimit = 5;
    StorageUnit->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    TableTabs->setExpanding(false);
    TableTabs->setDrawBase(false);
    BtnAddTable->setToolTip(QStringLiteral("Add New Output Table"));
    BtnDeleteTable->setToolTip(QStringLiteral("Delete Current Output Table"));
    BtnEditOutput->setToolTip(QStringLiteral("Edit Selected Output"));
    BtnRemoveOutput->setToolTip(QStringLiteral("Remove Selected Output"));
    Ghost->setReadOnly(true);
    Ghost->setFrame(false);
}

void TOutputScreen::CreateAdvancedPanel()
{
    AdvancedPanel = named(new QWidget(GrpOutputs), "AdvancedPanel");
    QWidget *panel = AdvancedPanel;
    RecordCount2 = named(new QLabel(QStringLiteral("PCCard  # Records"), panel), "RecordCount2");
    RecordCountField2 = entryField(panel, "RecordCountField2", TOvcSimpleFieldX::IntegerField, 10);
    AutoAllocate2 = named(new QLabel(QStringLiteral("(-1=Auto Allocate)"), panel), "AutoAllocate2");
    lblConditions = named(new QLabel(panel), "lblConditions");
    BtnSetOptions = named(new QPushButton(QStringLiteral("Set"), panel), "BtnSetOptions");
    StoreBasedOn = named(new QLabel(QStringLiteral("Store Based On"), panel), "StoreBasedOn");
    StoreBasedOn->setWordWrap(true);
    Ad_TimeCheckBox = named(new QCheckBox(QStringLiteral("Time"), panel), "Ad_TimeCheckBox");
    Ad_TimeValueField = entryField(panel, "Ad_TimeValueField", TOvcSimpleFieldX::IntegerField, 5);
    Ad_TimeUnitsField = named(new QComboBox(panel), "Ad_TimeUnitsField");
    IntoA = named(new QLabel(QStringLiteral("into a"), panel), "IntoA");
    Ad_TimeIntervalField
        = entryField(panel, "Ad_TimeIntervalField", TOvcSimpleFieldX::IntegerField, 5);
    TimeUnitsLabel = named(new QLabel(QStringLiteral("interval"), panel), "TimeUnitsLabel");
    Ad_FlagsPortsCheckBox
        = named(new QCheckBox(QStringLiteral("Flags"), panel), "Ad_FlagsPortsCheckBox");
    Ad_FlagsPortsField = named(new QComboBox(panel), "Ad_FlagsPortsField");
    Ad_HighLowField = named(new QComboBox(panel), "Ad_HighLowField");
    // The order is part of the stored value: StoreTable saves the index as Ad_HighLow, so 0 means
    // low and 1 means high.
    Ad_HighLowField->addItems({QStringLiteral("low"), QStringLiteral("high")});
    Ad_MeasurementCheckBox
        = named(new QCheckBox(QStringLiteral("Measurement"), panel), "Ad_MeasurementCheckBox");
    Ad_MeasurementField = named(new QComboBox(panel), "Ad_MeasurementField");
    Ad_ConditionField = named(new QComboBox(panel), "Ad_ConditionField");
    Ad_InLocValueField = entryField(panel, "Ad_InLocValueField", TOvcSimpleFieldX::RealField, 6);
    Ad_InLocValueField->DigitLimit = 5;
    cbDataEvent = named(new QCheckBox(QStringLiteral("Data Event"), panel), "cbDataEvent");
    lblDescription = named(new QLabel(panel), "lblDescription");
    BtnSetDataEvent = named(new QPushButton(QStringLiteral("Set"), panel), "BtnSetDataEvent");
    // The panel stays hidden until ShowStorageControls finds the program's Advanced set.
    AdvancedPanel->hide();
}

// Wires the controls to the page's methods. For fields and boxes it uses the signals that report
// the user's own actions, such as textEdited, clicked and activated, so filling them from the
// program does not run the handlers.
void TOutputScreen::Connect()
{
    // This signal also fires when code changes the tabs. Methods that add, remove or select tabs
    // therefore block it, or TableTabsClick would commit a table halfway through.
    connect(TableTabs, &QTabBar::currentChanged, this, &TOutputScreen::TableTabsClick);
    connect(ArrayID, &QLineEdit::textEdited, this, &TOutputScreen::NameChange);
    connect(TableName, &QLineEdit::textEdited, this, &TOutputScreen::NameChange);
    connect(StorageUnit, &QComboBox::activated, this, &TOutputScreen::StorageUnitChange);
    connect(Ad_TimeUnitsField, &QComboBox::activated, this, &TOutputScreen::StorageUnitChange);
    connect(AdvOutputsCheckBox, &QCheckBox::clicked, this, &TOutputScreen::AdvOutputsCheckBoxClick);
    for (QCheckBox *box :
        {Ad_TimeCheckBox, Ad_FlagsPortsCheckBox, Ad_MeasurementCheckBox, cbDataEvent})
        connect(box, &QCheckBox::clicked, this, &TOutputScreen::ConditionClick);
    connect(PCCardCheckBox, &QCheckBox::clicked, this, [this] {
        MarkModified();
        const int t = SelectedTable();
        // The card choice is stored right away, since StoreTable does not write it. The index is
        // checked because a table may lack advanced settings.
        if (t >= 0 && t < int(program()->AdvancedOutputs.size()))
            program()->AdvancedOutputs[t]->Ad_UsePCCard = PCCardCheckBox->isChecked();
        UpdatePCCardField();
    });
    // What is typed or chosen reaches the program when the table is committed; the change
    // itself already makes the program modified.
    for (QLineEdit *field : std::initializer_list<QLineEdit *> {StorageRate, RecordCountField,
             RecordCountField2, Ad_TimeValueField, Ad_TimeIntervalField, Ad_InLocValueField})
        connect(field, &QLineEdit::textEdited, this, &TOutputScreen::MarkModified);
    for (QComboBox *box :
        {Ad_FlagsPortsField, Ad_HighLowField, Ad_MeasurementField, Ad_ConditionField})
        connect(box, &QComboBox::activated, this, &TOutputScreen::MarkModified);
    connect(BtnSetOptions, &QPushButton::clicked, this, &TOutputScreen::BtnSetOptionsClick);
    connect(BtnSetDataEvent, &QPushButton::clicked, this, &TOutputScreen::BtnSetDataEventClick);
    connect(ActionAddTable, &QAction::triggered, this, [this] { m_main.AddOutputTableFromPage(); });
    connect(ActionDeleteTable, &QAction::triggered, this, &TOutputScreen::DeleteTable);
    connect(ActionEditOutput, &QAction::triggered, this, &TOutputScreen::EditOutput);
    connect(ActionRemoveOutput, &QAction::triggered, this, &TOutputScreen::RemoveSelectedOutput);
    // The action holds the enabled state and the button copies it on each change, while a click on
    // the button triggers the action. UpdateActions thus sets the actions only.
    const auto bind = [this](QPushButton *button, QAction *action) {
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::changed, button,
            [button, action] { button->setEnabled(action->isEnabled()); });
    };
    bind(BtnAddTable, ActionAddTable);
    bind(BtnDeleteTable, ActionDeleteTable);
    bind(BtnEditOutput, ActionEditOutput);
    bind(BtnRemoveOutput, ActionRemoveOutput);
    connect(SourceGrid, &QTableWidget::itemSelectionChanged, this,
        &TOutputScreen::UpdateProcessingButtons);
    connect(SourceGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        OutputOverride->exec(SourceGrid->viewport()->mapToGlobal(at));
    });
    // While an output is dragged the editors stay hidden, though the current cell may change. The
    // actions follow the new row in either case.
    connect(DestinationGrid, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (!m_dragging)
            PlaceOutputEditors(row);
        UpdateActions();
    });
    connect(DestinationGrid, &QTableWidget::cellDoubleClicked, this, [this] {
        if (ActionEditOutput->isEnabled())
            EditOutput();
    });
    connect(cbResolution, &QComboBox::activated, this, &TOutputScreen::ResolutionSelect);
}

// Support for Tarbasic is tested first and wins over TableDriven. Without a datalogger the page
// behaves as array-based.
TOutputScreen::Kind TOutputScreen::LoggerKind() const
{
    const TDatalogger *logger = GetDatalogger();
    if (logger && logger->SupportsTarbasic)
        return Tarbasic;
    return logger && logger->TableDriven ? TableDriven : ArrayBased;
}

bool TOutputScreen::ProgramOpen() const
{
    return TKzSession::Instance().IsProgramOpen();
}

// Changes made while the fields are filled from the program, when m_loading is set, do not count
// as edits.
void TOutputScreen::MarkModified()
{
    if (ProgramOpen() && !m_loading)
        program()->Modified = true;
}

void TOutputScreen::SetDatalogger(TDatalogger *datalogger)
{
    m_datalogger = datalogger;
    RefreshPage();
}

TDatalogger *TOutputScreen::GetDatalogger() const
{
    // A null set through SetDatalogger means the session's current datalogger. The result can
    // still be null, so callers test it unless a caller of theirs has done so.
    return m_datalogger ? m_datalogger : TKzSession::Instance().CurrentDatalogger;
}

int TOutputScreen::SelectedTable() const
{
    return TableTabs->currentIndex();
}

// Returns null when no program is open, no tab is selected or the table has no advanced settings.
// The object belongs to the program and is gone once DeleteTable drops the table.
TAdvancedOutput *TOutputScreen::SelectedAdvancedOutput() const
{
    const int t = SelectedTable();
    if (!ProgramOpen() || t < 0 || t >= int(program()->AdvancedOutputs.size()))
        return nullptr;
    return program()->AdvancedOutputs[t].get();
}

// Builds the page anew for the open program and its datalogger, or empties it when no program is
// open. The tabs and units come first, then the fields of the first table, then the visibility and
// the places, since each step reads what the one before has set.
void TOutputScreen::RefreshPage()
{
    TDatalogger *logger = GetDatalogger();
    const Kind kind = LoggerKind();
    if (ProgramOpen() && logger) {
        // Without the block, removing and adding tabs would run TableTabsClick, which would commit
        // fields that no longer belong to the tab.
        const QSignalBlocker blockTabs(TableTabs);
        cbResolution->clear();
        cbResolution->addItems({logger->HighResolutionLabel, logger->LowResolutionLabel});
        ArrayID->hide();
        TableName->hide();
        StorageUnit->clear();
        while (TableTabs->count() > 0)
            TableTabs->removeTab(0);
        AutoAllocate->setText(kind == TableDriven ? QStringLiteral("(0=Auto Allocate)")
                                                  : QStringLiteral("(-1=Auto Allocate)"));
        QStringList names;
        if (kind == Tarbasic) {
            TableName->show();
            ArrayIDOrTable->setText(QStringLiteral("Table Name"));
            if (!program()->TarbasicProgram.DataTables.empty()) {
                FillUnits();
                for (const auto &table : program()->TarbasicProgram.DataTables)
                    names << table->TableName;
            }
        } else {
            (kind == ArrayBased ? ArrayID : TableName)->show();
            ArrayIDOrTable->setText(
                kind == ArrayBased ? QStringLiteral("Array ID") : QStringLiteral("Table Name"));
            FillUnits();
            // The number of storage rates decides how many tables there are. A name missing from
            // ArrayIDs comes back as an empty text, so its tab shows the number only.
            for (int i = 0; i < program()->StorageRates.size(); ++i)
                names << program()->ArrayIDs.value(i);
        }
        for (const QString &name : names)
            AddTableTab(name);
        TableTabs->setCurrentIndex(TableTabs->count() > 0 ? 0 : -1);
        // The signal was blocked, so the page's own record of the shown tab is brought into line
        // here.
        m_currentTab = TableTabs->currentIndex();
        CreateOutputProcessingButtons();
        // The name's length depends on the kind of datalogger. ValidateTable reads the limit back
        // from the field's MaxLength, so setting it here also changes what is accepted.
        const int nameLength = kind == Tarbasic ? 8 : 24;
        TableName->MaxLength = nameLength;
        TableName->setMaxLength(nameLength);
    }
    PCCardCheckBox->setVisible(CardLogger());
    PlaceAdvancedPanel();
    FillComparisons();
    kzInitGrids::FillSensorGrid(SourceGrid);
    if (ProgramOpen()) {
        {
            const QSignalBlocker block(AdvOutputsCheckBox);
            AdvOutputsCheckBox->setChecked(program()->Advanced);
        }
        // The fields show the selected table, so that committing it stores what it holds.
        LoadTable();
        ShowStorageControls();
    } else {
        // Nothing of a closed program stays on the page.
        const QSignalBlocker blockTabs(TableTabs);
        while (TableTabs->count() > 0)
            TableTabs->removeTab(0);
        // No table is left, so the record of the shown tab returns to -1, the same value an empty
        // tab bar reports.
        m_currentTab = -1;
        CreateOutputProcessingButtons();
        RefillOutputGrid();
    }
    // The processing buttons created above have no place yet and get it here, next to the sensors'
    // frame.
    ArrangeControls();
    UpdateActions();
}

// Offers the datalogger's own list of units, or a fixed list for its kind when that is empty. The
// order matters: ValidateTable uses the selected position to pick the matching range from
// ValidOutputIntervals. The datalogger is used without a check, so the caller must have one.
void TOutputScreen::FillUnits()
{
    const TDatalogger *logger = GetDatalogger();
    QStringList units = words(logger->OutputIntervalUnits, QStringLiteral(","));
    if (units.isEmpty()) {
        switch (LoggerKind()) {
        case ArrayBased:
            if (logger->SupportsSeconds)
                units << QStringLiteral("Seconds");
            units << QStringLiteral("Minutes");
            break;
        case TableDriven:
            units << QStringLiteral("Seconds");
            break;
        case Tarbasic:
            units << QStringLiteral("Microseconds") << QStringLiteral("Milliseconds")
                  << QStringLiteral("Seconds") << QStringLiteral("Minutes");
            break;
        }
    }
    StorageUnit->clear();
    StorageUnit->addItems(units);
}

// Dataloggers of the Tarbasic kind get two comparisons more. As the positions differ between the
// lists, the stored condition is its text and not its index.
void TOutputScreen::FillComparisons()
{
    Ad_ConditionField->clear();
    if (LoggerKind() == Tarbasic)
        Ad_ConditionField->addItems({QStringLiteral("="), QStringLiteral("<>"), QStringLiteral(">"),
            QStringLiteral("<"), QStringLiteral(">="), QStringLiteral("<=")});
    else
        Ad_ConditionField->addItems(
            {QStringLiteral("="), QStringLiteral("<>"), QStringLiteral(">="), QStringLiteral("<")});
}

// Switches to another table only if the current one can be committed. The tab bar has already
// moved when this runs, so the former tab is put back first: CommitTable and the methods it calls
// read the selected tab to know which table they store.
void TOutputScreen::TableTabsClick(int index)
{
    if (index == m_currentTab)
        return;
    // The table left must pass its checks first; a refused one stays selected.
    {
        const QSignalBlocker block(TableTabs);
        TableTabs->setCurrentIndex(m_currentTab);
        if (!CommitTable())
            return;
        // Reached only after a successful commit. On a refusal the return above leaves the former
        // tab selected, with the signals still blocked so that no second switch starts.
        TableTabs->setCurrentIndex(index);
    }
    m_currentTab = index;
    LoadingTable = true;
    LoadTable();
    LoadingTable = false;
    UpdateActions();
}

// Fills the fields and the outputs grid from the selected table. The plain fields come before
// LoadAdvancedSettings, which copies the list of units from StorageUnit and writes the rate field
// once more.
void TOutputScreen::LoadTable()
{
    m_loading = true;
    const int t = SelectedTable();
    if (ProgramOpen()) {
        TProgram &prog = *program();
        if (LoggerKind() != Tarbasic) {
            // The fields are emptied first, so a list too short for this table leaves a blank
            // field instead of the former table's value.
            for (QLineEdit *field : std::initializer_list<QLineEdit *> {
                     ArrayID, StorageRate, TableName, RecordCountField})
                field->clear();
            StorageUnit->setCurrentIndex(-1);
            if (t >= 0) {
                if (t < prog.ArrayIDs.size())
                    (LoggerKind() == ArrayBased ? ArrayID : TableName)->setText(prog.ArrayIDs[t]);
                if (t < prog.StorageRates.size())
                    StorageRate->setText(prog.StorageRates[t]);
                if (t < prog.StorageUnits.size())
                    selectUnit(StorageUnit, prog.StorageUnits[t]);
            }
        } else if (t >= 0 && t < int(prog.TarbasicProgram.DataTables.size())) {
            TableName->setText(prog.TarbasicProgram.DataTables[t]->TableName);
            if (t < int(prog.TarbasicProgram.DataIntervals.size())) {
                const auto &interval = prog.TarbasicProgram.DataIntervals[t];
                StorageRate->setText(interval->GetIntervalText());
                // The stored unit is turned into its long name because selectUnit compares it with
                // the texts in the box.
                selectUnit(StorageUnit, Kzmisc::UnitsLongName(interval->Units));
            }
            if (t < int(prog.AdvancedOutputs.size())) {
                const QSignalBlocker block(PCCardCheckBox);
                PCCardCheckBox->setChecked(prog.AdvancedOutputs[t]->Ad_UsePCCard);
            }
        }
        DestinationGrid->hide();
        RefillOutputGrid();
        DestinationGrid->show();
    }
    LoadAdvancedSettings();
    m_loading = false;
}

// Checks the selected table and stores it. Returns false after telling the user why, so that the
// caller stays on the table. With no program or no tab there is nothing to check, and the result
// is true.
bool TOutputScreen::CommitTable()
{
    const int t = SelectedTable();
    if (!ProgramOpen() || t < 0)
        return true;
    // The editor commits its text when it loses the focus, which has not happened yet if it still
    // has it.
    if (EditOutputLabel->hasFocus())
        CommitOutputLabel();
    TProgram &prog = *program();
    // In advanced mode the plain units box is hidden, but ValidateTable looks up the range by its
    // position. It is set to follow the visible box, which holds the same items in the same order.
    if (prog.Advanced)
        StorageUnit->setCurrentIndex(Ad_TimeUnitsField->currentIndex());
    int lo = 0;
    int hi = 0;
    const int error = ValidateTable(lo, hi);
    if (error != 0) {
        QString text = kzmsg::LoadMessage(error);
        if (error == 146) {
            // The values fill the message one after another: the unit, then the lowest and the
            // highest interval. The other message with numbers, 176, takes the two limits only.
            for (const QString &value :
                {StorageUnit->currentText(), QString::number(lo), QString::number(hi)})
                text = kzmsg::FormatMessage(text, value);
            text += QLatin1Char('.');
        } else if (error == 176) {
            text = kzmsg::FormatMessage(
                kzmsg::FormatMessage(text, QString::number(lo)), QString::number(hi));
        }
        m_main.MessageBox(text, QString(), TMessageBox::MB_OK | TMessageBox::MB_ICONHAND);
        return false;
    }
    StoreTable(t);
    if (LoggerKind() != ArrayBased) {
        const QString name = TableName->text();
        for (int i = 0; i < prog.ArrayIDs.size(); ++i) {
            // Names are compared without regard to case, so "Hourly" and "HOURLY" clash. The table
            // itself is left out, and array IDs are not compared at all.
            if (i != t && prog.ArrayIDs[i].compare(name, Qt::CaseInsensitive) == 0) {
                m_main.MessageBox(kzmsg::FormatMessage(kzmsg::LoadMessage(161), name), QString(),
                    TMessageBox::MB_OK | TMessageBox::MB_ICONHAND);
                return false;
            }
        }
    }
    return true;
}

// Returns 0 or the number of the message to show, and puts the focus on the field at fault. The
// limits lo and hi are for the messages that quote them, 146 and 176. Nothing is stored here,
// which lets CommitTable refuse a table before it writes anything.
int TOutputScreen::ValidateTable(int &lo, int &hi)
{
    const TDatalogger *logger = GetDatalogger();
    const Kind kind = LoggerKind();
    const bool advanced = program()->Advanced;
    const bool time = Ad_TimeCheckBox->isChecked();
    int error = 0;
    // Failing does not end the checks at once. Up to the first return, a later failure replaces an
    // earlier one, in both the number and the focus.
    const auto fail = [&error](int number, QWidget *field) {
        error = number;
        ValueWithoutEvent::setFocusToControl(field);
    };
    int value = 0;
    // The name.
    if (kind == ArrayBased) {
        if (blank(ArrayID) || !wholeNumber(ArrayID, value))
            fail(86, ArrayID);
        else if (value < 1 || value > 511)
            fail(85, ArrayID);
    } else {
        const QString name = Kzmisc::CleanLine(TableName->text());
        const QChar first = name.isEmpty() ? QChar() : name.front();
        if (name.isEmpty())
            fail(86, TableName);
        else if (!(first.isLetter() && first.unicode() < 128))
            fail(126, TableName);
        else if (!Kzmisc::IsValidName(name, TableName->MaxLength))
            fail(165, TableName);
    }
    // The interval against the datalogger's range for the unit.
    if (!logger->ValidOutputIntervals.isEmpty()) {
        // The ranges are separated by commas in the order of the units, each with its two ends
        // around a bar. With "1|60,1|1440" and the second unit selected, lo becomes 1 and hi 1440.
        // A plain rate may then go up to 1439 and an advanced interval up to 1440.
        const QString item = fileUt32::ExtractWord(
            StorageUnit->currentIndex() + 1, logger->ValidOutputIntervals, QStringLiteral(","));
        lo = fileUt32::ExtractWord(1, item, QStringLiteral("|")).toInt();
        hi = fileUt32::ExtractWord(2, item, QStringLiteral("|")).toInt();
        // The plain rate stays below the range's end; the advanced interval may reach it.
        TOvcSimpleFieldX *field = advanced ? Ad_TimeIntervalField : StorageRate;
        // In advanced mode the interval counts only when Time is ticked, whereas the plain rate is
        // checked each time.
        if (!advanced || time) {
            wholeNumber(field, value);
            if (blank(field))
                fail(86, field);
            else if (value < lo || value > hi || (!advanced && value == hi))
                fail(146, field);
        }
    }
    // Record counts.
    if (advanced && kind != ArrayBased) {
        // A Tarbasic table counts -1 (as many as fit) or at least one record.
        const auto refusedCount = [&value](QLineEdit *field) {
            // Text that is no number leaves 0, which is refused just like a typed 0. So -1 and 1
            // pass, while 0 and -2 do not. A table-driven datalogger differs, as it takes 0 and
            // refuses negative counts.
            wholeNumber(field, value);
            return value < -1 || value == 0;
        };
        int count = 0;
        wholeNumber(RecordCountField, count);
        if (blank(RecordCountField))
            fail(86, RecordCountField);
        else if (kind == TableDriven && count < 0)
            fail(127, RecordCountField);
        else if (kind == Tarbasic && refusedCount(RecordCountField))
            fail(128, RecordCountField);
        else if (kind == Tarbasic && refusedCount(RecordCountField2))
            fail(128, RecordCountField2);
    }
    // The checks below depend on the fields having passed so far, so an error found above is
    // reported before them.
    if (error != 0)
        return error;
    // The interval against the fixed limits of datalogger kinds without a range.
    bool skipOffset = false;
    // The limits depend on both the kind and the unit: up to 99999 seconds for a table-driven
    // datalogger, up to 1440 minutes or 59 seconds for an array-based one. Other combinations pass
    // without a limit here.
    const auto checkLimits = [&](int interval, const QString &units, QWidget *field) {
        const bool seconds = units == QLatin1String("Seconds");
        if (kind == TableDriven && seconds && interval > 99999) {
            fail(124, field);
            skipOffset = true;
        } else if (kind == ArrayBased && units == QLatin1String("Minutes") && interval > 1440) {
            fail(84, field);
        } else if (kind == ArrayBased && seconds && interval >= 60) {
            fail(83, field);
        }
    };
    if (advanced) {
        if (blank(Ad_TimeValueField)) {
            if (time)
                fail(86, Ad_TimeValueField);
        } else if (blank(Ad_TimeIntervalField)) {
            if (time)
                fail(86, Ad_TimeIntervalField);
        } else if (blank(Ad_InLocValueField)) {
            // Time fields left blank are refused only while Time is ticked, but a blank comparison
            // value reached here is refused whether or not Measurement is ticked.
            fail(86, Ad_InLocValueField);
        } else if (logger->ValidOutputIntervals.isEmpty() && time) {
            wholeNumber(Ad_TimeIntervalField, value);
            checkLimits(value, Ad_TimeUnitsField->currentText(), Ad_TimeIntervalField);
        }
    } else if (logger->ValidOutputIntervals.isEmpty()) {
        if (blank(StorageRate) || !wholeNumber(StorageRate, value))
            fail(86, StorageRate);
        else
            checkLimits(value, StorageUnit->currentText(), StorageRate);
    }
    // The offset lies within the interval.
    if (error == 0 && advanced && !skipOffset && time) {
        int offset = 0;
        int interval = 0;
        wholeNumber(Ad_TimeValueField, offset);
        wholeNumber(Ad_TimeIntervalField, interval);
        // An interval of 60 allows offsets up to 59. An offset of 60 gives message 176 with the
        // limits 0 and 59.
        if (offset > interval - 1) {
            lo = 0;
            hi = interval - 1;
            fail(176, Ad_TimeValueField);
        }
    }
    // An advanced table needs at least one reason to store. The rule is waived while LoadingTable
    // is set, and it is looked at last, once the fields have passed.
    if (error == 0 && advanced && !LoadingTable && !HasStorageCondition())
        fail(109, Ad_TimeCheckBox);
    return error;
}

bool TOutputScreen::HasStorageCondition() const
{
    return Ad_TimeCheckBox->isChecked() || Ad_FlagsPortsCheckBox->isChecked()
        || Ad_MeasurementCheckBox->isChecked() || cbDataEvent->isChecked();
}

// Copies the fields into the program without checking them, so ValidateTable has to come first.
// The lists shared by all kinds are written first, then the Tarbasic table, then the advanced
// settings where the table has any.
void TOutputScreen::StoreTable(int t)
{
    TProgram &prog = *program();
    TDatalogger *logger = GetDatalogger();
    const Kind kind = LoggerKind();
    const QString units = StorageUnit->currentText();
    setEntry(prog.StorageRates, t, StorageRate->text());
    setEntry(prog.StorageUnits, t, units);
    setEntry(prog.ArrayIDs, t, (kind == ArrayBased ? ArrayID : TableName)->text());
    if (kind == Tarbasic) {
        TTarbasicProgram &tarbasic = prog.TarbasicProgram;
        if (t < int(tarbasic.DataTables.size()))
            tarbasic.DataTables[t]->TableName = TableName->text();
        if (t < int(tarbasic.DataIntervals.size())) {
            tarbasic.DataIntervals[t]->Interval = StorageRate->text().toInt();
            tarbasic.DataIntervals[t]->Units = units;
        }
    }
    // A table without advanced settings is complete here, and the reference below would be out of
    // range for it.
    if (t >= int(prog.AdvancedOutputs.size()))
        return;
    TAdvancedOutput &advanced = *prog.AdvancedOutputs[t];
    advanced.Ad_RecordCount = RecordCountField->text().toInt();
    advanced.Ad_Time = Ad_TimeCheckBox->isChecked();
    advanced.Ad_FlagsPorts = Ad_FlagsPortsCheckBox->isChecked();
    advanced.Ad_Measurements = Ad_MeasurementCheckBox->isChecked();
    advanced.Ad_Event = cbDataEvent->isChecked();
    // This is the plain rate. In advanced mode the block further down replaces it with the
    // advanced interval.
    advanced.Ad_TimeInterval = StorageRate->text().toInt();
    advanced.Ad_TimeUnits = units;
    // The table's flag is taken from the datalogger's free flags, and the one it had given back.
    const int flagNumber = Ad_FlagsPortsCheckBox->isChecked()
        ? fileUt32::ExtractWord(2, Ad_FlagsPortsField->currentText(), QStringLiteral(" ")).toInt()
        : 0;
    // The number is the second word of the chosen item, so "Flag 3" gives 3. The same flag as
    // before is left as it is. Going from 3 to 5 releases 3 and marks 5 as used, and unticking
    // Flags releases 3 and leaves 0. If the new flag cannot be found, 0 stays as well.
    if (flagNumber == 0 || flagNumber != advanced.Ad_FlagOrPortIndex) {
        logger->ReleaseFlag(advanced.Ad_FlagOrPortIndex);
        advanced.Ad_FlagOrPortIndex = 0;
        if (TFlag *flag = flagNumber ? logger->FindFlag(flagNumber) : nullptr) {
            flag->SetUsed(true);
            advanced.Ad_FlagOrPortIndex = flagNumber;
        }
    }
    // A box without a selection reports -1, which is stored as 0, the position of "low".
    advanced.Ad_HighLow = std::max(0, Ad_HighLowField->currentIndex());
    advanced.Ad_InLocName = Ad_MeasurementField->currentText();
    advanced.Ad_Condition = Ad_ConditionField->currentText();
    advanced.Ad_InLocValue = Ad_InLocValueField->text().toDouble();
    if (prog.Advanced) {
        // Without Time the checks let the time fields be: one left blank keeps what it held.
        int number = 0;
        if (wholeNumber(Ad_TimeValueField, number))
            advanced.Ad_TimeValue = number;
        if (wholeNumber(Ad_TimeIntervalField, number))
            advanced.Ad_TimeInterval = number;
        advanced.Ad_TimeUnits = Ad_TimeUnitsField->currentText();
        // The advanced interval is written back to the plain lists and fields as well, so both
        // modes show the same interval for the table.
        setEntry(prog.StorageRates, t, QString::number(advanced.Ad_TimeInterval));
        setEntry(prog.StorageUnits, t, Ad_TimeUnitsField->currentText());
        StorageRate->setText(QString::number(advanced.Ad_TimeInterval));
        selectUnit(StorageUnit, Ad_TimeUnitsField->currentText());
    }
    advanced.Ad_PCCardRecordCount = RecordCountField2->text().toInt();
}

QString TOutputScreen::NextTableName() const
{
    if (!ProgramOpen())
        return {};
    const TProgram &prog = *program();
    // The highest number after the first "Table" of the names, plus 1; the count plus 1 without.
    const auto nextTableName = [](const QStringList &names) {
        // The start value of -1 stands for no number found, since 0 can be a real one. "Table1"
        // and "Table7x" lead to "Table8", while a single "Hourly" has no number and leads to
        // "Table2" by the count.
        int highest = -1;
        for (const QString &name : names) {
            const qsizetype at = name.indexOf(QLatin1String("Table"));
            if (at < 0)
                continue;
            // The digits start 5 characters after the match, the length of "Table". A name without
            // digits there fails the conversion and is passed over.
            qsizetype end = at + 5;
            while (end < name.size() && name[end].isDigit())
                ++end;
            bool ok = false;
            const int number = name.mid(at + 5, end - at - 5).toInt(&ok);
            if (ok)
                highest = std::max(highest, number);
        }
        return QStringLiteral("Table%1").arg(highest >= 0 ? highest + 1 : names.size() + 1);
    };
    switch (LoggerKind()) {
    case ArrayBased: {
        // IDs that are no numbers are ignored. With 101 and 102 the next is 103, and without any
        // positive number the first ID is 101.
        int highest = 0;
        for (const QString &id : prog.ArrayIDs) {
            bool ok = false;
            const int number = id.trimmed().toInt(&ok);
            if (ok)
                highest = std::max(highest, number);
        }
        return highest > 0 ? QString::number(highest + 1) : QStringLiteral("101");
    }
    case TableDriven:
        return nextTableName(prog.ArrayIDs);
    case Tarbasic: {
        QStringList names;
        for (const auto &table : prog.TarbasicProgram.DataTables)
            names << table->TableName;
        return nextTableName(names);
    }
    }
    return {};
}

void TOutputScreen::AddTableTab(const QString &name)
{
    {
        // The first tab added to an empty bar becomes the current one, so the signal is blocked to
        // keep that from being taken for a switch by the user. The new tab's number is the count
        // before adding plus 1.
        const QSignalBlocker block(TableTabs);
        TableTabs->addTab(tabPrefix(TableTabs->count() + 1) + QLatin1Char(' ') + name);
    }
    UpdateActions();
}

void TOutputScreen::RenumberTableTabs()
{
    for (int i = 0; i < TableTabs->count(); ++i) {
        const QString caption = TableTabs->tabText(i);
        // The caption is kept from its first blank on and only the part before it is replaced.
        // After an earlier tab is deleted, "&3 Hourly" at index 1 becomes "&2 Hourly".
        const qsizetype blank = caption.indexOf(QLatin1Char(' '));
        TableTabs->setTabText(i, tabPrefix(i + 1) + (blank < 0 ? QString() : caption.mid(blank)));
    }
}

// Follows the typing on the tab's caption only. The program gets the new name when the table is
// committed.
void TOutputScreen::NameChange(const QString &text)
{
    const int t = SelectedTable();
    if (!ProgramOpen() || t < 0)
        return;
    TableTabs->setTabText(t, tabPrefix(t + 1) + QLatin1Char(' ') + text);
    MarkModified();
}

void TOutputScreen::DeleteTable()
{
    const int t = SelectedTable();
    if (!ProgramOpen() || t < 0)
        return;
    const QString caption = TableTabs->tabText(t);
    const qsizetype blank = caption.indexOf(QLatin1Char(' '));
    // The number is cut off for the question, so "&2 Hourly" is shown as "Hourly".
    const QString name
        = caption.contains(QLatin1Char('&')) && blank >= 0 ? caption.mid(blank + 1) : caption;
    const QString question = kzmsg::LoadMessage(172)
        + (LoggerKind() == ArrayBased ? QStringLiteral("(array ID = ")
                                      : QStringLiteral("(table name = "))
        + name + QStringLiteral(")?");
    if (m_main.MessageBox(question, QString(), TMessageBox::MB_YESNO | TMessageBox::MB_ICONQUESTION)
        != TMessageBox::IDYES)
        return;
    TProgram &prog = *program();
    // Outputs name their table by its index, so those of the deleted table go and those of later
    // tables move down by one. When table 1 is deleted, outputs of table 2 become outputs of table
    // 1, in step with the lists shortened below.
    for (TDevice *device : Kzmain::DevicesOfOpenProgram()) {
        for (const auto &sensor : device->Sensors) {
            std::erase_if(
                sensor->Outputs, [t](const auto &output) { return output->TableNumber == t; });
            for (const auto &output : sensor->Outputs) {
                if (output->TableNumber > t)
                    --output->TableNumber;
            }
        }
    }
    const auto dropEntry = [t](auto &list) {
        if (t < int(list.size()))
            list.erase(list.begin() + t);
    };
    dropEntry(prog.ArrayIDs);
    // The flag's number is read from the advanced settings, so it is released before their entry
    // is dropped.
    if (t < prog.StorageRates.size()) {
        prog.StorageRates.removeAt(t);
        // The flag the table stored on is free again.
        if (t < int(prog.AdvancedOutputs.size()))
            GetDatalogger()->ReleaseFlag(prog.AdvancedOutputs[t]->Ad_FlagOrPortIndex);
        dropEntry(prog.AdvancedOutputs);
    }
    dropEntry(prog.StorageUnits);
    if (LoggerKind() == Tarbasic) {
        dropEntry(prog.TarbasicProgram.DataTables);
        dropEntry(prog.TarbasicProgram.DataIntervals);
    }
    {
        // Removing the current tab selects another by itself. The block keeps that from committing
        // the deleted table's fields under another index.
        const QSignalBlocker block(TableTabs);
        TableTabs->removeTab(t);
        // The tab that took the deleted one's place is selected, or the new last one if the last
        // was deleted. With no tab left the index is -1.
        TableTabs->setCurrentIndex(std::min(t, TableTabs->count() - 1));
    }
    m_currentTab = TableTabs->currentIndex();
    prog.Modified = true;
    // A program keeps at least one table, so deleting the last one adds a new one before the page
    // is loaded again.
    if (prog.ArrayIDs.isEmpty())
        m_main.AddOutputTableFromPage();
    LoadTable();
    // The captions still carry their old numbers, which also serve as shortcuts, so they are
    // renumbered once the final set of tabs is known.
    RenumberTableTabs();
    TableTabs->update();
    UpdateActions();
}

void TOutputScreen::StorageUnitChange()
{
    const int t = SelectedTable();
    if (!ProgramOpen() || t < 0)
        return;
    TProgram &prog = *program();
    // The unit goes into the program before the labels are rebuilt and the grid is filled from it.
    setEntry(prog.StorageUnits, t, StorageUnit->currentText());
    if (LoggerKind() == Tarbasic && t < int(prog.TarbasicProgram.DataIntervals.size()))
        prog.TarbasicProgram.DataIntervals[t]->Units = StorageUnit->currentText();
    // The table template's labels name the interval.
    if (TSensor *tables = Kzmain::DefaultOutputSensor()) {
        for (const auto &output : tables->Outputs) {
            if (output->ParentSensor() == tables && output->TableNumber == t)
                output->BuildFinalStorageLabels();
        }
    }
    RefillOutputGrid();
    MarkModified();
    UpdateIntervalLabel();
}

void TOutputScreen::UpdateIntervalLabel()
{
    QString units = Ad_TimeUnitsField->currentText();
    // The plural ending is dropped so that the label reads well: "Seconds" becomes "Second
    // interval". Without a unit only "interval" remains.
    if (units.endsWith(QLatin1Char('s'), Qt::CaseInsensitive))
        units.chop(1);
    TimeUnitsLabel->setText(
        units.isEmpty() ? QStringLiteral("interval") : units + QStringLiteral(" interval"));
}

// Turns the advanced mode on or off for the whole program. The selected table's interval and unit
// are carried from the fields of the mode being left to those of the other one, so the switch does
// not change how often the table stores.
void TOutputScreen::AdvOutputsCheckBoxClick()
{
    if (!ProgramOpen())
        return;
    TProgram &prog = *program();
    prog.Modified = true;
    TAdvancedOutput *advanced = SelectedAdvancedOutput();
    if (!AdvOutputsCheckBox->isChecked()) {
        prog.Advanced = false;
        // The reset covers all tables, since the record counts are hidden outside the advanced
        // mode. The fields of the selected table are set to match below.
        ResetRecordCounts();
        if (advanced) {
            StorageRate->setText(Ad_TimeIntervalField->text());
            StorageUnit->setCurrentIndex(Ad_TimeUnitsField->currentIndex());
            advanced->Ad_TimeInterval = Ad_TimeIntervalField->text().toInt();
            advanced->Ad_TimeUnits = Ad_TimeUnitsField->currentText();
            const bool tarbasic = LoggerKind() == Tarbasic;
            RecordCountField->setText(tarbasic ? QStringLiteral("-1") : QStringLiteral("0"));
            if (tarbasic)
                RecordCountField2->setText(QStringLiteral("-1"));
        }
        ShowStorageControls();
        RefillOutputGrid();
    } else if (advanced) {
        prog.Advanced = true;
        // The plain values are stored first, because LoadAdvancedSettings below reads the interval
        // and the unit from the program, not from the plain fields.
        advanced->Ad_TimeInterval = StorageRate->text().toInt();
        advanced->Ad_TimeUnits = StorageUnit->currentText();
        RefillOutputGrid();
        ShowStorageControls();
        LoadAdvancedSettings();
    }
    ArrangeControls();
}

void TOutputScreen::ResetRecordCounts()
{
    const bool tarbasic = LoggerKind() == Tarbasic;
    for (const auto &advanced : program()->AdvancedOutputs) {
        // These are the values the page's notes describe as auto allocate: -1 for Tarbasic and 0
        // otherwise.
        advanced->Ad_RecordCount = tarbasic ? -1 : 0;
        if (tarbasic)
            advanced->Ad_PCCardRecordCount = -1;
    }
}

// Shows either the plain interval fields or the advanced panel, never both, as they share the same
// space. Record counts appear in advanced mode only, and not for array-based dataloggers.
void TOutputScreen::ShowStorageControls()
{
    if (!ProgramOpen())
        return;
    const bool advanced = program()->Advanced;
    const bool counted = advanced && LoggerKind() != ArrayBased;
    StoreEvery->setVisible(!advanced);
    StorageRate->setVisible(!advanced);
    StorageUnit->setVisible(!advanced);
    if (advanced) {
        ArrayIDOrTable->show();
        UpdateConditionControls();
        // The panel's rows are laid out before it is shown, and its height is then known to
        // PlaceOutputsGrid at the end.
        ArrangeAdvancedPanel();
    }
    AdvancedPanel->setVisible(advanced);
    for (QWidget *control :
        std::initializer_list<QWidget *> {RecordCount, RecordCountField, AutoAllocate})
        control->setVisible(counted);
    if (counted) {
        TableName->show();
        AutoAllocate->setText(LoggerKind() == TableDriven ? QStringLiteral("(0=Auto Allocate)")
                                                          : QStringLiteral("(-1=Auto Allocate)"));
    }
    PlaceOutputsGrid();
}

// Shows the panel's controls first and then hides the card's ones without a card datalogger. The
// order matters, as the first loop would bring them back.
void TOutputScreen::ShowAdvancedControls()
{
    for (QWidget *control : AdvancedPanel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        control->show();
    for (QWidget *control :
        std::initializer_list<QWidget *> {RecordCount2, RecordCountField2, AutoAllocate2,
            lblConditions, BtnSetOptions, cbDataEvent, lblDescription, BtnSetDataEvent})
        control->setVisible(CardLogger());
}

// Fills the advanced panel from the selected table. It does nothing unless each tab has its
// advanced settings, so it leaves the fields alone while tables and tabs are out of step.
void TOutputScreen::LoadAdvancedSettings()
{
    const int t = SelectedTable();
    if (!ProgramOpen() || t < 0 || TableTabs->count() != int(program()->AdvancedOutputs.size()))
        return;
    // LoadTable calls this with m_loading already set, so the former value is kept and restored at
    // the end. Clearing it outright would end the caller's loading too early.
    const bool loading = m_loading;
    m_loading = true;
    TDatalogger *logger = GetDatalogger();
    const TAdvancedOutput &advanced = *program()->AdvancedOutputs[t];
    RecordCountField->setText(QString::number(advanced.Ad_RecordCount));
    Ad_TimeCheckBox->setChecked(advanced.Ad_Time);
    Ad_TimeValueField->setText(QString::number(advanced.Ad_TimeValue));
    Ad_TimeIntervalField->setText(QString::number(advanced.Ad_TimeInterval));
    Ad_TimeUnitsField->clear();
    // The items are copied in the same order, because CommitTable and AdvOutputsCheckBoxClick
    // carry the choice between the two boxes by its index.
    for (int i = 0; i < StorageUnit->count(); ++i)
        Ad_TimeUnitsField->addItem(StorageUnit->itemText(i));
    selectUnit(Ad_TimeUnitsField, advanced.Ad_TimeUnits);
    if (Ad_TimeUnitsField->currentIndex() < 0 && Ad_TimeUnitsField->count() > 0)
        Ad_TimeUnitsField->setCurrentIndex(0);
    Ad_FlagsPortsCheckBox->setChecked(advanced.Ad_FlagsPorts);
    Ad_FlagsPortsField->clear();
    for (const auto &flag : logger->Flags) {
        // The list offers the free flags and the one this table already uses. A flag used
        // elsewhere does not appear, so two tables cannot pick the same one here.
        if (!flag->Used() || flag->FlagNumber == advanced.Ad_FlagOrPortIndex)
            Ad_FlagsPortsField->addItem(QStringLiteral("Flag %1").arg(flag->FlagNumber));
    }
    // With no flag left to offer, a Tarbasic datalogger gets a new one, so merely showing a table
    // can add a flag to the datalogger.
    if (Ad_FlagsPortsField->count() == 0 && LoggerKind() == Tarbasic)
        Ad_FlagsPortsField->addItem(QStringLiteral("Flag %1").arg(logger->AddFlag()->FlagNumber));
    Ad_FlagsPortsField->setCurrentIndex(Ad_FlagsPortsField->count() > 0 ? 0 : -1);
    selectUnit(Ad_FlagsPortsField, QStringLiteral("Flag %1").arg(advanced.Ad_FlagOrPortIndex));
    // selectUnit leaves -1 when the stored flag is not in the list, as with 0 for none. The first
    // item is then shown instead.
    if (Ad_FlagsPortsField->currentIndex() < 0 && Ad_FlagsPortsField->count() > 0)
        Ad_FlagsPortsField->setCurrentIndex(0);
    Ad_HighLowField->setCurrentIndex(advanced.Ad_HighLow);
    Ad_MeasurementCheckBox->setChecked(advanced.Ad_Measurements);
    FillMeasurementList(advanced.Ad_InLocName);
    Ad_ConditionField->setCurrentIndex(Ad_ConditionField->count() > 0 ? 0 : -1);
    selectUnit(Ad_ConditionField, advanced.Ad_Condition);
    if (Ad_ConditionField->currentIndex() < 0 && Ad_ConditionField->count() > 0)
        Ad_ConditionField->setCurrentIndex(0);
    Ad_InLocValueField->setText(Kzmisc::FormatLoggerNumber(advanced.Ad_InLocValue));
    // The plain rate is hidden in advanced mode but kept equal to the interval, as StoreTable
    // reads it in both modes.
    StorageRate->setText(QString::number(advanced.Ad_TimeInterval));
    cbDataEvent->setChecked(advanced.Ad_Event);
    RecordCountField2->setText(QString::number(advanced.Ad_PCCardRecordCount));
    lblConditions->setText(QStringLiteral("Options:  ")
        + (advanced.Ad_TableBehavior == 0        ? QStringLiteral("Ring (newest overwrites oldest)")
                : advanced.Ad_TableBehavior == 1 ? QStringLiteral("Fill/Stop (stop when full)")
                                                 : QString()));
    lblDescription->setText(EventDescriptionText(advanced.Ad_EventDescription));
    UpdateIntervalLabel();
    UpdateConditionControls();
    UpdatePCCardField();
    // Texts and enabled states are final by now. The layout depends on them, since "Store Based
    // On" and the options text set the widths and heights of their rows.
    ArrangeAdvancedPanel();
    m_loading = loading;
}

void TOutputScreen::FillMeasurementList(const QString &name)
{
    Ad_MeasurementField->clear();
    Ad_MeasurementField->addItems(Kzmain::GetVariableNames());
    Ad_MeasurementField->setCurrentIndex(Ad_MeasurementField->count() > 0 ? 0 : -1);
    selectUnit(Ad_MeasurementField, name);
    // If the stored name is no longer a variable, the first one is shown. The next StoreTable then
    // saves that name, as it takes the box's current text.
    if (Ad_MeasurementField->currentIndex() < 0 && Ad_MeasurementField->count() > 0)
        Ad_MeasurementField->setCurrentIndex(0);
}

// Enables each condition's fields only while its box is ticked and lists the ticked ones in the
// heading. It reads the boxes, not the program, so it can follow a click directly.
void TOutputScreen::UpdateConditionControls()
{
    if (!ProgramOpen() || program()->AdvancedOutputs.empty()
        || TableTabs->count() != int(program()->AdvancedOutputs.size()))
        return;
    struct TRow
    {
        QCheckBox *box;
        const char *name;
        std::vector<QWidget *> controls;
    };
    const TRow rows[] = {
        {Ad_TimeCheckBox, "Time",
            {Ad_TimeValueField, Ad_TimeUnitsField, Ad_TimeIntervalField, IntoA, TimeUnitsLabel}},
        {Ad_FlagsPortsCheckBox, "Flags", {Ad_FlagsPortsField, Ad_HighLowField}},
        {Ad_MeasurementCheckBox, "Measurement",
            {Ad_MeasurementField, Ad_ConditionField, Ad_InLocValueField}},
        {cbDataEvent, "Event", {lblDescription, BtnSetDataEvent}},
    };
    QStringList checked;
    for (const TRow &row : rows) {
        for (QWidget *control : row.controls)
            kzDataEvent::EnableInColour(control, row.box->isChecked());
        if (row.box->isChecked())
            checked << QLatin1String(row.name);
    }
    // The description is only greyed: it always reads.
    lblDescription->setEnabled(true);
    // With Time and Flags ticked the text becomes "Store Based On: Time And Flags". Without any it
    // is the bare heading.
    StoreBasedOn->setText(QStringLiteral("Store Based On")
        + (checked.isEmpty() ? QString()
                             : QStringLiteral(": ") + checked.join(QStringLiteral(" And "))));
    for (QWidget *control : AdvancedPanel->findChildren<QWidget *>())
        control->setFont(QFont(m_main.font().family(), control->font().pointSize()));
}

void TOutputScreen::UpdatePCCardField()
{
    // The card's record count can be edited only while the card box is ticked.
    kzDataEvent::EnableInColour(RecordCountField2, PCCardCheckBox->isChecked());
}

// Stores the four boxes at once, unlike the typed fields, which wait for the table to be
// committed. The table may have no condition for a moment, and ValidateTable deals with that at
// the commit.
void TOutputScreen::ConditionClick()
{
    TAdvancedOutput *selected = SelectedAdvancedOutput();
    if (!selected)
        return;
    TAdvancedOutput &advanced = *selected;
    advanced.Ad_Time = Ad_TimeCheckBox->isChecked();
    advanced.Ad_FlagsPorts = Ad_FlagsPortsCheckBox->isChecked();
    advanced.Ad_Measurements = Ad_MeasurementCheckBox->isChecked();
    advanced.Ad_Event = cbDataEvent->isChecked();
    MarkModified();
    UpdateConditionControls();
    // The longer "Store Based On" may take another line.
    ArrangeControls();
}

void TOutputScreen::BtnSetOptionsClick()
{
    TAdvancedOutput *selected = SelectedAdvancedOutput();
    if (!selected)
        return;
    TAdvancedOutput &advanced = *selected;
    int behaviour = advanced.Ad_TableBehavior;
    int fileMark = advanced.Ad_FileMark;
    int setFlag = advanced.Ad_TableFlag;
    TTableOptions dialog(*GetDatalogger(), &m_main);
    // The dialog works on copies. The settings are written and the program marked modified only if
    // it was accepted and at least one value differs.
    if (dialog.Execute(behaviour, fileMark, setFlag)
        && (behaviour != advanced.Ad_TableBehavior || fileMark != advanced.Ad_FileMark
            || setFlag != advanced.Ad_TableFlag)) {
        advanced.Ad_TableBehavior = behaviour;
        advanced.Ad_FileMark = fileMark;
        advanced.Ad_TableFlag = setFlag;
        MarkModified();
    }
    LoadAdvancedSettings();
}

void TOutputScreen::BtnSetDataEventClick()
{
    TAdvancedOutput *selected = SelectedAdvancedOutput();
    if (!selected)
        return;
    TAdvancedOutput &advanced = *selected;
    // The dialog gets the variable names as the measurement box lists them now, so it offers the
    // same choices as the page.
    QStringList measurements;
    for (int i = 0; i < Ad_MeasurementField->count(); ++i)
        measurements << Ad_MeasurementField->itemText(i);
    QString description = advanced.Ad_EventDescription;
    TDataEvent dialog(measurements, *GetDatalogger(), &m_main);
    if (dialog.Execute(description, kzmsg::maxTextLength)) {
        advanced.Ad_EventDescription = description;
        lblDescription->setText(EventDescriptionText(description));
    }
    LoadAdvancedSettings();
}

QString TOutputScreen::EventDescriptionText(const QString &description)
{
    using kzDataEvent::Field;
    const auto condition = [&](int measurement) {
        // A condition takes up to three fields from the given one on: name, comparison and value.
        // "Temp", ">" and "5" read as "Temp>5". For a name with FLAG in it only the next field
        // follows, after a blank.
        const QString name = Field(description, measurement);
        if (name.contains(QLatin1String("FLAG"), Qt::CaseInsensitive))
            return name + QLatin1Char(' ') + Field(description, measurement + 1);
        return name + Field(description, measurement + 1) + Field(description, measurement + 2);
    };
    QString text = condition(2);
    // Field 9 tells whether a second condition, starting at field 5, is in use. With it the text
    // becomes, for example, "Temp>5 ,Batt<11".
    if (Field(description, 9) == QLatin1String("1"))
        text += QStringLiteral(" ,") + condition(5);
    // A text of just "?=0" is taken as no condition at all, and the description stays empty.
    return text == QLatin1String("?=0") ? QString() : text;
}

// Sets the actions from the program, the tabs and the grid's current row. The buttons follow the
// actions by themselves, so this is called after any change of the tables, the current output or
// the selection's possible processings.
void TOutputScreen::UpdateActions()
{
    const TDatalogger *logger = GetDatalogger();
    const int tables = ProgramOpen() ? int(program()->StorageRates.size()) : 0;
    // A QL1 Series datalogger gets up to 4 tables and others up to 10, which is also as many tabs
    // as have a shortcut digit.
    const int limit = logger && Kzmisc::IsQL1Series(logger->Name) ? 4 : 10;
    ActionAddTable->setEnabled(ProgramOpen() && tables < limit);
    ActionDeleteTable->setEnabled(TableTabs->count() > 0);
    const int row = DestinationGrid->currentRow();
    const TSensor *sensor = kzInitGrids::ObjectAs<TSensor>(DestinationGrid, row, 0);
    const TOutput *output = kzInitGrids::ObjectAs<TOutput>(DestinationGrid, row, 1);
    // Editing needs something to edit, so an output without editable attributes can be removed but
    // not opened.
    ActionEditOutput->setEnabled(
        sensor && output && output->CanEdit && output->HasEditableAttributes());
    ActionRemoveOutput->setEnabled(sensor && output && output->CanEdit);
    UpdateProcessingButtons();
}

bool TOutputScreen::CardLogger() const
{
    const TDatalogger *logger = GetDatalogger();
    // The QL1 Series is left out although it may support Tarbasic, so the card controls stay
    // hidden for it.
    return logger && logger->SupportsTarbasic && !Kzmisc::IsQL1Series(logger->Name);
}

void TOutputScreen::PlaceAdvancedPanel()
{
    // Below the name, the card box, or the auto-allocate note where a narrow frame moved it to
    // the second line.
    AdvancedPanel->move(8, lowestBottom({ArrayID, TableName, PCCardCheckBox, AutoAllocate}) + 8);
}

// Lays the panel's controls out in rows and sizes the panel to them. The controls are shown first
// because a row skips hidden ones, which would otherwise keep an old place.
void TOutputScreen::ArrangeAdvancedPanel()
{
    ShowAdvancedControls();
    const int gap = 8;
    const int rowHeight
        = std::max(Ad_TimeValueField->sizeHint().height(), Ad_TimeUnitsField->sizeHint().height());
    const int panelWidth = GrpOutputs->width() - 16;
    int y = 0;
    // A row that does not fit the panel goes on in a line of its own, under the row's fields.
    const auto row = [&](std::initializer_list<QWidget *> controls) {
        // The y from outside moves on with each row. Indent is the place after the row's first
        // control, where a continued line starts, and height is 0 as long as the line is empty.
        int x = 0;
        int indent = 0;
        int height = 0;
        for (QWidget *control : controls) {
            if (control->isHidden())
                continue;
            const auto *label = qobject_cast<QLabel *>(control);
            // A wrapping label takes the rest of the line, so that a longer text fits it.
            const bool wraps = label && label->wordWrap();
            int width = qobject_cast<QLineEdit *>(control) ? 60
                : wraps                                    ? panelWidth - x
                                                           : control->sizeHint().width();
            // In a panel 300 wide, controls of 80, 60, 90 and 40 end at 294. Another of 60 would
            // start at 302, so it goes to the next line at 88, after the first control's width and
            // gap. A control already at the indent is not moved on, as a new line would give it no
            // more room.
            if (height > 0 && x > indent && x + width > panelWidth) {
                y += height + 4;
                x = indent;
                height = 0;
            }
            width = std::min(width, panelWidth - x);
            // The label's height depends on the width it gets, so it is worked out only after the
            // width has been cut to the panel.
            const int controlHeight
                = wraps ? std::max(rowHeight, label->heightForWidth(width)) : rowHeight;
            control->setGeometry(x, y, width, controlHeight);
            if (x == 0)
                indent = width + gap;
            x += width + gap;
            height = std::max(height, controlHeight);
        }
        if (height > 0)
            y += height + 4;
    };
    row({RecordCount2, RecordCountField2, AutoAllocate2});
    row({lblConditions, BtnSetOptions});
    row({StoreBasedOn});
    row({Ad_TimeCheckBox, Ad_TimeValueField, Ad_TimeUnitsField, IntoA, Ad_TimeIntervalField,
        TimeUnitsLabel});
    row({Ad_FlagsPortsCheckBox, Ad_FlagsPortsField, Ad_HighLowField});
    row({Ad_MeasurementCheckBox, Ad_MeasurementField, Ad_ConditionField, Ad_InLocValueField});
    row({cbDataEvent, lblDescription, BtnSetDataEvent});
    int right = 0;
    int bottom = 0;
    // The extent is measured after all rows are placed, and the panel grows or shrinks with the
    // number of lines they took.
    Kzmisc::ControlsExtent(AdvancedPanel, right, bottom);
    AdvancedPanel->resize(panelWidth, bottom + 8);
    PlaceAdvancedPanel();
}

void TOutputScreen::PlaceOutputsGrid()
{
    if (!ProgramOpen())
        return;
    // Below the advanced panel, else below the units box and the card box where it shows.
    const int top = (program()->Advanced ? lowestBottom({AdvancedPanel})
                                         : lowestBottom({StorageUnit, PCCardCheckBox}))
        + 8;
    // The grid takes what is left of the frame, but at least 40 pixels of height. The editors lie
    // over its cells, so they are placed again after each change.
    PnlOutputsGrid->setGeometry(
        8, top, GrpOutputs->width() - 16, std::max(40, GrpOutputs->height() - top - 12));
    DestinationGrid->setGeometry(PnlOutputsGrid->rect());
    PlaceOutputEditors(DestinationGrid->currentRow());
}

void TOutputScreen::ArrangeControls()
{
    setFont(m_main.font());
    // Ten parts share the width, 3 for the sensors and 7 for the outputs. A page 1120 wide gives w
    // = 100: the sensors take 12 to 312, the outputs 408 to 1108, and the processing buttons stand
    // in the 96 pixels between.
    const int w = std::max(0, (width() - 120) / 10);
    const int buttonHeight = BtnAddTable->sizeHint().height();
    const int tabHeight = 20;
    const int top = 8;
    const int frameHeight = std::max(100, height() - buttonHeight - tabHeight - top - 16);
    GrpSensors->setGeometry(12, top, 3 * w, frameHeight);
    SourceGrid->setGeometry(GrpSensors->contentsRect().adjusted(4, 0, -4, -4));
    SourceGrid->horizontalHeader()->setStretchLastSection(true);
    // The buttons are 80 wide and start 8 pixels after the sensors' frame, which leaves the same 8
    // before the outputs' frame.
    const int buttonsLeft = GrpSensors->geometry().right() + 1 + 8;
    int y = top;
    for (QPushButton *button : ProcessingButtons) {
        if (button->isHidden())
            continue;
        button->setGeometry(buttonsLeft, y, 80, button->sizeHint().height());
        y += button->height() + 2;
    }
    const int frameLeft = GrpSensors->geometry().right() + 1 + 96;
    GrpOutputs->setGeometry(frameLeft, top, 7 * w, frameHeight);
    TableTabs->setGeometry(frameLeft, GrpOutputs->geometry().bottom() + 1, 7 * w - 1, tabHeight);

    // The table frame's fields: name, interval, units and record count in one row.
    const int inside = GrpOutputs->contentsRect().top() + 4;
    ArrayIDOrTable->adjustSize();
    ArrayIDOrTable->move(8, inside + 3);
    // What the two labels leave of the line is shared out: a quarter for the name, a quarter for
    // the rate and half for the units. The lower limit of 240 keeps the fields at 60, 60 and 120
    // in a narrow frame.
    const int b = std::max(240,
        GrpOutputs->width() - 16 - ArrayIDOrTable->width() - StoreEvery->sizeHint().width() - 32);
    const int fieldHeight = StorageUnit->sizeHint().height();
    int x = ArrayIDOrTable->geometry().right() + 1 + 8;
    // The array ID and the table name take the same place, as only one of them shows for a given
    // kind. The rate and the record count below do the same, depending on the advanced mode.
    for (QWidget *field : std::initializer_list<QWidget *> {ArrayID, TableName})
        field->setGeometry(x, inside, b / 4, fieldHeight);
    x += b / 4 + 8;
    StoreEvery->adjustSize();
    StoreEvery->move(x, inside + 3);
    RecordCount->adjustSize();
    RecordCount->move(x, inside + 3);
    x += StoreEvery->width() + 8;
    StorageRate->setGeometry(x, inside, b / 4, fieldHeight);
    RecordCountField->setGeometry(x, inside, b / 4, fieldHeight);
    x += b / 4 + 8;
    StorageUnit->setGeometry(x, inside, b / 2, fieldHeight);
    AutoAllocate->adjustSize();
    AutoAllocate->move(x, inside + 3);
    // A frame too narrow for the row takes its last field to the second line, under the rate
    // or the record count.
    const int right = GrpOutputs->width() - 8;
    const int secondLine = inside + fieldHeight + 6;
    // A units box moved down is also narrowed to the frame. PlaceOutputsGrid measures its bottom
    // edge later, so the grid moves down with it.
    if (StorageUnit->geometry().right() >= right) {
        StorageUnit->setGeometry(
            StorageRate->x(), secondLine, std::min(b / 2, right - StorageRate->x()), fieldHeight);
    }
    if (AutoAllocate->geometry().right() >= right)
        AutoAllocate->move(RecordCountField->x(), secondLine + 3);
    PCCardCheckBox->adjustSize();
    PCCardCheckBox->move(8, inside + fieldHeight + 6);
    // The panel is placed after the fields above it and before the grid below it, since each is
    // positioned from the bottom edges of the ones before.
    if (ProgramOpen() && program()->Advanced)
        ArrangeAdvancedPanel();
    else
        PlaceAdvancedPanel();
    PlaceOutputsGrid();

    // The four buttons under the table frame, moved to the right edge when they do not fit.
    const QList<QPushButton *> buttons
        = {BtnAddTable, BtnDeleteTable, BtnEditOutput, BtnRemoveOutput};
    int buttonsWidth = 0;
    for (QPushButton *button : buttons)
        buttonsWidth += std::max(75, button->sizeHint().width()) + 8;
    // The 32 pixels ask for some spare room beyond the buttons. Without it they move to the right
    // edge, and may then start to the left of the outputs' frame.
    const bool rightAligned = width() < frameLeft + buttonsWidth + 32;
    x = rightAligned ? width() - buttonsWidth : frameLeft;
    const int buttonTop = height() - 8 - buttonHeight;
    for (QPushButton *button : buttons) {
        const int bw = std::max(75, button->sizeHint().width());
        button->setGeometry(x, buttonTop, bw, buttonHeight);
        x += bw + 8;
    }
    AdvOutputsCheckBox->adjustSize();
    // With the buttons at the right edge no room is left after them, so the check box goes under
    // the sensors' frame. Otherwise it follows the last button, centred on its height.
    if (rightAligned)
        AdvOutputsCheckBox->move(12, GrpSensors->geometry().bottom() + 1 + 8);
    else
        AdvOutputsCheckBox->move(
            x + 8, buttonTop + (buttonHeight - AdvOutputsCheckBox->height()) / 2);
}

void TOutputScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    ArrangeControls();
}

void TOutputScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The places and the actions are worked out again each time the page appears, from the font,
    // the program and the selection as they are then.
    ArrangeControls();
    UpdateActions();
}
