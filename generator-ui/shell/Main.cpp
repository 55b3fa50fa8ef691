/*
 * Runs the wizard window: it owns the session, the open program and its datalogger, shows one page
 * at a time and carries out what the menus, the wizard buttons, the step labels and the messaging
 * client ask for. New, open and close replace the program and datalogger together with the
 * session's plain pointers to them, and tell the pages through SetCurrentDevice and SetDatalogger.
 * A save hands the bytes to a writer and goes on; code that needs the outcome waits in AwaitSaves,
 * while ProgramFileWritten records it. ShowPage and GoToPage ask nothing, so commands of the user
 * pass CanLeavePage before them.
 */
#include "generator-ui/shell/Main.h"

#include "controls/Help.h"
#include "controls/VmrAboutBox.h"
#include "generator-ui/dialogs/Fonts.h"
#include "generator-ui/dialogs/FormOptions.h"
#include "generator-ui/dialogs/ScanRateDialog.h"
#include "generator-ui/dialogs/SecurityDialogs.h"
#include "generator-ui/dialogs/SettingsDialogs.h"
#include "generator-ui/dialogs/VersionDialogs.h"
#include "generator-ui/editor/GenericInputs.h"
#include "generator-ui/editor/MathScreen.h"
#include "generator-ui/outputs/OutputScreen.h"
#include "generator-ui/results/DLDForm.h"
#include "generator-ui/sensors/DeviceChoices.h"
#include "generator-ui/sensors/SensorsScreen.h"
#include "generator-ui/shell/Home.h"
#include "generator-ui/shell/MainNameCheck.h"
#include "generator-ui/shell/MenuArbitrator.h"
#include "generator-ui/shell/OpeningPlace.h"
#include "generator-ui/shell/StepPanel.h"
#include "generator-ui/shell/WizardBar.h"
#include "generator-ui/wiring/ASPrinter.h"
#include "generator-ui/wiring/DiagramSelection.h"
#include "generator-ui/wiring/FormWiring.h"
#include "generator-ui/wiring/PrintSelection.h"
#include "messaging/core/Trace.h"
#include "messaging/ipc/VmrSocketIPCClient.h"
#include "model/InputBlocker.h"
#include "model/Kzmisc.h"
#include "model/Kzmsg.h"
#include "model/devices/Datalogger.h"
#include "model/devices/DeviceModel.h"
#include "model/generate/Kzbasic.h"
#include "model/import/kzimport25.h"
#include "model/measurements/Output.h"
#include "model/measurements/Sensor.h"
#include "model/program/Program.h"
#include "model/program/ProgramFileWriter.h"
#include "model/program/ProgramSaver.h"
#include "model/program/ProgramSettings.h"
#include "model/scriptapi/Kzscript.h"
#include "platform/CommonDialogs.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString mainSection = QStringLiteral("TMain");
const QString programFilter = QStringLiteral("Brisklet programs (*.KZW)");
// The extension a program is written with; one named without an extension is found with it in
// any letter case.
const QString programExtension = QStringLiteral("kzw");
// Also the object names of the two menus, by which IntegrationItemClick tells them apart.
const QString integrationMenu = QStringLiteral("Integration");
const QString supportsMenu = QStringLiteral("Supports");

bool isKzwExtension(const QString &suffix)
{
    return suffix.compare(QLatin1String("KZW"), Qt::CaseInsensitive) == 0;
}

// Keeps the busy cursor and the disabled menus for as long as it lives, whichever way the
// command ends.
class TBusy
{
public:
    explicit TBusy(const std::function<void(bool)> &set)
        : m_set(set)
    {
        m_set(true);
    }
    ~TBusy() { m_set(false); }
    // A copy would call the setter with false a second time when it goes and take away one cursor
    // too many.
    TBusy(const TBusy &) = delete;
    TBusy &operator=(const TBusy &) = delete;

private:
    std::function<void(bool)> m_set;
};

// The pages by number share five widgets: both wiring views are one page.
int widgetOfPage(int page)
{
    // Positions in the Pages stack; the constructor has to leave the widgets in this order.
    switch (page) {
    case TMain::HomePage:
        return 0;
    case TMain::DiagramPage:
    case TMain::TextPage:
        return 1;
    case TMain::SensorsPage:
        return 2;
    case TMain::OutputsPage:
        return 3;
    default:
        return 4;
    }
}

} // namespace

QColor TMain::PanelColour()
{
    return QColor(215, 228, 242);
}

// The session comes first because the pages take it, or this window, when they are made. The
// dialogs and commands come after the pages, since both set handlers on them.
TMain::TMain(TKzSession::TSetup setup, QWidget *parent)
    : TVmrForm(parent, Qt::Window)
    , m_session(std::make_unique<TKzSession>(std::move(setup)))
    , VmrSocketIPCClient(new TVmrSocketIPCClient(this))
{
    setObjectName(QStringLiteral("Main"));
    m_session->SetWindow(this);
    setIniFile(&m_session->IniFile());

    PnlLeft = new TStepPanel(PanelColour(), this);
    PnlChild = new QWidget(this);
    PnlChild->setObjectName(QStringLiteral("PnlChild"));
    PnlChild->setAutoFillBackground(true);
    QPalette panel = PnlChild->palette();
    panel.setColor(QPalette::Window, PanelColour());
    PnlChild->setPalette(panel);
    Pages = new QStackedWidget(PnlChild);
    Home = new THome(Pages);
    Pages->addWidget(Home);
    FormWiring = new TFormWiring(*this, Pages);
    Pages->addWidget(FormWiring);
    DLDForm = new TDLDForm(*m_session, VmrSocketIPCClient, Pages);
    Pages->addWidget(DLDForm);
    SensorsScreen = new TSensorsScreen(*this, Pages);
    // The results page was added third, at position 2. Inserting the sensors page at 2 moves it to
    // 3, and the outputs page at 3 moves it to 4, where widgetOfPage expects it.
    Pages->insertWidget(widgetOfPage(SensorsPage), SensorsScreen);
    OutputScreen = new TOutputScreen(*this, Pages);
    Pages->insertWidget(widgetOfPage(OutputsPage), OutputScreen);
    auto *childLayout = new QVBoxLayout(PnlChild);
    childLayout->setContentsMargins(0, 0, 0, 0);
    childLayout->addWidget(Pages);
    PnlWizard = new TWizardBar(PanelColour(), this);
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));

    MainMenu = new QMenuBar(this);
    CreateMenus();
    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    middle->addWidget(PnlLeft);
    middle->addWidget(PnlChild, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(MainMenu);
    layout->addLayout(middle, 1);
    layout->addWidget(PnlWizard);
    layout->addWidget(StatusBar);

    setFont(QFont(m_session->FontName));
    setMinimumSize(MinimumInside());
    resize(MinimumInside());
    LoadSizeInfo(mainSection);
    // Follows LoadSizeInfo because it checks and corrects the geometry just read back.
    PlaceOnScreen();
    UpdateMruMenu();
    RefreshCaption();
    UpdateMenus();
    ItmIntegration->setVisible(false);

    m_programWriter = std::make_unique<TProgramFileWriter>();
    connect(m_programWriter.get(), &TProgramFileWriter::Finished, this, &TMain::ProgramFileWritten);
    // The handlers are bound before the client may become active, so a first request finds them in
    // place.
    BindIPCClient();
    if (!qEnvironmentVariable("ToolbarPort").isEmpty() && VmrSocketIPCClient->IPCServerActive())
        VmrSocketIPCClient->SetActive(true);

    CreateDialogs();
    BindCommands();
    ShowPage(HomePage);
    for (QAction *hidden : {ItmOptions, ItmScanInterval, ItmSecurity, ItmDataloggerID, ItmPowerUp,
             ItmQL1Compiler, ItmQL95Config})
        hidden->setVisible(false);
    PnlLeft->ApplyShownSteps();
    // Those who start the program (the main application, benchmarks) see when it is up.
    connect(this, &TVmrForm::afterFormShow, this, [this] {
        CustomTrace(QStringLiteral("Brisklet"), QStringLiteral("FormShow"));
        OpenCommandLineProgram();
    });
}

TMain::~TMain()
{
    // Switched off first, so that no request reaches a window that is being taken apart.
    VmrSocketIPCClient->SetActive(false);
    // Tells the pages to let go of the program, so it has to run while they still exist.
    CloseProgram();
    // The pages and dialogs reach the session while they go (a dialog hiding moves the focus,
    // which the sensors page follows): they go while the session is still there.
    qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    // The session is a member and outlives this body, so it must not keep a pointer to the window.
    m_session->SetWindow(nullptr);
}

void TMain::CreateDialogs()
{
    DeviceChoices = new TDeviceChoices(this);
    PSQL7 = new TPSQL7(this);
    PSQL3 = new TPSQL3(this);
    DataloggerID = new TDataloggerID(this);
    PowerUpdlg = new TPowerUpdlg(this);
    VersionConflict = new TVersionConflict(this);
    NoOpen = new TNoOpen(this);
    GenericInputs = new TGenericInputs(this);
    // The field dialog works with the sensors page's own AvailableSensors, so that page has to
    // exist by now.
    GenericInputs->AvailableSensors = SensorsScreen->AvailableSensors;
    SensorsScreen->EditSensorFields = [this](TSensor &sensor) {
        GenericInputs->CustomSensorMode = SensorsScreen->InCustomSensorMode();
        return GenericInputs->Execute(sensor);
    };
    OutputScreen->EditOutputFields = [this](TOutput &output) {
        // Set on each call because the sensors page uses the same dialog and may have left the
        // mode on.
        GenericInputs->CustomSensorMode = false;
        return GenericInputs->Execute(output);
    };
    Fonts = new Tfonts(this);
    ScanRateDialog = new TScanRateDialog(this);
    MathScreen = new TMathScreen(this);
    MenuArbitrator = new TDynamicMenuArbitrator(this);
    FormOptions = new TFormOptions(this);
    SensorsScreen->EditCalculations = [this](TSensor &entry) { return MathScreen->Execute(entry); };
    QL95Config = new TQL95Config(this);
}

void TMain::BindCommands()
{
    // The question about unsaved changes comes first. NewProgram closes the old program only after
    // the user's choices, so cancelling one of them leaves it open.
    const auto newProgram = [this] {
        if (CanCloseProgram() && NewProgram())
            ShowSensorsPage();
    };
    // SelectProgramFile asks about unsaved changes itself, so there is no question here.
    const auto openProgram = [this] {
        if (SelectProgramFile())
            ShowSensorsPage();
    };
    Home->OnNew = newProgram;
    Home->OnOpen = openProgram;
    connect(DLDForm, &TDLDForm::BusyChanged, this, &TMain::RefreshPages);
    connect(ItmNew, &QAction::triggered, this, newProgram);
    connect(ItmPrint, &QAction::triggered, this, [this] {
        if (m_currentPage == ResultsPage)
            DLDForm->PrintSelection();
        else if (m_currentPage == DiagramPage || m_currentPage == TextPage)
            FormWiring->Print();
    });
    DLDForm->PrintHandler = [this](TDLDForm &page) { PrintResults(page); };
    connect(ItmOpen, &QAction::triggered, this, openProgram);
    connect(ItmSave, &QAction::triggered, this, &TMain::SaveClick);
    connect(ItmSaveAs, &QAction::triggered, this, [this] {
        if (m_session->IsProgramOpen())
            SaveProgramAs(true);
    });
    connect(ItmClose, &QAction::triggered, this, &TMain::CloseClick);
    connect(ItmSecurity, &QAction::triggered, this, [this] {
        if (m_session->IsProgramOpen() && m_program->PassWords.PrepareDialog()) {
            m_program->Modified = true;
            ClearGenerated();
        }
    });
    connect(ItmDataloggerID, &QAction::triggered, this, [this] {
        if (m_session->IsProgramOpen() && m_session->DeviceModels().HasLoggerID()
            && m_program->LoggerID.Edit())
            ClearGenerated();
    });
    connect(ItmQL95Config, &QAction::triggered, this, &TMain::ConfigureCards);
    connect(ItmPowerUp, &QAction::triggered, this, [this] {
        if (m_session->IsProgramOpen() && m_session->DeviceModels().HasPowerUpSetting()
            && m_program->PowerUpSetting.Edit())
            ClearGenerated();
    });
    connect(ItmScanInterval, &QAction::triggered, this, [this] {
        // The dialog works on a copy, so a cancelled one changes nothing. The value is read before
        // the open test, hence the check for a datalogger.
        double rate = m_datalogger ? m_datalogger->ScanRate : 0.0;
        if (!m_session->IsProgramOpen() || !ScanRateDialog->Execute(rate, m_datalogger.get()))
            return;
        m_datalogger->ScanRate = rate;
        m_program->Modified = true;
        RefreshCaption();
        ClearGenerated();
    });
    connect(ItmOptions, &QAction::triggered, this, [this] {
        bool rebuildTree = false;
        if (!FormOptions->Execute(font().family(), rebuildTree))
            return;
        // Takes the family from the dialog and keeps the present point size.
        ApplyFont(QFont(FormOptions->FontName(), font().pointSize()));
        if (rebuildTree)
            SensorsScreen->RefreshSensorTree(true);
        RefreshPages();
    });
    connect(PnlWizard->BtnPrevious, &QPushButton::clicked, this, &TMain::PreviousClick);
    connect(PnlWizard->BtnNext, &QPushButton::clicked, this, &TMain::NextClick);
    connect(PnlWizard->BtnFinish, &QPushButton::clicked, this, &TMain::FinishStep);
    PnlLeft->OnStepClicked = [this](int page) { StepLabelClick(page); };
}

void TMain::CreateMenus()
{
    // Sets the object name by which the action can be found; an empty key sequence means no
    // shortcut.
    const auto add
        = [this](QMenu *menu, const char *name, const char *text, const QKeySequence &key = {}) {
              QAction *action = menu->addAction(QLatin1String(text));
              action->setObjectName(QLatin1String(name));
              action->setShortcut(key);
              return action;
          };
    MnuFile = MainMenu->addMenu(QStringLiteral("&File"));
    ItmNew = add(MnuFile, "ItmNew", "&New", QKeySequence(Qt::CTRL | Qt::Key_N));
    ItmOpen = add(MnuFile, "ItmOpen", "&Open", QKeySequence(Qt::CTRL | Qt::Key_O));
    ItmSave = add(MnuFile, "ItmSave", "&Save", QKeySequence(Qt::CTRL | Qt::Key_S));
    ItmSaveAs = add(MnuFile, "ItmSaveAs", "Save &As");
    ItmClose
        = add(MnuFile, "ItmClose", "&Close Brisklet Program", QKeySequence(Qt::CTRL | Qt::Key_F4));
    ItmPrint = add(MnuFile, "ItmPrint", "&Print", QKeySequence(Qt::CTRL | Qt::Key_P));
    ItmExit = add(MnuFile, "ItmExit", "E&xit", QKeySequence(Qt::ALT | Qt::Key_F4));
    // The recently used files are added after this line, and UpdateMruMenu shows it only when
    // there are some.
    m_mruSeparator = MnuFile->addSeparator();

    // Alt+P belongs to "< &Previous".
    MnuProgram = MainMenu->addMenu(QStringLiteral("P&rogram"));
    ItmScanInterval = add(MnuProgram, "ItmScanInterval", "S&can Interval");
    ItmSecurity = add(MnuProgram, "ItmSecurity", "Program &Security");
    ItmDataloggerID = add(MnuProgram, "ItmDataloggerID", "Datalogger &ID");
    ItmPowerUp = add(MnuProgram, "ItmPowerUp", "&Power-Up Settings");
    ItmQL1Compiler = add(MnuProgram, "ItmQL1Compiler", "Select QL1 Compiler");
    ItmQL95Config = add(MnuProgram, "ItmQL95Config", "Configure QL95X");
    ItmIntegration = add(MnuProgram, "ItmIntegration", "Integration");

    MnuTools = MainMenu->addMenu(QStringLiteral("&Tools"));
    ItmOptions = add(MnuTools, "ItmOptions", "&Options...");
    ItmFont = add(MnuTools, "ItmFont", "Change Application &Font...");

    MnuHelp = MainMenu->addMenu(QStringLiteral("&Help"));
    ItmHelpContents = add(MnuHelp, "ItmHelpContents", "&Brisklet...");
    ItmAbout = add(MnuHelp, "ItmAbout", "&About...");

    // Brings the items up to date just before they are seen. The Tools menu is left out, as
    // UpdateMenus changes none of its items.
    for (QMenu *menu : {MnuFile, MnuProgram, MnuHelp})
        connect(menu, &QMenu::aboutToShow, this, &TMain::UpdateMenus);
    connect(ItmExit, &QAction::triggered, this, &QWidget::close);
    connect(ItmFont, &QAction::triggered, this, &TMain::ChangeFont);
    connect(ItmHelpContents, &QAction::triggered, this, &TMain::ShowHelp);
    connect(ItmAbout, &QAction::triggered, this, [this] {
        TVmrAboutBox about(this);
        about.ProductTextOverride = QString::fromLatin1(TKzSession::ApplicationTitle);
        about.Execute();
    });
    connect(PnlWizard->BtnHelp, &QPushButton::clicked, this, &TMain::ShowHelp);
}

void TMain::BindIPCClient()
{
    VmrSocketIPCClient->SetClientName(QStringLiteral("KZWin"));
    VmrSocketIPCClient->OnHide = [](TVmrSocketIPCClient *, bool &success) {
        TVmrForm::HideMainForm();
        success = true;
    };
    VmrSocketIPCClient->OnRestore = [](TVmrSocketIPCClient *, bool &success) {
        TVmrForm::RestoreMainForm();
        success = true;
    };
    VmrSocketIPCClient->OnShow = [](TVmrSocketIPCClient *, bool &success) {
        TVmrForm::ShowMainForm();
        success = true;
    };
    // The answer goes out before the window closes: the close is posted, never done in here.
    // The user's answer stands for the close that follows, which asks nothing again: a No left
    // the program modified. While a script's box is open the question waits for the run's end,
    // answered from there.
    VmrSocketIPCClient->OnCloseQuery
        = [this](TVmrSocketIPCClient *client, TIPCCloseResponse &answer) {
              const auto answerNow = [this] {
                  if (!CanQuit())
                      return crCannotClose;
                  // Sets m_closing, so that closeEvent accepts the close posted on the next line
                  // without asking again.
                  FormClose();
                  QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
                  return crOk;
              };
              if (!Kzscript::Busy()) {
                  answer = answerNow();
                  return;
              }
              // The reply has to wait for the script, so the automatic one is switched off here;
              // the later call switches it on again and sends the answer itself.
              client->SetAutoCloseResponse(false);
              answer = crCancel;
              // The window may be gone when the script ends. The client is its child, so testing
              // the window covers both.
              Kzscript::WhenIdle([window = QPointer<TMain>(this), client, answerNow] {
                  if (!window)
                      return;
                  client->SetAutoCloseResponse(true);
                  client->SendCloseResponse(answerNow());
              });
          };
    VmrSocketIPCClient->OnClose = [this](TVmrSocketIPCClient *) {
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    };
}

void TMain::UpdateMruMenu()
{
    // Deleting an action also takes it out of the File menu, so the list can be built afresh below
    // the separator.
    qDeleteAll(m_mruActions);
    m_mruActions.clear();
    const QStringList &files = m_session->MruList();
    for (qsizetype index = 0; index < files.size(); ++index) {
        auto *action
            = new QAction(QStringLiteral("&%1 %2").arg(index + 1).arg(files[index]), MnuFile);
        action->setData(files[index]);
        MnuFile->addAction(action);
        m_mruActions.append(action);
        // Queued: opening the file rebuilds this very list.
        connect(action, &QAction::triggered, this, [this, file = files[index]] {
            QMetaObject::invokeMethod(
                this, [this, file] { MruListClick(file); }, Qt::QueuedConnection);
        });
    }
    m_mruSeparator->setVisible(!files.isEmpty());
}

void TMain::AddToMru(const QString &file)
{
    m_session->AddToMru(file);
    UpdateMruMenu();
}

void TMain::UpdateCaption(const QString &subtitle)
{
    m_captionSubtitle = subtitle;
    RefreshCaption();
}

void TMain::RefreshCaption()
{
    setWindowTitle(m_session->CaptionText(m_captionSubtitle));
}

// Brings the window onto a present screen after its stored size was read. A maximised window is
// left alone.
void TMain::PlaceOnScreen()
{
    if (windowState() & Qt::WindowMaximized)
        return;
    // The screen under the window's centre counts. A centre that lies on no screen, as after a
    // monitor was removed, gives null and so the primary screen.
    const QScreen *screen = QGuiApplication::screenAt(geometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The presence of the left value tells whether a position was stored at all, which
    // OpeningPlace takes into account.
    const bool stored = iniFile() && iniFile()->valueExists(mainSection, QStringLiteral("left"));
    const TOpeningPlace place = OpeningPlace(
        screen->availableGeometry(), geometry(), stored, MinimumInside(), usualFrame);
    setGeometry(place.geometry);
    if (!place.maximised)
        return;
    // Maximised, the window takes what the screen leaves inside the frame, which is less than
    // its usual least size.
    setMinimumSize(
        minimumSize().boundedTo(screen->availableGeometry().size().shrunkBy(usualFrame)));
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TMain::ShowDeviceCaption(const TDevice *device)
{
    UpdateCaption(m_session->DeviceSubtitle(device));
}

// Works everything out afresh from the session, the results page and the current page, so it may
// be called at any time after a change.
void TMain::UpdateMenus()
{
    const bool open = m_session->IsProgramOpen();
    for (QAction *always : {ItmNew, ItmOpen, ItmExit, ItmHelpContents, ItmAbout})
        always->setEnabled(true);
    ItmScanInterval->setEnabled(open);
    // While the results page generates or sends, the program stays as it is.
    for (QAction *withProgram : {ItmSave, ItmSaveAs, ItmClose})
        withProgram->setEnabled(open && !DLDForm->Busy());
    const TDeviceModel &models = m_session->DeviceModels();
    ItmQL1Compiler->setEnabled(
        open && m_session->LoggerSupportsTarbasic() && Kzmisc::IsQL1Series(models.CurrentName));
    ItmSecurity->setEnabled(open && TDeviceModel::HasSecurityCodes());
    ItmDataloggerID->setEnabled(open && models.HasLoggerID());
    ItmPowerUp->setEnabled(open && models.HasPowerUpSetting());
    ItmQL95Config->setEnabled(open && Kzmisc::IsQL95Family(models.CurrentName));
    ItmPrint->setEnabled(open && m_currentPage >= ResultsPage && m_currentPage <= TextPage);
    // A menu that pops up with every item hidden is never drawn again (Qt 6.4), whatever it
    // holds later; a model without menus of its own leaves nothing in this one to show.
    const QList<QAction *> items = MnuProgram->actions();
    MnuProgram->menuAction()->setEnabled(open
        && std::any_of(
            items.cbegin(), items.cend(), [](const QAction *item) { return item->isVisible(); }));
}

// Looks at the file name alone, so a program of this name in whatever folder is still untitled and
// is saved through Save As.
bool TMain::IsUntitled(const QString &fileName)
{
    return QFileInfo(fileName).fileName().compare(QLatin1String(untitledName), Qt::CaseInsensitive)
        == 0;
}

int TMain::NextStep(int page)
{
    // The outputs page is no step of this edition.
    const int next = page > SensorsPage ? ResultsPage : page + 1;
    // When page + 1 is the outputs page, the call repeats from there, and as that lies past the
    // sensors page the results page comes back.
    return next == OutputsPage ? NextStep(next) : next;
}

// Changes the page without asking the one being left. The history gets a page once, so showing one
// that is already in it leaves the list as it is.
void TMain::ShowPage(int page)
{
    if (m_session->LoggerSupportsTarbasic() && m_program)
        m_program->TarbasicProgram.UpdateAliases();
    if (!m_history.contains(page))
        m_history.append(page);
    m_currentPage = page;
    if (page == SensorsPage)
        SensorsScreen->RefreshSensorTree(false);
    else if (page == OutputsPage)
        OutputScreen->SetDatalogger(m_datalogger.get());
    RefreshPages();
    // Leaving the results page makes Finish available again. RefreshPages has just set the button
    // by the old mark, so ClearGenerated sets it once more.
    if (page != ResultsPage)
        ClearGenerated();
}

// Rebuilds the history as if the user had walked there step by step. For the results page it
// becomes home, sensors, results, so Previous leads to the sensors page however the user came.
void TMain::GoToPage(int page)
{
    m_history.clear();
    for (int step = HomePage; step < page; step = NextStep(step))
        m_history.append(step);
    ShowPage(page);
}

// The outputs page decides through CommitTable and the sensors page through CheckNames; the other
// pages let go at once. False means the user stays, and the caller has to stop.
bool TMain::CanLeavePage()
{
    if (m_currentPage == OutputsPage)
        return OutputScreen->CommitTable();
    return m_currentPage != SensorsPage || SensorsScreen->CheckNames();
}

bool TMain::CanSaveProgram()
{
    // A program file may hold a calculation the sensors page would have refused, and a save from
    // any other page saves it too.
    return CanLeavePage() && !MainNameCheck::RefuseCalculationFaults(nullptr);
}

// Sets the buttons, step labels, help and shown widget from m_currentPage and the state of the
// program. It leaves the history and the generated mark alone, so it also serves when just the
// results page's busy state changes.
void TMain::RefreshPages()
{
    const bool open = m_session->IsProgramOpen();
    PnlWizard->BtnPrevious->setEnabled(HomePage < m_currentPage);
    PnlWizard->BtnNext->setEnabled(m_currentPage < SensorsPage && open);
    PnlWizard->BtnFinish->setEnabled(open && !m_generated && !DLDForm->Busy());
    PnlLeft->SetProgramOpen(open);
    UpdateHelpButton();
    PnlLeft->SetCurrentPage(m_currentPage);
    Pages->setCurrentIndex(widgetOfPage(m_currentPage));
    if (m_currentPage == DiagramPage || m_currentPage == TextPage)
        FormWiring->ShowPage();
    // The home page goes back to the model's name. The outputs and results pages build the title
    // again from the subtitle set last.
    if (m_currentPage == HomePage)
        ShowModelCaption();
    else if (m_currentPage == OutputsPage || m_currentPage == ResultsPage)
        RefreshCaption();
    UpdateMenus();
}

void TMain::UpdateHelpButton()
{
    struct THelp
    {
        const char *caption;
        int windowContext;
        int buttonContext;
    };
    // Indexed by page number, so the order has to follow the pages: home, sensors, outputs,
    // results, then the two wiring views. Those two share the window's context and differ in the
    // button's.
    static const THelp pages[] = {
        {"New/Open Help", 100, 100},
        {"Sensors Help", 101, 101},
        {"Outputs Help", 103, 103},
        {"Finish Help", 104, 104},
        {"Wiring Help", 298, 298},
        {"Wiring Help", 298, 299},
    };
    if (m_currentPage >= HomePage && m_currentPage <= TextPage) {
        const THelp &help = pages[m_currentPage];
        PnlWizard->SetHelpCaption(QLatin1String(help.caption));
        setProperty("HelpContext", help.windowContext);
        PnlWizard->BtnHelp->setProperty("HelpContext", help.buttonContext);
    } else {
        PnlWizard->SetHelpCaption(QStringLiteral("Help"));
        PnlWizard->BtnHelp->setProperty("HelpContext", 1);
    }
}

void TMain::ShowModelCaption()
{
    UpdateCaption(m_session->DeviceModels().CurrentDisplayName);
}

void TMain::ShowSensorsPage()
{
    // The device is set before the page is shown, because ShowPage refreshes the sensor tree.
    SensorsScreen->SetCurrentDevice(m_session->CurrentDatalogger);
    GoToPage(SensorsPage);
}

// Called after whatever makes the generated files out of date. It sets the button directly, so no
// full refresh is needed.
void TMain::ClearGenerated()
{
    m_generated = false;
    PnlWizard->BtnFinish->setEnabled(m_session->IsProgramOpen() && !DLDForm->Busy());
}

void TMain::PreviousClick()
{
    // The last entry is the current page, so going back takes at least two.
    if (!CanLeavePage() || m_history.size() < 2)
        return;
    // From home, sensors, results this leaves home, sensors; ShowPage finds the sensors page in
    // the list and adds nothing.
    m_history.removeLast();
    ShowPage(m_history.last());
}

void TMain::NextClick()
{
    if (CanLeavePage())
        ShowPage(NextStep(m_currentPage));
}

void TMain::StepLabelClick(int page)
{
    if (!m_session->IsProgramOpen() || !CanLeavePage() || page == m_currentPage)
        return;
    // The results step saves and generates instead of just showing the page. The wiring views are
    // added to the present history, so Previous returns to where they were opened from; the other
    // steps rebuild it.
    if (page == ResultsPage)
        FinishStep();
    else if (page == DiagramPage || page == TextPage)
        ShowPage(page);
    else
        GoToPage(page);
}

void TMain::SetMenusEnabled(bool enabled)
{
    for (QMenu *menu : {MnuFile, MnuProgram, MnuTools, MnuHelp})
        menu->menuAction()->setEnabled(enabled);
    // The Program menu may have nothing to show.
    if (enabled)
        UpdateMenus();
}

// The same test stands before a new program and after an opened one; both menus have to pass, and
// the second is not checked once the first fails.
bool TMain::IntegrationPasses(const TDatalogger &datalogger)
{
    return MenuArbitrator->Check(datalogger, integrationMenu)
        && MenuArbitrator->Check(datalogger, supportsMenu);
}

// Asks for the model and, for a modular one, its cards before anything changes; a refusal up to
// there returns false with the old program still open. The program is made under the given name in
// the working directory but not written to disk here.
bool TMain::NewProgram(const QString &fileName)
{
    const QString path = Kzmisc::WorkDirFilePath(fileName);
    TDeviceChoices::TChoice choice;
    if (DeviceChoices->Execute(m_session->LastModel, choice) != 0)
        return false;
    // A selection of its own, because the session's still describes the open program.
    TDeviceModel chosen(TDeviceModel::Dataloggers);
    chosen.SelectByName(choice.name);
    // A trial datalogger for the questions that follow. The program's own is made later, once they
    // are answered.
    const std::unique_ptr<TDatalogger> model = TDatalogger::CreateFromFile(chosen.CurrentFile);
    // The modular datalogger is made with the cards the user places now.
    const bool modular = Kzmisc::IsQL95Family(chosen.CurrentName);
    TQL95Configuration cards;
    if (modular && QL95Config->Execute(*model, cards, true) != 0)
        return false;
    bool created = false;
    if (IntegrationPasses(*model)) {
        const TBusy busy([this](bool on) {
            SetHourglass(on);
            SetMenusEnabled(!on);
        });
        // From here the old program is gone. The session's pointers are set as soon as each new
        // object exists, because the steps below, such as AddOutputTable, reach the program
        // through the session.
        CloseProgram();
        m_program = std::make_unique<TProgram>(path);
        m_session->CurrentProgram = m_program.get();
        m_session->InLocs = &m_program->InLocs();
        TDeviceModel &models = m_session->DeviceModels();
        models.SelectByName(choice.name);
        m_datalogger = TDatalogger::CreateFromFile(models.CurrentFile);
        m_session->CurrentDatalogger = m_datalogger.get();
        // The scan settings come over from the trial datalogger on which the questions were asked.
        m_datalogger->ScanRate = model->ScanRate;
        m_datalogger->ScanUnits = model->ScanUnits;
        m_datalogger->ScanUnitsIndex = model->ScanUnitsIndex;
        BuildIntegrationMenus();
        const bool cardsAdded = modular && ApplyCardConfig(cards);
        const QString defaultOutputs = QStringLiteral("default.plt");
        // The default outputs are added only when their definition file is accepted for this
        // datalogger, which 0 stands for.
        if (m_session->ValidateDefinitionFile(*m_datalogger, defaultOutputs) == 0)
            Kzscript::AddSensor(*m_datalogger, defaultOutputs);
        // Two tables, for an hour and a day, in the form the datalogger takes: 60 and 1440
        // minutes, or 3600 and 86400 seconds for one that is table driven without Tarbasic.
        if (m_session->LoggerSupportsTarbasic()) {
            AddOutputTable(QStringLiteral("Table1"), QStringLiteral("60"), QStringLiteral("Min"));
            AddOutputTable(QStringLiteral("Table2"), QStringLiteral("1440"), QStringLiteral("Min"));
        } else if (m_session->LoggerIsTableDriven()) {
            AddOutputTable(
                QStringLiteral("Table1"), QStringLiteral("3600"), QStringLiteral("Seconds"));
            AddOutputTable(
                QStringLiteral("Table2"), QStringLiteral("86400"), QStringLiteral("Seconds"));
        } else {
            AddOutputTable(QStringLiteral("101"), QStringLiteral("60"), QStringLiteral("Minutes"));
            AddOutputTable(
                QStringLiteral("102"), QStringLiteral("1440"), QStringLiteral("Minutes"));
        }
        // AddOutputTable has marked the program as modified. The default content is not worth a
        // question at closing, so only cards added by the user keep the mark.
        m_program->Modified = cardsAdded;
        m_session->LastModel = models.CurrentDisplayName;
        ShowModelCaption();
        UpdateMenus();
        OutputScreen->SetDatalogger(m_datalogger.get());
        created = true;
    }
    ApplyPrecompilerChoice();
    ClearGenerated();
    return created;
}

void TMain::PrintResults(TDLDForm &page)
{
    TDiagramSelection selection(this);
    const int choices = selection.Execute(m_session->IniFile().fileName());
    TASPrinter &printer = TASPrinter::Printer();
    // No parts chosen ends the command before the printer dialog is shown, and a refused dialog
    // prints nothing.
    if (choices == 0 || !printer.ExecuteDialog(this))
        return;
    TPrintParts parts;
    parts.programPath = m_program ? m_program->Filename : QString();
    parts.results = page.ltbResults;
    parts.summaryFile = page.SummaryFile();
    parts.datalogger = m_datalogger.get();
    parts.fontName = font().family();
    parts.programFileName = parts.programPath;
    if (!PrintSelection(choices, parts, printer)) {
        TMessageBox::warning(this, QStringLiteral("Print"),
            QStringLiteral("The printer could not be started; nothing was printed."));
    }
}

// Adds nothing, without a message, once the limit is reached: 4 tables for the QL1 series and 10
// otherwise. A caller that has to know compares the number of storage rates before and after.
void TMain::AddOutputTable(const QString &name, const QString &interval, const QString &units)
{
    if (!m_session->IsProgramOpen())
        return;
    const int tables = int(m_program->StorageRates.size());
    const int limit = Kzmisc::IsQL1Series(m_session->DeviceModels().CurrentName) ? 4 : 10;
    if (tables >= limit)
        return;
    if (m_session->LoggerSupportsTarbasic()) {
        // The table is made under the array ID the template expects and then takes its name
        // and units, which the template cannot know before its table exists.
        m_program->AddOutputTable(tables, QStringLiteral("101"), interval, units);
        // The table just made is the last in each of these lists; a list that stayed empty is
        // passed over.
        if (!m_program->TarbasicProgram.DataTables.empty())
            m_program->TarbasicProgram.DataTables.back()->TableName = name;
        if (!m_program->TarbasicProgram.DataIntervals.empty())
            m_program->TarbasicProgram.DataIntervals.back()->Units = units;
        if (!m_program->ArrayIDs.isEmpty())
            m_program->ArrayIDs.last() = name;
        if (!m_program->StorageUnits.isEmpty())
            m_program->StorageUnits.last() = units;
    } else {
        m_program->AddOutputTable(tables, name, interval, units);
    }
    m_program->Modified = true;
}

void TMain::AddOutputTableFromPage()
{
    if (m_currentPage != OutputsPage || !m_session->IsProgramOpen())
        return;
    const int tables = int(m_program->StorageRates.size());
    const QString name = OutputScreen->NextTableName();
    if (m_session->LoggerIsTableDriven() && !m_session->LoggerSupportsTarbasic())
        AddOutputTable(name, QStringLiteral("3600"), QStringLiteral("Seconds"));
    else
        AddOutputTable(name, QStringLiteral("60"), QStringLiteral("Minutes"));
    // An unchanged number means the limit refused the table, so no tab may be added for it.
    if (int(m_program->StorageRates.size()) == tables)
        return;
    OutputScreen->AddTableTab(name);
    // Goes to the new table, whose tab is the last one.
    OutputScreen->TableTabs->setCurrentIndex(OutputScreen->TableTabs->count() - 1);
}

// Returns true only when a program is open and its datalogger's definition file was found; the
// caller then shows the sensors page.
bool TMain::SelectProgramFile()
{
    if (!CanCloseProgram())
        return false;
    QString folder;
    // Starts where a program was last opened in this run, else in the working directory. If
    // neither folder exists the name stays empty.
    if (!m_openFolder.isEmpty() && QFileInfo(m_openFolder).isDir())
        folder = m_openFolder;
    else if (QFileInfo(m_session->WorkingDirectory()).isDir())
        folder = m_session->WorkingDirectory();
    QString path = TCommonDialogs::getOpenFileName(this, kzmsg::LoadMessage(92), folder,
        programFilter + QStringLiteral(";;All files (*)"), nullptr, programExtension);
    if (path.isEmpty())
        return false;
    // A name typed without an extension is completed before the file is looked for.
    path = Paths::withExtension(path, programExtension);
    bool opened = false;
    if (!OpenProgramFile(path)) {
        GoToPage(HomePage);
    } else if (!IntegrationPasses(*m_datalogger)) {
        CloseProgram();
        GoToPage(HomePage);
    } else {
        // Remembered only once the program has opened and passed the menu checks, so a failed
        // attempt does not move the starting folder.
        m_openFolder = QFileInfo(path).absolutePath();
        const QString definition = Kzmisc::DataFilePath(m_datalogger->Filename);
        opened = QFileInfo::exists(definition);
        // The program is closed again before the box appears, so nothing works on a datalogger
        // without its definition while the box waits.
        if (!opened) {
            CloseProgram();
            m_session->ShowMessage(kzmsg::LoadMessage(14) + QFileInfo(definition).fileName(),
                TMessageBox::MB_OK | TMessageBox::MB_ICONHAND);
        }
    }
    ShowModelCaption();
    return opened;
}

void TMain::OpenCommandLineProgram()
{
    const QString named = m_session->ProgramFile();
    if (named.isEmpty())
        return;
    const QString file = Paths::withExtension(named, programExtension);
    // Opened as a recently used program is: a file of another kind is not ours to open.
    MruListClick(QFileInfo(file).absoluteFilePath());
}

void TMain::MruListClick(const QString &file)
{
    // The question about unsaved changes is already settled when OpenProgramFile closes the old
    // program. A file with another extension is left alone without a message.
    if (!CanCloseProgram() || !isKzwExtension(QFileInfo(file).suffix()))
        return;
    if (!OpenProgramFile(file)) {
        GoToPage(HomePage);
    } else if (IntegrationPasses(*m_datalogger)) {
        ShowSensorsPage();
    } else {
        CloseProgram();
        GoToPage(HomePage);
    }
}

// True means that both m_program and m_datalogger are set; the callers use the datalogger on the
// strength of it. Showing the sensors page is left to them, except for a program newly made here.
bool TMain::OpenProgramFile(const QString &path)
{
    // A save of the file still on its way is read as it will stand.
    WaitForSaves();
    // A missing file may be made on the spot: after a Yes the program is created under this path,
    // though the file itself comes with the first save.
    if (!QFileInfo::exists(path)) {
        if (m_session->ShowMessage(
                path + kzmsg::LoadMessage(2), TMessageBox::MB_YESNO | TMessageBox::MB_ICONASTERISK)
            != TMessageBox::IDYES)
            return false;
        if (!NewProgram(path))
            return false;
        ShowSensorsPage();
        return true;
    }
    // The old program goes before the new one is read, so a failed load leaves none open.
    CloseProgram();
    TProgramSaver::TLoadedProgram loaded;
    bool imported = false;
    switch (TProgramSaver::LoadFromFile(path, loaded)) {
    case TProgramSaver::Loaded:
        m_program = std::move(loaded.program);
        m_datalogger = std::move(loaded.datalogger);
        break;
    case TProgramSaver::LoadFailed:
        m_session->ShowMessage(
            kzmsg::LoadMessage(91) + path + QStringLiteral("\r\n") + TProgramSaver::LastLoadError(),
            TMessageBox::MB_OK | TMessageBox::MB_ICONHAND);
        break;
    case TProgramSaver::NotXml:
        ImportOldProgramFile(path, loaded);
        imported = true;
        m_program = std::move(loaded.program);
        m_datalogger = std::move(loaded.datalogger);
        break;
    case TProgramSaver::NewerVersion:
        NoOpen->Execute(path, loaded.version);
        break;
    }
    // Failed loads, newer files and imports that came to nothing all meet here. If just one of the
    // two objects was made, CloseProgram drops it.
    if (!m_program || !m_datalogger) {
        CloseProgram();
        UpdateMenus();
        return false;
    }
    // An imported program's locations were rebuilt before its sensors took theirs.
    if (!imported)
        m_program->RestoreInLocList();
    if (m_session->LoggerSupportsTarbasic())
        m_program->TarbasicProgram.UpdateAliases();
    m_session->DeviceModels().SelectByName(m_datalogger->Name);
    // Cleared after the steps above, so that opening alone leads to no question at closing. An
    // imported program, too, takes the path it was read from.
    m_program->Modified = false;
    m_program->Filename = path;
    ShowModelCaption();
    UpdateMenus();
    AddToMru(path);
    ApplyPrecompilerChoice();
    BuildIntegrationMenus();
    OutputScreen->SetDatalogger(m_datalogger.get());
    ClearGenerated();
    return true;
}

// Reports its own failures and has no result: the caller sees from the two objects in loaded
// whether a program came out.
void TMain::ImportOldProgramFile(const QString &path, TProgramSaver::TLoadedProgram &loaded)
{
    kzimport25::TImportedProgram imported;
    const auto showReadError = [this, &path](const QString &why) {
        m_session->ShowMessage(kzmsg::LoadMessage(91) + path + QStringLiteral("\r\n") + why,
            TMessageBox::MB_OK | TMessageBox::MB_ICONHAND);
    };
    // A large file takes a while to read: the window stays live meanwhile, taking no command.
    switch (kzimport25::ImportOldProgram(path, imported, kzimport25::RunAside)) {
    case kzimport25::Imported:
        // A conversion that throws may leave loaded half filled, which the caller's test of both
        // objects covers.
        try {
            kzimport25::ConvertImportedProgram(imported, loaded);
        } catch (const std::exception &error) {
            showReadError(QString::fromLocal8Bit(error.what()));
        }
        break;
    case kzimport25::UnsupportedVersion:
        NoOpen->Execute(path, imported.version);
        break;
    case kzimport25::ReadFailed:
        // A program file of ours that is damaged is no older file either: what XML found wrong
        // says more than what the older format did.
        showReadError(TProgramSaver::LastLoadError().isEmpty() ? imported.error
                                                               : TProgramSaver::LastLoadError());
        break;
    case kzimport25::Missing:
        break;
    }
    // Reached on every outcome above, as a failed conversion was caught, so what the import still
    // holds is freed once.
    kzimport25::FreeImportedObjects(imported);
}

// True means the caller may go on: nothing was modified, the user said No, or the save succeeded.
// Nothing is closed here, and after a No the program is still marked as modified.
bool TMain::CanCloseProgram(TWindowAfter window)
{
    // A save still on its way may fail yet, and leave the program modified.
    WaitForSaves();
    if (!m_session->IsProgramOpen() || !m_program->Modified)
        return true;
    const int answer = m_session->ShowMessage(
        kzmsg::LoadMessage(0).replace(QLatin1String("%s"), m_program->Filename),
        TMessageBox::MB_YESNOCANCEL | TMessageBox::MB_ICONQUESTION);
    if (answer == TMessageBox::IDNO)
        return true;
    // Cancel, or whatever is neither Yes nor No, keeps the program open.
    if (answer != TMessageBox::IDYES)
        return false;
    // The main application sends the program generated beside the file, so the saved program is
    // generated as well: the one generated before would be sent in its place. The program goes
    // once its file is on disk.
    const bool saved = SaveAndGenerate(window == TWindowAfter::Stays);
    RefreshCaption();
    return saved;
}

bool TMain::SaveProgram(const QString &path, bool generate)
{
    return SaveProgram(path, generate, {});
}

// Builds the file's content, hands it to the writer and returns. Without generate, true means only
// that the write is under way; with it, that the file is written and the results are shown.
// nameBefore is the name to go back to if the writer fails later.
bool TMain::SaveProgram(const QString &path, bool generate, const QString &nameBefore)
{
    QByteArray bytes;
    try {
        ShowPage(ResultsPage);
        m_program->StoreInLocList();
        bytes = TProgramSaver::ProgramBytes();
    } catch (const std::exception &error) {
        CustomTrace(QStringLiteral("Brisklet"), QString::fromLocal8Bit(error.what()));
    }
    // An exception leaves the bytes empty, so both kinds of failure end in the same message and
    // nothing is handed to the writer.
    if (bytes.isEmpty()) {
        ShowSaveError(path);
        return false;
    }
    m_programWriter->Write(path, bytes);
    // Has to be in the list before Finished is handled, since ProgramFileWritten takes the first
    // entry. The serial tells it later whether the same program is still open.
    m_savesOnTheirWay.append({m_programSerial, nameBefore});
    // Cleared ahead of the outcome; ProgramFileWritten sets it again when the write fails.
    m_program->Modified = false;
    AddToMru(path);
    if (!generate)
        return true;
    // Nothing is generated beside a program file the disk refused: the generation would meet
    // the refusal as well, and a failed generation deletes the program's last generated files.
    if (!AwaitSaves()) {
        DLDForm->ClearResults();
        return false;
    }
    DLDForm->ShowResults();
    return true;
}

void TMain::WaitForSaves()
{
    AwaitSaves();
}

// Waits in an event loop until the saves on their way are through, then shows the failures. The
// result is that of the save finished last, also when there was nothing left to wait for.
bool TMain::AwaitSaves()
{
    if (!m_savesOnTheirWay.isEmpty()) {
        QEventLoop wait;
        // A wait begun while another runs (a request of the main application's, handled in the
        // outer wait's loop) ends both once the saves are through.
        QEventLoop *const outer = std::exchange(m_saveWait, &wait);
        {
            // Both end with this block, so that input and cursor are back before a box about a
            // failed save appears.
            const TInputBlocker blocker;
            const TBusy busy([this](bool on) { SetHourglass(on); });
            wait.exec();
        }
        // m_saveWait always names the innermost loop, the one ProgramFileWritten ends. With the
        // saves through, each wait then ends the one around it.
        m_saveWait = outer;
        if (outer && m_savesOnTheirWay.isEmpty())
            outer->quit();
    }
    ShowSaveFailures();
    return m_lastSaveWritten;
}

// Settles the oldest save still open. A failure marks the program as modified again, but only if
// it is still the one that was saved; CloseProgram changes the serial, so a later program is left
// untouched.
void TMain::ProgramFileWritten(const QString &path, bool written)
{
    // The writer keeps the order of the saves.
    const TSaveOnItsWay save = m_savesOnTheirWay.takeFirst();
    m_lastSaveWritten = written;
    if (!written) {
        if (save.program == m_programSerial && m_session->IsProgramOpen()) {
            m_program->Modified = true;
            // The old name comes back only while the program still has the name of this save; a
            // later Save As may have given it another.
            if (!save.nameBefore.isEmpty() && m_program->Filename == path)
                m_program->Filename = save.nameBefore;
            RefreshCaption();
        }
        m_unshownSaveFailures.append(path);
    }
    // While a save is awaited the window takes no input, so a box could not be answered: its
    // failures are shown once the wait is over.
    if (!m_saveWait)
        ShowSaveFailures();
    else if (m_savesOnTheirWay.isEmpty())
        m_saveWait->quit();
}

void TMain::ShowSaveFailures()
{
    // The list is emptied before the first box, because failures that arrive while it is open are
    // added to the member and must not be mixed with those being shown.
    for (const QString &path : std::exchange(m_unshownSaveFailures, {}))
        ShowSaveError(path);
}

void TMain::ShowSaveError(const QString &path)
{
    // The results page, shown by the save, must not say behind the box that an earlier run
    // saved and generated the program.
    DLDForm->ClearResults();
    m_session->ShowMessage(
        kzmsg::LoadMessage(90) + path, TMessageBox::MB_OK | TMessageBox::MB_ICONEXCLAMATION);
}

// IDYES means the save went through as far as SaveProgram tells, IDNO that the user would not
// replace an existing file, and IDCANCEL covers the rest, a failed save included.
int TMain::SaveProgramAs(bool generate)
{
    if (!CanSaveProgram())
        return TMessageBox::IDCANCEL;
    QString path = Kzmisc::WorkDirFilePath(m_program->Filename);
    // Repeats until the extension fits. A refused name stays in path, so the next dialog starts
    // from it.
    for (;;) {
        path
            = TCommonDialogs::getSaveFileName(this, QStringLiteral("Save As"), path, programFilter);
        if (path.isEmpty())
            return TMessageBox::IDCANCEL;
        const QString suffix = QFileInfo(path).suffix();
        if (suffix.isEmpty()) {
            path = Paths::withExtension(path, programExtension);
            break;
        }
        if (isKzwExtension(suffix))
            break;
        m_session->ShowMessage(
            kzmsg::LoadMessage(169), TMessageBox::MB_OK | TMessageBox::MB_ICONASTERISK);
    }
    int answer = TMessageBox::IDYES;
    // Asked after the extension was added, so that the file tested is the one that will be
    // written.
    if (QFileInfo::exists(path)) {
        answer = m_session->ShowMessage(kzmsg::LoadMessage(1).replace(QLatin1String("%s"), path),
            TMessageBox::MB_YESNOCANCEL | TMessageBox::MB_ICONASTERISK);
    }
    if (answer != TMessageBox::IDYES)
        return answer == TMessageBox::IDNO ? TMessageBox::IDNO : TMessageBox::IDCANCEL;
    const QString oldName = m_program->Filename;
    // Renamed before the save, so the content is built under the new name; a failure seen at once
    // puts the old one back below.
    m_program->Filename = path;
    // A failed save keeps the name the program is saved under, also when the writer fails later.
    const bool saved = SaveProgram(path, generate, oldName);
    if (!saved)
        m_program->Filename = oldName;
    RefreshCaption();
    return saved ? TMessageBox::IDYES : TMessageBox::IDCANCEL;
}

void TMain::SaveClick()
{
    if (!m_session->IsProgramOpen() || DLDForm->Busy() || !CanSaveProgram())
        return;
    if (!m_program->Filename.isEmpty() && !IsUntitled(m_program->Filename))
        SaveProgram(m_program->Filename, true);
    else
        SaveProgramAs(true);
}

void TMain::CloseClick()
{
    if (DLDForm->Busy() || !CanLeavePage() || !CanCloseProgram())
        return;
    // The page changes while the program still exists. The calls after it bring the caption and
    // the buttons in line with no program being open.
    GoToPage(HomePage);
    CloseProgram();
    ShowModelCaption();
    RefreshPages();
}

void TMain::ConfigureCards()
{
    if (!m_session->IsProgramOpen() || !Kzmisc::IsQL95Family(m_session->DeviceModels().CurrentName))
        return;
    TQL95Configuration cards;
    if (QL95Config->Execute(*m_datalogger, cards, false) != 0)
        return;
    ApplyCardConfig(cards);
    // Setting the same device again makes the sensors page take up the new cards.
    if (m_currentPage == SensorsPage)
        SensorsScreen->SetCurrentDevice(m_datalogger.get());
    ClearGenerated();
}

// Adds the cards that fill a slot and are not installed yet, then stores the datalogger's whole
// card list in the settings. Cards installed before are left as they are.
bool TMain::ApplyCardConfig(const TQL95Configuration &configuration)
{
    bool added = false;
    for (const TQL95Slot &slot : configuration) {
        if (!slot.Occupied() || slot.Installed)
            continue;
        const qsizetype before = m_datalogger->Cards.size();
        // AddCard is judged by the number of cards: if it has not grown, the file could not be
        // used.
        m_datalogger->AddCard(slot.Model, slot.ShortName, slot.SlotNumber, slot.CardFile);
        // A card file named by the settings may have gone since: the user is told, not left
        // to wonder where the card went.
        if (m_datalogger->Cards.size() == before) {
            m_session->ShowMessage(kzmsg::LoadMessage(14) + Kzmisc::DataFilePath(slot.CardFile),
                TMessageBox::MB_OK | TMessageBox::MB_ICONEXCLAMATION);
        }
        added = true;
    }
    if (added)
        m_program->Modified = true;
    const QString section = QStringLiteral("QL95Config");
    TIniFile &settings = m_session->IniFile();
    const bool stored = settings.update([&] {
        // Emptied first, so that a shorter list leaves no old entries behind. At most nine cards
        // are stored: three cards give C1 to C3, and a tenth is left out.
        settings.eraseSection(section);
        const qsizetype kept = std::min<qsizetype>(9, m_datalogger->Cards.size());
        for (qsizetype card = 0; card < kept; ++card) {
            settings.writeString(
                section, QStringLiteral("C%1").arg(card + 1), m_datalogger->Cards[card]);
        }
    });
    if (!stored) {
        m_session->ShowMessage(kzmsg::LoadMessage(90) + m_session->GetIniFileName(),
            TMessageBox::MB_OK | TMessageBox::MB_ICONEXCLAMATION);
    }
    SensorsScreen->RefreshSensorTree(true);
    return added;
}

// Also runs with nothing open or with half a program after a failed load; resetting an empty
// pointer does nothing. The order matters: the session's pointers go first, then the sensors page
// lets go, then the objects are freed.
void TMain::CloseProgram()
{
    // Reads the datalogger, so it has to come before the reset below.
    if (m_session->IsProgramOpen())
        StorePrecompilerChoice();
    // A save of this program that fails from now on is only shown.
    ++m_programSerial;
    m_session->KeyWords.Reset();
    m_session->CurrentDatalogger = nullptr;
    m_session->CurrentProgram = nullptr;
    m_session->InLocs = nullptr;
    // The page lets go of the rows that show the program's sensors before they go.
    SensorsScreen->SetCurrentDevice(nullptr);
    // The sensors give their input locations back to the program, so they go first.
    m_datalogger.reset();
    m_program.reset();
    // The outputs page's rows point at what was just freed.
    OutputScreen->SetDatalogger(nullptr);
    // The results are the closed program's.
    DLDForm->ClearResults();
    ItmIntegration->setVisible(false);
    RemoveIntegrationMenus();
    UpdateMenus();
}

void TMain::FinishStep()
{
    if (DLDForm->Busy() || !CanLeavePage() || !SaveAndGenerate())
        return;
    // Set after the run has succeeded. Finish then stays off until ClearGenerated is called, as by
    // a move to another page or a change of settings.
    m_generated = true;
    PnlWizard->BtnFinish->setEnabled(false);
}

bool TMain::SaveAndGenerate()
{
    return SaveAndGenerate(true);
}

// Saves without generating, waits for the disk and only then generates, so the files are made once
// and from a saved program. offerSend is passed on to the results page; it is false when the
// window is about to go.
bool TMain::SaveAndGenerate(bool offerSend)
{
    if (!m_session->IsProgramOpen() || !CanSaveProgram())
        return false;
    const bool saved = IsUntitled(m_program->Filename) ? SaveProgramAs(false) == TMessageBox::IDYES
                                                       : SaveProgram(m_program->Filename, false);
    // The save returns before its file is written, so the second test is the one that tells
    // whether it reached the disk.
    if (!saved || !AwaitSaves()) {
        DLDForm->ClearResults();
        return false;
    }
    // The save has already shown this page; going there again rebuilds the history, so Previous
    // leads through the steps.
    GoToPage(ResultsPage);
    DLDForm->ShowResults(offerSend);
    return true;
}

// Replaces the datalogger's own menus by those its definition describes and takes up the choices
// stored under its name.
void TMain::BuildIntegrationMenus()
{
    RemoveIntegrationMenus();
    if (!m_datalogger)
        return;
    Kzmisc::ReadIntegrationSettings(
        m_datalogger->Name, m_session->IntegrationChoice, m_session->SupportsChoice);
    AddIntegrationMenu(integrationMenu,
        TIntegrationMenu::Description(*m_datalogger, integrationMenu), m_session->IntegrationChoice,
        m_session->IntegrationKey);
    AddIntegrationMenu(supportsMenu, TIntegrationMenu::Description(*m_datalogger, supportsMenu),
        m_session->SupportsChoice, m_session->SupportsKey);
    UpdateMenus();
}

// Adds one menu from its description and sets key to the key of the stored choice. An empty
// description adds nothing and leaves the key empty.
void TMain::AddIntegrationMenu(
    const QString &menuName, const QString &description, const QString &storedChoice, QString &key)
{
    key.clear();
    if (description.isEmpty())
        return;
    const TIntegrationMenu parsed = TIntegrationMenu::Parse(description);
    auto *menu = new QMenu(parsed.caption, MnuProgram);
    menu->setObjectName(menuName);
    menu->menuAction()->setObjectName(menuName);
    for (const TIntegrationMenu::TEntry &entry : parsed.entries) {
        QAction *item = menu->addAction(entry.caption);
        // The object name carries the key: an entry with key A is named _A, and
        // IntegrationItemClick takes the first character off again.
        item->setObjectName(QLatin1Char('_') + entry.key);
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, item] { IntegrationItemClick(item); });
    }
    // A negative result means that the stored choice is not among the entries: the first one is
    // then shown as checked, but the key stays empty.
    const int chosen = parsed.ChosenEntry(storedChoice);
    if (!menu->actions().isEmpty())
        menu->actions().value(std::max(chosen, 0))->setChecked(true);
    if (chosen >= 0)
        key = parsed.entries[chosen].key;
    // CreateMenus puts seven items into this menu, so there is nothing at position 8 and value
    // gives null, which makes insertMenu append. Integration thus follows the fixed items and
    // Supports follows Integration.
    MnuProgram->insertMenu(MnuProgram->actions().value(8), menu);
    m_integrationMenus.append(menu);
}

void TMain::RemoveIntegrationMenus()
{
    // Deleting a menu also removes its entry from the Program menu, so no dead item stays behind.
    qDeleteAll(m_integrationMenus);
    m_integrationMenus.clear();
}

void TMain::IntegrationItemClick(QAction *item)
{
    // The menu made the action and is its parent, which leads from the clicked item back to its
    // menu.
    auto *menu = qobject_cast<QMenu *>(item->parent());
    if (!menu || !m_datalogger)
        return;
    // The items are not in an action group, so clicking one has to uncheck the others; it also
    // keeps an item checked that is clicked twice.
    for (QAction *sibling : menu->actions())
        sibling->setChecked(sibling == item);
    // The choice is stored as a caption without the access key mark, and found again by it in
    // AddIntegrationMenu.
    const QString caption = item->text().remove(QLatin1Char('&'));
    const QString key = item->objectName().mid(1);
    if (menu->objectName() == integrationMenu) {
        m_session->IntegrationChoice = caption;
        m_session->IntegrationKey = key;
    } else {
        m_session->SupportsChoice = caption;
        m_session->SupportsKey = key;
        // This choice bears on the sensor tree, which is rebuilt at once if the user is looking at
        // it.
        if (m_currentPage == SensorsPage)
            SensorsScreen->RefreshSensorTree(true);
    }
    Kzmisc::WriteIntegrationSettings(
        m_datalogger->Name, m_session->IntegrationChoice, m_session->SupportsChoice);
    ClearGenerated();
}

bool TMain::ChoosesPrecompiler() const
{
    return m_datalogger && m_datalogger->SupportsTarbasic
        && m_datalogger->Name.compare(QLatin1String("QL1 Series"), Qt::CaseInsensitive) == 0;
}

void TMain::ApplyPrecompilerChoice()
{
    if (!ChoosesPrecompiler())
        return;
    // An empty choice means none was stored, and the datalogger keeps the precompiler from its
    // definition.
    const QString chosen = kzbasic::LoadPrecompilerChoice();
    if (!chosen.isEmpty())
        m_datalogger->TarbasicPreComp = chosen;
}

void TMain::StorePrecompilerChoice()
{
    if (ChoosesPrecompiler())
        kzbasic::SavePrecompilerChoice(m_datalogger->TarbasicPreComp);
}

void TMain::ShowStatus(const QString &text)
{
    StatusBar->showMessage(text);
}

int TMain::MessageBox(const QString &text, const QString &caption, unsigned flags)
{
    return TMessageBox::messageBox(this, text, caption, flags);
}

// Qt stacks override cursors, so each call with true needs one with false. TBusy pairs them even
// when a command ends early.
void TMain::SetHourglass(bool busy)
{
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TMain::Beep()
{
    QApplication::beep();
}

bool TMain::ExecuteSecurityDialog(TSecurityRequest &request)
{
    return request.singleCode ? PSQL3->Execute(request) : PSQL7->Execute(request);
}

bool TMain::ExecutePowerUpDialog(int &value)
{
    return PowerUpdlg->Execute(value);
}

bool TMain::ExecuteLoggerIDDialog(int &id)
{
    return DataloggerID->Execute(id);
}

void TMain::ShowVersionConflict(const QStringList &lines)
{
    VersionConflict->ShowConflict(lines);
}

void TMain::ChangeFont()
{
    const QString name = Fonts->Execute(font().family());
    // No name means the dialog was cancelled, and the font stays.
    if (name.isEmpty())
        return;
    QFont chosen = font();
    chosen.setFamily(name);
    ApplyFont(chosen);
}

// Gives the font to the window and the results page, keeps the family for the settings, and places
// the step labels anew because their texts now take other room.
void TMain::ApplyFont(const QFont &chosen)
{
    setFont(chosen);
    DLDForm->ApplyFont(chosen);
    m_session->FontName = chosen.family();
    PnlLeft->PlaceLabels();
}

QString TMain::HelpFile() const
{
    return Kzmisc::DataFilePath(QStringLiteral("orvane2.chm"));
}

void TMain::ShowHelp()
{
    // There is no viewer for compiled help here, so the file could not be shown even if it came.
    const QString file = QDir::toNativeSeparators(HelpFile());
    TMessageBox::information(this, QStringLiteral("Help"),
        THelp::notInstalledText() + QLatin1Char('\n')
            + (QFileInfo::exists(HelpFile())
                    ? QStringLiteral("The help file %1 cannot be shown on this system.").arg(file)
                    : QStringLiteral("The help file %1 does not exist.").arg(file)));
}

// Status tips of the buttons and menu items travel up to the window as events; showing them here
// and returning true ends their way.
bool TMain::event(QEvent *event)
{
    if (event->type() == QEvent::StatusTip) {
        StatusBar->showMessage(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return TVmrForm::event(event);
}

void TMain::closeEvent(QCloseEvent *event)
{
    // The questions were already asked and the settings written, so a close posted after the
    // messaging client's query goes straight through.
    if (m_closing) {
        event->accept();
        return;
    }
    // A script's box is open: the program closes after the run, which still uses it.
    if (Kzscript::Busy()) {
        event->ignore();
        // The close is tried again once the script is idle and then asks its questions as usual.
        // The pointer turns null if the window goes first.
        Kzscript::WhenIdle([window = QPointer<TMain>(this)] {
            if (window)
                window->close();
        });
        return;
    }
    if (!CanQuit()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

// The page is asked before the program, so a faulty entry stops the closing before the save
// question appears.
bool TMain::CanQuit()
{
    return CanLeavePage() && CanCloseProgram(TWindowAfter::Goes);
}

// Has to follow a successful CanQuit, as from here on closeEvent asks nothing. Settings that
// cannot be written are reported but do not keep the window open.
void TMain::FormClose()
{
    m_closing = true;
    SaveSizeInfo(mainSection);
    if (!m_session->WriteSettings()) {
        m_session->ShowMessage(kzmsg::LoadMessage(90) + m_session->GetIniFileName(),
            TMessageBox::MB_OK | TMessageBox::MB_ICONEXCLAMATION);
    }
}
