/*
 * Lets another process act on a window through a local socket named after an id. The sender's
 * request connects and writes the action as one byte; serve, on the window's side, has perform
 * carry it out and writes one byte back, for which request waits. Serving is driven by signals, so
 * the answer depends on the event loop running there.
 */
#include "platform/LocalWindowChannel.h"

#include <QLocalServer>
#include <QLocalSocket>

namespace {

constexpr char confirmation = 1;

} // namespace

LocalWindowChannel::LocalWindowChannel(QWidget *window, quint32 id, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_id(id)
    , m_server(new QLocalServer(this))
{
    // Only a process with our id can have left this name behind, and it is gone.
    QLocalServer::removeServer(serverName(id));
    // Limits connections to the same user; it has to be set before listen, which applies it.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->listen(serverName(id));
    connect(m_server, &QLocalServer::newConnection, this, &LocalWindowChannel::serve);
}

LocalWindowChannel::~LocalWindowChannel() = default;

QString LocalWindowChannel::serverName(quint32 id)
{
    return QStringLiteral("orvane-window-%1").arg(id);
}

bool LocalWindowChannel::isListening() const
{
    return m_server->isListening();
}

void LocalWindowChannel::serve()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            const QByteArray requests = socket->readAll();
            // Several requests can arrive in one read, so each byte is answered on its own, even
            // when perform finds no window or no matching action.
            for (const char action : requests) {
                perform(Request(quint8(action)));
                socket->write(&confirmation, 1);
            }
        });
    }
}

void LocalWindowChannel::perform(Request action)
{
    QWidget *window = m_window;
    if (!window)
        return;
    switch (action) {
    case Restore:
        if (window->isMinimized())
            window->showNormal();
        [[fallthrough]];
    case Raise:
        window->show();
        window->raise();
        window->activateWindow();
        break;
    case Hide:
        window->hide();
        break;
    case Show:
        window->show();
        break;
    case Close:
        window->close();
        break;
    }
}

// Blocks the caller. The timeout applies to each of the three waits in turn, so 500 can take about
// 1500 milliseconds in all.
bool LocalWindowChannel::request(quint32 id, Request action, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName(id));
    if (!socket.waitForConnected(timeoutMs))
        return false;
    const char byte = char(action);
    socket.write(&byte, 1);
    if (!socket.waitForBytesWritten(timeoutMs) || !socket.waitForReadyRead(timeoutMs))
        return false;
    return socket.read(1) == QByteArray(1, confirmation);
}
