/*
 * Draws the white-to-colour gradient into an image once for each resize, so that a repaint only
 * copies the stored image. On a resize the background is renewed before layOut runs.
 */
#include "generator-ui/shell/Gradient.h"

#include <QPainter>
#include <cmath>

namespace {

int channel(int panel, int position, int length)
{
    // The division is by the length, not the last position, so the end stops one step short of the
    // panel colour: panel 155 over length 100 gives 255 at position 0, 205 at 50 and 156 at 99.
    return int(std::lround(255.0 - (255.0 - panel) * position / length));
}

} // namespace

QImage whiteToColourGradient(const QSize &size, const QColor &colour, TGradientDirection direction)
{
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    const bool vertical = direction == TGradientDirection::Vertical;
    const int length = vertical ? image.height() : image.width();
    QPainter painter(&image);
    for (int position = 0; position < length; ++position) {
        painter.setPen(QColor(channel(colour.red(), position, length),
            channel(colour.green(), position, length), channel(colour.blue(), position, length)));
        if (vertical)
            painter.drawLine(0, position, image.width() - 1, position);
        else
            painter.drawLine(position, 0, position, image.height() - 1);
    }
    return image;
}

TGradientPanel::TGradientPanel(const QColor &colour, TGradientDirection direction, QWidget *parent)
    : QWidget(parent)
    , m_colour(colour)
    , m_direction(direction)
{
}

void TGradientPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_background = whiteToColourGradient(size(), m_colour, m_direction);
    layOut();
}

void TGradientPanel::paintEvent(QPaintEvent *)
{
    QPainter(this).drawImage(0, 0, m_background);
}
