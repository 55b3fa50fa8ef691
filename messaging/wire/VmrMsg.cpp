/*
 * Manages the lifetime of reference-counted messages, creates them on the heap with one reference,
 * and renders them as text for the traffic trace.
 */
#include "messaging/wire/VmrMsg.h"

#include "messaging/wire/VmrMsgNames.h"
#include "platform/TraceSink.h"

void TVmrAsyncMsg::release()
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // The acquire-release order makes the other holders' writes visible to the thread that
    // deletes.
    if (refCnt.fetch_sub(1, std::memory_order_acq_rel) <= 1)
        delete this;
}

TVmrMsg::TVmrMsg(quint32 type, quint32 session, const QByteArray &body)
    : TVmrAsyncMsg(body)
    , msgType(type)
    , sesNbr(session)
{
}

TVmrMsg *TVmrMsg::createMsg(quint32 type, quint32 session)
{
    return new TVmrMsg(type, session, {});
}

TVmrMsg *TVmrMsg::createMsg(quint32 type, quint32 session, const QByteArray &body)
{
    return new TVmrMsg(type, session, body);
}

QString TVmrMsg::toString() const
{
    return QString::asprintf("%4d %4d %4d ", int(msgType), int(sesNbr), int(size()))
        + GetMessageText(qint32(msgType)) + QStringLiteral(": ") + TVmrStream::toString();
}

namespace {

// Every message passes here both ways: the dump is only built while a viewer has the channel open.
void traceTraffic(const char *direction, const TVmrMsg &msg)
{
    // Created on the first traced message and shared by both directions.
    static TTraceChannel channel(QStringLiteral("msgtrace"));
    if (channel.isListening())
        channel.write((QLatin1String(direction) + msg.toString()).toUtf8());
}

} // namespace

void TraceMsgIn(const TVmrMsg &msg)
{
    traceTraffic("--> ", msg);
}

void TraceMsgOut(const TVmrMsg &msg)
{
    traceTraffic("<-- ", msg);
}
