#pragma once
// The bottom bar of the main window: Help, Previous, Next and Finish on a gradient from white at
// the left to the panel colour, Finish 15 pixels from the right edge and each other button 8
// pixels left of the one to its right.
#include <QImage>
#include <QWidget>

class QPushButton;

class TWizardBar : public QWidget
{
public:
    TWizardBar(const QColor &colour, QWidget *parent);

    QPushButton *BtnHelp;
    QPushButton *BtnPrevious;
    QPushButton *BtnNext;
    QPushButton *BtnFinish;

    static constexpr int finishMargin = 15;
    static constexpr int buttonGap = 8;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layOut();

    QColor m_colour;
    QImage m_background;
};
