#include "tools/zorvik/ZorvikTool.h"

#include "client/server/ServerSettings.h"
#include "client/settings/SettingsStream.h"
#include "controls/VmrTimer.h"
#include "messaging/core/VmrAsynchronous.h"
#include "messaging/proxies/VmrTessaroDeviceProxy.h"
#include "messaging/proxies/VmrTessaroProxy.h"
#include "messaging/wire/VmrMsg.h"

namespace {

enum : quint32 { RouterAdded = 1, RouterDeleted = 2 };
constexpr quint32 FindNeighboursStartCmd = 1012;
// The server still searches: the search goes on, and so does its time limit.
constexpr quint32 SearchStillRunning = 5;

} // namespace

// The session on one port while a neighbour search runs there.
class TZorvikTool::TDeviceProxy : public TVmrTessaroDeviceProxy
{
public:
    TDeviceProxy(TZorvikTool *owner, const QString &name, quint32 notZorvik)
        : TVmrTessaroDeviceProxy(owner->Server(), name, ldiZorvikPort)
        , DeviceName(name)
        , myOwner(owner)
        , notZorvikID(notZorvik)
    {
        QObject::connect(&VmrTimerStop, &TVmrTimer::OnTimer, [this] { timerFired(); });
    }

    const QString DeviceName;
    TZorvikTool *const myOwner;
    TVmrTimer VmrTimerStop;
    const quint32 notZorvikID;
    quint32 findNeighborTime = 0;
    quint32 ZorvikNeighborTrans = 0;
    bool FindingNeighbors = false;
    // The stop went out; the timer now waits for its answer.
    bool stopSent = false;

    void start(quint32 timeLimit)
    {
        FindingNeighbors = true;
        stopSent = false;
        findNeighborTime = timeLimit;
        ZorvikNeighborTrans = myOwner->GetTransNum();
        FindZorvikNeighboursStartCmd(ZorvikNeighborTrans);
    }
    void startTimer(quint32 interval)
    {
        VmrTimerStop.SetInterval(interval);
        VmrTimerStop.SetEnabled(true);
    }
    void stopNow()
    {
        FindZorvikNeighboursStopCmd(ZorvikNeighborTrans);
        stopSent = true;
        startTimer(myOwner->stopAnswerTime);
    }

    void FindZorvikNeighboursStartAck(quint32 tran) override
    {
        if (!FindingNeighbors)
            return;
        ZorvikNeighborTrans = tran;
        if (findNeighborTime != 0 && !stopSent)
            startTimer(findNeighborTime);
    }
    void FindZorvikNeighboursStoppedNotification(quint32 tran, quint32 outcome) override
    {
        if (FindingNeighbors && tran == ZorvikNeighborTrans && outcome != SearchStillRunning)
            myOwner->endSearch(this, outcome);
    }
    void MessageRejectedNotification(quint32, const QString &, TVmrMsg *rejected) override
    {
        if (FindingNeighbors && rejected->msgType == FindNeighboursStartCmd)
            myOwner->endSearch(this, SearchRejected);
    }
    void SessionClosedNotification(quint32, const QString &) override
    {
        if (FindingNeighbors)
            myOwner->endSearch(this, SearchSessionLost);
    }

private:
    void timerFired()
    {
        VmrTimerStop.SetEnabled(false);
        if (!FindingNeighbors)
            return;
        if (stopSent)
            myOwner->endSearch(this, SearchSessionLost);
        else
            stopNow();
    }
};

TZorvikTool::TZorvikTool(QObject *owner)
    : TVmrClientBase(owner)
{
}

TZorvikTool::~TZorvikTool() = default;

void TZorvikTool::reportUnread(const char *handler, TVmrMsg *msg)
{
    reportNotAtEnd(ecBadAnswer, handler, msg);
}

void TZorvikTool::LogOnAck(quint32, bool, bool)
{
    // A new session hears of every router again.
    ZorvikProxyList.clear();
    Server()->EnumerateZorvikRouterNamesStartCommand(GetTransNum());
    Server()->GetSettingsCmd();
}

void TZorvikTool::SettingsNotification(TVmrMsg *msg)
{
    // Each value is read within its declared size; a shorter one leaves the setting as it was.
    const bool whole = SettingsStream::read(*msg, [this](quint32 id, TVmrStream &value) {
        if (id == TServerSettings::siZorvikComputerID && value.size() >= 2)
            FZorvikComputerID = value.readUint2();
        else if (id == TServerSettings::siUseGlobalZorvikRouter && value.size() >= 1)
            FuseGlobalZorvikRouter = value.readBool();
    });
    if (!whole || !msg->allRead())
        reportUnread("SettingsNotification", msg);
    OnSettingsChanged(this);
}

void TZorvikTool::EnumerateZorvikRouterNamesNotification(quint32, quint32 change, TVmrMsg *msg)
{
    const QString name = msg->readUnicodeString();
    if (!msg->allRead()) {
        reportUnread("EnumerateZorvikRouterNamesNotification", msg);
        return;
    }
    if (change == RouterAdded) {
        if (getZorvikProxy(name))
            return;
        OpenZorvikSession(name);
        OnRouterAdded(this, name);
    } else if (change == RouterDeleted) {
        if (ZorvikProxyList.erase(name.toLower()) != 0)
            OnRouterDeleted(this, name);
    }
}

void TZorvikTool::OpenZorvikSession(const QString &routerName)
{
    auto &entry = ZorvikProxyList[routerName.toLower()];
    entry.reset();
    entry = std::make_unique<TZorvikProxy>(Server(), routerName, this);
}

TZorvikProxy *TZorvikTool::getZorvikProxy(const QString &routerName) const
{
    const auto found = ZorvikProxyList.find(routerName.toLower());
    return found == ZorvikProxyList.end() ? nullptr : found->second.get();
}

quint32 TZorvikTool::getNodeCount(const QString &routerName) const
{
    const TZorvikProxy *proxy = getZorvikProxy(routerName);
    return proxy ? quint32(proxy->nodeList.size()) : 0;
}

const TNode *TZorvikTool::getNode(const QString &routerName, quint32 index) const
{
    const TZorvikProxy *proxy = getZorvikProxy(routerName);
    if (!proxy || index >= quint32(proxy->nodeList.size()))
        return nullptr;
    return &*std::next(proxy->nodeList.cbegin(), index);
}

QString TZorvikTool::getNodesForZorvikPortOtherthan(const QString &portName, quint32 address) const
{
    const TZorvikProxy *proxy
        = getZorvikProxy(FuseGlobalZorvikRouter ? GlobalRouterName : portName);
    if (!proxy)
        return {};
    QStringList addresses;
    for (const TNode &node : proxy->nodeList)
        if (node.zorvikID != address && node.zorvikID != FZorvikComputerID)
            addresses.append(node.toString());
    return addresses.join(QLatin1String(", "));
}

TZorvikTool::TDeviceProxy *TZorvikTool::findSearch(const QString &portName) const
{
    const auto found = DeviceProxyList.find(portName.toLower());
    return found == DeviceProxyList.end() ? nullptr : found->second.get();
}

bool TZorvikTool::FindZorvikNeighbors(
    const QString &portName, quint32 notZorvikID, quint32 timeLimitMs)
{
    if (!Server() || !Server()->isConnected())
        return false;
    TDeviceProxy *proxy = findSearch(portName);
    if (!proxy) {
        auto made = std::make_unique<TDeviceProxy>(this, portName, notZorvikID);
        proxy = made.get();
        DeviceProxyList[portName.toLower()] = std::move(made);
    }
    if (proxy->FindingNeighbors)
        return false;
    proxy->start(timeLimitMs);
    return true;
}

bool TZorvikTool::stopFindingZorvikNeighbors(const QString &portName, quint32 delayMs)
{
    TDeviceProxy *proxy = findSearch(portName);
    if (!proxy || !proxy->FindingNeighbors)
        return false;
    if (delayMs == 0)
        proxy->stopNow();
    else
        proxy->startTimer(delayMs);
    return true;
}

void TZorvikTool::endSearch(TDeviceProxy *proxy, quint32 outcome)
{
    proxy->FindingNeighbors = false;
    proxy->ZorvikNeighborTrans = 0;
    proxy->VmrTimerStop.SetEnabled(false);
    const QString port = proxy->DeviceName;
    const QString found = outcome == 1 || outcome == 4
        ? getNodesForZorvikPortOtherthan(port, proxy->notZorvikID)
        : QString();
    // The proxy is in the middle of handling a message of its own.
    const auto entry = DeviceProxyList.find(port.toLower());
    if (entry != DeviceProxyList.end()) {
        AsynchronousFree(entry->second.release());
        DeviceProxyList.erase(entry);
    }
    OnFindNeighborsStopped(this, outcome, found, port);
}
