#pragma once
// Protocol messages. A message crosses between the user-interface thread and a socket thread by
// reference count: a holder adds a reference before it hands the message on, every holder
// releases exactly once, and the last release frees it, on whichever thread that happens.
//
// Ownership rules of the messaging layer: TVmrProxy::sendMsg takes over the caller's reference;
// the router's, the session's and the connection's sendMsg do not. A received message is
// released by the handler base after HandleVmrMsg; a handler that keeps it adds a reference.
#include "messaging/core/VmrObject.h"
#include "messaging/wire/VmrStream.h"

#include <atomic>

// Also a TVmrObject, so that messages can be handed to receivers of the asynchronous dispatcher.
class TVmrAsyncMsg : public TVmrStream, public TVmrObject
{
public:
    TVmrAsyncMsg() = default;
    explicit TVmrAsyncMsg(const QByteArray &body)
        : TVmrStream(body)
    {
    }
    void incRefCnt() { refCnt.fetch_add(1, std::memory_order_relaxed); }
    // Frees the message when this was the last reference.
    void release();
    int refCount() const { return refCnt.load(); }

protected:
    // Only release() frees a message.
    ~TVmrAsyncMsg() override = default;

private:
    std::atomic<int> refCnt {1};
};

class TVmrMsg : public TVmrAsyncMsg
{
public:
    // A new, empty message with one reference (the caller's).
    static TVmrMsg *createMsg(quint32 type, quint32 session = 0);
    // A received or rebuilt message whose body is these bytes, positioned at its start.
    static TVmrMsg *createMsg(quint32 type, quint32 session, const QByteArray &body);

    quint32 msgType = 0;
    // 0 until the sending session stamps it.
    quint32 sesNbr = 0;
    // The sending session hears how much of the message has been written to the connection, for
    // a window that counts the bytes of a large one as they leave. Set before it is sent.
    bool reportWritten = false;

    // "%4d %4d %4d " with type, session and body size, the type's padded name, ": " and the
    // hexadecimal dump of the body.
    QString toString() const override;

private:
    TVmrMsg(quint32 type, quint32 session, const QByteArray &body);
};

// Traffic trace on the channel "msgtrace": "--> " for received and "<-- " for sent messages.
void TraceMsgIn(const TVmrMsg &msg);
void TraceMsgOut(const TVmrMsg &msg);
