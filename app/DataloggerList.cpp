#include "app/DataloggerList.h"

#include "messaging/proxies/VmrTessaroProxy.h"
#include "messaging/wire/VmrMsg.h"

bool TDataloggerList::ReadNetworkMap(TVmrStream &body)
{
    body.readUInt31(); // network map version
    body.readUInt31(); // agent transaction
    const quint32 count = body.readUInt4();
    QList<TDataloggerEntry> loggers;
    // A hostile count ends with the body: every record reads at least its fixed fields.
    for (quint32 i = 0; i < count && !body.overrun(); ++i) {
        const auto type = TTessaroDevice::IntToDevType(body.readUInt31());
        body.readUInt31(); // device object id
        const QString name = body.readUnicodeString();
        body.readUInt31(); // level
        if (TTessaroDevice::IsALogger(type))
            loggers.append({name, type});
    }
    if (!body.allRead())
        return false;
    FDataloggers = loggers;
    return true;
}

void TDataloggerList::LogOnAck(quint32, bool, bool)
{
    Server()->EnumerateNetworkMapCmd();
}

void TDataloggerList::NetworkMapNotification(TVmrMsg *msg)
{
    if (!ReadNetworkMap(*msg)) {
        OnError(this, 1,
            QStringLiteral("Internal Error! Not at end of message in \"NetworkMapNotification\""));
        return;
    }
    OnChanged(this);
}
