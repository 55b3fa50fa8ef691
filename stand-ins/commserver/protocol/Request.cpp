/*
 * Carries one message through its handler: the body is opened as a stream of fields, and whatever
 * the handler sends back goes through the connection under the request's own session number. A
 * handler reads its fields first, then calls wellFormed(), and only then acts.
 */
#include "stand-ins/commserver/protocol/Request.h"

#include "stand-ins/commserver/protocol/ServerProtocol.h"

namespace commserver {

TRequest::TRequest(TServerProtocol &connection, TSession &session, quint32 sessionNumber,
    quint32 type, const QByteArray &body)
    : connection(connection)
    , session(session)
    , sessionNumber(sessionNumber)
    , type(type)
    , body(body)
    , fields(body)
{
}

TServerState &TRequest::state() const
{
    return connection.state();
}

bool TRequest::wellFormed()
{
    if (fields.allRead())
        return true;
    reject(TServerProtocol::Malformed);
    return false;
}

// Passes on the whole body as it arrived, however far the fields were read.
void TRequest::reject(quint32 reason) const
{
    connection.reject(sessionNumber, type, body, TServerProtocol::RejectReason(reason));
}

void TRequest::answer(quint32 answerType, const QByteArray &answerBody) const
{
    connection.send(sessionNumber, answerType, answerBody);
}

void TRequest::acknowledge(quint32 ackType, quint32 transaction, quint32 outcome) const
{
    TVmrStream answer;
    answer.appendUInt4(transaction);
    answer.appendUInt4(outcome);
    connection.send(sessionNumber, ackType, answer.data());
}

} // namespace commserver
