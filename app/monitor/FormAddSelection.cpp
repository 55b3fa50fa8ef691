/*
 * Lets the user pick a table of the current datalogger and some of its fields, and hands the
 * choice over through OnSelection. FastData supplies stations, tables and fields, while caManager
 * supplies the persistence of areas and the labels of input locations; both work on the connection
 * given to SetServerConnection. SetCurrStation asks for the definitions, and the table list is
 * refilled as they arrive while the form is visible. Choosing a table stores its name in
 * currTable, which survives a refill, and listFields builds the field list from it.
 */
#include "app/monitor/FormAddSelection.h"

#include "app/monitor/FastData.h"
#include "app/monitor/FormInLocsSelection.h"
#include "app/monitor/MonitorTexts.h"
#include "client/areas/CollectAreaManager.h"
#include "controls/StringLoader.h"
#include "tools/NamedWidgets.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// Persistence above this marks a temporary area, such as a monitor's clone.
constexpr qint32 LastLastingPersistence = 2;

bool isBoolean(qint32 dataType)
{
    return dataType == 10 || dataType == 17 || dataType == 30 || dataType == 31;
}

QLabel *boldLabel(const char *name, const char *text, QWidget *buddy)
{
    QLabel *label = namedLabel(name, text, buddy);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

TFormAddSelection::TFormAddSelection(QWidget *parent)
    : TVmrForm(parent, Qt::Dialog)
    , lbTables(named(new QListWidget, "lbTables"))
    , lbFields(named(new QListWidget, "lbFields"))
    , cbOnTop(named(new QCheckBox(QStringLiteral("&Stay On Top")), "cbOnTop"))
    , cbAlphabetically(
          named(new QCheckBox(QStringLiteral("List Alphabetically")), "cbAlphabetically"))
    , InLocsButton(named(new QPushButton(QStringLiteral("&Input Location IDs...")), "InLocsButton"))
    , PasteButton(named(new QPushButton(QStringLiteral("&Paste")), "PasteButton"))
    , CloseButton(named(new QPushButton(QStringLiteral("&Close")), "CloseButton"))
    , FastData(new TFastData(this))
    , caManager(new TCollectAreaManager(this))
{
    setObjectName(QStringLiteral("FormAddSelection"));
    setWindowTitle(QStringLiteral("Add Selection"));
    setProperty("HelpContext", 223);
    // Closing deletes the form, so whoever keeps a pointer to it must drop it when closeEvent
    // raises OnClosing.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(333, 371);
    lbTables->setSelectionMode(QAbstractItemView::SingleSelection);
    lbFields->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (QListWidget *list : {lbTables, lbFields}) {
        list->setDragEnabled(true);
        // Names can be dragged out of the lists, but nothing can be dropped into them.
        list->setDragDropMode(QAbstractItemView::DragOnly);
    }
    lbFields->installEventFilter(this);

    auto *tables = new QWidget;
    auto *tablesLayout = new QVBoxLayout(tables);
    tablesLayout->setContentsMargins(0, 0, 0, 0);
    tablesLayout->addWidget(boldLabel("LblTables", "Tables", lbTables));
    tablesLayout->addWidget(lbTables);
    auto *fields = new QWidget;
    auto *fieldsLayout = new QVBoxLayout(fields);
    fieldsLayout->setContentsMargins(0, 0, 0, 0);
    fieldsLayout->addWidget(boldLabel("LblFields", "Fields", lbFields));
    fieldsLayout->addWidget(lbFields);
    auto *splitter = new QSplitter;
    splitter->addWidget(tables);
    splitter->addWidget(fields);
    splitter->setSizes({144, 189});

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(InLocsButton);
    buttons->addStretch(1);
    buttons->addWidget(PasteButton);
    buttons->addWidget(CloseButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addWidget(cbOnTop);
    layout->addWidget(cbAlphabetically);
    layout->addLayout(buttons);

    // Temporary areas are told apart by their persistence, which the settings carry.
    caManager->SetMonitorSettings(true);
    FastData->OnNetworkMap = [this](QObject *) { FastDataNetworkMap(); };
    FastData->OnTableDefined = [this](QObject *, const QString &station, const QString &, int) {
        FastDataTableDefined(station);
    };
    FastData->OnTableDeleted = [this](QObject *, const QString &station, const QString &table,
                                   int) { FastDataTableDeleted(station, table); };
    connect(lbTables, &QListWidget::itemSelectionChanged, this, &TFormAddSelection::lbTablesClick);
    connect(cbAlphabetically, &QCheckBox::clicked, this, &TFormAddSelection::cbAlphabeticallyClick);
    connect(cbOnTop, &QCheckBox::clicked, this, &TFormAddSelection::cbOnTopClick);
    connect(InLocsButton, &QPushButton::clicked, this, &TFormAddSelection::InLocsButtonClick);
    connect(PasteButton, &QPushButton::clicked, this, &TFormAddSelection::PublishSelection);
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
    fillForm(this);
}

TFormAddSelection::~TFormAddSelection()
{
    // The handlers set in the constructor capture this form, so both clients leave the connection
    // before the form's members go.
    FastData->SetServerConnection(nullptr);
    caManager->SetServerConnection(nullptr);
}

void TFormAddSelection::SetServerConnection(TServerConnection *connection)
{
    FastData->SetServerConnection(connection);
    caManager->SetServerConnection(connection);
}

bool TFormAddSelection::SetCurrStation(const QString &station)
{
    if (!FCurrStation.isEmpty())
        FastData->FreeTableDefs(FCurrStation);
    // Stored before the load is tried, so that after a failure FastDataNetworkMap still knows
    // which station to load.
    FCurrStation = station;
    try {
        return FastData->LoadTableDefs(station);
    } catch (const EVmrException &) {
        // The session is not open yet: the map that opens it loads the definitions.
        return false;
    }
}

bool TFormAddSelection::arrayBased() const
{
    // Relies on the type fillTables last read, so that must be refreshed before this is asked
    // about another station.
    return TTessaroDevice::IsArrayBased(stnType);
}

QStringList TFormAddSelection::GetTables() const
{
    QStringList tables;
    // Keeps areas up to and including the limit: persistence 2 is listed, 3 is not.
    for (const QString &table : FastData->GetTables(FCurrStation))
        if (caManager->ViewPersistence(FCurrStation, table) <= LastLastingPersistence)
            tables.append(table);
    return tables;
}

// Rebuilds the table list from the definitions known so far. With keepChoice the table in
// currTable is selected again if it is still listed; without it no table is selected.
void TFormAddSelection::fillTables(bool keepChoice)
{
    QStringList tables = GetTables();
    if (!ShowStatus)
        tables.removeAll(QStringLiteral("Status"));
    // Must come before arrayBased, which decides from it whether the input locations are offered
    // as a further table.
    stnType = FastData->GetStationType(FCurrStation);
    if (arrayBased())
        tables.append(InputLocations);
    const QString chosen = currTable;
    // Selecting the table again would otherwise run lbTablesClick, which refills the fields and
    // loses the user's field selection whenever another definition arrives.
    const QSignalBlocker blocker(lbTables);
    lbTables->clear();
    lbTables->addItems(tables);
    const QList<QListWidgetItem *> found = lbTables->findItems(chosen, Qt::MatchExactly);
    if (keepChoice && !found.isEmpty()) {
        found.first()->setSelected(true);
        // A table chosen before its definition arrived shows its fields once they are known.
        if (lbFields->count() == 0)
            listFields();
    }
    InLocsButton->setVisible(arrayBased());
}

void TFormAddSelection::showEvent(QShowEvent *event)
{
    // Shown afresh, perhaps for another datalogger: nothing is chosen yet.
    currTable.clear();
    fillTables(false);
    lbFields->clear();
    TVmrForm::showEvent(event);
}

void TFormAddSelection::lbTablesClick()
{
    const QList<QListWidgetItem *> chosen = lbTables->selectedItems();
    if (chosen.isEmpty())
        return;
    currTable = chosen.first()->text();
    listFields();
}

void TFormAddSelection::listFields()
{
    QStringList names;
    // Input locations are no table of the definitions, so their names come from the labels
    // caManager knows, one to a line. Without labels they are numbered: the prefix followed by 1,
    // 2 and so on up to DefaultInLocs.
    if (arrayBased() && currTable == InputLocations) {
        names = caManager->ViewDefinedInLocLabels(FCurrStation)
                    .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        if (names.isEmpty())
            for (int n = 1; n <= DefaultInLocs; ++n)
                names.append(InputLocationPrefix + QString::number(n));
        // Each prepend goes to the front, so the later one ends up first: with both options on the
        // list reads RecNum, TimeStamp, then the locations.
        if (ShowTimeStamp)
            names.prepend(QStringLiteral("TimeStamp"));
        if (ShowRecordNum)
            names.prepend(QStringLiteral("RecNum"));
    } else {
        names = FastData->GetExpandedFields(FCurrStation, currTable);
        // The type alone decides here and the three Show options are not consulted. Expanded names
        // may carry subscripts, which GetField ignores, so every element is judged by its field's
        // type; a name without a known field is dropped.
        if (BoolsOnly) {
            names.removeIf([&](const QString &name) {
                const TDataField *field = FastData->GetField(FCurrStation, currTable, name);
                return !field || !isBoolean(field->DataType);
            });
        } else {
            if (!ShowFileMark)
                names.removeAll(QStringLiteral("FileMark"));
            if (!ShowTimeStamp)
                names.removeAll(QStringLiteral("TimeStamp"));
            if (!ShowRecordNum)
                names.removeAll(QStringLiteral("RecNum"));
        }
    }
    lbFields->clearSelection();
    lbFields->clear();
    lbFields->addItems(names);
    if (cbAlphabetically->isChecked())
        lbFields->sortItems();
}

void TFormAddSelection::cbAlphabeticallyClick()
{
    lbFields->setSortingEnabled(cbAlphabetically->isChecked());
    // Sorting moves the rows themselves, so the table's own order can only be had back by listing
    // the fields again, which also drops their selection.
    if (cbAlphabetically->isChecked())
        lbFields->sortItems();
    else if (!currTable.isEmpty())
        listFields();
}

void TFormAddSelection::cbOnTopClick()
{
    // Changing a window flag hides a visible window, so visibility is read first and restored with
    // show. That passes through showEvent, which clears the chosen table and the fields.
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, cbOnTop->isChecked());
    if (shown)
        show();
}

void TFormAddSelection::PublishSelection()
{
    const QList<QListWidgetItem *> chosen = lbTables->selectedItems();
    if (!chosen.isEmpty())
        currTable = chosen.first()->text();
    if (currTable.isEmpty()) {
        lbTables->clearSelection();
        lbFields->clear();
        return;
    }
    QStringList fields;
    // No selected field means all of them. Walking the rows gives list order, not the order of
    // clicking: from A, B, C, picking C and then A publishes A, C, and picking none publishes A,
    // B, C.
    const bool any = !lbFields->selectedItems().isEmpty();
    for (int row = 0; row < lbFields->count(); ++row)
        if (!any || lbFields->item(row)->isSelected())
            fields.append(lbFields->item(row)->text());
    // Passes a copy of the name, so a handler that causes currTable to change still holds the
    // published one.
    OnSelection(this, QString(currTable), fields);
}

void TFormAddSelection::InLocsButtonClick()
{
    // Created on first use and kept for later ones. Cancelling publishes nothing; accepting
    // publishes the numbers, each behind the prefix, under InputLocations, whichever table is
    // selected in the list.
    if (!inLocsForm)
        inLocsForm = new TFormInLocsSelection(this);
    if (inLocsForm->exec() != QDialog::Accepted)
        return;
    QStringList names;
    for (const QString &number : inLocsForm->GetInLocsSelection())
        names.append(InputLocationPrefix + number);
    OnSelection(this, InputLocations, names);
}

void TFormAddSelection::FastDataNetworkMap()
{
    // A station the map brings anew (or back) has no definitions yet.
    const FastData::TStation *station = FastData->GetStation(FCurrStation);
    // An existing data-broker means the definitions were already asked for, so a further map does
    // not discard and request them again.
    if (station && !station->DataBroker)
        SetCurrStation(FCurrStation);
}

void TFormAddSelection::FastDataTableDefined(const QString &station)
{
    // A hidden form skips the refill, because showEvent fills the list from all definitions known
    // by then.
    if (station.compare(FCurrStation, Qt::CaseInsensitive) == 0 && isVisible())
        fillTables(true);
}

void TFormAddSelection::FastDataTableDeleted(const QString &station, const QString &table)
{
    if (station.compare(FCurrStation, Qt::CaseInsensitive) != 0)
        return;
    // Matches without regard to case, as FastData compares names. Deleting an item also takes its
    // row out of the list, and if it was the selected one its fields are cleared below.
    for (QListWidgetItem *item : lbTables->findItems(table, Qt::MatchFixedString))
        delete item;
    if (lbTables->selectedItems().isEmpty())
        lbFields->clear();
}

bool TFormAddSelection::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lbFields && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_A && key->modifiers().testFlag(Qt::ControlModifier)) {
            lbFields->selectAll();
            // Returning true keeps the key from the list's own handling. Other keys go on to the
            // base class.
            return true;
        }
    }
    return TVmrForm::eventFilter(watched, event);
}

void TFormAddSelection::closeEvent(QCloseEvent *event)
{
    // The input location dialog is closed first, so it is no longer open when OnClosing tells the
    // owner.
    if (inLocsForm)
        inLocsForm->close();
    OnClosing(this);
    TVmrForm::closeEvent(event);
}
