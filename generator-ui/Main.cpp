/*
 * Assembles the main window and turns menu choices, step clicks and socket messages into calls on
 * the session and the pages. The constructor makes the session first, then the panels, then the
 * menus that connect to them, and only then fills in captions and enabled states. A page change
 * goes through ShowPage, which records the number, switches the stack and the step panel and calls
 * UpdateMenus, so the enabled states follow both the page and whether a program is open. Exit, the
 * window frame and the socket client all end in closeEvent, which saves the settings once through
 * FormClose.
 */
#include "generator-ui/Main.h"

#include "controls/VmrAboutBox.h"
#include "generator-ui/DeviceChoices.h"
#include "generator-ui/Home.h"
#include "generator-ui/StepPanel.h"
#include "generator-ui/WizardBar.h"
#include "messaging/core/Trace.h"
#include "messaging/ipc/VmrSocketIPCClient.h"
#include "model/Kzmisc.h"
#include "model/Kzmsg.h"
#include "platform/CommonDialogs.h"
#include "platform/Help.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QVBoxLayout>

namespace {

const QString mainSection = QStringLiteral("TMain");

// The pages by number share five widgets: both wiring views are one page.
int widgetOfPage(int page)
{
    // The numbers follow the order in which the constructor fills the stack. SensorsPage, number
    // 1, gives widget 2, while DiagramPage 4 and TextPage 5 both give 1. ResultsPage and MathPage
    // take the default, 4, as would a number outside the enum, so the result is a valid index in
    // any case.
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
    // A plain child widget shows its parent's background by default; without this flag the palette
    // colour set below would not be painted.
    PnlChild->setAutoFillBackground(true);
    QPalette panel = PnlChild->palette();
    panel.setColor(QPalette::Window, PanelColour());
    PnlChild->setPalette(panel);
    Pages = new QStackedWidget(PnlChild);
    Home = new THome(Pages);
    Pages->addWidget(Home);
    // The wiring, sensors, outputs and results pages, empty until their screens are built.
    for (const char *name : {"FormWiring", "SensorsScreen", "OutputScreen", "DLDForm"}) {
        auto *page = new QWidget(Pages);
        page->setObjectName(QLatin1String(name));
        // Home took index 0, so these get 1 to 4 in this order; reordering the names would make
        // widgetOfPage show the wrong page.
        Pages->addWidget(page);
    }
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
    setMinimumSize(minimumWidth, minimumHeight);
    // The smallest size serves as the default and is set before LoadSizeInfo, which would
    // otherwise have its stored size overwritten.
    resize(minimumWidth, minimumHeight);
    LoadSizeInfo(mainSection);
    UpdateMruMenu();
    UpdateCaption();
    UpdateMenus();
    ItmIntegration->setVisible(false);

    // The handlers are in place before the client is made active, so a message that arrives at
    // once finds them. It becomes active only when ToolbarPort is set to a non-empty value and the
    // server is found active; started by itself, the program stays unconnected.
    BindIPCClient();
    if (!qEnvironmentVariable("ToolbarPort").isEmpty() && VmrSocketIPCClient->IPCServerActive())
        VmrSocketIPCClient->SetActive(true);

    DeviceChoices = new TDeviceChoices(this);
    Home->OnNew = [this] { NewProgram(); };
    PnlLeft->OnStepClicked = [this](int page) { ShowPage(page); };
    ShowPage(HomePage);
    for (QAction *hidden : {ItmOptions, ItmScanInterval, ItmSecurity, ItmDataloggerID, ItmPowerUp,
             ItmQL1Compiler, ItmQL95Config})
        hidden->setVisible(false);
    PnlLeft->ApplyShownSteps();
    // Those who start the program (the main application, benchmarks) see when it is up.
    connect(this, &TVmrForm::afterFormShow, this,
        [] { CustomTrace(QStringLiteral("Brisklet"), QStringLiteral("FormShow")); });
}

// The session is a member and is destroyed before the base class deletes the child objects, the
// socket client among them. The client's close handler asks the session whether a program is open,
// so the client is made inactive first, and the session is told that its window is gone.
TMain::~TMain()
{
    VmrSocketIPCClient->SetActive(false);
    m_session->SetWindow(nullptr);
}

void TMain::CreateMenus()
{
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
    m_mruSeparator = MnuFile->addSeparator();

    MnuProgram = MainMenu->addMenu(QStringLiteral("&Program"));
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

    // The enabled states are worked out again as these menus open. Tools is left out because
    // UpdateMenus touches neither of its actions.
    for (QMenu *menu : {MnuFile, MnuProgram, MnuHelp})
        connect(menu, &QMenu::aboutToShow, this, &TMain::UpdateMenus);
    connect(ItmNew, &QAction::triggered, this, &TMain::NewProgram);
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
    VmrSocketIPCClient->OnCloseQuery = [this](TVmrSocketIPCClient *, TIPCCloseResponse &answer) {
        if (!CanCloseProgram()) {
            answer = crCannotClose;
            return;
        }
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        answer = crOk;
    };
    VmrSocketIPCClient->OnClose = [this](TVmrSocketIPCClient *) {
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    };
}

void TMain::UpdateMruMenu()
{
    // Deleting an action also takes it out of the menu, so the list is rebuilt without leftovers;
    // clearing the list keeps MruActions from handing out dangling pointers.
    qDeleteAll(m_mruActions);
    m_mruActions.clear();
    const QStringList &files = m_session->MruList();
    for (qsizetype index = 0; index < files.size(); ++index) {
        // The position is filled in before the path, so a %1 inside a file name stays as it is. A
        // first file a.txt reads "&1 a.txt", with 1 as its access key.
        auto *action
            = new QAction(QStringLiteral("&%1 %2").arg(index + 1).arg(files[index]), MnuFile);
        action->setData(files[index]);
        MnuFile->addAction(action);
        m_mruActions.append(action);
    }
    m_mruSeparator->setVisible(!files.isEmpty());
}

void TMain::UpdateCaption(const QString &subtitle)
{
    setWindowTitle(m_session->CaptionText(subtitle));
}

void TMain::ShowDeviceCaption(const TDevice *device)
{
    UpdateCaption(m_session->DeviceSubtitle(device));
}

void TMain::UpdateMenus()
{
    const bool open = m_session->IsProgramOpen();
    for (QAction *always : {ItmNew, ItmOpen, ItmExit, ItmHelpContents, ItmAbout})
        always->setEnabled(true);
    for (QAction *withProgram : {ItmSave, ItmSaveAs, ItmClose, ItmScanInterval})
        withProgram->setEnabled(open);
    // These follow the datalogger model of the open program.
    for (QAction *byModel :
        {ItmQL95Config, ItmSecurity, ItmDataloggerID, ItmPowerUp, ItmQL1Compiler})
        byModel->setEnabled(false);
    // Relies on the order of the Page enum: ResultsPage 3, DiagramPage 4 and TextPage 5 allow
    // printing, while MathPage 6 and the pages up to OutputsPage 2 do not.
    ItmPrint->setEnabled(open && m_currentPage >= ResultsPage && m_currentPage <= TextPage);
    MnuProgram->setEnabled(open);
    PnlLeft->SetProgramOpen(open);
    PnlWizard->BtnPrevious->setEnabled(open);
    PnlWizard->BtnNext->setEnabled(open);
    PnlWizard->BtnFinish->setEnabled(open);
}

void TMain::ShowPage(int page)
{
    // Set before UpdateMenus, which reads it to decide on Print.
    m_currentPage = page;
    Pages->setCurrentIndex(widgetOfPage(page));
    PnlLeft->SetCurrentPage(page);
    UpdateMenus();
}

void TMain::NewProgram()
{
    if (!CanCloseProgram())
        return;
    TDeviceChoices::TChoice choice;
    DeviceChoices->Execute(m_session->LastModel, choice);
}

bool TMain::CanCloseProgram()
{
    // Only an open program can hold unsaved changes.
    return !m_session->IsProgramOpen();
}

void TMain::ShowStatus(const QString &text)
{
    StatusBar->showMessage(text);
}

int TMain::MessageBox(const QString &text, const QString &caption, unsigned flags)
{
    return TMessageBox::messageBox(this, text, caption, flags);
}

// Qt keeps override cursors on a stack, so each call with true needs one with false; two nested
// busy calls need two releases before the normal cursor returns.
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

void TMain::ChangeFont()
{
    if (const std::optional<QFont> chosen = TCommonDialogs::getFont(this, font()))
        ApplyFont(*chosen);
}

void TMain::ApplyFont(const QFont &chosen)
{
    setFont(chosen);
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

bool TMain::event(QEvent *event)
{
    // Qt passes a status tip up the parents until one handles it; returning true ends that here.
    // The line is shared with ShowStatus, so the later text replaces the earlier one.
    if (event->type() == QEvent::StatusTip) {
        StatusBar->showMessage(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return TVmrForm::event(event);
}

// The event is settled here without the base handler: QDialog's own would call reject, which this
// window overrides to do nothing, and would then refuse the close. When OnCloseQuery and OnClose
// have both posted a close, the second finds m_closing set and is accepted without saving again.
void TMain::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    if (!CanCloseProgram()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

// The flag goes up before the settings are written, so a close that arrives while the failure
// message is shown is not handled twice. A failed write is reported with the ini file's name, but
// closeEvent accepts the event all the same.
void TMain::FormClose()
{
    m_closing = true;
    SaveSizeInfo(mainSection);
    if (!m_session->WriteSettings()) {
        m_session->ShowMessage(kzmsg::LoadMessage(90) + m_session->GetIniFileName(),
            TMessageBox::MB_OK | TMessageBox::MB_ICONEXCLAMATION);
    }
}
