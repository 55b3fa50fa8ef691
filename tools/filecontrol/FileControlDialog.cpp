/*
 * Stands between the owning program and one file control window, which is made at the first
 * Execute and used again after it. The work folder and the run-on-send choice are kept here,
 * handed over when the window is made and passed straight on after that. The window gets the
 * connection at its making, so SetServerConnection must come before the first Execute.
 */
#include "tools/filecontrol/FileControlDialog.h"

#include "tools/filecontrol/FileControlForm.h"

TFileControlDialog::TFileControlDialog(QObject *owner)
    : QObject(owner)
{
}

TFileControlDialog::~TFileControlDialog()
{
    // The window has no parent to delete it; the QPointer is null if it has gone already or was
    // never made, and deleting null does nothing.
    delete FileControlForm;
}

void TFileControlDialog::SetWorkDir(const QString &folder)
{
    FWorkDir = folder;
    if (FileControlForm)
        FileControlForm->SetWorkDir(folder);
}

bool TFileControlDialog::GetRunOnSend() const
{
    // The user can change the choice in the window's check box, so the window's value goes before
    // the one kept here.
    return FileControlForm ? FileControlForm->RunOnSend() : FRunOnSend;
}

void TFileControlDialog::SetRunOnSend(bool value)
{
    FRunOnSend = value;
    if (FileControlForm)
        FileControlForm->SetRunOnSend(value);
}

Qt::WindowStates TFileControlDialog::GetPreviousWindowState() const
{
    return FileControlForm ? FileControlForm->FPreviousWindowState : Qt::WindowNoState;
}

void TFileControlDialog::SetPreviousWindowState(Qt::WindowStates state)
{
    if (FileControlForm)
        FileControlForm->FPreviousWindowState = state;
}

Qt::WindowStates TFileControlDialog::GetWindowState() const
{
    return FileControlForm ? FileControlForm->windowState() : Qt::WindowNoState;
}

void TFileControlDialog::SetWindowState(Qt::WindowStates state)
{
    if (FileControlForm)
        FileControlForm->setWindowState(state);
}

void TFileControlDialog::Execute(const QString &station, int type)
{
    if (!FileControlForm) {
        // Not owned by the main window: file control is a window of its own.
        FileControlForm = new TFormFileControl(nullptr);
        FileControlForm->SetServerConn(FServerConnection);
        FileControlForm->OnError = [this](QObject *, int code, const QString &text) {
            if (OnError)
                OnError(this, code, text);
        };
        FileControlForm->OnProgramCompiled = [this] {
            if (OnProgramCompiled)
                OnProgramCompiled(this);
        };
        FileControlForm->SetRunOnSend(FRunOnSend);
        if (!FWorkDir.isEmpty())
            FileControlForm->SetWorkDir(FWorkDir);
    }
    FileControlForm->Execute(station, type, this);
}

void TFileControlDialog::Hide()
{
    if (FileControlForm && FileControlForm->isVisible())
        FileControlForm->hide();
}
