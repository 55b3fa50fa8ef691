#pragma once
// "Select Device Model": the model of a device to attach to the datalogger, from the device
// definition files that suit the datalogger, each with its picture.
#include "generator-ui/dialogs/OKBottomDlg.h"

class QGroupBox;
class TDatalogger;
class TImageComboBox;

class TMuxSelection : public TOKRightDlg
{
public:
    static constexpr int helpContext = 311;

    explicit TMuxSelection(QWidget *parent = nullptr);

    // The chosen model's device name; empty when cancelled or when there is nothing to choose.
    QString Execute(const TDatalogger &datalogger);

    struct TOffer
    {
        QString name;
        QString picture; // the picture file's path; empty when there is none
    };
    // The device models that may be attached to the datalogger, one each, in the files' order.
    static QList<TOffer> OfferedDevices(const TDatalogger &datalogger);

    QGroupBox *GroupModel;
    TImageComboBox *Multiplexers;
    QPushButton *BtnHelp;

private:
    void Fill(const TDatalogger &datalogger);
};
