#pragma once
// The component that shows the communication-failure window for a station, creating the window
// on first use and reusing it afterwards.
#include "messaging/server/ServerConnection.h"
#include "tools/commfailed/FormCommFailed.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

class TCommFailedDialog : public QObject
{
    Q_OBJECT
public:
    explicit TCommFailedDialog(QObject *owner = nullptr);

    TServerConnection *ServerConnection() const { return FServerConnection; }
    // Takes effect when the window is created.
    void SetServerConnection(TServerConnection *connection) { FServerConnection = connection; }
    QWidget *ParentWindowHandle() const { return FParentWindow; }
    void SetParentWindowHandle(QWidget *window);

    // Shows the window without waiting.
    void Execute(const QString &text, const QString &station, bool showDiagnostor);
    TFormCommFailed *Form() const { return FForm; }

private:
    QPointer<TServerConnection> FServerConnection;
    QPointer<QWidget> FParentWindow;
    QPointer<TFormCommFailed> FForm;
};
