#pragma once
// The "Modem Database" dialog: the server's phone modem types with their reset and
// initialisation strings. Built-in entries are read-only; the user's own can be added, changed
// and deleted by a user whose access level allows it, and the chosen name is the result.
// Every change shows up only once the server has confirmed it and sent the list again.
#include "controls/VmrForm.h"

#include <QObject>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TModemSettings;
class TServerConnection;

class TFormModemDataBase : public TVmrForm
{
    Q_OBJECT
public:
    explicit TFormModemDataBase(QWidget *parent = nullptr);

    // Shows the form modally with the modem of that name chosen; the choice is currentModem.
    int Execute(TServerConnection *connection, const QString &modemName);
    // What Execute does before the modal loop: the form then waits for the server's list.
    void Prepare(TServerConnection *connection, const QString &modemName);

    QString currentModem;

    QListWidget *lbModems;
    QPushButton *BtnNew;
    QPushButton *BtnDelete;
    QGroupBox *gbSettings;
    QLineEdit *editModemName;
    QLineEdit *EditReset;
    QLineEdit *EditInit;
    QPushButton *BtnSave;
    QPushButton *BtnCancel;
    QPushButton *BtnOK;
    QPushButton *BtnHelp;
    TModemSettings *ModemSettings;

private:
    QString text(const char *key, const char *defaultText) const;
    void ModemListAvailable();
    void ShowSelected();
    void UpdateControls();
    bool selectedIsCustom() const;
    bool saveQuestion();
    void Save();
    void listClicked();
    void okClicked();
    void newClicked();
    void deleteClicked();
    void cancelClicked();
    void EditChange();

    bool CloseOnUpdate = false;
    bool editing = false;
};

class TModemDataBaseDialog : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Runs the dialog; the modem name goes in as the one to choose and comes back as the choice.
    void Execute(TServerConnection *connection, QString &modemName);
};
