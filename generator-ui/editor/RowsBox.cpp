/*
 * Works out the size of a scrolling box of rows and the shift that centres the rows in it, from
 * the extents the caller passes and the primary screen's free area.
 */
#include "generator-ui/editor/RowsBox.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

TRowsBoxSize FitRowsBox(
    QScrollArea &box, const QList<QWidget *> &controls, int width, int height, int fixedHeight)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const int barWidth = box.verticalScrollBar()->sizeHint().width();
    const bool wide = width + barWidth > screen.width();
    box.setHorizontalScrollBarPolicy(wide ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    const int below = fixedHeight + (wide ? box.horizontalScrollBar()->sizeHint().height() : 0);
    int scrollHeight = height;
    const int maximumHeight = screen.height() - screen.height() / 20;
    if (scrollHeight + below > maximumHeight) {
        const int room = maximumHeight - below;
        int cut = 0;
        // With room for 500 pixels, a row at y 480 and 24 high has its middle at 494 and ends the
        // box there; without such a row the box takes all the room.
        for (const QWidget *control : controls) {
            const int middle = control->y() + control->height() / 2 + 2;
            if (middle < room)
                cut = std::max(cut, middle);
        }
        scrollHeight = cut > 0 ? cut : room;
    }
    const int bar = scrollHeight < height ? barWidth : 0;
    return {std::min(width + bar, screen.width()), scrollHeight + below, bar};
}

int CentringShift(int boxWidth, int left, int right, int margin)
{
    // A box 400 wide with rows from 20 to 320 gives 50 - 20 = 30.
    return std::max((boxWidth - (right - left)) / 2, margin) - left;
}
