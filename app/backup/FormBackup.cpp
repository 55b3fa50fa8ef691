/*
 * Lets the user name a backup file and sends the server the command to save the network to it or
 * to restore the network from it. The clicks only send a command; the result comes later through
 * the two handlers set on ServerSettings, which turn the outcome code into a message and decide
 * whether the form closes. The message functions are static and touch no widgets, so they can be
 * used without a form.
 */
#include "app/backup/FormBackup.h"

#include "client/server/ServerSettings.h"
#include "controls/StringLoader.h"
#include "platform/CommonDialogs.h"
#include "platform/MessageBox.h"
#include "tools/NamedWidgets.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// Looks the text up under the key in the group "FormBackup". The default is read as UTF-8, which
// the curly apostrophe in one of the restore messages needs.
QString backupText(const char *key, const char *defaultText)
{
    return getStr(QLatin1String(key), QStringLiteral("FormBackup"), QString::fromUtf8(defaultText));
}

} // namespace

// Code 1 is the only success and the only message that names the file.
QString TFormBackup::backupMessage(quint32 outcome, const QString &fileName)
{
    const QString prefix
        = backupText("STR_BackupError", "Error backing up Network.") + QStringLiteral("\r\n");
    switch (outcome) {
    case 1:
        return backupText("STR_BackedUp", "Network backed up to ") + fileName;
    case 2:
        return prefix + backupText("STR_BadFileName", "An invalid filename was specified");
    case 3:
        return prefix
            + backupText("STR_NoResources",
                "There are insufficient resources (generally disc space or rights) to create the "
                "file.");
    // An outcome without a text of its own, 0 included, gives the general error line with nothing
    // after its line end.
    default:
        return prefix;
    }
}

// Codes 1 and 2 both mean that the network was loaded, so their texts go without the error prefix;
// the codes from 3 on start with it.
QString TFormBackup::restoreMessage(quint32 outcome, const QString &files, const QString &errors)
{
    const QString crLf = QStringLiteral("\r\n");
    const QString prefix
        = backupText("STR_RestoreError", "Error restoring Network.") + QStringLiteral("\r\n");
    switch (outcome) {
    case 0:
        return {};
    case 1:
        return backupText("STR_Loaded", "Network loaded");
    case 2: {
        // The server lists every file with an error text, empty for the files it restored.
        const QStringList names = files.split(crLf);
        // Empty parts must be kept in both lists, as the position alone ties an error to its file:
        // the files "a", "b" with the errors "", "disc full" give the one line "b: disc full". If
        // one list is shorter, the surplus entries of the other are left out.
        const QStringList texts = errors.split(crLf);
        QString list;
        for (qsizetype i = 0; i < qMin(names.size(), texts.size()); ++i)
            if (!texts[i].isEmpty())
                list += names[i] + QStringLiteral(": ") + texts[i] + crLf;
        return backupText("STR_PartlyLoaded",
                   "The network was loaded, but the following files could not be restored.")
            + crLf + list;
    }
    case 3:
        return prefix
            + backupText("STR_BadTransaction", "An invalid transaction number was specified.");
    case 4:
        return prefix + backupText("STR_BadRestoreName", "An invalid file name was specified.");
    case 5:
        return prefix
            + backupText(
                "STR_BadVersion", "The backup file’s version is not supported by this server.");
    case 6:
        return prefix + backupText("STR_Corrupt", "The snapshot file appears to be corrupt.");
    case 7:
        return prefix
            + backupText(
                "STR_OtherTransactions", "There are other transactions modifying the network.");
    case 8:
        return prefix + backupText("STR_Locked", "The network is locked by another client.");
    default:
        return prefix;
    }
}

TFormBackup::TFormBackup(TServerConnection *connection, QWidget *parent)
    : TVmrForm(parent)
    , EditFilename(named(new QLineEdit, "EditFilename"))
    , BtnBrowse(named(new QPushButton(QStringLiteral("...")), "BtnBrowse"))
    , BtnBackup(named(new QPushButton(QStringLiteral("&Backup")), "BtnBackup"))
    , BtnRestore(named(new QPushButton(QStringLiteral("&Restore")), "BtnRestore"))
    , BtnCancel(named(new QPushButton(QStringLiteral("&Cancel")), "BtnCancel"))
    , ServerSettings(new TServerSettings(this))
{
    setObjectName(QStringLiteral("FormBackup"));
    setWindowTitle(QStringLiteral("Backup/Restore"));
    auto *file = new QHBoxLayout;
    file->addWidget(namedLabel("LblFile", "Backup File:", EditFilename));
    file->addWidget(EditFilename, 1);
    file->addWidget(BtnBrowse);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *button : {BtnBackup, BtnRestore, BtnCancel}) {
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter in the file
        // name field would then press one of them and could start a backup.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    auto *layout = new QVBoxLayout(this);
    for (const auto &[name, text] :
        {std::pair {"LblBackupHelp", "Select Backup to save a copy of the network to a file."},
            std::pair {"LblRestoreHelp",
                "Select Restore to restore the network settings from a backup file."}}) {
        auto *label = named(new QLabel(QLatin1String(text)), name);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    layout->addLayout(file);
    layout->addLayout(buttons);
    EditFilename->setMinimumWidth(320);
    // The window keeps exactly the size its layout asks for, so the minimum width of the file name
    // field above is what makes it wide enough.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Both handlers are in place before the connection is set below, so no report can come in
    // while nobody listens.
    ServerSettings->OnBackupFileCreated = [this](QObject *, quint32 outcome, const QString &name) {
        ServerSettingsBackupFileCreated(outcome, name);
    };
    ServerSettings->OnSnapShotRestored
        = [this](QObject *, quint32 outcome, const QString &files, const QString &errors) {
              ServerSettingsSnapShotRestored(outcome, files, errors);
          };
    ServerSettings->SetServerConnection(connection);
    connect(BtnBackup, &QPushButton::clicked, this, &TFormBackup::BtnBackupClick);
    connect(BtnRestore, &QPushButton::clicked, this, &TFormBackup::BtnRestoreClick);
    connect(BtnBrowse, &QPushButton::clicked, this, &TFormBackup::BtnBrowseClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    fillForm(this);
}

void TFormBackup::BtnBackupClick()
{
    // The event goes first because its handler may still change the file patterns or the file
    // name; both are read only after it returns.
    OnBeforeBackup(this);
    ServerSettings->createBackupFile(EditFilename->text(), true, backupfiles);
}

void TFormBackup::BtnRestoreClick()
{
    // As with the backup, the file name is read after the event, so a handler can still replace
    // it.
    OnBeforeRestore(this);
    ServerSettings->restoreSnapShot(EditFilename->text(), true);
}

void TFormBackup::BtnBrowseClick()
{
    QString name = TCommonDialogs::getSaveFileName(this, windowTitle(), EditFilename->text(),
        backupText("STR_Filter", "Backup Files (*.bkp);;All Files (*)"));
    if (name.isEmpty())
        return;
    // Only a name without any extension gets one: "net" becomes "net.bkp", while "net.old" stays
    // as it is. A cancelled dialog has returned above and leaves the field untouched.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".bkp");
    EditFilename->setText(name);
}

void TFormBackup::ServerSettingsBackupFileCreated(quint32 outcome, const QString &fileName)
{
    showMessage(backupMessage(outcome, fileName));
    // After a failed backup the form stays open with the name still in its field, so the user can
    // correct it and try again.
    if (outcome == 1)
        accept();
}

void TFormBackup::ServerSettingsSnapShotRestored(
    quint32 outcome, const QString &files, const QString &errors)
{
    // Outcome 0 has no message and does not end the form.
    if (outcome == 0)
        return;
    showMessage(restoreMessage(outcome, files, errors));
    // A partly restored network (2) counts as restored, so the caller sees the form accepted. From
    // 3 on the form closes as rejected, unlike a failed backup, which leaves it open.
    if (outcome <= 2)
        accept();
    else
        reject();
}

void TFormBackup::showMessage(const QString &text)
{
    TMessageBox::information(this, windowTitle(), text);
}
