// Messages on device sessions: what a client asks of one device of the network (a port, a
// modem, a datalogger).
#include "messaging/wire/VmrStream.h"
#include "messaging/wire/VmrTypes.h"
#include "stand-ins/commserver/ServerState.h"
#include "stand-ins/commserver/protocol/Request.h"
#include "stand-ins/commserver/protocol/RouteTable.h"
#include "stand-ins/commserver/protocol/ServerProtocol.h"

#include <QDateTime>

namespace commserver {

namespace {

enum : quint32 {
    DeviceClockCheckCmd = 255,
    DeviceClockCheckAck = 256,
};

constexpr quint32 Success = 1;

// The simulated loggers keep the server's time, so a check finds no difference.
void clockCheck(TRequest &request)
{
    const quint32 transaction = request.fields.readUInt4();
    if (!request.wellFormed())
        return;
    const std::optional<TSimDevice> device = request.state().device(request.session.object);
    if (!device || !TTessaroDevice::IsALogger(device->type)) {
        request.reject(TServerProtocol::UnsupportedType);
        return;
    }
    TVmrStream answer;
    answer.appendUInt4(transaction);
    answer.appendUInt4(Success);
    answer.appendInt8(DateTimeToVmrTime(QDateTime::currentDateTime()));
    answer.appendInt8(0);
    request.answer(DeviceClockCheckAck, answer.data());
}

} // namespace

void DeviceFamily::addRoutes(TRouteTable &routes)
{
    routes.add(SessionKind::Device, DeviceClockCheckCmd, clockCheck);
}

} // namespace commserver
