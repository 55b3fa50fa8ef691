#pragma once
// The component through which a program opens file control on a station: it makes the window
// once, hands it the server connection, the work folder and the run-on-send choice, and passes
// its errors and compile notices on.
#include "messaging/server/ServerConnection.h"
#include <QObject>

#include <QPointer>

#include <functional>

class TFormFileControl;

class TFileControlDialog : public QObject
{
    Q_OBJECT
public:
    explicit TFileControlDialog(QObject *owner = nullptr);
    ~TFileControlDialog() override;

    TServerConnection *ServerConnection() const { return FServerConnection; }
    void SetServerConnection(TServerConnection *connection) { FServerConnection = connection; }
    QString WorkDir() const { return FWorkDir; }
    void SetWorkDir(const QString &folder);
    bool GetRunOnSend() const;
    void SetRunOnSend(bool value);
    // Set by the window while a stop or a run-option change waits for its answer.
    bool ChangingRunOptions = false;

    Qt::WindowStates GetPreviousWindowState() const;
    void SetPreviousWindowState(Qt::WindowStates state);
    Qt::WindowStates GetWindowState() const;
    void SetWindowState(Qt::WindowStates state);

    void Execute(const QString &station, int type);
    void Hide();
    // None before the first Execute.
    TFormFileControl *form() const { return FileControlForm; }

    // Sender: this component.
    std::function<void(QObject *, int, const QString &)> OnError;
    std::function<void(QObject *)> OnProgramCompiled;

private:
    QPointer<TFormFileControl> FileControlForm;
    QPointer<TServerConnection> FServerConnection;
    QString FWorkDir;
    bool FRunOnSend = true;
};
