// Query-server round trips through the stand-in communication server, loaded as the host loads
// it, against a bare socket ping-pong of the same frame size in the same run. Each reports round
// trips per second (items_per_second) and the median latency in microseconds.
#include "messaging/wire/VmrStream.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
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

int listenOnLoopback(quint16 &port)
{
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
    listen(listener, 1);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
    port = ntohs(address.sin_port);
    return listener;
}

int connectTo(quint16 port)
{
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        close(s);
        return -1;
    }
    const int on = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return s;
}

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
        latencies.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
    }
    state.SetItemsProcessed(state.iterations());
    if (!latencies.empty()) {
        std::nth_element(
            latencies.begin(), latencies.begin() + latencies.size() / 2, latencies.end());
        state.counters["median_us"] = latencies[latencies.size() / 2];
    }
}

void BM_QueryServerThroughStandIn(benchmark::State &state)
{
    const QString binDir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath()
        + QStringLiteral("/../bin/libvidirud3d.so");
    void *library = dlopen(binDir.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        state.SkipWithError(dlerror());
        return;
    }
    auto entry = [library](const char *name) { return dlsym(library, name); };
    QTemporaryDir workDir;
    quint16 port = 0;
    close(listenOnLoopback(port));
    reinterpret_cast<int (*)(const char *)>(entry("kelm_set_working_directory"))(
        workDir.path().toLocal8Bit().constData());
    reinterpret_cast<int (*)(unsigned)>(entry("kelm_set_ip_port"))(port);
    reinterpret_cast<int (*)()>(entry("kelm_use_default_creation_map"))();
    if (!reinterpret_cast<int (*)()>(entry("kelm_start_server_without_automation"))()
        || !reinterpret_cast<int (*)()>(entry("kelm_enable_automation"))()) {
        state.SkipWithError("the server did not start");
        dlclose(library);
        return;
    }
    const int s = connectTo(port);
    measureRoundTrips(state, s, queryServerFrame());
    close(s);
    reinterpret_cast<int (*)()>(entry("kelm_stop_server"))();
    dlclose(library);
}
BENCHMARK(BM_QueryServerThroughStandIn)->UseRealTime();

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

} // namespace
