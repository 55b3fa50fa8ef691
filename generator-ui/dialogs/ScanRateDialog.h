#pragma once
// "Scan Interval": how often the datalogger runs its program, a number and its unit among those
// the model offers. The menu item is hidden in this edition; the dialog still works.
#include "generator-ui/dialogs/DialogButtons.h"

class QComboBox;
class TDatalogger;
class TOvcSimpleFieldX;

class TScanRateDialog : public TButtonDialog
{
public:
    explicit TScanRateDialog(QWidget *parent = nullptr);

    // True after OK with the scan rate as the check read it; the datalogger (when there is one)
    // then takes the chosen unit. A rate the model refuses keeps the dialog open with the reason.
    bool Execute(double &scanRate, TDatalogger *datalogger);

    TOvcSimpleFieldX *ScanRateSetting;
    QComboBox *TimeUnits;

    void OKBtnClick();

private:
    TDatalogger *m_datalogger = nullptr;
};
