// How the monitor page gets its values: collect areas and their clones, polls at the update
// interval with retries, data advises, and the input-locations area of array-based dataloggers.
#include "app/monitor/DataCells.h"
#include "app/monitor/FormMonitor.h"
#include "app/monitor/MonitorTexts.h"
#include "client/areas/CollectAreaManager.h"
#include "client/collector/DataCollector.h"
#include "controls/StringLoader.h"
#include "controls/TimedMessage.h"
#include "tools/CrlfLines.h"
#include "tools/status/ViewValueDialog.h"

#include <QSet>

#include <algorithm>

namespace {

// Polled for an array-based datalogger on each tick that finds a data advise running, whether or
// not input locations are shown.
const QString PortsAndFlags = QStringLiteral("ports_and_flags");
const QString CloneSuffix = QStringLiteral("_Cloned");
constexpr qint32 InLocListSetting = 14;

// AddAreaToList and isAClone both rest on this test, so a persistence value added here changes
// which areas are cloned and which are advised directly.
bool temporary(qint32 persistence)
{
    return persistence == 3 || persistence == 4;
}

} // namespace

// Names are matched exactly, case included. An unknown name gives null, which callers must check.
const TArea *TFormMonitor::getArea(const QString &name) const
{
    for (const auto &entry : CollectAreas)
        if (entry->AreaName == name)
            return entry.get();
    return nullptr;
}

// The entries sit behind unique_ptr, so the returned pointer stays good while the list grows. It
// dangles once that entry is erased or fillCollectAreaList runs.
TArea *TFormMonitor::area(const QString &name)
{
    return const_cast<TArea *>(getArea(name));
}

// Rebuilds the list from nothing, so the clone names and Cloned flags held so far are lost. For an
// array-based datalogger the collector's tables are added where no area has that name, each
// standing as its own clone.
void TFormMonitor::fillCollectAreaList()
{
    CollectAreas.clear();
    for (const QString &name : crlfLines(CaManager->GetCollectAreas(currLgr)))
        CollectAreas.push_back(std::make_unique<TArea>(TArea {name, {}, false}));
    if (arrayBased())
        for (const QString &table : crlfLines(DataCollector->GetTables(currLgr)))
            if (!getArea(table))
                CollectAreas.push_back(std::make_unique<TArea>(TArea {table, table, false}));
}

void TFormMonitor::AddAreaToList(const QString &name)
{
    if (getArea(name))
        return;
    // A temporary area of a table-based datalogger is itself a clone. Listing it would make it a
    // source area, so it is kept out.
    const bool tableBased = !arrayBased();
    if (tableBased && temporary(CaManager->ViewPersistence(currLgr, name)))
        return;
    trace(QStringLiteral("Adding to AreaList: ") + name);
    CollectAreas.push_back(std::make_unique<TArea>(TArea {name, tableBased ? QString() : name}));
}

// Maps what the server reports back to the name the cells carry: with CloneName "Table1_Cloned"
// recorded for "Table1", the former gives "Table1". A name that matches no clone comes back
// unchanged, which also covers source tables.
QString TFormMonitor::getOriginalTableName(const QString &table) const
{
    if (arrayBased())
        return table == FInLocsName ? InputLocations : table;
    for (const auto &entry : CollectAreas)
        if (!entry->CloneName.isEmpty() && entry->CloneName == table)
            return entry->AreaName;
    return table;
}

bool TFormMonitor::isAClone(const QString &name) const
{
    return temporary(CaManager->ViewPersistence(currLgr, name));
}

bool TFormMonitor::IsTableSelected(const QString &table) const
{
    const QString source = getOriginalTableName(table);
    for (int index = 0; index < DataCells->CellCount(); ++index)
        if (DataCells->GetDataCell(index)->TableName == source)
            return true;
    return false;
}

// Starts collection for each table that has a cell. It can be called repeatedly, because requests
// already made are held back by the Cloned flag, DataAdviseAreas and PollingAreas.
void TFormMonitor::CollectSelection()
{
    if (!FMonitoring)
        return;
    if (arrayBased())
        ConfigureInputLocations();
    QStringList tables;
    for (int index = 0; index < DataCells->CellCount(); ++index) {
        const QString &table = DataCells->GetDataCell(index)->TableName;
        // Input_Locations is a name for the cells only; its area is handled by
        // ConfigureInputLocations and CollectInLocs. Two cells of one table, even if spelled in
        // different case, start it once.
        if (!table.isEmpty() && table != InputLocations
            && !tables.contains(table, Qt::CaseInsensitive))
            tables.append(table);
    }
    std::sort(tables.begin(), tables.end(),
        [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    for (const QString &table : tables)
        CollectTable(table);
}

// With cloning on, a table passes here twice. The source name leads to CloneTable; when the clone
// is reported, CaManagerAreaCloned or DataCollectorTableDefinitions calls again with the clone's
// name, and that call starts the advise and the polling. With cloning off the table is advised
// directly.
void TFormMonitor::CollectTable(const QString &table)
{
    if (!FMonitoring)
        return;
    if (isCloning) {
        if (isAClone(table))
            StartDataAdvise(table);
        else
            CloneTable(table);
        StartPolling();
    } else {
        StartDataAdvise(table);
    }
    if (arrayBased())
        StartPolling();
}

// Asks for a clone named after the table, such as "Table1_Cloned" for "Table1". Nothing happens
// for an unlisted table or one already asked for.
void TFormMonitor::CloneTable(const QString &table)
{
    TArea *entry = area(table);
    if (!entry || entry->Cloned)
        return;
    if (CaManager->CloneCollectArea(currLgr, table, false, table + CloneSuffix)) {
        trace(QStringLiteral("Cloning collect area ") + table);
        // Set at the request, not at the answer, so that further CollectTable calls in between do
        // not ask for a second clone. CloneName stays empty until the answer comes, which keeps
        // DataTimerTimer from polling too early.
        entry->Cloned = true;
        cloneRepeats.remove(table);
    }
}

void TFormMonitor::StartDataAdvise(const QString &table)
{
    // A table already advised is not asked for again. A refused start leaves the table off the
    // list, so a later CollectTable can try once more.
    if (DataAdviseAreas.contains(table) || !DataCollector->StartDataAdvise(currLgr, table))
        return;
    DataAdviseAreas.append(table);
    trace(QStringLiteral("Starting data advise for ") + table);
}

void TFormMonitor::StartPolling()
{
    if (DataAdviseAreas.isEmpty())
        return;
    // Polls at once so that the first values need not wait a whole interval; starting the timer
    // then restarts its interval from this moment.
    DataTimerTimer();
    DataTimer.start();
}

void TFormMonitor::DataTimerTimer()
{
    if (DataAdviseAreas.isEmpty())
        return;
    if (arrayBased()) {
        PollArea(PortsAndFlags);
        // Both halves must be in place: the server has confirmed the location list and the table
        // has been defined since. ConfigureInputLocations clears both flags, which pauses this
        // poll while a new list is on its way.
        if (inLocsSet && inLocsDefined)
            PollArea(FInLocsName);
        return;
    }
    // The names are copied first, so the polls run over a list of their own and not over
    // CollectAreas, which handlers such as CaManagerAreaDeleted change.
    QStringList clones;
    for (const auto &entry : CollectAreas)
        if (entry->Cloned && !entry->CloneName.isEmpty())
            clones.append(entry->CloneName);
    for (const QString &clone : clones)
        PollArea(clone);
}

// An area has at most one poll outstanding. Its name stays in PollingAreas until
// CaManagerAreaPolled takes it out, so a tick that finds the last poll unanswered skips that area.
void TFormMonitor::PollArea(const QString &name)
{
    if (PollingAreas.contains(name) || !CaManager->PollCollectArea(currLgr, name, false))
        return;
    trace(QStringLiteral("Polling area ") + name);
    PollingAreas.append(name);
}

// Expects the source area's name, not the clone's. The comparison of CloneName with AreaName
// protects an array-based datalogger's tables, which stand as their own clones and must not be
// deleted.
void TFormMonitor::StopCloning(const QString &name)
{
    TArea *entry = area(name);
    if (!entry || !entry->Cloned)
        return;
    // A clone still on its way is deleted when its answer comes.
    if (!entry->CloneName.isEmpty() && entry->CloneName != entry->AreaName) {
        trace(QStringLiteral("Deleting collect area") + entry->CloneName);
        CaManager->DeleteCollectArea(currLgr, entry->CloneName);
    }
    entry->CloneName.clear();
    entry->Cloned = false;
}

void TFormMonitor::StopDataAdvise(const QString &table)
{
    if (!DataAdviseAreas.contains(table))
        return;
    trace(QStringLiteral("Stopping Data advise for ") + table);
    DataCollector->StopDataAdvise(currLgr, table);
    DataAdviseAreas.removeAll(table);
}

void TFormMonitor::StopCollect(const QString &table)
{
    StopDataAdvise(table);
    StopCloning(table);
}

// Sorts the answer to a poll by its code: 6 and 7 lead to a retry, 9 asks for new table
// definitions, and 1 to 4, 8, 10 and 11 clear the retry count if the area is the one being
// counted. Any other code stops the page and reports cePollFailed.
void TFormMonitor::CaManagerAreaPolled(const QString &logger, const QString &name, qint32 code)
{
    if (TimedMessage->getShowing() && retryTable == name)
        TimedMessage->CloseNow();
    if (!forCurrent(logger))
        return;
    // Must come before the code is handled, because retryPoll may poll the same area again and put
    // its name back.
    PollingAreas.removeAll(name);
    trace(QStringLiteral("CaManagerAreaPolled_begin:%1,%2").arg(name).arg(code));
    if (code == 6 || code == 7) {
        retryPoll(logger, name);
    } else if (code == 9) {
        trace(QStringLiteral("Table Defs for %1 are invalid. Updating table defs.").arg(name));
        if (!UpdatingTableDefs)
            OnCollectEvent(this, currLgr, ceTableDefsInvalid);
    } else if ((code >= 1 && code <= 4) || code == 8 || code == 10 || code == 11) {
        if (name == retryTable)
            collectRetries = 0;
    } else {
        trace(QStringLiteral("Unhandled poll failure for %1 Disconnecting.").arg(name));
        // Copied before Stop, so that the event names this datalogger whatever Stop does to the
        // page's state.
        const QString station = currLgr;
        Stop();
        OnCollectEvent(this, station, cePollFailed);
    }
    trace(QStringLiteral("CaManagerAreaPolled_end:%1,%2").arg(name).arg(code));
}

// Counts failures for one area at a time, the one that failed while the count was zero. With
// MaxPollRetries at 3, its first three failures each bring a message and a new poll, and the
// fourth stops the page with ceCollectFailed. Other areas that fail meanwhile are polled again
// without being counted.
void TFormMonitor::retryPoll(const QString &logger, const QString &name)
{
    if (collectRetries == 0)
        retryTable = name;
    if (collectRetries >= MaxPollRetries && name == retryTable) {
        retryTable.clear();
        trace(QStringLiteral("Poll retries for %1 have been exausted. Aborting.").arg(name));
        const QString station = currLgr;
        Stop();
        OnCollectEvent(this, station, ceCollectFailed);
        return;
    }
    if (name != retryTable) {
        trace(QStringLiteral("Poll of %1 failed. Trying again.").arg(name));
    } else {
        ++collectRetries;
        if (MainWindow)
            MainWindow->setEnabled(false);
        TimedMessage->Reset();
        TimedMessage->DLGType = QMessageBox::Warning;
        TimedMessage->Buttons = QDialogButtonBox::Cancel;
        TimedMessage->ShowMsg(
            monitorText("STR_COLLECTERROR", "Error collecting data from %s.").replace("%s", currLgr)
            + QStringLiteral("\r\n")
            + monitorText("STR_CollectionRetried", "Collection will be retried.")
            + QStringLiteral("\r\n")
            + monitorText("STR_Retry", "Retry %d of %d...")
                  .replace(QStringLiteral("%d of %d"),
                      QStringLiteral("%1 of %2").arg(collectRetries).arg(MaxPollRetries)));
        trace(
            QStringLiteral("Poll of %1 failed. Poll Retry %2 of 3").arg(name).arg(collectRetries));
    }
    // One poll at a time per area: the timer leaves this one alone until it is answered.
    if (CaManager->PollCollectArea(logger, name, false) && !PollingAreas.contains(name))
        PollingAreas.append(name);
}

// Undoes the disabling that retryPoll does before it shows the message; without it the main window
// would stay locked.
void TFormMonitor::TimedMessageCollectRetryClose()
{
    if (MainWindow)
        MainWindow->setEnabled(true);
}

void TFormMonitor::TimedMessageCollectRetryCancel()
{
    trace(QStringLiteral("Collection Retry canceled"));
    const QString station = currLgr;
    Stop();
    TimedMessage->CloseNow();
    OnCollectEvent(this, station, ceCollectFailed);
}

// Takes the server's answer to a clone request. Code 1 puts the clone to use, or deletes it if it
// is no longer wanted; code 2 repeats the request up to MaxCloneRepeats times, counted per table;
// code 3 drops the source area from the list. After the last repeat Cloned is still set, so
// CloneTable does not ask again by itself.
void TFormMonitor::CaManagerAreaCloned(
    const QString &logger, const QString &name, const QString &clone, qint32 code)
{
    trace(
        QStringLiteral("CaManagerAreaCloned_begin:%1,%2,%3,%4").arg(logger, name, clone).arg(code));
    TArea *entry = forCurrent(logger) ? area(name) : nullptr;
    if (code == 1 && (!entry || !entry->Cloned || !FMonitoring)) {
        // Stopped before the answer came: the clone is not wanted any more.
        CaManager->DeleteCollectArea(logger, clone);
    } else if (entry && code == 1) {
        CaManager->SetTableCollectAllOnFirstPoll(logger, clone, false);
        CaManager->SetDataFileOption(logger, clone, 1);
        // Must be recorded before CollectTable runs: the poll that may follow at once finds clones
        // by this name, and getOriginalTableName needs it to match the clone's data to the cells.
        entry->CloneName = clone;
        // The clone's table may be defined already.
        CollectTable(clone);
    } else if (entry && code == 2) {
        // Turned away: asked again under the usual name, a few times at most.
        if (++cloneRepeats[name] <= MaxCloneRepeats)
            CaManager->CloneCollectArea(logger, name, false, name + CloneSuffix);
    } else if (entry && code == 3) {
        // The entry is freed here, so it must not be used below this point.
        std::erase_if(CollectAreas, [&](const auto &each) { return each.get() == entry; });
    }
    trace(QStringLiteral("CaManagerAreaCloned_end:%1,%2,%3,%4").arg(logger, name, clone).arg(code));
}

// Either kind of area can be deleted. A source area leaves the list altogether, while the loss of
// a clone only resets its source's entry, so that CloneTable can ask for a new one.
void TFormMonitor::CaManagerAreaDeleted(const QString &logger, const QString &name)
{
    trace(QStringLiteral("CaManagerAreaDeleted_begin: ") + logger + QLatin1Char('.') + name);
    if (!forCurrent(logger))
        return;
    if (name == FInLocsName)
        inLocsCreated = false;
    // Both lists are cleared of the name; otherwise StartDataAdvise and PollArea would take a
    // later area of the same name for one already running.
    DataAdviseAreas.removeAll(name);
    PollingAreas.removeAll(name);
    if (getArea(name)) {
        trace(QStringLiteral("deleting area from AreaList: ") + name);
        std::erase_if(CollectAreas, [&](const auto &entry) { return entry->AreaName == name; });
        return;
    }
    for (const auto &entry : CollectAreas)
        if (entry->CloneName == name) {
            entry->Cloned = false;
            entry->CloneName.clear();
            break;
        }
}

void TFormMonitor::CaManagerSettingsReceived(const QString &logger, const QString &name)
{
    if (!forCurrent(logger) || arrayBased() || isAClone(name))
        return;
    AddAreaToList(name);
    CollectSelection();
}

// Confirms the list sent by ConfigureInputLocations. Collection starts from here only if the table
// is already defined; otherwise DataCollectorTableDefinitions starts it.
void TFormMonitor::CaManagerSettingsSet(
    const QString &logger, const QString &name, qint32 id, qint32 code)
{
    if (!forCurrent(logger) || !arrayBased() || name != FInLocsName || id != InLocListSetting)
        return;
    inLocsSet = code == 1;
    if (inLocsSet && inLocsDefined)
        CollectInLocs();
}

void TFormMonitor::CaManagerInLocsCreated(const QString &logger, const QString &name, qint32 code)
{
    trace(QStringLiteral("CaManagerInLocsCreated_begin:%1,%2").arg(name).arg(code));
    if (forCurrent(logger)) {
        inLocsCreated = code == 1;
        if (inLocsCreated)
            FInLocsName = name;
        else
            showMessage(monitorText("STR_CreateInLocAreaFailed",
                            "Failed to create the input location area for ")
                + logger);
    }
    trace(QStringLiteral("CaManagerInLocsCreated_end:%1,%2").arg(name).arg(code));
}

// Marks as not available the cells whose table or field the datalogger does not have. Cells
// without a caption are unused and are skipped.
void TFormMonitor::DataCollectorStationDefined(const QString &station)
{
    if (!forCurrent(station))
        return;
    const QStringList tables = crlfLines(DataCollector->GetTables(currLgr));
    for (int index = 0; index < DataCells->CellCount(); ++index) {
        TVmrDataCell *cell = DataCells->GetDataCell(index);
        if (cell->Caption().isEmpty())
            continue;
        const auto table = std::find_if(tables.begin(), tables.end(),
            [&](const QString &each) { return getOriginalTableName(each) == cell->TableName; });
        bool known = table != tables.end();
        // For input locations only the table is checked here; their labels are checked in
        // showMissingInLocs.
        if (known && cell->TableName != InputLocations) {
            // An array element is looked up by its base name: "Temp(2)" is searched for as "Temp".
            const QString base = cell->Caption().section(QLatin1Char('('), 0, 0);
            known = crlfLines(DataCollector->GetFields(currLgr, *table))
                        .contains(base, Qt::CaseInsensitive);
        }
        if (!known)
            cell->SetDataValue(monitorText("STR_NA", "N/A"));
    }
}

void TFormMonitor::showNotAvailable(const QString &table)
{
    const QString source = getOriginalTableName(table);
    for (int index = 0; index < DataCells->CellCount(); ++index)
        if (DataCells->GetDataCell(index)->TableName == source)
            DataCells->GetDataCell(index)->SetDataValue(monitorText("STR_NA", "N/A"));
}

// Clears only cells that show the not-available text, so values already on display survive a new
// definition of the table.
void TFormMonitor::validateTable(const QString &table)
{
    const QString source = getOriginalTableName(table);
    const QString notAvailable = monitorText("STR_NA", "N/A");
    for (int index = 0; index < DataCells->CellCount(); ++index) {
        TVmrDataCell *cell = DataCells->GetDataCell(index);
        if (cell->TableName == source && cell->DataCaption() == notAvailable)
            cell->SetDataValue(QString());
    }
}

// The point where a newly defined table joins collection. A clone is not added to the area list,
// but IsTableSelected maps it to its source, so its advise can start here.
void TFormMonitor::DataCollectorTableDefinitions(
    const QString &station, const QString &table, int code)
{
    if (!forCurrent(station) || code != 1)
        return;
    trace(QStringLiteral("DataCollectorTableDefinitions(%1,%2,%3)_Begin")
              .arg(station, table)
              .arg(code));
    if (!arrayBased()) {
        loadFirstLocs();
        AddAreaToList(table);
        if (IsTableSelected(table))
            CollectTable(table);
    } else if (table != FInLocsName) {
        AddAreaToList(table);
        if (IsTableSelected(table))
            CollectTable(table);
    } else {
        inLocsDefined = true;
        loadFirstLocs();
        // Renames cells before ConfigureInputLocations reads their captions, so that the list sent
        // to the server is built from the renamed cells.
        updateInLocNames();
        // The first definition, or one that arrives before the list is confirmed, causes the list
        // to be set again. That clears both flags, so collection waits for a confirmation and then
        // another definition.
        if (starting || !inLocsSet) {
            starting = false;
            ConfigureInputLocations();
        } else {
            CollectInLocs();
        }
    }
    validateTable(table);
    // Has to follow validateTable, which would wipe the not-available marks set here.
    if (arrayBased() && table == FInLocsName)
        showMissingInLocs(table);
}

void TFormMonitor::showMissingInLocs(const QString &table)
{
    // The area lists the locations the program labels: a cell of a label the program dropped
    // would otherwise stay empty without a word.
    const QStringList fields = crlfLines(DataCollector->GetFields(currLgr, table));
    for (int index = 0; index < DataCells->CellCount(); ++index) {
        TVmrDataCell *cell = DataCells->GetDataCell(index);
        if (cell->TableName == InputLocations && !cell->Caption().isEmpty()
            && !fields.contains(cell->Caption(), Qt::CaseInsensitive))
            cell->SetDataValue(monitorText("STR_NA", "N/A"));
    }
}

void TFormMonitor::DataCollectorTableDeleted(const QString &station, const QString &table, int code)
{
    if (forCurrent(station) && code == 2 && table != FInLocsName)
        showNotAvailable(table);
}

void TFormMonitor::DataCollectorData(const QString &station, const QString &table, int count)
{
    if (!forCurrent(station))
        return;
    // The index of the last record in the block: a count of 5 gives 4, and an empty block gives 0.
    // ShowData reads it, so it is set first.
    newestRecord[table] = qMax(count - 1, 0);
    const QString source = getOriginalTableName(table);
    ShowData(table, source);
    if (TArea *entry = area(source))
        entry->Cloned = true;
    DataCollector->ContinueDataAdvise(currLgr, table);
}

// Reads values under the source name, which may be a clone, and hands them to the cells under the
// shown name, the one they carry.
void TFormMonitor::ShowData(const QString &source, const QString &shown)
{
    // Only the cells' own fields are looked up: a wide table costs no more than the cells do.
    QSet<QString> done;
    for (int index = 0; index < DataCells->CellCount(); ++index) {
        const TVmrDataCell *cell = DataCells->GetDataCell(index);
        // Cells that share a caption need one lookup, since AddDataValue is given the table and
        // field and not a single cell.
        if (cell->TableName != shown || cell->Caption().isEmpty() || done.contains(cell->Caption()))
            continue;
        done.insert(cell->Caption());
        const QVariant value = DataCollector->GetDataValue(
            currLgr, source, cell->Caption(), newestRecord.value(source));
        // A null value is not passed on, so it does not replace what the cell shows.
        if (!value.isNull())
            DataCells->AddDataValue(shown, cell->Caption(), value);
    }
    if (const TVmrDataCell *viewed = DataCells->GetDataCell(viewIndex))
        ViewValueDialog->SetDataValue(viewed->DataCaption());
}

void TFormMonitor::DataCollectorDataAdviseFailed(const QString &station, const QString &table)
{
    if (!forCurrent(station))
        return;
    // Taken off the list so that a later StartDataAdvise for this table is not skipped as already
    // running.
    DataAdviseAreas.removeAll(table);
    showMessage(QStringLiteral("The data collection was not started for ") + station
        + QLatin1Char('.') + table);
}

void TFormMonitor::DataCollectorDataAdviseStopped(const QString &station, const QString &table)
{
    // An advise the page stopped has left the list already.
    if (!forCurrent(station) || !DataAdviseAreas.removeAll(table))
        return;
    // An advise ends unasked when the logger's tables are told anew (a program sent from
    // anywhere). The input-locations area's table follows the new program only once its list is
    // set again, and until then nothing would be polled; an end while a list is on its way is
    // that list's own.
    if (FMonitoring && arrayBased() && table == FInLocsName && inLocsSet && inLocsDefined) {
        trace(QStringLiteral("Data advise for %1 ended. Setting its input locations again.")
                  .arg(table));
        ConfigureInputLocations();
    }
}

// A label the server knows wins. Otherwise the number after the underscore is used, so
// "InputLocation_12" gives 12. Anything else gives -1, which keeps the name out of the list in
// ConfigureInputLocations.
qint32 TFormMonitor::GetInlocId(const QString &name) const
{
    const qint32 id = CaManager->ViewInLocLabelId(currLgr, name);
    if (id != -1 || !name.startsWith(InputLocationPrefix))
        return id;
    bool number = false;
    const qint32 value = name.mid(name.indexOf(QLatin1Char('_')) + 1).toInt(&number);
    return number ? value : -1;
}

// Sends the server the locations the cells need, each once and only if it has an id. Without
// input-location cells the list and both flags are left alone, and only the ports and flags area
// is set up.
void TFormMonitor::ConfigureInputLocations()
{
    if (!FMonitoring)
        return;
    QStringList captions;
    bool inLocCells = false;
    for (int index = 0; index < DataCells->CellCount(); ++index) {
        const TVmrDataCell *cell = DataCells->GetDataCell(index);
        if (cell->TableName != InputLocations)
            continue;
        inLocCells = true;
        if (!captions.contains(cell->Caption()) && GetInlocId(cell->Caption()) >= 0)
            captions.append(cell->Caption());
    }
    // A list that names no location still brings the record's number and time: after a program
    // that labels none of the cells' locations, those go on following the logger.
    if (inLocCells) {
        CaManager->SetInlocIds(currLgr, FInLocsName, captions);
        CaManager->SetDataFileOption(currLgr, FInLocsName, 1);
        // Earlier confirmations and definitions belong to the old list; polling of this area
        // resumes only when both have come for the new one.
        inLocsSet = false;
        inLocsDefined = false;
    }
    CaManager->SetDataFileOption(currLgr, PortsAndFlags, 1);
}

// The advise comes first because StartPolling does nothing while no table is advised.
void TFormMonitor::CollectInLocs()
{
    if (!FMonitoring)
        return;
    StartDataAdvise(FInLocsName);
    StartPolling();
}

// Gives cells with generic names the program's own labels. Locations count from 1 and the list
// from 0, so "InputLocation_3" takes labels[2]; a number below 1 or beyond the last label leaves
// the cell as it is.
void TFormMonitor::updateInLocNames()
{
    const QStringList labels = crlfLines(CaManager->ViewDefinedInLocLabels(currLgr));
    for (int index = 0; index < DataCells->CellCount(); ++index) {
        const TVmrDataCell *cell = DataCells->GetDataCell(index);
        if (!cell->FieldName.startsWith(InputLocationPrefix))
            continue;
        bool number = false;
        const int n = cell->FieldName.mid(InputLocationPrefix.size()).toInt(&number);
        if (number && n >= 1 && n <= labels.size())
            setDataCellInfo(index, InputLocations, labels[n - 1]);
    }
}
