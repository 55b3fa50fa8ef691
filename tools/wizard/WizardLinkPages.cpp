// The wizard's pages that work with the datalogger itself: the communication test with the search
// for why a link failed, the clock, the program and the logger's own station name, and the
// collection schedule. Every wait on the server ends: by its answer, by Cancel where the wait
// offers one, or after WaitLimitMs with a message.
#include "tools/wizard/FormZephWizard.h"

#include "client/areas/CollectAreaManager.h"
#include "client/collector/DataCollector.h"
#include "client/netmap/VmrNetworkMap.h"
#include "client/settings/DeviceSettings.h"
#include "client/station/StationTools.h"
#include "client/statistics/StatisticTools.h"
#include "controls/ProgressDialog.h"
#include "controls/TimedMessage.h"
#include "controls/ValueWithoutEvent.h"
#include "controls/VmrDateTimePicker.h"
#include "controls/VmrFileDialogs.h"
#include "controls/VmrIntervalPicker.h"
#include "controls/VmrNumberEdit.h"
#include "messaging/wire/VmrTypes.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "tools/Diagnostor.h"
#include "tools/NamedWidgets.h"
#include "tools/commfailed/CommFailedDialog.h"
#include "tools/wizard/FormStationNameChange.h"
#include "tools/wizard/WizardTexts.h"
#include "tools/zorvik/FormZorvikFound.h"
#include "tools/zorvik/ZorvikTool.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// How long a neighbour search goes on after the link failed, to hear the port's line out.
constexpr quint32 NeighbourSearchGraceMs = 1000;
// The longest interval setting 5 can carry (a UInt4 of milliseconds).
constexpr qint64 MaxScheduleInterval = 4294967295LL;

// Keeps the fixed texts of the pages as plain literals at the call; they are read as UTF-8 and
// given to a wrapping label.
QLabel *textLabel(const char *name, const char *caption)
{
    return wrappedLabel(name, QString::fromUtf8(caption));
}

// One set of limits for the three schedule intervals: units from milliseconds to days, and an
// upper bound that still fits the 32 bits ApplySchedule stores.
TVmrIntervalPicker *schedulePicker(const char *name)
{
    auto *picker = named(new TVmrIntervalPicker, name);
    picker->setMinTimeUnit(tuMillisecond);
    picker->setMaxTimeUnit(tuDay);
    picker->maxInterval().SetInterval(MaxScheduleInterval);
    picker->setProperty("Tag", 0);
    return picker;
}

QWidget *formRows(const QList<QPair<QLabel *, QWidget *>> &rows)
{
    auto *fields = new QWidget;
    auto *form = new QFormLayout(fields);
    // A row whose label is null lets its control span both columns; the check box for secondary
    // retries is added that way.
    for (const auto &[label, control] : rows)
        label ? form->addRow(label, control) : form->addRow(control);
    return fields;
}

} // namespace

// Creates the controls of one page and keeps the ones needed later in members. wireLinkPages and
// setupLinkPage use these members without testing them, so the pages must be built first.
QWidget *TFormZephWizard::buildLinkPages(int number)
{
    switch (number) {
    case pgConnect:
        RBYesTest = named(new QRadioButton(QStringLiteral("Yes")), "RBYesTest");
        RBNoTest = named(new QRadioButton(QStringLiteral("No")), "RBNoTest");
        RBYesTest->setChecked(true);
        return wizardPage("TabSheetConnect",
            {textLabel("LblTestComm", "Test Communication?"), RBYesTest, RBNoTest});
    case pgCommTestSucceed:
        return wizardPage("TabSheetCommTestSucceed",
            {textLabel("LblCommSucceeded", "Communication with the datalogger was successful.")});
    case pgConnectFailed: {
        LblConnectFailed
            = textLabel("LblConnectFailed", "Failed to communicate with the datalogger.");
        RBYesTestAgain = named(new QRadioButton(QStringLiteral("Yes")), "RBYesTestAgain");
        RBNoTestAgain = named(new QRadioButton(QStringLiteral("No")), "RBNoTestAgain");
        RBYesTestAgain->setChecked(true);
        BtnDiagnostor = named(new QPushButton(QStringLiteral("Run Diagnostor")), "BtnDiagnostor");
        LblDiagnostor = textLabel("LblDiagnostor",
            "Diagnostor looks at the communication path step by step to find the fault.");
        return wizardPage("TabSheetConnectFailed",
            {LblConnectFailed, textLabel("LblTestAgain", "Test communication again?"),
                RBYesTestAgain, RBNoTestAgain, BtnDiagnostor, LblDiagnostor});
    }
    case pgClock: {
        IntPickClockOffset = named(new TVmrIntervalPicker, "IntPickClockOffset");
        IntPickClockOffset->setMinTimeUnit(tuMinute);
        IntPickClockOffset->setMaxTimeUnit(tuHour);
        // The picker works in milliseconds: 23 hours are 82,800,000 either way. setClock relies on
        // this range when it narrows the value to 32 bits.
        IntPickClockOffset->minInterval().SetInterval(-23LL * 3600000);
        IntPickClockOffset->maxInterval().SetInterval(23LL * 3600000);
        IntPickClockOffset->setCaptions(tuHour, QStringLiteral("hours"));
        BtnSetClock
            = named(new QPushButton(QStringLiteral("&Set Datalogger Clock")), "BtnSetClock");
        BtnCheckClock
            = named(new QPushButton(QStringLiteral("Check Datalogger Cloc&k")), "BtnCheckClock");
        EditStationTime = named(new QLineEdit, "EditStationTime");
        EditPCTime = named(new QLineEdit, "EditPCTime");
        // Both times are results that clockAnswered writes, so the user can select them but not
        // change them.
        for (QLineEdit *edit : {EditStationTime, EditPCTime})
            edit->setReadOnly(true);
        return wizardPage("TabSheetProgram",
            {formRows({{namedLabel("LblOffset", "Time Zone Offset:"), IntPickClockOffset},
                 {namedLabel("LblStationTime", "Datalogger Time:"), EditStationTime},
                 {namedLabel("LblPCTime", "PC Time:"), EditPCTime}}),
                BtnCheckClock, BtnSetClock});
    }
    case pgProgram: {
        EditStationName = named(new QLineEdit, "EditStationName");
        BtnStationName = named(new QPushButton(QStringLiteral("Get")), "BtnStationName");
        // Left empty because the text depends on the link; setupStationNameControls writes it.
        LblStationNameHelp = textLabel("LblStationNameHelp", "");
        StationNameRow = named(new QWidget, "StationNameRow");
        auto *row = new QHBoxLayout(StationNameRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(namedLabel("LblStationName", "Reported Station Name", EditStationName));
        row->addWidget(EditStationName, 1);
        row->addWidget(BtnStationName);
        // Stands until showCurrentProgram puts in the name known for the station, and comes back
        // when that name is empty.
        stProgram = named(new QLabel(QStringLiteral("Unknown")), "stProgram");
        BtnSendProgram = named(
            new QPushButton(QStringLiteral("Select and &Send Program...")), "BtnSendProgram");
        BtnAssociate = named(
            new QPushButton(QStringLiteral("Select and &Associate Program...")), "BtnAssociate");
        return wizardPage("TabSheet1",
            {StationNameRow, LblStationNameHelp,
                formRows({{namedLabel("LblProgram", "Current Program:"), stProgram}}),
                BtnSendProgram, BtnAssociate});
    }
    // The two data file pages are built by their own method, which needs the number to tell them
    // apart.
    case pgTables:
    case pgFinalStorage:
        return buildDataFilePages(number);
    case pgSchedule:
        ChkBoxSchedule = named(
            new QCheckBox(QStringLiteral("Scheduled Collection Enabled")), "ChkBoxSchedule");
        ChkBoxSchedule->setProperty("Tag", 0);
        NormalIntervalPicker = schedulePicker("NormalIntervalPicker");
        BasePicker = named(new TVmrMomentPicker, "BasePicker");
        BasePicker->setTitle(QStringLiteral("Base"));
        BasePicker->setProperty("Tag", 0);
        return wizardPage("TabSheetSchedule",
            {ChkBoxSchedule,
                formRows(
                    {{namedLabel("LblInterval", "Collection Interval:"), NormalIntervalPicker}}),
                BasePicker});
    case pgRetries:
        PrimaryIntervalPicker = schedulePicker("PrimaryIntervalPicker");
        NumEditRetries = named(new TVmrNumberEdit, "NumEditRetries");
        NumEditRetries->setAllowFloat(false);
        // The largest value of a signed 32-bit integer, which is also the largest that qRound can
        // return when ApplySchedule reads the field.
        NumEditRetries->setMaxValue(2147483647);
        NumEditRetries->setProperty("Tag", 0);
        SecondaryIntervalPicker = schedulePicker("SecondaryIntervalPicker");
        ChkBoxSecondary
            = named(new QCheckBox(QStringLiteral("Secondary Retries Enabled")), "ChkBoxSecondary");
        ChkBoxSecondary->setProperty("Tag", 0);
        return wizardPage("TabSheetRetries",
            {formRows({{namedLabel("LblPrimary", "Primary Retry Interval:"), PrimaryIntervalPicker},
                {namedLabel("LblRetries", "Number of Primary Retries:"), NumEditRetries},
                {namedLabel("LblSecondary", "Secondary Retry Interval:"), SecondaryIntervalPicker},
                {nullptr, ChkBoxSecondary}})});
    // Any number without a case of its own gets the closing page.
    default:
        return wizardPage("TabSheetComplete",
            {textLabel("LblComplete1",
                 "You have finished setting up your datalogger with the ZephSetup wizard. Click "
                 "Finish to close the wizard."),
                textLabel("LblComplete2",
                    "Note: If you wish to change your datalogger settings at a later time, you "
                    "can edit the settings from the Setup section of the main window by "
                    "selecting the datalogger and clicking the Edit button.")});
    }
}

// Ties the server's answers and the pages' controls to the methods below. Nearly all the results
// arrive through these handlers, after the method that asked has returned, so members such as
// waitingFor, connectTask and CloseCode carry the state between the two.
void TFormZephWizard::wireLinkPages()
{
    FStationTools->OnConnected
        = [this](QObject *, const QString &station, int code) { connectAnswered(station, code); };
    FStationTools->OnManageCommStopped = [this](QObject *, int code) { manageCommStopped(code); };
    FDeviceSettings->OnIdentifyProtocolStopped =
        [this](QObject *, const QString &device, quint32 outcome, quint32 protocol, quint32 address,
            quint32 model) { identifyStopped(device, outcome, protocol, address, model); };
    // One message window serves two kinds of wait, and waitingFor tells which has ended. It must
    // therefore still hold its value when the message closes; both closing methods clear it
    // themselves.
    connect(FTimedMessage, &TTimedMessage::messageClose, this, [this] {
        if (waitingFor == QLatin1String("tables"))
            TableDefMsgClosed();
        else
            ConnectMsgClosed();
    });
    // The code is set before the message closes, because the closing method reads it to learn how
    // the wait ended.
    connect(FTimedMessage, &TTimedMessage::buttonClicked, this, [this] {
        CloseCode = CancelledByUser;
        FTimedMessage->CloseNow();
    });
    // An answer that comes when no table wait is running is dropped, so it cannot close the
    // message of a link attempt or overwrite its code.
    FStationTools->OnTablesUpdated = [this](QObject *, const QString &station, int code) {
        if (station.compare(FStationName, Qt::CaseInsensitive) != 0
            || waitingFor != QLatin1String("tables"))
            return;
        CloseCode = code;
        FTimedMessage->Close();
    };
    FStationTools->OnClockChecked = [this](QObject *, const QString &station, qint64, qint64 logger,
                                        qint64, int code) { clockAnswered(station, logger, code); };
    // This copies the handler as it is at this moment, so the assignment has to follow the one
    // above. Setting the clock and checking it then end alike in clockAnswered.
    FStationTools->OnClockSet = FStationTools->OnClockChecked;
    FStationTools->OnFileSent = [this](QObject *, const QString &station, int code) {
        if (station.compare(FStationName, Qt::CaseInsensitive) == 0)
            fileSent(code);
    };
    FStationTools->OnFileSendFailed = [this](QObject *, const QString &station, int code) {
        if (station.compare(FStationName, Qt::CaseInsensitive) == 0)
            fileSendFailed(code);
    };
    // When the two counts agree at 1 or 2, the label changes to the compiling text. A count of 2
    // of 2 does so; 2 of 5 or 5 of 5 only moves the bar.
    FStationTools->OnSendingUpdate = [this](QObject *, const QString &, int sent, int total) {
        if (sent == total && (sent == 1 || sent == 2))
            FProgressDialog->setEndingLabelText(
                wizText("STR_Compiling", "The datalogger is compiling the program."));
        FProgressDialog->updateProgress(sent, total);
    };
    FStationTools->OnCurrentProgram = [this](QObject *, const QString &station, const QString &) {
        if (station.compare(FStationName, Qt::CaseInsensitive) == 0)
            showCurrentProgram();
    };
    // The message is shown for any code, but codes 0, 2 and 7 leave the link state as it is. The
    // others mark the link as closed, which also stops the clock timer.
    FStationTools->OnError = [this](QObject *, int code, const QString &message) {
        if (code != 0 && code != 2 && code != 7)
            SetConnected(false);
        showMessage(message);
    };
    FDataCollector->OnVariableGotten
        = [this](QObject *, quint32 outcome, const QString &station, const QString &,
              const QString &, const QString &, const QVariantList &values) {
              if (station.compare(FStationName, Qt::CaseInsensitive) != 0)
                  return;
              if (outcome == 1) {
                  QString name;
                  // The name arrives as a list of values that are joined up to the first null
                  // character. The values "A", "B", null, "C" give "AB"; what follows the null is
                  // not part of the name.
                  for (const QVariant &value : values) {
                      if (value.toString() == QString(QChar(0)))
                          break;
                      name += value.toString();
                  }
                  reportedStationName = name;
              }
              // This runs for a failed read too, so the field then goes back to the last name
              // known. The controls are set up after the text, because their colour depends on
              // comparing the two.
              ValueWithoutEvent::setText(EditStationName, reportedStationName);
              setupStationNameControls();
          };
    FDataCollector->OnVariableSet
        = [this](QObject *, const QString &station, const QString &, const QString &, int code) {
              if (station.compare(FStationName, Qt::CaseInsensitive) != 0)
                  return;
              if (code == 1) {
                  // The accepted text becomes the reported name, so setupStationNameControls finds
                  // no difference and takes the yellow away. On failure the field returns to the
                  // old name instead.
                  reportedStationName = EditStationName->text();
              } else {
                  ValueWithoutEvent::setText(EditStationName, reportedStationName);
                  showMessage(QStringLiteral("Error Setting StationName"));
              }
              setupStationNameControls();
          };
    // New definitions of the "Status" table are the cue to read the station name again, since
    // fetchStationName reads it from that table.
    FDataCollector->OnTableDefinitions
        = [this](QObject *, const QString &station, const QString &table, int) {
              if (FConnected && station.compare(FStationName, Qt::CaseInsensitive) == 0
                  && table == QLatin1String("Status"))
                  fetchStationName();
          };
    FStatisticTools->OnStatistic
        = [this](QObject *, const QString &station, bool) { statisticArrived(station); };
    FZVTool->OnFindNeighborsStopped
        = [this](QObject *, quint32, const QString &found, const QString &port) {
              neighbourSearchEnded(found, port);
          };
    connect(FFormZorvikFound, &QDialog::finished, this, &TFormZephWizard::zorvikFoundClosed);
    // The flag is cleared so that this press counts as a new request. The task is set here as
    // well, because with an open link updateTableDefs does not pass through Connect, and
    // TableDefMsgClosed needs the task to decide whether to show the result.
    connect(BtnGetTableDefs, &QPushButton::clicked, this, [this] {
        connectTask = ctUpdateTableDefs;
        tableDefsUpdated = false;
        updateTableDefs();
    });
    // Once the live statistics of this station are ready, monitoring is started again;
    // followStatistics ends the earlier monitoring first.
    FStatisticTools->OnDeviceReady = [this](QObject *, const QString &station, bool historical) {
        if (!historical && station.compare(FStationName, Qt::CaseInsensitive) == 0)
            followStatistics();
    };

    connect(TimerClock, &QTimer::timeout, this, &TFormZephWizard::clockTick);
    connect(waitTimer, &QTimer::timeout, this, &TFormZephWizard::waitExpired);
    connect(BtnCheckClock, &QPushButton::clicked, this, &TFormZephWizard::checkClock);
    connect(BtnSetClock, &QPushButton::clicked, this, &TFormZephWizard::setClock);
    connect(BtnStationName, &QPushButton::clicked, this, &TFormZephWizard::stationNameButton);
    // Enter in the field and the button lead to the same change, but the button goes through
    // stationNameButton, which connects first when there is no link.
    connect(EditStationName, &QLineEdit::returnPressed, this, &TFormZephWizard::changeStationName);
    connect(
        EditStationName, &QLineEdit::textEdited, this, &TFormZephWizard::setupStationNameControls);
    connect(BtnSendProgram, &QPushButton::clicked, this, &TFormZephWizard::sendProgram);
    connect(BtnAssociate, &QPushButton::clicked, this, &TFormZephWizard::associateProgram);
    connect(BtnDiagnostor, &QPushButton::clicked, this, &TFormZephWizard::runDiagnostor);
    // Passes a changed control to markSet. Values loaded through ValueWithoutEvent do not come
    // this way, so ServerScheduleToGUI calls markSet itself where it needs to.
    const auto setting = [this](QObject *control) { markSet(control); };
    for (TVmrIntervalPicker *picker :
        {NormalIntervalPicker, PrimaryIntervalPicker, SecondaryIntervalPicker})
        picker->OnChange = setting;
    NumEditRetries->OnChange = setting;
    BasePicker->OnChange = [this](QObject *) { markSet(BasePicker); };
    connect(ChkBoxSchedule, &QCheckBox::toggled, this, [this] { markSet(ChkBoxSchedule); });
    connect(ChkBoxSecondary, &QCheckBox::toggled, this, [this] { markSet(ChkBoxSecondary); });
}

void TFormZephWizard::showMessage(const QString &message)
{
    TMessageBox::information(this, windowTitle(), message);
}

// Prepares a page as it is entered: shows what fits this logger type and the wizard's settings,
// refreshes values that may have changed, and sets the focus. A page without a case needs nothing.
void TFormZephWizard::setupLinkPage(int page)
{
    switch (page) {
    case pgConnect:
        (RBYesTest->isChecked() ? RBYesTest : RBNoTest)->setFocus();
        break;
    case pgConnectFailed:
        BtnDiagnostor->setVisible(FIncludeDiagnostor);
        LblDiagnostor->setVisible(FIncludeDiagnostor);
        (RBYesTestAgain->isChecked() ? RBYesTestAgain : RBNoTestAgain)->setFocus();
        break;
    case pgClock:
        ValueWithoutEvent::setInterval(
            IntPickClockOffset, FDeviceSettings->GetTimeZoneDiff(FStationName));
        // The check button is disabled while the link is open, and then the focus goes to the
        // offset picker instead.
        if (!ValueWithoutEvent::setFocusToControl(BtnCheckClock))
            IntPickClockOffset->setFocus();
        break;
    case pgProgram:
        StationNameRow->setVisible(
            TTessaroDevice::hasStatusStationName(FLgrType) && FincludeInternalStationName);
        // isVisibleTo asks relative to the wizard, so the answer does not depend on whether the
        // wizard window itself is on screen. The help text follows the row it explains.
        LblStationNameHelp->setVisible(StationNameRow->isVisibleTo(this));
        BtnAssociate->setVisible(TTessaroDevice::IsArrayBased(FLgrType));
        showCurrentProgram();
        setupStationNameControls();
        BtnSendProgram->setFocus();
        break;
    case pgTables:
        // States 2 and 4 hide the warning. tableDefsOutOfDate uses the same two numbers, and the
        // places have to agree.
        LblTableDefsOld->setVisible(!QList<int> {2, 4}.contains(
            FStatisticTools->GetStatusValue(FStationName, "TableDefsState", false).toInt()));
        EditTableFile->setFocus();
        break;
    case pgFinalStorage:
        EditFSFile[0]->setFocus();
        break;
    case pgSchedule:
        ChkBoxSchedule->setFocus();
        break;
    case pgRetries:
        PrimaryIntervalPicker->setFocus();
        break;
    case pgComplete:
        BtnFinish->setFocus();
        break;
    default:
        break;
    }
}

// Starts the time limit and names what is awaited: "link", "tables", "program" or "apply". The
// name routes late answers and the expiry, so a new kind of wait needs its own place in
// waitExpired or has to end through FTimedMessage.
void TFormZephWizard::startWait(const QString &what)
{
    waitingFor = what;
    waitTimedOut = false;
    waitTimer->start(WaitLimitMs);
}

void TFormZephWizard::endApplyWait()
{
    // Only the wait for the path change ends here. If another wait has begun meanwhile, its timer
    // must go on.
    if (waitingFor != QLatin1String("apply"))
        return;
    waitTimer->stop();
    waitingFor.clear();
}

// A server that stays silent gets no more waiting: the window is usable again.
void TFormZephWizard::waitExpired()
{
    // Set before anything closes, since the closing methods read this flag to tell an expired wait
    // from an answered one.
    waitTimedOut = true;
    if (waitingFor == QLatin1String("apply")) {
        // A late answer completes nothing: the path is applied again from the pages.
        waitingFor.clear();
        FNetMapManipulator->CancelUpdate();
        // With no task left to resume, the change of the path does not lead on to another
        // connection attempt.
        reconnectTask = ctNone;
        // A close by Cancel still stands. Any other close that was waiting for the change is
        // withdrawn, so the wizard stays open for another try.
        if (ZephCloseAction != WCAcancel)
            ZephCloseAction = WCANone;
        setEnabled(true);
        unsetCursor();
        showMessage(wizText("STR_NoAnswerApply",
            "The server did not answer the change of the communication path."));
        return;
    }
    // A program send shows the progress window and not the timed message, so it is cleaned up here
    // instead of in a closing method.
    if (waitingFor == QLatin1String("program")) {
        waitingFor.clear();
        FProgressDialog->Stop();
        sendingProgram = false;
        setEnabled(true);
        showMessage(wizText("STR_NoAnswerSend", "The server did not answer the program send."));
        return;
    }
    // What remains are the link and table waits. Closing their message leads to ConnectMsgClosed
    // or TableDefMsgClosed, which word the failure. CloseCode must have left WaitingForServer by
    // then, because ConnectMsgClosed returns at once on that value.
    CloseCode = 0;
    FTimedMessage->CloseNow();
}

// Starts opening the link and returns before it is open. The task is kept in connectTask; when the
// message closes, ConnectMsgClosed either carries it out through doConnectTask or reports the
// failure in the task's own words. The window stays disabled until then.
void TFormZephWizard::Connect(TConnectTask task)
{
    // Each call counts as a fresh attempt and may again retry once and read the table definitions
    // once. identifyStopped has to put its retry count back after calling this.
    autoRetryConnectCount = 0;
    tableDefsUpdated = false;
    connectTask = task;
    setEnabled(false);
    FTimedMessage->Reset();
    FTimedMessage->minShowTime = 1000;
    FTimedMessage->Buttons = QDialogButtonBox::Cancel;
    // Marks the attempt as unanswered. neighbourSearchEnded tests for it so as not to decide
    // before the link has answered.
    CloseCode = WaitingForServer;
    waitingFor = QStringLiteral("link");
    FTimedMessage->ShowMsg(
        wizText("STR_AttemptingComm", "Attempting to communicate with the datalogger.")
        + QStringLiteral("\r\n") + wizText("STR_PleaseWait", "Please wait . . ."));
    startWait(QStringLiteral("link"));
    // A request that is refused at once ends like a closed connection: code 2 selects that reason
    // in ConnectMsgClosed.
    if (!FStationTools->ConnectToStation(FStationName, true)) {
        CloseCode = 2;
        FTimedMessage->CloseNow();
        return;
    }
    if (TTessaroDevice::IsZorvikLogger(FLgrType))
        startNeighbourSearch();
}

// While the link opens, the port's line is searched for the addresses that answer on it, so that
// a failed link can offer them.
void TFormZephWizard::startNeighbourSearch()
{
    const TNetMapDevice *station = FNetworkMap->GetDevice(FStationName, true);
    if (!station)
        return;
    findNeighborZorvikPort = station->ParentName;
    // The search runs on the port above the station in the network map. The result is kept, so a
    // search that did not start is not waited for when the link answers.
    findingNeighbors = FZVTool->FindZorvikNeighbors(
        findNeighborZorvikPort, FNetMapManipulator->ComPath().ZorvikID, 0);
}

void TFormZephWizard::stopNeighbourSearch()
{
    // The grace time of 0 asks for an immediate end. Clearing the flag makes neighbourSearchEnded
    // ignore whatever the search still reports.
    if (findingNeighbors)
        FZVTool->stopFindingZorvikNeighbors(findNeighborZorvikPort, 0);
    findingNeighbors = false;
}

// Asks which logger answers on a device, either the station or its port. The name is remembered
// only when the request was taken, and identifyStopped accepts an answer for that name alone.
// False means the caller must close the message itself.
bool TFormZephWizard::identify(const QString &device)
{
    identifyingProtocol = FDeviceSettings->identifyLoggerProtocol(device);
    if (identifyingProtocol)
        identifyProtocolDevice = device;
    return identifyingProtocol;
}

// The server's answer to Connect. It is taken only during a link wait, so a late answer after
// Cancel or the time limit changes nothing.
void TFormZephWizard::connectAnswered(const QString &station, int code)
{
    if (station.compare(FStationName, Qt::CaseInsensitive) != 0 || waitingFor != "link")
        return;
    // A cancel outranks the answer: once the user has pressed the button, no later code may
    // replace it.
    if (CloseCode != CancelledByUser)
        CloseCode = code;
    // The search's end decides what follows: at once for an open link, after the line was heard
    // out for a failed one.
    if (findingNeighbors) {
        // True means the search will still report its end, and neighbourSearchEnded then goes on
        // from the code stored above. An open link needs no addresses and allows no grace time; a
        // failed one gives the line a second more.
        if (FZVTool->stopFindingZorvikNeighbors(
                findNeighborZorvikPort, code == 1 ? 0 : NeighbourSearchGraceMs))
            return;
        findingNeighbors = false;
        if (code == 1) {
            FTimedMessage->CloseNow();
            return;
        }
    }
    if (code == 1 || CloseCode == CancelledByUser) {
        FTimedMessage->Close();
        return;
    }
    // Only these two codes, worded later as "unable to communicate" and "not reachable", lead to
    // asking what does answer. The message stays open meanwhile, and identifyStopped closes it.
    if ((code == 3 || code == 1005) && identify(FStationName))
        return;
    FTimedMessage->Close();
}

void TFormZephWizard::manageCommStopped(int code)
{
    // Only codes 2 to 5, while the link is still being opened, end the attempt. Anything else is
    // left to the other handlers.
    if (FConnected || waitingFor != "link" || code < 2 || code > 5)
        return;
    // These codes overlap those of connectAnswered, so 1000 is added to keep them apart: 3 here
    // becomes 1003, "being edited by another client", while a plain 3 means "unable to
    // communicate".
    if (CloseCode != CancelledByUser)
        CloseCode = code + 1000;
    if (findingNeighbors
        && FZVTool->stopFindingZorvikNeighbors(findNeighborZorvikPort, NeighbourSearchGraceMs))
        return;
    findingNeighbors = false;
    // connectAnswered may already have begun an identification for the same failure, so a second
    // one is not started.
    if (code + 1000 == 1005 && !identifyingProtocol && identify(FStationName))
        return;
    FTimedMessage->Close();
}

// Ends the search and picks the next step from CloseCode: close the message, ask the port which
// logger answers, or offer the addresses found. Reports for another port, or after the search was
// given up, are ignored.
void TFormZephWizard::neighbourSearchEnded(const QString &found, const QString &port)
{
    if (!findingNeighbors || port.compare(findNeighborZorvikPort, Qt::CaseInsensitive) != 0)
        return;
    findingNeighbors = false;
    // The link has not answered yet: its answer decides alone.
    if (CloseCode == WaitingForServer)
        return;
    // An open link, a cancel or a failure such as a wrong security code is not helped by another
    // address, so the message simply closes.
    if (CloseCode != 3 && CloseCode != 1005) {
        FTimedMessage->Close();
        return;
    }
    if (found.isEmpty()) {
        // Here the port is asked and not the station. identify stores the port's name, which is
        // the name identifyStopped will then compare with.
        if (!identify(port))
            FTimedMessage->Close();
        return;
    }
    // This code keeps ConnectMsgClosed from showing the failure dialog on top of the list of
    // addresses.
    CloseCode = FoundAddressesShown;
    FTimedMessage->CloseNow();
    FFormZorvikFound->cbZorvik->clear();
    // The addresses come as one text parted by commas: "3, 12" gives the entries "3" and "12",
    // with the blank trimmed off.
    for (const QString &address : found.split(QLatin1Char(',')))
        FFormZorvikFound->cbZorvik->addItem(address.trimmed());
    FFormZorvikFound->cbZorvik->setCurrentIndex(0);
    // Closing the message leads to ConnectMsgClosed, which enables the window, so disabling it
    // comes after. The form is opened with show, which does not block, and zorvikFoundClosed
    // enables the wizard again.
    setEnabled(false);
    FFormZorvikFound->move(frameGeometry().center() - FFormZorvikFound->rect().center());
    FFormZorvikFound->show();
}

void TFormZephWizard::zorvikFoundClosed()
{
    setEnabled(true);
    // Closed without Apply, the form leaves the failure standing, so the dialog that
    // ConnectMsgClosed held back is shown now.
    if (!FFormZorvikFound->ApplyClicked) {
        FCommFailedDialog->Execute(commFailedMsg, FStationName, false);
        return;
    }
    // The value is set without an event, so the control has to be reported to markSet by hand.
    ValueWithoutEvent::setValue(NumEditZorvikID, FFormZorvikFound->cbZorvik->currentText().toInt());
    markSet(NumEditZorvikID);
    // Both members are set before the change is sent, so they are in place when its answer comes.
    // The task that failed is kept for the new attempt; waitExpired drops it again if the change
    // is not answered.
    JumpPage = pgConnectFailed;
    reconnectTask = connectTask;
    ApplyNewConnection();
}

// Compares the logger that answered with the one set up. If they agree, the link is tried once
// more without asking; otherwise the message closes and the user is told what was found.
void TFormZephWizard::identifyStopped(
    const QString &device, quint32 outcome, quint32 protocol, quint32 address, quint32 model)
{
    // The flag is cleared when an identification is stopped, so an answer to one that was given
    // up, or for another device, ends here.
    if (!identifyingProtocol || device.compare(identifyProtocolDevice, Qt::CaseInsensitive) != 0)
        return;
    identifyingProtocol = false;
    QString found;
    bool matches = false;
    const quint32 configured = FDeviceSettings->GetZorvikNodeIdentifier(FStationName);
    const bool packetLogger = TTessaroDevice::IsZorvikLogger(FLgrType);
    // Outcome 1 gives only the protocol, outcome 2 the model as well. With the protocol alone, a
    // match needs a packet logger and an equal address that is not 0; the other protocols do not
    // count as a match.
    if (outcome == 1) {
        switch (protocol) {
        case 1:
            found = wizText("STR_ClassicFound", "a Classic datalogger was found.");
            break;
        case 2:
            found = wizText("STR_TXL1Found", "a TXL1 datalogger was found.");
            break;
        case 3:
            found = wizText("STR_TXL3Found", "a TXL3 datalogger was found.");
            break;
        case 4:
            if (address != 0) {
                found = wizText("STR_ZorvikWithAddr",
                    "a Zorvik datalogger with a Zorvik address of %d was found.")
                            .replace(QStringLiteral("%d"), QString::number(address));
                matches = packetLogger && configured == address;
            } else {
                found = wizText("STR_ZorvikFound", "a Zorvik datalogger was found.");
            }
            break;
        default:
            break;
        }
    } else if (outcome == 2) {
        const QString typeName = TTessaroDevice::GetDeviceTypeName(TDeviceTypeId(model));
        if (protocol == 4 && address != 0) {
            found = wizText("STR_withZorvikAddr", "a %s with a Zorvik address of %d was found.")
                        .replace(QStringLiteral("%s"), typeName)
                        .replace(QStringLiteral("%d"), QString::number(address));
            // With an address both the model and the address must agree: the right model at
            // address 5 is no match when 4 is set up. Without an address the model alone decides.
            matches = TDeviceTypeId(model) == FLgrType && configured == address;
        } else {
            found = wizText("STR_wasFound", "a %s was found.")
                        .replace(QStringLiteral("%s"), typeName);
            matches = TDeviceTypeId(model) == FLgrType;
        }
    }
    if (matches && autoRetryConnectCount <= 0) {
        // Connect sets the count back to 0, so it is saved first and raised afterwards. The first
        // match finds 0, connects and leaves 1; a second match finds 1, fails the test above and
        // is reported. Without this a logger that is found but refuses the link would be tried
        // over and over.
        const int made = autoRetryConnectCount;
        // The waiting message stays for the new attempt.
        CloseCode = WaitingForServer;
        Connect(connectTask);
        autoRetryConnectCount = made + 1;
        return;
    }
    QString message;
    if (outcome == 1 || outcome == 2) {
        message = wizText("STR_AttemptCommWith", "The attempt to communicate with %s failed, but ")
                      .replace(QStringLiteral("%s"), FStationName)
            + QStringLiteral("\r\n") + found;
        // Tells ConnectMsgClosed to leave out its failure dialog, as the message below already
        // explains the result. A cancel keeps its own code.
        if (CloseCode != CancelledByUser)
            CloseCode = OtherLoggerFound;
    }
    FTimedMessage->Close();
    if (!message.isEmpty())
        showMessage(message);
}

// The common end of a link attempt, whether it was answered, cancelled or timed out. It clears the
// wait, sets the link state, and then either goes on with the task or words the failure.
void TFormZephWizard::ConnectMsgClosed()
{
    // The message of an attempt that an automatic retry replaced.
    if (CloseCode == WaitingForServer)
        return;
    // Copied now because doConnectTask may begin another wait, and startWait clears the flag.
    const bool expired = waitTimedOut;
    waitTimer->stop();
    waitingFor.clear();
    // Cancel and the time limit can close the message while an identification is still running. It
    // is stopped here, and with the flag cleared identifyStopped ignores a late report.
    if (identifyingProtocol) {
        FDeviceSettings->StopIdentifyLoggerProtocol(identifyProtocolDevice);
        identifyingProtocol = false;
    }
    setEnabled(true);
    // The link counts as closed unless the code below is 1, so codes without a case are failures
    // too, with an empty reason.
    SetConnected(false);
    QString reason;
    // Codes up to 8 come from connectAnswered; those from 1003 on come from manageCommStopped with
    // 1000 added. After an expired wait the reason chosen here is replaced by the one for no
    // answer.
    switch (CloseCode) {
    case 1:
        SetConnected(true);
        break;
    case 2:
        reason = wizText("STR_ConnectionClosed", "The connection has been closed.");
        break;
    case 3:
        reason = wizText("STR_UnableToCommunicate", "Unable to communicate with the datalogger.");
        break;
    case 4:
        reason = wizText("STR_InvalidSecurity", "Invalid security code.");
        break;
    case 6:
    case 1004:
        reason = wizText("STR_CommDisabled", "Datalogger communication is disabled.");
        break;
    case 7:
        reason = wizText("STR_TransactionStopped", "The transaction was stopped.");
        break;
    case 8:
        reason = wizText("STR_loggerLocked", "The datalogger is currently locked.");
        break;
    case 1003:
        reason
            = wizText("STR_DeviceBeingEdited", "The datalogger is being edited by another client");
        break;
    case 1005:
        reason = wizText("STR_Unreachable", "The datalogger is not reachable.");
        break;
    default:
        break;
    }
    if (expired)
        reason = wizText("STR_NoAnswer", "The server did not answer in time.");
    if (FConnected) {
        // The name is read after each successful attempt. That already fulfils ctGetStationName,
        // which has no case in doConnectTask.
        fetchStationName();
        doConnectTask();
        return;
    }
    // Done before the test for Cancel, so a cancelled attempt is also withdrawn from the server
    // and its search is stopped.
    Disconnect();
    if (CloseCode == CancelledByUser)
        return;
    // Only the communication test has a page for its failure and moves there. The other tasks were
    // started from their own pages, and the user stays where they are.
    switch (connectTask) {
    case ctConnect:
        commFailedMsg
            = wizText("STR_UnableToConnect", "Unable to connect to the datalogger. ") + reason;
        LblConnectFailed->setText(commFailedMsg);
        SetPageControlIndex(pgConnectFailed);
        break;
    case ctCheckClock:
        commFailedMsg = wizText("STR_FailCheckClock", "Failed to check the clock. ") + reason;
        break;
    case ctSetClock:
        commFailedMsg = wizText("STR_FailSetClock", "Failed to set the clock. ") + reason;
        break;
    case ctSendProgram:
        sendingProgram = false;
        commFailedMsg = wizText("STR_FailSendProgram", "Failed to send the program. ") + reason;
        break;
    case ctUpdateTableDefs:
        commFailedMsg
            = wizText("STR_FailUpdateTableDefs", "Failed to update the table definitions. ")
            + reason;
        break;
    default:
        break;
    }
    // The two codes left out have their own windows: the list of addresses or the note about the
    // logger found.
    if (CloseCode != FoundAddressesShown && CloseCode != OtherLoggerFound)
        FCommFailedDialog->Execute(commFailedMsg, FStationName, false);
}

// Gives up the link and whatever runs beside it, the search and the identification. It can be
// called with nothing open; the server is asked only when a station name is set.
void TFormZephWizard::Disconnect()
{
    stopNeighbourSearch();
    if (identifyingProtocol) {
        FDeviceSettings->StopIdentifyLoggerProtocol(identifyProtocolDevice);
        identifyingProtocol = false;
    }
    SetConnected(false);
    if (!FStationName.isEmpty())
        FStationTools->DisconnectFromStation(FStationName);
}

// The one place where the link state changes. Timer, connection clock, buttons and station name
// controls follow it here, so FConnected should not be set on its own.
void TFormZephWizard::SetConnected(bool connected)
{
    FConnected = connected;
    if (connected)
        TimerClock->start(1000);
    else
        TimerClock->stop();
    CheckingClock = false;
    // While the link is open, clockTick asks for the time by itself, so the check button is not
    // needed. The list's type is spelled out because the controls are of different classes.
    for (QWidget *control : std::initializer_list<QWidget *> {RBYesTest, RBNoTest, BtnCheckClock})
        control->setEnabled(!connected);
    FConnectTime = 0;
    LblConnectTime->setText(QStringLiteral("0:00:00"));
    LblConnectTime->setVisible(connected);
    setupStationNameControls();
}

// Table definitions out of date are read once per request: statistics that never come up to
// date (or never arrive) cannot keep the wizard updating.
bool TFormZephWizard::tableDefsOutOfDate() const
{
    // The flag set by updateTableDefs makes this false for the rest of the request. Loggers that
    // are not table based have no definitions to compare.
    if (tableDefsUpdated || !TTessaroDevice::IsTableBased(FLgrType))
        return false;
    const QVariant state = FStatisticTools->GetStatusValue(FStationName, "TableDefsState", false);
    return state.toInt() != 2 && state.toInt() != 4;
}

// Carries out what the link was opened for. It may run twice for one request: for ctCheckClock
// with state 1 the first run updates the definitions, TableDefMsgClosed calls it again,
// tableDefsOutOfDate is now false, and the clock is checked.
void TFormZephWizard::doConnectTask()
{
    switch (connectTask) {
    case ctConnect:
        if (tableDefsOutOfDate())
            updateTableDefs();
        else
            SetPageControlIndex(pgCommTestSucceed);
        break;
    case ctCheckClock:
        tableDefsOutOfDate() ? updateTableDefs() : checkClock();
        break;
    case ctSetClock:
        tableDefsOutOfDate() ? updateTableDefs() : setClock();
        break;
    case ctSendProgram:
        // The program is sent without first reading the table definitions. The file was put into
        // programToSend before the link was opened.
        sendFile(programToSend);
        break;
    case ctUpdateTableDefs:
        updateTableDefs();
        break;
    default:
        break;
    }
}

// Without a link this connects first and is called again from doConnectTask. With one, it starts a
// wait that ends in TableDefMsgClosed.
void TFormZephWizard::updateTableDefs()
{
    if (!FConnected) {
        Connect(ctUpdateTableDefs);
        return;
    }
    // Set before the request goes out, so a failed update counts as well and is not tried again
    // for the same task.
    tableDefsUpdated = true;
    setEnabled(false);
    FTimedMessage->Reset();
    FTimedMessage->minShowTime = 1000;
    // No Cancel is offered here, so the wait ends by the server's answer, by a refused request or
    // by the time limit.
    FTimedMessage->Buttons = QDialogButtonBox::NoButton;
    CloseCode = WaitingForServer;
    startWait(QStringLiteral("tables"));
    FTimedMessage->ShowMsg(
        wizText("STR_UpdatingTableDefs", "Updating table definitions.\r\nPlease wait . . ."));
    if (!FStationTools->UpdateTableDefs(FStationName, 1)) {
        CloseCode = 0;
        FTimedMessage->CloseNow();
    }
}

// Ends a table wait. The codes have their own meaning here: 3 is a wrong security code, whereas
// ConnectMsgClosed reads 3 as no communication.
void TFormZephWizard::TableDefMsgClosed()
{
    const bool expired = waitTimedOut;
    waitTimer->stop();
    waitingFor.clear();
    setEnabled(true);
    QString message;
    switch (CloseCode) {
    case 1:
        message = wizText("STR_TableDefsUpdated", "The table definitions were updated.");
        break;
    case 2:
        message = wizText(
            "STR_TableDefsAlreadyBeingUpdated", "Table definitions are already being updated.");
        break;
    case 3:
        message = wizText("STR_InvalidSecurity", "Invalid security code.");
        break;
    case 4:
        message = wizText("STR_UnableToCommunicate", "Unable to communicate with the datalogger.");
        break;
    case 5:
        message = wizText("STR_CommDisabled", "Datalogger communication is disabled.");
        break;
    default:
        break;
    }
    if (expired)
        message = wizText(
            "STR_NoAnswerTables", "The server did not answer the table definitions update.");
    // If the update was only a step towards another task, its result is not shown and that task
    // goes on, even when the update failed. After the time limit the task is dropped and the user
    // is told.
    if (connectTask == ctUpdateTableDefs || expired)
        showMessage(message);
    else
        doConnectTask();
}

void TFormZephWizard::checkClock()
{
    if (!FConnected) {
        Connect(ctCheckClock);
        return;
    }
    // Remembers that an answer is due, so clockTick does not send a second request on top of it.
    // clockAnswered and SetConnected clear the flag.
    CheckingClock = FStationTools->CheckClock(FStationName);
}

void TFormZephWizard::setClock()
{
    if (!FConnected) {
        Connect(ctSetClock);
        return;
    }
    // The offset is stored before the clock request goes out. The picker allows at most 82,800,000
    // milliseconds either way, so the value fits into 32 bits.
    FDeviceSettings->SetTimeZoneDiff(FStationName, qint32(IntPickClockOffset->getInterval()));
    CheckingClock = FStationTools->SetClock(FStationName);
}

// Receives the answers to both checking and setting. Codes 1 and 2 fill in the two times; codes 3
// to 6 give a message, and any other code ends without one.
void TFormZephWizard::clockAnswered(const QString &station, qint64 logger, int code)
{
    if (station.compare(FStationName, Qt::CaseInsensitive) != 0)
        return;
    CheckingClock = false;
    const QLocale locale;
    switch (code) {
    case 1:
    case 2:
        EditStationTime->setText(
            locale.toString(VmrTimetoDateTime(logger).toLocalTime(), QLocale::ShortFormat));
        // The PC time is taken when the answer arrives, so the two fields can be compared.
        EditPCTime->setText(locale.toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
        return;
    default:
        break;
    }
    QString message;
    if (code == 3)
        message = wizText("STR_CommFailedWith", "Communications failed with %s.")
                      .replace(QStringLiteral("%s"), FStationName);
    else if (code == 4)
        message = wizText("STR_InvalidSecurity", "Invalid security code.");
    else if (code == 5)
        message = wizText("STR_InvalidTransNum", "Invalid transaction number.");
    else if (code == 6)
        message = wizText("STR_CommDisabled", "Datalogger communication is disabled.");
    // Only codes 3 and 6 mean the link is gone. After a wrong security code or transaction number
    // it stays open.
    if (FConnected && (code == 3 || code == 6))
        SetConnected(false);
    if (!message.isEmpty())
        showMessage(message);
}

// Runs once a second while the link is open. On the clock page it asks for the time again as soon
// as the last answer is in, and it counts the connection time on whatever page is shown.
void TFormZephWizard::clockTick()
{
    if (!CheckingClock && activePage() == pgClock)
        CheckingClock = FStationTools->CheckClock(FStationName);
    ++FConnectTime;
    // For 3725 seconds this writes "1:02:05": 3725 / 3600 is 1, 62 minutes leave 2, and 5 seconds
    // remain. Hours are not limited to two digits.
    LblConnectTime->setText(QString::asprintf(
        "%d:%.2d:%.2d", FConnectTime / 3600, (FConnectTime / 60) % 60, FConnectTime % 60));
}

void TFormZephWizard::fetchStationName()
{
    // Only asks; the name arrives in the OnVariableGotten handler. Logger types without the name
    // in their status table are not asked.
    if (TTessaroDevice::hasStatusStationName(FLgrType))
        FDataCollector->GetVariable(
            FStationName, QStringLiteral("Status"), QStringLiteral("StationName"), 1);
}

// Sets the field, button and help text by link state. It is called on each edit and after each
// answer, so it must not raise textEdited itself.
void TFormZephWizard::setupStationNameControls()
{
    const QString reported = QStringLiteral("Station name reported by the datalogger.");
    EditStationName->setEnabled(FConnected);
    if (FConnected) {
        BtnStationName->setText(wizText("STR_Change", "Apply"));
        LblStationNameHelp->setText(
            reported + QStringLiteral(" Enter a new name and press Apply to change it."));
        QPalette palette = EditStationName->palette();
        // Yellow marks a name that differs from the reported one and has not been applied. The
        // local palette hides the method of that name, hence the call through this.
        palette.setColor(QPalette::Base,
            EditStationName->text() != reportedStationName ? QColor(Qt::yellow)
                                                           : this->palette().color(QPalette::Base));
        EditStationName->setPalette(palette);
    } else {
        BtnStationName->setText(wizText("STR_Get", "Get"));
        LblStationNameHelp->setText(reported
            + QStringLiteral(" Press Get to retrieve the program name from the datalogger."));
        // A name read over an earlier link is forgotten, so it is not taken for the current one
        // when the link opens again.
        reportedStationName.clear();
        ValueWithoutEvent::setText(EditStationName, QString());
        EditStationName->setPalette(palette());
    }
}

void TFormZephWizard::stationNameButton()
{
    // One button with two uses: with a link it applies the name, without one it connects, and
    // ConnectMsgClosed then reads the name.
    if (FConnected)
        changeStationName();
    else
        Connect(ctGetStationName);
}

// Asks for confirmation, then writes the name to the logger's status table. Declining puts the
// reported name back into the field.
void TFormZephWizard::changeStationName()
{
    TFormStationNameChange warning(this);
    warning.OnFileControlClick = [this] {
        if (OnFileControlClick)
            OnFileControlClick();
    };
    if (warning.exec() == QDialog::Accepted) {
        try {
            FDataCollector->SetVariable(FStationName, QStringLiteral("Status"),
                QStringLiteral("StationName"), EditStationName->text());
            // Closed until the logger answers, so the text cannot change while OnVariableSet still
            // has to take it as the accepted name. If SetVariable throws, this line is skipped and
            // the field stays open.
            EditStationName->setEnabled(false);
        } catch (const EDataCollectorConvert &error) {
            // The name stays for the user to shorten.
            showMessage(error.message());
        }
    } else {
        ValueWithoutEvent::setText(EditStationName, reportedStationName);
    }
    BtnSendProgram->setFocus();
}

void TFormZephWizard::showCurrentProgram()
{
    QString program = FStationTools->GetCurrentProgram(FStationName);
    // Drops the drive prefix in any case of letters: "CPU:main.prg" is shown as "main.prg".
    program.remove(QStringLiteral("cpu:"), Qt::CaseInsensitive);
    stProgram->setText(program.isEmpty() ? wizText("STR_Unknown", "Unknown") : program);
}

// Lets the user choose a file and confirm the loss of data, then sends it at once or after
// connecting. Nothing is changed until the question is answered with Yes.
void TFormZephWizard::sendProgram()
{
    TVmrOpenDialog open;
    open.SetStationType(FLgrType);
    open.SetShowObj(true);
    open.Title = wizText("STR_ProgramFiles", "Datalogger Program Files");
    // Proposes the program used last for this station. Without a settings file or an entry the
    // name is empty, and the dialog starts in the work folder.
    open.FileName = IniFileLgr ? IniFileLgr->readString("Main", "ProgName", QString()) : QString();
    open.InitialDir = open.FileName.isEmpty() ? FWorkDir : QFileInfo(open.FileName).absolutePath();
    if (!open.Execute(this))
        return;
    const QString file = open.FileName;
    QString question;
    // The ending decides which warning is given, whatever its case. An .obj file is treated as an
    // operating system, which carries risks of its own.
    if (file.endsWith(QStringLiteral(".obj"), Qt::CaseInsensitive)) {
        question = wizText("STR_OBJWarning",
            "The logger will take a few minutes to compile the Operating System.\r\n"
            "This may reset many of your dataloggers settings, resulting in\r\n"
            "communication problems. This may require you to reconfigure your\r\n"
            "communication settings. Turning the logger off during this process\r\n"
            "WILL lead to an unstable state.\r\n"
            "              Do you wish to proceed with sending the file?");
    } else {
        question = (FLgrType == ldiQL60 ? wizText("STR_QL60DataLostWarning",
                        "Data for this station will be lost!\r\n"
                        "All data files on the logger and its memory storage card will be "
                        "deleted.")
                                        : wizText("STR_DataLostWarning",
                                            "Data for this datalogger will be lost."))
            + QStringLiteral("\r\n") + wizText("STR_Proceed", "Are you sure you wish to proceed?");
    }
    if (TMessageBox::warning(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // Set before connecting, so that statisticArrived does not report a failed line in the middle
    // of a send.
    sendingProgram = true;
    if (FConnected) {
        sendFile(file);
    } else {
        // Opening the link takes time and ends in another method, so the choice is kept here until
        // doConnectTask sends it.
        programToSend = file;
        Connect(ctSendProgram);
    }
}

void TFormZephWizard::sendFile(const QString &file)
{
    // The name is stored before the send, so it is proposed again next time even if this send
    // fails.
    if (IniFileLgr)
        IniFileLgr->writeString("Main", "ProgName", file);
    setEnabled(false);
    FProgressDialog->Start();
    startWait(QStringLiteral("program"));
    // A request refused at once is handled like a failure from the server; code 3 is worded as an
    // invalid program name. The window was disabled above, and fileSendFailed enables it again.
    if (!FStationTools->SendProgramToStation(FStationName, file))
        fileSendFailed(3);
}

// Ends a send that could not be carried out. Both the server's event and sendFile come here, and
// the wait is cleared before the message opens, so the limit cannot run out while the user reads
// it.
void TFormZephWizard::fileSendFailed(int code)
{
    waitTimer->stop();
    waitingFor.clear();
    FProgressDialog->Stop();
    QString reason;
    switch (code) {
    case 1:
        reason = wizText("STR_AnotherTransaction", "Another transaction is in progress.");
        break;
    case 3:
    case 4:
        reason = wizText("STR_InvalidProgName", "Invalid program name.");
        break;
    case 5:
        reason = wizText("STR_InvalidPCresources", "Invalid computer resources to send program.");
        break;
    case 6:
        reason = wizText("STR_CommDisabled", "Datalogger communication is disabled.");
        break;
    case 8:
        reason = wizText("STR_NetworkLocked", "The network is locked by another client.");
        break;
    case 9:
        reason = wizText("STR_ProgramSendAborted", "The attempt to send the program was aborted.");
        break;
    default:
        // A code without its own text is shown as a number, so 12 gives "Error code: 12."
        reason = wizText("STR_ErrorCode", "Error code: %d.").replace("%d", QString::number(code));
        break;
    }
    sendingProgram = false;
    setEnabled(true);
    showMessage(wizText("STR_UnableToSendProgram", "Unable to send the program.")
        + QStringLiteral("\r\n") + reason);
}

// Ends a send that the server has answered. Code 0 is success; the codes are numbered differently
// from those in fileSendFailed, so the two lists of texts cannot be shared.
void TFormZephWizard::fileSent(int code)
{
    waitTimer->stop();
    waitingFor.clear();
    FProgressDialog->Stop();
    const QString unable = wizText("STR_UnableToSendProgram", "Unable to send the program.")
        + QStringLiteral("\r\n");
    const QString results = FStationTools->GetCompileResults(FStationName);
    // The compiler's text is added both to a success and to a failed compilation. When there is
    // none, no empty line is left behind.
    const QString withResults = results.isEmpty() ? QString() : QStringLiteral("\r\n") + results;
    QString message;
    switch (code) {
    case 0:
        message = wizText("STR_ProgramSent", "The program was successfully sent to the datalogger.")
            + withResults;
        break;
    case 1:
        message = wizText("STR_ProgramBeingSent", "The program is being sent.");
        break;
    case 2: {
        // The help topic depends on the logger type: the listed types get 296, ldiQL1 gets 293 and
        // the rest 294.
        const int context = QList<int> {7, 8, 44, 52, 54}.contains(FLgrType) ? 296
            : FLgrType == ldiQL1                                             ? 293
                                                                             : 294;
        TMessageBox::Request request;
        request.icon = QMessageBox::Critical;
        request.title = windowTitle();
        request.text
            = wizText("STR_COMPILEDFAILED", "The datalogger could not compile the program.")
            + withResults;
        request.buttons = QMessageBox::Ok | QMessageBox::Help;
        // This code shows its own box because it needs a Help button. The message stays empty, so
        // no second box follows at the end.
        if (TMessageBox::show(this, request) == QMessageBox::Help)
            HelpShowContext(context);
        break;
    }
    case 3:
        message = unable
            + wizText("STR_CommFailedWith", "Communications failed with %s.")
                  .replace("%s", FStationName);
        break;
    case 4:
        message = unable + wizText("STR_InvalidSecurity", "Invalid security code.");
        break;
    case 5:
        message
            = unable + wizText("STR_StorageBufferFull", "The datalogger storage buffer is full.");
        break;
    case 6:
        message = unable + wizText("STR_CommDisabled", "Datalogger communication is disabled.");
        break;
    case 7:
        message = unable
            + wizText("STR_TableDefsUnretrievable",
                "Datalogger table definitions could not be retrieved.");
        break;
    case 8:
        message = wizText("STR_ProgramSendAborted", "The attempt to send the program was aborted.");
        break;
    case 9:
        message = unable + wizText("STR_InvalidProgName", "Invalid program name.");
        break;
    default:
        message = unable
            + wizText("STR_ErrorCode", "Error code: %d.").replace("%d", QString::number(code));
        break;
    }
    // Failed or disabled communication also means the link is gone. The other codes concern the
    // program and leave it open.
    if (code == 3 || code == 6)
        SetConnected(false);
    sendingProgram = false;
    setEnabled(true);
    if (!message.isEmpty())
        showMessage(message);
}

// Uses the same dialog and remembered name as sendProgram, but nothing is sent to the logger, so
// it needs no link, warning or wait.
void TFormZephWizard::associateProgram()
{
    TVmrOpenDialog open;
    open.SetStationType(FLgrType);
    open.Title = wizText("STR_ProgramFiles", "Datalogger Program Files");
    open.FileName = IniFileLgr ? IniFileLgr->readString("Main", "ProgName", QString()) : QString();
    open.InitialDir = open.FileName.isEmpty() ? FWorkDir : QFileInfo(open.FileName).absolutePath();
    if (!open.Execute(this))
        return;
    if (IniFileLgr)
        IniFileLgr->writeString("Main", "ProgName", open.FileName);
    FStationTools->AssociateProgamWithStation(FStationName, open.FileName, false);
}

// The troubleshooting program from the program's own folder, told the station it is to look at;
// one at a time.
void TFormZephWizard::runDiagnostor()
{
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(Diagnostor);
    if (!QFileInfo::exists(program)) {
        showMessage(wizText("STR_NotFound", "%s not found.").replace("%s", Diagnostor));
        return;
    }
    // The process id from the last start is kept in HDiagnostor; while that process lives, a
    // second press does nothing.
    if (stillRunning(HDiagnostor))
        return;
    qint64 pid = 0;
    // The id is taken over only when the start succeeded, so a failed start leaves the old value
    // in place.
    if (QProcess::startDetached(program, {QStringLiteral("/device=") + FStationName},
            QCoreApplication::applicationDirPath(), &pid))
        HDiagnostor = pid;
}

void TFormZephWizard::followStatistics()
{
    // The earlier station is ended by its remembered name, because FStationName may have changed
    // since. An empty monitoredStation means nothing is being monitored.
    if (!monitoredStation.isEmpty())
        FStatisticTools->StopMonitoring(monitoredStation, false);
    monitoredStation.clear();
    if (!FStationName.isEmpty() && FStatisticTools->MonitorStatistics(FStationName, true))
        monitoredStation = FStationName;
}

// The server's "Line State" 3 means the link failed.
void TFormZephWizard::statisticArrived(const QString &station)
{
    if (station.compare(FStationName, Qt::CaseInsensitive) != 0)
        return;
    // Acts only on an open link, so the failure is reported once: SetConnected clears the state
    // that is tested here. During a program send the outcome is left to fileSent and
    // fileSendFailed.
    if (FConnected && !sendingProgram
        && FStatisticTools->GetStatusValue(FStationName, "Line State", false).toInt() == 3) {
        SetConnected(false);
        showMessage(wizText(
            "STR_COMMUNICATIONERROR", "A communication error has occurred with the datalogger."));
    }
}

// Loads the server's schedule into the pages without raising change events, so loading alone does
// not mark a control as set by the user.
void TFormZephWizard::ServerScheduleToGUI()
{
    const TGXDPollSched schedule = FDeviceSettings->GetCollectSchedule(FStationName);
    ValueWithoutEvent::setChecked(ChkBoxSchedule, schedule.pollOn);
    ValueWithoutEvent::setVmrTime(BasePicker, schedule.pollBase);
    ValueWithoutEvent::setInterval(NormalIntervalPicker, schedule.pollInt);
    ValueWithoutEvent::setInterval(PrimaryIntervalPicker, schedule.primPollInt);
    ValueWithoutEvent::setValue(NumEditRetries, schedule.primMaxRetryCnt);
    ValueWithoutEvent::setInterval(SecondaryIntervalPicker, schedule.secPollInt);
    ValueWithoutEvent::setChecked(
        ChkBoxSecondary, FDeviceSettings->GetSecondaryCollectEnabled(FStationName));
    // When an existing station is being changed, the loaded values count as set, so markSet is
    // called for each control by hand.
    if (FTask == cpChange)
        for (QObject *control :
            std::initializer_list<QObject *> {ChkBoxSchedule, BasePicker, NormalIntervalPicker,
                PrimaryIntervalPicker, NumEditRetries, SecondaryIntervalPicker, ChkBoxSecondary})
            markSet(control);
}

// Sends the areas and then the schedule to the server. It does nothing when the wizard runs
// without scheduled collection, so those server settings are left alone.
void TFormZephWizard::ApplySchedule()
{
    if (!FIncludeSchedColl)
        return;
    applyAreas();
    TGXDPollSched schedule;
    schedule.pollOn = ChkBoxSchedule->isChecked();
    schedule.pollBase = BasePicker->GetVmrTime();
    // The interval is bounded before it is narrowed to 32 bits. Without that, 50 days, or
    // 4,320,000,000 milliseconds, would wrap round to 25,032,704, about seven hours; with it the
    // value stops at the limit of about 49.7 days. A negative one becomes 0.
    schedule.pollInt
        = quint32(qBound<qint64>(0, NormalIntervalPicker->getInterval(), MaxScheduleInterval));
    schedule.primPollInt
        = quint32(qBound<qint64>(0, PrimaryIntervalPicker->getInterval(), MaxScheduleInterval));
    schedule.primMaxRetryCnt = quint32(qRound(NumEditRetries->Value()));
    schedule.secPollInt
        = quint32(qBound<qint64>(0, SecondaryIntervalPicker->getInterval(), MaxScheduleInterval));
    FDeviceSettings->SetCollectSchedule(FStationName, schedule, false);
    // The switch for secondary retries is not part of the schedule record, so it is sent
    // separately, just as ServerScheduleToGUI reads it separately.
    FDeviceSettings->SetSecondaryCollectEnabled(FStationName, ChkBoxSecondary->isChecked());
}
