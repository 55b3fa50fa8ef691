#pragma once
// Answers a modal window from inside its own event loop: once the window is shown, the action
// runs on it, once. Tests arm it before the call that shows the window.
#include <QTimer>
#include <QWidget>

#include <functional>

class WhenShown
{
public:
    WhenShown(std::function<QWidget *()> window, std::function<void(QWidget *)> action)
        : m_window(std::move(window))
        , m_action(std::move(action))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget *shown = m_window();
            if (!shown || !shown->isVisible())
                return;
            m_timer.stop();
            m_shown = true;
            m_action(shown);
        });
        m_timer.start(5);
    }
    // Also for a window that is there from the start.
    WhenShown(QWidget *window, std::function<void(QWidget *)> action)
        : WhenShown([window] { return window; }, std::move(action))
    {
    }

    bool Shown() const { return m_shown; }

private:
    std::function<QWidget *()> m_window;
    std::function<void(QWidget *)> m_action;
    QTimer m_timer;
    bool m_shown = false;
};
