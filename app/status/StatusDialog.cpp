/*
 * Creates the status window on demand, reuses it while it exists and disposes of it after it
 * closes or a check gives up. The window's own callbacks lead to FreeFormStatus, which moves it
 * from FormStatus to Released for deferred deletion.
 */
#include "app/status/StatusDialog.h"

#include "app/status/FormStatus.h"
#include "platform/IniFile.h"

#include <QTimer>

TStatusDialog::TStatusDialog(QObject *owner)
    : QObject(owner)
{
}

TStatusDialog::~TStatusDialog()
{
    delete FormStatus;
    delete Released;
}

void TStatusDialog::execute(const QString &station, const TIniFile *settingsFile)
{
    internalExecute(station, settingsFile, stManual);
}

void TStatusDialog::checkStatus(const QString &station, const TIniFile *settingsFile)
{
    internalExecute(station, settingsFile, stCheckErrors);
}

// An existing window keeps its station and settings: a manual call turns it into a manual one and
// raises it, a check leaves it as it is.
void TStatusDialog::internalExecute(
    const QString &station, const TIniFile *settingsFile, int statusType)
{
    if (FormStatus) {
        if (statusType == stManual) {
            FormStatus->StatusType = stManual;
            FormStatus->show();
            FormStatus->BringToFront();
        }
    } else {
        FormStatus = new TFormStatus;
        FormStatus->OnClosed = [this](QObject *) {
            // Released before listeners are told, so they find Showing() false and form() null.
            FreeFormStatus();
            OnClose(this);
        };
        FormStatus->OnAbortShow = [this](QObject *) {
            FreeFormStatus();
            OnAbortShow(this);
        };
        FormStatus->PlacedOver = qobject_cast<QWidget *>(parent());
        FormStatus->setLgrName(station);
        if (settingsFile)
            FormStatus->setSettingsFile(std::make_unique<TIniFile>(settingsFile->fileName()));
        FormStatus->StatusType = TStatusType(statusType);
    }
    FShowing = true;
}

void TStatusDialog::Close()
{
    if (FormStatus)
        FormStatus->close();
}

// The window goes once the event that released it is handled, also inside a modal loop, and
// with the dialog at the latest: its server components must not outlive their owner.
void TStatusDialog::FreeFormStatus()
{
    FShowing = false;
    if (!FormStatus)
        return;
    // Released holds one window, so an earlier one still waiting goes now. QPointer turns null on
    // deletion, which makes the later timer's delete harmless.
    delete Released;
    Released = FormStatus;
    FormStatus = nullptr;
    Released->hide();
    QTimer::singleShot(0, this, [this] { delete Released; });
}
