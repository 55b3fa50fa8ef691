#pragma once
// Two settings of a generated program: the datalogger's ID and what it keeps at power-up.
#include "generator-ui/dialogs/DialogButtons.h"

#include <array>

class QLineEdit;
class QRadioButton;

class TDataloggerID : public TButtonDialog
{
public:
    explicit TDataloggerID(QWidget *parent = nullptr);

    // True after OK, with the entered ID (0 for an empty field).
    bool Execute(int &id);

    QLineEdit *IDField;
};

class TPowerUpdlg : public TButtonDialog
{
public:
    explicit TPowerUpdlg(QWidget *parent = nullptr);

    // The button of the value is selected (none outside 0 to 3); true after OK with 0, 1 or 2
    // for the first three buttons, else 3.
    bool Execute(int &value);

    std::array<QRadioButton *, 4> Choices;
};
