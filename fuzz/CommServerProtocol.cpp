// One connection of the stand-in communication server fed arbitrary bytes, in pieces of a size
// the input chooses. The connection starts logged on, so that every handler is in reach.
#include "messaging/wire/VmrStream.h"
#include "stand-ins/commserver/protocol/ServerProtocol.h"
#include "stand-ins/commserver/ServerState.h"

#include <cstddef>
#include <cstdint>

using namespace commserver;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    TServerState state;
    state.open(QString(), true);
    QByteArray output;
    TServerProtocol protocol(state, false, output);

    TVmrStream logOn;
    logOn.appendUInt4(0);
    logOn.appendUnicodeString(QStringLiteral("fuzz"));
    logOn.appendUnicodeString(QString());
    logOn.appendUnicodeString(QStringLiteral("fuzz"));
    TVmrStream frame;
    frame.appendUInt4(quint32(logOn.size()) + 8);
    frame.appendUInt4(1);
    frame.appendUInt4(124);
    frame.appendRaw(logOn.data());
    protocol.receive(frame.data().constData(), frame.size());

    const size_t piece = size_t(data[0] % 32) + 1;
    const char *bytes = reinterpret_cast<const char *>(data + 1);
    bool open = true;
    for (size_t at = 0; open && at < size - 1; at += piece)
        open = protocol.receive(bytes + at, qsizetype(std::min(piece, size - 1 - at)));
    protocol.refresh();
    protocol.closeAllSessions(TServerProtocol::ServerShutDown);
    return 0;
}
