#pragma once
// The first size of a tool window, made smaller where the screen is smaller, so that on a small
// screen the whole window with its buttons still shows; the layout's minimum size still holds.
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

inline void resizeWithinScreen(QWidget *window, const QSize &wanted)
{
    QSize room = wanted;
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // The window manager's title bar comes on top of the client area.
        const int titleBar = window->style()->pixelMetric(QStyle::PM_TitleBarHeight);
        room = wanted.boundedTo(screen->availableGeometry().size() - QSize(0, titleBar));
    }
    window->resize(room.expandedTo(window->minimumSizeHint()));
}
