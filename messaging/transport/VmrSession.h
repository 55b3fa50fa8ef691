#pragma once
// A session whose handlers are registered per message type (the inter-application client uses
// it). Table entries take precedence over the built-in handling of types 3 and 4.
#include "messaging/transport/VmrMsgHandler.h"

#include <functional>
#include <utility>
#include <vector>

using TSessionClosedEvent = std::function<void(quint32 Code, const QString &Reason)>;

class TVmrSession : public TVmrMsgHandler
{
public:
    using TMsgMethod = std::function<void(TVmrMsg *msg)>;

    ~TVmrSession() override;

    TVmrMsgRouter *Router() const { return FRouter; }
    quint32 SessionNumber() const { return FSessionNumber; }

    void openSession(TVmrMsgRouter *router);
    void closeSession();
    bool isConnected() const { return FRouter != nullptr; }
    // The caller keeps its reference. Not connected: OnClosedSessionNotification(4,
    // "Session is not open") when assigned.
    void sendMsg(TVmrMsg *msg);
    // Handlers are searched in the order they were added; the first for the type wins.
    void AddMessage(quint32 type, TMsgMethod handler);

    bool HandleVmrMsg(TVmrMsg *msg) override;
    void VmrMsgWasNotHandled(TVmrMsg *msg) override;
    void ClosedSessionNotification(quint32 code, const QString &reason) override;

    TSessionClosedEvent OnClosedSessionNotification;
    // The rejected message lives for this call only.
    std::function<void(TVmrMsg *msg, quint32 code, const QString &reason)>
        OnMessageRejectedNotification;
    std::function<void(TVmrMsg *msg)> OnMessageNotHandledNotification;

    static QString sessionClosedText(quint32 reason);
    static QString messageRejectedText(quint32 reason);

private:
    TVmrMsgRouter *FRouter = nullptr;
    quint32 FSessionNumber = 0;
    std::vector<std::pair<quint32, TMsgMethod>> m_MethodTable;
};
