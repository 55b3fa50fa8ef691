#pragma once
// The bottom bar of the main window: Help, Previous, Next and Finish on a gradient from white at
// the left to the panel colour, Finish 15 pixels from the right edge and each other button 8
// pixels left of the one to its right.
#include "generator-ui/shell/Gradient.h"

class QPushButton;

class TWizardBar : public TGradientPanel
{
public:
    TWizardBar(const QColor &colour, QWidget *parent);

    QPushButton *BtnHelp;
    QPushButton *BtnPrevious;
    QPushButton *BtnNext;
    QPushButton *BtnFinish;

    // Help takes the page's caption and grows to show it whole.
    void SetHelpCaption(const QString &caption);

    static constexpr int finishMargin = 15;
    static constexpr int buttonGap = 8;

protected:
    void layOut() override;
};
