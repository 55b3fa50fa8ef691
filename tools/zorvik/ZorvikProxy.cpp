#include "tools/zorvik/ZorvikProxy.h"

#include "messaging/core/Trace.h"
#include "messaging/wire/VmrMsg.h"
#include "tools/zorvik/ZorvikTool.h"

namespace {

enum LinkChange : qint16 { LinkAdded = 1, LinkDeleted = 2, LinkChanged = 3 };

} // namespace

QString TNode::toString() const
{
    return QString::number(zorvikID);
}

TNode TNode::read(TVmrStream &stream)
{
    TNode node;
    node.zorvikID = stream.readUint2();
    node.netMapID = stream.readUInt4();
    node.isRouter = stream.readBool();
    return node;
}

QString TLink::toString() const
{
    return node1.toString() + QLatin1String(" - ") + node2.toString();
}

QString TLink::toStringWithNetMapID() const
{
    const auto withId = [](const TNode &node) {
        return node.toString() + QLatin1Char(':') + QString::number(node.netMapID);
    };
    return withId(node1) + QLatin1String(" - ") + withId(node2);
}

TLink TLink::read(TVmrStream &stream)
{
    TLink link;
    link.node1 = TNode::read(stream);
    link.node2 = TNode::read(stream);
    link.WorstCaseReponseTime = stream.readUInt4();
    return link;
}

TZorvikProxy::TZorvikProxy(TVmrTessaroProxy *serverProxy, const QString &name, TZorvikTool *owner)
    : TVmrTessaroZorvikRouterProxy(serverProxy, name)
    , routerName(name)
    , myOwner(owner)
{
    ZorvikLinksEnumerateStartCmd(owner->GetTransNum());
}

void TZorvikProxy::ZorvikLinksEnumerateStartAck(quint32, TVmrMsg *msg)
{
    const qint32 count = msg->readUInt31();
    // A count beyond the records that arrived reads only those.
    for (qint32 i = 0; i < count && msg->remaining() >= TLink::RecordSize; ++i) {
        const TLink link = TLink::read(*msg);
        traceLink("Adding", link);
        addLink(link, true);
    }
    if (!msg->allRead())
        myOwner->reportUnread("ZorvikLinksEnumerateStartAck", msg);
}

void TZorvikProxy::ZorvikLinksEnumerateLinksNotification(quint32, qint16 changeKind, TVmrMsg *msg)
{
    const TLink link = TLink::read(*msg);
    if (!msg->allRead()) {
        myOwner->reportUnread("ZorvikLinksEnumerateLinksNotification", msg);
        return;
    }
    switch (changeKind) {
    case LinkAdded:
        traceLink("Adding", link);
        addLink(link, true);
        break;
    case LinkDeleted:
        traceLink("Deleting", link);
        deleteLink(link, true);
        break;
    case LinkChanged:
        traceLink("Changing", link);
        changeLink(link, true);
        break;
    default:
        break;
    }
}

void TZorvikProxy::traceLink(const char *what, const TLink &link) const
{
    CustomTrace(QStringLiteral("ZorvikTool"),
        QStringLiteral("%1: %2 Link: %3")
            .arg(routerName, QLatin1String(what), link.toStringWithNetMapID()));
}

void TZorvikProxy::addLink(const TLink &link, bool notify)
{
    linkList.insert(link.toString(), link);
    addNode(link.node1);
    addNode(link.node2);
    if (notify)
        myOwner->OnLinkAdded(myOwner, routerName, link);
}

void TZorvikProxy::addNode(const TNode &node)
{
    const QString key = node.toString();
    if (nodeList.contains(key))
        return;
    nodeList.insert(key, node);
    myOwner->OnNodeAdded(myOwner, routerName, node);
}

bool TZorvikProxy::nodeInUse(const QString &key) const
{
    for (const TLink &link : linkList)
        if (link.node1.toString() == key || link.node2.toString() == key)
            return true;
    return false;
}

void TZorvikProxy::deleteLink(const TLink &link, bool notify)
{
    const auto listed = linkList.constFind(link.toString());
    if (listed == linkList.cend())
        return;
    const TLink stored = *listed;
    linkList.erase(listed);
    for (const TNode &node : {stored.node1, stored.node2})
        if (!nodeInUse(node.toString()))
            deleteNode(node);
    if (notify)
        myOwner->OnLinkDeleted(myOwner, routerName, stored);
}

void TZorvikProxy::deleteNode(const TNode &node)
{
    const auto listed = nodeList.constFind(node.toString());
    if (listed == nodeList.cend())
        return;
    const TNode stored = *listed;
    nodeList.erase(listed);
    myOwner->OnNodeDeleted(myOwner, routerName, stored);
}

void TZorvikProxy::changeLink(const TLink &link, bool notify)
{
    if (!linkList.contains(link.toString())) {
        addLink(link, notify);
        return;
    }
    deleteLink(link, false);
    addLink(link, false);
    if (notify)
        myOwner->OnLinkChanged(myOwner, routerName, link);
}
