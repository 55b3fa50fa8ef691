// Messages on server sessions that help a client build communication paths: the server
// computer's telephony lines, countries and serial ports, dialling rules, and the default
// settings of device types.
#include "messaging/wire/VmrStream.h"
#include "stand-ins/commserver/ServerState.h"
#include "stand-ins/commserver/protocol/Request.h"
#include "stand-ins/commserver/protocol/RouteTable.h"
#include "stand-ins/commserver/world/SimPathLists.h"

namespace commserver::PathListsFamily {

namespace {

enum : quint32 {
    TapiLinesStartCmd = 155,
    TapiLinesStartedNot = 156,
    TapiLineAddedNot = 157,
    CountriesCmd = 161,
    CountriesAck = 162,
    TranslateDialingStringCmd = 175,
    TranslateDialingStringAck = 176,
    DefaultSettingsCmd = 185,
    DefaultSettingsAck = 186,
    ComPortsCmd = 190,
    ComPortsAck = 191,
};

// The same value serves as a whole answer's outcome and, in the default settings, as the outcome
// of each single setting.
constexpr quint32 Success = 1;

// Answers with a series of messages: one that the listing started, then one per line, each
// repeating the transaction so the client can match them. No count and no closing message is sent,
// so with no lines the client gets the start alone.
void tapiLines(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    if (!request.wellFormed())
        return;
    TVmrStream started;
    started.appendUInt4(transaction);
    request.answer(TapiLinesStartedNot, started.data());
    for (const QString &line : SimPathLists::tapiLines()) {
        TVmrStream added;
        added.appendUInt4(transaction);
        added.appendAsciiString(line);
        request.answer(TapiLineAddedNot, added.data());
    }
}

void countries(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    if (!request.wellFormed())
        return;
    // Kept in a local so that the count written ahead of the entries and the entries themselves
    // come from one list. Two countries give transaction, 1, 2, code, name, code, name.
    const auto list = SimPathLists::countries();
    TVmrStream answer;
    answer.appendUInt4(transaction);
    answer.appendUInt4(Success);
    answer.appendUInt4(quint32(list.size()));
    for (const auto &[code, name] : list) {
        answer.appendUInt4(code);
        answer.appendAsciiString(name);
    }
    request.answer(CountriesAck, answer.data());
}

void comPorts(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    if (!request.wellFormed())
        return;
    // The list is made from the serial ports the server state reports in use at this moment, so
    // each request asks afresh.
    const QStringList ports = SimPathLists::comPorts(request.state().serialPortsInUse());
    TVmrStream answer;
    answer.appendUInt4(transaction);
    answer.appendUInt4(Success);
    answer.appendUInt4(quint32(ports.size()));
    for (const QString &port : ports)
        answer.appendAsciiString(port);
    request.answer(ComPortsAck, answer.data());
}

void translateDialingString(TRequest &request)
{
    // The reads must follow the order of the fields in the body: transaction, line, country, area,
    // number. They are checked together afterwards, so nothing is translated from a body that was
    // not read exactly.
    TVmrStream &fields = request.fields;
    const quint32 transaction = fields.readUInt4();
    const QString line = fields.readAsciiString();
    const quint32 country = fields.readUInt4();
    const QString area = fields.readAsciiString();
    const QString number = fields.readAsciiString();
    if (!request.wellFormed())
        return;
    TVmrStream answer;
    answer.appendUInt4(transaction);
    answer.appendUInt4(Success);
    answer.appendAsciiString(SimPathLists::translateDialingString(line, country, area, number));
    request.answer(TranslateDialingStringAck, answer.data());
}

// The defaults of the first type asked for: per setting its id, outcome 1, size and value.
void defaultSettings(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    const QList<qint32> types = request.fields.readUint31Array();
    if (!request.wellFormed())
        return;
    // An empty list gives 0 here, which the range check below refuses; further types in the list
    // are read but not answered.
    const int type = types.value(0);
    TVmrStream answer;
    answer.appendUInt4(transaction);
    // Checked before the number is turned into a device type. The refusal is outcome 2 right after
    // the transaction, with no count or settings behind it.
    if (type <= 0 || type >= TTessaroDevice::DeviceTypeCount) {
        answer.appendUInt4(2);
        request.answer(DefaultSettingsAck, answer.data());
        return;
    }
    const QMap<quint32, QByteArray> settings
        = SimPathLists::defaultSettings(TTessaroDevice::IntToDevType(type));
    answer.appendUInt4(Success);
    answer.appendUInt4(quint32(settings.size()));
    // The map runs in ascending order of setting id. Values are raw bytes without a length of
    // their own, so the size must go before each: a 4-byte value goes out as id, 1, 4 and its four
    // bytes.
    for (auto it = settings.cbegin(); it != settings.cend(); ++it) {
        answer.appendUInt4(it.key());
        answer.appendUInt4(Success);
        answer.appendUInt4(quint32(it->size()));
        answer.appendRaw(*it);
    }
    request.answer(DefaultSettingsAck, answer.data());
}

} // namespace

// No access or body limit is given, so each route takes the defaults: the session must have logged
// on, and a body may have at most 1024 * 1024 bytes.
void addRoutes(TRouteTable &routes)
{
    routes.add(SessionKind::Server, TapiLinesStartCmd, tapiLines);
    routes.add(SessionKind::Server, CountriesCmd, countries);
    routes.add(SessionKind::Server, TranslateDialingStringCmd, translateDialingString);
    routes.add(SessionKind::Server, DefaultSettingsCmd, defaultSettings);
    routes.add(SessionKind::Server, ComPortsCmd, comPorts);
}

} // namespace commserver::PathListsFamily
