/*
 * Draws the bottom bar and keeps its four buttons at the right edge. A resize rebuilds the
 * gradient and places the buttons; a repaint only copies the stored image.
 */
#include "generator-ui/WizardBar.h"

#include "generator-ui/Gradient.h"

#include <QPainter>
#include <QPushButton>

namespace {

constexpr int barHeight = 41;
const QSize buttonSize(75, 25);

} // namespace

TWizardBar::TWizardBar(const QColor &colour, QWidget *parent)
    : QWidget(parent)
    , BtnHelp(new QPushButton(QStringLiteral("&Help"), this))
    , BtnPrevious(new QPushButton(QStringLiteral("< &Previous"), this))
    , BtnNext(new QPushButton(QStringLiteral("&Next >"), this))
    , BtnFinish(new QPushButton(QStringLiteral("&Finish"), this))
    , m_colour(colour)
{
    setObjectName(QStringLiteral("PnlWizard"));
    BtnHelp->setObjectName(QStringLiteral("BtnHelp"));
    BtnPrevious->setObjectName(QStringLiteral("BtnPrevious"));
    BtnNext->setObjectName(QStringLiteral("BtnNext"));
    BtnFinish->setObjectName(QStringLiteral("BtnFinish"));
    for (QPushButton *button : {BtnHelp, BtnPrevious, BtnNext, BtnFinish}) {
        button->setFixedSize(buttonSize);
        // Buttons in a dialog are auto-default in Qt; without this, Enter could press one of them.
        button->setAutoDefault(false);
    }
    setFixedHeight(barHeight);
}

// Works from right to left. At width 800 Finish starts at 800 - 15 - 75 = 710 and Next at 710 - 8
// - 75 = 627; top is (41 - 25) / 2 = 8.
void TWizardBar::layOut()
{
    const int top = (height() - buttonSize.height()) / 2;
    int right = width() - finishMargin;
    for (QPushButton *button : {BtnFinish, BtnNext, BtnPrevious, BtnHelp}) {
        button->move(right - button->width(), top);
        right = button->x() - buttonGap;
    }
}

void TWizardBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_background = whiteToColourGradient(size(), m_colour, TGradientDirection::Horizontal);
    layOut();
}

void TWizardBar::paintEvent(QPaintEvent *)
{
    QPainter(this).drawImage(0, 0, m_background);
}
