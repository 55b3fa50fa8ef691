/*
 * Checks the router proxy, which opens its own session through a connected server proxy and then
 * exchanges its own set of message types. The tests cover the opening request, the refusal when
 * there is no usable server proxy, one command and the decoding of the answers. The fixture's
 * proxy already takes a session when it is built, and this affects the numbers expected later.
 */
#include "messaging/proxies/VmrTessaroZorvikRouterProxy.h"
#include "ProxyTestSupport.h"
#include "messaging/proxies/VmrTessaroDeviceProxy.h"

namespace {

class RouterProxyTest : public ProxyTest
{
protected:
    // The member is built in the initializer list, after the base class has prepared the server
    // proxy that it needs.
    RouterProxyTest()
        : proxy(&serverProxy, QStringLiteral("__global__"))
    {
        // Building the proxy has already sent an open request; dropping it leaves the tests with
        // only the messages they cause themselves.
        sent.sent.clear();
        record(proxy.OnMessageNotHandledNotification, "NotHandled");
        record(proxy.OnListNodesAck, "ListNodesAck");
        record(proxy.OnGetSettingsAck, "GetSettingsAck");
        record(proxy.OnSetSettingsAck, "SetSettingsAck");
        record(proxy.OnZorvikLinksEnumerateStartAck, "ZorvikLinksEnumerateStartAck");
        record(proxy.OnZorvikLinksEnumerateStoppedNotification,
            "ZorvikLinksEnumerateStoppedNotification");
        record(
            proxy.OnZorvikLinksEnumerateLinksNotification, "ZorvikLinksEnumerateLinksNotification");
        record(proxy.OnResetRouterAck, "ResetRouterAck");
        record(proxy.OnPingAck, "PingAck");
    }

    TVmrTessaroZorvikRouterProxy proxy;
};

// The server proxy holds session 1 and the fixture's proxy session 2, so this one gets 3. Another
// proxy in the fixture would shift that number.
TEST_F(RouterProxyTest, OpensTheNamedRouterThroughTheServerProxy)
{
    sent.sent.clear();
    TVmrTessaroZorvikRouterProxy named(&serverProxy, QStringLiteral("ZP"));

    // Transaction 1, the two characters of "ZP", then the new session number.
    expectOpenRequest(197, "00000001 00000002 005A0050 00000003");
    EXPECT_EQ(named.SessionNumber(), 3u);
}

// A null server proxy and an unconnected one are told apart by the text of the refusal.
TEST_F(RouterProxyTest, WithoutAConnectedServerProxyNothingIsOpened)
{
    expectRefused<ELgrDeviceProxy>(
        [] { TVmrTessaroZorvikRouterProxy(nullptr, QStringLiteral("ZP")); },
        "Failed to create the Zorvik proxy. Server proxy does not exist");
    expectRefused<ELgrDeviceProxy>(
        [this] { TVmrTessaroZorvikRouterProxy(&unconnectedServerProxy, QStringLiteral("ZP")); },
        "Failed to create the Zorvik proxy. Server proxy is not connected");
}

TEST_F(RouterProxyTest, LinksEnumerateStartSendsTheTransaction)
{
    using P = TVmrTessaroZorvikRouterProxy;
    // The type is given explicitly because it cannot be deduced from a braced list.
    expectCommands<P>(proxy,
        {{"ZorvikLinksEnumerateStart", [](P &p) { p.ZorvikLinksEnumerateStartCmd(9); }, 507,
            "00000009"}});
}

TEST_F(RouterProxyTest, AnswersReachTheirOperationWithTheLeadingFieldsRead)
{
    // The link count of type 509 is a signed two-byte number: 0003 gives 3 at position 6, and FFFE
    // gives -2. If only one of its bytes arrives, the value is 0 and the position still moves to
    // the end. An empty expected text means that nothing at all may be logged, not even
    // NotHandled.
    expectAnswers(proxy,
        {
            {502, "00000004 AA", "ListNodesAck 4 @4/5"},
            {504, "00000004 00000001 AA", "GetSettingsAck 4 1 @8/9"},
            {506, "00000004 00000001 AA", "SetSettingsAck 4 1 @8/9"},
            {508, "00000004 AA", "ZorvikLinksEnumerateStartAck 4 @4/5"},
            {509, "00000004 0003 AA", "ZorvikLinksEnumerateLinksNotification 4 3 @6/7"},
            {511, "00000004 00000001", "ZorvikLinksEnumerateStoppedNotification 4 1"},
            {513, "00000004 00000001", "ResetRouterAck 4 1"},
            {515, "00000004 00000001 AA", "PingAck 4 1 @8/9"},
            {509, "00000004 FFFE", "ZorvikLinksEnumerateLinksNotification 4 -2 @6/6"},
            // Announcements are consumed without any event.
            {520, "00001388", ""},
            {521, "0001", ""},
            // Short and over-long bodies are left for the component to see.
            {509, "00000004 00", "ZorvikLinksEnumerateLinksNotification 4 0 @5/5 short"},
            {508, "00000004 AABB", "ZorvikLinksEnumerateStartAck 4 @4/6"},
            {513, "000000", "ResetRouterAck 0 0"},
            // A device answer is not the router's.
            {208, "00000001 00000001", "NotHandled @0/8"},
        });
}

} // namespace
