#pragma once
// The backup and restore form: the server saves its network, with the files the caller names,
// into one backup file, or restores the network from such a file. The server does the work; the
// form sends the command and reports the outcome. Its texts are fixed, not translated.
#include "controls/VmrForm.h"
#include "messaging/proxies/VmrEvent.h"

class QLineEdit;
class QPushButton;
class TServerConnection;
class TServerSettings;

class TFormBackup : public TVmrForm
{
    Q_OBJECT
public:
    explicit TFormBackup(TServerConnection *connection, QWidget *parent = nullptr);

    // The further files to keep in the backup, one file pattern per line.
    QString backupfiles;
    // Fired with the form before the command goes out.
    TVmrEvent<QObject *> OnBeforeBackup;
    TVmrEvent<QObject *> OnBeforeRestore;

    QLineEdit *EditFilename;
    QPushButton *BtnBrowse;
    QPushButton *BtnBackup;
    QPushButton *BtnRestore;
    QPushButton *BtnCancel;
    TServerSettings *ServerSettings;

    // The message of a backup's outcome, with the file name the server reports.
    static QString backupMessage(quint32 outcome, const QString &fileName);
    // The message of a restore's outcome, empty for none; the files and their errors as the
    // server lists them, one per line each, in pairs.
    static QString restoreMessage(quint32 outcome, const QString &files, const QString &errors);

private:
    void BtnBackupClick();
    void BtnRestoreClick();
    void BtnBrowseClick();
    void ServerSettingsBackupFileCreated(quint32 outcome, const QString &fileName);
    void ServerSettingsSnapShotRestored(
        quint32 outcome, const QString &files, const QString &errors);
    void showMessage(const QString &text);
};
