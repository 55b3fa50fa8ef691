// Messages on server sessions about the server's list of phone modem types: the names, each
// modem's strings, and adding, changing and deleting the user's own modems, with a notification
// of every change to the sessions that listed them.
#include "messaging/wire/VmrStream.h"
#include "stand-ins/commserver/ServerState.h"
#include "stand-ins/commserver/protocol/Request.h"
#include "stand-ins/commserver/protocol/RouteTable.h"
#include "stand-ins/commserver/protocol/ServerProtocol.h"

namespace commserver::ModemFamily {

namespace {

// Requests read the server's shared modem list or change it through changeModems, which takes the
// name and kind of the change along with the callback that makes it. Each session holds a flag
// that it follows the list and the generation of the last change it knows. enumerate sets both,
// and sendChanges sends whatever is newer and moves the generation on. A session that never
// enumerated gets no notifications.
enum : quint32 {
    EnumerateCmd = 128,
    EnumerateAck = 129,
    InformationCmd = 130,
    InformationAck = 131,
    ChangeCmd = 132,
    ChangedNot = 133,
    ChangeAck = 134,
    AddCmd = 135,
    AddAck = 136,
    DeleteCmd = 137,
    DeleteAck = 138,
};

void enumerate(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    if (!request.wellFormed())
        return;
    const QStringList names = request.state().modems().names();
    request.session.followsModems = true;
    // The client gets the names in this answer, so sendChanges must start from the present
    // generation and not repeat older changes.
    request.session.modemsSeen = request.state().modemsGeneration();
    TVmrStream answer;
    answer.appendUInt4(transaction);
    answer.appendUInt4(quint32(names.size()));
    for (const QString &name : names)
        answer.appendUnicodeString(name);
    request.answer(EnumerateAck, answer.data());
}

void information(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    const QString name = request.fields.readUnicodeString();
    if (!request.wellFormed())
        return;
    const std::optional<TSimModem> modem = request.state().modems().find(name);
    TVmrStream answer;
    answer.appendUInt4(transaction);
    // An unknown name is answered with false and no further fields, so a reader must check this
    // flag before reading the strings.
    answer.appendBool(modem.has_value());
    if (modem) {
        answer.appendByteArray(modem->reset);
        answer.appendByteArray(modem->init);
        answer.appendBool(modem->custom);
    }
    request.answer(InformationAck, answer.data());
}

// Add and change carry the same fields.
void addOrChange(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    TSimModem modem;
    modem.name = request.fields.readUnicodeString();
    modem.reset = request.fields.readByteArray();
    modem.init = request.fields.readByteArray();
    if (!request.wellFormed())
        return;
    // Both commands are routed here, and the message type alone decides the list operation, the
    // kind of change recorded and the acknowledgement sent.
    const bool add = request.type == AddCmd;
    const quint32 outcome = request.state().changeModems(
        modem.name, add ? TSimModems::Added : TSimModems::Changed, [&](TSimModems &modems) {
            return add ? quint32(modems.add(modem)) : quint32(modems.change(modem));
        });
    request.acknowledge(add ? AddAck : ChangeAck, transaction, outcome);
    // The refresh comes after the acknowledgement, so the client has its outcome first.
    request.connection.refresh();
}

void remove(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    const QString name = request.fields.readUnicodeString();
    if (!request.wellFormed())
        return;
    // The modem list is given this fact from outside, as remove takes it as an argument; it is
    // looked up before the change begins.
    const bool inUse = request.state().modemInUse(name);
    const quint32 outcome = request.state().changeModems(name, TSimModems::Deleted,
        [&](TSimModems &modems) { return quint32(modems.remove(name, inUse)); });
    request.acknowledge(DeleteAck, transaction, outcome);
    request.connection.refresh();
}

} // namespace

void addRoutes(TRouteTable &routes)
{
    const SessionKind server = SessionKind::Server;
    routes.add(server, EnumerateCmd, enumerate);
    routes.add(server, InformationCmd, information);
    routes.add(server, ChangeCmd, addOrChange);
    routes.add(server, AddCmd, addOrChange);
    routes.add(server, DeleteCmd, remove);
}

void sendChanges(TServerProtocol &connection, quint32 number, TSession &session)
{
    if (!session.followsModems)
        return;
    for (const TServerState::TModemChange &change :
        connection.state().modemChangesSince(session.modemsSeen)) {
        TVmrStream body;
        body.appendUnicodeString(change.name);
        body.appendUInt4(change.kind);
        connection.send(number, ChangedNot, body.data());
        // Moved on with each change sent, so the next call starts after the last one and no change
        // is told twice.
        session.modemsSeen = change.generation;
    }
}

} // namespace commserver::ModemFamily
