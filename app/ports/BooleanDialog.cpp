/*
 * Makes the ports-and-flags window on the first Execute and passes later calls on to it. Until
 * then Show, Hide and Close do nothing, and the pause and clone switches are kept here to be
 * handed over.
 */
#include "app/ports/BooleanDialog.h"

#include "app/ports/FormBoolDisplay.h"

TBooleanDialog::TBooleanDialog(QObject *owner)
    : QObject(owner)
{
}

TBooleanDialog::~TBooleanDialog()
{
    // The window's parent may have destroyed it already; the QPointer then reads null and the
    // delete does nothing.
    delete FBoolDisplay;
}

void TBooleanDialog::Execute(const QString &station, TIniFile *settings)
{
    if (!FBoolDisplay) {
        FBoolDisplay = new TFormBoolDisplay(qobject_cast<QWidget *>(parent()), FShowButton);
        // The connection is handed over here alone, so it must be set before the first Execute.
        FBoolDisplay->SetServerConn(FServerConn);
        FBoolDisplay->SetPaused(FPaused);
        FBoolDisplay->SetCloneTables(FCloneTables);
    }
    FBoolDisplay->Execute(station, settings);
}

void TBooleanDialog::Show()
{
    if (FBoolDisplay)
        FBoolDisplay->show();
}

void TBooleanDialog::Hide()
{
    if (FBoolDisplay)
        FBoolDisplay->hide();
}

void TBooleanDialog::Close()
{
    if (FBoolDisplay)
        FBoolDisplay->close();
}

void TBooleanDialog::SetCloneTables(bool value)
{
    FCloneTables = value;
    if (FBoolDisplay)
        FBoolDisplay->SetCloneTables(value);
}

void TBooleanDialog::SetPaused(bool value)
{
    FPaused = value;
    if (FBoolDisplay)
        FBoolDisplay->SetPaused(value);
}

bool TBooleanDialog::Showing() const
{
    return FBoolDisplay && FBoolDisplay->Showing();
}

bool TBooleanDialog::Visible() const
{
    return FBoolDisplay && FBoolDisplay->isVisible();
}
