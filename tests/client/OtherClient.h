#pragma once
// A second client of the stand-in server in the test's own process, spoken to without a socket:
// it logs on as the program generator does and can take the network lock.
#include "messaging/wire/VmrStream.h"
#include "stand-ins/commserver/ServerState.h"
#include "stand-ins/commserver/protocol/ServerProtocol.h"

#include <QByteArray>

class OtherClient
{
public:
    explicit OtherClient(commserver::TServerState &state)
        : protocol(state, false, output)
    {
        TVmrStream logOn;
        logOn.appendUInt4(0);
        for (const char *text : {"Zaver", "", "StatusMonitor"})
            logOn.appendUnicodeString(QLatin1String(text));
        send(124, logOn);
    }
    void send(quint32 type, const TVmrStream &body)
    {
        TVmrStream frame;
        frame.appendUInt4(quint32(body.data().size()) + 8);
        frame.appendUInt4(1);
        frame.appendUInt4(type);
        frame.appendRaw(body.data());
        protocol.receive(frame.data().constData(), frame.data().size());
    }
    void lock()
    {
        TVmrStream tran;
        tran.appendUInt4(77);
        output.clear();
        send(901, tran);
    }
    // Whether the last answer was the lock granted.
    bool granted() const
    {
        return output.size() >= 12 && TVmrStream(output.mid(8, 4)).readUInt4() == 902;
    }

    QByteArray output;
    commserver::TServerProtocol protocol;
};
