#pragma once
// How a dialog of attribute rows (the sensor editor, the attribute options dialog) fits its
// scroll box on the screen. The box ends just past the middle of the last row it can show, so
// that the cut row tells the user there is more; a box that scrolls gives its bar room beside the
// rows; rows wider than the screen (a long caption, option or unit) scroll sideways.
#include <QList>

class QScrollArea;
class QWidget;

struct TRowsBoxSize
{
    int clientWidth = 0;
    int clientHeight = 0;
    // The width of the vertical bar beside the rows; 0 when they fit.
    int verticalBar = 0;
};

// Sets the box's sideways bar and gives the dialog's client size for rows of that extent
// (margins included) with a fixed height of other panels below the box.
TRowsBoxSize FitRowsBox(
    QScrollArea &box, const QList<QWidget *> &controls, int width, int height, int fixedHeight);
// The distance that centres the rows between left and right in a box of that width; rows wider
// than the box start at the margin rather than off its left edge.
int CentringShift(int boxWidth, int left, int right, int margin);
