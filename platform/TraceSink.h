#pragma once
// Diagnostic trace channels. Each channel is a Unix datagram socket named after the channel
// (lower-cased, as channel names ignore case) in one runtime folder: $ORVANE_TRACE_DIR when set,
// else $XDG_RUNTIME_DIR/vmr-debug, else /tmp/vmr-debug-<uid>. A viewer binds the socket
// (TTraceReader); writers send one datagram per text. When no viewer is bound a write costs one
// failed non-blocking send and nothing else; on busy paths a TTraceChannel spares even that.
//
// The writers use no Qt object and no lock, so they work from any thread and from start-up code
// that runs before the application object exists.
#include <QByteArray>
#include <QString>
#include <atomic>
#include <optional>

namespace TraceSink {

QString folder();
QString socketPath(const QString &channel);
// Sends bytes as one datagram to the channel's reader, if one is bound; false when no reader has
// the channel bound.
bool write(const QString &channel, const QByteArray &bytes);

} // namespace TraceSink

// A channel written on a busy path (message traffic): whether a reader has it bound is kept in a
// flag that is looked at again about once a second, and at once when a reader of this process
// binds or lets go, so a writer asks before building a text nobody would read. Asking costs no
// system call. Usable from any thread; meant to live as long as the program.
class TTraceChannel
{
public:
    explicit TTraceChannel(const QString &name);

    bool isListening();
    // A send that finds no reader clears the flag until the next look.
    void write(const QByteArray &bytes);

private:
    void look(qint64 now);

    const QString m_name;
    std::atomic<bool> m_listening {false};
    std::atomic<qint64> m_nextLook {0};
    std::atomic<unsigned> m_readerChangesSeen {0};
};

// Binds a channel and receives what is written to it. Only one reader can bind a channel; a
// socket left behind by a reader that died is replaced.
class TTraceReader
{
public:
    explicit TTraceReader(const QString &channel);
    ~TTraceReader();
    TTraceReader(const TTraceReader &) = delete;
    TTraceReader &operator=(const TTraceReader &) = delete;

    bool isBound() const { return m_socket >= 0; }
    // Why binding failed.
    QString errorString() const { return m_error; }
    // The next datagram, or nothing when none arrives within timeoutMs (-1 waits for ever).
    std::optional<QByteArray> receive(int timeoutMs);

private:
    QByteArray m_path;
    int m_socket = -1;
    QString m_error;
};
