#pragma once
// Offers the packet-network addresses a neighbour search found after the communication test with
// a datalogger failed. The caller fills cbZorvik, shows the window without waiting and, once it
// closes, applies the chosen address when ApplyClicked is set.
#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

class TFormZorvikFound : public QDialog
{
    Q_OBJECT
public:
    explicit TFormZorvikFound(QWidget *parent = nullptr);

    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    QComboBox *cbZorvik;
    QPushButton *BtnApply;
    QPushButton *Button1;
    bool ApplyClicked = false;

    void BtnApplyClick();
    void BtnCancelClick();

protected:
    void showEvent(QShowEvent *event) override;
};
