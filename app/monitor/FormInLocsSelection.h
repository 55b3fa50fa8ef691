#pragma once
// The modal "Select Input Locations" window: a typed list of input-location numbers and ranges
// ("11-15,25") turned into the numbers it names, each once, in the order typed.
#include "controls/VmrForm.h"

#include <QStringList>

class QLineEdit;
class QPushButton;

class TFormInLocsSelection : public TVmrForm
{
    Q_OBJECT
public:
    // Input-location numbers run from 1 to this.
    static constexpr qint64 MaxInLoc = 65534;

    explicit TFormInLocsSelection(QWidget *parent = nullptr);

    // The numbers accepted by the last OK, as text lines.
    const QStringList &GetInLocsSelection() const { return selections; }
    // The numbers the text names; false, with the reason, when a range bound is no number, and
    // then the numbers read before that bound. Numbers outside 1..MaxInLoc and single items that
    // are no number are left out.
    static bool ParseSelection(const QString &text, QStringList &numbers, QString &error);

    QLineEdit *SelectionEdit;
    QPushButton *OkButton;
    QPushButton *CancelButton;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void OkButtonClick();

    QStringList selections;
};
