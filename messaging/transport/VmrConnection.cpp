/*
 * Turns the numeric close code of a connection into a fixed English text through one stateless
 * switch.
 */
#include "messaging/transport/VmrConnection.h"

QString closeReasonText(quint32 code)
{
    switch (code) {
    case rcOpenFailed:
        return QStringLiteral("Open Failed");
    case rcInsufficientResources:
        return QStringLiteral("Insuffient Resources");
    case rcConnectionLost:
        return QStringLiteral("Server object was deleted or shut down.");
    case rcNormalShutdown:
        return QStringLiteral("Normal shutdown");
    case rcHeartbeatFailed:
        return QStringLiteral("Heartbeat failed");
    case rcSocketFailed:
        return QStringLiteral("Socket Failed");
    case rcServerClosed:
        return QStringLiteral("Server closed");
    case rcConnectFailed:
        return QStringLiteral("Connect Failed");
    case rcManuallyDisconnected:
        return QStringLiteral("Manually Disconnected");
    case rcLogonFailed:
        return QStringLiteral("Logon Failed");
    default:
        // A code outside the enumeration, such as 0 or 11, gives a null QString, so whoever shows
        // the text must be ready for an empty one.
        return {};
    }
}
