// A 1 MB program sent to a station through the stand-in server, from the station tools' send
// until the server reports the program loaded, next to a plain loopback TCP copy of the same
// bytes in the same run. Both report MB/s; the send also reports its time in milliseconds.
#include "client/station/StationTools.h"
#include "messaging/server/ServerConnection.h"
#include "stand-ins/commserver/CommServer.h"

#include "HostedStandIn.h"
#include "Loopback.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The station keeps what it is sent on its 2 MB "CPU" drive beside the program it runs, and
// refuses a program the drive has no room for: half the drive always fits.
constexpr qsizetype ProgramSize = 1024 * 1024;
constexpr int Runs = 5;
// The send should keep within a tenth of what the machine's loopback carries.
constexpr double GoalRatio = 0.1;

QByteArray programText()
{
    QByteArray text;
    text.reserve(ProgramSize + 64);
    for (int line = 0; text.size() < ProgramSize; ++line)
        text += "  SAMPLE " + QByteArray::number(line) + " TEMP 1 2 3\r\n";
    text.truncate(ProgramSize);
    return text;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double megabytesPerSecond(qsizetype bytes, qint64 nanoseconds)
{
    return double(bytes) / (1024.0 * 1024.0) / (double(nanoseconds) / 1e9);
}

// The same bytes over a loopback TCP connection: one send of the whole buffer, read into a
// buffer of the same size, as the transport does with a message.
double loopbackCopy(const QByteArray &bytes)
{
    quint16 port = 0;
    const int listener = listenOnLoopback(port);
    const int writer = connectTo(port);
    const int reader = accept(listener, nullptr, nullptr);
    QByteArray target(bytes.size(), '\0');

    QElapsedTimer timer;
    timer.start();
    std::thread sender([&] {
        for (qsizetype sent = 0; sent < bytes.size();) {
            const ssize_t n
                = send(writer, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += n;
        }
    });
    for (qsizetype got = 0; got < target.size();) {
        const ssize_t n = recv(reader, target.data() + got, size_t(target.size() - got), 0);
        if (n <= 0)
            break;
        got += n;
    }
    const qint64 elapsed = timer.nsecsElapsed();
    sender.join();
    close(reader);
    close(writer);
    close(listener);
    return megabytesPerSecond(bytes.size(), elapsed);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir work;
    commserver::TCommServer server;
    if (!startStandIn(server, work.path()))
        return 1;

    TServerConnection connection;
    pointAtStandIn(connection, server);
    TStationTools tools;
    int outcome = -1;
    tools.OnFileSent = [&](QObject *, const QString &, int code) { outcome = code; };
    tools.OnFileSendFailed = [&](QObject *, const QString &, int code) { outcome = code; };
    tools.SetServerConnection(&connection);
    connection.Connect();
    const QString station = QStringLiteral("QL95_Field");
    if (!runUntil([&] { return tools.GetStationType(station) != ldiNull; })) {
        std::fprintf(stderr, "the station list did not arrive\n");
        return 1;
    }

    const QByteArray text = programText();
    const QString fileName = work.filePath(QStringLiteral("Big.dld"));
    QFile file(fileName);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    file.close();

    std::vector<double> sendRates;
    std::vector<double> sendTimes;
    std::vector<double> copyRates;
    for (int run = 0; run < Runs; ++run) {
        outcome = -1;
        QElapsedTimer timer;
        timer.start();
        tools.SendProgramToStation(station, fileName);
        if (!runUntil([&] { return outcome != -1; }) || outcome != 0) {
            std::fprintf(stderr, "the program send ended with %d\n", outcome);
            return 1;
        }
        const qint64 elapsed = timer.nsecsElapsed();
        sendRates.push_back(megabytesPerSecond(text.size(), elapsed));
        sendTimes.push_back(double(elapsed) / 1e6);
        copyRates.push_back(loopbackCopy(text));
    }
    tools.SetServerConnection(nullptr);
    connection.Disconnect();
    server.stop();

    const double send = median(sendRates);
    const double copy = median(copyRates);
    std::printf("program send 1 MB through the stand-in: %.1f MB/s (%.1f ms), median of %d\n", send,
        median(sendTimes), Runs);
    std::printf("loopback TCP copy of the same bytes:    %.1f MB/s, median of %d\n", copy, Runs);
    std::printf("SUMMARY program send 1 MB | %.1f MB/s | baseline %.1f MB/s | ratio %.3f | goal "
                ">= %.2f\n",
        send, copy, send / copy, GoalRatio);
    return 0;
}
