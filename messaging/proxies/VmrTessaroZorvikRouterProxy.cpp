/*
 * Runs one router session that is opened with the help of the server proxy. The constructor opens
 * the local session and has the server proxy request the router; from then on the command and the
 * answers use this proxy's own session and table.
 */
#include "messaging/proxies/VmrTessaroZorvikRouterProxy.h"

#include "messaging/proxies/ProxyFields.h"
#include "messaging/proxies/VmrTessaroProxy.h"

using namespace ProxyFields;

namespace ProxyFields {

template<> const QHash<quint32, Decoder<TVmrTessaroZorvikRouterProxy>> &decoders()
{
    using P = TVmrTessaroZorvikRouterProxy;
    // Types 520 and 521 go to skipBody, so they are recognized here but call no operation.
    static const QHash<quint32, Decoder<P>> table = {
        {502, decode<&P::ListNodesAck>},
        {504, decode<&P::GetSettingsAck>},
        {506, decode<&P::SetSettingsAck>},
        {508, decode<&P::ZorvikLinksEnumerateStartAck>},
        {509, decode<&P::ZorvikLinksEnumerateLinksNotification>},
        {511, decode<&P::ZorvikLinksEnumerateStoppedNotification>},
        {513, decode<&P::ResetRouterAck>},
        {515, decode<&P::PingAck>},
        {520, skipBody<P>},
        {521, skipBody<P>},
    };
    return table;
}

} // namespace ProxyFields

TVmrTessaroZorvikRouterProxy::TVmrTessaroZorvikRouterProxy(
    TVmrTessaroProxy *serverProxy, const QString &routerName)
{
    // Both checks come before openSession, so a refused construction opens no session.
    if (!serverProxy)
        throw ELgrDeviceProxy(
            QStringLiteral("Failed to create the Zorvik proxy. Server proxy does not exist"));
    if (!serverProxy->isConnected())
        throw ELgrDeviceProxy(
            QStringLiteral("Failed to create the Zorvik proxy. Server proxy is not connected"));
    // Opened first, because the request below needs the new session number.
    openSession(serverProxy->Router());
    serverProxy->OpenNamedZorvikRouterSessionCommand(1, routerName, SessionNumber());
}

void TVmrTessaroZorvikRouterProxy::ZorvikLinksEnumerateStartCmd(quint32 tran)
{
    sendFields(*this, 507, tran);
}

bool TVmrTessaroZorvikRouterProxy::HandleVmrMsg(TVmrMsg *msg)
{
    return dispatch(*this, msg) || TVmrEventProxy::HandleVmrMsg(msg);
}
