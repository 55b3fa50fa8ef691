// Messages on server sessions: who the server is, logging on, the server settings, the network
// map and its edits, and opening sessions on the network's objects.
#include "messaging/wire/VmrStream.h"
#include "stand-ins/commserver/ServerIdentity.h"
#include "stand-ins/commserver/ServerState.h"
#include "stand-ins/commserver/protocol/Request.h"
#include "stand-ins/commserver/protocol/RouteTable.h"
#include "stand-ins/commserver/protocol/ServerProtocol.h"
#include "stand-ins/commserver/protocol/WorldEncoding.h"

#include <QList>
#include <QPair>

namespace commserver::ServerFamily {

namespace {

enum : quint32 {
    QueryServerCmd = 5,
    QueryServerAck = 6,
    GetSettingsCmd = 101,
    SettingsNot = 102,
    SetSettingsCmd = 103,
    EnumerateNetworkMapCmd = 104,
    NetworkMapNot = 105,
    AddDeviceCmd = 106,
    AddDeviceAck = 107,
    RenameDeviceCmd = 110,
    RenameDeviceAck = 111,
    DeleteBranchCmd = 112,
    DeleteBranchAck = 113,
    OpenDeviceSessionCmd = 114,
    MoveBranchCmd = 119,
    MoveBranchAck = 120,
    SetSettingsAck = 123,
    LogOnCmd = 124,
    LogOnAck = 125,
    CloneSessionCmd = 127,
    OpenActiveDataBrokerSessionCmd = 151,
    OpenActiveDataBrokerSessionAck = 152,
    BatchModeStartCmd = 169,
    BatchModeStartAck = 170,
    BatchModeStopCmd = 171,
    BatchModeStopAck = 172,
    AnnounceAccessLevel = 189,
    OpenNamedRouterSessionCmd = 197,
    OpenNamedRouterSessionAck = 198,
    DeviceAnnounceAccessLevel = 392,
    DataBrokerAnnounceAccessLevel = 438,
    RouterAnnounceAccessLevel = 520,
    RouterAnnounceAddress = 521,
    DescribeDeviceRelationsExCmd = 913,
    DescribeDeviceRelationsExAck = 914,
};

// The outcome of acknowledgements that report plain success, and that of an open request whose
// object is not there.
constexpr quint32 Success = 1;
constexpr quint32 OpenFailed = 2;

// The packet-network address of every router's base station.
constexpr quint16 RouterBaseAddress = 1;

void announceLevel(const TRequest &request, quint32 sessionNumber, quint32 type)
{
    TVmrStream level;
    level.appendUInt4(request.state().accessLevel());
    request.connection.send(sessionNumber, type, level.data());
}

void querySvr(TRequest &request)
{
    if (!request.wellFormed())
        return;
    TVmrStream answer;
    answer.appendUnicodeString(QString::fromLatin1(ServerIdentity::Name));
    answer.appendUnicodeString(QString::fromLatin1(ServerIdentity::Version));
    request.answer(QueryServerAck, answer.data());
}

void logOn(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    const QString user = request.fields.readUnicodeString();
    request.fields.readUnicodeString();
    const QString application = request.fields.readUnicodeString();
    if (!request.wellFormed())
        return;
    // No accounts exist here: with security enforced nobody gets in, without it everybody does,
    // with full rights.
    TSession &session = request.session;
    session.loggedOn = !request.connection.enforcesSecurity();
    session.administrator = session.loggedOn;
    session.user = user;
    session.application = application;

    TVmrStream answer;
    answer.appendUInt4(transaction);
    answer.appendBool(session.loggedOn);
    answer.appendBool(session.administrator);
    request.answer(LogOnAck, answer.data());
    if (session.loggedOn)
        announceLevel(request, request.sessionNumber, AnnounceAccessLevel);
}

void cloneSession(TRequest &request)
{
    const quint32 cloneNumber = request.fields.readUInt4();
    if (!request.wellFormed())
        return;
    // A clone may not take over a session that is already open, nor the heartbeat session.
    if (cloneNumber == 0 || request.connection.hasSession(cloneNumber)) {
        request.reject(TServerProtocol::Malformed);
        return;
    }
    TSession clone = request.session;
    clone.followsNetworkMap = false;
    clone.followsSettings = false;
    // A component on a clone learns its user's rights as the session it cloned did.
    if (request.connection.openSession(cloneNumber, clone) && clone.loggedOn)
        announceLevel(request, cloneNumber, AnnounceAccessLevel);
}

void getSettings(TRequest &request)
{
    if (!request.wellFormed())
        return;
    request.session.followsSettings = true;
    request.answer(SettingsNot, WorldEncoding::settingsStream(request.state().settings()));
}

void setSettings(TRequest &request)
{
    TVmrStream &fields = request.fields;
    const quint32 transaction = fields.readUInt4();
    const qint32 count = fields.readUInt31();
    QList<QPair<quint32, QByteArray>> settings;
    // Each setting takes at least its id and size, which bounds a hostile count.
    if (count < 0 || count > fields.remaining() / 8) {
        request.reject(TServerProtocol::Malformed);
        return;
    }
    for (qint32 i = 0; i < count; ++i) {
        const quint32 id = fields.readUInt4();
        const quint32 size = fields.readUInt4();
        if (fields.overrun() || size > quint32(fields.remaining())) {
            request.reject(TServerProtocol::Malformed);
            return;
        }
        settings.append({id, fields.readRaw(qsizetype(size))});
    }
    if (!request.wellFormed())
        return;

    // Under another client's network lock nothing changes.
    constexpr quint32 NetworkLocked = 4;
    QList<QPair<quint32, quint32>> outcomes;
    if (request.state().networkLockedByOther(request.connection.id()))
        for (const auto &setting : settings)
            outcomes.append({setting.first, NetworkLocked});
    else
        outcomes = request.state().applySettings(settings);
    TVmrStream answer;
    answer.appendUInt4(transaction);
    answer.appendUInt4(quint32(outcomes.size()));
    for (const auto &[id, outcome] : outcomes) {
        answer.appendUInt4(id);
        answer.appendUInt4(outcome);
    }
    request.answer(SetSettingsAck, answer.data());
    // The change reached every other session through the state; this connection's own sessions
    // get it now, after the acknowledgement.
    request.connection.refresh();
}

void enumerateNetworkMap(TRequest &request)
{
    if (!request.wellFormed())
        return;
    request.session.followsNetworkMap = true;
    request.answer(NetworkMapNot, WorldEncoding::networkMap(request.state().network()));
}

// Carries out one edit of the network map and answers it. The new map goes out before the
// acknowledgement, so that a client that applies several edits in a row sends the next one
// with the new version.
void finishEdit(TRequest &request, quint32 ackType, quint32 transaction, quint32 version,
    const std::function<TSimNetwork::Outcome(TSimNetwork &)> &edit)
{
    const TSimNetwork::Outcome outcome
        = request.state().editNetwork(version, edit, request.connection.id());
    request.connection.refresh();
    request.acknowledge(ackType, transaction, outcome);
}

void addDevice(TRequest &request)
{
    TVmrStream &fields = request.fields;
    const quint32 transaction = fields.readUInt4();
    const quint32 version = fields.readUInt4();
    const QString anchor = fields.readUnicodeString();
    const quint32 anchorCode = fields.readUInt4();
    const quint32 type = fields.readUInt4();
    const QString name = fields.readUnicodeString();
    if (!request.wellFormed())
        return;
    finishEdit(request, AddDeviceAck, transaction, version, [&](TSimNetwork &network) {
        return network.addDevice(AddDeviceCmd, anchor, anchorCode, type, name);
    });
}

void renameDevice(TRequest &request)
{
    TVmrStream &fields = request.fields;
    const quint32 transaction = fields.readUInt4();
    const quint32 version = fields.readUInt4();
    const QString name = fields.readUnicodeString();
    const QString newName = fields.readUnicodeString();
    if (!request.wellFormed())
        return;
    finishEdit(request, RenameDeviceAck, transaction, version,
        [&](TSimNetwork &network) { return network.renameDevice(RenameDeviceCmd, name, newName); });
}

void deleteBranch(TRequest &request)
{
    TVmrStream &fields = request.fields;
    const quint32 transaction = fields.readUInt4();
    const quint32 version = fields.readUInt4();
    const QString name = fields.readUnicodeString();
    if (!request.wellFormed())
        return;
    finishEdit(request, DeleteBranchAck, transaction, version,
        [&](TSimNetwork &network) { return network.deleteBranch(DeleteBranchCmd, name); });
}

void moveBranch(TRequest &request)
{
    TVmrStream &fields = request.fields;
    const quint32 transaction = fields.readUInt4();
    const quint32 version = fields.readUInt4();
    const QString root = fields.readUnicodeString();
    const QString anchor = fields.readUnicodeString();
    const quint32 anchorCode = fields.readUInt4();
    if (!request.wellFormed())
        return;
    finishEdit(request, MoveBranchAck, transaction, version, [&](TSimNetwork &network) {
        return network.moveBranch(MoveBranchCmd, root, anchor, anchorCode);
    });
}

// Edits of a batch are carried out one by one as they come; until it stops, the devices they
// touched are not for other clients to change.
void batchMode(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    if (!request.wellFormed())
        return;
    const bool start = request.type == BatchModeStartCmd;
    if (start)
        request.state().startBatch(request.connection.id());
    else
        request.state().stopBatch(request.connection.id());
    request.acknowledge(start ? BatchModeStartAck : BatchModeStopAck, transaction, Success);
}

void describeDeviceRelations(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    if (!request.wellFormed())
        return;
    TVmrStream answer;
    answer.appendUInt4(transaction);
    answer.appendRaw(WorldEncoding::deviceRelations());
    request.answer(DescribeDeviceRelationsExAck, answer.data());
}

void openDeviceSession(TRequest &request)
{
    const QString name = request.fields.readUnicodeString();
    const quint32 number = request.fields.readUInt4();
    if (!request.wellFormed())
        return;
    if (request.connection.openObjectSession(request, SessionKind::Device, name, number)
        == TServerProtocol::Opening::Opened)
        announceLevel(request, number, DeviceAnnounceAccessLevel);
}

// The open requests that the requesting session gets an acknowledgement of: the new session's
// number when it opened, else 0.
quint32 openAcknowledgedSession(TRequest &request, SessionKind kind, quint32 ackType)
{
    const quint32 transaction = request.fields.readUInt4();
    const QString name = request.fields.readUnicodeString();
    const quint32 number = request.fields.readUInt4();
    if (!request.wellFormed())
        return 0;
    using Opening = TServerProtocol::Opening;
    const Opening opening = request.connection.openObjectSession(request, kind, name, number);
    if (opening == Opening::Rejected)
        return 0;
    request.acknowledge(ackType, transaction, opening == Opening::Opened ? Success : OpenFailed);
    return opening == Opening::Opened ? number : 0;
}

void openActiveDataBrokerSession(TRequest &request)
{
    const quint32 number
        = openAcknowledgedSession(request, SessionKind::DataBroker, OpenActiveDataBrokerSessionAck);
    if (number)
        announceLevel(request, number, DataBrokerAnnounceAccessLevel);
}

void openNamedRouterSession(TRequest &request)
{
    const quint32 number
        = openAcknowledgedSession(request, SessionKind::Router, OpenNamedRouterSessionAck);
    if (!number)
        return;
    announceLevel(request, number, RouterAnnounceAccessLevel);
    TVmrStream address;
    address.appendUint2(RouterBaseAddress);
    request.connection.send(number, RouterAnnounceAddress, address.data());
}

} // namespace

void addRoutes(TRouteTable &routes)
{
    const SessionKind server = SessionKind::Server;
    routes.add(server, QueryServerCmd, querySvr, Access::Anyone);
    routes.add(server, LogOnCmd, logOn, Access::Anyone);
    routes.add(server, CloneSessionCmd, cloneSession, Access::Anyone);
    routes.add(server, GetSettingsCmd, getSettings);
    routes.add(server, SetSettingsCmd, setSettings);
    routes.add(server, EnumerateNetworkMapCmd, enumerateNetworkMap);
    routes.add(server, AddDeviceCmd, addDevice);
    routes.add(server, RenameDeviceCmd, renameDevice);
    routes.add(server, DeleteBranchCmd, deleteBranch);
    routes.add(server, MoveBranchCmd, moveBranch);
    routes.add(server, BatchModeStartCmd, batchMode);
    routes.add(server, BatchModeStopCmd, batchMode);
    routes.add(server, DescribeDeviceRelationsExCmd, describeDeviceRelations);
    routes.add(server, OpenDeviceSessionCmd, openDeviceSession);
    routes.add(server, OpenActiveDataBrokerSessionCmd, openActiveDataBrokerSession);
    routes.add(server, OpenNamedRouterSessionCmd, openNamedRouterSession);
}

} // namespace commserver::ServerFamily
