#pragma once
// The server login dialog: the user picks a communication server (host and port), enters a user
// name and password, may have them remembered (the password encrypted) in the login file, and
// may have later connections log in without asking. The dialog drives the shared connection and
// closes itself once it is connected.
#include "controls/LoginInfo.h"
#include "controls/VmrForm.h"
#include "messaging/core/Observer.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TServerConnection;

class TFormSecurityDialog : public TVmrForm, public iObserver
{
    Q_OBJECT

public:
    explicit TFormSecurityDialog(QWidget *parent = nullptr);
    ~TFormSecurityDialog() override;

    // Reads the login file (faults are traced and shown); "localhost" is added when the list is
    // empty or must have it.
    void loadLoginInfo(const QString &fileName);
    void WriteLoginInfo();
    void setServerInfo(
        const QString &host, qint32 port, const QString &password, const QString &userName);
    void setServerConnection(TServerConnection *connection);
    void setForceLocalHost(bool value) { FForceLocalHost = value; }
    void setShowNoSecurityText(bool value);
    void setAutoLogin(bool value) { Servers.automatic = value; }
    bool autoLogin() const { return Servers.automatic; }
    QString loginFilename() const { return FLoginFilename; }
    void setLoginFilename(const QString &fileName) { FLoginFilename = fileName; }

    QString getHost() const;
    qint32 getIPPort() const;
    QString getUserName() const;
    QString getPassword() const;
    const TLoginInfo &servers() const { return Servers; }
    bool isConnecting() const { return connecting; }

    // Hands the first server to the connection and connects, writing the login file if asked.
    void doConnect(bool write);

    void ObserverNotify(QObject *sender, int code, const QVariant &data) override;
    TMessageSet GetSubscribedMessages() const override;

    QComboBox *cbServers;
    QLineEdit *EditUserName;
    QLineEdit *EditPassword;
    QCheckBox *cbRemember;
    QCheckBox *cbAutomatic;
    QLabel *LblNoSecurity;
    QPushButton *BtnOK;
    QPushButton *BtnCancel;
    QPushButton *BtnHelp;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void serverChanged(bool byUser);
    void okClicked();
    void cancelClicked();
    void setConnecting(bool value);
    void timerTick();
    QString caption(const char *key, const char *text) const;

    TLoginInfo Servers;
    QPointer<TServerConnection> FConnection;
    QGroupBox *group;
    QTimer TimerConnecting;
    QString connectingCaption;
    bool connecting = false;
    bool FForceLocalHost = false;
    QString FLoginFilename;
};

class TVMRSecurityDialog : public QObject
{
    Q_OBJECT

public:
    explicit TVMRSecurityDialog(QObject *owner = nullptr);
    ~TVMRSecurityDialog() override;

    QPointer<TServerConnection> ServerConnection;
    bool ForceLocalHost = false;
    bool ShowNoSecurityText = true;
    QString host = QStringLiteral("localhost");
    qint32 port = TServer::DefaultPort;
    QString userName;
    QString password;
    bool autoLogin = false;

    // Shows the dialog (always with forceShow, else unless automatic login is on, in which case
    // it connects at once). False without a connection, while showing, or when cancelled.
    bool Execute(bool forceShow);
    // Takes the first server of the login file as host, port, user and password.
    void loadLoginInfo();
    void setLoginFilename(const QString &fileName);
    QString loginFilename() const { return FLoginFilename; }
    TFormSecurityDialog *form() const { return FForm; }

private:
    TFormSecurityDialog *FForm;
    QString FLoginFilename;
};
