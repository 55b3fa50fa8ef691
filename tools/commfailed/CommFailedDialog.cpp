/*
 * Passes the component's texts on to a single window, which is created at the first Execute under
 * the set parent or else the owner.
 */
#include "tools/commfailed/CommFailedDialog.h"

#include "tools/commfailed/FormCommFailed.h"

TCommFailedDialog::TCommFailedDialog(QObject *owner)
    : QObject(owner)
{
}

void TCommFailedDialog::SetParentWindowHandle(QWidget *window)
{
    FParentWindow = window;
    // Passing the flags along keeps it a window of its own; setParent alone would reset them.
    if (FForm)
        FForm->setParent(window, FForm->windowFlags());
}

void TCommFailedDialog::Execute(const QString &text, const QString &station, bool showDiagnostor)
{
    if (!FForm) {
        QWidget *owner = FParentWindow ? FParentWindow.data() : qobject_cast<QWidget *>(parent());
        FForm = new TFormCommFailed(owner);
        FForm->SetServerConnection(FServerConnection);
    }
    FForm->SetErrMsg(text);
    FForm->SetCurrStation(station);
    FForm->SetShowDiagnostor(showDiagnostor);
    FForm->show();
    FForm->raise();
}
