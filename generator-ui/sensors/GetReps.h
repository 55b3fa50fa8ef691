#pragma once
// "Multiple Sensors" / "Multiple Outputs": how many copies of a sensor or an output to add, at
// most as many as there is room for.
#include "generator-ui/dialogs/OKBottomDlg.h"

class QLabel;
class QSpinBox;

class TGetReps : public TOKBottomDlg
{
public:
    static constexpr int helpContext = 310;

    enum Kind { Sensors = 1, Outputs = 2 };

    explicit TGetReps(QWidget *parent = nullptr);

    // The count chosen, 0 when cancelled or for another kind. Without a known room (roomKnown
    // false) the maximum is only the dialog's limit and the room line stays empty.
    int Execute(int kind, const QString &name, int maximum, int initial, bool roomKnown = true);

    QLabel *Prompt;
    QLabel *Assist;
    QSpinBox *SpinEdit;
    QPushButton *BtnHelp;

private:
    static constexpr int gap = 5;

    void Arrange();
    void Confirm();
};
