#pragma once
// "Select Datalogger Model": the first step of a new program. It lists the datalogger models
// beside the program, with their pictures, sorted by display name, and preselects the model used
// last.
#include "controls/VmrForm.h"

class QGroupBox;
class QPushButton;
class TImageComboBox;

class TDeviceChoices : public TVmrForm
{
public:
    static constexpr int helpContext = 300;

    explicit TDeviceChoices(QWidget *parent = nullptr);

    struct TChoice
    {
        QString name;
        QString fileName;
        QString displayName;
    };
    // 0 with the chosen model; -1 and empty texts when the user cancels or closes the dialog.
    int Execute(const QString &lastModel, TChoice &choice);

    QGroupBox *GroupModel;
    TImageComboBox *ChoicesComboBox;
    QPushButton *BtnOK;
    QPushButton *BtnCancel;
    QPushButton *BtnHelp;

protected:
    void showEvent(QShowEvent *event) override;
};
