/*
 * Creates the four wizard buttons and places them from the right edge leftwards. SetHelpCaption
 * may change the width of Help, so it runs the layout again itself.
 */
#include "generator-ui/shell/WizardBar.h"

#include "generator-ui/dialogs/ButtonSize.h"

#include <QPushButton>

#include <algorithm>

namespace {

constexpr int barHeight = 41;

} // namespace

// The buttons share the window with its menus: Alt+F and Alt+H open File and Help, so Finish
// takes Alt+I and Help none (its caption names each page's help).
TWizardBar::TWizardBar(const QColor &colour, QWidget *parent)
    : TGradientPanel(colour, TGradientDirection::Horizontal, parent)
    , BtnHelp(new QPushButton(QStringLiteral("Help"), this))
    , BtnPrevious(new QPushButton(QStringLiteral("< &Previous"), this))
    , BtnNext(new QPushButton(QStringLiteral("&Next >"), this))
    , BtnFinish(new QPushButton(QStringLiteral("F&inish"), this))
{
    setObjectName(QStringLiteral("PnlWizard"));
    BtnHelp->setObjectName(QStringLiteral("BtnHelp"));
    BtnPrevious->setObjectName(QStringLiteral("BtnPrevious"));
    BtnNext->setObjectName(QStringLiteral("BtnNext"));
    BtnFinish->setObjectName(QStringLiteral("BtnFinish"));
    for (QPushButton *button : {BtnHelp, BtnPrevious, BtnNext, BtnFinish}) {
        button->setFixedSize(buttonSize);
        button->setAutoDefault(false);
    }
    setFixedHeight(barHeight);
}

void TWizardBar::SetHelpCaption(const QString &caption)
{
    BtnHelp->setText(caption);
    // Measured after the new text is set. The lower bound brings Help back to the common width
    // when a short caption follows a long one.
    BtnHelp->setFixedWidth(std::max(buttonSize.width(), BtnHelp->sizeHint().width()));
    layOut();
}

void TWizardBar::layOut()
{
    const int top = (height() - buttonSize.height()) / 2;
    int right = width() - finishMargin;
    // Each button's left edge sets the right edge of the next. With a bar 800 wide and buttons of
    // 75, Finish starts at 710 and Next at 627. Help comes last, so a wider Help grows to the left
    // and moves no other button.
    for (QPushButton *button : {BtnFinish, BtnNext, BtnPrevious, BtnHelp}) {
        button->move(right - button->width(), top);
        right = button->x() - buttonGap;
    }
}
