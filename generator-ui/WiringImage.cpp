/*
 * Shows one wiring page on white: SetPicture stores the page, font and size, and each repaint
 * draws again from them.
 */
#include "generator-ui/WiringImage.h"

#include <QPaintEvent>
#include <QPainter>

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
    // An empty page of height 0; the width and the font stay as they were.
    SetPicture({}, QSize(width(), 0), m_font);
}

void TWiringImage::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setClipRect(event->rect());
    TWiring::PaintPage(painter, m_page, m_font);
}

void TWiringImage::mousePressEvent(QMouseEvent *event)
{
    // Any mouse button counts, and the handler is optional.
    if (OnClick)
        OnClick();
    QWidget::mousePressEvent(event);
}
