#pragma once
// The base of the program settings dialogs: their content above a row of OK, Cancel and Help.
#include "controls/VmrForm.h"

class QPushButton;
class QVBoxLayout;

class TButtonDialog : public TVmrForm
{
public:
    QPushButton *OKBtn;
    QPushButton *CancelBtn;
    QPushButton *HelpBtn;

protected:
    // OK accepts, Cancel rejects and Help shows the help context.
    TButtonDialog(const QString &name, const QString &title, int helpContext, QWidget *parent);
    // Shows the dialog modally with its owner's font, as every dialog of the main window does;
    // true after OK.
    bool ExecuteWithOwnerFont();

    // What the dialog shows above its buttons.
    QVBoxLayout *Content;
};
