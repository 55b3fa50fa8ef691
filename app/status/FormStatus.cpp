/*
 * Shows the status of one datalogger from its status table, or checks that table unseen and
 * appears only when it finds errors. The first map that lists the station loads its table
 * definitions; once they are in, collectData opens a data advise and polls the table. Records
 * arrive through the advise, while the poll's answer carries only an outcome code. If the status
 * table is missing, the definitions are updated once before the form gives up. The definition
 * state, the open poll and the open advise are shared by the handlers and decide what collectData
 * may start.
 */
#include "app/status/FormStatus.h"

#include "app/status/FormStatusSummary.h"
#include "app/status/FormTableFill.h"
#include "client/collector/DataCollector.h"
#include "client/station/StationTools.h"
#include "controls/StringLoader.h"
#include "controls/TimedMessage.h"
#include "controls/VmrTimer.h"
#include "messaging/core/Trace.h"
#include "messaging/server/ServerConnection.h"
#include "platform/IniFile.h"
#include "tools/status/FormStatusTable.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString StatusGroup = QStringLiteral("Status");
constexpr int HelpContext = 415;
// A busy logger is polled this often in a row before the summary says so.
constexpr quint32 BusyPolls = 3;

QString statusText(const char *key, const char *def)
{
    return getStr(QLatin1String(key), StatusGroup, QString::fromLatin1(def));
}

// Code 1 is success and is handled by the caller. These codes are numbered differently from those
// of pollReason: a busy logger is 2 here and 10 there, so a code must go to the function of its
// own event.
QString tablesUpdatedReason(int code)
{
    switch (code) {
    case 2:
        return statusText("STR_LoggerBusy", "The Datalogger is busy.");
    case 3:
        return statusText("STR_InvalidSecurity", "An invalid datalogger security code specified.");
    case 4:
        return statusText("STR_CommFailure", "A communication failure has occurred.");
    case 5:
        return statusText("STR_CommDisabled", "Communication is disabled.");
    case 6:
        return statusText("STR_InvalidTransNum", "An invalid transaction number was specified.");
    case 7:
        return statusText("STR_NetworkLocked", "The network map is locked.");
    default:
        return {};
    }
}

// An unlisted code gives an empty reason, and the summary then shows only the general line of
// showPollError.
QString pollReason(int code)
{
    switch (code) {
    case 2:
        return statusText("STR_InvalidTransNum", "An invalid transaction number was specified.");
    case 3:
        return statusText("STR_MissingCollectArea", "The status collect area does not exist.");
    case 4:
        return statusText("STR_InvalidPriority", "An invalid priority was specified.");
    case 5:
        return statusText("STR_CommDisabled", "Communication is disabled.");
    case 6:
    case 7:
        return statusText("STR_CommFailure", "A communication failure has occurred.");
    case 8:
        return statusText("STR_CollectAborted", "The collection was aborted.");
    case 9:
        return statusText("STR_TableDefsInvalid", "Table definitions are Invalid.");
    case 10:
        return statusText("STR_LoggerBusy", "The Datalogger is busy.");
    case 11:
        return statusText("I/O failure", "There has been an I/O failure.");
    default:
        return {};
    }
}

} // namespace

// Handlers are installed before the collector and the station tools get their connection, so an
// early event finds them in place.
TFormStatus::TFormStatus(QWidget *parent)
    : TVmrForm(parent)
    , PC(new QTabWidget(this))
    , BtnRefresh(new QPushButton(QStringLiteral("&Refresh")))
    , BtnClose(new QPushButton(QStringLiteral("&Close")))
    , BtnHelp(new QPushButton(QStringLiteral("&Help")))
    , FormStatusSummary(new TFormStatusSummary)
    , FormStatusTable(new TFormStatusTable)
    , FormTableFill(new TFormTableFill)
    , DataCollector(new TDataCollector(this))
    , StationTools(new TStationTools(this))
    , TimedMessage(new TTimedMessage(this))
    , ServerConnection(new TServerConnection(this))
    , TimerCollect(new TVmrTimer(this))
{
    setObjectName(QStringLiteral("Status"));
    setWindowTitle(QStringLiteral("Datalogger Information"));
    setProperty("HelpContext", HelpContext);
    PC->setObjectName(QStringLiteral("PC"));
    BtnRefresh->setObjectName(QStringLiteral("BtnRefresh"));
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    BtnHelp->setObjectName(QStringLiteral("BtnHelp"));
    BtnHelp->setProperty("HelpContext", HelpContext);
    // Qt::Widget drops the window type, so the three forms are laid out inside their pages instead
    // of opening as windows.
    for (QWidget *embedded : {static_cast<QWidget *>(FormStatusSummary),
             static_cast<QWidget *>(FormStatusTable), static_cast<QWidget *>(FormTableFill)})
        embedded->setWindowFlags(Qt::Widget);
    // Each embedded form sits on a page of its own, which carries the tab's caption.
    const auto page = [this](const char *name, const char *caption, QWidget *form) {
        auto *tab = new QWidget;
        tab->setObjectName(QLatin1String(name));
        auto *tabLayout = new QVBoxLayout(tab);
        tabLayout->setContentsMargins(0, 0, 0, 0);
        tabLayout->addWidget(form);
        PC->addTab(tab, QString::fromLatin1(caption));
    };
    page("TSLogger", "Summary", FormStatusSummary);
    page("tsTables", "Table Fill Times", FormTableFill);
    page("TSStatusTable", "Status Table", FormStatusTable);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(6, 6, 6, 6);
    buttons->setSpacing(6);
    buttons->addStretch();
    buttons->addWidget(BtnRefresh);
    buttons->addWidget(BtnClose);
    buttons->addWidget(BtnHelp);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PC, 1);
    layout->addLayout(buttons);
    resize(425, 512);
    connect(BtnRefresh, &QPushButton::clicked, this, &TFormStatus::Refresh);
    connect(BtnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(BtnHelp, &QPushButton::clicked, this, [this] { HelpShowContext(HelpContext); });

    TimerCollect->SetInterval(500);
    // The timer repeats by itself; switching it off first makes each start give a single retry,
    // 500 ms later.
    connect(TimerCollect, &TVmrTimer::OnTimer, this, [this] {
        TimerCollect->SetEnabled(false);
        collectData();
    });
    TimedMessage->DLGType = QMessageBox::Warning;
    TimedMessage->Buttons = QDialogButtonBox::Ok;
    TimedMessage->minShowTime = 0;
    TimedMessage->AutoEnableDisableParent = true;
    connect(TimedMessage, &TTimedMessage::buttonClicked, TimedMessage, &TTimedMessage::CloseNow);

    DataCollector->SetMaxRecs(25);
    DataCollector->SetOrderOpt(TOrderOpt::CollectedOrder);
    DataCollector->SetStartOpt(TStartOpt::AfterNewest);
    // The form asks for the definitions of its one station itself, in DataCollectorMapChanged.
    DataCollector->SetGetTableDefs(false);
    DataCollector->SetShowTemporaryTables(false);
    DataCollector->OnMapChanged = [this](QObject *, int) { DataCollectorMapChanged(); };
    DataCollector->OnStationDefined
        = [this](QObject *, const QString &station, int) { DataCollectorStationDefined(station); };
    DataCollector->OnTablePolled = [this](QObject *, const QString &station, const QString &,
                                       int code) { DataCollectorTablePolled(station, code); };
    DataCollector->OnData = [this](QObject *, const QString &station, const QString &table, int) {
        DataCollectorData(station, table);
    };
    // Clearing the flag lets the next collectData open the advise again. Advises of other stations
    // or tables do not touch it.
    DataCollector->OnDataAdviseFailed
        = [this](QObject *, const QString &station, const QString &table, int) {
              if (isCurrent(station) && table.compare(StatusTableName, Qt::CaseInsensitive) == 0)
                  dataAdviseOpen = false;
          };
    // Copies the handler assigned just above, so it has to follow that assignment.
    DataCollector->OnDataAdviseStopped = DataCollector->OnDataAdviseFailed;
    StationTools->SetMonitorSettings(true);
    StationTools->OnTablesUpdated = [this](QObject *, const QString &station, int code) {
        StationToolsTablesUpdated(station, code);
    };

    FormStatusSummary->setDataCollector(DataCollector);
    FormStatusSummary->OnVariableSet = [this](QObject *) { Refresh(); };
    PC->setCurrentIndex(0);
    fillForm(this);

    DataCollector->SetServerConnection(ServerConnection);
    StationTools->SetServerConnection(ServerConnection);
    // A connection that is already up is joined at once.
    if (ServerConnection->GetConnected()) {
        DataCollector->Connect();
        StationTools->Connect();
    }
}

TFormStatus::~TFormStatus()
{
    // The settings file is a member and lives until this body ends, so the size is saved here.
    SaveSizeInfo(StatusGroup);
    TimerCollect->SetEnabled(false);
    TimedMessage->CloseNow();
    // Both components leave the connection before the child objects are destroyed.
    DataCollector->SetServerConnection(nullptr);
    StationTools->SetServerConnection(nullptr);
}

// The form owns the file and hands out plain pointers to it. It has to be set before the first map
// and the first showing, when the embedded forms receive theirs.
void TFormStatus::setSettingsFile(std::unique_ptr<TIniFile> file)
{
    settings = std::move(file);
    setIniFile(settings.get());
}

bool TFormStatus::isCurrent(const QString &station) const
{
    return station.compare(FLgrName, Qt::CaseInsensitive) == 0;
}

// The name has to be set before the first map is handled, since a map that does not list it closes
// the form.
void TFormStatus::setLgrName(const QString &name)
{
    FLgrName = name;
    FormStatusSummary->setLgrName(name);
    setWindowTitle(statusText("STR_LoggerStatus", "Datalogger Status - ") + name);
    FPollCount = 0;
}

void TFormStatus::showEvent(QShowEvent *event)
{
    // Placement is done at the first showing only; hiding and showing again leaves the window
    // where the user put it.
    if (!placed) {
        placed = true;
        FormStatusSummary->setInifile(settings.get());
        // A first look opens over the main window; a kept placement wins. Either way the whole
        // window, with its buttons, stays on a small screen.
        if (PlacedOver)
            move(PlacedOver->geometry().center() - rect().center());
        LoadSizeInfo(StatusGroup);
        if (const QScreen *shownOn = screen())
            resize(size().boundedTo(shownOn->availableGeometry().size()));
        forceWindowOnMonitor();
    }
    TVmrForm::showEvent(event);
}

// Closing can come through here, through done, or through both for one close. The shared flag lets
// OnClosed fire once, whichever comes first.
void TFormStatus::closeEvent(QCloseEvent *event)
{
    TVmrForm::closeEvent(event);
    if (event->isAccepted() && !closing) {
        closing = true;
        OnClosed(this);
    }
}

void TFormStatus::done(int result)
{
    TVmrForm::done(result);
    if (!closing) {
        closing = true;
        OnClosed(this);
    }
}

// Runs at each change of the map. The first map that lists the station starts the work; later ones
// only confirm that it is still there, and the form closes when it is not.
void TFormStatus::DataCollectorMapChanged()
{
    trace(QStringLiteral("DataCollectorMapChanged_Begin"));
    const QStringList stations
        = DataCollector->GetStations().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const bool listed = std::any_of(stations.begin(), stations.end(),
        [this](const QString &station) { return isCurrent(station); });
    if (!listed) {
        close();
    } else if (!mapIn) {
        mapIn = true;
        DataCollector->LoadTableDefinitions(FLgrName);
        FormStatusTable->Execute(ServerConnection, FLgrName, settings.get());
        FormTableFill->Execute(ServerConnection, FLgrName);
        // A check for errors stays hidden here; DataCollectorData shows it if it finds some.
        if (StatusType == stManual)
            show();
    }
    trace(QStringLiteral("DataCollectorMapChanged_End"));
}

// Answers from the definitions loaded so far, ignoring case, so callers look at FTableDefState to
// tell a missing table from definitions not yet in.
bool TFormStatus::statusTableExists() const
{
    return DataCollector->GetTables(FLgrName)
        .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)
        .contains(StatusTableName, Qt::CaseInsensitive);
}

void TFormStatus::DataCollectorStationDefined(const QString &station)
{
    if (!isCurrent(station))
        return;
    // A state past tdReceived goes to tdUpdated and never back, so the update below is asked for
    // only from the first definitions.
    FTableDefState = FTableDefState <= tdReceived ? tdReceived : tdUpdated;
    if (statusTableExists()) {
        collectData();
    } else if (FTableDefState == tdReceived) {
        FTableDefState = tdUpdating;
        StationTools->UpdateTableDefs(FLgrName, 1);
    }
}

void TFormStatus::StationToolsTablesUpdated(const QString &station, int code)
{
    FTableDefState = tdUpdated;
    if (!isCurrent(station))
        return;
    // A successful update looks for the table once more; if it is still missing, collectData now
    // reports that instead of asking again.
    if (code == 1)
        collectData();
    else
        showPollError(tablesUpdatedReason(code));
}

// The common entry for new definitions, the retry timer and Refresh. It may be called at any time,
// since each request it makes is guarded by its own state.
void TFormStatus::collectData()
{
    // A retry still waiting is dropped, as this call takes its place.
    TimerCollect->SetEnabled(false);
    if (FTableDefState != tdReceived && FTableDefState != tdUpdated)
        return;
    if (statusTableExists()) {
        if (!dataAdviseOpen)
            dataAdviseOpen = DataCollector->StartDataAdvise(FLgrName, StatusTableName);
        // One poll at a time: the flag stays set until DataCollectorTablePolled clears it. If
        // PollTable returns false the flag stays clear, and a later call may try again.
        if (!FPolling) {
            FPolling = DataCollector->PollTable(FLgrName, StatusTableName, false);
            ++FPollCount;
        }
    } else if (FTableDefState == tdReceived) {
        // Leaving tdReceived before the request keeps it from being sent twice; while the update
        // runs, the test at the top turns other calls away.
        FTableDefState = tdUpdating;
        StationTools->UpdateTableDefs(FLgrName, 1);
    } else if (StatusType == stManual) {
        // Fixed wording: the user sees it whatever language the files offer.
        FormStatusSummary->showError(QStringLiteral(
            "Datalogger status is not available.\r\nEnsure there is a running program."));
    } else {
        // A check has no window to explain itself in, so its owner is told that it cannot go on.
        OnAbortShow(this);
    }
}

void TFormStatus::DataCollectorTablePolled(const QString &station, int code)
{
    if (!isCurrent(station))
        return;
    FPolling = false;
    // Success needs nothing more here, as the records come through OnData.
    if (code == 1)
        return;
    // With BusyPolls at 3, busy answers to the first and second poll each start the timer, and a
    // busy answer to the third is reported. The count goes back to 0 in Refresh and setLgrName.
    if (code == 10 && FPollCount < BusyPolls) {
        TimerCollect->SetEnabled(true);
        return;
    }
    showPollError(pollReason(code));
}

// A check that meets an error must not stay hidden and alive: the main window would refuse every
// later check while it lives. It closes, which releases it and lets the periodic check go on.
void TFormStatus::showPollError(const QString &reason)
{
    if (StatusType == stCheckErrors) {
        close();
        return;
    }
    FormStatusSummary->showError(statusText("STR_StatusPollError", "Error polling Status Table.")
        + QStringLiteral("\r\n") + reason);
}

void TFormStatus::DataCollectorData(const QString &station, const QString &table)
{
    if (!isCurrent(station) || table.compare(StatusTableName, Qt::CaseInsensitive) != 0)
        return;
    // The summary takes in the new record first, because errors() below is read from it.
    FormStatusSummary->updateData();
    if (StatusType == stCheckErrors) {
        const QString errors = FormStatusSummary->errors();
        if (!errors.isEmpty()) {
            show();
            TimedMessage->ShowMsg(
                QStringLiteral("The following error(s) were found:\r\n") + errors);
        } else {
            // The receiver of OnClosed must not delete the form on the spot: the lines below still
            // use its members.
            close();
        }
    }
    // The check judges one delivery of data only. From here on the form acts as one opened by
    // hand, and poll errors go to the summary.
    StatusType = stManual;
    DataCollector->StopDataAdvise(station, table);
}

void TFormStatus::Refresh()
{
    // Gives a busy logger its full number of tries again. A poll still open is not repeated; its
    // answer counts from the new start.
    FPollCount = 0;
    collectData();
}
