// Where the main window opens: its frame inside the screen's free area, or the whole screen where
// a window of the least size leaves no room for a frame.
#include "generator-ui/shell/OpeningPlace.h"

#include <gtest/gtest.h>

TEST(OpeningPlace, TheFrameOpensInsideTheFreeArea)
{
    const QSize least(800, 600);
    // Margins are left, top, right, bottom, so a window of 800 by 600 takes 802 by 625 with its
    // frame. Centred on 1280 by 800, the frame starts at (1280 - 802) / 2 = 239 and (800 - 625) /
    // 2 = 87; adding the left and top margins gives the inside at 240, 107.
    const QMargins frame(1, 20, 1, 5);
    const struct
    {
        const char *name;
        QRect available;
        // Without the frame, as is the placed rectangle. Pushed back from the far edges, its
        // corner is 1280 - 1 - 800 = 479 and 800 - 5 - 600 = 195.
        QRect window;
        // True keeps the window's own position as far as the area allows; false centres it.
        bool stored;
        QRect placed;
        bool maximised;
    } cases[] = {
        {"a first start is centred", {0, 0, 1280, 800}, {0, 0, 800, 600}, false,
            {240, 107, 800, 600}, false},
        {"centred in an area below a panel", {0, 30, 1280, 770}, {0, 0, 800, 600}, false,
            {240, 122, 800, 600}, false},
        {"a stored place inside stays", {0, 0, 1280, 800}, {100, 50, 900, 650}, true,
            {100, 50, 900, 650}, false},
        {"a title bar above the screen comes down", {0, 0, 1280, 800}, {300, 0, 800, 600}, true,
            {300, 20, 800, 600}, false},
        {"a place beyond the right and bottom edges comes back", {0, 0, 1280, 800},
            {900, 500, 800, 600}, true, {479, 195, 800, 600}, false},
        {"a window larger than the screen keeps its title bar in reach", {0, 0, 1024, 768},
            {-50, -50, 1100, 800}, true, {1, 20, 1100, 800}, false},
        {"a second screen's place stays there", {1280, 0, 1920, 1080}, {1500, 200, 800, 600}, true,
            {1500, 200, 800, 600}, false},
        {"no room for a frame at 800 by 600", {0, 0, 800, 600}, {0, 0, 800, 600}, false,
            {0, 0, 800, 600}, true},
        {"nor at 800 by 600 below a panel", {0, 24, 800, 576}, {30, 40, 800, 600}, true,
            {30, 40, 800, 600}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TOpeningPlace place = OpeningPlace(c.available, c.window, c.stored, least, frame);
        EXPECT_EQ(place.geometry, c.placed);
        EXPECT_EQ(place.maximised, c.maximised);
        // Maximised cases keep the rectangle they were given, which may reach outside the area, so
        // only the others must have their title bar within it.
        if (!place.maximised) {
            EXPECT_GE(place.geometry.marginsAdded(frame).top(), c.available.top());
        }
    }
}
