#pragma once
// The wiring page's picture: paints a laid-out wiring view at the size the view asks for. Only
// the band the scroll box shows is painted, so a long view needs no picture memory of its size.
#include "generator-ui/wiring/Wiring.h"

#include <QWidget>

class TWiringImage : public QWidget
{
    Q_OBJECT
public:
    explicit TWiringImage(QWidget *parent = nullptr);

    void SetPicture(const TWiringPage &page, const QSize &size, const QFont &font);
    void Clear();
    // The width the scroll box shows of a picture of that height, so that a picture as wide
    // needs no horizontal scroll bar.
    int AvailableWidth(int pictureHeight) const;
    const TWiringPage &Picture() const { return m_page; }

    // The page's scroll box takes the focus on a click.
    std::function<void()> OnClick;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    TWiringPage m_page;
    QFont m_font;
};
