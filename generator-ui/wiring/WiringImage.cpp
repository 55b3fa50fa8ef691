/*
 * Keeps one laid-out page with its font and repaints from them on demand. Setting a picture also
 * resizes the widget, which is how its extent follows the page.
 */
#include "generator-ui/wiring/WiringImage.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyle>

TWiringImage::TWiringImage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("WiringImage"));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
}

void TWiringImage::SetPicture(const TWiringPage &page, const QSize &size, const QFont &font)
{
    m_page = page;
    m_font = font;
    resize(size);
    update();
}

void TWiringImage::Clear()
{
    // An empty page at zero height; the width and font stay as they were.
    SetPicture({}, QSize(width(), 0), m_font);
}

int TWiringImage::AvailableWidth(int pictureHeight) const
{
    const QWidget *viewport = parentWidget();
    if (!viewport)
        return width();
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // A 900 high picture in a 600 high viewport 500 wide, with a 16 wide scroll bar, leaves 484.
    return viewport->width() - (pictureHeight > viewport->height() ? scrollBar : 0);
}

void TWiringImage::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setClipRect(event->rect());
    TWiring::PaintPage(painter, m_page, m_font);
}

void TWiringImage::mousePressEvent(QMouseEvent *event)
{
    if (OnClick)
        OnClick();
    QWidget::mousePressEvent(event);
}
