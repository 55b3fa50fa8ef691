// Messages on server sessions about the server's configuration as a whole: the network lock a
// client holds while it changes the network or a logger's files, and the backup of the network
// map, the settings and further files into one file, and its restore.
#include "messaging/wire/VmrStream.h"
#include "stand-ins/commserver/ServerState.h"
#include "stand-ins/commserver/protocol/Request.h"
#include "stand-ins/commserver/protocol/RouteTable.h"
#include "stand-ins/commserver/protocol/ServerProtocol.h"

namespace commserver::ConfigurationFamily {

namespace {

enum : quint32 {
    LockNetworkStartCmd = 901,
    LockNetworkStartAck = 902,
    LockNetworkStopCmd = 903,
    LockNetworkStoppedNot = 904,
    CreateBackupCmd = 915,
    CreateBackupAck = 916,
    RestoreSnapshotCmd = 917,
    RestoreSnapshotAck = 918,
};

// The lock refused because another client holds it.
constexpr quint32 HeldElsewhere = 4;
// The backup outcome of an empty name.
constexpr quint32 BackupBadName = 2;

void lockNetworkStart(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    if (!request.wellFormed())
        return;
    TSimNetworkLock::THolder holder;
    const TSimNetworkLock::THolder candidate {request.connection.id(), request.sessionNumber,
        transaction, request.session.user, request.session.application};
    if (request.state().lockNetwork(candidate, holder)) {
        TVmrStream answer;
        answer.appendUInt4(transaction);
        request.answer(LockNetworkStartAck, answer.data());
        return;
    }
    TVmrStream refused;
    refused.appendUInt4(transaction);
    refused.appendUInt4(HeldElsewhere);
    refused.appendUnicodeString(holder.user);
    refused.appendUnicodeString(holder.application);
    request.answer(LockNetworkStoppedNot, refused.data());
}

// Only the holder's connection lets go; anyone else's stop changes nothing.
void lockNetworkStop(TRequest &request)
{
    request.fields.readUInt4();
    if (!request.wellFormed())
        return;
    request.state().unlockNetwork(request.connection.id());
}

void createBackup(TRequest &request)
{
    TVmrStream &fields = request.fields;
    const quint32 transaction = fields.readUInt4();
    const QString fileName = fields.readAsciiString();
    fields.readBool();
    const qint32 count = fields.readUInt31();
    QStringList specifications;
    // Each line takes at least its count, which bounds a hostile count.
    for (qint32 i = 0; i < count && !fields.overrun() && fields.remaining() >= 4; ++i)
        specifications.append(fields.readAsciiString());
    if (!request.wellFormed())
        return;
    const quint32 outcome = fileName.isEmpty()
        ? BackupBadName
        : request.state().writeBackup(fileName, specifications);
    TVmrStream answer;
    answer.appendUInt4(transaction);
    answer.appendUInt4(outcome);
    if (outcome == 1)
        answer.appendAsciiString(fileName);
    request.answer(CreateBackupAck, answer.data());
}

void restoreSnapshot(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    const QString fileName = request.fields.readAsciiString();
    request.fields.readBool();
    if (!request.wellFormed())
        return;
    const TServerState::TRestore restored
        = request.state().restoreBackup(fileName, request.connection.id());
    TVmrStream answer;
    answer.appendUInt4(transaction);
    answer.appendUInt4(restored.outcome);
    if (restored.outcome == 1 || restored.outcome == 2) {
        answer.appendUInt4(quint32(restored.files.size()));
        for (const auto &[file, error] : restored.files) {
            answer.appendAsciiString(file);
            answer.appendAsciiString(error);
        }
    }
    // The restored map reaches this connection's sessions before the answer.
    request.connection.refresh();
    request.answer(RestoreSnapshotAck, answer.data());
}

} // namespace

void addRoutes(TRouteTable &routes)
{
    const SessionKind server = SessionKind::Server;
    routes.add(server, LockNetworkStartCmd, lockNetworkStart);
    routes.add(server, LockNetworkStopCmd, lockNetworkStop);
    routes.add(server, CreateBackupCmd, createBackup);
    routes.add(server, RestoreSnapshotCmd, restoreSnapshot);
}

void tellEndedLock(TServerProtocol &connection)
{
    const std::optional<TSimNetworkLock::THolder> ended
        = connection.state().takeEndedLock(connection.id());
    if (!ended)
        return;
    TVmrStream body;
    body.appendUInt4(ended->transaction);
    body.appendUInt4(2);
    connection.send(ended->session, LockNetworkStoppedNot, body.data());
}

} // namespace commserver::ConfigurationFamily
