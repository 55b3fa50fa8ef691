#include "tools/wizard/FormZephWizard.h"

#include "client/areas/CollectAreaManager.h"
#include "client/collector/DataCollector.h"
#include "client/modem/ModemSettings.h"
#include "client/netmap/VmrNetworkMap.h"
#include "client/server/ServerSettings.h"
#include "client/settings/DeviceSettings.h"
#include "client/station/StationTools.h"
#include "client/statistics/StatisticTools.h"
#include "controls/ProgressDialog.h"
#include "controls/StringLoader.h"
#include "controls/TimedMessage.h"
#include "controls/ValueWithoutEvent.h"
#include "controls/VmrNumberEdit.h"
#include "platform/FileWrites.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/SettingsFolder.h"
#include "tools/NamedWidgets.h"
#include "tools/RemoteFileDialog.h"
#include "tools/commfailed/CommFailedDialog.h"
#include "tools/wizard/WizardTexts.h"
#include "tools/zorvik/FormZorvikFound.h"
#include "tools/zorvik/ZorvikTool.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

struct TPageInfo
{
    const char *caption;
    const char *helpKey;
    const char *helpDefault;
    int helpContext;
};

const TPageInfo Pages[] = {
    {"Introduction", "HT_Intro", "Wizard &Help", 2001},
    {"Select Datalogger", "HT_LgrType", "Datalogger &Help", 2002},
    {"Connection Type", "HT_ConnectionType", "Connection &Help", 2003},
    {"Comport", "HT_ComPort", "COM Port &Help", 2004},
    {"Phone Modem", "HT_ModemType", "Modem Type &Help", 2010},
    {"Tapi Line", "HT_TapiLine", "TAPI &Help", 2018},
    {"TAPI Settings", "HT_TapiSettings", "TAPI &Help", 2019},
    {"Vmr Phone Settings", "HT_VmrModem", "VMR Modem &Help", 2011},
    {"IP Port", "HT_IPPort", "IP Port &Help", 2014},
    {"RW2", "HT_RW2", "RF &Help", 2016},
    {"RW7", "HT_RW7", "RW7XX &Help", 2017},
    {"MX4", "HT_MX4", "MX4 &Help", 2015},
    {"Datalogger Settings", "HT_DataloggerSettings", "Settings &Help", 2005},
    {"Summary", "HT_Summary", "Summary &Help", 2006},
    {"Establish Connection", "HT_Connect", "Connect &Help", 2007},
    {"Comm Test Succeed", "HT_ConnectSucceeded", "Connect &Help", 2007},
    {"Connection Failed", "HT_ConnectFailed", "Connect &Help", 2007},
    {"Clock", "HT_Clock", "Clock &Help", 2008},
    {"Program", "HT_Program", "Program &Help", 2009},
    {"Data Tables", "HT_Tables", "Collection &Help", 2021},
    {"Final Storage Areas", "HT_FSAreas", "Collection &Help", 2021},
    {"Scheduled Collection", "HT_Schedule", "Schedule &Help", 2022},
    {"Retries", "HT_Retries", "Retry &Help", 2020},
    {"Wizard Complete", "HT_Complete", "Wizard &Help", 2001},
};

struct THeadingInfo
{
    const char *name;
    const char *caption;
    int page;
    const char *hint;
    bool scheduledOnly;
};

const THeadingInfo HeadingTable[] = {
    {"LblIntro", "Introduction", 0, "Go To Wizard Introduction", false},
    {"LblCommSetup", "Communication Setup", 1, "Change Communication Setup", false},
    {"LblSettings", "Datalogger Settings", 12, "Change Datalogger Settings", false},
    {"LblSummary", "Setup Summary", 13, "Go To Datalogger Summary", false},
    {"LblCommTest", "Communication Test", 14, "Test Communication", false},
    {"LblClock", "Datalogger Clock", 17, "Check/Set Clock", false},
    {"LblProgram", "Send Program", 18, "Send/Associate Program", false},
    {"LblDataFiles", "Data Files", 19, "Change Data Files Written", true},
    {"LblSchedule", "Scheduled Collection", 21, "Change Scheduled Collection Settings", true},
    {"LblComplete", "Wizard Complete", 23, "Go To Wizard Complete", false},
};

// The pictures of the datalogger families, drawn here since no picture files ship.
QList<QPixmap> drawLoggerPictures()
{
    static const QColor colours[]
        = {QColor(70, 110, 160), QColor(90, 140, 90), QColor(150, 110, 60), QColor(120, 80, 140),
            QColor(60, 130, 140), QColor(160, 80, 80), QColor(100, 100, 100), QColor(40, 90, 130),
            QColor(130, 130, 60), QColor(80, 60, 120), QColor(50, 120, 100), QColor(140, 70, 110)};
    QList<QPixmap> pictures;
    for (int i = 0; i < 12; ++i) {
        QPixmap picture(48, 36);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(colours[i]);
        painter.setPen(colours[i].darker(150));
        painter.drawRoundedRect(QRectF(2, 4, 44, 28), 4, 4);
        painter.setBrush(QColor(230, 236, 240));
        painter.drawRect(QRectF(8, 9, 20, 10));
        painter.setBrush(Qt::black);
        for (int pin = 0; pin < 4; ++pin)
            painter.drawEllipse(QPointF(10 + pin * 9, 26), 2, 2);
        painter.setBrush(QColor(250, 200, 60));
        painter.drawEllipse(QPointF(38, 13), 3, 3);
        painter.end();
        pictures.append(picture);
    }
    return pictures;
}

} // namespace

int loggerPictureIndex(TDeviceTypeId type)
{
    switch (type) {
    case 1:
    case 6:
        return 0;
    case 4:
    case 22:
    case 33:
    case 40:
        return 1;
    case 5:
    case 18:
    case 19:
    case 32:
    case 41:
        return 2;
    case 3:
        return 3;
    case 2:
        return 4;
    case 20:
    case 21:
    case 34:
    case 42:
        return 5;
    case 8:
        return 6;
    case 7:
    case 53:
        return 7;
    case 43:
        return 8;
    case 44:
        return 9;
    case 52:
        return 10;
    case 54:
        return 11;
    default:
        return -1;
    }
}

TFormZephWizard::TFormZephWizard(QWidget *parent)
    : TVmrForm(parent)
    , FServerSettings(new TServerSettings(this))
    , FNetworkMap(new TVmrNetworkMap(this))
    , FDeviceSettings(new TDeviceSettings(this))
    , FModemSettings(new TModemSettings(this))
    , FNetMapManipulator(new TNetMapManipulator(this))
    , FStationTools(new TStationTools(this))
    , FStatisticTools(new TStatisticTools(this))
    , FDataCollector(new TDataCollector(this))
    , FCollectAreaManager(new TCollectAreaManager(this))
    , FTimedMessage(new TTimedMessage(this))
    , FProgressDialog(new TProgressDialog(this))
    , FCommFailedDialog(new TCommFailedDialog(this))
    , FRemoteFileDialog(new TRemoteFileDialog(this))
    , FZVTool(new TZorvikTool(this))
    // Not a child of the wizard: disabling the wizard would disable the form with it.
    , FFormZorvikFound(new TFormZorvikFound(nullptr))
    , TimerClock(new QTimer(this))
    , waitTimer(new QTimer(this))
    , LgrList(drawLoggerPictures())
{
    setObjectName(QStringLiteral("ZephWizardForm"));
    setWindowTitle(QStringLiteral("ZephSetup Wizard"));
    waitTimer->setSingleShot(true);
    FCollectAreaManager->SetMonitorSettings(false);
    FDataCollector->SetMaxRecs(25);
    FDataCollector->SetGetTableDefs(false);
    FDataCollector->SetShowTemporaryTables(true);
    FProgressDialog->setFormCaption(QStringLiteral("Sending Program.  Please Wait ... "));
    FProgressDialog->setEndingLabelText(QStringLiteral("bytes sent"));
    FNetworkMap->SetUseBatchMode(true);
    FNetworkMap->SetImmediateApply(false);
    FNetMapManipulator->SetShareZorvikPorts(false);
    FNetMapManipulator->SetVmrNetworkMap(FNetworkMap);
    FNetMapManipulator->SetDeviceSettings(FDeviceSettings);
    FNetMapManipulator->OnUpdated = [this](QObject *) { netMapUpdated(); };
    FNetMapManipulator->OnUpdateFailed = [this](QObject *) { netMapUpdateFailed(); };
    FNetworkMap->OnReceivedDeviceRelationMap = [this](QObject *) { fillLoggerTypes(); };
    FNetworkMap->OnError = [this](QObject *, int, const QString &text) {
        TMessageBox::critical(this, windowTitle(), text);
    };

    buildPages();
    FCommFailedDialog->SetParentWindowHandle(this);
    FFormZorvikFound->setWindowFlag(Qt::WindowStaysOnTopHint);
    fillForm(this);
    resize(720, 520);

    resetWizard();
    setTask(cpAdd);
    VisitedTabList.clear();
    SetPageControlIndex(FirstPage);
}

TFormZephWizard::~TFormZephWizard()
{
    delete FFormZorvikFound;
    if (FServerConnection)
        FServerConnection->UnSubscribe(this);
}

void TFormZephWizard::buildPages()
{
    auto *left = named(new QWidget, "PanelLeft");
    left->setFixedWidth(190);
    GroupBoxProgress = named(new QGroupBox(QStringLiteral("Progress")), "GroupBoxProgress");
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->addWidget(GroupBoxProgress);
    ImageArrow = named(new QLabel(GroupBoxProgress), "ImageArrow");
    ImageArrow->setText(QStringLiteral("\u25B6"));
    ImageArrow->adjustSize();
    buildHeadings();

    PageControl = named(new QStackedWidget, "PageControl");
    for (int page = FirstPage; page <= LastPage; ++page) {
        QWidget *sheet = page <= pgSummary ? buildPathPages(page) : buildLinkPages(page);
        sheet->setProperty("Caption", QLatin1String(Pages[page].caption));
        PageControl->addWidget(sheet);
    }
    GroupBoxProgress->installEventFilter(this);

    BtnPrevious = named(new QPushButton(QStringLiteral("< &Previous")), "BtnPrevious");
    BtnNext = named(new QPushButton(QStringLiteral("&Next >")), "BtnNext");
    BtnHelp = named(new QPushButton(QStringLiteral("Wizard &Help")), "BtnHelp");
    BtnFinish = named(new QPushButton(QStringLiteral("&Finish")), "BtnFinish");
    BtnCancel = named(new QPushButton(QStringLiteral("Cancel")), "BtnCancel");
    for (QPushButton *button : {BtnPrevious, BtnNext, BtnHelp, BtnFinish, BtnCancel})
        button->setAutoDefault(false);
    auto *bottom = named(new QWidget, "PanelBottom");
    auto *buttons = new QHBoxLayout(bottom);
    buttons->addWidget(BtnHelp);
    buttons->addStretch();
    buttons->addWidget(BtnPrevious);
    buttons->addWidget(BtnNext);
    buttons->addSpacing(12);
    buttons->addWidget(BtnFinish);
    buttons->addWidget(BtnCancel);

    auto *top = new QHBoxLayout;
    top->addWidget(left);
    top->addWidget(PageControl, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(bottom);

    connect(BtnNext, &QPushButton::clicked, this, &TFormZephWizard::nextClick);
    connect(BtnPrevious, &QPushButton::clicked, this, &TFormZephWizard::previousClick);
    connect(BtnFinish, &QPushButton::clicked, this, &TFormZephWizard::finishClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(BtnHelp, &QPushButton::clicked, this, &TFormZephWizard::helpClick);
    LblConnectTime = named(new QLabel, "LblConnectTime");
    LblConnectTime->setToolTip(QStringLiteral("Elapsed Connection Time"));
    LblConnectTime->hide();
    buttons->insertWidget(1, LblConnectTime);
    wirePathPages();
    wireLinkPages();
    wireDataFilePages();
}

void TFormZephWizard::buildHeadings()
{
    for (const THeadingInfo &info : HeadingTable) {
        auto *heading = named(new QLabel(QLatin1String(info.caption), GroupBoxProgress), info.name);
        heading->setProperty("page", info.page);
        heading->setProperty("hintText", QLatin1String(info.hint));
        heading->setProperty("scheduledOnly", info.scheduledOnly);
        heading->installEventFilter(this);
        Headings.append(heading);
    }
}

void TFormZephWizard::showEvent(QShowEvent *event)
{
    TVmrForm::showEvent(event);
    redrawHeadings();
}

void TFormZephWizard::SetServerConnection(TServerConnection *connection)
{
    if (FServerConnection)
        FServerConnection->UnSubscribe(this);
    FServerConnection = connection;
    for (TVmrClientBase *component : std::initializer_list<TVmrClientBase *> {FServerSettings,
             FNetworkMap, FDeviceSettings, FModemSettings, FStationTools, FStatisticTools,
             FDataCollector, FCollectAreaManager, FZVTool})
        component->SetServerConnection(connection);
    FCommFailedDialog->SetServerConnection(connection);
    FRemoteFileDialog->ServerConnection = connection;
    if (connection)
        connection->Subscribe(this);
}

TMessageSet TFormZephWizard::GetSubscribedMessages() const
{
    TMessageSet set;
    set.set(sccConnectionStatus);
    return set;
}

// Losing the server while a run shows ends the run as a cancel would.
void TFormZephWizard::ObserverNotify(QObject *, int code, const QVariant &data)
{
    if (code != sccConnectionStatus || !isVisible() || closing)
        return;
    const auto status = TConnectionStatus(data.toInt());
    if (status != scDisconnected && status != scDestroying)
        return;
    TMessageBox::warning(this, windowTitle(),
        wizText("STR_ConnectionLostEditsCanceled",
            "Your connection to the server has been lost.\r\n"
            "Any edits made to the datalogger will be canceled."));
    close();
}

void TFormZephWizard::setIncludeSchedColl(bool value)
{
    FIncludeSchedColl = value;
    redrawHeadings();
}

void TFormZephWizard::updateCaption()
{
    const QString title = QStringLiteral("ZephSetup Wizard");
    setWindowTitle(FLgrType == ldiNull
            ? title
            : title + QStringLiteral(" - ") + FStationName + QStringLiteral(" ( ")
                + TTessaroDevice::GetDeviceTypeName(FLgrType) + QStringLiteral(" )"));
}

void TFormZephWizard::SetLgrType(TDeviceTypeId type)
{
    FLgrType = type;
    FNetMapManipulator->ComPath().StationType = type;
    if (IniFileApp)
        IniFileApp->writeInteger(QStringLiteral("Wizard"), QStringLiteral("dataloggerType"), type);
    int maximum = 1;
    for (int digit = 0; digit < TTessaroDevice::getSecurityCodeDigitCount(type); ++digit)
        maximum *= 10;
    NumEditSecurityCode->setMaxValue(maximum - 1);
    updateCaption();
}

// Station names become file names of the settings folder: nothing in them may leave it.
void TFormZephWizard::setStationName(const QString &name)
{
    FStationName = name;
    updateCaption();
    IniFileLgr.reset();
    ValueWithoutEvent::setText(EditName, name);
    openStationFile();
    followStatistics();
}

// Names come from the user and from the server's map: one that would name a file elsewhere gets
// no settings file.
void TFormZephWizard::openStationFile()
{
    if (FStationName.isEmpty() || FWorkDir.isEmpty() || FStationName.contains(QLatin1Char('/'))
        || FStationName.contains(QLatin1Char('\\')) || FStationName.startsWith(QLatin1Char('.')))
        return;
    Paths::ensurePrivateFolder(Paths::settingsDir(FWorkDir));
    IniFileLgr = std::make_unique<TIniFile>(SettingsFolder::stationFile(FWorkDir, FStationName));
}

void TFormZephWizard::setTask(TComPathTask task)
{
    FTask = task == cpAdd ? cpAdd : cpChange;
    for (QLabel *heading : std::as_const(Headings)) {
        heading->setToolTip(
            FTask == cpChange ? heading->property("hintText").toString() : QString());
        heading->setCursor(Qt::ArrowCursor);
    }
    LblEditMode->setVisible(FTask == cpChange);
    redrawHeadings();
}

void TFormZephWizard::initializeWizard(
    const QString &workDir, TComPathTask task, const QString &station)
{
    closing = false;
    resetWizard();
    FWorkDir = workDir;
    const QString folder = Paths::settingsDir(workDir);
    Paths::ensurePrivateFolder(folder);
    IniFileApp = std::make_unique<TIniFile>(QDir(folder).filePath(SettingsFolder::WizardFile));
    const int lastType
        = IniFileApp->readInteger(QStringLiteral("Wizard"), QStringLiteral("dataloggerType"), 0);
    setTask(task);
    for (int row = 0; row < ListBoxLgrType->count(); ++row)
        if (ListBoxLgrType->item(row)->data(Qt::UserRole).toInt() == lastType && FTask == cpAdd) {
            ListBoxLgrType->setCurrentRow(row);
            lgrTypeClicked();
        }
    if (FTask == cpChange) {
        SetLgrType(FNetworkMap->GetDevice(station, true)
                ? FNetworkMap->GetDevice(station, true)->DeviceType
                : ldiNull);
        setStationName(station);
    }
    FCollectAreaManager->SetMonitorSettings(true);
    if (!FStationName.isEmpty() && FNetworkMap->GetDevice(FStationName, true))
        FDataCollector->LoadTableDefinitions(FStationName);
    FNetMapManipulator->BeginUpdate(FStationName, FTask);
    ComPathToGUI(FNetMapManipulator->ComPath());
    if (FTask == cpChange)
        ServerScheduleToGUI();
    StartComPath = FNetMapManipulator->ComPath();
    VisitedTabList.clear();
    SetPageControlIndex(pgIntro);
    if (FTask == cpChange)
        SetPageControlIndex(FDirectConnectOnly ? pgComPort : pgConnection);
}

void TFormZephWizard::resetWizard()
{
    Disconnect();
    reconnectTask = ctNone;
    sendingProgram = false;
    if (!monitoredStation.isEmpty())
        FStatisticTools->StopMonitoring(monitoredStation, false);
    monitoredStation.clear();
    reportedStationName.clear();
    Areas.clear();
    FStationName.clear();
    IniFileLgr.reset();
    FStationApplied = false;
    ZephCloseAction = WCANone;
    StationNameEdited = false;
    FConnectTime = 0;
    BtnPrevious->setEnabled(false);
    BtnNext->setEnabled(true);
    ListBoxLgrType->setEnabled(true);
    EditName->setEnabled(true);
    ValueWithoutEvent::setText(EditName, QString());
    ListBoxLgrType->clearSelection();
    FLgrType = ldiNull;
    resetPathControls();
    updateCaption();
}

void TFormZephWizard::fillLoggerTypes()
{
    const TDeviceRelationMap *relations = FNetworkMap->DeviceRelationMap();
    const QString chosen
        = ListBoxLgrType->currentItem() ? ListBoxLgrType->currentItem()->text() : QString();
    ListBoxLgrType->clear();
    if (!relations)
        return;
    for (int id = 0; id < TTessaroDevice::DeviceTypeCount; ++id) {
        const auto type = TDeviceTypeId(id);
        if (!TTessaroDevice::IsALogger(type) || !relations->GetSupportedDevices().test(size_t(id)))
            continue;
        auto *item = new QListWidgetItem(TTessaroDevice::GetDeviceTypeName(type));
        item->setData(Qt::UserRole, id);
        const int picture = loggerPictureIndex(type);
        if (picture >= 0)
            item->setIcon(QIcon(LgrList.value(picture)));
        ListBoxLgrType->addItem(item);
    }
    ListBoxLgrType->sortItems();
    for (int row = 0; row < ListBoxLgrType->count(); ++row)
        if (ListBoxLgrType->item(row)->text() == chosen)
            ValueWithoutEvent::setItemIndex(ListBoxLgrType, row);
}

void TFormZephWizard::lgrTypeClicked()
{
    const QListWidgetItem *item = ListBoxLgrType->currentItem();
    if (!item)
        return;
    SetLgrType(TDeviceTypeId(item->data(Qt::UserRole).toInt()));
    if (!StationNameEdited)
        setStationName(FNetworkMap->GetUniqueName(FLgrType));
    updateCaption();
}

void TFormZephWizard::nameEdited(const QString &text)
{
    StationNameEdited = true;
    FStationName = text;
    updateCaption();
    IniFileLgr.reset();
    openStationFile();
    followStatistics();
    setupPage(activePage());
}

int TFormZephWizard::activePage() const
{
    return PageControl->currentIndex();
}

QList<int> TFormZephWizard::visitedPages() const
{
    return VisitedTabList;
}

int TFormZephWizard::GetNextPage(int page) const
{
    const int comPort = FDirectConnectOnly ? pgComPort : pgConnection;
    const TComType type = GetGUIComType();
    switch (page) {
    case pgIntro:
        return FTask == cpAdd ? pgTypeAndName : comPort;
    case pgTypeAndName:
        return comPort;
    case pgConnection:
        switch (type) {
        case ctDirect:
        case ctRW2:
        case ctRW7:
        case ctMx4:
            return pgComPort;
        case ctIP:
            return pgIPPort;
        case ctPhoneModem:
        case ctTAPI:
            return pgPhoneModem;
        default:
            return -1;
        }
    case pgComPort:
        switch (type) {
        case ctDirect:
            return pgSettings;
        case ctRW2:
            return pgRW2;
        case ctRW7:
            return pgRW7;
        case ctPhoneModem:
            return pgVmrPhone;
        case ctMx4:
            return pgMX4;
        default:
            return -1;
        }
    case pgPhoneModem:
        return RBTapi->isChecked() ? pgTapiLine : pgComPort;
    case pgTapiLine:
        return pgTapiSettings;
    case pgTapiSettings:
    case pgVmrPhone:
    case pgIPPort:
    case pgRW2:
    case pgRW7:
    case pgMX4:
        return pgSettings;
    case pgSettings:
        return pgSummary;
    case pgSummary:
        return pgConnect;
    case pgConnect:
    case pgCommTestSucceed:
    case pgConnectFailed:
        return pgClock;
    case pgClock:
        return pgProgram;
    case pgProgram:
        if (!FIncludeSchedColl)
            return pgComplete;
        return TTessaroDevice::IsTableBased(FLgrType) ? pgTables : pgFinalStorage;
    case pgTables:
    case pgFinalStorage:
        return pgSchedule;
    case pgSchedule:
        return ChkBoxSchedule && ChkBoxSchedule->isChecked() ? pgRetries : pgComplete;
    case pgRetries:
        return pgComplete;
    default:
        return -1;
    }
}

void TFormZephWizard::SetPageControlIndex(int page)
{
    if (page < FirstPage || page > LastPage)
        return;
    if (VisitedTabList.isEmpty() || VisitedTabList.last() != page)
        VisitedTabList.append(page);
    showPage(page);
}

// The page-change steps, for a page that the history already ends with.
void TFormZephWizard::showPage(int page)
{
    PageControl->setCurrentIndex(page);
    setupButtons();
    setupPage(page);
    redrawHeadings();
}

void TFormZephWizard::setupButtons()
{
    const int page = activePage();
    BtnPrevious->setEnabled(page > FirstPage);
    BtnNext->setEnabled(page < LastPage);
    BtnFinish->setEnabled(page > pgSettings || FTask == cpChange);
    BtnHelp->setText(wizText(Pages[page].helpKey, Pages[page].helpDefault));
    BtnHelp->setProperty("HelpContext", Pages[page].helpContext);
    setProperty("HelpContext", Pages[page].helpContext);
}

void TFormZephWizard::helpClick()
{
    HelpShowContext(BtnHelp->property("HelpContext").toInt());
}

void TFormZephWizard::setupPage(int page)
{
    if (page == pgIntro) {
        LblEditMode->setVisible(FTask == cpChange);
        BtnNext->setFocus();
    } else if (page <= pgSummary) {
        setupPathPage(page);
    } else {
        setupLinkPage(page);
    }
}

void TFormZephWizard::redrawHeadings()
{
    QList<QLabel *> shown;
    for (QLabel *heading : std::as_const(Headings)) {
        const bool visible = FIncludeSchedColl || !heading->property("scheduledOnly").toBool();
        heading->setVisible(visible);
        if (visible)
            shown.append(heading);
    }
    const int step = GroupBoxProgress->height() / (int(shown.size()) + 1);
    QLabel *current = nullptr;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        QLabel *heading = shown[i];
        QFont font = heading->font();
        font.setBold(false);
        font.setUnderline(false);
        heading->setFont(font);
        heading->setForegroundRole(QPalette::WindowText);
        heading->adjustSize();
        heading->move(17, int(i + 1) * step);
        if (heading->property("page").toInt() <= activePage())
            current = heading;
    }
    if (!current)
        return;
    QFont bold = current->font();
    bold.setBold(true);
    current->setFont(bold);
    current->adjustSize();
    ImageArrow->move(2, current->y() + (current->height() - ImageArrow->height()) / 2);
}

bool TFormZephWizard::eventFilter(QObject *watched, QEvent *event)
{
    // The headings share the column's height: a window made smaller would cut the last ones.
    if (watched == GroupBoxProgress && event->type() == QEvent::Resize)
        redrawHeadings();
    auto *heading = qobject_cast<QLabel *>(watched);
    if (FTask == cpChange && heading && Headings.contains(heading)) {
        if (event->type() == QEvent::MouseButtonRelease) {
            headingClicked(heading->property("page").toInt());
            return true;
        }
        if (event->type() == QEvent::Enter && !heading->font().bold()) {
            QFont font = heading->font();
            font.setBold(true);
            font.setUnderline(true);
            heading->setFont(font);
            heading->setForegroundRole(QPalette::Highlight);
            heading->setCursor(Qt::PointingHandCursor);
            heading->adjustSize();
            if (heading->x() + heading->width() > GroupBoxProgress->width())
                heading->move(GroupBoxProgress->width() - heading->width() - 3, heading->y());
        } else if (event->type() == QEvent::Leave) {
            redrawHeadings();
        }
    }
    return TVmrForm::eventFilter(watched, event);
}

void TFormZephWizard::headingClicked(int page)
{
    int target = page;
    if (target == pgTypeAndName)
        target = FDirectConnectOnly ? pgComPort : pgConnection;
    if (target == pgTables && !TTessaroDevice::IsTableBased(FLgrType))
        target = pgFinalStorage;
    JumpPage = target;
    JumpToPage(target, target > activePage());
}

void TFormZephWizard::JumpToPage(int page, bool checking)
{
    if (checking)
        JumpToPageChecking(page);
    else
        JumpToPageNotChecking(page);
}

bool TFormZephWizard::JumpToPageChecking(int target)
{
    int page = activePage();
    if (!isOkayToLeavePage(page, true))
        return false;
    bool result = true;
    while (true) {
        page = GetNextPage(page);
        if (page < 0)
            break;
        if (page == pgSummary) {
            JumpPage = target;
            ApplyNewConnection();
            return true;
        }
        if (page >= target)
            break;
        VisitedTabList.append(page);
        if (!isOkayToLeavePage(page, false)) {
            showPage(page);
            result = isOkayToLeavePage(page, true);
            if (!result)
                return false;
        }
    }
    if (page >= target)
        SetPageControlIndex(page);
    return result;
}

void TFormZephWizard::JumpToPageNotChecking(int target)
{
    VisitedTabList.clear();
    int page = FirstPage;
    while (page >= 0 && page < target) {
        VisitedTabList.append(page);
        page = GetNextPage(page);
    }
    SetPageControlIndex(target);
}

void TFormZephWizard::nextClick()
{
    const int page = activePage();
    const int next = GetNextPage(page);
    if (!isOkayToLeavePage(page, true))
        return;
    if (page == pgSettings) {
        JumpPage = pgSummary;
        ApplyNewConnection();
        return;
    }
    if ((page == pgConnect && !FConnected && RBYesTest->isChecked())
        || (page == pgConnectFailed && RBYesTestAgain->isChecked())) {
        Connect(ctConnect);
        return;
    }
    if (next >= 0)
        SetPageControlIndex(next);
}

void TFormZephWizard::previousClick()
{
    if (VisitedTabList.size() < 2)
        return;
    const int active = VisitedTabList.takeLast();
    if ((active == pgConnectFailed || VisitedTabList.last() == pgConnectFailed)
        && VisitedTabList.size() >= 2)
        VisitedTabList.removeLast();
    showPage(VisitedTabList.last());
}

bool TFormZephWizard::isOkayToLeavePage(int page, bool showMessages)
{
    if (page < pgTypeAndName || page > pgSettings)
        return true;
    return checkPathPage(page, showMessages);
}

bool TFormZephWizard::isOkayToFinish()
{
    if (activePage() > pgSettings)
        return true;
    if (activePage() < pgSettings && !JumpToPageChecking(pgSettings))
        return false;
    return activePage() == pgSettings && isOkayToLeavePage(pgSettings, true);
}

void TFormZephWizard::finishClick()
{
    if (!isOkayToFinish())
        return;
    ZephCloseAction = FConnected ? WCAfinishConnected : WCAfinishDisconnected;
    if (activePage() < pgSummary) {
        ApplyNewConnection();
        return;
    }
    ApplySchedule();
    close();
}

void TFormZephWizard::netMapUpdated()
{
    endApplyWait();
    if (ZephCloseAction == WCAfinishConnected || ZephCloseAction == WCAfinishDisconnected) {
        ApplySchedule();
        setEnabled(true);
        unsetCursor();
        close();
        return;
    }
    const TConnectTask reconnect = reconnectTask;
    reconnectTask = ctNone;
    if (!closing && FNetMapManipulator->ComPathTask() != cpNone) {
        FDataCollector->LoadTableDefinitions(FStationName);
        FStationApplied = true;
        JumpToPageNotChecking(JumpPage);
    }
    setEnabled(true);
    unsetCursor();
    // The link is tried again only along the path the server now holds.
    if (!closing && reconnect != ctNone)
        Connect(reconnect);
}

// The server refused the path (the network map has said why): the user stays on the page.
void TFormZephWizard::netMapUpdateFailed()
{
    endApplyWait();
    if (ZephCloseAction != WCAcancel)
        ZephCloseAction = WCANone;
    reconnectTask = ctNone;
    setEnabled(true);
    unsetCursor();
}

void TFormZephWizard::reject()
{
    close();
}

void TFormZephWizard::closeEvent(QCloseEvent *event)
{
    if (closing) {
        event->accept();
        return;
    }
    closing = true;
    // A wait still running has nobody left to tell.
    waitTimer->stop();
    waitingFor.clear();
    CloseCode = CancelledByUser;
    FTimedMessage->CloseNow();
    FProgressDialog->Stop();
    FFormZorvikFound->hide();
    FCollectAreaManager->SetMonitorSettings(false);
    if (!FStationName.isEmpty())
        FDataCollector->FreeTableDefinitions(FStationName);
    if (ZephCloseAction < WCAfinishDisconnected) {
        ZephCloseAction = WCAcancel;
        restoreNetworkMap();
    }
    const QString station = FStationName;
    const TWizardCloseAction action = ZephCloseAction;
    if (OnWizardClose)
        OnWizardClose(station, action);
    Disconnect();
    event->accept();
}

// A cancelled run leaves the network map as it found it.
void TFormZephWizard::restoreNetworkMap()
{
    if (!FStationApplied) {
        FNetMapManipulator->CancelUpdate();
        return;
    }
    if (FTask == cpAdd) {
        if (!FNetworkMap->GetDevice(FStationName, true)) {
            FNetMapManipulator->CancelUpdate();
            return;
        }
        FNetMapManipulator->BeginUpdate(FStationName, cpDelete);
        FNetMapManipulator->EndUpdate();
        if (IniFileLgr) {
            const QString file = IniFileLgr->fileName();
            IniFileLgr.reset();
            FileWrites::Remove(file);
        }
        return;
    }
    FNetMapManipulator->BeginUpdate(FStationName, cpChange);
    FNetMapManipulator->ComPath() = StartComPath;
    FNetMapManipulator->EndUpdate();
}
