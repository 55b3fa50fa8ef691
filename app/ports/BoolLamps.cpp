/*
 * Paints round icons with an off-centre highlight and hands them out by Kind.
 */
#include "app/ports/BoolLamps.h"

#include <QPainter>
#include <QPixmap>
#include <QRadialGradient>

namespace BoolLamps {

namespace {

QIcon paint(const QColor &colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QRadialGradient glow(QPointF(6, 6), 9);
    glow.setColorAt(0, colour.lighter(160));
    glow.setColorAt(1, colour);
    painter.setBrush(glow);
    painter.setPen(QPen(colour.darker(170), 1));
    painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    return QIcon(pixmap);
}

} // namespace

QIcon lamp(Kind kind)
{
    // The order must match Kind, whose value is the index. Painting waits for the first call
    // because a QPixmap needs the application object to exist.
    static const QIcon lamps[]
        = {paint(QColor(150, 150, 150)), paint(QColor(40, 230, 40)), paint(QColor(0, 90, 0))};
    return lamps[kind];
}

} // namespace BoolLamps
