#pragma once
// While the user-interface thread waits for long work (a precompiler run, a file read on a worker
// thread) and runs its events meanwhile, what the user does to the windows is dropped and every
// window refuses to close: whoever waits must not see its program changed, saved or closed under
// it, nor the command that waits run again. Painting, timers and everything else go on.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>

class TInputBlocker : public QObject
{
public:
    TInputBlocker() { Resume(); }
    ~TInputBlocker() override { Pause(); }
    TInputBlocker(const TInputBlocker &) = delete;
    TInputBlocker &operator=(const TInputBlocker &) = delete;

    // A question to the user needs the input.
    void Pause() { QCoreApplication::instance()->removeEventFilter(this); }
    void Resume() { QCoreApplication::instance()->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Close:
            event->ignore();
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        default:
            return false;
        }
    }
};
