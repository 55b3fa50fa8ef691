#include "tools/wizard/ZephWizardDialog.h"

#include "client/server/ServerSettings.h"
#include "controls/StringLoader.h"
#include "platform/MessageBox.h"
#include "tools/wizard/FormZephWizard.h"

#include <QLabel>
#include <QWidget>

namespace {

QString dialogText(const char *key, const char *defaultText)
{
    return getStr(QLatin1String(key), QStringLiteral("ZephWizard"), QString::fromUtf8(defaultText));
}

} // namespace

TZephWizardDialog::TZephWizardDialog(QWidget *owner)
    : QObject(owner)
    , FormZephWizard(new TFormZephWizard)
    , FOwner(owner)
{
    FormZephWizard->OnWizardClose
        = [this](const QString &station, int action) { WizardClose(station, action); };
    FormZephWizard->OnFileControlClick = [this] { fileControlClick(); };
    TServerSettings *settings = FormZephWizard->ServerSettings();
    settings->OnNetworkLocked = [this](QObject *) { NetworkLocked(); };
    settings->OnNetworkLockFailed
        = [this](QObject *, int reason, const QString &logOnName, const QString &appName) {
              NetworkLockFailed(reason, logOnName, appName);
          };
    lockTimer.setSingleShot(true);
    connect(&lockTimer, &QTimer::timeout, this, [this] {
        endLockWait(dialogText(
            "STR_LockNoAnswer", "The server did not answer the request to lock the network map."));
    });
}

TZephWizardDialog::~TZephWizardDialog()
{
    if (FServerConnection)
        FServerConnection->UnSubscribe(this);
    delete FormZephWizard;
}

void TZephWizardDialog::SetServerConnection(TServerConnection *connection)
{
    if (FServerConnection)
        FServerConnection->UnSubscribe(this);
    FServerConnection = connection;
    FormZephWizard->SetServerConnection(connection);
    if (connection)
        connection->Subscribe(this);
}

void TZephWizardDialog::SetIncludeSchedColl(bool value)
{
    FIncludeSchedColl = value;
    FormZephWizard->setIncludeSchedColl(value);
}

void TZephWizardDialog::SetDirectConnectOnly(bool value)
{
    FDirectConnectOnly = value;
    FormZephWizard->FDirectConnectOnly = value;
}

void TZephWizardDialog::SetIncludeDiagnostor(bool value)
{
    FIncludeDiagnostor = value;
    FormZephWizard->setIncludeDiagnostor(value);
}

void TZephWizardDialog::SetIncludeMaxTimeOnline(bool value)
{
    FIncludeMaxTimeOnline = value;
    FormZephWizard->FIncludeMaxTimeOnline = value;
}

void TZephWizardDialog::SetAutoUpdateTableDefs(bool value)
{
    FAutoUpdateTableDefs = value;
    FormZephWizard->FAutoUpdateTableDefs = value;
}

void TZephWizardDialog::SetIncludeInternalStationName(bool value)
{
    FincludeInternalStationName = value;
    FormZephWizard->FincludeInternalStationName = value;
}

void TZephWizardDialog::SetIntroWelcomeMsg(const QString &text)
{
    FIntroWelcomeMsg = text;
    FormZephWizard->LblWelcome->setText(text);
}

bool TZephWizardDialog::getShowing() const
{
    return FormZephWizard->isVisible();
}

const QList<QPixmap> &TZephWizardDialog::getLgrImageList() const
{
    return FormZephWizard->loggerPictures();
}

quint32 TZephWizardDialog::getConnectTime() const
{
    return FormZephWizard->connectTime();
}

void TZephWizardDialog::Execute(TComPathTask task, const QString &workDir, const QString &station)
{
    if (waitingForLock || FormZephWizard->isVisible())
        return;
    workdir = workDir;
    Task = task;
    LoggerName = station;
    setOwnerEnabled(false);
    waitingForLock = true;
    TServerSettings *settings = FormZephWizard->ServerSettings();
    if (!FServerConnection || !FServerConnection->GetConnected() || !settings->Server()) {
        endLockWait(dialogText("STR_LockNotConnected",
            "The network map cannot be edited while the server is not connected."));
        return;
    }
    lockTimer.start(LockTimeoutMs);
    settings->LockNetwork();
}

TMessageSet TZephWizardDialog::GetSubscribedMessages() const
{
    TMessageSet set;
    set.set(sccConnectionStatus);
    return set;
}

void TZephWizardDialog::ObserverNotify(QObject *, int code, const QVariant &data)
{
    const auto status = TConnectionStatus(data.toInt());
    if (code == sccConnectionStatus && waitingForLock
        && (status == scDisconnected || status == scDestroying))
        endLockWait(dialogText("STR_LockConnectionLost",
            "The connection to the server was lost while locking the network map."));
}

void TZephWizardDialog::endLockWait(const QString &message)
{
    lockTimer.stop();
    waitingForLock = false;
    TMessageBox::warning(FOwner, FormZephWizard->windowTitle(), message);
    setOwnerEnabled(true);
}

void TZephWizardDialog::NetworkLocked()
{
    if (!waitingForLock)
        return;
    lockTimer.stop();
    waitingForLock = false;
    FormZephWizard->initializeWizard(workdir, Task, LoggerName);
    FormZephWizard->show();
}

void TZephWizardDialog::NetworkLockFailed(int reason, const QString &logOnName, const QString &)
{
    if (!waitingForLock)
        return;
    endLockWait(dialogText("STR_UnableToEditNetMap", "Unable to Edit the Network Map.")
        + dialogText("STR_NetworkLockedByClient", "The Network Map is currently locked by %s")
              .replace(QStringLiteral("%s"), reason == 3 ? QString() : logOnName));
}

void TZephWizardDialog::WizardClose(const QString &station, int closeAction)
{
    FormZephWizard->ServerSettings()->UnLockNetwork();
    setOwnerEnabled(true);
    if (FOwner) {
        FOwner->raise();
        FOwner->activateWindow();
    }
    TZephCloseAction action = caCancel;
    if (closeAction == TFormZephWizard::WCAfinishDisconnected)
        action = caFinishDisconnected;
    else if (closeAction == TFormZephWizard::WCAfinishConnected)
        action = caFinishConnected;
    if (OnWizardClose)
        OnWizardClose(this, station, action);
}

void TZephWizardDialog::fileControlClick()
{
    if (OnFileControlClick)
        OnFileControlClick(this);
}

void TZephWizardDialog::setOwnerEnabled(bool enabled)
{
    if (FOwner)
        FOwner->setEnabled(enabled);
}
