/*
 * Works out the main window's opening rectangle by moving its framed rectangle into the screen's
 * free area, or asks for a maximised window.
 */
#include "generator-ui/shell/OpeningPlace.h"

TOpeningPlace OpeningPlace(const QRect &available, const QRect &window, bool storedPlace,
    const QSize &minimum, const QMargins &frame)
{
    const QSize framedMinimum
        = minimum.grownBy(QMargins(frame.left(), frame.top(), frame.right(), frame.bottom()));
    if (framedMinimum.width() > available.width() || framedMinimum.height() > available.height())
        return {window, true};
    QRect framed = window.marginsAdded(frame);
    if (!storedPlace)
        framed.moveCenter(available.center());
    // On an area 1920 wide starting at 0, a frame 1000 wide at 1500 ends at 2499 and moves back to
    // 920.
    if (framed.right() > available.right())
        framed.moveRight(available.right());
    if (framed.bottom() > available.bottom())
        framed.moveBottom(available.bottom());
    if (framed.left() < available.left())
        framed.moveLeft(available.left());
    if (framed.top() < available.top())
        framed.moveTop(available.top());
    return {framed.marginsRemoved(frame), false};
}
