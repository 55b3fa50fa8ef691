/*
 * Pins down the byte format that the Tessaro server proxy speaks in both directions. One table
 * calls the proxy's commands and compares the type and body of the message sent; another feeds in
 * answer messages and compares the text that the fired event leaves in the shared log. The fixture
 * attaches the recording handlers before a test body runs, so the labels given there must match
 * the first word of the expected texts. Two further tests cover cloning a session and the answers
 * of the session layer, which change the state of the connection.
 */
#include "messaging/proxies/VmrTessaroProxy.h"
#include "ProxyTestSupport.h"
#include "messaging/wire/VmrStream.h"

namespace {

// The handlers are attached in the constructor, so a test starts with them in place and has to add
// only the session events that are not listed here.
class TessaroProxyTest : public ProxyTest
{
protected:
    TessaroProxyTest() { recordEvents(); }

    // The label passed with an event is what the answer table expects at the start of its text.
    // Renaming one means changing the matching rows too, and an event left out here would leave no
    // entry when it fires.
    void recordEvents()
    {
        TVmrTessaroProxy &p = serverProxy;
        // This one stands for the fallback: types that the proxy does not know end up here, as the
        // last two rows of the answer table show.
        record(p.OnMessageNotHandledNotification, "NotHandled");
        record(p.OnLogonAck, "LogonAck");
        record(p.OnSettingsNotification, "SettingsNotification");
        record(p.OnSetSettingsAck, "SetSettingsAck");
        record(p.OnNetworkMapNotification, "NetworkMapNotification");
        record(p.OnLockNetworkStartAck, "LockNetworkStartAck");
        record(p.OnLockNetworkStoppedNotification, "LockNetworkStoppedNotification");
        record(p.OnBatchModeStartAck, "BatchModeStartAck");
        record(p.OnBatchModeStopAck, "BatchModeStopAck");
        record(p.OnDataBrokersEnumerateNotification, "DataBrokersEnumerateNotification");
        record(p.OnOpenDataBrokerSessionAck, "OpenDataBrokerSessionAck");
        record(p.OnOpenActiveDataBrokerSessionAck, "OpenActiveDataBrokerSessionAck");
        record(p.OnOpenSecuritySessionAck, "OpenSecuritySessionAck");
        record(p.OnAnnounceAccessLevel, "AnnounceAccessLevel");
        record(p.OnAddDeviceAck, "AddDeviceAck");
        record(p.OnRenameDeviceAck, "RenameDeviceAck");
        record(p.OnDeleteBranchAck, "DeleteBranchAck");
        record(p.OnMoveBranchAck, "MoveBranchAck");
        record(p.OnLogAdviseNotification, "LogAdviseNotification");
        record(p.OnAddLogMessageAck, "AddLogMessageAck");
        record(p.OnModemEnumerateAck, "ModemEnumerateAck");
        record(p.OnModemGetInformationAck, "ModemGetInformationAck");
        record(p.OnModemChangeAck, "ModemChangeAck");
        record(p.OnModemChangedNotification, "ModemChangedNotification");
        record(p.OnModemAddAck, "ModemAddAck");
        record(p.OnModemDeleteAck, "ModemDeleteAck");
        record(p.OnGetServerClockAck, "GetServerClockAck");
        record(p.OnDescribeDeviceRelationsAck, "DescribeDeviceRelationsAck");
        record(p.OnDescribeDeviceRelationsExAck, "DescribeDeviceRelationsExAck");
        // The labels of the TAPI and router enumerations are shorter than the event names; the
        // answer table uses the short forms, such as "TAPIStarted 4".
        record(p.OnEnumerateTAPILinesStartedNotification, "TAPIStarted");
        record(p.OnEnumerateTAPILinesLineAddedNotification, "TAPILineAdded");
        record(p.OnEnumerateTAPILinesLineRemovedNotification, "TAPILineRemoved");
        record(p.OnEnumerateTAPILinesStoppedNotification, "TAPIStopped");
        record(p.OnEnumerateCountriesAck, "EnumerateCountriesAck");
        record(p.OnGetCurrentLocaleAck, "GetCurrentLocaleAck");
        record(p.OnTranslateDialingStringAck, "TranslateDialingStringAck");
        record(p.OnEnumerateZorvikRoutersStartAck, "RoutersStartAck");
        record(p.OnEnumerateZorvikRoutersNotification, "RoutersNotification");
        record(p.OnEnumerateZorvikRoutersStoppedNotification, "RoutersStopped");
        record(p.OnOpenZorvikRouterSessionAck, "OpenZorvikRouterSessionAck");
        record(p.OnListComPortsAck, "ListComPortsAck");
        record(p.OnListDeviceDefaultSettingsAck, "ListDeviceDefaultSettingsAck");
        record(p.OnEnumerateZorvikRouterNamesStartAck, "RouterNamesStartAck");
        record(p.OnEnumerateZorvikRouterNamesNotification, "RouterNamesNotification");
        record(p.OnEnumerateZorvikRouterNamesStoppedNotification, "RouterNamesStopped");
        record(p.OnOpenNamedZorvikRouterSessionAck, "OpenNamedZorvikRouterSessionAck");
        record(p.OnListDiscsAck, "ListDiscsAck");
        record(p.OnListDirectoryFilesAck, "ListDirectoryFilesAck");
        record(p.OnCreateDirectoryAck, "CreateDirectoryAck");
        record(p.OnCreateBackupFileAck, "CreateBackupFileAck");
        record(p.OnRestoreSnapshotAck, "RestoreSnapshotAck");
    }
};

// A row holds a name, the call, the expected message type and the expected body in hex, where
// blanks only separate the fields for the reader. An empty body text means that the message
// carries a type and nothing else.
TEST_F(TessaroProxyTest, CommandsSendTheirTypeAndExactBody)
{
    // Two raw bytes that SetSettings must append after its transaction number without a length in
    // front, giving 00000007 0102.
    TVmrStream settings;
    settings.appendByte(0x01);
    settings.appendByte(0x02);
    const QList<CommandCase<TVmrTessaroProxy>> cases = {
        {"GetSettings", [](auto &p) { p.GetSettingsCmd(); }, 101, ""},
        {"SetSettings, whole stream whatever its position",
            [&](auto &p) { p.SetSettingsCmd(7, settings); }, 103, "00000007 0102"},
        {"EnumerateNetworkMap", [](auto &p) { p.EnumerateNetworkMapCmd(); }, 104, ""},
        {"AddDevice", [](auto &p) { p.AddDeviceCmd(1, 2, "A", 3, 4, "B"); }, 106,
            "00000001 00000002 00000001 0041 00000003 00000004 00000001 0042"},
        {"RenameDevice", [](auto &p) { p.RenameDeviceCmd(1, 2, "A", "BC"); }, 110,
            "00000001 00000002 00000001 0041 00000002 00420043"},
        {"DeleteBranch", [](auto &p) { p.DeleteBranchCmd(1, 2, "A"); }, 112,
            "00000001 00000002 00000001 0041"},
        {"OpenDeviceSession", [](auto &p) { p.OpenDeviceSessionCmd("A", 5); }, 114,
            "00000001 0041 00000005"},
        {"MoveBranch", [](auto &p) { p.MoveBranchCmd(1, 2, "A", "B", 3); }, 119,
            "00000001 00000002 00000001 0041 00000001 0042 00000003"},
        {"LogOn", [](auto &p) { p.LogOnCmd(0, "Zaver", "", "SM"); }, 124,
            "00000000 00000005 005A0061007600650072 00000000 00000002 0053004D"},
        {"CloneSession", [](auto &p) { p.CloneSessionCmd(9); }, 127, "00000009"},
        {"ModemEnumerate", [](auto &p) { p.ModemEnumerateCmd(3); }, 128, "00000003"},
        {"ModemGetInformation", [](auto &p) { p.ModemGetInformationCmd(3, "M"); }, 130,
            "00000003 00000001 004D"},
        {"ModemChange, 8-bit strings", [](auto &p) { p.ModemChangeCmd(3, "M", "r", "\u00e9"); },
            132, "00000003 00000001 004D 00000001 72 00000002 C3A9"},
        {"ModemAdd", [](auto &p) { p.ModemAddCmd(3, "M", "", "i"); }, 135,
            "00000003 00000001 004D 00000000 00000001 69"},
        {"ModemDelete", [](auto &p) { p.ModemDeleteCmd(3, "M"); }, 137, "00000003 00000001 004D"},
        {"DataBrokersEnumerate", [](auto &p) { p.DataBrokersEnumerateCmd(4); }, 146, "00000004"},
        {"OpenDataBrokerSession", [](auto &p) { p.OpenDataBrokerSessionCmd(1, 7, 9); }, 149,
            "00000001 00000007 00000009"},
        {"OpenActiveDataBrokerSession",
            [](auto &p) { p.OpenActiveDataBrokerSessionCmd(0, "S", 9); }, 151,
            "00000000 00000001 0053 00000009"},
        {"EnumerateTAPILinesStart", [](auto &p) { p.EnumerateTAPILinesStartCmd(5); }, 155,
            "00000005"},
        {"EnumerateCountries", [](auto &p) { p.EnumerateCountriesCmd(5); }, 161, "00000005"},
        {"BatchModeStart", [](auto &p) { p.BatchModeStartCmd(5); }, 169, "00000005"},
        {"BatchModeStop", [](auto &p) { p.BatchModeStopCmd(5); }, 171, "00000005"},
        {"TranslateDialingString",
            [](auto &p) { p.TranslateDialingStringCmd(1, "L", 44, "A", "12"); }, 175,
            "00000001 00000001 4C 0000002C 00000001 41 00000002 3132"},
        {"ListDeviceDefaultSettings, empty list: the transaction alone",
            [](auto &p) { p.ListDeviceDefaultSettingsCmd(1, {}); }, 185, "00000001"},
        {"ListDeviceDefaultSettings",
            [](auto &p) {
                // A list that is not empty is preceded by its count: 2, then 7, then 53 as
                // 00000035. The row above shows that an empty list drops the count as well, rather
                // than sending a zero.
                p.ListDeviceDefaultSettingsCmd(1, {7, 53});
            },
            185, "00000001 00000002 00000007 00000035"},
        {"ListComPorts", [](auto &p) { p.ListComPortsCmd(6); }, 190, "00000006"},
        {"EnumerateZorvikRouterNamesStart",
            [](auto &p) { p.EnumerateZorvikRouterNamesStartCommand(6); }, 192, "00000006"},
        {"OpenNamedZorvikRouterSession",
            [](auto &p) { p.OpenNamedZorvikRouterSessionCommand(1, "R", 9); }, 197,
            "00000001 00000001 0052 00000009"},
        {"LockNetworkStart", [](auto &p) { p.LockNetworkStartCmd(8); }, 901, "00000008"},
        {"LockNetworkStop", [](auto &p) { p.LockNetworkStopCmd(8); }, 903, "00000008"},
        {"ListDiscs", [](auto &p) { p.ListDiscsCmd(8); }, 907, "00000008"},
        {"ListDirectoryFiles", [](auto &p) { p.ListDirectoryFilesCmd(1, "C:", true); }, 909,
            "00000001 00000002 433A FF"},
        {"CreateDirectory", [](auto &p) { p.CreateDirectoryCmd(1, "d"); }, 911,
            "00000001 00000001 64"},
        {"DescribeDeviceRelationsEx", [](auto &p) { p.DescribeDeviceRelationsExCmd(8); }, 913,
            "00000008"},
        {"CreateBackupFile",
            [](auto &p) {
                // A flag is a single byte, 00 for false here and FF for true in RestoreSnapshot.
                // The list of names has its own count of 2, and each name then has its byte
                // length: 1 for "x", 2 for "yz".
                p.CreateBackupFileCmd(1, "b", false, {"x", "yz"});
            },
            915, "00000001 00000001 62 00 00000002 00000001 78 00000002 797A"},
        {"RestoreSnapshot", [](auto &p) { p.RestoreSnapshotCmd(1, "s", true); }, 917,
            "00000001 00000001 73 FF"},
    };
    // The table's element type names the proxy class, because the generic lambdas are turned into
    // calls on exactly that type.
    expectCommands(serverProxy, cases);
}

// Building a proxy from another one sends a request at once. The request must travel on the
// session that already exists, since the new session is not known to the server until the request
// arrives.
TEST_F(TessaroProxyTest, CloneOpensItsOwnSessionAndAsksThroughTheExistingOne)
{
    // The constructor does the sending, so the message has to be taken after this line.
    TVmrTessaroProxy clone(&serverProxy);

    const ReceivedMsg msg = takeSent();
    // The same type that CloneSessionCmd sends in the command table, where the body is the session
    // number passed in.
    EXPECT_EQ(msg.type, 127u);
    // The sender is the old session, while the body below names the new one.
    EXPECT_EQ(msg.session, serverProxy.SessionNumber());
    EXPECT_EQ(clone.SessionNumber(), serverProxy.SessionNumber() + 1);
    // The number is written out, so the test relies on the fixture's server proxy holding session
    // 1 and the clone getting 2.
    EXPECT_EQ(msg.body, hex("00000002"));
}

// A row holds the message type, the body in hex and the log text expected after delivery. The
// tests work on the leading fields only; whatever follows them is left in the message for the
// handler to read.
TEST_F(TessaroProxyTest, AnswersReachTheirOperationWithTheLeadingFieldsRead)
{
    // The text is the event's label, then its decoded arguments, then, for events that pass the
    // message on, "@position/length" in bytes. For type 116 the body 00000001 01 AA gives "1 true
    // @5/6": four bytes of number and one of flag are read, and one of the six remains. Flags read
    // as true for 01 as well as FF. A result code may be absent: type 170 with only a transaction
    // gives 0, and with a second field gives that field. An integer cut short counts as 0 as a
    // whole, so 000001 does not become 1.
    const QList<AnswerCase> cases = {
        {102, "AABB", "SettingsNotification @0/2"},
        {105, "", "NetworkMapNotification @0/0"},
        {107, "00000001 00000002", "AddDeviceAck 1 2"},
        {111, "00000001 00000000", "RenameDeviceAck 1 0"},
        {113, "00000001 00000003", "DeleteBranchAck 1 3"},
        {116, "00000001 01 AA", "LogAdviseNotification 1 true @5/6"},
        {120, "00000001 00000002", "MoveBranchAck 1 2"},
        {123, "00000004 AA", "SetSettingsAck 4 @4/5"},
        {129, "00000004", "ModemEnumerateAck 4 @4/4"},
        {131, "00000004 AA", "ModemGetInformationAck 4 @4/5"},
        {133, "AA", "ModemChangedNotification @0/1"},
        {134, "00000004 00000001", "ModemChangeAck 4 1"},
        {136, "00000004 00000001", "ModemAddAck 4 1"},
        {138, "00000004 00000001", "ModemDeleteAck 4 1"},
        {141, "00000004 00000001", "AddLogMessageAck 4 1"},
        {145, "00000004 0102030405060708", "GetServerClockAck 4 @4/12"},
        {147, "00000004 00000001 AA", "DataBrokersEnumerateNotification 4 1 @8/9"},
        {150, "00000004 00000001", "OpenDataBrokerSessionAck 4 1"},
        {152, "00000004 00000001", "OpenActiveDataBrokerSessionAck 4 1"},
        {154, "00000004", "DescribeDeviceRelationsAck 4 @4/4"},
        {156, "00000004", "TAPIStarted 4"},
        {157, "00000004 AA", "TAPILineAdded 4 @4/5"},
        {158, "00000004 AA", "TAPILineRemoved 4 @4/5"},
        {160, "00000004 00000002", "TAPIStopped 4 2"},
        {162, "00000004 00000001", "EnumerateCountriesAck 4 1 @8/8"},
        {170, "00000004", "BatchModeStartAck 4 0"},
        {170, "00000004 00000001", "BatchModeStartAck 4 1"},
        {172, "00000004", "BatchModeStopAck 4"},
        {174, "00000004", "GetCurrentLocaleAck 4 @4/4"},
        {176, "00000004 00000001", "TranslateDialingStringAck 4 1 @8/8"},
        {178, "00000004 00000001", "RoutersStartAck 4 1 @8/8"},
        {179, "00000004 00000001", "RoutersNotification 4 1 @8/8"},
        {181, "00000004", "RoutersStopped 4 0"},
        {183, "00000004 00000001", "OpenZorvikRouterSessionAck 4 1"},
        {186, "00000004 00000001 AA", "ListDeviceDefaultSettingsAck 4 1 @8/9"},
        {188, "00000004 00000001 00000007", "OpenSecuritySessionAck 4 1 7"},
        {189, "00001388", "AnnounceAccessLevel 5000"},
        {191, "00000004 00000001", "ListComPortsAck 4 1 @8/8"},
        {193, "00000004", "RouterNamesStartAck 4"},
        {194, "00000004 00000002 AA", "RouterNamesNotification 4 2 @8/9"},
        {196, "00000004", "RouterNamesStopped 4"},
        {198, "00000004 00000001", "OpenNamedZorvikRouterSessionAck 4 1"},
        {902, "00000004", "LockNetworkStartAck 4"},
        {904, "00000004 00000001", "LockNetworkStoppedNotification 4 1 @8/8"},
        {908, "00000004 00000000", "ListDiscsAck 4 @4/8"},
        {910, "00000004 00000001", "ListDirectoryFilesAck 4 1 @8/8"},
        {912, "00000004 00000001", "CreateDirectoryAck 4 1 @8/8"},
        {914, "00000004", "DescribeDeviceRelationsExAck 4 @4/4"},
        {916, "00000004 00000001", "CreateBackupFileAck 4 1 @8/8"},
        {918, "00000004 00000001", "RestoreSnapshotAck 4 1 @8/8"},
        // The admin flag is optional: a 5-byte body gives false, a sixth byte gives it.
        {125, "00000003 FF", "LogonAck 3 true false"},
        {125, "00000003 FF 01", "LogonAck 3 true true"},
        {125, "00000003 00 00", "LogonAck 3 false false"},
        // Short bodies read what is there and zeros for the rest; long ones are left positioned
        // for the component, which sees what remains.
        {107, "000001", "AddDeviceAck 0 0"},
        {125, "", "LogonAck 0 false false"},
        {188, "00000004", "OpenSecuritySessionAck 4 0 0"},
        {107, "00000001 00000002 AABB", "AddDeviceAck 1 2"},
        {129, "00000004 AABBCC", "ModemEnumerateAck 4 @4/7"},
        // Types this proxy does not know: a server command echoed back, a device answer.
        {106, "00000001", "NotHandled @0/4"},
        {209, "", "NotHandled @0/0"},
    };
    // The rows share one proxy, so an answer must not leave it in a state that alters how the next
    // one is read.
    expectAnswers(serverProxy, cases);
}

// These low message types belong to the session layer rather than to the Tessaro commands. The
// three messages are delivered first and the log is compared once, which also checks the order of
// the events.
TEST_F(TessaroProxyTest, SessionLayerAnswersFireTheSessionEvents)
{
    // Recorded here because the fixture attaches only the proxy's own operations.
    record(serverProxy.OnQueryServerResponse, "QueryServerResponse");
    record(serverProxy.OnSessionClosedNotification, "SessionClosed");
    // Written by hand to log just the type of the rejected message instead of the whole message,
    // followed by the code and its text.
    serverProxy.OnMessageRejectedNotification = [this](TVmrMsg *rejected, quint32 code,
                                                    const QString &text) {
        log.append(QStringLiteral("Rejected %1 %2 %3").arg(rejected->msgType).arg(code).arg(text));
    };

    // Two wide strings: one character "S", then three characters "1.0".
    deliver(serverProxy, 6, hex("00000001 0053 00000003 0031002E0030"));
    // 0000006A is 106, the type of the rejected command, and the leading 2 is the code. The body
    // holds no text, so "malformed message." must come from the proxy's side.
    deliver(serverProxy, 4, hex("00000002 0000000C 00000001 0000006A 00000001"));
    // Delivered last because it ends the session; the check at the end finds the proxy no longer
    // connected. As with the rejection, only the reason 3 is in the body and its text is added on
    // receipt.
    deliver(serverProxy, 3, hex("00000003"));

    // The extra parentheses keep the commas of the braced list from being taken as separators of
    // macro arguments.
    EXPECT_EQ(log,
        (QStringList {"QueryServerResponse S 1.0", "Rejected 106 2 malformed message.",
            "SessionClosed 3 server object was deleted or shut down"}));
    EXPECT_FALSE(serverProxy.isConnected());
}

} // namespace
