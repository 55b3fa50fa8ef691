/*
 * Draws the connection state as a framed, coloured box at the panel's right end. A new state or
 * text is stored and schedules a repaint, which reads both back and picks the fill.
 */
#include "app/ConnectionStatusPanel.h"

#include <QPainter>

TConnectionStatusPanel::TConnectionStatusPanel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName("StatusBar");
    setMinimumWidth(BoxWidth + 8);
}

void TConnectionStatusPanel::setState(TConnectionState state, const QString &text)
{
    // Repeating the same state and text costs no repaint.
    if (state == FState && text == FText)
        return;
    FState = state;
    FText = text;
    update();
}

QColor TConnectionStatusPanel::boxColor() const
{
    switch (FState) {
    case csConnected:
        return QColor(0, 255, 0);
    case csConnecting:
    case csReconnecting:
        return QColor(Qt::yellow);
    case csDisconnected:
        break;
    }
    return palette().color(QPalette::Button);
}

QSize TConnectionStatusPanel::sizeHint() const
{
    return {BoxWidth + 8, fontMetrics().height() + 8};
}

void TConnectionStatusPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect all = rect();
    painter.fillRect(all, palette().color(QPalette::Button));
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(all.topLeft(), all.topRight());

    // In a panel 300 wide, right() is 299, so the box covers columns 119 to 298; qMax keeps its
    // left edge inside a narrower panel.
    const QRect box(qMax(0, all.right() - BoxWidth), all.top() + 2, BoxWidth, all.height() - 3);
    painter.fillRect(box, boxColor());
    painter.setPen(palette().color(QPalette::Base));
    // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle, hence the
    // -1.
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(box.adjusted(1, 1, -2, -2));
    // The fill is fixed whatever the theme, so the text is always dark on it.
    painter.setPen(FState == csDisconnected ? palette().color(QPalette::ButtonText) : Qt::black);
    painter.drawText(box.adjusted(4, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, FText);
}
