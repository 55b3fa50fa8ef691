#pragma once
// What a form places to let the user pick fields of a datalogger: it opens the "Add Selection"
// window (one at a time, kept while hidden) and passes the window's selection on.
#include "messaging/proxies/VmrEvent.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class TFormAddSelection;
class TServerConnection;
class QWidget;

class TAddDialog : public QObject
{
    Q_OBJECT
public:
    explicit TAddDialog(QObject *owner = nullptr);
    ~TAddDialog() override;

    TServerConnection *ServerConnection = nullptr;
    void SetShowFileMark(bool value);
    void SetShowRecordNum(bool value);
    void SetShowTimeStamp(bool value);
    void SetBoolsOnly(bool value);
    void SetShowStatus(bool value);

    // Shows the window for the station, above the parent window.
    void Execute(const QString &station, QWidget *parentWindow);
    void Hide();
    void Close();
    // A drop of the window's field list on the owner's target.
    void AcceptDrop();
    // The open window, none when there is none.
    TFormAddSelection *Form() const;

    // sender, table, fields
    TVmrEvent<QObject *, const QString &, const QStringList &> OnSelection;

private:
    void copyOptions();

    QPointer<TFormAddSelection> AddSelectionForm;
    QString FcurrStation;
    bool FShowFileMark = false;
    bool FShowRecordNum = true;
    bool FShowTimeStamp = true;
    bool FBoolsOnly = false;
    bool FShowStatus = true;
};
