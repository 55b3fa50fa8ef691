#pragma once
// One packet-network router as the neighbour tool follows it: the links the server reports for
// it and the nodes at their ends, each kept once under its key text and in key-text order.
#include "messaging/proxies/VmrTessaroZorvikRouterProxy.h"

#include <QMap>
#include <QString>

class TVmrStream;
class TZorvikTool;

// A node of the packet network: its address there, the network-map identifier of its device and
// whether it routes for others.
struct TNode
{
    quint32 zorvikID = 0;
    quint32 netMapID = 0;
    bool isRouter = false;

    // The key: the address in decimal.
    QString toString() const;
    // Address, network-map identifier and router flag, as a link record carries each node.
    static TNode read(TVmrStream &stream);
};

struct TLink
{
    TNode node1;
    TNode node2;
    quint32 WorstCaseReponseTime = 0;

    // The key: the two nodes' keys joined by " - ".
    QString toString() const;
    // Each node as address ":" network-map identifier, joined by " - ".
    QString toStringWithNetMapID() const;
    // The two nodes and the worst-case response time.
    static TLink read(TVmrStream &stream);
    // The bytes of one link record.
    static constexpr qsizetype RecordSize = 18;
};

class TZorvikProxy : public TVmrTessaroZorvikRouterProxy
{
public:
    // Opens the router's session through the tool's server session and asks for its links.
    TZorvikProxy(TVmrTessaroProxy *serverProxy, const QString &routerName, TZorvikTool *owner);

    const QString routerName;
    TZorvikTool *const myOwner;
    QMap<QString, TNode> nodeList;
    QMap<QString, TLink> linkList;

    void ZorvikLinksEnumerateStartAck(quint32 tran, TVmrMsg *msg) override;
    void ZorvikLinksEnumerateLinksNotification(
        quint32 tran, qint16 changeKind, TVmrMsg *msg) override;

    void addLink(const TLink &link, bool notify);
    void deleteLink(const TLink &link, bool notify);
    void changeLink(const TLink &link, bool notify);

private:
    void addNode(const TNode &node);
    void deleteNode(const TNode &node);
    bool nodeInUse(const QString &key) const;
    void traceLink(const char *what, const TLink &link) const;
};
