/*
 * Draws a computer at the left, a logger at the right and four packets moving between them. The
 * timer only advances the frame number and asks for a repaint; paintEvent() works out all
 * positions from that number, the clip and the current size, so resizing needs no other handling.
 */
#include "controls/TransferAnimation.h"

#include <QPainter>

namespace {

constexpr int frameCount = 12;
constexpr int packetCount = 4;

void drawComputer(QPainter &painter, const QRect &area)
{
    // The 20 pixels taken off leave 4 above the screen and 16 below it, where the 8-pixel stand
    // and the 4-pixel base go.
    const QRect screen(area.left(), area.top() + 4, area.width(), area.height() - 20);
    painter.setBrush(QColor(0x30, 0x50, 0x80));
    painter.drawRoundedRect(screen, 3, 3);
    painter.setBrush(QColor(0x9c, 0xc8, 0xf0));
    painter.drawRect(screen.adjusted(4, 4, -4, -4));
    painter.setBrush(QColor(0x70, 0x70, 0x70));
    painter.drawRect(QRect(area.center().x() - 4, screen.bottom() + 1, 8, 8));
    painter.drawRect(QRect(area.left() + 6, screen.bottom() + 9, area.width() - 12, 4));
}

void drawLogger(QPainter &painter, const QRect &area)
{
    // The box starts 12 pixels down to leave room for the upright line drawn last.
    const QRect box(area.left(), area.top() + 12, area.width(), area.height() - 16);
    painter.setBrush(QColor(0xd8, 0xd0, 0xb0));
    painter.drawRoundedRect(box, 2, 2);
    painter.setBrush(QColor(0x40, 0x40, 0x40));
    painter.drawRect(QRect(box.left() + 5, box.top() + 6, box.width() - 10, 10));
    painter.setBrush(QColor(0x20, 0xb0, 0x40));
    painter.drawEllipse(QRect(box.left() + 6, box.bottom() - 10, 6, 6));
    painter.drawLine(box.right() - 6, box.top(), box.right() - 6, area.top());
}

} // namespace

TTransferAnimation::TTransferAnimation(QWidget *parent)
    : QWidget(parent)
{
    frameTimer.setInterval(90);
    connect(&frameTimer, &QTimer::timeout, this, [this] {
        // Twelve frames of 90 ms make a round of 1080 ms.
        frame = (frame + 1) % frameCount;
        update();
    });
}

void TTransferAnimation::setClip(Clip clip)
{
    // Rewinds the picture but leaves the timer as it is, running or stopped.
    FClip = clip;
    frame = 0;
    update();
}

void TTransferAnimation::start()
{
    frameTimer.start();
}

void TTransferAnimation::stop()
{
    // The last frame stays on show, and start() goes on from it.
    frameTimer.stop();
}

void TTransferAnimation::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x30, 0x30, 0x30), 1));
    const int side = qMin(height(), 56);
    const QRect computer(4, (height() - side) / 2, side, side);
    const QRect logger(width() - side * 3 / 4 - 4, (height() - side) / 2, side * 3 / 4, side);
    drawComputer(painter, computer);
    drawLogger(painter, logger);

    // Packets move along the line between the two, towards the receiving end.
    const int from = computer.right() + 8, to = logger.left() - 8;
    // In a widget this narrow only the two ends are drawn. It also keeps the remainder below from
    // dividing by zero when both ends meet.
    if (to - from < packetCount)
        return;
    const int y = height() / 2;
    const int step = (to - from) / packetCount;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x20, 0x60, 0xd0));
    for (int i = 0; i < packetCount; ++i) {
        // In one round a packet travels exactly one step, to where its neighbour began, so the
        // jump from frame 11 to 0 does not show. With 180 pixels between the ends the step is 45;
        // packet 1 at frame 6 has travelled 45 + 22 = 67, counted from whichever end is sending.
        const int travelled = (i * step + frame * step / frameCount) % (to - from);
        const int x = FClip == toLogger ? from + travelled : to - travelled;
        painter.drawRect(QRect(x - 4, y - 4, 8, 8));
    }
}
