#pragma once
// The station set-up wizard as a component of its owner's window: it holds the server's network
// lock while the wizard runs, keeps the owner disabled meanwhile, and reports how the wizard
// ended. The wizard form is made once and reused for every run.
#include "client/compath/NetMapManipulator.h"
#include "messaging/server/ServerConnection.h"

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include <functional>

class TFormZephWizard;
class QWidget;

// How a wizard run ended, as the owner hears it.
enum TZephCloseAction : int {
    caUnknown = 0,
    caCancel = 1,
    caFinishDisconnected = 2,
    caFinishConnected = 3,
};

class TZephWizardDialog : public QObject, public iObserver
{
    Q_OBJECT
public:
    // owner: the window that is disabled while the wizard runs.
    explicit TZephWizardDialog(QWidget *owner = nullptr);
    ~TZephWizardDialog() override;

    TServerConnection *ServerConnection() const { return FServerConnection; }
    void SetServerConnection(TServerConnection *connection);
    bool IncludeSchedColl() const { return FIncludeSchedColl; }
    void SetIncludeSchedColl(bool value);
    bool DirectConnectOnly() const { return FDirectConnectOnly; }
    void SetDirectConnectOnly(bool value);
    bool IncludeDiagnostor() const { return FIncludeDiagnostor; }
    void SetIncludeDiagnostor(bool value);
    bool IncludeMaxTimeOnline() const { return FIncludeMaxTimeOnline; }
    void SetIncludeMaxTimeOnline(bool value);
    bool AutoUpdateTableDefs() const { return FAutoUpdateTableDefs; }
    void SetAutoUpdateTableDefs(bool value);
    bool IncludeInternalStationName() const { return FincludeInternalStationName; }
    void SetIncludeInternalStationName(bool value);
    QString IntroWelcomeMsg() const { return FIntroWelcomeMsg; }
    void SetIntroWelcomeMsg(const QString &text);

    bool getShowing() const;
    // The pictures of the datalogger types, by the index the wizard's type list uses.
    const QList<QPixmap> &getLgrImageList() const;
    // Seconds the wizard was connected to the station in its last run.
    quint32 getConnectTime() const;

    // Starts a run: task cpAdd for a new station, anything else edits the station named. The
    // owner stays disabled until the network lock is answered; a refused lock, a server that
    // is gone or does not answer within LockTimeoutMs ends the run with a message.
    void Execute(TComPathTask task, const QString &workDir, const QString &station = QString());

    TFormZephWizard *form() const { return FormZephWizard; }
    int LockTimeoutMs = 15000;

    // Sender: this dialog.
    std::function<void(QObject *, const QString &, TZephCloseAction)> OnWizardClose;
    std::function<void(QObject *)> OnFileControlClick;

    void ObserverNotify(QObject *sender, int code, const QVariant &data) override;
    TMessageSet GetSubscribedMessages() const override;

private:
    void NetworkLocked();
    void NetworkLockFailed(int reason, const QString &logOnName, const QString &appName);
    void WizardClose(const QString &station, int closeAction);
    void fileControlClick();
    // The lock request ends without the lock: the message, the owner enabled again.
    void endLockWait(const QString &message);
    void setOwnerEnabled(bool enabled);

    TFormZephWizard *FormZephWizard;
    QPointer<QWidget> FOwner;
    QPointer<TServerConnection> FServerConnection;
    QTimer lockTimer;
    bool waitingForLock = false;
    bool FIncludeSchedColl = false;
    bool FDirectConnectOnly = false;
    bool FIncludeDiagnostor = false;
    bool FIncludeMaxTimeOnline = false;
    bool FAutoUpdateTableDefs = true;
    bool FincludeInternalStationName = false;
    QString FIntroWelcomeMsg;
    QString workdir;
    TComPathTask Task = cpAdd;
    QString LoggerName;
};
