/*
 * Sends a program file to a station picked from a list, in one of two ways. The narrow form hands
 * the program to the station tools, which report progress and a compile outcome; the wide form has
 * the file manager copy the file to the CPU, may erase card data, and then sets the run options.
 * The stage field says which step is under way, and the answers about a station are taken only if
 * both stage and station match, so late ones fall away. A send that has started is reported
 * finished once, through sendEnded, whichever way it ends.
 */
#include "tools/download/DownloadForm.h"

#include "client/files/FileManager.h"
#include "client/station/SendLimit.h"
#include "client/station/StationTools.h"
#include "controls/ActivityDialog.h"
#include "controls/LoginInfo.h"
#include "controls/StringLoader.h"
#include "controls/VmrSecurityDialog.h"
#include "platform/MessageBox.h"
#include "tools/CrlfLines.h"
#include "tools/NamedWidgets.h"
#include "tools/download/FileNameLabel.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Drive names handed to the file manager: programs are sent to the CPU, and data files are erased
// from the card.
const QString Cpu = QStringLiteral("CPU");
const QString Card = QStringLiteral("CRD");
const QString DownloadGroup = QStringLiteral("DownloadForm");
const QString CrLf = QStringLiteral("\r\n");
// showEvent fixes the window at 178 by 250 without the run options and at 426 by 250 with them.
constexpr int NarrowWidth = 178;
constexpr int WideWidth = 426;
constexpr int FormHeight = 250;
// The logger needs a moment after the run options are set before its compile results are read.
constexpr int CompileResultsDelay = 300;
// Reason of a connection the user closed.
constexpr quint32 ManuallyDisconnected = 9;
// This reason opens the login window; the other reasons are told as a server that could not be
// found.
constexpr quint32 LogOnFailed = 10;

// One row ties a result code to the key of its text and to the English default. Two codes may
// share a text, as 6 and 10 do among the file send details.
struct TCodeText
{
    int code;
    const char *key;
    const char *def;
};

const char *const BadFileName = "The program file name was not valid. Please make sure that\rthe "
                                "file extension is appropriate for the current station.";
const char *const CpuIsFull
    = "The datalogger CPU is out of space.  Please delete some files and try again.";
const char *const CommDisabled = "Communications are disabled for this station.";

// The outcomes of a program send, other than 0 and 2, which carry the compile results.
const TCodeText ProgramOutcomes[] = {
    {3, "COMMFAILED", "Communications with the station have failed."},
    {4, "INVALIDSECURITY", "The security code was not recognized by the station."},
    {5, "CPUISFULL", CpuIsFull},
    {6, "COMMDISABLED", CommDisabled},
    {7, "BADTABLEDEFS", "The table definitions for this station are out of date."},
    {8, "PROGFILEABORTED",
        "The attempt to send the program to the station was stopped. The station may be "
        "unresponsive for a short period."},
    {9, "BADFILENAME", BadFileName},
};

// Codes given when a program send is turned down. They are numbered apart from the outcomes above:
// 3 is a missing name here but failed communications there.
const TCodeText ProgramRefusals[] = {
    {1, "SENDFAILED_BUSY", "Cannot send the program file. Another transaction is in progress."},
    {3, "NAMEMISSING", "The program file name was missing."},
    {4, "BADFILENAME", BadFileName},
    {5, "NOLOGGERRESOURCE", "Insufficient station resources."},
    {6, "COMMDISABLED", CommDisabled},
    {8, "NETWORKLOCKED", "Failed to send the program. The network is locked."},
};

// These texts follow a fixed sentence about the failed send, so a code without a row still gives
// the user a message.
const TCodeText FileSendDetails[] = {
    {3, "COMMLINKFAILED", "The communication link with the station failed"},
    {4, "PERMISSIONDENIED", "Permission was denied by the station."},
    {5, "CPUISFULL", CpuIsFull},
    {6, "OPENFAILED",
        "The file name is not valid. It may be too long or\rcontains an invalid character. "
        "Please check the file name and try again."},
    {10, "OPENFAILED",
        "The file name is not valid. It may be too long or\rcontains an invalid character. "
        "Please check the file name and try again."},
    {8, "COMM_DISABLED", "Communications are disabled"},
    {9, "NOFILENAME", "No file name was specified"},
    {11, "STATION_LOCKED", "The station is locked by another client."},
};

// The table's length is deduced from the argument, so rows can be added without changing a count.
// A code with no row gives an empty string, which the program send handlers take as nothing to
// show.
template<std::size_t N>
QString codeText(const TCodeText (&table)[N], int code, const QString &group)
{
    for (const TCodeText &entry : table)
        if (entry.code == code)
            return getStr(QLatin1String(entry.key), group, QLatin1String(entry.def));
    return QString();
}

// Station types for which the choice between keeping and erasing the card data is offered.
bool takesCardOptions(TDeviceTypeId type)
{
    return type == ldiQL85 || type == ldiQL60 || type == ldiQL80 || type == ldiQL95X;
}

// A choice the window greys out was not offered, so it reads as not made whatever it shows.
bool offered(const QAbstractButton *choice)
{
    return choice->isEnabled() && choice->isChecked();
}

} // namespace

// Expects the extension with its dot, in upper or lower case. For ".W95" the lowered text gives
// ldiQL95X with ldiQL95 as a second fitting type, and marks the file as a wiring file. An
// extension outside the chain keeps the defaults, and fillStationList then shows all stations if
// none fits.
TDownloadFileTypes TDownloadFileTypes::forExtension(const QString &extension)
{
    const QString e = extension.toLower();
    TDownloadFileTypes types;
    if (e == QLatin1String(".q60"))
        types.fileType = ldiQL60;
    else if (e == QLatin1String(".q85") || e == QLatin1String(".w85"))
        types.fileType = ldiQL85;
    else if (e == QLatin1String(".q95") || e == QLatin1String(".w95")) {
        types.fileType = ldiQL95X;
        types.extraType = ldiQL95;
    } else if (e == QLatin1String(".q9x"))
        types.fileType = ldiQL95X;
    else if (e == QLatin1String(".q80"))
        types.fileType = ldiQL80;
    else if (e == QLatin1String(".q10"))
        types.fileType = ldiQL1;
    else if (e == QLatin1String(".q40"))
        types.fileType = ldiQL40;
    else if (e == QLatin1String(".dld"))
        types.fileType = TFormDownload::AnyStation;
    types.wiringFile = e == QLatin1String(".w85") || e == QLatin1String(".w95");
    return types;
}

TFormDownload::TFormDownload(QWidget *parent)
    : TVmrForm(parent)
    , ServerConnection(new TServerConnection(this))
    , StationTools(new TStationTools(this))
    , FileManager(new TFileManager(this))
    , SecurityDialog(new TVMRSecurityDialog(this))
    , ActivityDialog(new TActivityDialog(this))
    , lblFileName(named(new TFileNameLabel, "lblFileName"))
    , lblDestination(namedLabel("lblDestination", "Select the Destination"))
    , StationList(named(new QListWidget, "StationList"))
    , RunOptionsPanel(named(new QGroupBox, "RunOptionsPanel"))
    , lblRunOptions(namedLabel("lblRunOptions", "Select the Run Options"))
    , cbRunNow(named(new QCheckBox(QStringLiteral("Run Now")), "cbRunNow"))
    , rbKeepData(
          named(new QRadioButton(QStringLiteral("Do not erase the card data files")), "rbKeepData"))
    , rbEraseData(
          named(new QRadioButton(QStringLiteral("Erase all card data files")), "rbEraseData"))
    , cbRunOnStart(named(new QCheckBox(QStringLiteral("Run On Power-up")), "cbRunOnStart"))
    , cbCompress(named(new QCheckBox(QStringLiteral("Compress File")), "cbCompress"))
    , BtnSend(named(new QPushButton(QStringLiteral("Send")), "BtnSend"))
    , BtnCancel(named(new QPushButton(QStringLiteral("Cancel")), "BtnCancel"))
{
    setObjectName(QStringLiteral("DownloadForm"));
    setWindowTitle(QStringLiteral("Download"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    lblDestination->setBuddy(StationList);
    cbRunNow->setChecked(true);
    rbKeepData->setChecked(true);
    // Send stays off until the server connection is up, since stations and sends both depend on
    // it.
    BtnSend->setEnabled(false);

    // The widgets were made without a parent; the layouts give them the window or the options
    // panel as parent, which then owns them. The two card choices end up under the same panel, and
    // this is what makes them exclude each other.
    auto *stations = new QVBoxLayout;
    stations->addWidget(lblDestination);
    stations->addWidget(StationList, 1);
    auto *optionLayout = new QVBoxLayout(RunOptionsPanel);
    optionLayout->addWidget(lblRunOptions);
    optionLayout->addWidget(cbRunNow);
    auto *card = new QVBoxLayout;
    card->setContentsMargins(20, 0, 0, 0);
    card->addWidget(rbKeepData);
    card->addWidget(rbEraseData);
    optionLayout->addLayout(card);
    optionLayout->addWidget(cbRunOnStart);
    optionLayout->addWidget(cbCompress);
    optionLayout->addStretch();
    auto *top = new QHBoxLayout;
    top->addLayout(stations, 1);
    top->addWidget(RunOptionsPanel);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnSend);
    buttons->addWidget(BtnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblFileName);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);

    ServerConnection->setHost(QStringLiteral("Localhost"));
    ServerConnection->setPort(TServer::DefaultPort);
    ServerConnection->setAutoReconnect(false);
    ServerConnection->setAutoReconnectInterval(30000);
    ServerConnection->setAutoLogin(false);
    ServerConnection->setAutoLoginInterval(15000);
    ServerConnection->setApplicationName(QString());
    ServerConnection->setUsername(QString());
    StationTools->SetMonitorSettings(true);
    StationTools->SetServerConnection(ServerConnection);
    FileManager->SetServerConnection(ServerConnection);
    SecurityDialog->ServerConnection = ServerConnection;
    SecurityDialog->ForceLocalHost = false;
    SecurityDialog->ShowNoSecurityText = false;
    compileResultsTimer.setSingleShot(true);
    compileResultsTimer.setInterval(CompileResultsDelay);
    connect(&compileResultsTimer, &QTimer::timeout, this, &TFormDownload::showCompileResults);
    // The finished signal reaches the window through the event loop, so compressed runs in the
    // window's thread and may show messages.
    connect(&stripping, &QFutureWatcherBase::finished, this, &TFormDownload::compressed);

    // A connection that comes up during a send must not enable the button again.
    ServerConnection->OnConnected = [this](QObject *) { BtnSend->setEnabled(stage == stIdle); };
    ServerConnection->OnConnectionFailed
        = [this](QObject *, quint32 reason, const QString &) { connectionFailed(reason); };
    ServerConnection->OnConnectionClosed
        = [this](QObject *, quint32 reason, const QString &) { connectionClosed(reason); };
    // A new map does two jobs: it refreshes a visible list, and it retries a file send that was
    // waiting for its station.
    StationTools->OnMapChanged = [this](QObject *, int) {
        if (isVisible())
            fillStationList();
        if (stage == stAwaitingMap)
            startFileSend();
    };
    StationTools->OnSendingUpdate = [this](QObject *, const QString &station, int sent, int total) {
        sendingUpdate(station, sent, total);
    };
    StationTools->OnFileSent
        = [this](QObject *, const QString &station, int code) { programSent(station, code); };
    StationTools->OnFileSendFailed
        = [this](QObject *, const QString &station, int code) { programRefused(station, code); };
    // Only the file-open error gets the path added, giving the error text, a colon and the file
    // name.
    StationTools->OnError = [this](QObject *, int code, const QString &error) {
        sendError(code == TStationTools::ecFileOpenError ? error + QStringLiteral(": ") + FFileName
                                                         : error);
    };
    FileManager->OnFileSent
        = [this](QObject *, const QString &station, int code, int) { fileSent(station, code); };
    FileManager->OnFilesUpdated
        = [this](QObject *, const QString &station, int) { filesUpdated(station); };
    FileManager->OnFileDeleted = [this](QObject *, const QString &station, const QString &arguments,
                                     int code) { cardFileDeleted(station, arguments, code); };
    FileManager->OnAttributesChanged = [this](QObject *, const QString &station, const QString &,
                                           int code) { runOptionsSet(station, code); };
    FileManager->OnError = [this](QObject *, int, const QString &error) { sendError(error); };
    // The file manager's own map is the one the waiting send needs, so its change starts a retry
    // too.
    FileManager->OnMapChanged = [this](QObject *) {
        if (stage == stAwaitingMap)
            startFileSend();
    };
    connect(cbRunNow, &QCheckBox::toggled, this, &TFormDownload::enableRunOptions);
    connect(BtnSend, &QPushButton::clicked, this, &TFormDownload::Send);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ActivityDialog, &TActivityDialog::OnCancel, this, &TFormDownload::activityCancelled);
    fillForm(this);
}

// The timer is stopped and a send still under way is reported while the window's members exist.
// After that both tools are taken off the connection, before the child objects are destroyed.
TFormDownload::~TFormDownload()
{
    compileResultsTimer.stop();
    sendEnded();
    StationTools->SetServerConnection(nullptr);
    FileManager->SetServerConnection(nullptr);
}

QString TFormDownload::text(const char *key, const char *def) const
{
    return getStr(QLatin1String(key), DownloadGroup, QLatin1String(def));
}

void TFormDownload::message(const QString &text)
{
    TMessageBox::messageBox(this, text, windowTitle(), TMessageBox::MB_OK);
}

// The list's current row alone is no choice: it follows the keyboard focus.
QString TFormDownload::selectedStation() const
{
    const QList<QListWidgetItem *> selected = StationList->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

// Names that differ only in case count as the same station, so "north" answers a send to "North".
bool TFormDownload::isCurrent(const QString &station) const
{
    return station.compare(currStation, Qt::CaseInsensitive) == 0;
}

void TFormDownload::SetLoginFileName(const QString &name)
{
    // An empty name is stored but leaves the login data and the host as they are.
    LoginFileName = name;
    if (name.isEmpty())
        return;
    SecurityDialog->setLoginFilename(name);
    SecurityDialog->loadLoginInfo();
    ServerConnection->setHost(QStringLiteral("localhost"));
}

// The file manager's way and the run options belong to the wide form. With ShowRunOpts set,
// "prog.q85" is wide, while "prog.DLD" stays narrow.
bool TFormDownload::isWide() const
{
    return ShowRunOpts && fileExt.compare(QLatin1String(".dld"), Qt::CaseInsensitive) != 0;
}

void TFormDownload::Execute(const QString &path)
{
    if (ServerConnection->GetConnectionStatus() != scConnected)
        ServerConnection->Connect();
    // A connection that is already up gives no new OnConnected, so the button has to be set here
    // as well.
    BtnSend->setEnabled(ServerConnection->GetConnectionStatus() == scConnected);
    FFileName = path;
    const QString name = QFileInfo(path).fileName();
    // Only the last dot counts: "site.v2.q85" gives ".q85", and a name without a dot gives an
    // empty extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    fileExt = dot < 0 ? QString() : name.mid(dot);
    // The types must be known before the boxes are set: a change of cbRunNow calls
    // enableRunOptions, which reads them.
    types = TDownloadFileTypes::forExtension(fileExt);
    fileSize = 1;
    cbRunOnStart->setChecked(RunOnStart);
    cbRunNow->setChecked(RunNow);
    cbCompress->setChecked(Compress);
    // Both calls are needed. Qt does not let the checked button of an exclusive pair be unchecked
    // directly, so with EraseData set the first call changes nothing, and the second moves the
    // mark.
    rbKeepData->setChecked(!EraseData);
    rbEraseData->setChecked(EraseData);
    show();
}

void TFormDownload::showEvent(QShowEvent *event)
{
    // Set again by sendProgram or sendFile once it is known whether the send will have compile
    // results.
    FShowCompileResults = false;
    setWindowTitle(text("CAPTION", "Download ") + QFileInfo(FFileName).fileName());
    lblFileName->SetFileName(QFileInfo(FFileName).fileName());
    RunOptionsPanel->setVisible(isWide());
    setFixedSize(isWide() ? WideWidth : NarrowWidth, FormHeight);
    TVmrForm::showEvent(event);
    // The list is filled on each showing because done empties it.
    fillStationList();
}

void TFormDownload::fillStationList()
{
    const QStringList all = crlfLines(StationTools->Stations());
    QStringList fitting;
    for (const QString &station : all) {
        // A station fits if the file takes any station or if its type is one of the file's one or
        // two types. The test against ldiNull keeps an unset second type from matching a station
        // whose type reads as ldiNull.
        const TDeviceTypeId type = StationTools->GetStationType(station);
        if (types.fileType == AnyStation || type == types.fileType
            || (types.extraType != ldiNull && type == types.extraType))
            fitting.append(station);
    }
    // When no station fits the file, the user chooses from all of them rather than facing an empty
    // list.
    if (fitting.isEmpty())
        fitting = all;
    // A new map keeps the user's choice while that station is still there.
    const QString chosen = selectedStation().isEmpty() ? TargetStation : selectedStation();
    // The choice was read above because clearing the list drops the selection.
    StationList->clear();
    StationList->addItems(fitting);
    // A single station is selected at once. Among several, the earlier choice or the target
    // station is selected if it is listed; otherwise indexOf gives -1 and no row is current.
    if (fitting.size() < 2)
        StationList->setCurrentRow(0);
    else if (!chosen.isEmpty())
        StationList->setCurrentRow(int(fitting.indexOf(chosen)));
    lblDestination->setText(fitting.size() == 1 ? text("SELECTEDLGR", "Selected datalogger")
                                                : text("SELECTDEST", "Select the destination"));
    enableRunOptions();
}

void TFormDownload::enableRunOptions()
{
    // A wiring file is no program to run, so its run options are greyed out, and offered then
    // reads them as not made.
    if (types.wiringFile) {
        for (QWidget *option :
            std::initializer_list<QWidget *> {cbRunNow, rbKeepData, rbEraseData, cbRunOnStart})
            option->setEnabled(false);
        return;
    }
    // What is offered depends on the file's types, not on the station picked. A ".q10" file offers
    // neither run option, and the card choices need both a card type and Run Now, so clearing Run
    // Now greys them out at once.
    cbRunNow->setEnabled(types.fileType != ldiQL1);
    cbRunOnStart->setEnabled(cbRunNow->isEnabled());
    const bool card = cbRunNow->isChecked() && takesCardOptions(types.fileType);
    rbKeepData->setEnabled(card);
    rbEraseData->setEnabled(card);
}

void TFormDownload::compress()
{
    // The copy would be made in vain, and the copier reads no more than the server takes.
    if (const QString refusal = SendLimit::refusal(QFileInfo(FFileName).size());
        !refusal.isEmpty()) {
        message(refusal);
        finish();
        return;
    }
    // While this stage lasts, Send ignores clicks. Closing the window sets it back to idle, and
    // compressed then drops the result.
    stage = stCompressing;
    BtnSend->setEnabled(false);
    // The worker gets a copy of the path and returns the stripper by value, so it touches nothing
    // of the window and can finish after the window has closed.
    stripping.setFuture(QtConcurrent::run([path = FFileName] {
        TProgramStripper stripper;
        stripper.stripFile(path);
        return stripper;
    }));
}

void TFormDownload::compressed()
{
    // The window was closed meanwhile: nothing is sent.
    if (stage != stCompressing)
        return;
    const TProgramStripper stripper = stripping.result();
    if (!stripper.error.isEmpty()) {
        message(stripper.error);
        finish();
        return;
    }
    // From here on the stripped copy is the file: it is measured, sent, named in the run options
    // request and reported to the owner.
    FFileName = stripper.strippedFile;
    TMessageBox::messageBox(this,
        text("SIZEBEFORE", "File size before stripping: ") + QString::number(stripper.sizeBefore)
            + CrLf + text("SIZEAFTER", "File size after stripping: ")
            + QString::number(stripper.sizeAfter) + CrLf + text("REDUCTION", "Size reduced by: ")
            + QLocale::system().toString(
                TProgramStripper::reduction(stripper.sizeBefore, stripper.sizeAfter), 'g', 15)
            + QLatin1Char('%'),
        windowTitle(), TMessageBox::MB_OK | TMessageBox::MB_ICONASTERISK);
    // Nor when it was closed while the sizes showed.
    if (stage == stCompressing)
        sendChosen();
}

void TFormDownload::Send()
{
    if (stage != stIdle)
        return;
    // The boxes are copied into the fields so that the owner can read the user's choices through
    // TDownloadDialog's getters. EraseData counts only if the choice was offered.
    RunOnStart = cbRunOnStart->isChecked();
    RunNow = cbRunNow->isChecked();
    Compress = cbCompress->isChecked();
    EraseData = offered(rbEraseData);
    if (selectedStation().isEmpty()) {
        message(text("NOSELECTION", "Please select the datalogger to send the file to."));
        return;
    }
    currStation = selectedStation();
    stationType = StationTools->GetStationType(currStation);
    // A station that has no type any more is treated as gone from the map.
    if (stationType == ldiNull) {
        stationGone();
        return;
    }
    // The flags describe a single send and must be cleared before it begins; a leftover
    // sendFinished would keep sendEnded from reporting this one.
    sendStarted = false;
    sendFinished = false;
    sendSucceeded = false;
    handedOver = false;
    if (Compress)
        compress();
    else
        sendChosen();
}

void TFormDownload::sendChosen()
{
    const QFileInfo local(FFileName);
    // A missing file counts as 0 bytes, and a size beyond 32 bits is capped: 5368709120 bytes
    // become 4294967295. The value only feeds the progress display of a file send.
    fileSize = local.exists() ? quint32(qMin<qint64>(local.size(), 0xffffffff)) : 0;
    // -1 stands for no run options at all; filesUpdated then finishes as soon as the file is
    // listed.
    RunOptions = -1;
    // An ldiQL1 station takes the program way even from the wide form.
    if (!isWide() || stationType == ldiQL1)
        sendProgram();
    else
        sendFile();
    // A send refused at once has been reported and has closed the window.
    if (stage == stIdle)
        return;
    BtnSend->setEnabled(false);
    // Set only after the check above, so a send refused at once reports neither a start nor a
    // finish. The owner hears of the start before the activity window opens and begins its wait.
    sendStarted = true;
    if (OnSendStart)
        OnSendStart();
    ActivityDialog->Execute(text("FILESEND", "Sending File"),
        text("SEND_FILE", "Sending the file to the station"), true, true, true, true);
}

void TFormDownload::sendProgram()
{
    // The stage is set before the call so that an answer given during it is not dropped by the
    // handlers' stage check.
    stage = stProgram;
    FShowCompileResults = true;
    if (StationTools->SendProgramToStation(currStation, FFileName))
        return;
    stage = stIdle;
    message(text("NOFILE", "The file does not exist: ") + FFileName);
    finish();
}

void TFormDownload::sendFile()
{
    const bool runOnStart = offered(cbRunOnStart);
    // The options become one number. With Run Now, erasing gives 13 with Run On Power-up and 14
    // without, and keeping gives 1 and 10. Power-up alone gives 2, and neither leaves -1.
    if (offered(cbRunNow))
        RunOptions = EraseData ? (runOnStart ? 13 : 14) : (runOnStart ? 1 : 10);
    else if (runOnStart)
        RunOptions = 2;
    // These loggers leave their card to the sender: the window erases its data files itself.
    eraseCard = (stationType == ldiQL85 || stationType == ldiQL95X)
        && (RunOptions == 13 || RunOptions == 14);
    // The erasing numbers turn into their keeping counterparts, since the window deletes the files
    // itself. An ldiQL85 station with all three choices goes from 13 to 1, while an ldiQL80
    // station keeps 13.
    if (eraseCard)
        RunOptions = RunOptions == 13 ? 1 : 10;
    // Only the options that run the program now lead to compile results; 2 and -1 do not.
    FShowCompileResults
        = RunOptions == 1 || RunOptions == 10 || RunOptions == 13 || RunOptions == 14;
    failedDeletes.clear();
    pendingDeletes = 0;
    startFileSend();
}

// The list shows the stations of the station tools, but the file manager sends, and each has a
// map of its own: a station that has just come into the network may not be in the file manager's
// yet. The send waits for it while the station tools still list the station; a station that has
// left the map ends it.
void TFormDownload::startFileSend()
{
    // Set before the call, because an error reported inside SendFile ends the send through
    // sendError. The stage is then already idle, and the second test keeps that from being taken
    // for a missing station.
    stage = stFile;
    if (FileManager->SendFile(currStation, Cpu, FFileName) || stage == stIdle)
        return;
    if (TFileManager::KeepsFilesOf(StationTools->GetStationType(currStation))) {
        stage = stAwaitingMap;
        return;
    }
    stage = stIdle;
    // A send that had been waiting for the map has its activity window open and its start
    // reported, so both are brought to an end before the user may choose again.
    if (sendStarted) {
        sendEnded();
        BtnSend->setEnabled(true);
    }
    stationGone();
}

// The station left the map after the list was filled: the user may choose another.
void TFormDownload::stationGone()
{
    message(text("NOSTATION", "The station is not in the network map: ") + currStation);
    fillStationList();
}

// Closes the activity window and tells the owner, at most once for each started send. Repeated
// calls do no harm, so every way out may call it. sendSucceeded has to be set beforehand, as it is
// handed on here.
void TFormDownload::sendEnded()
{
    if (ActivityDialog->GetVisible())
        ActivityDialog->CloseSelf();
    if (!sendStarted || sendFinished)
        return;
    sendFinished = true;
    if (OnSendFinished)
        OnSendFinished(currStation, stationType, FFileName, sendSucceeded);
}

void TFormDownload::finish()
{
    // The order matters: the end is reported first, and the stage is idle before close, so that
    // done does not cancel a send that is already over.
    sendEnded();
    stage = stIdle;
    close();
}

// A program send cannot be stopped once it is under way: Cancel only stops watching it, and
// the send is reported finished when its outcome arrives. A file send is cancelled.
void TFormDownload::activityCancelled()
{
    if (stage != stProgram)
        close();
}

// Cancel, the window's close and Escape all end here.
void TFormDownload::done(int result)
{
    // Nothing has been sent yet, so there is nothing to cancel or report; the idle stage alone
    // tells compressed to stop.
    if (stage == stCompressing)
        stage = stIdle;
    // The file manager's stages are cancelled and reported. A program send keeps its stage, so
    // that programSent can still take the outcome while the window is hidden.
    if (stage != stIdle && stage != stProgram) {
        FileManager->CancelSend(currStation);
        sendEnded();
        stage = stIdle;
    }
    StationList->clear();
    FShowCompileResults = false;
    // Without this, results waiting for their delay would pop up after the window had closed.
    compileResultsTimer.stop();
    if (ActivityDialog->GetVisible())
        ActivityDialog->CloseSelf();
    TVmrForm::done(result);
}

void TFormDownload::connectionFailed(quint32 reason)
{
    BtnSend->setEnabled(false);
    // A hidden window keeps quiet about a failed connection and only leaves Send disabled.
    if (!isVisible())
        return;
    if (reason == LogOnFailed)
        SecurityDialog->Execute(true);
    else
        message(text("NOSERVER",
            "Unable to find the communication server. Please make sure\rthat a server is running "
            "on this machine and try again."));
}

void TFormDownload::connectionClosed(quint32 reason)
{
    BtnSend->setEnabled(false);
    // Nothing is said when the user closed the connection, or when the window is hidden with no
    // send under way. A hidden window that still follows a program send does report the loss.
    if (reason == ManuallyDisconnected || (!isVisible() && stage == stIdle))
        return;
    QString lost = text("SVRCONNLOST", "Lost connection with the communications server.");
    // The server may have the program and go on with the station: nobody knows how it ended.
    if (stage != stIdle && handedOver)
        lost += CrLf
            + text("OUTCOMEUNKNOWN",
                "The program may have reached the datalogger. Check the program it runs once the "
                "connection is back.");
    message(lost);
    finish();
}

void TFormDownload::sendingUpdate(const QString &station, int sent, int total)
{
    if (stage != stProgram || !isCurrent(station))
        return;
    ActivityDialog->UpdateProgress(
        sent, total, text("BYTESTRANSFERED", " bytes have been transferred"));
    // With 4096 of 10240 bytes sent, only the progress moves. At 10240 the server has the whole
    // program, so the display turns to compiling, and a lost connection is from now on told with
    // an unknown outcome.
    if (sent < total)
        return;
    handedOver = true;
    showCompiling();
    ActivityDialog->SetProgressText(text("FILESENT", "The file has been sent to ") + station);
}

void TFormDownload::showCompiling()
{
    ActivityDialog->SetTitle(text("COMPILING", "Compiling Program"));
    ActivityDialog->SetActionText(currStation + text("ISCOMPILING", " is compiling the program"));
}

void TFormDownload::programSent(const QString &station, int code)
{
    if (stage != stProgram || !isCurrent(station))
        return;
    // Taken before sendEnded, which passes it to the owner. The owner is told and the activity
    // window closed before the message box waits for the user.
    sendSucceeded = code == 0;
    sendEnded();
    const QString results = StationTools->GetCompileResults(currStation);
    const QString resources = QStringLiteral("ResourceStrings");
    QString outcome;
    // Code 0 shows the success text with any compile results below it. Code 2 shows the results
    // under a failure text, or says that the program could not be compiled when there are none.
    // Other codes take their text from the table, and one without a row shows nothing.
    if (code == 0) {
        outcome = getStr(QStringLiteral("PROGRAMSENT"), resources,
                      QStringLiteral("The program file has been sent to the datalogger"))
            + QLatin1Char('.');
        if (!results.isEmpty())
            outcome += CrLf + results;
    } else if (code == 2) {
        outcome = results.isEmpty()
            ? getStr(QStringLiteral("COMPILEDFAILED"), resources,
                QStringLiteral("The station could not compile the program file."))
            : getStr(QStringLiteral("PROGRAMSENDFAILED"), resources,
                  QStringLiteral("The attempt to send the program file to the station has failed."))
                + CrLf + results;
    } else {
        outcome = codeText(ProgramOutcomes, code, resources);
    }
    if (!outcome.isEmpty())
        message(outcome);
    finish();
}

void TFormDownload::programRefused(const QString &station, int code)
{
    if (stage != stProgram || !isCurrent(station))
        return;
    // sendSucceeded is still false from Send, so the owner hears of a refusal as a failed send.
    sendEnded();
    const QString refusal = codeText(ProgramRefusals, code, DownloadGroup);
    if (!refusal.isEmpty())
        message(refusal);
    finish();
}

void TFormDownload::fileSent(const QString &station, int code)
{
    if (stage != stFile || !isCurrent(station))
        return;
    // These codes are no end: the progress is shown as full and the stage stays, because another
    // answer settles the send.
    if (code == 2 || code == 7) {
        handedOver = true;
        ActivityDialog->UpdateProgress(
            fileSize, fileSize, text("BYTESTRANSFERED", " bytes have been transferred"));
        return;
    }
    // The file is on the logger; the files list that follows says so.
    if (code == 1) {
        // Run options wait for this stage, in which filesUpdated accepts the next list for the
        // station.
        stage = stFileListed;
        return;
    }
    // Any other code is a failure. Code 4, for example, shows the fixed sentence followed by
    // "Permission was denied by the station."
    sendEnded();
    message(text("SENDFAILED", "Attempt to send the file to the station has failed. ")
        + codeText(FileSendDetails, code, DownloadGroup));
    finish();
}

void TFormDownload::filesUpdated(const QString &station)
{
    if (stage != stFileListed || !isCurrent(station))
        return;
    // Without run options, or with a wiring file, the send has succeeded once the file is listed.
    if (RunOptions == -1 || types.wiringFile) {
        sendSucceeded = true;
        finish();
        return;
    }
    // The card is erased only once the new program is on the logger: a send that fails loses
    // no data.
    if (eraseCard)
        for (const QString &name : crlfLines(FileManager->GetFileList(currStation, Card)))
            if (name.contains(QLatin1String(".dat"), Qt::CaseInsensitive)
                && FileManager->DeleteFile(currStation, Card, name))
                ++pendingDeletes;
    // Only deletions that the file manager accepted are counted. Names match with ".dat" anywhere
    // and in any case, so "LOG.DAT" counts. With no deletion to wait for, the run options follow
    // at once.
    if (pendingDeletes > 0)
        stage = stErasing;
    else
        setRunOptions();
}

void TFormDownload::cardFileDeleted(const QString &station, const QString &arguments, int code)
{
    if (stage != stErasing || !isCurrent(station))
        return;
    // Codes above 1 are failures. The name is what follows the first colon: "CRD:log.dat" has it
    // at 3, so the text from 4 on gives "log.dat". Without a colon, -1 + 1 keeps the whole text.
    if (code > 1)
        failedDeletes.append(arguments.mid(arguments.indexOf(QLatin1Char(':')) + 1));
    // Three deletions count down 3, 2, 1, 0, and only the last answer goes on from here.
    if (--pendingDeletes > 0)
        return;
    // Files that could not be deleted are named to the user but do not stop the program from
    // getting its run options.
    if (!failedDeletes.isEmpty())
        message(text("CARDDELETEFAILED", "These card data files could not be deleted: ")
            + failedDeletes.join(QLatin1String(", ")));
    setRunOptions();
}

void TFormDownload::setRunOptions()
{
    stage = stRunOptions;
    // Names the file by its bare name on the CPU. RunOptions cannot be -1 here, since filesUpdated
    // has finished such a send, so the conversion to unsigned keeps its value.
    FileManager->ChangeFileAttribute(
        currStation, Cpu, QFileInfo(FFileName).fileName(), quint32(RunOptions));
    showCompiling();
}

void TFormDownload::runOptionsSet(const QString &station, int code)
{
    if (stage != stRunOptions || !isCurrent(station))
        return;
    // The end is reported now, before the compile results are read; the finish that follows later
    // does not report it again.
    sendSucceeded = code == 1;
    sendEnded();
    // The logger would not run the program: its compile results would tell of an older one.
    if (code > 1) {
        message(text("RUNOPTIONSFAILED", "The run options could not be set on the station."));
        finish();
        return;
    }
    // Run On Power-up alone does not run the program now, so there are no results to wait for.
    if (!FShowCompileResults) {
        finish();
        return;
    }
    // The window stays open in this stage for the 300 milliseconds of the timer. The station is
    // stored because the timer's signal carries no name.
    stage = stResults;
    compileResultsStation = station;
    compileResultsTimer.start();
}

void TFormDownload::showCompileResults()
{
    const QString results = StationTools->GetCompileResults(compileResultsStation);
    // Empty results show no message, but the window closes either way.
    if (!results.isEmpty())
        message(
            CompileResultsCaption ? QStringLiteral("Compile Results") + CrLf + results : results);
    finish();
}

void TFormDownload::sendError(const QString &error)
{
    // Remembered up front because sendEnded calls the owner and the message waits for the user,
    // and the stage may change meanwhile. An error outside a send is shown and leaves the window
    // open.
    const bool sending = stage != stIdle;
    if (sending)
        sendEnded();
    message(error);
    if (sending)
        finish();
}
