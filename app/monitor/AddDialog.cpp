/*
 * Creates the selection window at the first Execute and keeps it until it closes, so hiding it
 * loses nothing. The options live here and are copied to the window whenever one changes and at
 * each Execute, so they can be set with no window open. What the user picks comes back through the
 * window's callback and leaves as OnSelection with this object as sender.
 */
#include "app/monitor/AddDialog.h"

#include "app/monitor/FormAddSelection.h"

TAddDialog::TAddDialog(QObject *owner)
    : QObject(owner)
{
}

TAddDialog::~TAddDialog()
{
    // A parent window may have destroyed the form first; the QPointer is null then, and deleting
    // null does nothing.
    delete AddSelectionForm;
}

TFormAddSelection *TAddDialog::Form() const
{
    return AddSelectionForm;
}

void TAddDialog::copyOptions()
{
    if (!AddSelectionForm)
        return;
    AddSelectionForm->ShowFileMark = FShowFileMark;
    AddSelectionForm->ShowTimeStamp = FShowTimeStamp;
    AddSelectionForm->ShowRecordNum = FShowRecordNum;
    AddSelectionForm->BoolsOnly = FBoolsOnly;
    AddSelectionForm->ShowStatus = FShowStatus;
}

void TAddDialog::SetShowFileMark(bool value)
{
    FShowFileMark = value;
    copyOptions();
}

void TAddDialog::SetShowRecordNum(bool value)
{
    FShowRecordNum = value;
    copyOptions();
}

void TAddDialog::SetShowTimeStamp(bool value)
{
    FShowTimeStamp = value;
    copyOptions();
}

void TAddDialog::SetBoolsOnly(bool value)
{
    FBoolsOnly = value;
    copyOptions();
}

void TAddDialog::SetShowStatus(bool value)
{
    FShowStatus = value;
    copyOptions();
}

void TAddDialog::Execute(const QString &station, QWidget *parentWindow)
{
    FcurrStation = station;
    if (!AddSelectionForm) {
        AddSelectionForm = new TFormAddSelection(parentWindow);
        // Handed over only at creation, so ServerConnection has to be set before the first
        // Execute.
        AddSelectionForm->SetServerConnection(ServerConnection);
        AddSelectionForm->OnSelection
            = [this](QObject *, const QString &table, const QStringList &fields) {
                  OnSelection(this, table, fields);
              };
        // The form frees itself as it closes.
        AddSelectionForm->OnClosing = [this](TFormAddSelection *) { AddSelectionForm = nullptr; };
    } else if (AddSelectionForm->parentWidget() != parentWindow) {
        // The flags are passed along because setParent without them would turn the window into an
        // embedded child. Reparenting also hides it, which the show() below undoes.
        AddSelectionForm->setParent(parentWindow, AddSelectionForm->windowFlags());
    }
    copyOptions();
    AddSelectionForm->SetCurrStation(station);
    AddSelectionForm->show();
    AddSelectionForm->raise();
}

void TAddDialog::Hide()
{
    if (AddSelectionForm)
        AddSelectionForm->hide();
}

void TAddDialog::Close()
{
    if (AddSelectionForm)
        AddSelectionForm->close();
}

void TAddDialog::AcceptDrop()
{
    if (AddSelectionForm)
        AddSelectionForm->PublishSelection();
}
