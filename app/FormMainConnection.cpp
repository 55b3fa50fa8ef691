// The one datalogger connection of the main window: connecting with its wait message, the
// connect outcome, the table-definition check, automatic reconnection, the state machine and
// what each state change does, the status-bar panel, the pages and the observers.
#include "app/FormMain.h"

#include "app/ConnectionStatusPanel.h"
#include "app/MainTexts.h"
#include "app/calibration/CalibrationWizard.h"
#include "app/dialogs/FormMaxTime.h"
#include "app/monitor/FormMonitor.h"
#include "app/status/FormStatus.h"
#include "app/status/StatusDialog.h"
#include "client/collector/DataCollector.h"
#include "client/netmap/VmrNetworkMap.h"
#include "client/settings/DeviceSettings.h"
#include "client/station/StationTools.h"
#include "client/statistics/StatisticTools.h"
#include "controls/TimedMessage.h"
#include "controls/VmrIntervalPicker.h"
#include "messaging/core/Trace.h"
#include "messaging/ipc/VmrSocketIPCClient.h"
#include "messaging/ipc/VmrSocketIPCServer.h"
#include "messaging/wire/VmrMsg.h"
#include "tools/LgrBtn.h"
#include "tools/commfailed/CommFailedDialog.h"
#include "tools/filecontrol/FileControlDialog.h"
#include "tools/filecontrol/FileControlForm.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>

namespace {

// Stored in connectCloseCode in place of a connect outcome, so it must stay different from every
// outcome that ConnectMsgClosed handles (1, 3 to 8 and 1003 to 1005 among them).
constexpr int CancelCloseCode = 9999;
// How long a connect waits for the datalogger's first statistics before taking its table
// definitions as valid.
constexpr int DefinitionsStateWaitMs = 5000;

QString communicationFailure()
{
    return mainStr("STR_CommFailure", "A communication failure has occurred with the datalogger.");
}

} // namespace

void TFormMain::Subscribe(iObserver *observer)
{
    FObservers.add(observer);
}

void TFormMain::UnSubscribe(iObserver *observer)
{
    FObservers.remove(observer);
}

// The meaning of tag depends on the message: SetConnState sends the new state as a number with
// mwConnectionState, ShowPage the page index with mwPageShown.
void TFormMain::NotifySubscribers(QObject *sender, int message, const QVariant &tag)
{
    CustomTrace(kTraceChannel,
        QStringLiteral("Observer Notify message:%1 tag:%2").arg(message).arg(tag.toString()));
    FObservers.notify(sender, message, tag);
}

// Works as a toggle. Any state but csDisconnected counts as a link to give up, so a click during a
// silent reconnection ends it instead of starting a second connect.
void TFormMain::ConnectClick()
{
    if (FCurrLgr.isEmpty()) {
        inform(mainStr("STR_SELECTDATALOGGER", "Select a datalogger."));
        return;
    }
    // Drops a page still waiting to be opened, since SetConnState would otherwise jump to it once
    // this connect succeeds.
    jumpToPage = -1;
    if (FConnState == csDisconnected)
        connectLogger(true);
    else
        userDisconnect();
}

// Starts a connect and returns at once; the outcome comes back through StationToolsConnected.
// ConnectClick passes true and gets the wait message with its Cancel button. doReconnect and
// StationToolsMapChanged pass false, which leaves the window usable and shows progress in the
// status bar alone.
void TFormMain::connectLogger(bool showWaitMessage)
{
    const QString name = FCurrLgr;
    // Monitoring must run before the connect is answered: definitionsStateKnown, TableDefsValid
    // and the line check in StatisticToolsStatistic all read its values.
    StatisticTools->StopMonitoring(name, false);
    StatisticTools->MonitorStatistics(name, true);

    // The setting is divided by 1000 to match FConnectTime, which goes up by one per tick of
    // ConnectTimer: 90000 becomes 90 and is reached at 0:01:30. An unknown setting, or one below
    // 1000, gives 0, which ConnectTimerTimer takes as no limit.
    const quint32 maxTime = DeviceSettings->GetMaxTimeOnLine(name);
    CurrMaxTimeOnline = maxTime == TDeviceSettings::UnknownNumber ? 0 : maxTime / 1000;
    StayConnectTime = CurrMaxTimeOnline;
    // The window enforces the limit itself, so the server is told to keep the link.
    DeviceSettings->SetMaxTimeOnLine(name, 0, true);
    // The parent device gets the same override, so that its own limit does not end the link.
    // disconnectLogger takes back both overrides and must keep the same condition as here.
    if (TTessaroDevice::IsZorvikLogger(TDeviceTypeId(FCurrLgrType)))
        if (const TNetMapDevice *parent = VmrNetworkMap->GetDeviceParent(name))
            DeviceSettings->SetMaxTimeOnLine(parent->name, 0, true);

    // The state is set before the request goes out because StationToolsConnected ignores answers
    // in other states. The choice also matters on failure: ConnectMsgClosed makes further attempts
    // only when the state is not csConnecting.
    SetConnState(
        FConnState == csConnected || FConnState == csReconnecting ? csReconnecting : csConnecting);
    silentConnect = !showWaitMessage;
    if (showWaitMessage) {
        setEnabled(false);
        TimedMessage->Reset();
        TimedMessage->minShowTime = 1000;
        TimedMessage->Buttons = QDialogButtonBox::Cancel;
        // Tells waitMessageClosed what to do when the message goes away; it must be set before the
        // message is shown.
        FWaitPurpose = wpConnect;
        TimedMessage->ShowMsg(
            mainStr("STR_AttemptingToCommunicate", "Attempting to communicate with the datalogger.")
            + "\r\n" + mainStr("STR_PleaseWait", "Please Wait..."));
    }
    StationTools->ConnectToStation(name, true);
    // The answer arrives in DataCollectorVariableGotten, independently of the connect outcome.
    if (TTessaroDevice::hasStatusStationName(TDeviceTypeId(FCurrLgrType)))
        DataCollector->GetVariable(name, "Status", "StationName", 1);
}

// Keeps the outcome in connectCloseCode and lets ConnectMsgClosed act on it. With a message on
// screen the way there is through its closing and waitMessageClosed; a silent connect has no
// message to close and calls it directly. Answers for another station, or after the connect was
// given up, are dropped.
void TFormMain::StationToolsConnected(const QString &station, int outcome)
{
    if (station != FCurrLgr || (FConnState != csConnecting && FConnState != csReconnecting))
        return;
    connectCloseCode = outcome;
    if (silentConnect || !TimedMessage->getShowing())
        ConnectMsgClosed();
    else
        TimedMessage->Close();
}

// Cancelling takes the same path as an outcome: the code is stored first, then the closing message
// leads to ConnectMsgClosed, which disconnects without a failure dialog.
void TFormMain::ConnectCancelClick()
{
    connectCloseCode = CancelCloseCode;
    TimedMessage->CloseNow();
}

// The purpose is copied and cleared before anything is done with it, because the work may open the
// next wait. ConnectMsgClosed can reach UpdateTableDefinitions, which sets wpTableDefinitions;
// clearing afterwards would wipe that out and leave the window disabled when its message closes.
void TFormMain::waitMessageClosed()
{
    const WaitPurpose purpose = FWaitPurpose;
    FWaitPurpose = wpNone;
    if (purpose == wpConnect) {
        ConnectMsgClosed();
    } else if (purpose == wpTableDefinitions) {
        unsetCursor();
        setEnabled(true);
    } else if (purpose == wpRetrieve) {
        ProgRetrieveComplete();
    }
}

// Decides how a connect attempt ends. For example, outcome 8 (busy) on a first attempt disconnects
// and shows two lines of text, while the same outcome during csReconnecting starts another attempt
// through doReconnect as long as the count allows it.
void TFormMain::ConnectMsgClosed()
{
    setEnabled(true);
    const QString failed = mainStr("STR_FailedToConnect", "Failed to connect to %s.", FCurrLgr);
    QString second;
    bool retry = false;
    switch (connectCloseCode) {
    // An answered connect is not yet csConnected for a table-based datalogger: its definitions are
    // checked first and, if need be, updated. Array-based ones skip that step.
    case 1:
        if (TTessaroDevice::IsArrayBased(TDeviceTypeId(FCurrLgrType)))
            SetConnState(csConnected);
        else if (definitionsStateKnown())
            checkTableDefinitions();
        else {
            // A connect made right after the start may be answered before the server's
            // statistics of the datalogger: its state of definitions decides once it is there.
            FAwaitingDefinitionsState = true;
            // The wait ends with the next statistic of this datalogger or with this timer.
            // checkTableDefinitions lowers the flag, so a timer that fires after the statistic
            // finds nothing left to do. If the time runs out first, the state still reads -1,
            // which TableDefsValid accepts.
            QTimer::singleShot(DefinitionsStateWaitMs, this, [this] {
                if (FAwaitingDefinitionsState)
                    checkTableDefinitions();
            });
        }
        return;
    case CancelCloseCode:
        GoToDisconnectState(false);
        return;
    case 3:
    case 1005:
        second = mainStr("STR_UnableToCommunicate", "Unable to communicate with the datalogger.");
        retry = true;
        break;
    case 4:
        second = mainStr("STR_InvalidSecurityCode", "The datalogger security code is not valid.");
        break;
    case 6:
    case 1004:
        second = mainStr("STR_CommDisabled", "Communication is disabled for the datalogger.");
        break;
    case 7:
        second = mainStr("STR_ConnectStopped", "The connect request was stopped.");
        break;
    case 8:
        second = mainStr("STR_Busy", "%s is busy with the datalogger.", productName());
        retry = true;
        break;
    case 1003:
        second = mainStr("STR_DeviceAltered", "The device is being altered by another client.");
        break;
    default:
        break;
    }
    // Outcomes without a text of their own, such as 5, show the first line alone.
    const QString text = second.isEmpty() ? failed : failed + "\r\n" + second;
    // A first attempt fails at once; a reconnection tries again while attempts are left.
    if (retry && FConnState != csConnecting && doReconnect())
        return;
    GoToDisconnectState(true, text);
}

// Type and value are both tested, so an empty value or a -1 that comes as text counts as known.
bool TFormMain::definitionsStateKnown() const
{
    // Nothing arrived yet reads as the whole number -1.
    const QVariant state = StatisticTools->GetStatusValue(FCurrLgr, "Table Defs State", false);
    return !(state.typeId() == QMetaType::Int && state.toInt() == -1);
}

// Reached straight from the connect, from a statistic or from the timer. The last two can come
// late, hence the state test: without it, a connect already given up could still turn into
// csConnected.
void TFormMain::checkTableDefinitions()
{
    FAwaitingDefinitionsState = false;
    if (FConnState != csConnecting && FConnState != csReconnecting)
        return;
    if (TableDefsValid())
        SetConnState(csConnected);
    else
        UpdateTableDefinitions();
}

// Only 1, 3 and 5 call for an update. Everything else passes, including -1 for a state that has
// not arrived and the 0 that toInt gives for a value that is no number.
bool TFormMain::TableDefsValid() const
{
    const int state = StatisticTools->GetStatusValue(FCurrLgr, "Table Defs State", false).toInt();
    return state != 1 && state != 3 && state != 5;
}

// Serves two callers: checkTableDefinitions while connecting, and CollectEvent on an open
// connection. Both wait for StationToolsTablesUpdated, which closes the message; waitMessageClosed
// then enables the window and restores the cursor.
void TFormMain::UpdateTableDefinitions()
{
    if (FormMonitor)
        FormMonitor->UpdatingTableDefs = true;
    setEnabled(false);
    setCursor(Qt::WaitCursor);
    TimedMessage->Reset();
    TimedMessage->minShowTime = 1000;
    FWaitPurpose = wpTableDefinitions;
    TimedMessage->ShowMsg(mainStr("STR_UpdatingTableDefs", "Updating Table Definitions.") + "\r\n"
        + mainStr("STR_PleaseWait", "Please Wait..."));
    // When the request cannot even be started, the handler is called here with outcome 4, a
    // communication failure. Otherwise the message would stay up over a disabled window, waiting
    // for an answer.
    if (!StationTools->UpdateTableDefs(FCurrLgr, 1))
        StationToolsTablesUpdated(FCurrLgr, 4);
}

void TFormMain::StationToolsTablesUpdated(const QString &station, int outcome)
{
    if (station != FCurrLgr)
        return;
    TimedMessage->Close();
    if (FormMonitor)
        FormMonitor->UpdatingTableDefs = false;
    // Separates the two callers of UpdateTableDefinitions. Success completes a connect but leaves
    // an open connection as it is; outcomes other than 1, 2, 4 and 5 disconnect only if a connect
    // was under way.
    const bool connecting = FConnState == csConnecting || FConnState == csReconnecting;
    if (outcome == 1 || outcome == 2) {
        if (connecting)
            SetConnState(csConnected);
        return;
    }
    const QString failed = mainStr("STR_TableDefsFailed", "Failed to Update Table Definitions.");
    // Whatever refused the update, the link the connect opened is given back and the user learns
    // why; only a communication failure names one.
    if (outcome == 4 || outcome == 5)
        GoToDisconnectState(true, failed + "\r\n" + communicationFailure());
    else if (connecting)
        GoToDisconnectState(true, failed);
}

void TFormMain::userDisconnect()
{
    GoToDisconnectState(false);
}

// Starts the next silent attempt, or returns false with the state untouched when none is left, so
// that the caller disconnects. With MaxReconnects at 3, the counts 0, 1 and 2 allow attempts 1, 2
// and 3, and count 3 is refused.
bool TFormMain::doReconnect()
{
    if (FReconnectCount > MaxReconnects - 1)
        return false;
    ++FReconnectCount;
    // Only the station link is closed here. disconnectLogger would set csDisconnected, which puts
    // FReconnectCount back to 0 so that the attempts never run out, and makes connectLogger choose
    // csConnecting instead of csReconnecting.
    StationTools->DisconnectFromStation(FCurrLgr);
    connectLogger(false);
    ShowStatus();
    return true;
}

// Takes down the link and what uses it: the wait message, monitoring and collection go first, then
// the station link and the setting overrides. It leaves enabling the window and choosing the page
// to GoToDisconnectState.
void TFormMain::disconnectLogger()
{
    if (TimedMessage->getShowing()) {
        // Cleared before the message closes, so that waitMessageClosed does nothing. With
        // wpConnect still set it would run ConnectMsgClosed in the middle of the disconnect.
        FWaitPurpose = wpNone;
        TimedMessage->CloseNow();
        unsetCursor();
    }
    if (FormMonitor)
        FormMonitor->Stop();
    AbortDataCollection();
    CustomTrace(kTraceChannel, "Disconnect_begin");
    StatisticTools->StopMonitoring(FCurrLgr, false);
    CustomTrace(kTraceChannel, "DisconnectFromStation");
    StationTools->DisconnectFromStation(FCurrLgr);
    DeviceSettings->StopSettingsOverride(FCurrLgr);
    if (TTessaroDevice::IsZorvikLogger(TDeviceTypeId(FCurrLgrType)))
        if (const TNetMapDevice *parent = VmrNetworkMap->GetDeviceParent(FCurrLgr))
            DeviceSettings->StopSettingsOverride(parent->name);
    FileControlDialog->Hide();
    StatusDialog->Close();
    // With both flags down, a late timer, statistic or map change does not take up the abandoned
    // connection again.
    FAwaitingDefinitionsState = false;
    FAwaitingServerMap = false;
    // Comes last, so that observers and display clients hear of the disconnect after the link has
    // been given back.
    SetConnState(csDisconnected);
    CustomTrace(kTraceChannel, "Disconnect_end");
}

// Common end of failed connects, lost links and the user's own disconnects. The link is taken down
// before the dialog appears. When already disconnected it skips that part, but still shows the
// failure, enables the window that a wait may have disabled, and returns to the "Clock/Program"
// page.
void TFormMain::GoToDisconnectState(bool showFailure, const QString &text)
{
    CustomTrace(kTraceChannel, "GoToDisconnectState_begin");
    if (FConnState != csDisconnected)
        disconnectLogger();
    if (showFailure) {
        QApplication::beep();
        CommFailedDialog->Execute(text, FCurrLgr, false);
    }
    setEnabled(true);
    ShowPage(pgClockProgram);
    CustomTrace(kTraceChannel, "GoToDisconnectState_end");
}

// Runs on repeated states too: a second reconnection attempt goes from csReconnecting to
// csReconnecting, which resets the connect time and refreshes the status bar. Work meant for a
// real transition, such as preparing pages or telling display clients, depends on changed.
void TFormMain::SetConnState(TConnectionState state)
{
    const TConnectionState old = FConnState;
    FConnState = state;
    // Observers are called before the window's own controls follow, so they can rely on FConnState
    // but not yet on the controls.
    NotifySubscribers(this, mwConnectionState, int(state));
    const bool changed = old != state;
    switch (state) {
    case csDisconnected:
        // The count starts afresh after a disconnect or a successful connect; attempts therefore
        // add up only within one unbroken series of failures.
        FReconnectCount = 0;
        SetupFormDisconnected();
        StatusCheckTimer->stop();
        if (changed) {
            finalizeMonitorPage();
            finalizeCollectPage();
        }
        break;
    case csConnected:
        FReconnectCount = 0;
        SetupFormConnected();
        if (changed) {
            // The check on connecting takes precedence: if both options are set, only
            // checkLoggerStatus(0) is called here.
            if (StatusOnConnect)
                checkLoggerStatus(0);
            else if (StatusOnInterval)
                checkLoggerStatus(StatusInterval);
            MonitorInitialized = false;
            initializeCollectPage();
            // Used once and then cleared, so that a later reconnection does not move the user to
            // that page again.
            if (jumpToPage >= 0) {
                ShowPage(jumpToPage);
                jumpToPage = -1;
            }
        }
        break;
    case csConnecting:
    case csReconnecting:
        SetupFormConnecting();
        break;
    }
    if (changed) {
        updateProgramShown();
        // Puts the state number in the process environment, where programs started from now on
        // inherit it. Running display clients get it by message instead.
        qputenv("Kestrav_CONNECT_STATE", QByteArray::number(int(state)));
        sendConnectStateMsg();
    }
    enableDisableTabs();
    updateClockTimer();
    ShowStatus();
}

// The order of the fields is the message's format: the number 3, the state, then the datalogger's
// name. Changing it would break the clients that read it. Each client gets a message of its own,
// released after sending.
void TFormMain::sendConnectStateMsg()
{
    for (const QString &client : DisplayClients) {
        if (!SocketServer->ClientIsRegistered(client))
            continue;
        TVmrMsg *msg = TVmrMsg::createMsg(0);
        msg->appendUInt4(3);
        msg->appendUInt4(quint32(FConnState));
        msg->appendAsciiString(FCurrLgr);
        SocketClient->SendClientMessage(client, msg);
        msg->release();
    }
}

void TFormMain::SetupFormConnected()
{
    CustomTrace("debug1", "SetupFormConnected_begin");
    for (QAction *action : {actAdd, actDelete, actEdit, actRename})
        action->setEnabled(false);
    ConnectTimer->start();
    IntPickClockOffset->setEnabled(true);
    btnSetClock->setEnabled(true);
    const bool tableBased = TTessaroDevice::IsTableBased(TDeviceTypeId(FCurrLgrType));
    miUpdateTableDefs->setEnabled(tableBased);
    miStatusTable->setEnabled(tableBased);
    miFileControl->setEnabled(TTessaroDevice::supportsFileSystem(TDeviceTypeId(FCurrLgrType)));
    setProgramCommands(true);
    findChild<QAction *>("miCalibrate")
        ->setEnabled(TCalibrationWizard::Supports(TDeviceTypeId(FCurrLgrType)));
    actConnect->setText(mainStr("STR_DisconnectCaption", "Dis&connect"));
    actConnect->setIcon(DisconnectImage);
    actConnect->setToolTip(mainStr("STR_DisconnectHint", "Disconnect from Datalogger"));
    unsetCursor();
    CustomTrace("debug1", "SetupFormConnected_end");
}

void TFormMain::SetupFormDisconnected()
{
    SetupLoggersExist();
    actAdd->setEnabled(setupAvailable());
    tbLoggers->setEnabled(true);
    ScrollBar->setEnabled(true);
    ConnectTimer->stop();
    IntPickClockOffset->setEnabled(false);
    btnSetClock->setEnabled(false);
    // The answer to a clock check under way may never come. Left true, this flag would make
    // StnClkTimerTimer skip every check of the next connection.
    CheckingClock = false;
    SendingProgram = false;
    miUpdateTableDefs->setEnabled(false);
    miStatusTable->setEnabled(false);
    miFileControl->setEnabled(false);
    setProgramCommands(false);
    findChild<QAction *>("miCalibrate")->setEnabled(false);
    edLoggerTime->clear();
    edComputerTime->clear();
    actConnect->setText(mainStr("STR_ConnectCaption", "&Connect"));
    actConnect->setIcon(ConnectImage);
    actConnect->setToolTip(mainStr("STR_ConnectHint", "Connect to Datalogger"));
    unsetCursor();
    FConnectTime = 0;
    showConnectTime();
    reportedStationName.clear();
    reportedStationNameValid = false;
    Summarize();
}

void TFormMain::SetupFormConnecting()
{
    setCursor(Qt::BusyCursor);
    FConnectTime = 0;
    showConnectTime();
}

// The test is for equality, so the question comes up when the count reaches the limit and not
// again on each later tick, if the user stays on.
void TFormMain::ConnectTimerTimer()
{
    ++FConnectTime;
    showConnectTime();
    if (StayConnectTime != 0 && FConnectTime == StayConnectTime)
        showMaxTime();
}

// The limit the user set for the datalogger: the user may stay on, else the connection ends as
// the server would have ended it.
void TFormMain::showMaxTime()
{
    if (!FormMaxTime)
        return;
    FormMaxTime->setMaxTimeOnline(StayConnectTime);
    FormMaxTime->show();
    FormMaxTime->raise();
}

// Shows hours without padding, minutes and seconds with two digits: 3725 gives 1:02:05. ShowStatus
// displays the text only while connected, though it is prepared in other states too.
void TFormMain::showConnectTime()
{
    FConnectTimeText = ConnectTimeString
        + QString::asprintf("%d:%.2d:%.2d", int(FConnectTime / 3600), int(FConnectTime / 60 % 60),
            int(FConnectTime % 60));
    ShowStatus();
}

void TFormMain::ShowStatus()
{
    QString text;
    switch (FConnState) {
    case csDisconnected:
        text = DisconnectedString;
        break;
    case csConnecting:
        text = ConnectingString;
        break;
    case csConnected:
        text = FConnectTimeText;
        break;
    case csReconnecting:
        // The count is 0 while waiting for a lost server connection, which uses up no attempt; the
        // text then carries no number.
        text = FReconnectCount > 0 ? ReconnectingString + " - "
                + mainStr("STR_Attempt", "attempt: ") + QString::number(FReconnectCount)
                                   : ReconnectingString;
        break;
    }
    StatusBar->setState(FConnState, text);
}

// These codes are a different set from the connect outcomes: disabled communication is 4 here but
// 6 in ConnectMsgClosed. Codes not listed leave the connection alone.
void TFormMain::StationToolsManageCommStopped(int code)
{
    if (FConnState == csDisconnected)
        return;
    QString text;
    switch (code) {
    case 2:
        text = mainStr("STR_InvalidTransaction", "Invalid transaction specified");
        break;
    case 3:
        text = mainStr("STR_DeviceAltered", "The device is being altered by another client.");
        break;
    case 4:
        text = mainStr("STR_CommDisabled", "Communication is disabled for the datalogger.");
        break;
    case 5:
        text = mainStr("STR_NotReachable",
            "The device is not reachable.\r\nCheck to see if the zorvik ID is correct.");
        break;
    default:
        return;
    }
    GoToDisconnectState(true, text);
}

void TFormMain::StationToolsError(int code, const QString &text)
{
    switch (code) {
    case TStationTools::ecLogOnFailed:
        inform(mainStr("STR_LogOnFailed", "Failed to Log on to the server"));
        break;
    case TStationTools::ecConnectionStartFailed:
        GoToDisconnectState(true,
            mainStr(
                "STR_ErrorCommunicating", "Error attempting to communicate with the datalogger"));
        break;
    case TStationTools::ecFileOpenError:
        // A transfer that the error belongs to gets the first chance to end itself; the general
        // message appears only if none took it.
        if (!endTransferOnFileError(text))
            inform(mainStr("STR_ErrorOpeningFile", "Error opening file."));
        break;
    case TStationTools::ecFileTooLarge:
        // A name in FileToSend means a program is being sent, and then failSend has to end that
        // send as well as report the text.
        if (FileToSend.isEmpty())
            inform(text);
        else
            failSend(text);
        break;
    default:
        break;
    }
}

// The server forgets a lost connection's transactions, the datalogger's link among them: no
// clock check, connect or send is answered any more. The server connection comes back by itself;
// on the "Clock/Program" page the window then connects to the datalogger again, and meanwhile says
// it is reconnecting. Elsewhere (a page working with the datalogger, a connect or another wait
// under way) it ends disconnected, saying why.
void TFormMain::ServerConnectionLost()
{
    const bool reconnect = FConnState == csConnected || FConnState == csReconnecting;
    if (reconnect && FPageIndex == pgClockProgram && !TimedMessage->getShowing()) {
        // The outstanding check will not be answered, so the flag is lowered here; this path does
        // not go through SetupFormDisconnected, which does it otherwise.
        CheckingClock = false;
        edLoggerTime->clear();
        edComputerTime->clear();
        // Keeps the reconnection pending until StationToolsMapChanged, since a connect needs the
        // station's new session. disconnectLogger clears it if the user gives up meanwhile.
        FAwaitingServerMap = true;
        SetConnState(csReconnecting);
    } else if (FConnState != csDisconnected) {
        GoToDisconnectState(true, serverLostText());
    }
    // Runs whichever way was taken above, because a send under way is lost in either case.
    endSendOnServerLoss();
}

// The station tools hold the server's map again, new sessions for its stations among them.
void TFormMain::StationToolsMapChanged()
{
    if (!FAwaitingServerMap)
        return;
    FAwaitingServerMap = false;
    // The station may be gone from the new map; then there is nothing to connect to and the window
    // ends disconnected. Otherwise connectLogger keeps csReconnecting, so failures that allow a
    // retry get further attempts.
    if (StationTools->GetStationType(FCurrLgr) == ldiNull)
        GoToDisconnectState(true, serverLostText());
    else
        connectLogger(false);
}

// Only a failed line of the connected current datalogger counts, and not while a page works
// with the datalogger on its own.
void TFormMain::StatisticToolsStatistic(const QString &device)
{
    // The statistic a fresh connect was waiting for. It is used for the definitions alone, and the
    // line state is left to the next one.
    if (FAwaitingDefinitionsState && device == FCurrLgr) {
        checkTableDefinitions();
        return;
    }
    if (device != FCurrLgr || FConnState != csConnected || collecting()
        || (FormMonitor && FormMonitor->Monitoring()))
        return;
    if (StatisticTools->GetStatusValue(FCurrLgr, "Line State", false).toInt() != 3)
        return;
    // These dataloggers drop the line while they take a new program or new run options.
    const auto type = TDeviceTypeId(FCurrLgrType);
    if ((SendingProgram || changingRunOptions())
        && (type == ldiQL95 || type == ldiQL95X || type == ldiQL95ZV))
        return;
    if (!doReconnect())
        GoToDisconnectState(true, communicationFailure());
}

// Joins the values into one name up to the first null character: "K", "1", null, "x" gives "K1".
// Any outcome but 1 leaves the name empty and marked as not valid.
void TFormMain::DataCollectorVariableGotten(
    quint32 outcome, const QString &station, const QVariantList &values)
{
    if (station != FCurrLgr)
        return;
    reportedStationName.clear();
    reportedStationNameValid = outcome == 1;
    if (reportedStationNameValid)
        for (const QVariant &value : values) {
            const QString text = value.toString();
            if (text == QChar(0))
                break;
            reportedStationName += text;
        }
    Summarize();
}

// Switches without asking whether the page may be left; PageControlChange does that for the user's
// clicks. FPageIndex is set first because updateClockTimer reads it, and signals are blocked so
// that moving the tab does not come back here as a click.
void TFormMain::ShowPage(int index)
{
    FPageIndex = index;
    if (PageControl->currentIndex() != index) {
        const QSignalBlocker blocker(PageControl);
        PageControl->setCurrentIndex(index);
    }
    pnlMain->setEnabled(index == pgClockProgram);
    if (index != pgClockProgram)
        miUpdateTableDefs->setEnabled(
            FConnState == csConnected && TTessaroDevice::IsTableBased(TDeviceTypeId(FCurrLgrType)));
    tsMonitor->setEnabled(index == pgMonitor);
    tsCollect->setEnabled(index == pgCollect);
    updateClockTimer();
    // The monitor page is prepared when it is shown, unlike the collect page, which SetConnState
    // prepares on connecting.
    if (index == pgMonitor)
        initializeMonitorPage();
    NotifySubscribers(this, mwPageShown, index);
}

// The tab has already moved when this is called, so a refused change has to be undone by moving it
// back to FPageIndex. Changes are allowed only while connected and not collecting; only the second
// reason is explained to the user.
void TFormMain::PageControlChange(int index)
{
    if (index == FPageIndex)
        return;
    if (FConnState == csConnected && !collecting()) {
        ShowPage(index);
        return;
    }
    {
        const QSignalBlocker blocker(PageControl);
        PageControl->setCurrentIndex(FPageIndex);
    }
    if (collecting())
        inform("You must stop data collection before changing to a different tab");
}

// While data is collected, the collect tab is the only one left open, and it stays open only as
// long as the connection does.
void TFormMain::enableDisableTabs()
{
    const bool connected = FConnState == csConnected;
    PageControl->setTabEnabled(pgClockProgram, !collecting());
    PageControl->setTabEnabled(pgMonitor, connected && !collecting());
    PageControl->setTabEnabled(pgCollect, connected);
}

void TFormMain::CollectEvent(QObject *, const QString &logger, int event)
{
    switch (event) {
    case 1:
        miUpdateTableDefs->setEnabled(false);
        miTerminal->setEnabled(false);
        break;
    case 2:
        // Collection can also end because of a disconnect, and then the update command must stay
        // off as SetupFormDisconnected left it.
        if (FConnState == csConnected) {
            miUpdateTableDefs->setEnabled(
                TTessaroDevice::IsTableBased(TDeviceTypeId(FCurrLgrType)));
            miTerminal->setEnabled(true);
        }
        break;
    case 3:
        GoToDisconnectState(true,
            getStr("STR_CollectError", "Collect", "Error collecting data from %s.")
                    .replace("%s", FCurrLgr)
                + "\r\n" + communicationFailure());
        break;
    case 4:
        // Run options being changed in file control make the definitions look invalid a while.
        if (changingRunOptions())
            break;
        inform(mainStr("STR_TableDefsInvalid",
            "Table definitions are invalid for %s.\r\nTable definitions will be updated.", logger));
        UpdateTableDefinitions();
        break;
    case 5:
        GoToDisconnectState(
            true, mainStr("STR_COLLECTERROR", "Error collecting data from %s.", logger));
        break;
    default:
        break;
    }
    // Done after every event, since the tabs depend on collecting() as well as on the connection
    // state, and SetConnState does not run when only the former changes.
    enableDisableTabs();
}
