#pragma once
// What the libraries that talk to the user need of the program: a user interface to show their
// boxes in, and the window that owns them.
class QWidget;

namespace interp {

// Raises the run-time error of a program without a user interface (a command-line run), where
// no box can be shown.
void RequireUserInterface();
// The window the user works in, which owns the boxes; none when no window is active.
QWidget *ActiveWindow();

} // namespace interp
