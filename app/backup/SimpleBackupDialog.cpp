/*
 * Runs one backup form modally for each call, passes its two events on to the dialog's own and
 * hands the file name back only when the form was accepted.
 */
#include "app/backup/SimpleBackupDialog.h"

#include "app/backup/FormBackup.h"

#include <QLineEdit>
#include <QWidget>

#include <memory>

TSimpleBackupDialog::TSimpleBackupDialog(QObject *owner)
    : QObject(owner)
{
}

TFormBackup *TSimpleBackupDialog::form() const
{
    return FormBackup;
}

bool TSimpleBackupDialog::execute(const QString &fileSpec, QString &fileName)
{
    // The form lives only as long as this call. An owner that is not a widget leaves it without a
    // parent.
    const auto form
        = std::make_unique<TFormBackup>(ServerConnection, qobject_cast<QWidget *>(parent()));
    FormBackup = form.get();
    form->backupfiles = fileSpec;
    form->EditFilename->setText(fileName);
    form->OnBeforeBackup = [this](QObject *sender) { OnBeforeBackup(sender); };
    form->OnBeforeRestore = [this](QObject *sender) { OnBeforeRestore(sender); };
    const bool done = form->exec() == QDialog::Accepted;
    if (done)
        fileName = form->EditFilename->text();
    FormBackup = nullptr;
    return done;
}
