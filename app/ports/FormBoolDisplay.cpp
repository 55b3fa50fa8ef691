/*
 * Shows a station's ports and flags as a grid of lamps with labels, keeps them current from the
 * datalogger's tables and sends a switch request when a lamp is clicked. Execute loads the table
 * definitions; the station-defined notice then leads, after a short wait, to configure, which
 * fills the grid and starts a collection for each table in DataTables. Records come back through
 * dataCollected to the lamps while DataTimer polls the tables. With FCloneTables set, a table's
 * area is first cloned and its clone defined before the advise starts. Hiding the window from the
 * program releases the tables, clones and definitions again.
 */
#include "app/ports/FormBoolDisplay.h"

#include "app/monitor/AddDialog.h"
#include "app/monitor/FastData.h"
#include "app/ports/BoolDisplay.h"
#include "app/ports/BoolLayout.h"
#include "client/areas/CollectAreaManager.h"
#include "controls/StringLoader.h"
#include "messaging/wire/VmrMsg.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "tools/NamedWidgets.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace {

const QString BoolDisplayGroup = QStringLiteral("BoolDisplayForm");
const QString BoolDisplaySection = QStringLiteral("BoolDisplay");

QString boolDisplayText(const char *key, const char *defaultText)
{
    return getStr(QLatin1String(key), BoolDisplayGroup, QString::fromUtf8(defaultText));
}

// The reason a switch was refused, by the server's outcome.
QString toggleReason(int outcome)
{
    // The texts begin with a space because toggleFailed appends them to its own sentence. Outcome
    // 1 means success and is filtered out by variableSet; a code without a text here adds nothing
    // to that sentence.
    switch (outcome) {
    case 2:
        return boolDisplayText("READONLY", " The field is read only.");
    case 3:
        return boolDisplayText("BADTABLE", " The specified table name was not valid.");
    case 4:
        return boolDisplayText("BADFIELD", " The specified field name was not valid.");
    case 5:
        return boolDisplayText("NOTRANSLATE", " The data type cannot be translated.");
    case 6:
        return boolDisplayText("COMMFAILURE", " Communication failure.");
    case 7:
        return boolDisplayText("COMMDISABLED", " Communications are disabled.");
    case 8:
        return boolDisplayText("STNDENIED", " Permission was denied by the station.");
    case 9:
        return boolDisplayText("BADTRANSNUM", " The transaction number was not valid.");
    case 10:
        return boolDisplayText("BADTYPE", " The data type is not correct.");
    case 11:
        return boolDisplayText("BADINDEX", " The array index was not correct.");
    case 12:
        return boolDisplayText("BADDEFS", " Table definitions are not valid.");
    default:
        return QString();
    }
}

QString key(const char *name, int itemIndex)
{
    // The item index makes the settings key of a position: "BoolAlias_" and 3 give "BoolAlias_3".
    return QLatin1String(name) + QString::number(itemIndex);
}

} // namespace

// With showButton the window is made without a parent, so it stands as an independent top-level
// window with its own taskbar entry; otherwise it belongs to the parent.
TFormBoolDisplay::TFormBoolDisplay(QWidget *parent, bool showButton)
    : TVmrForm(showButton ? nullptr : parent,
        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowMinimizeButtonHint
            | Qt::WindowCloseButtonHint)
    , AddButton(named(new QPushButton(QStringLiteral("&Add...")), "AddButton"))
    , OptionsButton(named(new QPushButton(QStringLiteral("&Defaults")), "OptionsButton"))
    , HelpButton(named(new QPushButton(QStringLiteral("&Help")), "HelpButton"))
    , PopupMenu(new QMenu(this))
    , DataTimer(new QTimer(this))
    , StationDefinedTimer(new QTimer(this))
    , ToggleTimer(new QTimer(this))
    , FastData(new TFastData(this))
    , caManager(new TCollectAreaManager(this))
    , AddDialog(new TAddDialog(this))
    , grid(new QWidget(this))
{
    setObjectName(BoolDisplayGroup);
    setWindowTitle(QStringLiteral("Ports And Flags"));
    setModal(false);
    for (QPushButton *button : {AddButton, OptionsButton, HelpButton}) {
        button->setParent(this);
        // In a dialog an auto-default button is pressed by Enter, which would also happen while a
        // label is being edited.
        button->setAutoDefault(false);
    }
    HelpButton->setProperty("HelpContext", 370);
    QAction *miAdd = PopupMenu->addAction(QStringLiteral("&Add..."));
    QAction *miDelete = PopupMenu->addAction(QStringLiteral("&Delete"));
    miAdd->setObjectName(QStringLiteral("miAdd"));
    miDelete->setObjectName(QStringLiteral("miDelete"));
    connect(miAdd, &QAction::triggered, this, &TFormBoolDisplay::AddClick);
    connect(miDelete, &QAction::triggered, this, &TFormBoolDisplay::DeleteClick);
    connect(AddButton, &QPushButton::clicked, this, &TFormBoolDisplay::AddClick);
    connect(OptionsButton, &QPushButton::clicked, this, &TFormBoolDisplay::optionsClick);
    connect(HelpButton, &QPushButton::clicked, this, [this] { HelpShowContext(370); });

    DataTimer->setInterval(1000);
    connect(DataTimer, &QTimer::timeout, this, &TFormBoolDisplay::dataTimerTimer);
    // Each station-defined notice starts this timer anew, so a burst of notices leads to one
    // configure, 300 ms after the last of them.
    StationDefinedTimer->setInterval(300);
    StationDefinedTimer->setSingleShot(true);
    connect(
        StationDefinedTimer, &QTimer::timeout, this, &TFormBoolDisplay::stationDefinedTimerTimer);
    // While this timer runs, a switch is waiting for the server's answer. Its end counts as a
    // failure, and variableSet ignores an answer that comes later.
    ToggleTimer->setSingleShot(true);
    connect(ToggleTimer, &QTimer::timeout, this,
        [this] { toggleFailed(boolDisplayText("NOANSWER", " The server did not answer.")); });

    FastData->MaxRecs = 1;
    FastData->OrderOpt = TFastOrderOpt::RealTime;
    FastData->StartOpt = TFastStartOpt::AtNewest;
    // Retries a load that failed in Execute, once the current station turns up in the network map.
    // hasTableDefs keeps later maps from loading the definitions again.
    FastData->OnNetworkMap = [this](QObject *) {
        if (!hasTableDefs && !FCurrStation.isEmpty()
            && FastData->GetStations().contains(FCurrStation, Qt::CaseInsensitive))
            hasTableDefs = loadDefinitions();
    };
    FastData->OnStationDefined = [this](QObject *, const QString &station) {
        if (station.compare(FCurrStation, Qt::CaseInsensitive) == 0)
            StationDefinedTimer->start();
    };
    FastData->OnTableDefined = [this](QObject *, const QString &station, const QString &table,
                                   int) { tableDefined(station, table); };
    FastData->OnDataCollected
        = [this](QObject *, const QString &station, const QString &table, quint32 count,
              TVmrMsg *msg) { dataCollected(station, table, count, msg); };
    FastData->OnCollectionFailed = [this](QObject *, const QString &station, const QString &table,
                                       int) { collectionEnded(station, table); };
    FastData->OnCollectionStopped = [this](QObject *, const QString &station, const QString &table,
                                        int) { collectionEnded(station, table); };
    FastData->OnTablePolled = [this](QObject *, const QString &table, int) { tablePolled(table); };
    FastData->OnVariableSet
        = [this](QObject *, const QString &, int outcome) { variableSet(outcome); };
    caManager->SetMonitorSettings(false);
    caManager->OnAreaCloned
        = [this](QObject *, const QString &station, const QString &area, const QString &clone,
              qint32 code) { areaCloned(station, area, clone, code); };
    caManager->OnAreaDeleted = [this](QObject *, const QString &station, const QString &area,
                                   qint32) { areaDeleted(station, area); };
    AddDialog->SetShowFileMark(false);
    AddDialog->SetShowRecordNum(true);
    AddDialog->SetShowTimeStamp(true);
    AddDialog->SetBoolsOnly(true);
    AddDialog->SetShowStatus(true);
    AddDialog->OnSelection = [this](QObject *, const QString &table, const QStringList &fields) {
        selection(table, fields);
    };
    fillForm(this);
    // No model is known yet: this gives the empty window its smallest size, 300 by 92, and places
    // the buttons.
    resizeGrid(0, 0);
    updateCaption();
}

TFormBoolDisplay::~TFormBoolDisplay()
{
    // The displays are held by plain pointers. They go here, while the grid they were made on
    // still exists; the base class destroys the child widgets afterwards.
    for (auto &row : BoolDisplays)
        qDeleteAll(row);
}

void TFormBoolDisplay::SetServerConn(TServerConnection *connection)
{
    caManager->SetServerConnection(connection);
    AddDialog->ServerConnection = connection;
    FastData->SetServerConnection(connection);
}

// Gives null for a position past the end of the grid. Row and column count from zero and must not
// be negative.
TBoolDisplay *TFormBoolDisplay::Display(int row, int column) const
{
    return row < FNumRows && column < FNumCols ? BoolDisplays[size_t(row)][size_t(column)]
                                               : nullptr;
}

// Goes row by row, which is not item-index order. A return inside the function passed in ends the
// work for that one display and the walk goes on.
template<typename F> void TFormBoolDisplay::forEachDisplay(F f) const
{
    for (int row = 0; row < FNumRows; ++row)
        for (int column = 0; column < FNumCols; ++column)
            f(*BoolDisplays[size_t(row)][size_t(column)]);
}

// Just the layout's flag is wanted, so the field expansion is replaced by one that returns nothing
// and needs no loaded definitions. A model without a layout counts as not user placed.
bool TFormBoolDisplay::userPlaced() const
{
    const std::optional<TBoolLayout> layout
        = BoolLayoutFor(currType, [](const QString &, const QString &) { return QStringList(); });
    return layout && layout->userPlaced;
}

// A new station is only loaded here; the window appears later, from stationDefinedTimerTimer. For
// the station already current the grid is configured again and shown at once. closeDown clears the
// station, so reopening after a close takes the loading path again.
void TFormBoolDisplay::Execute(const QString &station, TIniFile *settings)
{
    setIniFile(settings);
    if (station != FCurrStation) {
        if (!FCurrStation.isEmpty())
            FastData->FreeTableDefs(FCurrStation);
        FCurrStation = station;
        stationDefined = false;
        hasTableDefs = loadDefinitions();
        return;
    }
    configure();
    show();
    raise();
}

bool TFormBoolDisplay::loadDefinitions()
{
    try {
        return FastData->LoadTableDefs(FCurrStation);
    } catch (const EVmrException &) {
        // Not connected yet: the next network map tries again.
        return false;
    }
}

void TFormBoolDisplay::stationDefinedTimerTimer()
{
    // From here on tableDefined acts on its notices; before, the grid has not been filled for this
    // station and configure is about to start the tables anyway.
    stationDefined = true;
    // The kept position is applied only to a hidden window, so that a station defined again while
    // the window is open does not move it from where the user put it.
    if (!isVisible() && iniFile()) {
        move(iniFile()->readInteger(BoolDisplaySection, QStringLiteral("Left"), x()),
            iniFile()->readInteger(BoolDisplaySection, QStringLiteral("Top"), y()));
        FShowing = iniFile()->readBool(BoolDisplaySection, QStringLiteral("Showing"), false);
    }
    configure();
    if (!isVisible())
        show();
}

void TFormBoolDisplay::configure()
{
    currType = FastData->GetStationType(FCurrStation);
    // Array-based dataloggers work without clones. The switch must be off before the tables are
    // started below, as startCollection picks its way by it.
    if (TTessaroDevice::IsArrayBased(currType))
        FCloneTables = false;
    const bool placed = userPlaced();
    AddButton->setEnabled(placed);
    for (QAction *action : PopupMenu->actions())
        action->setEnabled(placed);
    const std::optional<TBoolLayout> layout
        = BoolLayoutFor(currType, [this](const QString &table, const QString &field) {
              return FastData->ExpandField(FCurrStation, table, field);
          });
    QStringList defaults;
    if (layout) {
        resizeGrid(layout->rows, layout->cols);
        defaults = layout->fields;
    }
    TIniFile *settings = iniFile();
    forEachDisplay([&](TBoolDisplay &display) {
        display.Reset();
        // The first dot splits the entry: "A.B.C" gives table "A" and field "B.C". An entry
        // without a dot is a table with no field, and an index past the end of the defaults gives
        // an empty entry, so both names stay empty.
        const QString entry = defaults.value(display.ItemIndex);
        const qsizetype dot = entry.indexOf(QLatin1Char('.'));
        QString table = dot < 0 ? entry : entry.left(dot);
        QString field = dot < 0 ? QString() : entry.mid(dot + 1);
        QString alias = DefaultBoolAlias(currType, field);
        // Where the user places the fields, the kept table and field replace the defaults, and the
        // label falls back to the field just read. For other models the settings supply the label
        // alone, so a kept table or field cannot move a fixed position.
        if (settings && placed) {
            table = settings->readString(
                BoolDisplaySection, key("BoolTable_", display.ItemIndex), table);
            field = settings->readString(
                BoolDisplaySection, key("BoolField_", display.ItemIndex), field);
            alias = settings->readString(
                BoolDisplaySection, key("BoolAlias_", display.ItemIndex), field);
        } else if (settings) {
            alias = settings->readString(
                BoolDisplaySection, key("BoolAlias_", display.ItemIndex), alias);
        }
        // An empty label shows the field name. A position without a field gets no label, even if
        // the settings still hold one for it.
        if (alias.isEmpty())
            alias = field;
        if (field.isEmpty())
            alias.clear();
        display.TableName = table;
        display.FieldName = field;
        display.SetAliasName(alias);
        display.SetEnabled(true);
        display.CloneName.clear();
        if (table.isEmpty())
            return;
        // On a repeated configure the table may exist already and have a clone, whose name the
        // display needs to match the data that comes under it.
        TBoolTable *used = findTable(table, true);
        display.CloneName = used->CloneName;
        if (!used->Fields.contains(field))
            used->Fields.append(field);
    });
    // Started after the whole grid is filled, because startCollection gathers a table's fields
    // from the displays.
    for (const auto &table : DataTables)
        startCollection(*table);
}

void TFormBoolDisplay::resizeGrid(int rows, int columns)
{
    // With an unchanged size the displays are kept, so pointers to them stay valid. A rebuild
    // deletes them, which is why selectedBoolFlag is cleared first.
    if (rows != FNumRows || columns != FNumCols) {
        selectedBoolFlag = nullptr;
        for (auto &row : BoolDisplays)
            qDeleteAll(row);
        BoolDisplays.clear();
        BoolDisplays.resize(size_t(rows));
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column)
                BoolDisplays[size_t(row)].push_back(new TBoolDisplay(this, grid));
        FNumRows = rows;
        FNumCols = columns;
    }
    QWidget *previous = nullptr;
    // Tab order: lamp and label of each position in item-index order, then the buttons.
    for (int column = 0; column < columns; ++column)
        for (int row = 0; row < rows; ++row) {
            TBoolDisplay *display = BoolDisplays[size_t(row)][size_t(column)];
            display->SetPosition(row, column, rows);
            if (previous)
                setTabOrder(previous, display->button);
            setTabOrder(display->button, display->edit);
            previous = display->edit;
        }
    if (previous)
        setTabOrder(previous, AddButton);
    setTabOrder(AddButton, OptionsButton);
    // Each column takes 152 and each row 28. For 4 columns and 8 rows this gives 12 + 608 = 620 by
    // 92 + 224 = 316, with the grid 276 high and the buttons at 281. A single column would need
    // 164 and is widened to 300 to leave room for the buttons.
    const int width = qMax(12 + 152 * columns, 300);
    const int height = 92 + 28 * rows;
    grid->setGeometry(0, 0, width, height - 40);
    const int top = height - 35;
    // Placed from the right edge leftwards, each button measured from the one before it. The
    // widths come from the size hints because the buttons are resized to them only afterwards.
    HelpButton->move(width - 8 - HelpButton->sizeHint().width(), top);
    OptionsButton->move(HelpButton->x() - 6 - OptionsButton->sizeHint().width(), top);
    AddButton->move(OptionsButton->x() - 6 - AddButton->sizeHint().width(), top);
    for (QPushButton *button : {AddButton, OptionsButton, HelpButton})
        button->resize(button->sizeHint());
    setFixedSize(width, height);
}

// Finds a table by its own name or its clone's, so notices about either reach the same entry; the
// case must match. The tables are held by unique_ptr, so a pointer returned here stays valid when
// the list grows and until that table is removed.
TBoolTable *TFormBoolDisplay::findTable(const QString &name, bool create)
{
    for (const auto &table : DataTables)
        if (table->named(name))
            return table.get();
    if (!create)
        return nullptr;
    DataTables.push_back(std::make_unique<TBoolTable>(name));
    return DataTables.back().get();
}

// Starts the advise of a table, or takes the next step towards its clone. A table already
// collecting is stopped with RestartCollection set, and collectionEnded calls this again once the
// stop is reported. The flag must be set before the stop, since stopCollection would otherwise
// delete the clone.
void TFormBoolDisplay::startCollection(TBoolTable &table)
{
    if (table.Collecting) {
        table.RestartCollection = true;
        stopCollection(table);
        return;
    }
    // Fields the table's definitions do not list are left out of the advise, and a field shown at
    // several positions is asked for once.
    const QStringList expanded = FastData->GetExpandedFields(FCurrStation, table.TableName);
    QStringList fields;
    for (int column = 0; column < FNumCols; ++column)
        for (int row = 0; row < FNumRows; ++row) {
            const TBoolDisplay &display = *BoolDisplays[size_t(row)][size_t(column)];
            if (table.named(display.TableName) || table.named(display.CloneName))
                if (!display.FieldName.isEmpty() && !fields.contains(display.FieldName)
                    && expanded.contains(display.FieldName, Qt::CaseInsensitive))
                    fields.append(display.FieldName);
        }
    // Kept as the exact list and order given to the advise, because dataCollected reads the values
    // of a record in this order.
    table.Fields = fields;
    try {
        if (!FCloneTables) {
            table.Collecting = FastData->StartDataAdvise(FCurrStation, table.TableName, fields);
        } else if (table.CloneName.isEmpty()) {
            // The first call asks for the clone, for example "Public_Bool" for "Public". With the
            // name set, repeated calls from the timer do not ask again; they pass through without
            // effect until tableDefined marks the clone as defined, and then the last branch
            // starts the advise.
            table.CloneName = table.TableName + QStringLiteral("_Bool");
            caManager->CloneCollectArea(FCurrStation, table.TableName, false, table.CloneName);
        } else if (table.CloneDefined) {
            table.Collecting = FastData->StartDataAdvise(FCurrStation, table.CloneName, fields);
        }
    } catch (const EFastDataConvert &) {
        // Left as not collecting, the table is tried again at the next tick of DataTimer.
        table.Collecting = false;
    }
    forEachDisplay([&](TBoolDisplay &display) {
        if (table.named(display.TableName))
            display.Reset();
    });
    if (!FPaused && !DataTimer->isActive())
        DataTimer->start();
}

void TFormBoolDisplay::stopCollection(TBoolTable &table)
{
    if (!table.Collecting)
        return;
    // Cleared before the stop is sent, so that a restart made from the end notice would not be
    // undone here afterwards.
    table.Collecting = false;
    if (!FCloneTables) {
        FastData->StopDataAdvise(FCurrStation, table.TableName);
        return;
    }
    FastData->StopDataAdvise(FCurrStation, table.CloneName);
    // A clone that is about to be used again stays; without a restart nothing needs it any longer.
    if (!table.RestartCollection)
        caManager->DeleteCollectArea(FCurrStation, table.CloneName);
}

// Lets go of the tables along with their clones. Clearing RestartCollection first makes
// stopCollection delete the clone; a table not collecting may still have asked for one, so that is
// deleted separately. Notices that arrive later find no table: dataCollected then stops the advise
// and areaCloned deletes the clone.
void TFormBoolDisplay::freeTables()
{
    for (const auto &table : DataTables) {
        table->RestartCollection = false;
        if (table->Collecting)
            stopCollection(*table);
        else if (FCloneTables && !table->CloneName.isEmpty())
            caManager->DeleteCollectArea(FCurrStation, table->CloneName);
    }
    DataTables.clear();
    DataTimer->stop();
}

void TFormBoolDisplay::dropUnusedTables()
{
    for (auto it = DataTables.begin(); it != DataTables.end();) {
        TBoolTable &table = **it;
        bool used = false;
        forEachDisplay([&](const TBoolDisplay &display) {
            // The test for an empty clone name is needed because a position without a clone would
            // otherwise match each table without one, and no such table would ever be dropped.
            used = used || display.TableName == table.TableName
                || (!display.CloneName.isEmpty() && display.CloneName == table.CloneName);
        });
        if (used) {
            ++it;
            continue;
        }
        table.RestartCollection = false;
        if (table.Collecting)
            stopCollection(table);
        else if (FCloneTables && !table.CloneName.isEmpty())
            caManager->DeleteCollectArea(FCurrStation, table.CloneName);
        // The erase already yields the next entry, so the iterator is advanced only for a table
        // that is kept. Pointers to the erased table are dead from here.
        it = DataTables.erase(it);
    }
    if (DataTables.empty())
        DataTimer->stop();
}

// Every table not collecting is started again and each is polled, one poll outstanding at a
// time: a table whose last poll is unanswered waits for the answer or the poll's limit.
void TFormBoolDisplay::dataTimerTimer()
{
    if (DataTables.empty()) {
        DataTimer->stop();
        return;
    }
    for (const auto &table : DataTables) {
        if (!table->Collecting)
            startCollection(*table);
        if (!table->pollPending.hasExpired())
            continue;
        // While a clone is wanted but not yet asked for, the table has no name to poll under and
        // is passed over.
        const QString name = table->dataName(FCloneTables);
        if (name.isEmpty() || !FastData->PollTable(FCurrStation, name, false))
            continue;
        // The wait begins only after a poll was accepted; a refused one is tried again at the next
        // tick, a second later.
        table->pollPending.setRemainingTime(PollLimitMs);
    }
}

void TFormBoolDisplay::tablePolled(const QString &name)
{
    // The answer frees the table for its next poll whatever its result, as a remaining time of
    // zero counts as expired.
    if (TBoolTable *table = findTable(name))
        table->pollPending.setRemainingTime(0);
}

void TFormBoolDisplay::dataCollected(
    const QString &station, const QString &name, quint32 count, TVmrMsg *msg)
{
    TBoolTable *table
        = station.compare(FCurrStation, Qt::CaseInsensitive) == 0 ? findTable(name) : nullptr;
    if (!table) {
        FastData->StopDataAdvise(FCurrStation, name);
        return;
    }
    // Data arriving shows that the collection runs, so a restart still noted from earlier is
    // dropped and the next end notice will not start the table again.
    table->RestartCollection = false;
    // Only the newest record counts; the ones before it are passed over whole.
    for (quint32 record = 1; record < count && !msg->overrun(); ++record) {
        msg->readUInt4();
        msg->readUInt4();
        msg->readInt8();
        // The length of the values allows an older record to be skipped without decoding its
        // fields. With a count of 3 the loop passes over two records and leaves the third to be
        // read.
        const quint32 length = msg->readUInt4();
        // A length greater than what is left of the message ends the reading before the position
        // is moved past its end; the lamps keep their values.
        if (length > quint32(msg->remaining()))
            return;
        msg->setPosition(msg->position() + qsizetype(length));
    }
    // The newest record has the same four leading items; they are read just to bring the position
    // to its first value.
    msg->readUInt4();
    msg->readUInt4();
    msg->readInt8();
    msg->readUInt4();
    bool lastWasText = false;
    // ReadData takes the values from the message one after another, so each field must be read in
    // the advised order. A text value is read too, though no lamp shows it, because the next field
    // starts behind it.
    for (const QString &field : table->Fields) {
        const QVariant value = FastData->ReadData(FCurrStation, name, field, *msg);
        lastWasText = value.typeId() == QMetaType::QString;
        if (lastWasText)
            continue;
        bool ok = false;
        // A number other than zero lights the lamp, so -1 and 0.5 are both on. A value that cannot
        // be turned into a number counts as off.
        const bool on
            = value.typeId() == QMetaType::Bool ? value.toBool() : value.toDouble(&ok) != 0 && ok;
        // The same field may stand at several positions, so the search does not end at the first
        // match.
        forEachDisplay([&](TBoolDisplay &display) {
            if ((table->named(display.TableName) || table->named(display.CloneName))
                && display.FieldName.compare(field, Qt::CaseInsensitive) == 0)
                display.ShowValue(on);
        });
    }
    if (lastWasText)
        FastData->StopDataAdvise(FCurrStation, name);
    else
        FastData->ContinueDataAdvise(FCurrStation, name);
}

void TFormBoolDisplay::collectionEnded(const QString &station, const QString &name)
{
    if (station.compare(FCurrStation, Qt::CaseInsensitive) != 0)
        return;
    TBoolTable *table = findTable(name);
    if (table) {
        table->Collecting = false;
        // Serves both a stop asked for by startCollection and a collection that failed or was
        // stopped otherwise. Only the first has the flag set and is started again here with the
        // current fields.
        if (table->RestartCollection) {
            table->RestartCollection = false;
            startCollection(*table);
        }
    }
    const bool anyCollecting = std::any_of(
        DataTables.begin(), DataTables.end(), [](const auto &entry) { return entry->Collecting; });
    // Polling ends when no table collects; a later startCollection sets the timer going again
    // unless the window is paused.
    if (!anyCollecting)
        DataTimer->stop();
}

void TFormBoolDisplay::areaCloned(
    const QString &station, const QString &area, const QString &clone, int code)
{
    if (code != 1)
        return;
    // The station was changed while the clone was being made. It is deleted on the station it was
    // made for, where it would otherwise remain.
    if (station.compare(FCurrStation, Qt::CaseInsensitive) != 0) {
        caManager->DeleteCollectArea(station, clone);
        return;
    }
    TBoolTable *table = findTable(area);
    if (!table) {
        // Asked for by a window since closed or reconfigured: nothing uses it.
        caManager->DeleteCollectArea(station, clone);
        return;
    }
    table->CloneName = clone;
    forEachDisplay([&](TBoolDisplay &display) {
        if (display.TableName == area)
            display.CloneName = clone;
    });
    // The window polls the clone itself, so the clone needs no collection schedule of its own.
    caManager->SetScheduleEnabled(station, clone, false);
    // If the clone's definition has not arrived yet, the start is left to tableDefined.
    if (table->CloneDefined)
        startCollection(*table);
}

void TFormBoolDisplay::tableDefined(const QString &station, const QString &name)
{
    if (!stationDefined || station.compare(FCurrStation, Qt::CaseInsensitive) != 0)
        return;
    TBoolTable *table = findTable(name);
    if (!table)
        return;
    if (name == table->CloneName)
        table->CloneDefined = true;
    // For a table already collecting this means a restart, which checks its fields against the new
    // definitions.
    startCollection(*table);
}

void TFormBoolDisplay::areaDeleted(const QString &station, const QString &area)
{
    if (station.compare(FCurrStation, Qt::CaseInsensitive) != 0)
        return;
    for (const auto &table : DataTables)
        if (!table->CloneName.isEmpty() && table->CloneName == area) {
            // With the name empty and the mark off, the next startCollection asks for a new clone
            // instead of advising one that is gone.
            table->CloneName.clear();
            table->CloneDefined = false;
        }
}

void TFormBoolDisplay::FlagSelected(TBoolDisplay *display)
{
    selectedBoolFlag = display;
}

void TFormBoolDisplay::ToggleClick(TBoolDisplay *display)
{
    if (display->FieldName.isEmpty())
        return;
    // A field missing from the definitions is reported at once, without a request to the server.
    if (!FastData->GetExpandedFields(FCurrStation, display->TableName)
             .contains(display->FieldName, Qt::CaseInsensitive)) {
        TMessageBox::information(this, windowTitle(),
            display->TableName + QLatin1Char('.') + display->FieldName + QStringLiteral(": ")
                + boolDisplayText("BADFIELD", " The specified field name was not valid."));
        return;
    }
    // The request is for the opposite of the last known value. The lamp shows as pending
    // meanwhile; a successful answer does not set it, the next record does through ShowValue.
    const bool value = !display->BoolValue;
    display->ShowPending();
    try {
        if (FastData->SetVariable(FCurrStation, display->TableName, display->FieldName, value))
            ToggleTimer->start(ToggleLimitMs);
    } catch (const EFastDataConvert &) {
        display->Redraw();
    }
}

void TFormBoolDisplay::variableSet(int outcome)
{
    if (!ToggleTimer->isActive())
        return;
    // Stopped before a failure is reported: the message box lets events run while it is open, and
    // the timer could then report the same switch a second time as unanswered.
    ToggleTimer->stop();
    if (outcome != 1)
        toggleFailed(toggleReason(outcome));
}

// A switch that did not happen: every lamp shows its last value again.
void TFormBoolDisplay::toggleFailed(const QString &reason)
{
    // Redrawn before the message box, which waits for the user, so the lamps do not stay pending
    // behind it.
    forEachDisplay([](TBoolDisplay &display) { display.Redraw(); });
    TMessageBox::information(this, windowTitle(),
        boolDisplayText("TOGGLEFAILED", "Failed to toggle the boolean.") + reason);
}

void TFormBoolDisplay::LabelChanged(TBoolDisplay *display)
{
    Q_UNUSED(display);
    writeSettings();
}

void TFormBoolDisplay::AddClick()
{
    if (!AddButton->isEnabled())
        return;
    // The position last selected is marked again, since selection places the chosen fields from a
    // marked position.
    if (selectedBoolFlag)
        selectedBoolFlag->SetSelected(true);
    AddDialog->Execute(FCurrStation, this);
}

void TFormBoolDisplay::SelectForDrop(TBoolDisplay *display)
{
    // The marks are cleared first because selection starts at the first marked position in
    // item-index order; one left further up would receive the fields instead of the drop target.
    forEachDisplay([](TBoolDisplay &each) { each.SetSelected(false); });
    display->SetSelected(true);
    selectedBoolFlag = display;
    AddDialog->AcceptDrop();
}

// Places the chosen fields from the first selected position on, down the column and then into the
// next, replacing what stood there. Fields that do not fit are left out: with 8 rows and 4
// columns, three fields placed from index 30 fill 30 and 31 and the third is dropped.
void TFormBoolDisplay::selection(const QString &tableName, const QStringList &fields)
{
    TBoolTable *table = findTable(tableName, true);
    TBoolDisplay *first = nullptr;
    for (int column = 0; column < FNumCols && !first; ++column)
        for (int row = 0; row < FNumRows && !first; ++row)
            if (BoolDisplays[size_t(row)][size_t(column)]->Selected)
                first = BoolDisplays[size_t(row)][size_t(column)];
    if (!first) {
        TMessageBox::information(this, windowTitle(),
            boolDisplayText("NOSELECTION", "Please select a position to place the selection."));
    } else {
        qsizetype next = 0;
        for (int index = first->ItemIndex; index < FNumRows * FNumCols && next < fields.size();
             ++index) {
            // Turns an item index back into row and column: with 8 rows, index 10 is row 2 of
            // column 1, both counted from zero.
            TBoolDisplay &display
                = *BoolDisplays[size_t(index % FNumRows)][size_t(index / FNumRows)];
            display.SetEnabled(true);
            display.TableName = table->TableName;
            display.CloneName = table->CloneName;
            display.FieldName = fields[next++];
            display.SetAliasName(display.FieldName);
            display.SetSelected(false);
            display.Reset();
        }
    }
    // Comes after the displays are filled, as the field list is taken from them.
    startCollection(*table);
    if (AddButton->isEnabled())
        AddButton->setFocus();
    // Removes tables whose last position was just overwritten, and also the table found or made
    // above if nothing was placed. The table pointer must not be used after this.
    dropUnusedTables();
    writeSettings();
}

void TFormBoolDisplay::DeleteClick()
{
    for (int row = 0; row < FNumRows; ++row)
        for (int column = 0; column < FNumCols; ++column) {
            TBoolDisplay &display = *BoolDisplays[size_t(row)][size_t(column)];
            if (!display.Selected)
                continue;
            display.Clear();
            display.SetSelected(false);
            display.button->setFocus();
            break;
        }
    // A table that another position still shows goes on collecting with its old field list, which
    // has to stay as advised because records are read in that order.
    dropUnusedTables();
    writeSettings();
}

void TFormBoolDisplay::optionsClick()
{
    const QString question = boolDisplayText("REPLACESELECTION",
        "This action will replace the current fields with the original default fields.\r"
        "                       Are you sure that you wish to proceed?");
    if (TMessageBox::question(this, boolDisplayText("CONFIRMACTION", "Confirm Action"), question)
        != QMessageBox::Yes)
        return;
    // The kept fields must be gone before configure runs, or it would read them back in place of
    // the defaults.
    if (iniFile())
        iniFile()->eraseSection(BoolDisplaySection);
    // Ends the advises and deletes the clones, so that configure builds the list of tables from
    // the defaults alone.
    freeTables();
    configure();
    forEachDisplay([](TBoolDisplay &display) { display.Reset(); });
    writeSettings();
}

// The section is rewritten whole, in one write through a file set aside and renamed, so that a
// failed write leaves the labels as they were.
void TFormBoolDisplay::writeSettings()
{
    TIniFile *settings = iniFile();
    if (!settings)
        return;
    const bool placed = userPlaced();
    settings->update([&] {
        // Erasing first removes entries of positions the grid no longer has: after going from 32
        // positions to 8, the labels 8 to 31 would otherwise remain.
        settings->eraseSection(BoolDisplaySection);
        settings->writeInteger(BoolDisplaySection, QStringLiteral("Top"), y());
        settings->writeInteger(BoolDisplaySection, QStringLiteral("Left"), x());
        settings->writeBool(BoolDisplaySection, QStringLiteral("Showing"), FShowing);
        forEachDisplay([&](const TBoolDisplay &display) {
            const int n = display.ItemIndex;
            settings->writeString(BoolDisplaySection, key("BoolAlias_", n), display.AliasName);
            // Tables and fields are kept just for the models where configure reads them back; the
            // others keep their labels only.
            if (!placed)
                return;
            settings->writeString(BoolDisplaySection, key("BoolTable_", n), display.TableName);
            settings->writeString(BoolDisplaySection, key("BoolField_", n), display.FieldName);
            settings->writeInteger(BoolDisplaySection, key("BoolColumn_", n), display.Column);
            settings->writeInteger(BoolDisplaySection, key("BoolRow_", n), display.Row);
        });
    });
}

// Pausing stops the polls but leaves the advises open. Resuming therefore needs no new start: the
// advises are told to continue and the timer runs again if there are tables to poll.
void TFormBoolDisplay::SetPaused(bool paused)
{
    FPaused = paused;
    if (paused) {
        DataTimer->stop();
    } else {
        for (const auto &table : DataTables)
            FastData->ContinueDataAdvise(FCurrStation, table->dataName(FCloneTables));
        if (!DataTables.empty())
            DataTimer->start();
    }
    updateCaption();
}

void TFormBoolDisplay::updateCaption()
{
    setWindowTitle(FPaused ? boolDisplayText("PAUSEDCAPTION", "Ports and Flags (Paused)")
                           : boolDisplayText("REGCAPTION", "Ports and Flags"));
}

void TFormBoolDisplay::SetCloneTables(bool clone)
{
    if (clone == FCloneTables)
        return;
    for (const auto &table : DataTables) {
        // The tables are stopped under the old setting, since stopCollection chooses between table
        // and clone by FCloneTables. With the restart flag cleared, the clone of a collecting
        // table is deleted as well. The switch changes only after that, and the tables start under
        // the new one.
        table->RestartCollection = false;
        stopCollection(*table);
    }
    FCloneTables = clone && !TTessaroDevice::IsArrayBased(currType);
    for (const auto &table : DataTables)
        startCollection(*table);
}

void TFormBoolDisplay::showEvent(QShowEvent *event)
{
    TVmrForm::showEvent(event);
    FShowing = true;
    // Restoring a minimised window comes through here too; starting the timer again then merely
    // begins a new interval.
    if (!FPaused && !DataTables.empty())
        DataTimer->start();
    if (OptionsButton->isEnabled())
        OptionsButton->setFocus();
}

void TFormBoolDisplay::closeEvent(QCloseEvent *event)
{
    // Set before the settings are written, so that they record the window as closed. A window
    // hidden without being closed does not pass here and leaves the kept state as it was.
    FShowing = false;
    writeSettings();
    TVmrForm::closeEvent(event);
}

void TFormBoolDisplay::hideEvent(QHideEvent *event)
{
    TVmrForm::hideEvent(event);
    // Minimising hides the window as well, but leaves it at work.
    if (!event->spontaneous())
        closeDown();
}

void TFormBoolDisplay::closeDown()
{
    // The tables go first, while FCurrStation still names the station whose advises and clones
    // have to be ended.
    freeTables();
    if (!FCurrStation.isEmpty())
        FastData->FreeTableDefs(FCurrStation);
    AddDialog->Close();
    DataTimer->stop();
    // Keeps a switch still waiting for its answer from raising a message after the window is gone.
    ToggleTimer->stop();
    // An empty station makes the next Execute load the definitions again, even for the same
    // station, and keeps network maps from loading any in between.
    FCurrStation.clear();
    stationDefined = false;
}
