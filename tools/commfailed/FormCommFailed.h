#pragma once
// The communication-failure window: a short error text, the warning and failure messages the
// server logged for the station and for every device on its path, and a button that opens the
// troubleshooting program Diagnostor for the station.
#include "controls/VmrForm.h"
#include "messaging/server/ServerConnection.h"

#include <QPointer>

class QLabel;
class QMenu;
class QPushButton;
class QTextEdit;
class TLogMonitor;
class TVmrMsg;
class TVmrSocketIPCClient;

class TFormCommFailed : public TVmrForm
{
    Q_OBJECT
public:
    explicit TFormCommFailed(QWidget *parent = nullptr);
    ~TFormCommFailed() override;

    void SetServerConnection(TServerConnection *connection);
    void SetErrMsg(const QString &text);
    QString ErrMsg() const { return FErrMsg; }
    void SetCurrStation(const QString &station) { FCurrStation = station; }
    QString CurrStation() const { return FCurrStation; }
    void SetShowDiagnostor(bool show);
    bool Ready() const { return NetMapReady && LogMonReady; }
    // Where Diagnostor is looked for: the running program's folder unless set.
    void SetProgramFolder(const QString &folder) { FProgramFolder = folder; }
    TLogMonitor *LogMonitor() const { return FLogMonitor; }
    TVmrSocketIPCClient *ClientSocket() const { return FClientSocket; }

    // Asks for the messages of the station and of each device above it.
    void GetLogs();
    void DiagnostorClick();
    void Print();

    QLabel *stErrMsg;
    QTextEdit *reMessages;
    QPushButton *DiagnostorButton;
    QPushButton *OKButton;
    QMenu *PopupMenu;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void networkMap();
    void messagesArrived(const QString &device, TVmrMsg *msg);
    void addLine(const QString &text, const QColor &color);
    void setReady(bool &flag);

    bool FShowDiagnostor = true;
    QString FErrMsg;
    QString FCurrStation;
    QString FProgramFolder;
    QPointer<TServerConnection> FServerConn;
    bool NetMapReady = false;
    bool LogMonReady = false;
    // The Diagnostor this window started, while it has not yet joined the inter-application
    // channel: another click then starts no second one.
    qint64 startedDiagnostor = 0;
    TLogMonitor *FLogMonitor;
    TVmrSocketIPCClient *FClientSocket;
};
