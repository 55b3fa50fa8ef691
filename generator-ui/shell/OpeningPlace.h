#pragma once
// Where the main window opens: with its frame inside the free area of the screen it opens on.
#include <QMargins>
#include <QRect>
#include <QSize>

struct TOpeningPlace
{
    // The window without its frame.
    QRect geometry;
    bool maximised = false;
};

// The window (without its frame) as the settings left it, on a screen whose free area is
// available, with a frame of that size around it. Without a stored place the frame is centred;
// a stored place is moved inside, the frame's top left corner last so that the title bar stays
// in reach. Where a window of the minimum size leaves no room for its frame, the window opens
// maximised.
TOpeningPlace OpeningPlace(const QRect &available, const QRect &window, bool storedPlace,
    const QSize &minimum, const QMargins &frame);
