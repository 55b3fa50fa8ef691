#pragma once
// The warning shown before the datalogger's own station name is changed: a program writing to a
// card must be stopped first, which File Control does.
#include "controls/VmrForm.h"

#include <functional>

class QPushButton;

class TFormStationNameChange : public TVmrForm
{
    Q_OBJECT
public:
    explicit TFormStationNameChange(QWidget *parent = nullptr);

    std::function<void()> OnFileControlClick;

    QPushButton *BtnContinue;
    QPushButton *BtnFileControl;
    QPushButton *BtnCancel;
    QPushButton *BtnHelp;
};
