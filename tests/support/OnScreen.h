#pragma once
// Tests of what a user sees on an X display under a window manager, where Qt draws with no
// desktop theme: the test runs again in a process of its own on an Xvfb display with openbox, and
// reads back the display's own pixels.
//
//     TEST(Some, Test)
//     {
//         if (!OnScreen::inside())
//             return OnScreen::runCurrentTest();
//         ... windows shown and looked at ...
//     }
#include <QImage>
#include <QSize>
#include <QStringList>

#include <optional>

class QScrollBar;
class QWidget;

namespace OnScreen {

// True in the process that runs on the display.
bool inside();

// Runs the current test again on a display of that size with openbox; the test fails with that
// run's output when it fails there. Without Xvfb or openbox it is skipped (on CI it fails).
void runCurrentTest(const QSize &screen = QSize(1280, 800));

// Shows the window and waits until the display shows it; false when it never did.
bool showAndWait(QWidget *window);

// The widget as the display shows it now.
QImage grab(QWidget *widget);

// Whether the display shows the widget's window now (the X server's map state, which xwininfo
// reads): a widget Qt takes for visible may never have been drawn.
bool drawn(QWidget *window);

// Runs xdotool on the display, as a user's keys and mouse; false when it failed.
bool xdotool(const QStringList &arguments);

// Where the display shows the scroll bar's thumb, from 0 (at the start of its track) to 1 (at the
// end): the thumb is the dark part of the track, as users read a scroll bar. None when no part of
// the track stands out.
std::optional<double> thumbPosition(QScrollBar *bar);

// Where the thumb ought to be for the bar's value, on the same scale.
double valuePosition(const QScrollBar *bar);

} // namespace OnScreen
