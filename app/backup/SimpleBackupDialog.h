#pragma once
// The network backup and restore dialog as its owner places it: one form per use, shown
// modally, that tells whether it ended with a backup made or a network restored.
#include "messaging/proxies/VmrEvent.h"

#include <QObject>
#include <QPointer>

class TFormBackup;
class TServerConnection;
class QWidget;

class TSimpleBackupDialog : public QObject
{
    Q_OBJECT
public:
    explicit TSimpleBackupDialog(QObject *owner = nullptr);

    TServerConnection *ServerConnection = nullptr;
    // Fired with the form before the server is asked to back up or to restore.
    TVmrEvent<QObject *> OnBeforeBackup;
    TVmrEvent<QObject *> OnBeforeRestore;

    // fileSpec: the further files to keep, one file pattern per line. True when the form ended
    // with a backup made or a network restored; fileName then takes the form's file name.
    bool execute(const QString &fileSpec, QString &fileName);
    // The form while the dialog runs.
    TFormBackup *form() const;

private:
    QPointer<TFormBackup> FormBackup;
};
