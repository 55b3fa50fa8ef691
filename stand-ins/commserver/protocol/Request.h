#pragma once
// One message that arrived on a session, handed to the handler its route names. A handler reads
// the request's fields, asks the simulated world (state()) and writes its answer; it never
// simulates anything itself.
#include "messaging/wire/VmrStream.h"
#include "stand-ins/commserver/protocol/Session.h"

#include <QByteArray>

namespace commserver {

class TServerProtocol;
class TServerState;

class TRequest
{
public:
    TRequest(TServerProtocol &connection, TSession &session, quint32 sessionNumber, quint32 type,
        const QByteArray &body);

    TServerProtocol &connection;
    TSession &session;
    const quint32 sessionNumber;
    const quint32 type;
    const QByteArray body;
    TVmrStream fields;

    TServerState &state() const;

    // False, after rejecting the request as malformed, when its body was not read exactly.
    // Every handler checks this after reading its fields and before acting.
    bool wellFormed();
    // Rejects the request with one of TServerProtocol's reject reasons.
    void reject(quint32 reason) const;
    // Sends a message on the request's session.
    void answer(quint32 answerType, const QByteArray &answerBody = {}) const;
    // An acknowledgement of a transaction and its outcome.
    void acknowledge(quint32 ackType, quint32 transaction, quint32 outcome) const;
};

} // namespace commserver
