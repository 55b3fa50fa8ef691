#pragma once
// The OK, Cancel and Help row that the program settings dialogs share.
#include <QString>

class QBoxLayout;
class QPushButton;
class TVmrForm;

struct TDialogButtons
{
    // Adds the row to the layout; OK accepts, Cancel rejects and Help shows the help context.
    TDialogButtons(TVmrForm *form, QBoxLayout *layout, int helpContext);

    QPushButton *OK;
    QPushButton *Cancel;
    QPushButton *Help;
};

// Shows the form modally with its owner's font, as every dialog of the main window does; true
// after OK.
bool ExecuteWithOwnerFont(TVmrForm *form);
