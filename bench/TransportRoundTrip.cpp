// The client transport against a loopback echo server, next to a bare blocking socket doing the
// same exchange with the same bytes in the same run.
//
// Round trip: a request goes proxy -> router -> socket thread -> server and its echo comes back
// through the socket thread, the posted event and the router to the proxy's handler. Reported:
// median and p99 in microseconds. Pipelined: a burst of messages in one direction, then one
// acknowledgement; reported as messages and bytes per second.
#include "messaging/proxies/VmrProxy.h"
#include "messaging/transport/SockConnection.h"
#include "messaging/transport/VmrMsgRouter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QtEndian>
#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr quint32 echoType = 300;
constexpr quint32 burstType = 301;
constexpr quint32 burstEndType = 302;
constexpr quint32 burstAckType = 303;
constexpr quint32 sendBurstType = 304; // body: count, size
constexpr quint32 burstItemType = 305;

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
        const ssize_t sent = ::send(s, buffer + done, size - done, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        done += size_t(sent);
    }
    return true;
}

QByteArray frame(quint32 session, quint32 type, const QByteArray &body)
{
    QByteArray bytes(12, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(body.size()) + 8, bytes.data());
    qToBigEndian<quint32>(session, bytes.data() + 4);
    qToBigEndian<quint32>(type, bytes.data() + 8);
    return bytes + body;
}

struct Frame
{
    quint32 session = 0;
    quint32 type = 0;
    QByteArray body;
};

bool readFrame(int s, Frame &f)
{
    char header[12];
    if (!readAll(s, header, 12))
        return false;
    const quint32 length = qFromBigEndian<quint32>(header);
    f.session = qFromBigEndian<quint32>(header + 4);
    f.type = qFromBigEndian<quint32>(header + 8);
    f.body.resize(qsizetype(length) - 8);
    return readAll(s, f.body.data(), size_t(f.body.size()));
}

// Echoes requests, swallows bursts and acknowledges their end, sends bursts on request.
class EchoServer
{
public:
    EchoServer()
    {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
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
                std::thread([s] { serve(s); }).detach();
            }
        });
    }
    ~EchoServer()
    {
        ::shutdown(listener, SHUT_RDWR);
        ::close(listener);
        acceptor.join();
    }

    quint16 port = 0;

private:
    static void serve(int s)
    {
        Frame f;
        while (readFrame(s, f)) {
            bool ok = true;
            if (f.type == echoType) {
                ok = writeAll(
                    s, frame(f.session, f.type, f.body).constData(), size_t(f.body.size()) + 12);
            } else if (f.type == burstEndType) {
                const QByteArray ack = frame(f.session, burstAckType, {});
                ok = writeAll(s, ack.constData(), size_t(ack.size()));
            } else if (f.type == sendBurstType) {
                const quint32 count = qFromBigEndian<quint32>(f.body.constData());
                const quint32 size = qFromBigEndian<quint32>(f.body.constData() + 4);
                const QByteArray one = frame(f.session, burstItemType, QByteArray(size, 'b'));
                QByteArray all;
                for (quint32 i = 0; i < count; ++i)
                    all += one;
                ok = writeAll(s, all.constData(), size_t(all.size()));
            }
            if (!ok)
                break;
        }
        ::close(s);
    }

    int listener = -1;
    std::thread acceptor;
};

EchoServer &server()
{
    static EchoServer instance;
    return instance;
}

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "bench_TransportRoundTrip";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

class CountingProxy : public TVmrProxy
{
public:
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
    Client()
    {
        ensureApplication();
        router.SetConnection(
            new TSockConnection(QStringLiteral("127.0.0.1"), server().port, false));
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
    void waitFor(int count)
    {
        while (proxy.received < count)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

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
    Frame ack;
    for (auto _ : state) {
        // One write per message, as the transport's callers hand them over one by one.
        for (int i = 0; i < burst; ++i)
            writeAll(client.s, one.constData(), size_t(one.size()));
        writeAll(client.s, end.constData(), size_t(end.size()));
        readFrame(client.s, ack);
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
    for (auto _ : state) {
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
    Frame f;
    for (auto _ : state) {
        writeAll(client.s, request.constData(), size_t(request.size()));
        for (int i = 0; i < burst; ++i)
            readFrame(client.s, f);
    }
    reportBurst(state, state.range(0));
}

} // namespace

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
