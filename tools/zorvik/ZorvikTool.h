#pragma once
// The server's packet-network (Zorvik) routers with their links and nodes, the two server
// settings a neighbour search depends on, and neighbour searches on packet-network ports with an
// optional time limit. Every search that starts ends with exactly one OnFindNeighborsStopped:
// when the server answers, rejects the search, closes the port's session, or stays silent after
// the search was told to stop.
#include "messaging/server/VmrClientBase.h"
#include "tools/zorvik/ZorvikProxy.h"

#include <map>
#include <memory>

class TZorvikTool : public TVmrClientBase
{
    Q_OBJECT
public:
    // Outcomes of a search beyond the server's own: it rejected the search, or the port's
    // session ended (the server or the connection went, or gave no answer to a stop).
    static constexpr quint32 SearchRejected = 999999;
    static constexpr quint32 SearchSessionLost = 99;
    // The one error this component reports: an answer that did not read as its layout.
    static constexpr int ecBadAnswer = 1;
    // The router of every port when the server keeps one for all.
    static inline const QString GlobalRouterName = QStringLiteral("__global__");

    explicit TZorvikTool(QObject *owner = nullptr);
    ~TZorvikTool() override;

    bool useGlobalZorvikRouter() const { return FuseGlobalZorvikRouter; }
    quint32 zorvikComputerId() const { return FZorvikComputerID; }

    // Starts a search for the neighbours of the port device; the result leaves out the address
    // given here. timeLimitMs 0 lets it run until the server ends it or it is stopped. False,
    // sending nothing, when a search runs on the port already or the tool is not connected.
    bool FindZorvikNeighbors(const QString &portName, quint32 notZorvikID, quint32 timeLimitMs);
    // Stops the port's search now (delayMs 0) or after the delay; false when none runs there.
    bool stopFindingZorvikNeighbors(const QString &portName, quint32 delayMs);
    // How long a search told to stop waits for the server's answer before it ends as lost.
    quint32 stopAnswerTime = 10000;

    // Router names are compared without regard to case.
    TZorvikProxy *getZorvikProxy(const QString &routerName) const;
    quint32 getNodeCount(const QString &routerName) const;
    // The node at the index of the router's nodes in key-text order; none beyond them.
    const TNode *getNode(const QString &routerName, quint32 index) const;
    // The addresses of the port's router ("__global__" when the server keeps one router) other
    // than the one given and the server computer's own, in key-text order, joined by ", ".
    QString getNodesForZorvikPortOtherthan(const QString &portName, quint32 address) const;

    TVmrEvent<QObject *, const QString &> OnRouterAdded;
    TVmrEvent<QObject *, const QString &> OnRouterDeleted;
    TVmrEvent<QObject *, const QString &, const TLink &> OnLinkAdded;
    TVmrEvent<QObject *, const QString &, const TLink &> OnLinkDeleted;
    TVmrEvent<QObject *, const QString &, const TLink &> OnLinkChanged;
    TVmrEvent<QObject *, const QString &, const TNode &> OnNodeAdded;
    TVmrEvent<QObject *, const QString &, const TNode &> OnNodeDeleted;
    TVmrEvent<QObject *> OnSettingsChanged;
    // outcome, the addresses found (outcomes 1 and 4 only), the port.
    TVmrEvent<QObject *, quint32, const QString &, const QString &> OnFindNeighborsStopped;

protected:
    void LogOnAck(quint32 tran, bool success, bool admin) override;
    void SettingsNotification(TVmrMsg *msg) override;
    void EnumerateZorvikRouterNamesNotification(
        quint32 tran, quint32 change, TVmrMsg *msg) override;

private:
    friend class TZorvikProxy;
    class TDeviceProxy;

    void reportUnread(const char *handler, TVmrMsg *msg);
    void OpenZorvikSession(const QString &routerName);
    void endSearch(TDeviceProxy *proxy, quint32 outcome);
    TDeviceProxy *findSearch(const QString &portName) const;

    // By lower-case name.
    std::map<QString, std::unique_ptr<TZorvikProxy>> ZorvikProxyList;
    std::map<QString, std::unique_ptr<TDeviceProxy>> DeviceProxyList;
    bool FuseGlobalZorvikRouter = false;
    quint32 FZorvikComputerID = 0;
};
