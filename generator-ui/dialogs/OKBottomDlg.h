#pragma once
// The two dialog bases of the program generator: a fixed dialog centred on the screen with OK
// (the default button, result 1) and Cancel (the cancel button, result 2). TOKBottomDlg has the
// buttons side by side under the frame Bevel1; TOKRightDlg has them one above the other at the
// top right. Dialogs derived from them put their controls in the remaining room.
#include "controls/VmrForm.h"

class QFrame;
class QPushButton;

class TOKDlgBase : public TVmrForm
{
public:
    QPushButton *OKBtn;
    QPushButton *CancelBtn;

    // Escape and Cancel both end with result 2.
    void reject() override { done(2); }

protected:
    TOKDlgBase(const QSize &clientSize, QWidget *parent);
    void showEvent(QShowEvent *event) override;
};

class TOKBottomDlg : public TOKDlgBase
{
public:
    explicit TOKBottomDlg(QWidget *parent = nullptr);

    QFrame *Bevel1;
};

class TOKRightDlg : public TOKDlgBase
{
public:
    explicit TOKRightDlg(QWidget *parent = nullptr);
};
