#pragma once
// The value editor: a small window that shows the current value of one field of a datalogger
// table, keeps it current while the user only looks, and lets the user type a new value and
// apply it. What is done with an applied value is the owner's business (OnValueSet).
#include "controls/VmrForm.h"
#include "messaging/proxies/VmrEvent.h"

#include <QPointer>

class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class TViewValueDialog;

class TFormViewValue : public TVmrForm
{
    Q_OBJECT
public:
    explicit TFormViewValue(QWidget *owner = nullptr);

    QString DataValue() const { return FDataValue; }
    void SetDataValue(const QString &value);
    QString FieldName() const { return FFieldName; }
    void SetFieldName(const QString &name) { FFieldName = name; }
    QString TableName() const { return FTableName; }
    void SetTableName(const QString &name) { FTableName = name; }
    TViewValueDialog *myOwner() const { return FmyOwner; }
    void SetMyOwner(TViewValueDialog *owner) { FmyOwner = owner; }
    bool Editing() const { return editing; }

    // The text as it is applied: the box's lines joined by CR LF.
    QString Value() const;
    void Apply();
    void Cancel();

    TVmrEvent<QObject *> OnClosing;

    QGroupBox *GroupBox1;
    QPlainTextEdit *ValueMemo;
    QPushButton *ApplyButton;
    QPushButton *CancelButton;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void startEditing();
    void clearAndClose();

    bool editing = false;
    bool closingRaised = false;
    QString FDataValue;
    QString FFieldName;
    QString FTableName;
    TViewValueDialog *FmyOwner = nullptr;
};

class TViewValueDialog : public QObject
{
    Q_OBJECT
public:
    explicit TViewValueDialog(QObject *owner = nullptr);

    // Shows the editor for the field without waiting, creating it when none is open.
    void Execute(const QString &table, const QString &field, QWidget *parent, const QString &value);
    // A new value for the open editor; nothing without one.
    void SetDataValue(const QString &value);
    TFormViewValue *ViewValueForm() const { return FViewValueForm; }

    // Sender: the editor window.
    TVmrEvent<QObject *, const QString &, const QString &, const QString &> OnValueSet;

private:
    void OnUserClosed(QObject *sender);

    QPointer<TFormViewValue> FViewValueForm;
};
