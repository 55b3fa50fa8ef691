#pragma once
// Proxies and connections that write down what happens to them.
#include "messaging/proxies/VmrProxy.h"
#include "messaging/transport/VmrConnection.h"
#include "messaging/wire/VmrMsg.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <tuple>

struct ReceivedMsg
{
    quint32 type;
    quint32 session;
    QByteArray body;
};

class RecordingProxy : public TVmrProxy
{
public:
    QStringList events;
    QList<ReceivedMsg> handled;
    QList<ReceivedMsg> rejected;
    QList<quint32> closedCodes;
    // Of each report of bytes written: the message's type, the count and the message's whole size.
    QList<std::tuple<quint32, qint64, qint64>> written;

    bool HandleVmrMsg(TVmrMsg *msg) override
    {
        if (TVmrProxy::HandleVmrMsg(msg))
            return true;
        handled.append({msg->msgType, msg->sesNbr, msg->data()});
        return true;
    }
    void MsgWritten(const TVmrMsg &msg, qint64 count, qint64 whole) override
    {
        written.append({msg.msgType, count, whole});
    }
    void MessageRejectedNotification(quint32 code, const QString &reason, TVmrMsg *msg) override
    {
        events << QStringLiteral("rejected %1 %2").arg(code).arg(reason);
        rejected.append({msg->msgType, msg->sesNbr, msg->data()});
    }
    void SessionClosedNotification(quint32 code, const QString &reason) override
    {
        closedCodes.append(code);
        events << QStringLiteral("closed %1 %2").arg(code).arg(reason);
    }
    void QuerySvrResp(const QString &name, const QString &version) override
    {
        events << QStringLiteral("server %1 %2").arg(name, version);
    }
};

// What a RecordingConnection saw; it outlives the connection, which its router frees.
struct ConnectionLog
{
    QList<ReceivedMsg> sent;
    int opens = 0;
    int finalized = 0;
    int abandoned = 0;
    int destroyed = 0;
};

// A transport that is open from openConnection() on and writes down what it is asked to do.
class RecordingConnection : public TVmrConnection
{
public:
    explicit RecordingConnection(ConnectionLog *log)
        : log(log)
    {
    }
    ~RecordingConnection() override { ++log->destroyed; }
    bool GetPaused() const override { return false; }
    void SetPaused(bool) override { }
    bool openConnection() override
    {
        ++log->opens;
        opened = true;
        return false;
    }
    bool getIsOpened() const override { return opened; }
    void sendMsg(TVmrMsg *msg) override
    {
        log->sent.append({msg->msgType, msg->sesNbr, msg->data()});
    }
    bool finalizeConnectionCommunication() override
    {
        opened = false;
        ++log->finalized;
        return true;
    }
    void AbandonConnection() override { ++log->abandoned; }

    ConnectionLog *log;
    bool opened = false;
};
