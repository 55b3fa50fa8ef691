#pragma once
// The main window of the main application. At creation it starts the hosted communication
// server, connects to it as the product, and shows the server and the dataloggers of its network
// map; closing it stops the hosted server in order.
#include "messaging/core/Observer.h"

#include <QMainWindow>
#include <QStringList>

class QLabel;
class QListWidget;
class TDataloggerList;
class TKelmServer;
class TServerConnection;
class TStringLoader;
class TVmrAppInfo;

class TFormMain : public QMainWindow, private iObserver
{
    Q_OBJECT
public:
    // The arguments are the program's command-line options (without the program's name).
    explicit TFormMain(const QStringList &arguments, QWidget *parent = nullptr);
    ~TFormMain() override;

    // Set only when the hosted server started; the program ends when it is false.
    bool ServerStarted() const { return FServerStarted; }
    QString WorkDir() const { return FWorkDir; }
    TServerConnection *serverConnection() const { return ServerConnection; }
    TDataloggerList *dataloggerList() const { return DataloggerList; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // The connection's status can change after the event that ended it (a server's closing
    // notice comes before its socket closes), so the status line follows every change.
    void ObserverNotify(QObject *sender, int code, const QVariant &data) override;
    TMessageSet GetSubscribedMessages() const override;

private:
    void FormCreate(const QStringList &arguments);
    void StartServer(const QStringList &arguments);
    void KelmServerServerStopped();
    void ShowConnectionStatus();
    void ShowDataloggers();

    TVmrAppInfo *VmrAppInfo;
    TStringLoader *StringLoader;
    TKelmServer *KelmServer;
    TServerConnection *ServerConnection;
    TDataloggerList *DataloggerList;
    QLabel *ServerLabel;
    QLabel *StatusLabel;
    QListWidget *DataloggerView;
    QString FWorkDir;
    QString FProgDir;
    QString TitleBarText;
    // Why the last connection to the server ended or failed; empty while connected.
    QString FConnectionEndReason;
    bool FServerStarted = false;
};
