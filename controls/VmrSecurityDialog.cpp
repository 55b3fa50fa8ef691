/*
 * Runs the login to a server: a form edits a list of known servers, and a wrapper object opens it
 * or logs in without showing it. The first entry of the list is the current login, so okClicked
 * moves the chosen server to the front and doConnect hands that entry to the connection. The
 * outcome comes back later through ObserverNotify, which closes the form on success or makes it
 * editable again. In between, setConnecting holds the busy state: cursor, title, disabled fields
 * and timer. Callers of the wrapper load the login data before Execute if stored values are to be
 * used.
 */
#include "controls/VmrSecurityDialog.h"

#include "controls/StringLoader.h"
#include "controls/ValueWithoutEvent.h"
#include "messaging/core/Trace.h"
#include "messaging/server/ServerConnection.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

constexpr int kHelpContext = 9000;

} // namespace

TFormSecurityDialog::TFormSecurityDialog(QWidget *parent)
    : TVmrForm(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , cbServers(new QComboBox)
    , EditUserName(new QLineEdit)
    , EditPassword(new QLineEdit)
    , cbRemember(new QCheckBox(QStringLiteral("Remember username and password")))
    , cbAutomatic(new QCheckBox(QStringLiteral("Automatically login to this server")))
    , LblNoSecurity(new QLabel(QStringLiteral(
          "Note: If security is not enabled, user name and password are not required.")))
    , BtnOK(new QPushButton(QStringLiteral("&OK")))
    , BtnCancel(new QPushButton(QStringLiteral("&Cancel")))
    , BtnHelp(new QPushButton(QStringLiteral("&Help")))
    , group(new QGroupBox)
{
    // Must be set before fillForm and setConnecting, since caption uses the object name as the
    // group for translated texts.
    setObjectName(QStringLiteral("VmrSecurityDialogForm"));
    const auto name = [](QWidget *w, const char *n) { w->setObjectName(QLatin1String(n)); };
    name(cbServers, "cbServers");
    name(EditUserName, "EditUserName");
    name(EditPassword, "EditPassword");
    name(cbRemember, "cbRemember");
    name(cbAutomatic, "cbAutomatic");
    name(LblNoSecurity, "LblNoSecurity");
    name(BtnOK, "BtnOK");
    name(BtnCancel, "BtnCancel");
    name(BtnHelp, "BtnHelp");
    name(group, "GroupBox1");

    cbServers->setEditable(true);
    cbServers->setInsertPolicy(QComboBox::NoInsert);
    // Blanks typed into the server name are dropped.
    cbServers->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^ ]*")), cbServers));
    EditPassword->setEchoMode(QLineEdit::Password);
    LblNoSecurity->setWordWrap(true);
    BtnOK->setDefault(true);

    auto *fields = new QGridLayout(group);
    fields->setContentsMargins(16, 16, 16, 16);
    fields->setVerticalSpacing(8);
    const auto caption = [](const char *text, const char *n, QWidget *buddy) {
        auto *label = new QLabel(QLatin1String(text));
        label->setObjectName(QLatin1String(n));
        label->setBuddy(buddy);
        return label;
    };
    fields->addWidget(caption("Server Address:", "LblServer", cbServers), 0, 0);
    fields->addWidget(cbServers, 0, 1);
    fields->addWidget(caption("Username:", "LblUserName", EditUserName), 1, 0);
    fields->addWidget(EditUserName, 1, 1);
    fields->addWidget(caption("Password:", "LblPassword", EditPassword), 2, 0);
    fields->addWidget(EditPassword, 2, 1);
    fields->addWidget(cbRemember, 3, 0, 1, 2);
    fields->addWidget(cbAutomatic, 4, 0, 1, 2);
    fields->addWidget(LblNoSecurity, 5, 0, 1, 2);
    fields->setColumnStretch(1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    buttons->addWidget(BtnHelp);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(group);
    layout->addLayout(buttons);
    // Ties the form's size to its layout, so hiding the note about security shrinks the form.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    group->setMinimumWidth(358);

    connect(cbServers, &QComboBox::currentTextChanged, this, [this] { serverChanged(true); });
    // Automatic login needs stored credentials, so checking it also checks Remember and locks that
    // box until it is unchecked.
    connect(cbAutomatic, &QCheckBox::toggled, this, [this](bool checked) {
        if (checked)
            cbRemember->setChecked(true);
        cbRemember->setEnabled(!checked && !connecting);
    });
    connect(BtnOK, &QPushButton::clicked, this, &TFormSecurityDialog::okClicked);
    connect(BtnCancel, &QPushButton::clicked, this, &TFormSecurityDialog::cancelClicked);
    connect(BtnHelp, &QPushButton::clicked, this, [this] { HelpShowContext(kHelpContext); });
    TimerConnecting.setInterval(1000);
    connect(&TimerConnecting, &QTimer::timeout, this, &TFormSecurityDialog::timerTick);
    fillForm(this);
    setConnecting(false);
}

TFormSecurityDialog::~TFormSecurityDialog()
{
    // The override cursor belongs to the whole application and would outlive the form if a login
    // were still running.
    setConnecting(false);
    if (FConnection)
        FConnection->UnSubscribe(this);
}

QString TFormSecurityDialog::caption(const char *key, const char *text) const
{
    return QApplication::applicationDisplayName() + QStringLiteral(" - ")
        + getStr(QLatin1String(key), objectName(), QLatin1String(text));
}

void TFormSecurityDialog::loadLoginInfo(const QString &fileName)
{
    FLoginFilename = fileName;
    // Faults in the file are reported but do not stop the load: whatever entries were read stay in
    // use, and the local host step still runs.
    const QStringList faults = Servers.load(fileName);
    if (!faults.isEmpty()) {
        const QString text = QStringLiteral("Error loading ") + fileName + QStringLiteral(". ")
            + faults.join(u' ');
        trace(QStringLiteral("XPObjModel Error: ") + text);
        TMessageBox::warning(this, windowTitle(), text);
    }
    Servers.ensureLocalHost(FForceLocalHost);
}

void TFormSecurityDialog::WriteLoginInfo()
{
    trace(QStringLiteral("writeLoginInfo_begin"));
    // Without a file name nothing is written, and a failed write goes to the trace without a
    // message to the user.
    if (!FLoginFilename.isEmpty()) {
        const QString error = Servers.write(FLoginFilename);
        if (!error.isEmpty())
            trace(QStringLiteral("Cannot write ") + FLoginFilename + QStringLiteral(": ") + error);
    }
    trace(QStringLiteral("writeLoginInfo_end"));
}

void TFormSecurityDialog::setServerInfo(
    const QString &host, qint32 port, const QString &password, const QString &userName)
{
    Servers.setServerInfo(host, port, password, userName);
}

void TFormSecurityDialog::setServerConnection(TServerConnection *connection)
{
    // Setting the same connection again returns early, which keeps the form from being
    // unsubscribed and subscribed anew. A null connection just ends the subscription.
    if (FConnection == connection)
        return;
    if (FConnection)
        FConnection->UnSubscribe(this);
    FConnection = connection;
    if (FConnection)
        FConnection->Subscribe(this);
}

void TFormSecurityDialog::setShowNoSecurityText(bool value)
{
    LblNoSecurity->setVisible(value);
    // The form takes its new height now, not when the layout next gets its turn.
    layout()->activate();
}

QString TFormSecurityDialog::getHost() const
{
    // value(0) yields a default TServer when the list is empty, so the four getters need no check
    // of their own.
    return Servers.Servers.value(0).host;
}

qint32 TFormSecurityDialog::getIPPort() const
{
    return Servers.Servers.value(0).FIPPort;
}

QString TFormSecurityDialog::getUserName() const
{
    return Servers.Servers.value(0).userName;
}

QString TFormSecurityDialog::getPassword() const
{
    return Servers.Servers.value(0).password;
}

void TFormSecurityDialog::showEvent(QShowEvent *event)
{
    {
        // Clearing and filling the box would otherwise run serverChanged as if the user had picked
        // a server, and that unchecks automatic login. The call below with false loads the fields
        // once and leaves that box alone.
        const QSignalBlocker blocker(cbServers);
        cbServers->clear();
        for (const TServer &server : Servers.Servers)
            cbServers->addItem(server.serverName());
        cbServers->setCurrentIndex(cbServers->count() > 0 ? 0 : -1);
    }
    cbAutomatic->setChecked(Servers.automatic);
    if (cbServers->count() > 0)
        serverChanged(false);
    // Comes after the check boxes are set, because whether Remember is enabled depends on
    // automatic login.
    setConnecting(false);
    TVmrForm::showEvent(event);
    forceWindowOnMonitor();
    if (!ValueWithoutEvent::setFocusToControl(cbServers))
        EditUserName->setFocus();
}

void TFormSecurityDialog::serverChanged(bool byUser)
{
    // A name that is not in the list is a new server, so nothing from the previously selected one
    // may stay in the fields.
    const int index = Servers.indexOf(cbServers->currentText());
    if (index < 0) {
        EditUserName->clear();
        EditPassword->clear();
        ValueWithoutEvent::setChecked(cbRemember, false);
        cbAutomatic->setChecked(false);
        return;
    }
    const TServer &server = Servers.Servers[index];
    EditUserName->setText(server.remember ? server.userName : QString());
    EditPassword->setText(server.remember ? server.password : QString());
    cbRemember->setChecked(server.remember);
    // The automatic flag is stored once for the whole list, not per server. It applies to the
    // first entry, so picking another server drops it.
    if (byUser)
        cbAutomatic->setChecked(false);
}

void TFormSecurityDialog::okClicked()
{
    const QString text = cbServers->currentText();
    if (text.isEmpty()) {
        TMessageBox::information(this, windowTitle(),
            getStr(QStringLiteral("STR_EnterServerName"), objectName(),
                QStringLiteral("Enter a Server Name")));
        return;
    }
    TServer server;
    // Fills host and port of the local entry. The list is still untouched here, so an invalid name
    // leaves the stored servers as they were.
    if (!TServer::splitServerName(text, server.host, server.FIPPort)) {
        TMessageBox::warning(this, windowTitle(),
            getStr(QStringLiteral("STR_InvalidServer"), objectName(),
                QStringLiteral("\"%1\" is not a valid server: the port after \":\" must be a "
                               "number from 1 to 65535."))
                .arg(text));
        return;
    }
    // The old entry goes before the new one is put in front, which avoids a duplicate and makes
    // the choice current: picking C from A, B, C gives C, A, B.
    const int index = Servers.indexOf(text);
    if (index >= 0)
        Servers.Servers.removeAt(index);
    server.userName = EditUserName->text();
    server.password = EditPassword->text();
    server.remember = cbRemember->isChecked();
    Servers.Servers.prepend(server);
    Servers.automatic = cbAutomatic->isChecked();
    doConnect(true);
}

void TFormSecurityDialog::doConnect(bool write)
{
    if (FConnection) {
        // An existing connection is dropped before the busy state is set, since a disconnect
        // status arriving afterwards would clear it. For the same reason the busy state is set
        // before Connect, whose own status reports may then change it.
        if (FConnection->GetConnected())
            FConnection->Disconnect();
        setConnecting(true);
        FConnection->setHost(getHost());
        FConnection->setPort(getIPPort());
        FConnection->setUsername(getUserName());
        FConnection->setPassword(getPassword());
        FConnection->Connect();
    }
    // The list is written once the attempt has been started, whether or not the login succeeds
    // later.
    if (write)
        WriteLoginInfo();
}

void TFormSecurityDialog::setConnecting(bool value)
{
    // Override cursors form a stack, so one is pushed or popped only when the state changes. A
    // login sets the busy state in doConnect and again on sc_Connecting; without this test a
    // second cursor would be left behind.
    if (connecting != value) {
        if (value)
            QApplication::setOverrideCursor(Qt::BusyCursor);
        else
            QApplication::restoreOverrideCursor();
    }
    connecting = value;
    connectingCaption = caption("STR_LoggingIn", "Logging in. Please wait.");
    setWindowTitle(value ? connectingCaption : caption("STR_Login", "Login To Server"));
    for (QWidget *w : {static_cast<QWidget *>(BtnOK), static_cast<QWidget *>(EditUserName),
             static_cast<QWidget *>(EditPassword), static_cast<QWidget *>(cbAutomatic)})
        w->setEnabled(!value);
    // The same rule as in the toggled handler, repeated because leaving the busy state must not
    // unlock Remember while automatic login is checked.
    cbRemember->setEnabled(!value && !cbAutomatic->isChecked());
    cbServers->setEnabled(!value && !FForceLocalHost);
    if (value)
        TimerConnecting.start();
    else
        TimerConnecting.stop();
}

void TFormSecurityDialog::timerTick()
{
    // Adds a dot per tick, up to ten; the eleventh tick goes back to the bare caption.
    QString title = windowTitle() + u'.';
    if (title.size() > connectingCaption.size() + 10)
        title = connectingCaption;
    setWindowTitle(title);
}

void TFormSecurityDialog::cancelClicked()
{
    // During a login, Cancel gives up the attempt and keeps the form open; pressed again, it
    // closes the form.
    if (connecting) {
        if (FConnection)
            FConnection->CancelConnection();
        setConnecting(false);
    } else {
        reject();
    }
}

void TFormSecurityDialog::done(int result)
{
    // Accepting, rejecting and closing the window all pass through here, so the cursor and timer
    // are reset however the form ends.
    setConnecting(false);
    TVmrForm::done(result);
}

TMessageSet TFormSecurityDialog::GetSubscribedMessages() const
{
    TMessageSet set;
    set.set(sccConnectionStatus);
    return set;
}

void TFormSecurityDialog::ObserverNotify(QObject *, int code, const QVariant &data)
{
    if (code != sccConnectionStatus)
        return;
    // sc_Connecting starts the timer again through setConnecting.
    TimerConnecting.stop();
    switch (data.toInt()) {
    case sc_Connecting:
        setConnecting(true);
        break;
    case scConnected:
        if (FConnection)
            FConnection->setAutoReconnect(true);
        setConnecting(false);
        // After a login without the form there is no open dialog to accept.
        if (isVisible())
            accept();
        break;
    // A failed or ended attempt makes the fields editable again, so the user can correct them and
    // retry.
    case scNotYetConnected:
    case scDisconnected:
    case scDestroying:
        setConnecting(false);
        break;
    default:
        break;
    }
}

// --- TVMRSecurityDialog

TVMRSecurityDialog::TVMRSecurityDialog(QObject *owner)
    : QObject(owner)
    , FForm(new TFormSecurityDialog)
{
}

TVMRSecurityDialog::~TVMRSecurityDialog()
{
    // The form was created without a parent widget, so nothing else deletes it.
    delete FForm;
}

bool TVMRSecurityDialog::Execute(bool forceShow)
{
    // exec runs its own event loop, in which Execute can be called again; the visibility test
    // turns that second call away.
    if (!ServerConnection || FForm->isVisible())
        return false;
    TServerConnection *connection = ServerConnection;
    const bool savedAutoLogin = connection->AutoLogin();
    const bool savedAutoReconnect = connection->AutoReconnect();
    FForm->setServerConnection(connection);
    FForm->setForceLocalHost(ForceLocalHost);
    FForm->setShowNoSecurityText(ShowNoSecurityText);
    FForm->setServerInfo(host, port, password, userName);
    bool result = true;
    // The dialog runs with automatic login and reconnect switched off, and exec returns only when
    // it closes. The silent branch returns at once: true then means that the attempt was started,
    // not that the login succeeded.
    if (forceShow || !autoLogin) {
        connection->setAutoLogin(false);
        connection->setAutoReconnect(false);
        result = FForm->exec() == QDialog::Accepted;
    } else {
        FForm->doConnect(false);
    }
    // Tests the global again instead of using the local pointer, because the connection may have
    // gone away while the dialog's event loop ran.
    if (ServerConnection) {
        ServerConnection->setAutoLogin(savedAutoLogin);
        ServerConnection->setAutoReconnect(savedAutoReconnect);
    }
    return result;
}

void TVMRSecurityDialog::loadLoginInfo()
{
    FForm->loadLoginInfo(FLoginFilename);
    // Fallbacks for a list whose first entry has no host or port; Execute later passes these
    // fields back to the form.
    host = FForm->getHost().isEmpty() ? QStringLiteral("localhost") : FForm->getHost();
    port = FForm->getIPPort() > 0 ? FForm->getIPPort() : TServer::DefaultPort;
    userName = FForm->getUserName();
    password = FForm->getPassword();
    autoLogin = FForm->autoLogin();
}

void TVMRSecurityDialog::setLoginFilename(const QString &fileName)
{
    FLoginFilename = fileName;
    // Turns each doubled backslash into a single one, so that C:\\data\\login becomes
    // C:\data\login, before the form gets the name too.
    FLoginFilename.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    FForm->setLoginFilename(FLoginFilename);
}
