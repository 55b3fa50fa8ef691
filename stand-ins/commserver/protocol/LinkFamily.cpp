// Messages on device sessions about the link the server keeps to the device: the warning and
// failure messages it recorded when the link failed.
#include "messaging/wire/VmrStream.h"
#include "stand-ins/commserver/ServerState.h"
#include "stand-ins/commserver/protocol/Request.h"
#include "stand-ins/commserver/protocol/RouteTable.h"

namespace commserver::LinkFamily {

namespace {

enum : quint32 {
    LinkMessagesCmd = 1027,
    LinkMessagesAck = 1028,
};

void linkMessages(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    if (!request.wellFormed())
        return;
    const QList<TSimLinkMessage> messages = request.state().linkMessages(request.session.object);
    TVmrStream answer;
    answer.appendUInt4(transaction);
    answer.appendUInt4(quint32(messages.size()));
    for (const TSimLinkMessage &message : messages) {
        answer.appendUnicodeString(message.device);
        answer.appendInt8(message.time);
        answer.appendUInt4(message.kind);
        answer.appendAsciiString(message.text);
    }
    request.answer(LinkMessagesAck, answer.data());
}

} // namespace

void addRoutes(TRouteTable &routes)
{
    routes.add(SessionKind::Device, LinkMessagesCmd, linkMessages);
}

} // namespace commserver::LinkFamily
