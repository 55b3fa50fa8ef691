// Terminal sessions on device sessions: the client types to the device character by character
// and the server passes on what the device sends back. A session runs one terminal at a time,
// under the transaction that started it.
#include "messaging/wire/VmrStream.h"
#include "stand-ins/commserver/ServerState.h"
#include "stand-ins/commserver/protocol/Request.h"
#include "stand-ins/commserver/protocol/RouteTable.h"

namespace commserver::TerminalFamily {

namespace {

enum : quint32 {
    StartCmd = 268,
    StartAck = 269,
    SendCmd = 270,
    ReceiveNot = 271,
    StopCmd = 272,
    SendAck = 284,
};

enum Outcome : quint32 {
    Success = 1,
    RateTooHigh = 3,
    LinkFailed = 6,
    CommunicationDisabled = 7,
    UnknownTransaction = 9,
};

// The limit for a device whose station settings give no rate of their own.
constexpr quint32 FastestRate = 115200;

// The fastest rate the device's link takes: its own setting (a logger's serial port rate).
quint32 fastestRate(TRequest &request)
{
    // A station set to 9600 lowers the limit to 9600; a rate of 0 counts as not set and leaves the
    // default.
    quint32 fastest = FastestRate;
    request.state().station(request.session.object, [&](TSimStation &station, const TSimDevice &) {
        if (const qint64 rate = TSimStations::baudRate(station.settings))
            fastest = quint32(rate);
        // The callback only reads the station, so it returns false, where callbacks that change
        // one return true.
        return false;
    });
    return fastest;
}

// Passes characters to the client under the terminal's transaction. With more false it tells the
// client that the terminal has ended.
void receive(TRequest &request, quint32 transaction, bool more, const QByteArray &characters)
{
    TVmrStream body;
    body.appendUInt4(transaction);
    body.appendBool(more);
    body.appendInt4(qint32(characters.size()));
    body.appendRaw(characters);
    request.answer(ReceiveNot, body.data());
}

// Checks the link, then the rate, and only then opens the terminal, so a refused start leaves a
// running one as it was.
void start(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    // The rate is optional at the end of the command; without it no limit is checked.
    const std::optional<quint32> rate
        = request.fields.remaining() ? std::optional(request.fields.readUInt4()) : std::nullopt;
    if (!request.wellFormed())
        return;
    // Only these failures refuse a start. Any other, such as a wrong security code, falls to the
    // default and the start goes on.
    switch (DeviceFamily::stationFailure(request)) {
    case TSimFailure::Unreachable:
    case TSimFailure::Busy:
        request.acknowledge(StartAck, transaction, LinkFailed);
        return;
    case TSimFailure::CommunicationDisabled:
        request.acknowledge(StartAck, transaction, CommunicationDisabled);
        return;
    default:
        break;
    }
    // A rate equal to the limit is accepted: at a limit of 9600, 9600 passes and 19200 is refused.
    if (rate && *rate > fastestRate(request)) {
        request.acknowledge(StartAck, transaction, RateTooHigh);
        return;
    }
    auto &terminal = request.session.station.terminal;
    // This replaces a terminal still running on the session without a notice to the client; sends
    // under its old transaction then get UnknownTransaction.
    terminal.emplace(TStationSession::Terminal {transaction, TSimTerminal(request.session.object)});
    request.acknowledge(StartAck, transaction, Success);
    receive(request, transaction, true, terminal->line.greeting());
}

// Acknowledges the characters first and passes on what the device sends back as a separate
// notification.
void send(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    const QByteArray characters = request.fields.readByteArray();
    if (!request.wellFormed())
        return;
    auto &terminal = request.session.station.terminal;
    if (!terminal || terminal->transaction != transaction) {
        request.acknowledge(SendAck, transaction, UnknownTransaction);
        return;
    }
    // Success here means only that the transaction is known. A link that fails is reported next,
    // by a notification that ends the terminal.
    request.acknowledge(SendAck, transaction, Success);
    // Stricter than the start: any failure at all ends the terminal here.
    if (DeviceFamily::stationFailure(request) != TSimFailure::None) {
        terminal.reset();
        receive(request, transaction, false, {});
        return;
    }
    // The callback supplies the logger's status report as of the server's present time, or no
    // bytes when the device has no logger.
    const QByteArray echo = terminal->line.type(characters, [&] {
        const std::shared_ptr<const TSimLogger> logger
            = request.state().logger(request.session.object);
        return logger ? logger->statusReport(request.state().clock().now()) : QByteArray();
    });
    if (!echo.isEmpty())
        receive(request, transaction, true, echo);
}

// The server does not answer a stop.
void stop(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    if (!request.wellFormed())
        return;
    // A stop naming another transaction is ignored, so a late one for a replaced terminal does not
    // end its successor.
    auto &terminal = request.session.station.terminal;
    if (terminal && terminal->transaction == transaction)
        terminal.reset();
}

} // namespace

void addRoutes(TRouteTable &routes)
{
    routes.add(SessionKind::Device, StartCmd, start);
    routes.add(SessionKind::Device, SendCmd, send);
    routes.add(SessionKind::Device, StopCmd, stop);
}

} // namespace commserver::TerminalFamily
