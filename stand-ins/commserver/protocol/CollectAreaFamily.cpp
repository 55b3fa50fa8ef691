// Messages on device sessions about a logger's collect areas: the area list and each area's
// settings, which a session follows until it stops; changing settings; input-locations areas and
// clones, which end with the session that made them; reset and delete.
#include "messaging/wire/VmrStream.h"
#include "stand-ins/commserver/ServerState.h"
#include "stand-ins/commserver/datafiles/AreaMarks.h"
#include "stand-ins/commserver/protocol/Request.h"
#include "stand-ins/commserver/protocol/RouteTable.h"
#include "stand-ins/commserver/protocol/ServerProtocol.h"

namespace commserver::CollectAreaFamily {

namespace {

// The Cmd types come from the client and each has its handler in addRoutes; the Ack and Not types
// only go out.
enum : quint32 {
    AreasEnumerateStartCmd = 314,
    AreasAddedNot = 315,
    AreasDeletedNot = 316,
    AreasEnumerateStopCmd = 317,
    AreasStoppedNot = 318,
    SettingsEnumerateStartCmd = 319,
    SettingsEnumerateNot = 320,
    SettingsEnumerateStopCmd = 321,
    SettingsEnumerateStoppedNot = 322,
    SettingsSetCmd = 324,
    SettingsSetAck = 325,
    InLocsCreateCmd = 326,
    InLocsCreateAck = 327,
    DeleteCmd = 330,
    DeleteAck = 331,
    ResetCmd = 388,
    ResetAck = 389,
    CloneCmd = 390,
    CloneAck = 391,
};

// The number 3 ends an area list with NoAreas but means a missing area in a settings answer, so
// the codes of the two are not interchangeable.
enum : quint32 { Success = 1, NoSuchArea = 2, NoAreas = 3 };
// The outcome of a settings change naming an area the logger does not have.
constexpr quint32 SetNoSuchArea = 3;

// A copy of the logger's areas; none when the session's device is no logger.
std::optional<QList<TSimCollectArea>> areasOf(TServerState &state, const QString &station)
{
    // Stays unset unless the callback runs, which tells a device that is no logger from a logger
    // with an empty area list.
    std::optional<QList<TSimCollectArea>> copy;
    state.collectAreas(station, [&](TSimCollectAreas &areas) {
        copy = areas.areas();
        return false;
    });
    return copy;
}

// Matches without regard to case. The pointer leads into the caller's list, so it holds only while
// that list lives unchanged; null when no area has the name.
const TSimCollectArea *named(const QList<TSimCollectArea> &areas, const QString &name)
{
    for (const TSimCollectArea &area : areas)
        if (area.name.compare(name, Qt::CaseInsensitive) == 0)
            return &area;
    return nullptr;
}

// The body is also what sendSettings compares to find a change, so equal settings must give equal
// bytes. After the transaction and the count, each setting is its id, its size and its raw value:
// a single 4-byte value makes 20 bytes in all.
QByteArray settingsBody(quint32 transaction, const TSimCollectArea &area)
{
    TVmrStream body;
    body.appendUInt4(transaction);
    body.appendInt4(qint32(area.settings.size()));
    for (auto it = area.settings.cbegin(); it != area.settings.cend(); ++it) {
        body.appendUInt4(it.key());
        body.appendUInt4(quint32(it->size()));
        body.appendRaw(*it);
    }
    return body.data();
}

// The first list goes out even when it is empty; later ones only with areas added.
void sendList(TServerProtocol &connection, quint32 number, TCollectAreaSession &follows,
    const QList<TSimCollectArea> &areas, bool first)
{
    // Name and persistence are compared as a pair, so an area made anew under its old name with
    // another persistence counts as deleted and added. Deletions go out first, or the client would
    // drop the area it was just given.
    QList<QPair<QString, qint32>> now;
    for (const TSimCollectArea &area : areas)
        now.append({area.name, area.persistence});
    for (const auto &listed : std::as_const(follows.listed)) {
        if (now.contains(listed))
            continue;
        TVmrStream body;
        body.appendUInt4(follows.listTransaction);
        body.appendUnicodeString(listed.first);
        connection.send(number, AreasDeletedNot, body.data());
    }
    // The entries are gathered apart because their count stands before them in the body and is
    // known only after the loop.
    TVmrStream added;
    qint32 count = 0;
    for (const auto &area : std::as_const(now)) {
        if (follows.listed.contains(area))
            continue;
        added.appendUnicodeString(area.first);
        added.appendInt4(area.second);
        ++count;
    }
    // Kept before the early return below: when areas only went, the deletions are already sent and
    // must not be sent again next time.
    follows.listed = now;
    if (count == 0 && !first)
        return;
    TVmrStream body;
    body.appendUInt4(follows.listTransaction);
    body.appendInt4(count);
    body.appendRaw(added.data());
    connection.send(number, AreasAddedNot, body.data());
}

// Goes through all the settings enumerations of the session, not just one, and sends a body only
// where it differs from the last one sent. An enumeration whose area is gone is told so once and
// then dropped.
void sendSettings(TServerProtocol &connection, quint32 number, TCollectAreaSession &follows,
    const QList<TSimCollectArea> &areas)
{
    for (auto follow = follows.settings.begin(); follow != follows.settings.end();) {
        const TSimCollectArea *area = named(areas, follow->second.area);
        if (!area) {
            TVmrStream body;
            body.appendUInt4(follow->first);
            body.appendUInt4(NoSuchArea);
            connection.send(number, SettingsEnumerateStoppedNot, body.data());
            // Erasing yields the next entry, so the loop must not advance again here.
            follow = follows.settings.erase(follow);
            continue;
        }
        const QByteArray body = settingsBody(follow->first, *area);
        // A new enumeration has an empty body as sent, and a real body holds at least the
        // transaction and the count, so the first one goes out even for an area without settings.
        if (body != follow->second.sent) {
            follow->second.sent = body;
            connection.send(number, SettingsEnumerateNot, body);
        }
        ++follow;
    }
}

// Marks a new area with the connection and session that made it. sessionEnded builds the same pair
// to find the areas to remove, so the two must stay alike.
TSimAreaOwner ownerOf(const TRequest &request)
{
    return {request.connection.id(), request.sessionNumber};
}

// Runs change on the areas of the session's logger; false when the device is no logger. A
// change that returns true is announced, and the session hears of it after the answer.
bool changeAreas(TRequest &request, const std::function<bool(TSimCollectAreas &)> &change)
{
    return request.state().collectAreas(request.session.object, change);
}

// The acknowledgement of a new area names it when it was made; then the change goes out.
void answerMade(
    TRequest &request, quint32 ackType, quint32 transaction, quint32 outcome, const QString &name)
{
    // The outcome comes from TSimCollectAreas but is compared with Success here, so the name is
    // added only for an outcome of 1.
    TVmrStream answer;
    answer.appendUInt4(transaction);
    answer.appendUInt4(outcome);
    if (outcome == Success)
        answer.appendUnicodeString(name);
    request.answer(ackType, answer.data());
    request.connection.refresh();
}

// A session follows one area list at a time: a second start takes over with its own transaction
// and gets the whole list again. When the device is no logger, the start is refused before
// anything the session follows is touched.
void areasEnumerateStart(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    if (!request.wellFormed())
        return;
    const std::optional<QList<TSimCollectArea>> areas
        = areasOf(request.state(), request.session.object);
    if (!areas) {
        request.acknowledge(AreasStoppedNot, transaction, NoAreas);
        return;
    }
    TCollectAreaSession &follows = request.session.areas;
    follows.listTransaction = transaction;
    // With nothing listed, sendList reports every area as added and none as deleted.
    follows.listed.clear();
    sendList(request.connection, request.sessionNumber, follows, *areas, true);
}

// The transaction is only echoed: the stop ends whichever list the session follows, and is
// acknowledged even if there was none. Settings enumerations go on.
void areasEnumerateStop(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    if (!request.wellFormed())
        return;
    TCollectAreaSession &follows = request.session.areas;
    follows.listTransaction = 0;
    follows.listed.clear();
    request.acknowledge(AreasStoppedNot, transaction, Success);
}

// Several settings enumerations can run side by side, keyed by transaction; a start that reuses a
// transaction replaces the earlier one.
void settingsEnumerateStart(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    const QString name = request.fields.readUnicodeString();
    if (!request.wellFormed())
        return;
    const std::optional<QList<TSimCollectArea>> areas
        = areasOf(request.state(), request.session.object);
    // Points into the copy above, which therefore has to stay alive until the end of the handler.
    const TSimCollectArea *area = areas ? named(*areas, name) : nullptr;
    if (!area) {
        request.acknowledge(SettingsEnumerateStoppedNot, transaction, NoSuchArea);
        return;
    }
    TCollectAreaSession &follows = request.session.areas;
    // The area's own spelling of the name is kept, and the empty body makes sendSettings send the
    // settings at once.
    follows.settings[transaction] = {area->name, {}};
    sendSettings(request.connection, request.sessionNumber, follows, *areas);
}

void settingsEnumerateStop(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    if (!request.wellFormed())
        return;
    // Erasing a transaction that is not running does nothing, and the stop is acknowledged all the
    // same.
    request.session.areas.settings.erase(transaction);
    request.acknowledge(SettingsEnumerateStoppedNot, transaction, Success);
}

// Reads the whole command before it changes anything, so a malformed body leaves the area as it
// was. Each setting then gets its own outcome, and one that is refused does not hold back the
// others.
void settingsSet(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    const QString name = request.fields.readUnicodeString();
    QList<QPair<quint32, QByteArray>> settings;
    const qint32 count = request.fields.readUInt31();
    for (qint32 i = 0; i < count && !request.fields.overrun(); ++i) {
        const quint32 id = request.fields.readUInt4();
        // A negative size is turned into a read of one byte more than is left, such as 11 when 10
        // remain. That overruns the body, which ends the loop and fails the check below.
        const qint32 size = request.fields.readInt4();
        settings.append(
            {id, request.fields.readRaw(size < 0 ? request.fields.remaining() + 1 : size)});
    }
    if (!request.wellFormed())
        return;
    // Stands when the area is missing and also when the device is no logger, as the callback does
    // not run then. No setting has an outcome in either case, so the answer lists none.
    quint32 outcome = SetNoSuchArea;
    QList<quint32> outcomes;
    changeAreas(request, [&](TSimCollectAreas &areas) {
        TSimCollectArea *area = areas.find(name);
        if (!area)
            return false;
        outcome = Success;
        for (const auto &[id, value] : settings)
            outcomes.append(AreaMarks::changeSetting(areas, *area, id, value));
        // One setting that took effect is enough to announce the change, even if others were
        // refused.
        return outcomes.contains(TSimCollectAreas::SettingSet);
    });
    TVmrStream answer;
    answer.appendUInt4(transaction);
    answer.appendUInt4(outcome);
    answer.appendInt4(qint32(outcomes.size()));
    // Outcomes were appended in the order of the settings, so the same index pairs an id with its
    // outcome.
    for (qsizetype i = 0; i < outcomes.size(); ++i) {
        answer.appendUInt4(settings[i].first);
        answer.appendUInt4(outcomes[i]);
    }
    request.answer(SettingsSetAck, answer.data());
    // Comes after the answer, so the client has the outcome before the changed settings reach it.
    request.connection.refresh();
}

void inLocsCreate(TRequest &request)
{
    TVmrStream &fields = request.fields;
    const quint32 transaction = fields.readUInt4();
    const QString name = fields.readUnicodeString();
    // The value is not used, but it has to be read to reach the fields behind it.
    fields.readBool();
    QList<TSimInputLocation> locations;
    // With 20 bytes left, for example, a count of 1000 reads at most three locations.
    const qint32 count = fields.readUInt31();
    // Each location takes at least six bytes, so the count cannot make the list outgrow the body.
    for (qint32 i = 0; i < count && !fields.overrun() && fields.remaining() >= 6; ++i) {
        TSimInputLocation location;
        location.id = fields.readUint2();
        location.label = fields.readUnicodeString();
        locations.append(location);
    }
    fields.readBool();
    if (!request.wellFormed())
        return;
    // The answer when the callback does not run because the device is no logger.
    quint32 outcome = TSimCollectAreas::NoInputLocations;
    changeAreas(request, [&](TSimCollectAreas &areas) {
        outcome = areas.createInputLocations(name, locations, ownerOf(request));
        // True only for an area that was made, so a refused creation is not announced.
        return outcome == TSimCollectAreas::InLocsCreated;
    });
    answerMade(request, InLocsCreateAck, transaction, outcome, name);
}

void deleteArea(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    const QString name = request.fields.readUnicodeString();
    if (!request.wellFormed())
        return;
    // The qualified name matters: the plain NoSuchArea is this protocol's own code, while the
    // outcomes of remove belong to TSimCollectAreas.
    quint32 outcome = TSimCollectAreas::NoSuchArea;
    changeAreas(request, [&](TSimCollectAreas &areas) {
        outcome = areas.remove(name);
        return outcome == TSimCollectAreas::Deleted;
    });
    request.acknowledge(DeleteAck, transaction, outcome);
    request.connection.refresh();
}

void resetArea(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    const QString name = request.fields.readUnicodeString();
    if (!request.wellFormed())
        return;
    // Stays false for a device that is no logger as well as for a reset that fails; both are
    // answered with NoSuchArea.
    bool reset = false;
    changeAreas(request, [&](TSimCollectAreas &areas) {
        reset = areas.reset(name);
        return reset;
    });
    request.acknowledge(ResetAck, transaction, reset ? Success : NoSuchArea);
    request.connection.refresh();
}

void cloneArea(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    const QString source = request.fields.readUnicodeString();
    const QString name = request.fields.readUnicodeString();
    // Two flags end the command; they are read past and have no effect on the clone.
    request.fields.readBool();
    request.fields.readBool();
    if (!request.wellFormed())
        return;
    quint32 outcome = TSimCollectAreas::NoSuchSource;
    changeAreas(request, [&](TSimCollectAreas &areas) {
        outcome = areas.clone(source, name, ownerOf(request));
        return outcome == TSimCollectAreas::Cloned;
    });
    // The clone is announced to the sessions that follow the areas before it is answered, so a
    // client may delete it as soon as the answer comes.
    request.connection.refresh();
    // Refreshes once more after the answer. What the session was told is kept in its lists and
    // bodies, so sendList and sendSettings do not repeat it.
    answerMade(request, CloneAck, transaction, outcome, name);
}

} // namespace

// Brings one session up to date with its logger's areas. A session that follows nothing returns
// before the areas are copied. The list goes before the settings, so a client hears that an area
// was deleted before the settings enumeration on it ends.
void sendChanges(TServerProtocol &connection, quint32 number, TSession &session)
{
    TCollectAreaSession &follows = session.areas;
    if (session.kind != SessionKind::Device
        || (follows.listTransaction == 0 && follows.settings.empty()))
        return;
    const std::optional<QList<TSimCollectArea>> areas = areasOf(connection.state(), session.object);
    if (!areas)
        return;
    if (follows.listTransaction != 0)
        sendList(connection, number, follows, *areas, false);
    sendSettings(connection, number, follows, *areas);
}

// Removes the input-locations areas and clones that the session made and left behind. The number
// must be the one the session had when it made them, as the owner is matched on connection and
// number together.
void sessionEnded(TServerProtocol &connection, quint32 number, const TSession &session)
{
    if (session.kind != SessionKind::Device)
        return;
    const TSimAreaOwner owner {connection.id(), number};
    connection.state().collectAreas(session.object, [&](TSimCollectAreas &areas) {
        // True only when something was removed, so a session that made no areas ends without an
        // announcement.
        return !areas.removeOwnedBy([&](const TSimAreaOwner &made) { return made == owner; })
                    .isEmpty();
    });
}

// The handlers are local to this file, so this table is their only way in: a new command needs its
// entry here. All are bound to device sessions, whose object names the station they work on.
void addRoutes(TRouteTable &routes)
{
    const std::pair<quint32, THandler> table[] = {
        {AreasEnumerateStartCmd, areasEnumerateStart},
        {AreasEnumerateStopCmd, areasEnumerateStop},
        {SettingsEnumerateStartCmd, settingsEnumerateStart},
        {SettingsEnumerateStopCmd, settingsEnumerateStop},
        {SettingsSetCmd, settingsSet},
        {InLocsCreateCmd, inLocsCreate},
        {DeleteCmd, deleteArea},
        {ResetCmd, resetArea},
        {CloneCmd, cloneArea},
    };
    for (const auto &[type, handler] : table)
        routes.add(SessionKind::Device, type, handler);
}

} // namespace commserver::CollectAreaFamily
