// The client transport against a loopback echo server, next to a bare blocking socket doing the
// same exchange with the same bytes in the same run.
//
// Round trip: a request goes proxy -> router -> socket thread -> server and its echo comes back
// through the socket thread, the posted event and the router to the proxy's handler. Reported:
// median and p99 in microseconds. Pipelined: a burst of messages in one direction, then one
// acknowledgement; reported as messages and bytes per second. The bare side batches as the
// transport does (gathered writes of many frames, reads of large chunks), so it is a real floor.
// Idle: wake-ups per second of this process while one connection with heartbeat and watchdog
// sits idle.
#include "messaging/proxies/VmrProxy.h"
#include "messaging/transport/SockConnection.h"
#include "messaging/transport/VmrMsgRouter.h"

#include "Summary.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The clients below and EchoServer::serve agree on these type numbers. serve answers echoType,
// burstEndType and sendBurstType; burstType has no branch there, so such frames are read and
// dropped.
constexpr quint32 echoType = 300;
constexpr quint32 burstType = 301;
constexpr quint32 burstEndType = 302;
constexpr quint32 burstAckType = 303;
constexpr quint32 sendBurstType = 304; // body: count, size
constexpr quint32 burstItemType = 305;

// recv hands over what has arrived, which may be less than asked for, hence the loop. False means
// the peer closed or the read failed, with the buffer filled in part.
bool readAll(int s, char *buffer, size_t size)
{
    for (size_t done = 0; done < size;) {
        const ssize_t got = ::recv(s, buffer + done, size - done, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += size_t(got);
    }
    return true;
}

bool writeAll(int s, const char *buffer, size_t size)
{
    for (size_t done = 0; done < size;) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; without it SIGPIPE
        // would by default end the process.
        const ssize_t sent = ::send(s, buffer + done, size - done, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        done += size_t(sent);
    }
    return true;
}

// Builds one wire frame of three big-endian words and the body. The length word counts what
// follows it, that is session, type and body, but not itself: a 16-byte body gives 24, and the
// frame is 28 bytes long.
QByteArray frame(quint32 session, quint32 type, const QByteArray &body)
{
    QByteArray bytes(12, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(body.size()) + 8, bytes.data());
    qToBigEndian<quint32>(session, bytes.data() + 4);
    qToBigEndian<quint32>(type, bytes.data() + 8);
    return bytes + body;
}

// Frames as they arrive, cut from chunks of up to 256 KB; a frame's body stays in the chunk.
class FrameStream
{
public:
    explicit FrameStream(int s)
        : s(s)
        , buffer(chunk, Qt::Uninitialized)
    {
    }

    // body points into the stream's buffer, so a view holds until the next fill(), which moves the
    // unread bytes and may reallocate them.
    struct View
    {
        quint32 session;
        quint32 type;
        const char *body;
        qsizetype size;
    };

    // The next complete frame already read, without reading more.
    bool next(View &frame)
    {
        if (end - start < 12)
            return false;
        const char *header = buffer.constData() + start;
        const qsizetype size = qsizetype(qFromBigEndian<quint32>(header)) - 8;
        // start has not moved yet, so an incomplete frame is looked at again from its header after
        // the next fill().
        if (end - start < 12 + size)
            return false;
        frame = {qFromBigEndian<quint32>(header + 4), qFromBigEndian<quint32>(header + 8),
            header + 12, size};
        start += 12 + size;
        return true;
    }

    // One read of what the socket has; false when the connection ended.
    bool fill()
    {
        // Moving the unread tail to the front keeps consumed frames from piling up in the buffer.
        // std::copy may overlap here because the destination lies before the source.
        if (start > 0) {
            std::copy(buffer.constData() + start, buffer.constData() + end, buffer.data());
            end -= start;
            start = 0;
        }
        // Leaves room for a full chunk behind the unread bytes. With 100 bytes left over, the
        // buffer grows to 256 KB plus 100 bytes; a frame longer than a chunk makes it grow further
        // until the frame fits.
        if (buffer.size() - end < chunk)
            buffer.resize(end + chunk);
        ssize_t got;
        do
            got = ::recv(s, buffer.data() + end, size_t(buffer.size() - end), 0);
        while (got < 0 && errno == EINTR);
        if (got <= 0)
            return false;
        end += got;
        return true;
    }

private:
    static constexpr qsizetype chunk = 256 * 1024;
    int s;
    QByteArray buffer;
    // The unread bytes are [start, end): next() advances start, fill() shifts them to the front
    // and appends behind them.
    qsizetype start = 0;
    qsizetype end = 0;
};

// Sends count copies of one frame with gathered writes, as many frames per call as allowed.
bool writeRepeated(int s, const QByteArray &one, int count)
{
    constexpr int perCall = 1024;
    std::vector<iovec> parts(
        perCall, iovec {const_cast<char *>(one.constData()), size_t(one.size())});
    while (count > 0) {
        const int frames = std::min(count, perCall);
        const ssize_t sent = ::writev(s, parts.data(), frames);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        // writev may stop inside a frame. With frames of 28 bytes and 100 sent, whole is 3 and
        // partial is 16: writeAll sends the other 12 bytes, and count drops by 4, so the next
        // writev starts on a frame boundary. one must not be empty, as its size is the divisor.
        const qsizetype whole = sent / one.size();
        const qsizetype partial = sent % one.size();
        count -= int(whole);
        if (partial > 0) {
            if (!writeAll(s, one.constData() + partial, size_t(one.size() - partial)))
                return false;
            --count;
        }
    }
    return true;
}

// The downward burst of count frames of size bytes, built once per shape.
const QByteArray &burstBytes(quint32 count, quint32 size)
{
    // Connections are served on threads of their own, and two may ask for the same shape at once.
    // A std::map does not move its entries when others are added, so the returned reference may be
    // read after the lock is released.
    static std::mutex lock;
    static std::map<std::pair<quint32, quint32>, QByteArray> built;
    std::lock_guard guard(lock);
    QByteArray &bytes = built[{count, size}];
    if (bytes.isEmpty()) {
        const QByteArray one = frame(1, burstItemType, QByteArray(size, 'b'));
        bytes.reserve(one.size() * count);
        for (quint32 i = 0; i < count; ++i)
            bytes += one;
    }
    return bytes;
}

// Echoes requests, swallows bursts and acknowledges their end, sends bursts on request. It reads
// in large chunks and answers what one chunk asked for in one write.
class EchoServer
{
public:
    EchoServer()
    {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // The port stays 0 in the zeroed address, which lets the kernel choose a free one at bind;
        // getsockname then tells which, and port keeps it for the clients.
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(listener, 8);
        socklen_t length = sizeof address;
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
        port = ntohs(address.sin_port);
        acceptor = std::thread([this] {
            for (;;) {
                const int s = ::accept(listener, nullptr, nullptr);
                if (s < 0)
                    return;
                const int on = 1;
                ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                // The thread gets the descriptor by value and serve is static, so a detached
                // connection does not refer to the server object; it ends when its client
                // disconnects.
                std::thread([s] { serve(s); }).detach();
            }
        });
    }
    // shutdown wakes the acceptor out of its blocking accept, whose failure ends the loop; on
    // Linux close alone would leave it there, and join would not return.
    ~EchoServer()
    {
        ::shutdown(listener, SHUT_RDWR);
        ::close(listener);
        acceptor.join();
    }

    quint16 port = 0;

private:
    // Reads a chunk, handles the complete frames in it and sends the collected answers in one
    // write, until the peer closes or a write fails. It owns s and closes it on the way out.
    static void serve(int s)
    {
        FrameStream in(s);
        QByteArray out;
        const auto flush = [&] {
            const bool ok = writeAll(s, out.constData(), size_t(out.size()));
            out.clear();
            return ok;
        };
        bool ok = true;
        while (ok && in.fill()) {
            FrameStream::View f;
            while (ok && in.next(f)) {
                if (f.type == echoType) {
                    // fromRawData only wraps the body's bytes in the chunk; frame() copies them
                    // into out before the next fill() can move them.
                    out += frame(f.session, f.type, QByteArray::fromRawData(f.body, f.size));
                } else if (f.type == burstEndType) {
                    out += frame(f.session, burstAckType, {});
                } else if (f.type == sendBurstType) {
                    const QByteArray &burst = burstBytes(
                        qFromBigEndian<quint32>(f.body), qFromBigEndian<quint32>(f.body + 4));
                    // flush() first keeps the answers in the order of their requests. The burst
                    // goes straight from the cached array, so its 280,000 bytes (10,000 frames
                    // with 16-byte bodies) are not copied through out.
                    ok = flush() && writeAll(s, burst.constData(), size_t(burst.size()));
                }
            }
            ok = ok && flush();
        }
        ::close(s);
    }

    int listener = -1;
    std::thread acceptor;
};

// Started by the first client that asks for the port, then shared by the benchmarks for the rest
// of the run.
EchoServer &server()
{
    static EchoServer instance;
    return instance;
}

class CountingProxy : public TVmrProxy
{
public:
    // The base class sees the message first; what it does not take is counted, whatever its type.
    bool HandleVmrMsg(TVmrMsg *msg) override
    {
        if (TVmrProxy::HandleVmrMsg(msg))
            return true;
        ++received;
        return true;
    }
    void MessageRejectedNotification(quint32, const QString &, TVmrMsg *) override { }
    void SessionClosedNotification(quint32, const QString &) override { }
    void QuerySvrResp(const QString &, const QString &) override { }
    int received = 0;
};

// A proxy on a router over the transport, connected to the echo server.
struct Client
{
    explicit Client(bool watchdog = false)
    {
        router.SetConnection(
            new TSockConnection(QStringLiteral("127.0.0.1"), server().port, watchdog));
        proxy.openSession(&router);
        while (!router.Connected())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    ~Client() { proxy.closeSession(); }

    void send(quint32 type, const QByteArray &body)
    {
        TVmrMsg *msg = TVmrMsg::createMsg(type);
        msg->appendRaw(body);
        proxy.sendMsg(msg);
    }
    // count is a total since the client was made, not a number of further messages, so callers add
    // to received. The handler that raises it runs inside processEvents.
    void waitFor(int count)
    {
        while (proxy.received < count)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    // Declared before proxy, so it is destroyed after it: the proxy was given the router's
    // address.
    TVmrMsgRouter router;
    CountingProxy proxy;
};

struct BareClient
{
    BareClient()
    {
        s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(server().port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(s, reinterpret_cast<sockaddr *>(&address), sizeof address);
        const int on = 1;
        ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    ~BareClient() { ::close(s); }
    int s;
};

// Sorts the samples in place and picks by index: of 5000, the median is entry 2500 and the p99
// entry 4950.
void reportLatency(benchmark::State &state, std::vector<double> &micros)
{
    if (micros.empty())
        return;
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    state.SetItemsProcessed(qint64(micros.size()));
}

double microsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

void BM_RoundTripTransport(benchmark::State &state)
{
    Client client;
    const QByteArray body(state.range(0), 'r');
    std::vector<double> micros;
    for (auto _ : state) {
        const auto start = Clock::now();
        client.send(echoType, body);
        client.waitFor(client.proxy.received + 1);
        micros.push_back(microsSince(start));
    }
    reportLatency(state, micros);
}

void BM_RoundTripBareSocket(benchmark::State &state)
{
    BareClient client;
    const QByteArray request = frame(1, echoType, QByteArray(state.range(0), 'r'));
    // The echo repeats session, type and body, so the answer is exactly as long as the request and
    // needs no parsing.
    QByteArray answer(request.size(), Qt::Uninitialized);
    std::vector<double> micros;
    for (auto _ : state) {
        const auto start = Clock::now();
        writeAll(client.s, request.constData(), size_t(request.size()));
        readAll(client.s, answer.data(), size_t(answer.size()));
        micros.push_back(microsSince(start));
    }
    reportLatency(state, micros);
}

constexpr int burst = 10000;

// Twelve header bytes are added per message: 10,000 bodies of 16 bytes count as 280,000 bytes an
// iteration. The end marker and its acknowledgement are left out.
void reportBurst(benchmark::State &state, qint64 bodySize)
{
    state.SetItemsProcessed(state.iterations() * burst);
    state.SetBytesProcessed(state.iterations() * burst * (bodySize + 12));
}

void BM_PipelinedUpTransport(benchmark::State &state)
{
    Client client;
    const QByteArray body(state.range(0), 'u');
    for (auto _ : state) {
        // Nothing is awaited between the sends. The server answers none of these frames, and since
        // TCP keeps order, the acknowledgement of the end marker shows that the whole burst was
        // read.
        for (int i = 0; i < burst; ++i)
            client.send(burstType, body);
        client.send(burstEndType, {});
        client.waitFor(client.proxy.received + 1);
    }
    reportBurst(state, state.range(0));
}

void BM_PipelinedUpBareSocket(benchmark::State &state)
{
    BareClient client;
    const QByteArray one = frame(1, burstType, QByteArray(state.range(0), 'u'));
    const QByteArray end = frame(1, burstEndType, {});
    FrameStream in(client.s);
    FrameStream::View ack;
    for (auto _ : state) {
        writeRepeated(client.s, one, burst);
        writeAll(client.s, end.constData(), size_t(end.size()));
        while (!in.next(ack))
            in.fill();
    }
    reportBurst(state, state.range(0));
}

QByteArray burstRequest(qint64 size)
{
    QByteArray body(8, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(burst), body.data());
    qToBigEndian<quint32>(quint32(size), body.data() + 4);
    return body;
}

void BM_PipelinedDownTransport(benchmark::State &state)
{
    Client client;
    // Once untimed, so that the server's burst is built before the clock runs.
    client.send(sendBurstType, burstRequest(state.range(0)));
    client.waitFor(burst);
    for (auto _ : state) {
        // Taken before the request goes out, so the target is one full burst further on: from
        // 10,000 to 20,000 in the first timed pass.
        const int before = client.proxy.received;
        client.send(sendBurstType, burstRequest(state.range(0)));
        client.waitFor(before + burst);
    }
    reportBurst(state, state.range(0));
}

void BM_PipelinedDownBareSocket(benchmark::State &state)
{
    BareClient client;
    const QByteArray request = frame(1, sendBurstType, burstRequest(state.range(0)));
    FrameStream in(client.s);
    // One read of up to 256 KB can hold some 9,362 frames of 28 bytes, so fill() runs only when
    // next() finds no complete one.
    const auto receiveBurst = [&] {
        writeAll(client.s, request.constData(), size_t(request.size()));
        FrameStream::View f;
        for (int i = 0; i < burst; ++i) {
            while (!in.next(f))
                in.fill();
        }
    };
    receiveBurst();
    for (auto _ : state)
        receiveBurst();
    reportBurst(state, state.range(0));
}

// Voluntary context switches of all threads of this process: each is one sleep ended by a wake.
qint64 processWakeups()
{
    qint64 total = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    // The kernel lists one directory per living thread. The echo server's threads are in this
    // process too, so they count as well.
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task) + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n')) {
            // Matching from the start of the line keeps out nonvoluntary_ctxt_switches, which
            // contains the same words.
            if (line.startsWith("voluntary_ctxt_switches:"))
                total += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
    }
    return total;
}

void BM_IdleConnectionWakeups(benchmark::State &state)
{
    Client client(true);
    constexpr int idleMs = 3000;
    qint64 wakeups = 0;
    for (auto _ : state) {
        const qint64 before = processWakeups();
        QEventLoop idle;
        QTimer::singleShot(idleMs, &idle, &QEventLoop::quit);
        idle.exec();
        wakeups += processWakeups() - before;
    }
    state.counters["wakeups_per_s"]
        = double(wakeups) * 1000.0 / (double(idleMs) * double(state.iterations()));
}

void summarize(const TBenchFigures &figures)
{
    printSummary("Round trip 16 B, median", figures.get("BM_RoundTripTransport/16", "median_us"),
        figures.get("BM_RoundTripBareSocket/16", "median_us"), "us", "ratio <= 1.5");
    for (const char *direction : {"Up", "Down"}) {
        const std::string name = std::string("BM_Pipelined") + direction;
        printSummary(std::string("Pipelined ") + direction + " 16 B",
            figures.get(name + "Transport/16", "items_per_second"),
            figures.get(name + "BareSocket/16", "items_per_second"), "msg/s",
            ">= 500k msg/s and ratio >= 1");
    }
    printSummary("Idle connection, process wake-ups",
        figures.get("BM_IdleConnectionWakeups", "wakeups_per_s"),
        std::numeric_limits<double>::quiet_NaN(), "/s", "<= 3/s");
}

} // namespace

// Real time is reported because much of the work happens on the socket and server threads, which
// this thread's CPU time would miss. Fixed iterations give both sides 5000 samples for their
// percentiles.
BENCHMARK(BM_RoundTripTransport)
    ->Arg(16)
    ->Arg(4096)
    ->Iterations(5000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_RoundTripBareSocket)
    ->Arg(16)
    ->Arg(4096)
    ->Iterations(5000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_PipelinedUpTransport)
    ->Arg(16)
    ->Arg(4096)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PipelinedUpBareSocket)
    ->Arg(16)
    ->Arg(4096)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PipelinedDownTransport)
    ->Arg(16)
    ->Arg(4096)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PipelinedDownBareSocket)
    ->Arg(16)
    ->Arg(4096)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_IdleConnectionWakeups)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return runWithSummary(argc, argv, summarize);
}
