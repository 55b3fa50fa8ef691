/*
 * Generates the datalogger program for the open program, reports the outcome on a page of tabs,
 * sends the result to a station and then removes that station's other CPU files. ShowResults
 * starts a run; Generate chooses the messages, and a result of 0 brings the send button and, if
 * asked for, the send offer. From there callbacks drive the work: the download dialog reports the
 * start and end of a send, and each answer of the file manager moves the clean-up one step on. The
 * flags m_generating, m_sending and m_cleaning together make Busy, which blocks a new send.
 */
#include "generator-ui/results/DLDForm.h"

#include "client/files/FileManager.h"
#include "controls/Help.h"
#include "controls/LabelTextBox.h"
#include "controls/VmrAppInfo.h"
#include "messaging/ipc/VmrSocketIPCClient.h"
#include "messaging/server/ServerConnection.h"
#include "messaging/wire/VmrMsg.h"
#include "model/Kzmisc.h"
#include "model/Kzmsg.h"
#include "model/devices/Datalogger.h"
#include "model/generate/GeneratedFiles.h"
#include "model/generate/TarbasicCodeGenerator.h"
#include "model/program/Program.h"
#include "model/scriptapi/KzSession.h"
#include "model/scriptapi/KzWindow.h"
#include "model/scriptapi/Kzscript.h"
#include "platform/FileWrites.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/Windows1252.h"
#include "tools/download/DownloadDialog.h"
#include "tools/download/DownloadForm.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString CrLf = QStringLiteral("\r\n");
const QString Cpu = QStringLiteral("CPU");
// Lies in the user data folder. Generate tests for it and removes it, and ShowCompileResults reads
// it in between.
const QString ResultFileName = QStringLiteral("tarbasic.tmp");
const QString ProgramKey = QStringLiteral("SOFTWARE\\Velmorr\\Orvane");
// Headings start at 2 and the text under them at 10, so body lines stand indented below their
// heading.
constexpr int HeadingLeft = 2;
constexpr int TextLeft = 10;
// Help topics: the first two belong to script results 19 and 21, the third to the send question in
// OfferSend.
constexpr int HelpNoSensorScript = 313;
constexpr int HelpSensorScript = 314;
constexpr int HelpOfferSend = 15;
// The file-control command that clears the power-up mark.
constexpr quint32 ClearPowerUp = 2;

const QColor Red(Qt::red);
const QColor Blue(Qt::blue);
const QColor Black(Qt::black);

// Builds the text box that fills one tab. It runs from the constructor's initializer list, so the
// tab passed in must already be constructed. The custom context menu policy is what makes the box
// emit the signal that the copy menu is connected to.
TLabelTextBox *textBox(QWidget *tab, const char *name)
{
    auto *box = new TLabelTextBox(tab);
    box->setObjectName(QLatin1String(name));
    box->SetTextLeft(HeadingLeft);
    box->SetTextTop(2);
    box->SetTextVertSpacing(2);
    box->setContextMenuPolicy(Qt::CustomContextMenu);
    (new QVBoxLayout(tab))->addWidget(box);
    return box;
}

// Station names are compared without regard to case. The file manager's callbacks use this to
// ignore notices about stations other than the one just sent to.
bool isCleanedStation(const QString &station, const QString &target)
{
    return station.compare(target, Qt::CaseInsensitive) == 0;
}

} // namespace

// Builds the page, then wires the download dialog and the file manager to it. The IPC client may
// be null: the connection then falls back to the local host and port 6789, and ForwardToMain sends
// nothing.
TDLDForm::TDLDForm(TKzSession &session, TVmrSocketIPCClient *ipcClient, QWidget *parent)
    : QWidget(parent)
    , PageControl(new QTabWidget(this))
    , tsResults(new QWidget)
    , tsSummary(new QWidget)
    , tsCode(new QWidget)
    , ltbResults(textBox(tsResults, "ltbResults"))
    , ltbSummary(textBox(tsSummary, "ltbSummary"))
    , ltbCode(textBox(tsCode, "ltbCode"))
    , BtnPrint(new QPushButton(QStringLiteral("Print"), this))
    , DownloadDialog(new TDownloadDialog(this))
    , ServerConnection(new TServerConnection(this))
    , FileManager(new TFileManager(this))
    , m_session(session)
    , m_ipcClient(ipcClient)
{
    setObjectName(QStringLiteral("DLDForm"));
    PageControl->setObjectName(QStringLiteral("PageControl"));
    BtnPrint->setObjectName(QStringLiteral("BtnPrint"));
    PageControl->addTab(tsResults, QStringLiteral("Results"));
    PageControl->addTab(tsSummary, QStringLiteral("Summary"));
    PageControl->addTab(tsCode, QStringLiteral("Advanced"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl, 1);
    layout->addWidget(BtnPrint, 0, Qt::AlignRight);

    // One menu serves each box. It is modal and lives on the stack, so the chosen action is
    // compared before the menu goes out of scope; dismissing it yields null, which matches
    // nothing.
    for (TLabelTextBox *box : {ltbResults, ltbSummary, ltbCode}) {
        connect(box, &QWidget::customContextMenuRequested, box, [box](const QPoint &at) {
            QMenu menu;
            QAction *copy = menu.addAction(QStringLiteral("Copy to Clipboard"));
            if (menu.exec(box->mapToGlobal(at)) == copy)
                QGuiApplication::clipboard()->setText(box->getText());
        });
    }
    // Moves the keyboard focus into the text box of the tab just opened, so that keys act on the
    // text and not on the tab bar.
    connect(PageControl, &QTabWidget::currentChanged, this, [this] {
        if (QWidget *tab = PageControl->currentWidget())
            if (auto *box = tab->findChild<TLabelTextBox *>())
                box->setFocus();
    });
    connect(BtnPrint, &QPushButton::clicked, this, &TDLDForm::PrintSelection);

    DownloadDialog->SetRunNow(true);
    DownloadDialog->SetRunOnStart(false);
    DownloadDialog->SetEraseData(false);
    DownloadDialog->SetCompress(false);
    DownloadDialog->CompileResultsCaption = true;
    // These callbacks carry the send's state: the start raises m_sending, and the outcome lowers
    // it and may begin the clean-up. They capture this, so the destructor has to clear them.
    DownloadDialog->OnSendStart = [this](QObject *) { DownloadDialogSendStart(); };
    DownloadDialog->OnSendOutcome
        = [this](QObject *, const QString &station, TDeviceTypeId type, const QString &path,
              bool succeeded) { DownloadDialogSendEnded(station, type, path, succeeded); };

    // This is the generator's first connection component, so its settings are the connection's:
    // the server the main application hosts, at the port its map publishes (6789 without one).
    ServerConnection->setHost(ipcClient ? ipcClient->HostIp() : QStringLiteral("Localhost"));
    ServerConnection->setPort(ipcClient ? int(ipcClient->HostPort()) : 6789);
    ServerConnection->setUsername(QStringLiteral("Zaver"));
    ServerConnection->setApplicationName(QStringLiteral("StatusMonitor"));
    ServerConnection->setAutoReconnect(false);
    ServerConnection->setAutoReconnectInterval(30000);
    ServerConnection->setAutoLogin(false);
    ServerConnection->setAutoLoginInterval(15000);
    FileManager->SetAutoConnect(true);
    FileManager->SetRecieveFile(true);
    FileManager->SetServerConnection(ServerConnection);
    FileManager->OnFilesUpdated
        = [this](QObject *, const QString &station, int) { FilesUpdated(station); };
    // The stop notice brings no station along, so the awaited command alone decides whether it
    // belongs to the clean-up.
    FileManager->OnProgramStopped = [this](QObject *, int code) {
        if (m_awaiting == TFileManager::fcStop)
            FileActionEnded(QStringLiteral("Failed to stop running \"%1\""), code);
    };
    // Attribute and delete notices name their station, so both the awaited command and the station
    // must match before the clean-up moves on.
    FileManager->OnAttributesChanged
        = [this](QObject *, const QString &station, const QString &, int code) {
              if (m_awaiting == ClearPowerUp && isCleanedStation(station, m_targetStation))
                  FileActionEnded(QStringLiteral("Failed to set file attribute for \"%1\""), code);
          };
    FileManager->OnFileDeleted = [this](
                                     QObject *, const QString &station, const QString &, int code) {
        if (m_awaiting == TFileManager::fcDelete && isCleanedStation(station, m_targetStation))
            FileDeleted(code);
    };
    // Comes last because it works on the tabs and boxes set up above. It leaves the page empty
    // with the Results tab in front.
    ClearResults();
}

TDLDForm::~TDLDForm()
{
    // A send still open is over for the main application as well.
    if (m_sending)
        ForwardToMain(SendEndedKind);
    // The dialog, connection and file manager are children, deleted by the base class after this
    // body has run. Dropping the callbacks and detaching the connection first keeps them from
    // reaching into a form that is already partly destroyed.
    DownloadDialog->OnSendStart = nullptr;
    DownloadDialog->OnSendOutcome = nullptr;
    FileManager->SetServerConnection(nullptr);
}

bool TDLDForm::Busy() const
{
    return m_generating || m_sending || m_cleaning;
}

// The part must be one of the three flags behind Busy, passed by reference. BusyChanged is emitted
// only when the combined state changes: if m_sending falls while m_cleaning is already up, Busy is
// true before and after, and listeners hear nothing until the clean-up ends.
void TDLDForm::SetBusyPart(bool &part, bool value)
{
    const bool was = Busy();
    part = value;
    if (BtnSend)
        BtnSend->setEnabled(!Busy());
    if (Busy() != was)
        emit BusyChanged(Busy());
}

// Each box keeps its own text colour. The form's font is set as well because Heading and Button
// take theirs from it.
void TDLDForm::ApplyFont(const QFont &font)
{
    setFont(font);
    for (TLabelTextBox *box : {ltbResults, ltbSummary, ltbCode})
        box->SetFont(font, box->fontColor());
}

void TDLDForm::ClearResults()
{
    // A generation or a send under way writes the page and holds its send button.
    if (m_generating || m_sending)
        return;
    PageControl->setTabVisible(PageControl->indexOf(tsSummary), false);
    // The Advanced tab needs both a Tarbasic datalogger and debug mode.
    PageControl->setTabVisible(
        PageControl->indexOf(tsCode), m_session.LoggerSupportsTarbasic() && m_session.DebugMode());
    PageControl->setCurrentWidget(tsResults);
    // Forgotten before its box is cleared, so that SetBusyPart does not touch a button that has
    // left the page. ShowSuccess sets it again.
    BtnSend = nullptr;
    for (TLabelTextBox *box : {ltbResults, ltbSummary, ltbCode}) {
        box->SetTextLeft(HeadingLeft);
        box->Clear();
    }
}

// Writes one bold line at the heading margin, then leaves the box with the normal font and the
// text margin. Lines that follow are therefore indented until the next heading, and callers need
// not restore anything.
void TDLDForm::Heading(TLabelTextBox *box, const QString &text)
{
    QFont bold = font();
    bold.setBold(true);
    const QFont normal = font();
    box->SetTextLeft(HeadingLeft);
    box->SetFont(bold, Black);
    box->AddText(text);
    box->AddNewLine();
    box->SetFont(normal, Black);
    box->SetTextLeft(TextLeft);
}

void TDLDForm::Line(TLabelTextBox *box, const QString &text, const QColor &color)
{
    box->AddText(text, 0, None, color);
    box->AddNewLine();
}

// Places a button at the end of the current line, after a space, and then ends that line. The size
// comes from the form's font: the caption's width plus 18 and the font's height plus 6. The caller
// connects the returned button.
QPushButton *TDLDForm::Button(TLabelTextBox *box, const QString &caption)
{
    box->AddText(QStringLiteral(" "));
    auto *button = new QPushButton(caption);
    const QFontMetrics metrics(font());
    button->resize(metrics.horizontalAdvance(caption) + 18, metrics.height() + 6);
    box->AddControl(button);
    // The button stands a little higher than the line it ends.
    button->move(button->x(), qMax(0, button->y() - 2));
    box->AddNewLine();
    return button;
}

// Runs one generation from clearing the page to the optional send offer. It does nothing while a
// generation is running or when no program is open, which also lets Generate use CurrentProgram
// without a test.
void TDLDForm::ShowResults(bool offerSend)
{
    if (m_generating || !m_session.IsProgramOpen())
        return;
    // Must come before m_generating is raised, since ClearResults returns at once while that flag
    // is set.
    ClearResults();
    BtnPrint->setEnabled(false);
    SetBusyPart(m_generating, true);
    SetHourglass(true);
    const int result = Generate();
    PageControl->setCurrentWidget(tsResults);
    // Debug mode keeps the Advanced tab even after a failure, so that the faulty program can be
    // read. Otherwise a failed run leaves just the Results tab.
    if (result == 0 || m_session.DebugMode()) {
        if (m_session.LoggerSupportsTarbasic() && m_session.DebugMode())
            ShowProgramText();
    } else {
        PageControl->setTabVisible(PageControl->indexOf(tsSummary), false);
        PageControl->setTabVisible(PageControl->indexOf(tsCode), false);
    }
    BtnPrint->setEnabled(true);
    SetHourglass(false);
    // Lowered before the offer: BtnSendClick returns while Busy, so a Yes would otherwise have no
    // effect. This call also sets the state of the new send button, which stays disabled if a
    // clean-up is still running.
    SetBusyPart(m_generating, false);
    if (result == 0 && offerSend)
        OfferSend();
}

void TDLDForm::SetHourglass(bool busy)
{
    if (TKzWindow *window = m_session.Window())
        window->SetHourglass(busy);
}

// Returns 0 for success, -1 for a program that failed to compile, or the generator's own result.
// The page is written on the way, in reading order: the program's file, the outcome, then the
// precompiler's output. State of the last run is reset first, so that old names, exit codes or
// missing files cannot show up in this one.
int TDLDForm::Generate()
{
    TProgram &program = *m_session.CurrentProgram;
    const bool tarbasic = m_session.LoggerSupportsTarbasic();
    m_generatedProgram.clear();
    m_summaryFile.clear();
    m_session.KeyWords.Reset();
    m_session.MissingFiles.clear();
    m_compileResult = 0;
    m_exitCode = 0;
    m_precompilerName.clear();
    const QString resultFile = Kzmisc::UserDataFilePath(ResultFileName);
    // The names this run writes to: a box shown while it runs may let the program's name change.
    const QString settingsFile = program.Filename;
    const QStringList written = GeneratedFiles::All(settingsFile, m_session.CurrentDatalogger);

    int result = 0;
    if (tarbasic) {
        result = program.GenerateTarbasicProgram(TTarbasicCodeGenerator::WholeProgram,
            m_compileResult, m_exitCode, m_precompilerName, 255);
    } else {
        double estimate = 0;
        result = program.GeneratePelmicProgram(estimate);
    }
    m_generatedProgram = written.first();
    m_summaryFile = GeneratedFiles::SummaryFile(settingsFile);

    Heading(ltbResults, QStringLiteral("Brisklet File"));
    Line(ltbResults,
        kzmsg::LoadMessage(168) + QLatin1Char(' ') + QDir::toNativeSeparators(settingsFile), Black);
    ltbResults->AddNewLine();

    bool showCompileOutput = false;
    if (!m_session.MissingFiles.isEmpty()) {
        for (const QString &missing : m_session.MissingFiles)
            Line(ltbResults, kzmsg::LoadMessage(14) + missing, Red);
        // A generation that missed a file made no program, whatever it returned.
        if (result == 0)
            result = 14;
    } else if (result == 54) {
        // Shown in blue as a notice, yet 54 still counts as not successful: no send button
        // appears, and outside debug mode the written files are removed.
        Heading(ltbResults, QStringLiteral("Datalogger Program"));
        Line(ltbResults, kzmsg::LoadMessage(54), Blue);
    } else if (result >= 28 && result <= 53) {
        // Results 28 to 53 double as message numbers, so a result of 30 shows message 30.
        Line(ltbResults, QStringLiteral("Expression Error:"), Red);
        Line(ltbResults, kzmsg::LoadMessage(result), Red);
        ltbResults->AddNewLine();
    } else if (result == 19 || result == 21) {
        Heading(ltbResults, QStringLiteral("Datalogger Program"));
        Line(ltbResults, kzmsg::LoadMessage(101), Red);
        ltbResults->AddText(m_session.ScriptApi.Message, 0, None, Red);
        // Both results show the script's own message; they differ only in the help topic behind
        // the button.
        const int context = result == 19 ? HelpNoSensorScript : HelpSensorScript;
        connect(Button(ltbResults, QStringLiteral("Help")), &QPushButton::clicked, this,
            [this, context] { THelp::showContext(this, context); });
        ltbResults->AddNewLine();
    } else {
        if (tarbasic && result == 0) {
            // The cases -2, -3 and -4 print their message and leave the result at 0, so the
            // success section and its send button still follow below it.
            switch (m_compileResult) {
            case -2:
                Heading(ltbResults, QStringLiteral("Compile Results"));
                Line(ltbResults,
                    kzmsg::FormatMessage(
                        kzmsg::LoadMessage(102), QDir::toNativeSeparators(m_precompilerName)),
                    Red);
                break;
            case -3:
                Heading(ltbResults, QStringLiteral("Compile Results"));
                Line(ltbResults, kzmsg::LoadMessage(103), Red);
                break;
            case -4:
                Heading(ltbResults, QStringLiteral("Compile Results"));
                Line(ltbResults, kzmsg::LoadMessage(108), Red);
                break;
            default:
                // A precompiler that could not start or was stopped checked nothing: the
                // program is not compiled, and its output says why.
                if (m_compileResult == -1 && m_exitCode == 0)
                    m_exitCode = -1;
                // The output is only marked for showing here, because it belongs below the outcome
                // heading that is written further down. A clean exit shows it in debug mode alone.
                if (QFileInfo::exists(resultFile)) {
                    showCompileOutput = m_session.DebugMode() || m_exitCode != 0;
                } else {
                    Heading(ltbResults, QStringLiteral("Compile Results"));
                    Line(ltbResults, kzmsg::FormatMessage(kzmsg::LoadMessage(107), ResultFileName),
                        Red);
                }
                // A compile result of -1 with exit code 0 has become exit code -1 above, so it
                // ends here as result -1 and is reported as a failure instead of a success.
                if (m_exitCode != 0)
                    result = -1;
            }
        }
        if (result == 0) {
            ShowSuccess();
        } else if (result == -1) {
            Heading(ltbResults, QStringLiteral("Datalogger Program"));
            // Leaves out FileMissing, as missing files are reported from the MissingFiles list in
            // the first branch.
            Line(ltbResults, kzmsg::LoadMessage(101), Red);
        } else if (m_session.ScriptApi.Status != 0
            && m_session.ScriptApi.Status != Kzscript::FileMissing) {
            ShowScriptError();
        }
    }
    if (showCompileOutput)
        ShowCompileResults();
    // Removed only after ShowCompileResults has read it. A file left behind would pass the exists
    // test of a later run and be shown as that run's output.
    FileWrites::Remove(resultFile);
    // Debug mode keeps the files of a failed run, which ShowProgramText then reads.
    if (result != 0 && !m_session.DebugMode())
        GeneratedFiles::Remove(written);
    m_session.MissingFiles.clear();
    return result;
}

// Reports the program's path, records it in the registry and adds the send button. The button is
// kept in BtnSend so that SetBusyPart can disable it during a send or clean-up.
void TDLDForm::ShowSuccess()
{
    Heading(ltbResults, QStringLiteral("Datalogger Program Successfully Generated!"));
    Line(ltbResults,
        QStringLiteral("The following datalogger program has been created: ")
            + QDir::toNativeSeparators(m_generatedProgram),
        Black);
    ltbResults->AddNewLine();
    // The main application's send dialog offers this program; a failing write is no failure of
    // the generation.
    Registry::writeString(Registry::CurrentUser, ProgramKey, QStringLiteral("Program"),
        QDir::toNativeSeparators(m_generatedProgram));
    BtnSend = Button(ltbResults, QStringLiteral("Send Program to Datalogger"));
    BtnSend->setObjectName(QStringLiteral("BtnSend"));
    connect(BtnSend, &QPushButton::clicked, this, &TDLDForm::BtnSendClick);
    ltbResults->AddNewLine();
}

// A message with a line break is split at the first one and headed by the script's file name. For
// "A\r\nB" the break is at 1, so "A" is printed, then the text from position 3, "B". A message
// without a break is printed alone, with no file name.
void TDLDForm::ShowScriptError()
{
    const TScriptApiState &api = m_session.ScriptApi;
    const QString &text = api.Message;
    const qsizetype breakAt = text.indexOf(CrLf);
    if (breakAt >= 0) {
        Line(ltbResults, QFileInfo(api.CurrentFile).fileName() + QLatin1Char(':'), Red);
        Line(ltbResults, text.left(breakAt), Red);
        Line(ltbResults, text.mid(breakAt + CrLf.size()), Red);
    } else {
        Line(ltbResults, text, Red);
    }
    ltbResults->AddNewLine();
}

// Prints the exit code and then the precompiler's output, all in red when the code is not 0. If
// the output cannot be opened, the exit code line stands alone.
void TDLDForm::ShowCompileResults()
{
    Heading(ltbResults, QStringLiteral("Compile Results"));
    const QColor color = m_exitCode != 0 ? Red : Black;
    Line(ltbResults,
        QDir::toNativeSeparators(m_precompilerName) + QStringLiteral(" exit code: ")
            + QString::number(m_exitCode),
        color);
    QFile file(Kzmisc::UserDataFilePath(ResultFileName));
    // A line longer than 4096 bytes is read in pieces and appears as several lines.
    if (file.open(QIODevice::ReadOnly)) {
        // The precompiler's own output: bounded per line, as any file from outside.
        while (!file.atEnd())
            Line(ltbResults, Kzmisc::CleanLine(Windows1252::toUnicode(file.readLine(4096))), color);
    }
    ltbResults->AddNewLine();
}

// Fills the Advanced tab with the generated program. When the file cannot be opened the tab is
// left empty, with the visibility that ClearResults gave it.
void TDLDForm::ShowProgramText()
{
    ltbCode->Clear();
    QFile file(m_generatedProgram);
    if (!file.open(QIODevice::ReadOnly))
        return;
    Line(ltbCode, QStringLiteral("The following datalogger program was generated using Brisklet."),
        Black);
    // The editor's button is offered only where the editor is found on this computer.
    const QString editor = TVmrAppInfo::getCommonAppExe(QStringLiteral("TarbasicEditor"));
    if (!editor.isEmpty() && QFileInfo::exists(editor)) {
        ltbCode->AddText(QStringLiteral(
            "Advanced users may wish to edit the program further using the Tarbasic Editor."));
        connect(Button(ltbCode, QStringLiteral("Tarbasic Editor")), &QPushButton::clicked, this,
            &TDLDForm::BtnTarbasicClick);
    }
    Line(ltbCode,
        QStringLiteral("Note: Any changes made to the generated program will not be reflected in "
                       "Brisklet."),
        Black);
    ltbCode->AddNewLine();
    Heading(ltbCode, QDir::toNativeSeparators(m_generatedProgram));
    while (!file.atEnd())
        Line(ltbCode, Kzmisc::CleanLine(Windows1252::toUnicode(file.readLine(4096))), Black);
    PageControl->setTabVisible(PageControl->indexOf(tsCode), true);
}

void TDLDForm::BtnTarbasicClick()
{
    const QString editor = TVmrAppInfo::getCommonAppExe(QStringLiteral("TarbasicEditor"));
    // Tested again, since the editor may have been removed after the button was made.
    if (editor.isEmpty() || !QFileInfo::exists(editor)) {
        m_session.ShowMessage(QStringLiteral("File not found -- ") + editor
                + QStringLiteral(".  Could not launch the Tarbasic Editor."),
            TMessageBox::MB_OK | TMessageBox::MB_ICONASTERISK);
        return;
    }
    // The editor works on a copy: the generated program stays what Brisklet made.
    QString path = QFileInfo(m_generatedProgram).path() + QStringLiteral("/NoName1.")
        + QFileInfo(m_generatedProgram).suffix();
    // QFile::copy refuses to overwrite, so the copy of an earlier click has to go first. For
    // "prog.abc" the copy is "NoName1.abc" in the same folder. If copying fails, the editor opens
    // the generated program itself.
    FileWrites::Remove(path);
    if (!QFile::copy(m_generatedProgram, path))
        path = m_generatedProgram;
    if (!QProcess::startDetached(editor, {QDir::toNativeSeparators(path)})) {
        m_session.ShowMessage(QStringLiteral("Error launching Tarbasic Editor.") + CrLf
                + QStringLiteral("error code ") + QString::number(0),
            TMessageBox::MB_OK | TMessageBox::MB_ICONASTERISK);
    }
}

// Asks only when the session's SendProgramOnFinish is set. Help shows its topic and then repeats
// the question, so the loop ends with Yes or with a refusal.
void TDLDForm::OfferSend()
{
    if (!m_session.SendProgramOnFinish)
        return;
    TMessageBox::Request request;
    request.icon = QMessageBox::Question;
    request.title = QString::fromLatin1(TKzSession::ApplicationTitle);
    request.text = QStringLiteral("The program was created successfully.") + CrLf
        + QStringLiteral("Do you wish to send the program to a datalogger?");
    request.buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Help;
    QMessageBox::StandardButton answer;
    while ((answer = TMessageBox::show(window(), request)) == QMessageBox::Help)
        THelp::showContext(window(), HelpOfferSend);
    // Takes the same path as the button, so the warning about erased data is still asked.
    if (answer == QMessageBox::Yes)
        BtnSendClick();
}

// Starts a send after the user accepts the loss of data. Busy covers the clean-up too, so a second
// send cannot change m_targetStation and m_sentFile while files are still being deleted by them.
void TDLDForm::BtnSendClick()
{
    if (Busy() || m_generatedProgram.isEmpty())
        return;
    TMessageBox::Request request;
    request.icon = QMessageBox::Warning;
    request.title = QString::fromLatin1(TKzSession::ApplicationTitle);
    request.text
        = QStringLiteral("Sending a program will cause data on the datalogger to be erased.") + CrLf
        + QStringLiteral("Are you sure you wish to proceed?");
    request.buttons = QMessageBox::Yes | QMessageBox::No;
    if (TMessageBox::show(window(), request) != QMessageBox::Yes)
        return;
    DownloadDialog->LoginFileName = Kzmisc::UserDataFilePath(QStringLiteral("Login.xml"));
    // A model whose program is no ".DLD" is sent as a file, with its run options.
    DownloadDialog->Execute(m_generatedProgram, true);
}

void TDLDForm::PrintSelection()
{
    if (PrintHandler)
        PrintHandler(*this);
}

// Sends the main application a message that holds just the kind. Without an active client the
// notice is dropped. The message is released here after sending, as this method created it.
void TDLDForm::ForwardToMain(quint32 kind)
{
    if (!m_ipcClient || !m_ipcClient->Active())
        return;
    TVmrMsg *msg = TVmrMsg::createMsg(0);
    msg->appendUInt31(qint32(kind));
    m_ipcClient->SendClientMessage(QLatin1String(MainClientName), msg);
    msg->release();
}

void TDLDForm::DownloadDialogSendStart()
{
    ForwardToMain(SendStartedKind);
    SetBusyPart(m_sending, true);
}

// Ends the send and, if the station has a file system, begins the clean-up by asking for its file
// list. FilesUpdated continues once the list arrives. An outcome without a start sends no end
// notice.
void TDLDForm::DownloadDialogSendEnded(
    const QString &station, TDeviceTypeId type, const QString &path, bool succeeded)
{
    // Every start is ended for the main application, however the send went.
    if (m_sending)
        ForwardToMain(SendEndedKind);
    m_targetStation = station;
    m_sentFile = QFileInfo(path).fileName();
    // Only a program that reached the station replaces its other files.
    if (succeeded && TTessaroDevice::supportsFileSystem(type)) {
        // Raised directly, before m_sending falls, so that Busy has no gap between send and
        // clean-up and the send button is not enabled for a moment. If the list cannot be
        // requested it is taken back, and the call below then reports the page idle.
        m_cleaning = true;
        m_filesToRemove.clear();
        m_awaitingList = FileManager->UpdateFilesList(station);
        if (!m_awaitingList)
            m_cleaning = false;
    }
    SetBusyPart(m_sending, false);
}

// Takes the first list that arrives for the target station after the request; later updates are
// ignored because m_awaitingList is lowered at once.
void TDLDForm::FilesUpdated(const QString &station)
{
    if (!m_awaitingList || !isCleanedStation(station, m_targetStation))
        return;
    m_awaitingList = false;
    m_filesToRemove.clear();
    // The list is split at line breaks, and empty parts, such as the one after a trailing break,
    // are skipped. With "A.x\r\nB.x\r\n" and "b.X" just sent, only "A.x" remains to be removed.
    for (const QString &name : FileManager->GetFileList(station, Cpu).split(CrLf)) {
        if (!name.isEmpty() && name.compare(m_sentFile, Qt::CaseInsensitive) != 0)
            m_filesToRemove.append(name);
    }
    if (m_filesToRemove.isEmpty())
        EndCleanUp();
    else
        CleanNextFile();
}

// Starts the work on the first file of m_filesToRemove, which must not be empty. A running file is
// stopped first, otherwise one set to run on start loses its power-up mark, and any other is
// deleted straight away. Each request is answered by a callback, so the method returns without
// waiting.
void TDLDForm::CleanNextFile()
{
    const QString &file = m_filesToRemove.first();
    TFileAttributes attributes;
    bool asked = FileManager->GetFileAttributes(m_targetStation, Cpu, file, attributes);
    if (asked && attributes.RunNow) {
        // m_awaiting is set before the request in each branch, because the callbacks drop an
        // answer that does not match it.
        m_awaiting = TFileManager::fcStop;
        asked = FileManager->StopProgram(m_targetStation, TFileManager::fcStop);
    } else if (asked && attributes.RunOnStart) {
        m_awaiting = ClearPowerUp;
        asked = FileManager->ChangeFileAttribute(m_targetStation, Cpu, QString(), ClearPowerUp);
    } else if (asked) {
        m_awaiting = TFileManager::fcDelete;
        asked = FileManager->DeleteFile(m_targetStation, Cpu, file);
    }
    // The station left the map: nothing more can be done on it.
    if (!asked)
        EndCleanUp();
}

// Follows a stop or a cleared power-up mark. The delete is requested even when that step failed,
// so a failure costs the user a message but does not hold up the clean-up. The failure text must
// contain %1 for the file's name.
void TDLDForm::FileActionEnded(const QString &failure, int code)
{
    const QString text = FailureText(code);
    if (!text.isEmpty())
        m_session.ShowMessage(failure.arg(m_filesToRemove.first()) + CrLf + text,
            TMessageBox::MB_OK | TMessageBox::MB_ICONEXCLAMATION);
    m_awaiting = TFileManager::fcDelete;
    if (!FileManager->DeleteFile(m_targetStation, Cpu, m_filesToRemove.first()))
        EndCleanUp();
}

// Reports a failed delete and goes on to the next file. The file leaves the list either way, so
// one that cannot be deleted is not tried again and the clean-up comes to an end.
void TDLDForm::FileDeleted(int code)
{
    // Cleared before the message box opens, so that another delete notice arriving meanwhile is
    // not taken for the next file's.
    m_awaiting = 0;
    const QString text = FailureText(code);
    if (!text.isEmpty())
        m_session.ShowMessage(
            QStringLiteral("Failed to delete \"%1\" from Datalogger").arg(m_filesToRemove.first())
                + CrLf + text,
            TMessageBox::MB_OK | TMessageBox::MB_ICONEXCLAMATION);
    m_filesToRemove.removeFirst();
    if (m_filesToRemove.isEmpty())
        EndCleanUp();
    else
        CleanNextFile();
}

// The common exit of the clean-up, whether the list is done or a request was refused. Resetting
// the awaited command makes late answers harmless, and lowering m_cleaning enables the send button
// again.
void TDLDForm::EndCleanUp()
{
    m_awaiting = 0;
    m_awaitingList = false;
    m_filesToRemove.clear();
    SetBusyPart(m_cleaning, false);
}

// Gives the text for codes 2 to 10. Any other code gives an empty string, which both callers take
// to mean that there is nothing to report.
QString TDLDForm::FailureText(int code)
{
    switch (code) {
    case 2:
        return QStringLiteral("A communication failure has occurred with the datalogger.");
    case 3:
        return QStringLiteral("Communication is disabled for the datalogger.");
    case 4:
        return QStringLiteral("Permission denied by the datalogger");
    case 5:
        return QStringLiteral("Invalid datalogger resources.");
    case 6:
        return QStringLiteral("An invalid filename was specified");
    case 7:
        return QStringLiteral("Invalid transaction specified");
    case 8:
        return QStringLiteral("An invalid command was specified for the datalogger device");
    case 9:
        return QStringLiteral("The logger device has been locked by another transaction");
    case 10:
        return QStringLiteral("The network is locked by another client.");
    default:
        return QString();
    }
}
