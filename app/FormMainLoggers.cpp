// The datalogger bar: one button per datalogger of the network map in name order, the current
// datalogger with its settings file and table definitions, adding, editing, deleting and
// renaming dataloggers, and the settings summary of the "Clock/Program" page.
#include "app/FormMain.h"

#include "app/MainTexts.h"
#include "app/ServerNotices.h"
#include "app/dialogs/NameEdit.h"
#include "app/setup/FormOrvaneSetup.h"
#include "client/collector/DataCollector.h"
#include "client/compath/NetMapManipulator.h"
#include "client/netmap/VmrNetworkMap.h"
#include "client/settings/DeviceSettings.h"
#include "client/summary/PathSummary.h"
#include "controls/RecycleBin.h"
#include "controls/VmrAboutBox.h"
#include "controls/VmrIntervalPicker.h"
#include "messaging/core/Trace.h"
#include "messaging/server/KelmServer.h"
#include "messaging/wire/VmrMsg.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/SettingsFolder.h"
#include "tools/LgrBtn.h"
#include "tools/wizard/ZephWizardDialog.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QStyleHints>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>

namespace {

// The device types whose default settings the summary asks for, by the connection type of the
// datalogger's path.
QList<TDeviceTypeId> pathDeviceTypes(int connectionType)
{
    // The numbers are matched after Summarize has kept only the low seven bits of the connection
    // type. A type not listed gives an empty list, on which Summarize asks for nothing.
    switch (connectionType) {
    case 1:
        return {TDeviceTypeId(11)};
    case 2:
        return {TDeviceTypeId(23)};
    case 4:
        return {TDeviceTypeId(26), TDeviceTypeId(13), TDeviceTypeId(11)};
    case 5:
        return {TDeviceTypeId(46), TDeviceTypeId(11)};
    case 6:
        return {TDeviceTypeId(25), TDeviceTypeId(12), TDeviceTypeId(11)};
    case 9:
        return {TDeviceTypeId(39), TDeviceTypeId(38), TDeviceTypeId(11)};
    case 12:
        return {TDeviceTypeId(27), TDeviceTypeId(14), TDeviceTypeId(11)};
    default:
        return {};
    }
}

} // namespace

// Changes the name, the environment variable and what subscribers know, and nothing else: the
// button, the settings file and the type are the caller's to bring in line, as SelectButton and
// DeleteClick do. Programs started afterwards inherit the variable.
void TFormMain::setCurrLgr(const QString &name)
{
    FCurrLgr = name;
    qputenv("Kestrav_STATION", name.toLocal8Bit());
    NotifySubscribers(this, mwLoggerChanged, name);
}

QString TFormMain::loggerSettingsFile(const QString &name) const
{
    return SettingsFolder::stationFile(FWorkDir, name);
}

// The settings of a datalogger that left the map go to the trash, not away: the map the bar
// follows may be a passing one (a reconnect, another client's rename). A device still in the map
// under another name has its settings there already.
void TFormMain::removeLoggerSettings(const TLgrBtn *button)
{
    // An id of 0 marks a button made without a device in the map, so there is nothing to look up
    // and only the file decides.
    if (button->deviceId() != 0 && VmrNetworkMap->GetDevice(button->deviceId()))
        return;
    const QString file
        = SettingsFolder::ownStationFile(FWorkDir, button->text(), button->deviceId());
    if (!file.isEmpty())
        trashSettings(file, button->text());
}

void TFormMain::trashSettings(const QString &file, const QString &name)
{
    QString error;
    if (SendFileToRecycleBin(file, this, &error))
        return;
    // Told once the bar is whole again and the window takes input, not in the middle of its
    // update.
    const QString text
        = mainStr("STR_SettingsKept", "The settings of %1 were kept in the settings folder.\r\n%2")
              .arg(name, error);
    // The text is captured by value: the call runs from the event loop, when this function's
    // locals are gone.
    QMetaObject::invokeMethod(
        this, [this, text] { inform(text); }, Qt::QueuedConnection);
}

// Brings the bar in line with the map: buttons whose names are gone are deleted first, then the
// bar is rebuilt whole if names are still without a button. Selection and settings follow once the
// buttons are final.
void TFormMain::UpdateLgrListShown()
{
    // Skipping empty parts makes an empty map give no names rather than one empty name.
    QStringList names = VmrNetworkMap->GetLoggerNames().split("\r\n", Qt::SkipEmptyParts);
    names.sort(Qt::CaseInsensitive);
    names.removeDuplicates();

    QList<TLgrBtn *> buttons = loggerButtons();
    // Runs backwards so that taking a button out does not shift the ones still to be looked at.
    for (qsizetype i = buttons.size() - 1; i >= 0; --i) {
        if (!names.contains(buttons[i]->text())) {
            removeLoggerSettings(buttons[i]);
            delete buttons.takeAt(i);
        }
    }
    // Each button left has its name in the list, so equal counts mean equal sets and the buttons
    // can stay. With names A, B, C and buttons A, C, D, the loop drops D, 2 differs from 3, and
    // all three are made anew, which keeps the name order.
    if (names.size() != buttons.size()) {
        qDeleteAll(buttons);
        for (const QString &name : std::as_const(names)) {
            const TNetMapDevice *device = VmrNetworkMap->GetDevice(name, true);
            AddLgrBtn(name, device ? device->DeviceType : 0)
                ->setDeviceId(device ? device->DevObjID : 0);
        }
    }
    AdjScrollBar();
    CustomTrace(QStringLiteral("PX700"), QStringLiteral("Datalogger bar: %1").arg(names.size()));
    edLoggerTime->clear();
    edComputerTime->clear();
    edCurrentProgram->clear();
    SetupLoggersExist();
    SelectLgr();
    // Needed although SelectButton calls it too: that method returns early when the datalogger
    // stays current, and SelectLgr does nothing on an empty bar. The type, title and summary may
    // have changed with the map all the same.
    UpdateLgrSettings();
    // Ends the wait DeleteClick began when it disabled the window and set the wait cursor. With no
    // override cursor set, the restore does nothing.
    setEnabled(true);
    QApplication::restoreOverrideCursor();
}

TLgrBtn *TFormMain::AddLgrBtn(const QString &name, int deviceType)
{
    // The bar owns the button as its Qt parent. The device id is left for the caller to set.
    auto *button = new TLgrBtn(tbLoggers);
    button->setObjectName(QString());
    button->setText(name);
    button->setToolTip(name);
    button->SetLgrtype(deviceType);
    button->setIcon(LgrListOrvane.value(TFormOrvaneSetup::getImageIndex(deviceType)));
    // The type's picture, small enough to leave a long caption two lines.
    button->setIconSize(QSize(32, 32));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Without this policy Qt does not emit customContextMenuRequested, and the popup below would
    // not open.
    button->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(button, &TLgrBtn::OnClick, this, &TFormMain::LgrBtnClick);
    QObject::connect(button, &TLgrBtn::OnDblClick, this, &TFormMain::LgrBtnDblClick);
    QObject::connect(button, &QWidget::customContextMenuRequested, this,
        [this, button](const QPoint &at) { puLgrBtnPopup(button, at); });
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    button->show();
    return button;
}

// LgrToSelect is the wish that setup, wizard, deletion, renaming and the popup leave for the next
// selection. It counts only while disconnected.
void TFormMain::SelectLgr()
{
    const QList<TLgrBtn *> buttons = loggerButtons();
    if (buttons.isEmpty())
        return;
    // A bar rebuilt while a datalogger is connected (the server's connection came back, another
    // client changed the map) keeps that datalogger current.
    const QString wanted = FConnState == csDisconnected ? LgrToSelect : FCurrLgr;
    for (TLgrBtn *button : buttons)
        if (button->text() == wanted) {
            SelectButton(button);
            return;
        }
    // The wanted name is not on the bar, for instance because its datalogger was removed.
    SelectButton(buttons.first());
}

void TFormMain::SelectButton(TLgrBtn *button)
{
    // A rebuilt bar has a new button for the datalogger that stays current.
    const bool same = button->text() == FCurrLgr;
    CurrLgrBtn = button;
    button->setChecked(true);
    if (same)
        return;
    // Must come before setCurrLgr, which overwrites the name of the datalogger being left. After a
    // deletion the name is empty and there is nothing to free.
    if (!FCurrLgr.isEmpty())
        DataCollector->FreeTableDefinitions(FCurrLgr);
    setCurrLgr(button->text());

    // Into view. A panel lower than a button shows the button's top: the bar fills while the
    // window is still hidden behind the start's splash, its panel then as low as a hidden widget
    // is, and the scroll taken then keeps the button whole once the panel has its height.
    const int top = button->y();
    // With a panel 200 high at position 0, a button from 300 to 380 scrolls to min(300, 180) = 180
    // and shows whole at the lower edge. With a panel 30 high it is min(300, 350) = 300, the
    // button's top.
    const int bottom = top + button->height();
    const int position = ScrollBar->value();
    if (top < position)
        ScrollBar->setValue(top);
    else if (bottom > position + pnlLoggers->height())
        ScrollBar->setValue(qMin(top, bottom - pnlLoggers->height()));

    // From here on the calls work on FCurrLgr, so they have to follow setCurrLgr.
    openLoggerSettings();
    DataCollector->LoadTableDefinitions(FCurrLgr);
    UpdateLgrSettings();
}

void TFormMain::openLoggerSettings()
{
    // IniFileLgr stays null while no datalogger is current; code that reads or writes through it
    // has to check first.
    IniFileLgr.reset();
    if (FCurrLgr.isEmpty())
        return;
    Paths::ensurePrivateFolder(Paths::settingsDir(FWorkDir));
    const QString file = loggerSettingsFile(FCurrLgr);
    // FStandingIn comes from the server's notices, which VmrNetworkMapUpdated follows before it
    // updates the bar, so the claim is made with the current set.
    if (const TNetMapDevice *device = VmrNetworkMap->GetDevice(FCurrLgr, true))
        SettingsFolder::claimStationFile(
            file, device->DevObjID, FStandingIn.contains(device->DevObjID));
    IniFileLgr = std::make_unique<TIniFile>(file);
}

void TFormMain::UpdateLgrSettings()
{
    // A type of 0 means that no datalogger is current or that its type is not known; the title and
    // the clock offset are then left alone.
    FCurrLgrType = FCurrLgr.isEmpty() ? 0 : int(DeviceSettings->GetDevType(FCurrLgr));
    if (FCurrLgrType != 0) {
        setWindowTitle(FTitleBarText + " - " + FCurrLgr + " ( "
            + TTessaroDevice::GetDeviceTypeName(TDeviceTypeId(FCurrLgrType)) + " )");
        IntPickClockOffset->setInterval(DeviceSettings->GetTimeZoneDiff(FCurrLgr));
        updateProgramShown();
    } else {
        edCurrentProgram->clear();
    }
    AdjSetupControls();
    actEdit->setEnabled(editOffered());
    edCurrentProgram->setToolTip(TTessaroDevice::reportsRunningProgram(TDeviceTypeId(FCurrLgrType))
            ? mainStr("STR_ProgramRunning", "Program Running in Datalogger")
            : mainStr("STR_ProgramAssociated", "Program File Associated with Selected Datalogger"));
    // Only sends the requests; the summary text is written when DeviceSettingsDefaultSettings
    // receives an answer.
    Summarize();
}

void TFormMain::SetupLoggersExist()
{
    const bool exist = !loggerButtons().isEmpty();
    // Connect stays enabled in every connection state as long as a datalogger exists, since the
    // same command disconnects. Delete and rename need the disconnected state as well.
    for (QAction *action : {actConnect, actDelete, actRename})
        action->setEnabled(exist && (action == actConnect || FConnState == csDisconnected));
    actEdit->setEnabled(editOffered());
    // Without a connection there is no datalogger to show pages of anyway.
    enableDisableTabs();
    PageControl->setEnabled(exist);
    if (!exist) {
        reSummary->clear();
        TPathSummary::AddHeading(
            reSummary, mainStr("STR_ClickAdd", "Click the \"Add\" button to add a datalogger."));
        setWindowTitle(FTitleBarText);
    }
}

void TFormMain::Summarize()
{
    // Emptied once for the whole round of requests: a packet-network datalogger gets two answers,
    // and their ids add up in the set.
    SettingSet.clear();
    const TNetMapDevice *device = VmrNetworkMap->GetDevice(FCurrLgr);
    if (FCurrLgr.isEmpty() || !device) {
        SetupLoggersExist();
        return;
    }
    const TDeviceTypeId type = device->DeviceType;
    const bool packetNetwork = TTessaroDevice::IsZorvikLogger(type);
    // For a packet-network datalogger the port's type stands in for its own in the first request;
    // its own type follows in the second.
    QList<TDeviceTypeId> types {packetNetwork ? ldiZorvikPort : type};
    // The mask drops the bits above the low seven: 0x84 becomes 4, which gives the types 26, 13
    // and 11. An unlisted type ends here and leaves the summary as it was.
    const QList<TDeviceTypeId> path
        = pathDeviceTypes(int(NetMapManipulator->GetTessaroConnectionType(FCurrLgr)) & 0x7F);
    if (path.isEmpty())
        return;
    types << path;
    DeviceSettings->listDefaultSettings(types);
    if (packetNetwork) {
        // The second list is the first with the datalogger's own type in front: for connection
        // type 9 that is the type, the port, 39, 38 and 11.
        types.prepend(type);
        DeviceSettings->listDefaultSettings(types);
    }
}

// Walks an answer of a count followed by entries: an id, a number and, when that number is 1, a
// length with that many bytes. Just the ids are kept; the values are skipped. The summary is
// rewritten after each successful answer.
void TFormMain::DeviceSettingsDefaultSettings(quint32 outcome, TVmrMsg *msg)
{
    if (outcome != 1 || FCurrLgr.isEmpty())
        return;
    const quint32 count = msg->readUInt4();
    // The overrun test ends the loop when the message is shorter than its count claims, rather
    // than running on to the count.
    for (quint32 i = 0; i < count && !msg->overrun(); ++i) {
        const quint32 id = msg->readUInt4();
        // Such an entry has no length or value behind it, so the next id follows at once.
        if (msg->readUInt4() != 1)
            continue;
        // A higher id is left out of the set, but its value must still be skipped below to reach
        // the next entry.
        if (id <= 103)
            SettingSet.insert(int(id));
        const qint32 length = msg->readInt4();
        // Keeps the position inside the message: a length of 12 with 8 bytes remaining ends the
        // walk. The ids gathered so far still go into the summary.
        if (length < 0 || length > msg->remaining())
            break;
        msg->setPosition(msg->position() + length);
    }
    SettingSet.remove(2);
    NetMapManipulator->summarizePath(reSummary, FCurrLgr, SettingSet, true, true, true, {},
        reportedStationName, reportedStationNameValid, true);
}

void TFormMain::DeviceSettingsDeviceSettings(const QString &device)
{
    if (wizardShowing())
        return;
    // A changed device matters only if the current datalogger is reached through it or is it;
    // while connected the page is not refreshed from here.
    if (FConnState == csDisconnected && !FCurrLgr.isEmpty()
        && NetMapManipulator->isDeviceInLoggerChain(device, FCurrLgr))
        UpdateLgrSettings();
}

void TFormMain::VmrNetworkMapUpdated(int message)
{
    if (message != TVmrNetworkMap::nmMapCurrent)
        return;
    // What the server did to the stations it tells with the map it did it to (a rename, a
    // restore): the window follows before the bar opens any station's settings, and tells the
    // user once the bar is whole again.
    if (const QString text = followServerNotices(KelmServer->takeNotices()); !text.isEmpty())
        QMetaObject::invokeMethod(
            this, [this, text] { TMessageBox::warning(this, productName(), text); },
            Qt::QueuedConnection);
    // The first map after log-on lets the splash go.
    VmrAboutBox->CloseSplash();
    // Only the bar waits for the wizard; the notices above are followed in either case. When the
    // wizard finishes, its close handler updates the bar.
    if (wizardShowing())
        return;
    UpdateLgrListShown();
    checkFirstLoad();
}

void TFormMain::NetMapManipulatorUpdated()
{
    VmrAboutBox->CloseSplash();
}

void TFormMain::restoreButtonStates()
{
    if (CurrLgrBtn)
        CurrLgrBtn->setChecked(true);
}

void TFormMain::LgrBtnClick(TLgrBtn *button)
{
    // Remembered for DblClickTimerTimer, which has no button of its own to go by.
    ClickedBtn = button;
    if (button->text() == FCurrLgr)
        return;
    switch (FConnState) {
    case csDisconnected:
        SelectButton(button);
        break;
    case csConnected:
        // A single click cannot be told from the start of a double one yet. If a second click
        // follows in time, LgrBtnDblClick stops the timer; otherwise the timer asks whether to
        // switch.
        DblClickTimer->start(QGuiApplication::styleHints()->mouseDoubleClickInterval());
        break;
    default:
        // While connecting the selection stays.
        restoreButtonStates();
    }
}

void TFormMain::LgrBtnDblClick(TLgrBtn *button)
{
    DblClickTimer->stop();
    if (FConnState == csConnected && button->text() == FCurrLgr)
        return;
    jumpToPage = FPageIndex;
    // The disconnect comes first: SelectButton frees the former datalogger's table definitions and
    // replaces its settings file, which belong to the connection being left.
    if (FConnState != csDisconnected)
        userDisconnect();
    SelectButton(button);
    connectLogger(true);
}

void TFormMain::DblClickTimerTimer()
{
    if (!ClickedBtn)
        return;
    // The connection may have ended while the timer ran; then there is nothing to ask and the
    // click just selects.
    if (FConnState == csDisconnected) {
        SelectButton(ClickedBtn);
        return;
    }
    switchToClicked();
}

// Asks before leaving the current datalogger's connection for the clicked one.
void TFormMain::switchToClicked()
{
    // The name is copied before the question, whose event loop may let a map update rebuild the
    // bar; for the same reason the button is checked again after the answer.
    const QString clicked = ClickedBtn->text();
    if (askYesNo(mainStr("STR_CurrentlyConnected", "You are currently connected to %s.", FCurrLgr)
            + "\r\n"
            + mainStr("STR_DisconnectConnect", "Disconnect and connect to %s?", clicked))) {
        if (ClickedBtn)
            LgrBtnDblClick(ClickedBtn);
    } else {
        restoreButtonStates();
    }
}

void TFormMain::puLgrBtnPopup(TLgrBtn *button, const QPoint &at)
{
    if (FConnState == csDisconnected) {
        // Going through LgrToSelect rather than straight to SelectButton keeps the choice when the
        // bar is rebuilt later.
        LgrToSelect = button->text();
        SelectLgr();
    }
    ClickedBtn = button;
    miSubConnect->setText(FConnState == csConnected && button == CurrLgrBtn
            ? mainStr("STR_DisconnectCaption", "Dis&connect")
            : mainStr("STR_ConnectCaption", "&Connect"));
    puLgrBtn->popup(button->mapToGlobal(at));
}

void TFormMain::miSubConnectClick()
{
    // While disconnected the popup has already made its button current, so the question below
    // comes up only when a connection exists or is under way.
    if (!ClickedBtn || ClickedBtn == CurrLgrBtn) {
        ConnectClick();
        return;
    }
    switchToClicked();
}

bool TFormMain::setupAvailable() const
{
    return FormOrvaneSetup != nullptr;
}

bool TFormMain::editOffered() const
{
    return FConnState == csDisconnected && setupAvailable()
        && TFormOrvaneSetup::describes(*VmrNetworkMap, FCurrLgr);
}

bool TFormMain::wizardShowing() const
{
    return ZephWizardDialog->getShowing();
}

void TFormMain::AddClick()
{
    if (setupAvailable())
        FormOrvaneSetup->execute(QString(), cpAdd);
}

void TFormMain::EditClick()
{
    if (editOffered())
        FormOrvaneSetup->execute(FCurrLgr, cpChange);
}

void TFormMain::OrvaneSetupClose(const QString &name, int action)
{
    // Set before the update, which reads it in SelectLgr to choose the button.
    LgrToSelect = name;
    if (action == SCAfinish)
        UpdateLgrListShown();
}

void TFormMain::ZephWizardDialogWizardClose(const QString &name, int action)
{
    LgrToSelect = name;
    if (action != caFinishDisconnected && action != caFinishConnected)
        return;
    UpdateLgrListShown();
    if (action != caFinishConnected)
        return;
    if (askYesNo(mainStr("STR_CurrentlyConnected", "You are currently connected to %s.", name)
            + "\r\n" + mainStr("STR_StayConnected", "Do you wish to stay connected?")))
        connectLogger(false);
    // The time the wizard already was connected counts.
    FConnectTime = ZephWizardDialog->getConnectTime();
    showConnectTime();
}

void TFormMain::DeleteClick()
{
    if (FCurrLgr.isEmpty()) {
        inform(mainStr("STR_SELECTDATALOGGER", "Select a datalogger."));
        return;
    }
    if (!askYesNo(mainStr("STR_Remove", "Remove %s?", FCurrLgr)))
        return;
    // The window stays disabled beyond this method: UpdateLgrListShown enables it once the changed
    // map arrives.
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    NetMapManipulator->BeginUpdate(FCurrLgr, cpDelete);
    NetMapManipulator->EndUpdate();
    // Lets go of the settings file before the bar's update sends it to the trash.
    IniFileLgr.reset();
    const QList<TLgrBtn *> buttons = loggerButtons();
    const qsizetype index = buttons.indexOf(CurrLgrBtn);
    // The left neighbour becomes the next choice: with A, B, C and B deleted, A is selected.
    // Deleting the first leaves LgrToSelect as it was, and SelectLgr falls back to the first
    // button if that name is gone.
    if (index > 0)
        LgrToSelect = buttons[index - 1]->text();
    // With the name empty, the next SelectButton neither frees definitions of the removed
    // datalogger nor takes its button for the current one.
    setCurrLgr(QString());
    FCurrLgrType = 0;
}

void TFormMain::RenameClick()
{
    if (FCurrLgr.isEmpty()) {
        inform(mainStr("STR_SELECTDATALOGGER", "Select a datalogger."));
        return;
    }
    if (IniFileLgr && IniFileLgr->readBool("DataCollection", "DataCollected", false)
        && TMessageBox::warning(this, FTitleBarText,
               mainStr("STR_RenameConfirm",
                   "You have collected data from this datalogger.\r\nData output filenames will "
                   "be automatically renamed, but existing data files will NOT be renamed.\r\nAre "
                   "you sure you wish to continue?"),
               QMessageBox::Yes | QMessageBox::Cancel)
            != QMessageBox::Yes)
        return;
    if (NameEdit && CurrLgrBtn)
        NameEdit->showOver(CurrLgrBtn, FCurrLgr);
}

void TFormMain::RenameStn(const QString &oldName, const QString &newName)
{
    // The map refuses such a name without a word.
    if (const QString refused = TFormOrvaneSetup::blanksRefused(newName); !refused.isEmpty()) {
        inform(refused);
        return;
    }
    if (VmrNetworkMap->GetDevice(newName)) {
        inform(mainStr("STR_NameUsed", "The datalogger name specified is already used."));
        return;
    }
    if (const QString refused = TFormOrvaneSetup::newNameRefused(newName); !refused.isEmpty()) {
        inform(refused);
        return;
    }
    // Set before the map changes, so that a bar rebuilt by the rename selects the new name. The
    // old file's path is likewise taken while the old name still holds.
    LgrToSelect = newName;
    const QString oldFile = loggerSettingsFile(oldName);
    if (!VmrNetworkMap->RenameDevice(oldName, newName))
        return;
    if (!VmrNetworkMap->ImmediateApply())
        VmrNetworkMap->Apply();
    // The file is about to move, and an object still open on the old path would go on using it.
    // SelectButton opens the new one when the bar shows the new name.
    if (FCurrLgr == oldName)
        IniFileLgr.reset();
    if (const QString told = moveLoggerSettings(oldFile, oldName, newName); !told.isEmpty())
        inform(told);
}

QString TFormMain::followServerNotices(const QString &told)
{
    const QList<TServerNotice> notices = parseServerNotices(told);
    QStringList moves;
    for (const TServerNotice &notice : notices) {
        // A station the server named apart takes its settings under its new name: under its old
        // one another station's name would find them.
        for (const auto &[before, now] : notice.renamed)
            moves << moveLoggerSettings(
                Paths::settingsDir(FWorkDir) + SettingsFolder::stationFileName(before), before,
                now);
        // Replaces the set rather than adding to it: a device missing from the newest notice no
        // longer counts as standing in.
        if (notice.kind == TServerNotice::StandingIn)
            FStandingIn = QSet<quint32>(notice.ids.cbegin(), notice.ids.cend());
        if (notice.kind == TServerNotice::DefaultsForgotten) {
            const QString folder = Paths::settingsDir(FWorkDir);
            for (const QString &file : SettingsFolder::filesOfDevices(folder, notice.ids))
                trashSettings(file, QFileInfo(file).fileName());
            SettingsFolder::restoreUnclaimed(folder);
        }
    }
    moves.removeAll(QString());
    // Trimming removes the line break left when the notices have no text but a move has. With
    // neither, the result is empty and the caller shows nothing.
    return (QStringList {serverNoticesText(notices)} + moves).join("\r\n").trimmed();
}

// Returns what the user should be told, empty when there was no file or the move went without
// incident. A file set aside and a failed move can both be reported, one per line.
QString TFormMain::moveLoggerSettings(
    const QString &file, const QString &oldName, const QString &newName)
{
    if (!QFileInfo::exists(file))
        return {};
    const SettingsFolder::TMove move = SettingsFolder::moveStationFile(file, FWorkDir, newName);
    const QString folder = QDir::toNativeSeparators(QDir::cleanPath(Paths::settingsDir(FWorkDir)));
    QStringList told;
    // All values go into one arg call, so a percent sign and digit inside a file or station name
    // is not taken for a placeholder, as chained calls would do.
    if (!move.setAside.isEmpty())
        told << mainStr("STR_SettingsFileNameTaken",
            "%1 in %3 had the name a renamed station's settings file takes; it is kept as %2.")
                    .arg(move.stray, move.setAside, folder);
    if (!move.error.isEmpty())
        told << mainStr("STR_SettingsNotMoved",
            "The settings of %1 stay in %2 in %3, as they could not take the name %4: %5")
                    .arg(oldName, QFileInfo(file).fileName(), folder, newName, move.error);
    return told.join("\r\n");
}

bool TFormMain::askYesNo(const QString &text, bool warning)
{
    const auto answer = warning
        ? TMessageBox::warning(this, FTitleBarText, text, QMessageBox::Yes | QMessageBox::No)
        : TMessageBox::question(this, FTitleBarText, text);
    // Anything but Yes, closing the box included, counts as a no.
    return answer == QMessageBox::Yes;
}

void TFormMain::inform(const QString &text)
{
    TMessageBox::information(this, FTitleBarText, text);
}
