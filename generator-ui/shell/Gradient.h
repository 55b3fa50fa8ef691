#pragma once
// The painted backgrounds of the main window: per colour channel from white at the top (or the
// left) to the panel colour, value = white - (white - panel) * position / length, rounded.
#include <QColor>
#include <QImage>
#include <QWidget>

enum class TGradientDirection { Vertical, Horizontal };

QImage whiteToColourGradient(const QSize &size, const QColor &colour, TGradientDirection direction);

// A panel on such a gradient, painted anew for each size; it lays its children out then.
class TGradientPanel : public QWidget
{
public:
    TGradientPanel(const QColor &colour, TGradientDirection direction, QWidget *parent);

protected:
    virtual void layOut() { }
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QColor m_colour;
    TGradientDirection m_direction;
    QImage m_background;
};
