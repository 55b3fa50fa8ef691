#pragma once
// Acting on the top-level window of another process of ours: raising, restoring, hiding,
// showing or closing it.
//
// Windows let any process do this with a window handle taken from a shared block. Here a process
// that owns such a window publishes an id instead (its process id unless told otherwise) and
// listens on a local socket named after that id; a request names the id and the action, the
// owner performs it on its own window and confirms.
#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QWidget>

class QLocalServer;

class LocalWindowChannel : public QObject
{
public:
    enum Request : quint8 { Raise = 1, Restore, Hide, Show, Close };

    // Listens for requests on this window. A socket left by a dead process of the same id is
    // replaced.
    explicit LocalWindowChannel(QWidget *window,
        quint32 id = quint32(QCoreApplication::applicationPid()), QObject *parent = nullptr);
    ~LocalWindowChannel() override;

    quint32 id() const { return m_id; }
    bool isListening() const;

    // Asks the owner of id to act and waits (at most timeoutMs) for its confirmation; false when
    // nobody answers for that id. It blocks its thread: call it before the caller's own window
    // shows, or from a worker thread.
    static bool request(quint32 id, Request action, int timeoutMs = 2000);
    static QString serverName(quint32 id);

private:
    void serve();
    void perform(Request action);

    QPointer<QWidget> m_window;
    quint32 m_id;
    QLocalServer *m_server;
};
