// Query-server round trips through the stand-in communication server, loaded as the host loads
// it: from the program's own client (a proxy on a router over the transport) and from a bare
// blocking socket, next to a bare socket ping-pong of the same frame sizes in the same run. Each
// reports round trips per second (items_per_second) and the median latency in microseconds.
#include "messaging/proxies/VmrProxy.h"
#include "messaging/transport/SockConnection.h"
#include "messaging/transport/VmrMsgRouter.h"
#include "messaging/wire/VmrStream.h"

#include "Loopback.h"
#include "Summary.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <chrono>
#include <dlfcn.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

bool readExactly(int s, char *buffer, size_t size)
{
    for (size_t done = 0; done < size;) {
        const ssize_t got = recv(s, buffer + done, size - done, 0);
        if (got <= 0)
            return false;
        done += size_t(got);
    }
    return true;
}

// Reads one frame; false when the connection ended.
bool readFrame(int s, QByteArray &frame)
{
    frame.resize(12);
    if (!readExactly(s, frame.data(), 12))
        return false;
    TVmrStream header(frame);
    const quint32 bodySize = header.readUInt4() - 8;
    frame.resize(12 + qsizetype(bodySize));
    return readExactly(s, frame.data() + 12, bodySize);
}

QByteArray queryServerFrame()
{
    TVmrStream frame;
    frame.appendUInt4(8);
    frame.appendUInt4(1);
    frame.appendUInt4(5);
    return frame.data();
}

double microsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
        .count();
}

void reportRoundTrips(benchmark::State &state, const std::vector<double> &latencies)
{
    state.SetItemsProcessed(state.iterations());
    if (!latencies.empty())
        state.counters["median_us"] = median(latencies);
}

// Times each round trip of the frame on the connection and reports rate and median latency.
void measureRoundTrips(benchmark::State &state, int s, const QByteArray &request)
{
    std::vector<double> latencies;
    QByteArray answer;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        send(s, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
        if (!readFrame(s, answer)) {
            state.SkipWithError("connection lost");
            break;
        }
        latencies.push_back(microsSince(start));
    }
    reportRoundTrips(state, latencies);
}

// The stand-in server library, loaded and started on a free port in a temporary working folder.
class StandIn
{
public:
    StandIn()
    {
        const QString path = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath()
            + QStringLiteral("/../bin/libvidirud3d.so");
        library = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            error = dlerror();
            return;
        }
        close(listenOnLoopback(port));
        call<int (*)(const char *)>("kelm_set_working_directory")(
            workDir.path().toLocal8Bit().constData());
        call<int (*)(unsigned)>("kelm_set_ip_port")(port);
        call<int (*)()>("kelm_use_default_creation_map")();
        if (!call<int (*)()>("kelm_start_server_without_automation")()
            || !call<int (*)()>("kelm_enable_automation")())
            error = "the server did not start";
        else
            running = true;
    }
    ~StandIn()
    {
        if (running)
            call<int (*)()>("kelm_stop_server")();
        if (library)
            dlclose(library);
    }

    // Empty when the server runs.
    std::string error;
    quint16 port = 0;

private:
    template<typename F> F call(const char *name)
    {
        return reinterpret_cast<F>(dlsym(library, name));
    }

    void *library = nullptr;
    QTemporaryDir workDir;
    bool running = false;
};

void BM_QueryServerThroughStandIn(benchmark::State &state)
{
    StandIn standIn;
    if (!standIn.error.empty()) {
        state.SkipWithError(standIn.error.c_str());
        return;
    }
    const int s = connectTo(standIn.port);
    measureRoundTrips(state, s, queryServerFrame());
    close(s);
}
BENCHMARK(BM_QueryServerThroughStandIn)->UseRealTime();

class AnswerCountingProxy : public TVmrProxy
{
public:
    void MessageRejectedNotification(quint32, const QString &, TVmrMsg *) override { }
    void SessionClosedNotification(quint32, const QString &) override { }
    void QuerySvrResp(const QString &, const QString &) override { ++answers; }
    int answers = 0;
};

// The road the program takes: proxy, router, transport and back through the event loop.
void BM_QueryServerOwnClientThroughStandIn(benchmark::State &state)
{
    StandIn standIn;
    if (!standIn.error.empty()) {
        state.SkipWithError(standIn.error.c_str());
        return;
    }
    TVmrMsgRouter router;
    router.SetConnection(new TSockConnection(QStringLiteral("127.0.0.1"), standIn.port, true));
    AnswerCountingProxy proxy;
    proxy.openSession(&router);
    while (!router.Connected())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::vector<double> latencies;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int expected = proxy.answers + 1;
        proxy.querySvrCmd();
        while (proxy.answers < expected)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        latencies.push_back(microsSince(start));
    }
    proxy.closeSession();
    reportRoundTrips(state, latencies);
}
BENCHMARK(BM_QueryServerOwnClientThroughStandIn)->UseRealTime();

// The floor: a thread that answers each 12-byte frame with a frame of the query answer's size.
void BM_BareSocketPingPong(benchmark::State &state)
{
    quint16 port = 0;
    const int listener = listenOnLoopback(port);
    TVmrStream reply;
    reply.appendUInt4(8 + 4 + 2 * 8 + 4 + 2 * 7);
    reply.appendUInt4(1);
    reply.appendUInt4(6);
    reply.appendRaw(QByteArray(4 + 2 * 8 + 4 + 2 * 7, '\0'));
    std::thread echo([listener, answer = reply.data()] {
        const int peer = accept(listener, nullptr, nullptr);
        const int on = 1;
        setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        QByteArray request;
        while (readFrame(peer, request))
            send(peer, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL);
        close(peer);
    });
    const int s = connectTo(port);
    measureRoundTrips(state, s, queryServerFrame());
    shutdown(s, SHUT_RDWR);
    echo.join();
    close(s);
    close(listener);
}
BENCHMARK(BM_BareSocketPingPong)->UseRealTime();

void summarize(const TBenchFigures &figures)
{
    printSummary("Query server through the stand-in, own client vs bare client, median",
        figures.get("BM_QueryServerOwnClientThroughStandIn", "median_us"),
        figures.get("BM_QueryServerThroughStandIn", "median_us"), "us", "ratio <= 1.5");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return runWithSummary(argc, argv, summarize);
}
