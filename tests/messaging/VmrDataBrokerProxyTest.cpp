/*
 * Checks a data broker proxy at its boundary with the wire: which open request it sends, the exact
 * bytes of its commands, and which callback an incoming message type reaches. Commands and answers
 * are tables of type number and hexadecimal body, run by shared helpers. Operation answers arrive
 * through callbacks hooked up by the fixture, while rejections and session closes arrive through
 * virtual methods overridden in a recording subclass. Both constructors need a connected server
 * proxy and throw otherwise.
 */
#include "messaging/proxies/VmrDataBrokerProxy.h"
#include "ProxyTestSupport.h"

namespace {

// The session operations are the derived class's to give.
class RecordingDataBroker : public TVmrDataBrokerProxy
{
public:
    using TVmrDataBrokerProxy::TVmrDataBrokerProxy;

    // Copies the type out of the message at once, so nothing here keeps the pointer after the
    // call. The type is written before the code: type 400 rejected with code 1 gives "Rejected 400
    // 1".
    void MessageRejectedNotification(quint32 code, const QString &, TVmrMsg *rejected) override
    {
        events.append(QStringLiteral("Rejected %1 %2").arg(rejected->msgType).arg(code));
    }
    void SessionClosedNotification(quint32 code, const QString &) override
    {
        events.append(QStringLiteral("SessionClosed %1").arg(code));
    }

    // Holds session events only. Answers to operations go to the callbacks instead, so a test can
    // prove that none of them strayed into the session layer.
    QStringList events;
};

// Gives each test a proxy that is already open on the connected server proxy, with its callbacks
// recorded under the names used in the expected strings.
class DataBrokerProxyTest : public ProxyTest
{
protected:
    DataBrokerProxyTest()
        : proxy(&serverProxy, QStringLiteral("QL95_1"))
    {
        // The proxy in the initializer list has already sent its own open request by now. Clearing
        // it leaves only what a test itself causes to be sent.
        sent.sent.clear();
        record(
            proxy.OnTableDefinitionsEnumerateNotification, "TableDefinitionsEnumerateNotification");
        record(proxy.OnTableDefinitionGetAck, "TableDefinitionGetAck");
        record(proxy.OnExtendedTableDefinitionGetAck, "ExtendedTableDefinitionGetAck");
        record(proxy.OnDataAdviseStartAck, "DataAdviseStartAck");
        record(proxy.OnDataAdviseNotification, "DataAdviseNotification");
        record(proxy.OnFormattedDataAdviseStartAck, "FormattedDataAdviseStartAck");
        record(proxy.OnFormattedDataAdviseNotification, "FormattedDataAdviseNotification");
        record(proxy.OnFormattedDataAdviseStoppedNotification,
            "FormattedDataAdviseStoppedNotification");
        record(proxy.OnDataQueryAck, "DataQueryAck");
        record(proxy.OnDataQueryReturnRecords, "DataQueryReturnRecords");
        record(proxy.OnGetTableDataIndexAck, "GetTableDataIndexAck");
        record(proxy.OnTableResizeAck, "TableResizeAck");
        record(proxy.OnMetaDataEnumerateNotification, "MetaDataEnumerateNotification");
        record(proxy.OnMetaDataSetAck, "MetaDataSetAck");
        record(proxy.OnDataBrokerException, "DataBrokerException");
        record(proxy.OnStatisticsResetAck, "StatisticsResetAck");
    }

    RecordingDataBroker proxy;
};

TEST_F(DataBrokerProxyTest, OpensTheStationsActiveDataBrokerThroughTheServerProxy)
{
    sent.sent.clear();
    RecordingDataBroker broker(&serverProxy, QStringLiteral("AB"));

    // The name "AB" travels as its length in characters, 00000002, followed by two 16-bit units,
    // 0041 and 0042. The final 00000003 is the new broker's session number, checked again below.
    expectOpenRequest(151, "00000000 00000002 00410042 00000003");
    EXPECT_EQ(broker.SessionNumber(), 3u);
}

TEST_F(DataBrokerProxyTest, OpensADataBrokerByIdentifier)
{
    sent.sent.clear();
    RecordingDataBroker broker(&serverProxy, quint32(7));

    // Opening by identifier uses another message type and puts the number 7 where the other form
    // has the counted name. The session number still comes last.
    expectOpenRequest(149, "00000001 00000007 00000003");
}

TEST_F(DataBrokerProxyTest, WithoutAConnectedServerProxyNothingIsOpened)
{
    // A null proxy and an unconnected one are refused with different texts. The texts for opening
    // by name include the name S; those for opening by identifier leave the number out.
    expectRefused<ETessaroDataBroker>([] { RecordingDataBroker(nullptr, QStringLiteral("S")); },
        "Failed to create the data broker for S. The server proxy is nil!");
    expectRefused<ETessaroDataBroker>(
        [this] { RecordingDataBroker(&unconnectedServerProxy, QStringLiteral("S")); },
        "Failed to create the data broker for S. The server proxy is not connected.");
    expectRefused<ETessaroDataBroker>([] { RecordingDataBroker(nullptr, quint32(1)); },
        "Failed to create the data broker.The primary server proxy is nil!");
    expectRefused<ETessaroDataBroker>(
        [this] { RecordingDataBroker(&unconnectedServerProxy, quint32(1)); },
        "Failed to create the data broker. The primary server proxy is not connected.");
}

TEST_F(DataBrokerProxyTest, CommandsSendTheirTypeAndExactBody)
{
    TVmrStream selection;
    selection.appendUInt4(1);
    selection.appendUnicodeString(QStringLiteral("F"));
    TVmrStream emptySelection;
    using P = RecordingDataBroker;
    // The bodies are big-endian and unpadded: a number takes four bytes, or eight for the wide
    // one, a flag takes one byte, FF or 00, and a text is a character count followed by 16-bit
    // units. "Tab" thus becomes 00000003 0054 0061 0062.
    expectCommands<P>(proxy,
        {
            {"TableDefinitionsEnumerate", [](P &p) { p.TableDefinitionsEnumerateCmd(3, true); },
                400, "00000003 FF"},
            {"DataAdviseStart, the selection copied whole",
                [&](P &p) {
                    p.DataAdviseStartCmd(
                        3, "T", selection, 100, 2, true, 4, 5, 6, 0x0102030405060708, false);
                },
                405,
                "00000003 00000001 0054 00000001 00000001 0046 00000064 00000002 FF 00000004 "
                "00000005 00000006 0102030405060708 00"},
            {"DataAdviseStart, an empty selection still carries every other field",
                [&](P &p) {
                    // Nothing marks the missing selection: the bytes after the name "T" go
                    // straight on with 00000001 00000001, the two numbers passed after the
                    // selection. The -1 fills all eight bytes with FF.
                    p.DataAdviseStartCmd(3, "T", emptySelection, 1, 1, true, 1, 0, 0, -1, false);
                },
                405,
                "00000003 00000001 0054 00000001 00000001 FF 00000001 00000000 00000000 "
                "FFFFFFFFFFFFFFFF 00"},
            {"DataAdviseContinue", [](P &p) { p.DataAdviseContinueStopCmd(3, false); }, 408,
                "00000003 00"},
            {"DataAdviseStop", [](P &p) { p.DataAdviseContinueStopCmd(3, true); }, 408,
                "00000003 FF"},
            {"ExtendedTableDefinitionGet", [](P &p) { p.ExtendedTableDefinitionGetCmd(3, "Tab"); },
                430, "00000003 00000003 005400610062"},
        });
    // After the command the selection stands at its end, so reading it again means moving back
    // first. The empty one has its end at 0.
    EXPECT_EQ(selection.position(), selection.size());
    EXPECT_EQ(emptySelection.position(), 0);
}

TEST_F(DataBrokerProxyTest, AnswersReachTheirOperationWithTheLeadingFieldsRead)
{
    // "@8/9" means that the two leading four-byte fields were read, leaving the position at 8 of 9
    // bytes with AA for the component to read. A single leading field gives "@4/5". With only two
    // bytes, both fields become 0 and the stream is marked short; a missing second field alone
    // also reads as 0.
    expectAnswers(proxy,
        {
            {401, "00000004 00000001 AA", "TableDefinitionsEnumerateNotification 4 1 @8/9"},
            {404, "00000004 00000001 AA", "TableDefinitionGetAck 4 1 @8/9"},
            {406, "00000004 00000001 AA", "DataAdviseStartAck 4 1 @8/9"},
            {407, "00000004 00000001 AA", "DataAdviseNotification 4 1 @8/9"},
            {410, "00000004 00000001 AA", "DataQueryAck 4 1 @8/9"},
            {411, "00000004 00000001 AA", "DataQueryReturnRecords 4 1 @8/9"},
            {414, "00000004 00000001 AA", "GetTableDataIndexAck 4 1 @8/9"},
            {416, "00000004 00000001", "TableResizeAck 4 1"},
            {418, "00000004 00000001 AA", "MetaDataEnumerateNotification 4 1 @8/9"},
            {424, "00000004 00000001", "MetaDataSetAck 4 1"},
            {427, "00000004 AA", "DataBrokerException 4 @4/5"},
            {429, "00000004 00000001", "StatisticsResetAck 4 1"},
            {431, "00000004 00000001 AA", "ExtendedTableDefinitionGetAck 4 1 @8/9"},
            {434, "00000004 00000001 AA", "FormattedDataAdviseStartAck 4 1 @8/9"},
            {435, "00000004 AA", "FormattedDataAdviseNotification 4 @4/5"},
            {437, "00000004 00000001", "FormattedDataAdviseStoppedNotification 4 1"},
            // The access level announcement is consumed without any operation.
            {438, "00001388 AABB", ""},
            // Short and over-long bodies are left for the component to see.
            {406, "0000", "DataAdviseStartAck 0 0 @2/2 short"},
            {407, "00000004 00000001 AABBCC", "DataAdviseNotification 4 1 @8/11"},
            {416, "00000004", "TableResizeAck 4 0"},
        });
    EXPECT_TRUE(proxy.events.isEmpty());
}

TEST_F(DataBrokerProxyTest, SessionLayerReachesTheDerivedClass)
{
    // The rejection carries code 1, then the refused message: length 12, session 2, type 400
    // (hexadecimal 190) and a four-byte body. The length counts session and type as well, so 12 is
    // 8 plus 4.
    deliver(proxy, 4, hex("00000001 0000000C 00000002 00000190 00000003"));
    deliver(proxy, 3, hex("00000003"));
    deliver(proxy, 6, hex("00000001 0053 00000001 0031"));
    // Types 6 and 209 add nothing to the events, even though they are delivered after the close.
    deliver(proxy, 209, hex("00000001"));

    EXPECT_EQ(proxy.events, (QStringList {"Rejected 400 1", "SessionClosed 3"}));
    EXPECT_FALSE(proxy.isConnected());
}

} // namespace
