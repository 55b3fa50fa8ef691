#pragma once
// One position of the ports-and-flags grid: a lamp that shows a boolean field of a datalogger
// table and switches it when clicked, and the label beside it, which the user may rename.
#include <QObject>
#include <QString>

class QLineEdit;
class QToolButton;
class QWidget;
class TFormBoolDisplay;

class TBoolDisplay : public QObject
{
    Q_OBJECT
public:
    TBoolDisplay(TFormBoolDisplay *owner, QWidget *parent);
    ~TBoolDisplay() override;

    // Moves the position to its place in a grid of that many rows.
    void SetPosition(int row, int column, int rows);
    // A received value: the lamp changes only when the value or its state does.
    void ShowValue(bool value);
    // False, not yet set: the next value redraws it.
    void Reset();
    // The grey lamp: a switch is on its way.
    void ShowPending();
    // The last value again, after a switch that did not happen.
    void Redraw();
    void SetAliasName(const QString &alias);
    void SetSelected(bool selected);
    void SetEnabled(bool enabled);
    void Clear();

    QToolButton *button;
    QLineEdit *edit;
    bool valueSet = false;
    bool BoolValue = false;
    QString AliasName;
    QString CloneName;
    QString TableName;
    QString FieldName;
    int Column = 0;
    int Row = 0;
    int ItemIndex = 0;
    bool Selected = false;
    bool Enabled = true;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void startEditing();
    void endEditing();
    void updateHint();

    TFormBoolDisplay *myOwner;
};
