/*
 * Lets the user add a datalogger on a direct COM port link to the server's network map, or change
 * one that is already laid out that way. Opening copies a connection path from the path editor
 * into the widgets; OK copies them back and commits, and the dialog stays disabled until the
 * outcome is reported. That disabled state doubles as the mark of an apply in progress, so the
 * result handlers test it before acting. A refusal leaves the path stale, to be begun again at the
 * next OK. While the dialog is visible, a repeating request keeps the port list current.
 */
#include "app/setup/FormOrvaneSetup.h"

#include "app/dialogs/NameEdit.h"
#include "client/compath/ComPathReader.h"
#include "client/netmap/VmrNetworkMap.h"
#include "client/settings/DeviceSettings.h"
#include "client/station/StationTools.h"
#include "controls/StringLoader.h"
#include "messaging/server/ServerConnection.h"
#include "platform/MessageBox.h"
#include "platform/SettingsFolder.h"
#include "platform/StationFileStem.h"
#include "tools/LgrBtn.h"
#include "tools/NamedWidgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// Serves both as the group the texts are looked up in and as the dialog's object name.
const QString SetupGroup = QStringLiteral("FormOrvaneSetup");
// The user's own choice: a change of the logger type no longer replaces it.
const char *const Edited = "userChanged";

QString setupText(const char *key, const char *def)
{
    return getStr(QLatin1String(key), SetupGroup, QLatin1String(def));
}

// The mark is a dynamic property on the widget itself, which stationNameEdited reads back; a
// control that was never marked reads as false.
void setEdited(QObject *control, bool edited)
{
    control->setProperty(Edited, edited);
}

const QSize TypeButtonSize(90, 81);

// The logger types the form offers, one button each in this order.
const struct
{
    // The table also limits which stations describes accepts. A further type needs its own picture
    // in getImageIndex, name in getDefaultDeviceName and baud rate in GUIToComPath, which
    // otherwise fall back to a general value or leave the path's own.
    const char *caption;
    TDeviceTypeId type;
} OfferedTypes[] = {{"Orvane 3.0", ldiQL40}, {"Orvane 2.0", ldiQL5}};

// The type's picture as large as the button holds with its caption under it.
QSize typePictureSize()
{
    // With a caption height of 16 the side is 81 - 16 - 12 = 53, so the picture is 53 by 53.
    const int caption = QFontMetrics(QApplication::font("QToolButton")).height();
    const int side = qMin(75, TypeButtonSize.height() - caption - 12);
    return QSize(side, side);
}

} // namespace

// Builds the widgets first and wires the client objects after them. The widgets belong to the
// dialog through their layouts and the client objects through their parent argument, so the
// destructor has nothing to free by hand.
TFormOrvaneSetup::TFormOrvaneSetup(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
    , tbLoggers(named(new QToolBar, "tbLoggers"))
    , EditName(named(new QLineEdit, "EditName"))
    , cbComports(named(new QComboBox, "cbComports"))
    , BtnOK(named(new QPushButton(QStringLiteral("OK")), "BtnOK"))
    , BtnCancel(named(new QPushButton(QStringLiteral("Cancel")), "BtnCancel"))
    , BtnHelp(named(new QPushButton(QStringLiteral(" &Help")), "BtnHelp"))
    , ServerConnection(new TServerConnection(this))
    , DeviceSettings(new TDeviceSettings(this))
    , NetworkMap(new TVmrNetworkMap(this))
    , NetMapManipulator(new TNetMapManipulator(this))
    , StationTools(new TStationTools(this))
    , pnlLoggers(named(new QFrame, "pnlLoggers"))
{
    setObjectName(SetupGroup);
    setWindowTitle(QStringLiteral("Datalogger Setup"));
    tbLoggers->setIconSize(typePictureSize());
    tbLoggers->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    (new QHBoxLayout(pnlLoggers))->addWidget(tbLoggers);
    pnlLoggers->layout()->setContentsMargins(0, 0, 0, 0);
    EditName->setToolTip(QStringLiteral("Enter a Datalogger Name"));
    EditName->setProperty("HelpContext", 2002);
    EditName->setValidator(TNameEdit::nameValidator(EditName));
    cbComports->setMinimumWidth(160);

    auto *grid = new QGridLayout;
    grid->addWidget(namedLabel("LblType", "Datalogger Type"), 0, 0, Qt::AlignTop);
    grid->addWidget(pnlLoggers, 0, 1, Qt::AlignLeft);
    grid->addWidget(namedLabel("LblName", "Datalogger Name", EditName), 1, 0);
    grid->addWidget(EditName, 1, 1);
    grid->addWidget(namedLabel("LblComPort", "COM Port", cbComports), 2, 0);
    grid->addWidget(cbComports, 2, 1, Qt::AlignLeft);
    auto *row = new QHBoxLayout;
    row->addWidget(BtnHelp);
    row->addStretch(1);
    row->addWidget(BtnOK);
    row->addWidget(BtnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(row);
    // The dialog follows the size hint of its contents and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    BtnOK->setDefault(true);

    for (const auto &offered : OfferedTypes)
        AddLgrBtn(QLatin1String(offered.caption), offered.type);
    setTbLoggerIndex(0);
    fillForm(this);

    // Errors of these three reach componentError, which keeps the text for applyFailed. The path
    // editor is not among them: it is given the map and the settings below and tells its outcome
    // through OnUpdated and OnUpdateFailed.
    for (TVmrClientBase *component :
        std::initializer_list<TVmrClientBase *> {DeviceSettings, NetworkMap, StationTools}) {
        component->SetServerConnection(ServerConnection);
        bindEvent(component->OnError, this, &TFormOrvaneSetup::componentError);
    }
    NetworkMap->SetUseBatchMode(true);
    NetworkMap->SetImmediateApply(false);
    NetMapManipulator->SetShareZorvikPorts(false);
    NetMapManipulator->SetVmrNetworkMap(NetworkMap);
    NetMapManipulator->SetDeviceSettings(DeviceSettings);
    StationTools->SetMonitorSettings(true);
    DeviceSettings->OnComPortsAvailable = [this](QObject *) { DeviceSettingsComPortsAvailable(); };
    NetMapManipulator->OnUpdated = [this](QObject *) { NetMapManipulatorUpdated(); };
    NetMapManipulator->OnUpdateFailed = [this](QObject *) { NetMapManipulatorUpdateFailed(); };
    NetworkMap->OnUpdated = [this](QObject *, int code) { NetworkMapUpdated(code); };
    // Single shot, and started again by each answer in DeviceSettingsComPortsAvailable: the next
    // request leaves two seconds after an answer, so requests do not pile up behind a slow server.
    TimerComports.setInterval(2000);
    TimerComports.setSingleShot(true);
    connect(&TimerComports, &QTimer::timeout, this, &TFormOrvaneSetup::TimerComportsTimer);
    // textEdited comes only from typing, not from setText, so the names the form fills in itself
    // do not count as the user's.
    connect(EditName, &QLineEdit::textEdited, this, [this] { setEdited(EditName, true); });
    // Unlike textEdited, this signal also follows changes made by code, which is why selectPort
    // and the refill of the list block the signals of the box.
    connect(
        cbComports, &QComboBox::currentIndexChanged, this, [this] { setEdited(cbComports, true); });
    connect(BtnOK, &QPushButton::clicked, this, &TFormOrvaneSetup::BtnOKClick);
    // Cancel goes through close, so closeEvent reports it like any other way of leaving the form.
    connect(BtnCancel, &QPushButton::clicked, this, &QWidget::close);
}

TFormOrvaneSetup::~TFormOrvaneSetup() = default;

// Accepts two layouts: COM port, logger; and COM port, packet-network port, logger. A station the
// map does not hold, or one of a type without a button, is refused before its link is looked at.
bool TFormOrvaneSetup::describes(const TVmrNetworkMap &map, const QString &station)
{
    const TNetMapDevice *logger = map.GetDevice(station);
    if (!logger
        || std::none_of(std::begin(OfferedTypes), std::end(OfferedTypes),
            [&](const auto &offered) { return offered.type == logger->DeviceType; }))
        return false;
    // A direct link as the form reads it: no children, no port shared by packet-network loggers.
    const TComPathReader reader(map.DeviceList(), nullptr, {}, false);
    if (reader.GetTessaroConnectionType(logger->name) != ctDirect)
        return false;
    // The form puts a packet-network logger behind a packet-network port of its own; earlier
    // versions put it on the COM port itself, which the form reads as the same path.
    const TNetMapDevice *port = map.GetDeviceParent(logger->name);
    // Only one such port is stepped over, and only for a packet-network logger; a second one above
    // it fails the COM port test below.
    if (port && port->DeviceType == ldiZorvikPort
        && TTessaroDevice::IsZorvikLogger(logger->DeviceType))
        port = map.GetDeviceParent(port->name);
    return port && port->DeviceType == ldiComPort && port->Level == 0;
}

int TFormOrvaneSetup::getImageIndex(int type)
{
    return type == ldiQL40 ? 1 : 0;
}

// Only the path beside the executable is built here; whether the file exists is not checked.
QString TFormOrvaneSetup::labelsProgram()
{
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("Orvane20Labels.dld"));
}

void TFormOrvaneSetup::setImageList(const QList<QIcon> &list)
{
    images = list;
    // value gives a null icon for an index outside the list, so a short or empty image list leaves
    // buttons without a picture instead of failing.
    for (TLgrBtn *button : std::as_const(buttons))
        button->setIcon(images.value(getImageIndex(button->Lgrtype())));
}

void TFormOrvaneSetup::AddLgrBtn(const QString &caption, int type)
{
    auto *button = new TLgrBtn(tbLoggers);
    button->setObjectName(QStringLiteral("LgrBtn%1").arg(type));
    button->SetLgrtype(type);
    button->setText(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIconSize(typePictureSize());
    button->setFixedSize(TypeButtonSize);
    tbLoggers->addWidget(button);
    buttons.append(button);
    // The click passes no type on; the handler reads it from the button that is checked by then.
    connect(button, &TLgrBtn::OnClick, this, [this] { tbLoggersClick(); });
}

void TFormOrvaneSetup::setTbLoggerIndex(int index)
{
    if (index >= 0 && index < buttons.size())
        buttons[index]->setChecked(true);
}

// A type without a button leaves the selection as it was. For a change, execute gets here only
// with a station that describes has accepted, so its type has one.
void TFormOrvaneSetup::setTbLoggerType(int type)
{
    for (TLgrBtn *button : std::as_const(buttons))
        if (button->Lgrtype() == type)
            button->setChecked(true);
}

// Gives 0 when no button is checked, for which getDefaultDeviceName has its general name.
int TFormOrvaneSetup::getSelectedLoggerType() const
{
    for (TLgrBtn *button : buttons)
        if (button->isChecked())
            return button->Lgrtype();
    return 0;
}

QString TFormOrvaneSetup::getDefaultDeviceName()
{
    switch (getSelectedLoggerType()) {
    case ldiQL40:
        return QStringLiteral("Orvane_30");
    case ldiQL5:
        return QStringLiteral("Orvane_20");
    default:
        return QStringLiteral("Orvane");
    }
}

void TFormOrvaneSetup::enableLoggerSelection(bool enable)
{
    // When selection is off, the checked button stays enabled, so the type of an existing logger
    // is shown normally but cannot be switched to another.
    for (TLgrBtn *button : std::as_const(buttons))
        button->setEnabled(enable || button->isChecked());
}

bool TFormOrvaneSetup::stationNameEdited() const
{
    return EditName->property(Edited).toBool();
}

void TFormOrvaneSetup::beginPath(const QString &station, TComPathTask task)
{
    // A new datalogger starts from an empty path (no security code, no limits), not from the path
    // of the datalogger edited before.
    if (task == cpAdd)
        NetMapManipulator->ComPath() = TComPath();
    NetMapManipulator->BeginUpdate(station, task);
}

// A hidden form is loaded afresh from the path editor; a visible one keeps what the user has
// entered and only comes to the front.
void TFormOrvaneSetup::execute(const QString &StationName, TComPathTask task)
{
    // A new request replaces one still waiting for its station, so the older one cannot open the
    // form later.
    pendingChange.clear();
    if (!isVisible() && task == cpChange && !describes(*NetworkMap, StationName)) {
        // The form reads the network through a session of its own, whose map may come after
        // the main window's: a station it has not heard of yet opens once the map names it.
        if (!NetworkMap->GetDevice(StationName))
            pendingChange = StationName;
        return;
    }
    if (!isVisible()) {
        SetupCloseAction = SCANone;
        openedStation = StationName;
        const TNetMapDevice *opened = NetworkMap->GetDevice(StationName);
        // checkName compares this id, not the name, to tell the opened station from another one
        // that holds the name entered.
        openedId = opened ? opened->DevObjID : 0;
        openedTask = task;
        pathStale = false;
        beginPath(StationName, task);
        ComPathToGUI();
        DeviceSettings->listComports();
        if (task == cpAdd) {
            setTbLoggerIndex(0);
            enableLoggerSelection(true);
            tbLoggersClick();
            for (QObject *control :
                std::initializer_list<QObject *> {tbLoggers, EditName, cbComports})
                setEdited(control, false);
        } else {
            if (const TNetMapDevice *device = NetworkMap->GetDevice(StationName))
                setTbLoggerType(device->DeviceType);
            enableLoggerSelection(false);
            // The name of an existing station counts as chosen, so tbLoggersClick does not put a
            // default name in its place.
            for (QObject *control :
                std::initializer_list<QObject *> {tbLoggers, EditName, cbComports})
                setEdited(control, true);
        }
    }
    show();
    raise();
    activateWindow();
}

void TFormOrvaneSetup::ComPathToGUI()
{
    const TComPath &path = NetMapManipulator->ComPath();
    EditName->setText(path.StationName);
    selectPort(path.ComPort);
}

void TFormOrvaneSetup::selectPort(const QString &port)
{
    const QSignalBlocker block(cbComports);
    // findText gives -1 for a port not listed. With COM1 and COM3 in the list, COM7 gives -1 and
    // then index 0, which is COM1. With an empty list the index stays -1, which GUIToComPath takes
    // as no choice.
    cbComports->setCurrentIndex(cbComports->findText(port));
    if (cbComports->currentIndex() < 0 && cbComports->count() > 0)
        cbComports->setCurrentIndex(0);
}

// Writes into the path editor's own path through a reference. Nothing reaches the server until
// EndUpdate, so it must run after beginPath, which may reload that path, and before EndUpdate.
void TFormOrvaneSetup::GUIToComPath()
{
    TComPath &path = NetMapManipulator->ComPath();
    path.StationName = EditName->text();
    path.StationType = TTessaroDevice::IntToDevType(getSelectedLoggerType());
    path.ComType = ctDirect;
    // Before the server has listed its ports the path keeps its own.
    if (cbComports->currentIndex() >= 0)
        path.ComPort = cbComports->currentText();
    path.ZorvikID = 1;
    // The speed follows from the type and is not offered in the form: 9600 for ldiQL5 and 115200
    // for ldiQL40, whatever the path held before.
    if (path.StationType == ldiQL5)
        path.BaudRate = 9600;
    else if (path.StationType == ldiQL40)
        path.BaudRate = 115200;
}

void TFormOrvaneSetup::tbLoggersClick()
{
    TComPath &path = NetMapManipulator->ComPath();
    path.StationType = TTessaroDevice::IntToDevType(getSelectedLoggerType());
    if (stationNameEdited())
        return;
    // Each change of type proposes the default name of that type, made unique in the map, until
    // the user types a name.
    EditName->setText(NetworkMap->GetUniqueName(getDefaultDeviceName()));
    path.StationName = EditName->text();
}

void TFormOrvaneSetup::DeviceSettingsComPortsAvailable()
{
    const QStringList ports = DeviceSettings->GetComPorts();
    QStringList shown;
    for (int i = 0; i < cbComports->count(); ++i)
        shown.append(cbComports->itemText(i));
    // The box is refilled only when the list has changed, so the regular answers do not disturb it
    // while the user is choosing.
    if (shown != ports) {
        // A list that comes after the form opened finds the station's own port to choose.
        const QString chosen = cbComports->currentIndex() >= 0
            ? cbComports->currentText()
            : NetMapManipulator->ComPath().ComPort;
        {
            const QSignalBlocker block(cbComports);
            cbComports->clear();
            cbComports->addItems(ports);
        }
        selectPort(chosen);
    }
    // An answer that arrives after the form was hidden does not start the timer, and the cycle
    // ends until execute asks again.
    if (isVisible())
        TimerComports.start();
}

void TFormOrvaneSetup::TimerComportsTimer()
{
    if (isVisible())
        DeviceSettings->listComports();
}

QString TFormOrvaneSetup::newNameRefused(const QString &name)
{
    if (SettingsFolder::isProgramsOwnName(name))
        return setupText("STR_NameProgramsOwn",
            "The name %1 is kept for the programs' own settings files (%2). Enter another name.")
            .arg(name, SettingsFolder::programsOwnFiles().join(QStringLiteral(", ")));
    // A name of exactly MaxStationNameLength passes; the length is the one stationNameLength
    // gives, and the message quotes the same figure.
    if (const qsizetype length = stationNameLength(name); length > MaxStationNameLength)
        return setupText("STR_NameTooLong",
            "A datalogger name may be at most %1 characters long; this one has %2.")
            .arg(MaxStationNameLength)
            .arg(length);
    return {};
}

QString TFormOrvaneSetup::blanksRefused(const QString &name)
{
    // "My Logger" passes, while " My Logger" and a name of blanks alone are refused.
    if (!name.trimmed().isEmpty() && name.trimmed() == name)
        return {};
    return setupText(
        "STR_NameEmpty", "Enter a datalogger name without leading or trailing blanks.");
}

// The tests run in order and the first problem found is the one told: blanks, then a name in use,
// then a name refused for new loggers.
bool TFormOrvaneSetup::checkName()
{
    const QString name = EditName->text();
    const QString problem = [&] {
        if (const QString blanks = blanksRefused(name); !blanks.isEmpty())
            return blanks;
        // For a new logger any station of that name is in the way. For a change, finding the
        // opened station itself is no conflict, so OK with the name left alone passes.
        if (const TNetMapDevice *other = NetworkMap->GetDevice(name);
            other && (openedTask == cpAdd || other->DevObjID != openedId))
            return setupText("STR_NameInUse", "The name %s is already in use.")
                .replace(QLatin1String("%s"), name);
        // A station of such a name from a stored map keeps it through a change of its path.
        if (openedTask == cpAdd || name != openedStation)
            return newNameRefused(name);
        return QString();
    }();
    if (problem.isEmpty())
        return true;
    TMessageBox::warning(this, windowTitle(), problem);
    EditName->setFocus();
    return false;
}

// Override cursors form a stack in Qt, so each call with true needs exactly one with false. The
// isEnabled tests in the result handlers keep the two paired.
void TFormOrvaneSetup::setApplying(bool applying)
{
    setEnabled(!applying);
    if (applying)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TFormOrvaneSetup::BtnOKClick()
{
    if (!checkName())
        return;
    SetupCloseAction = SCAfinish;
    lastError.clear();
    setApplying(true);
    // After a refusal the path is loaded again under the station's opening name. It has to happen
    // before GUIToComPath, or the reload would overwrite the user's entries.
    if (std::exchange(pathStale, false))
        beginPath(openedStation, openedTask);
    GUIToComPath();
    // Marks a refusal reported from within EndUpdate itself, for which
    // NetMapManipulatorUpdateFailed waits for no map.
    inEndUpdate = true;
    NetMapManipulator->EndUpdate();
    inEndUpdate = false;
}

void TFormOrvaneSetup::NetMapManipulatorUpdated()
{
    // A success is taken only while an apply is running. After a refusal the action is SCANone
    // although the form is still disabled, so a late success does not close it.
    if (SetupCloseAction == SCANone || isEnabled())
        return;
    setApplying(false);
    SetupCloseAction = SCAfinish;
    const TComPath &path = NetMapManipulator->ComPath();
    // Only a new logger of an array-based type is given the labels program, under the name just
    // committed; a change leaves the program alone.
    if (NetMapManipulator->ComPathTask() == cpAdd && TTessaroDevice::IsArrayBased(path.StationType))
        StationTools->AssociateProgamWithStation(path.StationName, labelsProgram(), true);
    close();
}

void TFormOrvaneSetup::NetMapManipulatorUpdateFailed()
{
    if (isEnabled())
        return;
    SetupCloseAction = SCANone;
    // The path is read again at the next OK. A change the server refused leaves the map shown
    // with it until the server's own map replaces it; the form waits for that, or a second OK
    // would read the path of the refused map and add the logger anew. The refusal is told while
    // the map that still shows the change is being announced: that map is the first to pass.
    pathStale = true;
    // With 2, the map that still shows the refused change lowers the count to 1 and the server's
    // own map to 0, and only then is the form released.
    mapsToAwait = inEndUpdate ? 0 : 2;
    if (mapsToAwait == 0)
        applyFailed();
}

void TFormOrvaneSetup::NetworkMapUpdated(int code)
{
    if (code == TVmrNetworkMap::nmMapCurrent && mapsToAwait > 0 && --mapsToAwait == 0)
        applyFailed();
    // Opened once the map is taken in whole, outside its own notification.
    if (code == TVmrNetworkMap::nmMapCurrent && NetworkMap->GetDevice(pendingChange))
        QTimer::singleShot(0, this, [this] {
            // Several maps may arrive before this runs and queue several calls; the first takes
            // the name and the others find it empty. The name is moved out because execute clears
            // pendingChange before it uses its argument.
            if (!pendingChange.isEmpty())
                execute(std::exchange(pendingChange, {}), cpChange);
        });
}

void TFormOrvaneSetup::applyFailed()
{
    // The form stays, as the user left it, for another try or Cancel.
    setApplying(false);
    // The last component error since OK was pressed is shown; the general text stands in when none
    // came.
    TMessageBox::warning(this, windowTitle(),
        lastError.isEmpty() ? setupText("STR_ApplyFailed", "The datalogger could not be set up.")
                            : lastError);
}

void TFormOrvaneSetup::componentError(QObject *, int, const QString &message)
{
    lastError = message;
}

void TFormOrvaneSetup::closeEvent(QCloseEvent *event)
{
    // Polling of the ports stops with the form; execute starts it again.
    TimerComports.stop();
    // SCANone here means that no apply was under way or that the last one was refused, so leaving
    // counts as a cancel.
    if (SetupCloseAction == SCANone)
        SetupCloseAction = SCAcancel;
    // The listener runs before the form is hidden, so a call of execute from it would still find
    // the form visible and load nothing.
    OnSetupClose(this, NetMapManipulator->ComPath().StationName, SetupCloseAction);
    QDialog::closeEvent(event);
}
