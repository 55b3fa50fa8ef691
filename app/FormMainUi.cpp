// The main window's widgets, menus and tool bar, and the layout rules of its datalogger bar and
// of the "Clock/Program" page.
#include "app/FormMain.h"

#include "app/ConnectionStatusPanel.h"
#include "app/MainTexts.h"
#include "app/launcher/Launcher.h"
#include "app/setup/FormOrvaneSetup.h"
#include "controls/VmrAboutBox.h"
#include "controls/VmrIntervalPicker.h"
#include "tools/LgrBtn.h"
#include "tools/NamedWidgets.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// All three are pixels. AdjScrollBar stacks the datalogger buttons without gaps, so the third one
// starts at 2 * 70 = 140.
constexpr int LoggerButtonHeight = 70;
constexpr int LoggerButtonWidth = 90;
constexpr int GroupWidth = 260;
// A datalogger's clock is at most 23 hours off the computer's.
constexpr qint64 MaxClockOffsetMs = 23 * 3600000;

QLineEdit *readOnlyField(QWidget *parent, const QString &name)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setReadOnly(true);
    // The fields show values, not input: they take the window's background.
    field->setBackgroundRole(QPalette::Window);
    // A line edit paints its field with the Base colour, so Base itself has to be replaced in a
    // copy of the palette and set back.
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    field->setPalette(palette);
    return field;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &caption)
{
    auto *result = new QPushButton(caption, parent);
    result->setObjectName(name);
    return result;
}

} // namespace

// Builds one menu entry and returns it, so that the caller can keep, hide or connect it. An entry
// without a slot goes into laterActions, and createToolBar disables whatever is still in that
// list. A caller that passes no slot but wants the entry usable must take it off with removeLast
// at once, before another entry is added. The window owns the action, so the same action can also
// stand in other menus and on the tool bar.
QAction *TFormMain::menuItem(
    QMenu *menu, const QString &name, const QString &caption, void (TFormMain::*slot)())
{
    auto *action = new QAction(caption, this);
    action->setObjectName(name);
    menu->addAction(action);
    if (slot)
        QObject::connect(action, &QAction::triggered, this, slot);
    else
        laterActions << action;
    return action;
}

// Builds the whole window once, in an order the steps depend on: the button menu needs actions
// that createMenus makes, the tool bar needs those and the Tools menu, and the closing
// AdjScrollBar needs the panel, its strip and the scroll bar.
void TFormMain::createWidgets()
{
    setMinimumSize(640, 480);
    auto *central = new QWidget(this);
    auto *layout = new QHBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);

    pnlLoggers = new QWidget(central);
    pnlLoggers->setObjectName("pnlLoggers");
    tbLoggers = new QWidget(pnlLoggers);
    tbLoggers->setObjectName("tbLoggers");
    ScrollBar = new QScrollBar(Qt::Vertical, pnlLoggers);
    ScrollBar->setObjectName("ScrollBar");
    ScrollBar->setSingleStep(90);
    // Scrolling slides the whole strip of buttons under the fixed panel: at position 70 the strip
    // lies at y = -70 and the second button is at the top.
    QObject::connect(ScrollBar, &QScrollBar::valueChanged, this,
        [this](int position) { tbLoggers->move(0, -position); });
    // The filter lays the bar out again whenever this panel changes size.
    pnlLoggers->installEventFilter(this);
    pnlLoggers->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *barMenu = new QMenu(this);
    barMenu->setObjectName("puLoggers");
    menuItem(barMenu, "miBarAdd", mainStr("STR_AddDatalogger", "&Add Datalogger..."),
        &TFormMain::AddClick);
    // The panel's own menu opens only while disconnected. The position arrives in panel
    // coordinates and popup wants screen coordinates, hence the mapping.
    QObject::connect(
        pnlLoggers, &QWidget::customContextMenuRequested, this, [this, barMenu](const QPoint &at) {
            if (FConnState == csDisconnected)
                barMenu->popup(pnlLoggers->mapToGlobal(at));
        });
    layout->addWidget(pnlLoggers);

    PageControl = new QTabWidget(central);
    PageControl->setObjectName("PageControl");
    tsClock = createClockProgramPage();
    tsMonitor = new QWidget;
    tsMonitor->setObjectName("tsMonitor");
    (new QVBoxLayout(tsMonitor))->setContentsMargins(0, 0, 0, 0);
    tsCollect = new QWidget;
    tsCollect->setObjectName("tsCollect");
    (new QVBoxLayout(tsCollect))->setContentsMargins(0, 0, 0, 0);
    // eventFilter compares tab indexes with pgMonitor and pgCollect, so the order in which the
    // tabs are added has to agree with those constants.
    PageControl->addTab(tsClock, mainStr("tsClock.Caption", "Clock/Program"));
    PageControl->addTab(tsMonitor, mainStr("tsMonitor.Caption", "Monitor Data"));
    PageControl->addTab(tsCollect, mainStr("STR_DataDownload", "Data Download"));
    PageControl->tabBar()->installEventFilter(this);
    // Connected only after the tabs are in place: adding the first tab makes it current and emits
    // currentChanged, which would call PageControlChange in a half-built window.
    QObject::connect(PageControl, &QTabWidget::currentChanged, this, &TFormMain::PageControlChange);
    layout->addWidget(PageControl, 1);
    setCentralWidget(central);

    StatusBar = new TConnectionStatusPanel;
    StatusBar->setToolTip(mainStr("STR_TimeConnected", "Time Connected to Datalogger"));
    statusBar()->addWidget(StatusBar, 1);
    statusBar()->setSizeGripEnabled(false);

    puLgrBtn = new QMenu(this);
    puLgrBtn->setObjectName("puLgrBtn");
    miSubConnect = menuItem(puLgrBtn, "miSubConnect", mainStr("STR_ConnectCaption", "&Connect"),
        &TFormMain::miSubConnectClick);

    // The menus come first, because the tool bar and the datalogger button menu reuse their
    // actions.
    createMenus();
    createToolBar();
    // These are the Network menu's own actions, not copies, so enabling or disabling one shows in
    // both menus.
    puLgrBtn->addAction(actEdit);
    puLgrBtn->addAction(actDelete);
    puLgrBtn->addAction(actRename);
    puLgrBtn->addAction(actAdd);

    // Only the intervals are set here, a tick each second for both timers; neither is started in
    // this method.
    ConnectTimer->setInterval(1000);
    StnClkTimer->setInterval(1000);
    QObject::connect(StnClkTimer, &QTimer::timeout, this, &TFormMain::StnClkTimerTimer);
    QObject::connect(ConnectTimer, &QTimer::timeout, this, &TFormMain::ConnectTimerTimer);
    DblClickTimer->setSingleShot(true);
    QObject::connect(DblClickTimer, &QTimer::timeout, this, &TFormMain::DblClickTimerTimer);
    CloseAnswerTimer->setObjectName("CloseAnswerTimer");
    CloseAnswerTimer->setSingleShot(true);
    QObject::connect(CloseAnswerTimer, &QTimer::timeout, this, &TFormMain::closeAnswerLimitReached);
    // Gives the bar its width and hides the scroll bar if it is not needed, without waiting for a
    // first resize.
    AdjScrollBar();
}

// Builds the page and returns it for createWidgets to add as a tab. The summary and the two groups
// are children of pnlMain but in no layout: AdjSetupControls places them by hand each time the
// event filter sees pnlMain resized. A widget added to pnlMain has to be placed there too.
QWidget *TFormMain::createClockProgramPage()
{
    auto *sheet = new QWidget;
    sheet->setObjectName("tsClock");
    auto *sheetLayout = new QHBoxLayout(sheet);
    sheetLayout->setContentsMargins(0, 0, 0, 0);
    pnlMain = new QWidget(sheet);
    pnlMain->setObjectName("pnlMain");
    pnlMain->installEventFilter(this);
    sheetLayout->addWidget(pnlMain);

    reSummary = new QTextEdit(pnlMain);
    reSummary->setObjectName("reSummary");
    reSummary->setReadOnly(true);

    gbClocks = new QGroupBox(mainStr("gbClocks.Caption", "Clocks"), pnlMain);
    gbClocks->setObjectName("gbClocks");
    auto *clocks = new QGridLayout(gbClocks);
    edLoggerTime = readOnlyField(gbClocks, "edLoggerTime");
    edComputerTime = readOnlyField(gbClocks, "edComputerTime");
    IntPickClockOffset = new TVmrIntervalPicker(gbClocks);
    IntPickClockOffset->setObjectName("IntPickClockOffset");
    IntPickClockOffset->setMinTimeUnit(tuMinute);
    IntPickClockOffset->setMaxTimeUnit(tuHour);
    // The offset may run either way, from -82,800,000 to 82,800,000 ms, so a datalogger can be
    // kept behind the computer as well as ahead of it.
    IntPickClockOffset->minInterval().SetIntervalWithoutEvent(-MaxClockOffsetMs);
    IntPickClockOffset->maxInterval().SetIntervalWithoutEvent(MaxClockOffsetMs);
    cbPauseClock = new QCheckBox(mainStr("cbPauseClock.Caption", "Pause Clock Update"), gbClocks);
    cbPauseClock->setObjectName("cbPauseClock");
    btnSetClock = button(gbClocks, "btnSetClock", mainStr("btnSetClock.Caption", "Set Cloc&k"));
    // The grid has three columns: a label takes the first and its field spans the other two, while
    // the check box and the button span all three.
    clocks->addWidget(
        named(new QLabel(mainStr("lblLoggerTime.Caption", "Datalogger:")), "lblLoggerTime"), 0, 0);
    clocks->addWidget(edLoggerTime, 0, 1, 1, 2);
    clocks->addWidget(
        named(new QLabel(mainStr("lblComputerTime.Caption", "Computer:")), "lblComputerTime"), 1,
        0);
    clocks->addWidget(edComputerTime, 1, 1, 1, 2);
    clocks->addWidget(
        named(new QLabel(mainStr("lblOffset.Caption", "Offset:")), "lblOffset"), 2, 0);
    clocks->addWidget(IntPickClockOffset, 2, 1, 1, 2);
    clocks->addWidget(cbPauseClock, 3, 0, 1, 3);
    clocks->addWidget(btnSetClock, 4, 0, 1, 3);

    gbProgram = new QGroupBox(mainStr("gbProgram.Caption", "Datalogger Program"), pnlMain);
    gbProgram->setObjectName("gbProgram");
    edCurrentProgram = readOnlyField(gbProgram, "edCurrentProgram");
    btnSendProgram = button(
        gbProgram, "btnSendProgram", mainStr("btnSendProgram.Caption", "Sen&d Program..."));
    btnRetrieveProgram = button(gbProgram, "btnRetrieveProgram",
        mainStr("btnRetrieveProgram.Caption", "&Retrieve Program..."));
    btnAssociateProgram = button(gbProgram, "btnAssociateProgram",
        mainStr("btnAssociateProgram.Caption", "Assoc&iate Program..."));
    // The menu offers the retrieve; this edition associates no program by hand.
    btnRetrieveProgram->hide();
    btnAssociateProgram->hide();
    // These start disabled, as the window starts without a connection. The pause box is left out
    // and can be used from the beginning.
    for (QWidget *connected : std::initializer_list<QWidget *> {IntPickClockOffset, btnSetClock,
             btnSendProgram, btnRetrieveProgram, btnAssociateProgram})
        connected->setEnabled(false);
    QObject::connect(btnSetClock, &QPushButton::clicked, this, &TFormMain::BtnSetClockClick);
    QObject::connect(btnSendProgram, &QPushButton::clicked, this, &TFormMain::BtnSendClick);
    QObject::connect(btnRetrieveProgram, &QPushButton::clicked, this, &TFormMain::miRetrieveClick);
    QObject::connect(
        btnAssociateProgram, &QPushButton::clicked, this, &TFormMain::BtnAssociateClick);
    QObject::connect(cbPauseClock, &QCheckBox::toggled, this, &TFormMain::updateClockTimer);
    return sheet;
}

// Fills the menu bar and keeps in members the actions that other methods need. The object names
// count as much as the captions: createToolBar derives its button names from them and finds the
// Tools menu by name, and loadPictures looks actions up by name.
void TFormMain::createMenus()
{
    QMenu *file = menuBar()->addMenu(mainStr("mnuFile.Caption", "&File"));
    file->setObjectName("mnuFile");
    // Hidden and without a slot, so it also stays in laterActions and ends up disabled.
    menuItem(file, "miSaveConfig", mainStr("miSaveConfig.Caption", "&Save Configuration"))
        ->setVisible(false);
    menuItem(file, "miLoadConfig", mainStr("miLoadConfig.Caption", "&Load Configuration"))
        ->setVisible(false);
    file->addSeparator();
    // QWidget::close returns bool and so does not fit menuItem's slot parameter; the entry is made
    // without a slot and connected here.
    QObject::connect(menuItem(file, "miExit", mainStr("miExit.Caption", "E&xit")),
        &QAction::triggered, this, &QWidget::close);
    // Takes Exit, the entry just added, off the list again; otherwise createToolBar would disable
    // it. No other entry without a slot may be created between the two steps.
    laterActions.removeLast();

    mnuView = menuBar()->addMenu(mainStr("mnuView.Caption", "&View"));
    mnuView->setObjectName("mnuView");
    QAction *hints
        = menuItem(mnuView, "miShowHints", mainStr("miShowHints.Caption", "Show &Hints"));
    // Keeps this entry, too, from being disabled with the rest of the list.
    laterActions.removeLast();
    hints->setCheckable(true);
    hints->setVisible(false);
    mnuLanguages = mnuView->addMenu(mainStr("miLanguages.Caption", "&Languages"));
    mnuLanguages->setObjectName("miLanguages");
    // An action group is exclusive by default, so of the checkable languages put into it just one
    // is checked at a time.
    LanguageItems = new QActionGroup(this);

    QMenu *logger = menuBar()->addMenu(mainStr("mnuDatalogger.Caption", "&Datalogger"));
    logger->setObjectName("mnuDatalogger");
    // The tool bar shows this very action, so its icon, caption and state change in both places at
    // once.
    actConnect = menuItem(
        logger, "miConnect", mainStr("STR_ConnectCaption", "&Connect"), &TFormMain::ConnectClick);
    logger->addSeparator();
    miUpdateTableDefs = menuItem(logger, "miUpdateTableDefs",
        mainStr("miUpdateTableDefs.Caption", "&Update Table Definitions"),
        &TFormMain::UpdateTableDefinitions);
    miUpdateTableDefs->setVisible(false);
    miRetrieveProgram = menuItem(logger, "miRetrieveProgram",
        mainStr("miRetrieveProgram.Caption", "&Retrieve Program..."), &TFormMain::miRetrieveClick);
    miStatusTable = menuItem(logger, "miStatusTable",
        mainStr("miStatusTable.Caption", "&Status Table..."), &TFormMain::miStatusTableClick);
    miFileControl = menuItem(logger, "miFileControl",
        mainStr("miFileControl.Caption", "&File Control..."), &TFormMain::miFileControlClick);
    miFileControl->setEnabled(false);
    menuItem(logger, "miCalibrate", mainStr("miCalibrate.Caption", "&Calibration Wizard..."))
        ->setVisible(false);
    miTerminal = menuItem(logger, "miTerminal",
        mainStr("miTerminal.Caption", "&Terminal Emulator..."), &TFormMain::miTerminalClick);

    QMenu *network = menuBar()->addMenu(mainStr("mnuNetwork.Caption", "&Network"));
    network->setObjectName("mnuNetwork");
    actAdd = menuItem(
        network, "miAdd", mainStr("miAdd.Caption", "&Add Datalogger"), &TFormMain::AddClick);
    actDelete = menuItem(network, "miDelete", mainStr("miDelete.Caption", "&Delete Datalogger"),
        &TFormMain::DeleteClick);
    actEdit = menuItem(network, "miEdit", mainStr("miEdit.Caption", "&Edit Datalogger Setup"),
        &TFormMain::EditClick);
    actRename = menuItem(network, "miRename", mainStr("miRename.Caption", "&Rename Datalogger"),
        &TFormMain::RenameClick);
    network->addSeparator();
    // The text key is made from the object name, for example "miSaveLogs.Caption". All three
    // entries have no slot and stay hidden.
    for (const auto &[name, caption] : {std::pair {"miBackupRestore", "Backup/&Restore Network..."},
             {"miComputerZVAddress", "&Computer's Global Zorvik Address..."},
             {"miSaveLogs", "Save Logs to File"}})
        menuItem(network, name, mainStr(QString(name) + ".Caption", caption))->setVisible(false);

    QMenu *tools = menuBar()->addMenu(mainStr("mnuTools.Caption", "&Tools"));
    tools->setObjectName("mnuTools");
    menuItem(tools, "miOptions", mainStr("miOptions.Caption", "&Options..."),
        &TFormMain::miOptionsClick);
    menuItem(tools, "miPaths", mainStr("miPaths.Caption", "Application &Paths..."),
        &TFormMain::miPathsClick);
    tools->addSeparator();
    QMenu *help = menuBar()->addMenu(mainStr("mnuHelp.Caption", "&Help"));
    help->setObjectName("mnuHelp");
    menuItem(help, "miProductHelp", QString(), &TFormMain::WMHelp);
    menuItem(help, "miAbout", mainStr("miAbout.Caption", "&About..."), &TFormMain::AboutClick);
}

// Needs the actions and the Tools menu from createMenus. It also closes the list of entries
// without a slot, so it has to run after the last of them is created.
void TFormMain::createToolBar()
{
    MainToolBar = addToolBar(mainStr("MainToolBar.Caption", "Tools"));
    MainToolBar->setObjectName("MainToolBar");
    MainToolBar->setMovable(false);
    MainToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    MainToolBar->addAction(actConnect);
    // Makes a second action for the tool bar, because the button has a shorter caption and a hint
    // of its own. A click is passed on to the menu action, so both run the same slot, and the
    // button follows the menu action's enabled state.
    const auto tool = [this](QAction *action, const QString &caption, const QString &hint) {
        QAction *shown = MainToolBar->addAction(caption);
        // Drops the leading "mi": "miDelete" becomes "btnDelete", the name loadPictures searches
        // for.
        shown->setObjectName("btn" + action->objectName().mid(2));
        shown->setToolTip(hint);
        // The changed signal reports later changes only, so the present state is copied first.
        shown->setEnabled(action->isEnabled());
        QObject::connect(shown, &QAction::triggered, action, &QAction::trigger);
        // With the button as context object, the connection ends when the button is destroyed, and
        // the lambda cannot run with a dangling pointer.
        QObject::connect(action, &QAction::changed, shown,
            [shown, action] { shown->setEnabled(action->isEnabled()); });
        return shown;
    };
    tool(actAdd, mainStr("btnAdd.Caption", "Add"), mainStr("btnAdd.Hint", "Add Datalogger"));
    tool(actDelete, mainStr("btnDelete.Caption", "Delete"),
        mainStr("btnDelete.Hint", "Delete Datalogger"));
    tool(actEdit, mainStr("btnEdit.Caption", "Edit"),
        mainStr("btnEdit.Hint", "Edit Datalogger Setup"));
    MainToolBar->addSeparator();
    Launcher->createCommands(findChild<QMenu *>("mnuTools"), MainToolBar);
    // Disables every entry still without a slot. One added to the list after this loop would stay
    // enabled.
    for (QAction *later : std::as_const(laterActions))
        later->setEnabled(false);
    setupToolbar();
}

void TFormMain::setupToolbar()
{
    MainToolBar->setIconSize(QSize(20, 20));
    MainToolBar->setMinimumHeight(36);
}

// The pictures shipped beside the program: a missing one leaves its place empty.
void TFormMain::loadPictures()
{
    // The parts are joined as they are, so FProgDir has to end with a separator: "Connect" gives
    // FProgDir + "pictures/Connect.png".
    const auto picture
        = [this](const QString &name) { return QIcon(FProgDir + "pictures/" + name + ".png"); };
    LgrListOrvane = {picture("Orvane20"), picture("Orvane30")};
    // The setup form may not exist yet; the list is kept in LgrListOrvane either way.
    if (FormOrvaneSetup)
        FormOrvaneSetup->setImageList(LgrListOrvane);
    ConnectImage = picture("Connect");
    DisconnectImage = picture("Disconnect");
    // The pictures may be loaded in any connection state, so the icon is chosen by the present
    // one. Only csConnected shows the disconnect picture; a connection still being made shows the
    // connect picture.
    actConnect->setIcon(FConnState == csConnected ? DisconnectImage : ConnectImage);
    // Each name stands for a menu entry and its tool bar button, "miAdd" and "btnAdd". Both must
    // exist under exactly these names, so this runs after createWidgets, and renaming an action
    // means changing this list.
    for (const char *name : {"Add", "Delete", "Edit"})
        for (QAction *action : {findChild<QAction *>(QString("mi") + name),
                 findChild<QAction *>(QString("btn") + name)})
            action->setIcon(picture(name));
    // Object names are matched by case: these begin with "Btn", unlike the "btn" that
    // createToolBar gives its own buttons.
    for (const char *name : {"Glassine", "Calvent", "Brisklet"})
        findChild<QAction *>(QString("Btn") + name)->setIcon(picture(name));
    VmrAboutBox->AltCompanyImage = QPixmap(FProgDir + "Draxton-Logo.png");
}

// Looks the buttons up among the strip's direct children instead of keeping a list, so a button
// belongs to the bar as soon as tbLoggers is its parent. AdjScrollBar stacks them in the order
// returned here.
QList<TLgrBtn *> TFormMain::loggerButtons() const
{
    return tbLoggers->findChildren<TLgrBtn *>(QString(), Qt::FindDirectChildrenOnly);
}

// Stacks the buttons and decides whether the bar scrolls. It has to run after a button is added or
// removed as well as after a resize. Only the panel's height is read and only its width is set, so
// the resize this causes leads to the same result and the calls come to rest.
void TFormMain::AdjScrollBar()
{
    const QList<TLgrBtn *> buttons = loggerButtons();
    const int barHeight = int(buttons.size()) * LoggerButtonHeight;
    // Every button keeps its width: a long name is cut on the button and whole in its tool tip.
    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setGeometry(0, i * LoggerButtonHeight, LoggerButtonWidth, LoggerButtonHeight);
    const int panelHeight = pnlLoggers->height();
    // A strip exactly as high as the panel still fits and gets no scroll bar.
    const bool scrolls = panelHeight < barHeight;
    tbLoggers->resize(LoggerButtonWidth, barHeight);
    ScrollBar->setVisible(scrolls);
    if (scrolls) {
        ScrollBar->setGeometry(LoggerButtonWidth, 0, ScrollBar->sizeHint().width(), panelHeight);
        // The furthest position brings the strip's lower edge to the panel's: four buttons are 280
        // high, and in a panel of 200 the maximum is 80. If the old position lies beyond a new
        // maximum, Qt pulls it back and the strip follows through valueChanged.
        ScrollBar->setMaximum(barHeight - panelHeight);
        ScrollBar->setPageStep(panelHeight);
        // QRect::right is the last pixel inside, hence the 1; the 4 is a margin. A scroll bar 16
        // wide at x = 90 ends at 105, which makes the panel 110 wide.
        pnlLoggers->setFixedWidth(ScrollBar->geometry().right() + 1 + 4);
    } else {
        // valueChanged is emitted only if the position really changes, so the strip is also moved
        // to the top directly.
        ScrollBar->setValue(0);
        tbLoggers->move(0, 0);
        pnlLoggers->setFixedWidth(LoggerButtonWidth + 6);
    }
}

// Places the contents of the "Clock/Program" page by hand: the two groups in a column of fixed
// width at the right edge, the summary in what is left. With a panel 800 wide the groups start at
// 800 - 12 - 260 = 528 and the summary runs from 12 to 516, leaving 12 between them.
void TFormMain::AdjSetupControls()
{
    const int width = pnlMain->width();
    const int height = pnlMain->height();
    const QSize clocks = gbClocks->sizeHint();
    gbClocks->setGeometry(width - 12 - GroupWidth, 12, GroupWidth, clocks.height());
    // The program group is as high as its shown buttons need.
    auto *send = btnSendProgram;
    const int fieldHeight = edCurrentProgram->sizeHint().height();
    const int buttonHeight = send->sizeHint().height();
    edCurrentProgram->setGeometry(8, 20, GroupWidth - 16, fieldHeight);
    send->setGeometry(8, 20 + fieldHeight + 8, GroupWidth - 16, buttonHeight);
    int bottom = send->geometry().bottom();
    // Hidden buttons take no room. isHidden asks whether the button itself was hidden; isVisible
    // would also be false while another tab is in front, and the shown buttons would then be left
    // out of the height.
    for (const auto &[shown, gap] : {std::pair {btnRetrieveProgram, 8}, {btnAssociateProgram, 4}})
        if (!shown->isHidden()) {
            shown->setGeometry(8, bottom + gap, GroupWidth - 16, buttonHeight);
            bottom = shown->geometry().bottom();
        }
    const int groupHeight = bottom + 8;
    gbProgram->setGeometry(
        gbClocks->x(), gbClocks->geometry().bottom() + 12, GroupWidth, groupHeight);
    // On a narrow panel the difference turns negative, for example 8 - 24 = -16 at a width of 280,
    // so it is held at 0.
    reSummary->setGeometry(12, 12, qMax(0, gbClocks->x() - 24), qMax(0, height - 24));
}

// Watches the logger panel, the page panel and the tab bar. Resizes are acted on and passed on;
// the widget already has its new size when the event arrives, so the layout methods can read it.
// Only a mouse press on a tab while disconnected is swallowed.
bool TFormMain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == pnlLoggers)
            AdjScrollBar();
        else if (watched == pnlMain)
            AdjSetupControls();
    } else if (watched == PageControl->tabBar() && event->type() == QEvent::MouseButtonPress
        && FConnState == csDisconnected) {
        // A tab clicked while disconnected connects first and then shows its page.
        const int index
            = PageControl->tabBar()->tabAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        // Any other place, such as the "Clock/Program" tab or the empty part of the bar, where
        // tabAt gives -1, clears a page remembered from an earlier click.
        jumpToPage = index == pgMonitor || index == pgCollect ? index : -1;
        if (jumpToPage >= 0 && !FCurrLgr.isEmpty())
            connectLogger(true);
        // The tab bar never sees the press, so the current page stays in front for now.
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFormMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // The panel's own resize leads to the same call through the filter. Running it twice does no
    // harm, since the result depends only on the buttons and the panel's height.
    AdjScrollBar();
}
