#pragma once
// The datalogger status window as the main window uses it: a look the user asked for, or an
// automatic check that shows the window only when the logger's status holds errors. One window
// at a time; it is released when it closes, or unseen when a check finds nothing.
#include "messaging/proxies/VmrEvent.h"

#include <QObject>
#include <QPointer>

class TFormStatus;
class TIniFile;

class TStatusDialog : public QObject
{
    Q_OBJECT
public:
    explicit TStatusDialog(QObject *owner = nullptr);
    ~TStatusDialog() override;

    // The user's look at the station's status; settingsFile is the datalogger's settings file,
    // of which only the name is used.
    void execute(const QString &station, const TIniFile *settingsFile);
    // An automatic check: shows the window only when errors are found.
    void checkStatus(const QString &station, const TIniFile *settingsFile);
    void Close();
    bool Showing() const { return FShowing; }
    TFormStatus *form() const { return FormStatus; }

    // The window closed (not fired for a check released unseen).
    TVmrEvent<QObject *> OnClose;
    // A check was released unseen: the datalogger holds no status to judge.
    TVmrEvent<QObject *> OnAbortShow;

private:
    void internalExecute(const QString &station, const TIniFile *settingsFile, int statusType);
    void FreeFormStatus();

    QPointer<TFormStatus> FormStatus;
    // Released and waiting to go.
    QPointer<TFormStatus> Released;
    bool FShowing = false;
};
