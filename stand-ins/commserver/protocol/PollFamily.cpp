// Polls on device sessions: the server collects what a station's collect areas have not
// collected yet, of every scheduled area (manual poll) or of one (selective poll), a step at a
// time as the link carries the values, writing each step to the areas' files and telling the
// client after each step how many values it expects and how many it has stored. A poll ends when
// it is done, when its client stops it, when the link to the station is lost, or with its
// session.
#include "messaging/wire/VmrStream.h"
#include "stand-ins/commserver/ServerState.h"
#include "stand-ins/commserver/datafiles/AreaPolls.h"
#include "stand-ins/commserver/protocol/Request.h"
#include "stand-ins/commserver/protocol/RouteTable.h"
#include "stand-ins/commserver/protocol/ServerProtocol.h"

#include <algorithm>

namespace commserver::PollFamily {

namespace {

enum : quint32 {
    ManualPollCmd = 230,
    ManualPollAck = 254,
    SelectivePollCmd = 332,
    SelectivePollStopCmd = 333,
    SelectivePollAck = 334,
    ManualPollStopCmd = 367,
    SelectivePollStatusNot = 1008,
    ManualPollStatusNot = 1009,
};

// What each kind of poll answers, and with which outcomes.
struct TPollKind
{
    quint32 ack;
    quint32 status;
    quint32 noData;
    quint32 unreachable;
    quint32 disabled;
    quint32 busy;
    quint32 stopped;
    quint32 fileFailure;
};
constexpr quint32 Success = 1;
constexpr TPollKind Manual {ManualPollAck, ManualPollStatusNot, 3, 4, 6, 10, 7, 9};
constexpr TPollKind Selective {SelectivePollAck, SelectivePollStatusNot, AreaPolls::NoSuchArea,
    AreaPolls::CommunicationFailed, AreaPolls::CommunicationDisabled, AreaPolls::LoggerBusy, 8,
    AreaPolls::FileFailure};

const TPollKind &kindOf(const TStationSession::Poll &poll)
{
    return poll.selective ? Selective : Manual;
}

// The link carries this many values per step, a step every tenth of a second.
constexpr quint32 ValuesPerStep = 500;
constexpr qint64 StepTime = TSimClock::Second / 10;

void acknowledge(
    TServerProtocol &connection, quint32 sessionNumber, quint32 ack, quint32 tran, quint32 outcome)
{
    TVmrStream body;
    body.appendUInt4(tran);
    body.appendUInt4(outcome);
    connection.send(sessionNumber, ack, body.data());
}

void sendStatus(
    TServerProtocol &connection, quint32 sessionNumber, const TStationSession::Poll &poll)
{
    TVmrStream body;
    body.appendInt4(qint32(poll.transaction));
    body.appendInt4(qint32(poll.collecting.expected()));
    body.appendInt4(qint32(poll.collecting.stored()));
    connection.send(sessionNumber, kindOf(poll).status, body.data());
}

bool linkLost(TServerState &state, const QString &station)
{
    bool lost = false;
    state.station(station, [&](TSimStation &s, const TSimDevice &) {
        lost = s.failure == TSimFailure::Unreachable;
        return false;
    });
    return lost;
}

// Starts a poll of the named collect area, or of every scheduled area of the station when there
// is no name; the first step comes one step time later.
void startPoll(TRequest &request, quint32 tran, bool selective, const QString &area)
{
    const TPollKind &kind = selective ? Selective : Manual;
    TServerState &state = request.state();
    const QString &station = request.session.object;
    if (const std::optional<quint32> injected
        = selective ? state.takePollOutcome(station, area) : std::nullopt) {
        request.acknowledge(kind.ack, tran, *injected);
        return;
    }
    QList<AreaPolls::TAreaRecords> pending;
    if (selective) {
        if (const std::optional<AreaPolls::TAreaRecords> records
            = AreaPolls::pending(state, station, area))
            pending.append(*records);
    } else if (state.logger(station)) {
        pending = AreaPolls::pendingForStation(state, station);
    }
    if (selective ? pending.isEmpty() : !state.logger(station)) {
        request.acknowledge(kind.ack, tran, kind.noData);
        return;
    }
    const QString polled = selective ? pending.first().area : QString();
    std::list<TStationSession::Poll> &polls = request.session.station.polls;
    // One poll of the station at a time, and one of each area.
    const bool running = std::any_of(polls.begin(), polls.end(),
        [&](const auto &poll) { return poll.selective == selective && poll.area == polled; });
    switch (DeviceFamily::stationFailure(request)) {
    case TSimFailure::Unreachable:
        request.acknowledge(kind.ack, tran, kind.unreachable);
        return;
    case TSimFailure::CommunicationDisabled:
        request.acknowledge(kind.ack, tran, kind.disabled);
        return;
    case TSimFailure::Busy:
        request.acknowledge(kind.ack, tran, kind.busy);
        return;
    default:
        if (running) {
            request.acknowledge(kind.ack, tran, kind.busy);
            return;
        }
    }
    TStationSession::Poll poll {tran, selective, polled, {}, state.clock().now() + StepTime};
    for (const AreaPolls::TAreaRecords &records : pending)
        poll.collecting.add(records);
    polls.push_back(std::move(poll));
    state.pollStarted(station);
}

void manualPoll(TRequest &request)
{
    const quint32 tran = request.fields.readUInt4();
    request.fields.readBool();
    if (request.wellFormed())
        startPoll(request, tran, false, {});
}

void selectivePoll(TRequest &request)
{
    const quint32 tran = request.fields.readUInt4();
    const QString area = request.fields.readUnicodeString();
    request.fields.readUInt4();
    request.fields.readBool();
    if (request.wellFormed())
        startPoll(request, tran, true, area);
}

// A stop ends the poll of that transaction at once: what it stored so far stays stored.
void stopPoll(TRequest &request, bool selective)
{
    const quint32 tran = request.fields.readUInt4();
    if (!request.wellFormed())
        return;
    std::list<TStationSession::Poll> &polls = request.session.station.polls;
    const auto poll = std::find_if(polls.begin(), polls.end(),
        [&](const auto &poll) { return poll.transaction == tran && poll.selective == selective; });
    if (poll == polls.end())
        return;
    AreaPolls::endRewrites(
        request.state(), request.session.object, poll->collecting.areas(), false);
    request.acknowledge(kindOf(*poll).ack, tran, kindOf(*poll).stopped);
    polls.erase(poll);
    request.state().pollEnded(request.session.object);
}

void manualPollStop(TRequest &request)
{
    stopPoll(request, false);
}

void selectivePollStop(TRequest &request)
{
    stopPoll(request, true);
}

} // namespace

void advancePolls(TServerProtocol &connection, quint32 sessionNumber, TSession &session)
{
    std::list<TStationSession::Poll> &polls = session.station.polls;
    if (polls.empty())
        return;
    TServerState &state = connection.state();
    const qint64 now = state.clock().now();
    for (auto poll = polls.begin(); poll != polls.end();) {
        std::optional<quint32> outcome;
        // A link lost while the poll runs ends it with what it stored so far.
        if (poll->nextStep <= now && linkLost(state, session.object)) {
            state.linkFailed(session.object);
            outcome = kindOf(*poll).unreachable;
        }
        while (!outcome && poll->nextStep <= now) {
            // Each step's records go to their areas' files before they count as stored.
            for (const AreaPolls::TAreaRecords &records : poll->collecting.take(ValuesPerStep))
                if (AreaPolls::store(state, session.object, records) != AreaPolls::Collected)
                    outcome = kindOf(*poll).fileFailure;
            sendStatus(connection, sessionNumber, *poll);
            poll->nextStep += StepTime;
            state.pollStepped(session.object);
            if (poll->collecting.done())
                outcome = outcome.value_or(Success);
        }
        // A file the poll rewrote replaces the old one only now, when the poll has succeeded.
        if (outcome
            && !AreaPolls::endRewrites(
                state, session.object, poll->collecting.areas(), *outcome == Success)
            && *outcome == Success)
            outcome = kindOf(*poll).fileFailure;
        if (outcome) {
            acknowledge(connection, sessionNumber, kindOf(*poll).ack, poll->transaction, *outcome);
            state.pollEnded(session.object);
        }
        poll = outcome ? polls.erase(poll) : std::next(poll);
    }
}

std::optional<qint64> nextStepDue(const TSession &session)
{
    std::optional<qint64> due;
    for (const TStationSession::Poll &poll : session.station.polls)
        due = due ? qMin(*due, poll.nextStep) : poll.nextStep;
    return due;
}

void sessionEnded(TServerProtocol &connection, const TSession &session)
{
    for (const TStationSession::Poll &poll : session.station.polls) {
        AreaPolls::endRewrites(connection.state(), session.object, poll.collecting.areas(), false);
        connection.state().pollEnded(session.object);
    }
}

void addRoutes(TRouteTable &routes)
{
    const SessionKind device = SessionKind::Device;
    routes.add(device, ManualPollCmd, manualPoll);
    routes.add(device, ManualPollStopCmd, manualPollStop);
    routes.add(device, SelectivePollCmd, selectivePoll);
    routes.add(device, SelectivePollStopCmd, selectivePollStop);
}

} // namespace commserver::PollFamily
