/*
 * Checks the binary protocol of TVmrTessaroDeviceProxy in both directions: the type number and
 * body bytes that the tested commands send, and the event and leading numbers that an incoming
 * message turns into. A fixture opens one device proxy on a connected server proxy and hooks its
 * events to a shared text log, so the answer tests compare short strings instead of needing a
 * handler per event. Outgoing messages are gathered apart from that log, in a sent list that is
 * emptied once the proxy has opened its session. The larger tests are tables of rows, so a
 * protocol change usually means editing one row. The rest cover refused construction, bodies of
 * the wrong length and the closing of the session.
 */
#include "messaging/proxies/VmrTessaroDeviceProxy.h"
#include "ProxyTestSupport.h"

namespace {

// Gives each test a fresh, already opened device proxy with its events wired to the log.
// GoogleTest builds a new fixture object per test, so neither log entries nor session state carry
// over from one test to the next.
class DeviceProxyTest : public ProxyTest
{
protected:
    // The proxy is created in the initialiser list, which runs after the ProxyTest base is
    // complete, so the server proxy it points to already exists. The events are hooked only in the
    // body, so nothing raised while the proxy was being constructed can reach the log through
    // them.
    DeviceProxyTest()
        : proxy(&serverProxy, QStringLiteral("QL95_1"), ldiQL95)
    {
        // Building the proxy has already sent its open request. Dropping it here leaves the list
        // empty, so the first message a test finds there is one the test itself caused.
        sent.sent.clear();
        // The text given to record becomes the first word of the log line, and the expected
        // strings in the tables below must match it exactly. This first event is the fallback for
        // message types the device proxy doesn't treat as its own; it logs no leading numbers,
        // because nothing has been read from the body.
        record(proxy.OnMessageNotHandledNotification, "NotHandled");
        record(proxy.OnSettingsEnumerateNotification, "SettingsEnumerateNotification");
        record(proxy.OnSettingsEnumerateStatusNotification, "SettingsEnumerateStatusNotification");
        record(
            proxy.OnSettingsEnumerateStoppedNotification, "SettingsEnumerateStoppedNotification");
        // The override events are easy to mix up with the plain settings ones. Type 306 carries
        // further data after the transaction and is logged with a read position, while 307 ends
        // the override part with the transaction alone. The enumeration as a whole ends with a
        // different message, 309, which adds a second number.
        record(
            proxy.OnSettingsEnumerateOverrideNotification, "SettingsEnumerateOverrideNotification");
        record(proxy.OnSettingsEnumerateOverrideStopNotification,
            "SettingsEnumerateOverrideStopNotification");
        record(proxy.OnSetSettingsAck, "SetSettingsAck");
        record(proxy.OnOverrideSettingsStartAck, "OverrideSettingsStartAck");
        record(proxy.OnManageCommResourceStartAck, "ManageCommResourceStartAck");
        record(
            proxy.OnManageCommResourceStoppedNotification, "ManageCommResourceStoppedNotification");
        record(proxy.OnConnectionManagementStartAck, "ConnectionManagementStartAck");
        record(proxy.OnConnectionManagementStatusNotification,
            "ConnectionManagementStatusNotification");
        record(proxy.OnClockCheckAck, "ClockCheckAck");
        record(proxy.OnClockSetAck, "ClockSetAck");
        record(proxy.OnClockSetStopAck, "ClockSetStopAck");
        // The three program send events differ in what they hand over. The ack (233) and the
        // extended status (385) give two numbers and no message, so their log lines show no
        // position. The plain status (234) also passes the message on, and its handler can read
        // what follows the first eight bytes.
        record(proxy.OnProgFileSendAck, "ProgFileSendAck");
        record(proxy.OnProgFileSendExtendedStatusNotification,
            "ProgFileSendExtendedStatusNotification");
        record(proxy.OnProgFileSendStatusNotification, "ProgFileSendStatusNotification");
        record(proxy.OnProgFileAssociateStartAck, "ProgFileAssociateStartAck");
        record(proxy.OnProgFileAssociateSendAck, "ProgFileAssociateSendAck");
        record(proxy.OnProgFileReceiveAck, "ProgFileReceiveAck");
        record(proxy.OnGetLoggerTableDefinitionsAck, "GetLoggerTableDefinitionsAck");
        record(proxy.OnCollectScheduleResetAck, "CollectScheduleResetAck");
        record(proxy.OnManualPollAck, "ManualPollAck");
        record(proxy.OnManualPollStatusNotification, "ManualPollStatusNotification");
        record(proxy.OnLoggerQueryStatusNotification, "LoggerQueryStatusNotification");
        record(proxy.OnLoggerQueryStoppedNotification, "LoggerQueryStoppedNotification");
        record(proxy.OnManualQueryAck, "ManualQueryAck");
        record(proxy.OnSetVariableAck, "SetVariableAck");
        record(proxy.OnGetVariableAck, "GetVariableAck");
        record(proxy.OnTogglePortOrFlagAck, "TogglePortOrFlagAck");
        record(proxy.OnLowLevelLogAdviseNotification, "LowLevelLogAdviseNotification");
        record(proxy.OnHoleAdviseStartAck, "HoleAdviseStartAck");
        record(proxy.OnHoleAdviseNotification, "HoleAdviseNotification");
        record(proxy.OnHoleAdviseStoppedNotification, "HoleAdviseStoppedNotification");
        record(proxy.OnTerminalEmulationStartAck, "TerminalEmulationStartAck");
        record(proxy.OnTerminalEmulationSendAck, "TerminalEmulationSendAck");
        record(
            proxy.OnTerminalEmulationReceiveNotification, "TerminalEmulationReceiveNotification");
        record(proxy.OnFilesEnumerateAck, "FilesEnumerateAck");
        record(proxy.OnFileSendAck, "FileSendAck");
        record(proxy.OnFileSendStatusNotification, "FileSendStatusNotification");
        record(proxy.OnFileReceiveAck, "FileReceiveAck");
        record(proxy.OnFileControlAck, "FileControlAck");
        record(proxy.OnFileDeleteAck, "FileDeleteAck");
        record(proxy.OnFileAttributesChangeAck, "FileAttributesChangeAck");
        record(proxy.OnDiskFormatAck, "DiskFormatAck");
        record(proxy.OnCollectAreasEnumerateAddedNotification,
            "CollectAreasEnumerateAddedNotification");
        record(proxy.OnCollectAreasEnumerateDeletedNotification,
            "CollectAreasEnumerateDeletedNotification");
        record(proxy.OnCollectAreasEnumerateStoppedNotification,
            "CollectAreasEnumerateStoppedNotification");
        record(proxy.OnCollectAreaSettingsEnumerateNotification,
            "CollectAreaSettingsEnumerateNotification");
        record(proxy.OnCollectAreaSettingsEnumerateStoppedNotification,
            "CollectAreaSettingsEnumerateStoppedNotification");
        record(proxy.OnCollectAreaSettingsSetAck, "CollectAreaSettingsSetAck");
        record(proxy.OnInputLocationsAreaCreateAck, "InputLocationsAreaCreateAck");
        record(proxy.OnFinalStorageAreaCreateAck, "FinalStorageAreaCreateAck");
        record(proxy.OnCollectAreaDeleteAck, "CollectAreaDeleteAck");
        record(proxy.OnSelectiveManualPollAck, "SelectiveManualPollAck");
        record(
            proxy.OnSelectiveManualPollStatusNotification, "SelectiveManualPollStatusNotification");
        record(
            proxy.OnTablesEnumerateTableAddedNotification, "TablesEnumerateTableAddedNotification");
        record(proxy.OnTablesEnumerateTableDeletedNotification,
            "TablesEnumerateTableDeletedNotification");
        record(proxy.OnTablesEnumerateTableEnabledNotification,
            "TablesEnumerateTableEnabledNotification");
        record(proxy.OnTablesEnumerateStartAck, "TablesEnumerateStartAck");
        record(proxy.OnTablesEnumerateAreasNotification, "TablesEnumerateAreasNotification");
        record(proxy.OnTablesEnumerateStoppedNotification, "TablesEnumerateStoppedNotification");
        record(proxy.OnHolesDeleteAck, "HolesDeleteAck");
        record(proxy.OnTableResetAck, "TableResetAck");
        record(proxy.OnCollectAreaResetAck, "CollectAreaResetAck");
        // Two message types, 391 and 1022, end in this one event, so a handler can't tell from the
        // event name which of them arrived.
        record(proxy.OnTableAreaCloneAck, "TableAreaCloneAck");
        // This event carries a single number and no transaction: the body 00001388 is logged as
        // 5000.
        record(proxy.OnDeviceAnnounceAccessLevel, "DeviceAnnounceAccessLevel");
        record(proxy.OnIdentifyAck, "IdentifyAck");
        record(proxy.OnIdentifyLoggerProtocolStatusNotification,
            "IdentifyLoggerProtocolStatusNotification");
        record(proxy.OnIdentifyLoggerProtocolStoppedNotification,
            "IdentifyLoggerProtocolStoppedNotification");
        record(proxy.OnFindZorvikNeighboursStartAck, "FindZorvikNeighboursStartAck");
        record(proxy.OnFindZorvikNeighboursStoppedNotification,
            "FindZorvikNeighboursStoppedNotification");
        record(proxy.OnDataMonitorStartAck, "DataMonitorStartAck");
        record(proxy.OnDataMonitorNotification, "DataMonitorNotification");
        record(proxy.OnDataMonitorStopNotification, "DataMonitorStopNotification");
        record(proxy.OnRFQualityTestAck, "RFQualityTestAck");
        record(proxy.OnGetLinkWFMsgsAck, "GetLinkWFMsgsAck");
        record(proxy.OnDumpClassicLoggerStatisticsAck, "DumpClassicLoggerStatisticsAck");
        record(proxy.OnChangeClassicLoggerStatAck, "ChangeClassicLoggerStatAck");
    }

    // Declared in the derived class, so it is destroyed before the base members, and the server
    // proxy it points to outlives it.
    TVmrTessaroDeviceProxy proxy;
};

TEST_F(DeviceProxyTest, OpensItsSessionThroughTheServerProxy)
{
    // Leaves only the request of the device built on the next line to be examined.
    sent.sent.clear();
    TVmrTessaroDeviceProxy device(&serverProxy, QStringLiteral("AB"), ldiComPort);

    // The body begins with the device name as a character count, 00000002, followed by one
    // big-endian UTF-16 unit per character: 0041 for A and 0042 for B. The count is in characters,
    // not bytes.
    expectOpenRequest(114, "00000002 00410042 00000003");
    // This number is tied to the sessions opened earlier on the same server proxy, among them the
    // fixture's own device proxy, so a change in what the fixture opens can alter it.
    EXPECT_EQ(device.SessionNumber(), 3u);
    EXPECT_TRUE(device.isConnected());
    EXPECT_EQ(device.DevName(), QStringLiteral("AB"));
    EXPECT_EQ(device.DevType(), ldiComPort);
}

// Both preconditions are enforced in the constructor, which throws ELgrDeviceProxy, so a caller
// never gets hold of a half-built proxy. The two texts differ, which lets a user tell an absent
// server proxy from one that exists but isn't connected.
TEST_F(DeviceProxyTest, WithoutAConnectedServerProxyNothingIsOpened)
{
    expectRefused<ELgrDeviceProxy>(
        [] { TVmrTessaroDeviceProxy(nullptr, QStringLiteral("L"), ldiQL95); },
        "Failed to create the device proxy. Server proxy does not exist");
    // The lambda captures this because the unconnected server proxy belongs to the fixture. The
    // null case above uses nothing from it and captures nothing.
    expectRefused<ELgrDeviceProxy>(
        [this] { TVmrTessaroDeviceProxy(&unconnectedServerProxy, QStringLiteral("L"), ldiQL95); },
        "Failed to create the device proxy. Server proxy is not connected");
}

// Numbers go out as four big-endian bytes and flags as one byte, FF for true and 00 for false.
// Table, column and area names are UTF-16 with a character count, while file names and terminal
// text are single bytes with a byte count. For example, area "A" gives 00000001 0041, but file "p"
// gives 00000001 70. Choosing the wrong string form for a new command still yields a plausible
// body, which is why the rows spell out every byte.
TEST_F(DeviceProxyTest, CommandsSendTheirTypeAndExactBody)
{
    // Stands in for an already encoded settings block. Commands that take such a stream copy its
    // bytes into the body without adding a count, so 0102 appears bare, even in the middle of the
    // InputLocationsAreaCreate body.
    TVmrStream twoBytes;
    twoBytes.appendByte(0x01);
    twoBytes.appendByte(0x02);
    // The value for SetvariableCmd, which is likewise appended without a count. The receiver has
    // only the number before it, 3 in that row, and the end of the body to go by.
    TVmrStream value;
    value.appendByte(0xAB);
    // The file stream brings its own byte count. FileSendCmd adds none, so the body shows 00000002
    // 4142 once; a stream holding just the raw bytes would lack the count the format needs.
    TVmrStream file;
    file.appendInt4(2);
    file.appendRaw("AB", 2);
    using P = TVmrTessaroDeviceProxy;
    // Each row holds a label, the call, the message type and the whole body. In ProgramFileSend
    // the 2 after "AB" is a flag, not a length: it goes out as FF, and the count 00000002 comes
    // from the data. The number after the file name is sent as a plain byte, so 7 stays 07.
    // GetVariable splits its subscript text at commas and writes a count first: "12,7" becomes
    // 00000002 0000000C 00000007, "1,,x" becomes three ones, "2," yields one entry, and empty text
    // yields a count of zero.
    expectCommands<P>(proxy,
        {
            {"SetSettings, the whole stream whatever its position",
                [&](P &p) { p.SetSettingsCmd(7, twoBytes); }, 203, "00000007 0102"},
            {"ClockSet", [](P &p) { p.ClockSetCmd(1); }, 206, "00000001"},
            {"ManualPoll", [](P &p) { p.ManualPollCmd(1, true); }, 230, "00000001 FF"},
            {"ProgramFileSend, any non-zero second flag is true",
                [](P &p) { p.ProgramFileSendCmd(1, true, "AB", 2, "p.cr1", 0, true); }, 232,
                "00000001 FF 00000002 4142 FF 00000005 702E637231 00 FF"},
            {"ProgramFileSend, empty file",
                [](P &p) { p.ProgramFileSendCmd(1, false, {}, 0, {}, 7, false); }, 232,
                "00000001 00 00000000 00 00000000 07 00"},
            {"ProgramFileReceive", [](P &p) { p.ProgramFileReceiveCmd(1, true, 65535); }, 235,
                "00000001 FF 0000FFFF"},
            {"ProgramFileReceiveContinue", [](P &p) { p.ProgramFileReceiveContinueCmd(1, false); },
                237, "00000001 00"},
            {"GetLoggerTableDefinitions", [](P &p) { p.GetLoggerTableDefinitionsCmd(1, 3); }, 252,
                "00000001 00000003"},
            {"ClockCheck", [](P &p) { p.ClockCheckCmd(1); }, 255, "00000001"},
            {"TerminalEmulationStart, -1: the transaction alone",
                [](P &p) { p.TerminalEmulationStartCmd(1); }, 268, "00000001"},
            {"TerminalEmulationStart with a value",
                [](P &p) { p.TerminalEmulationStartCmd(1, 9600); }, 268, "00000001 00002580"},
            {"TerminalEmulationSend", [](P &p) { p.TerminalEmulationSendCmd(1, "at\r"); }, 270,
                "00000001 00000003 61740D"},
            {"TerminalEmulationStop", [](P &p) { p.TerminalEmulationStopCmd(1); }, 272, "00000001"},
            {"ConnectionManagementStart", [](P &p) { p.ConnectionManagementStartCmd(1, 5, 2, 0); },
                273, "00000001 00000005 FF 00"},
            {"Setvariable", [&](P &p) { p.SetvariableCmd(1, "T", "F", 3, value); }, 276,
                "00000001 00000001 0054 00000001 0046 00000003 AB"},
            {"OverrideSettingsStart", [&](P &p) { p.OverrideSettingsStartCmd(1, twoBytes); }, 287,
                "00000001 0102"},
            {"OverrideSettingsStop", [](P &p) { p.OverrideSettingsStopCmd(1); }, 289, "00000001"},
            {"FilesEnumerate", [](P &p) { p.FilesEnumerateCmd(1); }, 290, "00000001"},
            {"FileSend names the file without its folder",
                [&](P &p) {
                    // Both kinds of slash end a folder, so "dir/sub\\p.cr1" shrinks to p.cr1. The
                    // drive and a colon are put in front, giving CPU:p.cr1, nine bytes, hence the
                    // count 00000009. In the cancel row below, the body stops after the flag and
                    // no file fields follow.
                    p.FileSendCmd(1, false, file, true, "CPU", "dir/sub\\p.cr1", false, false);
                },
                292, "00000001 00 00000002 4142 FF 00000009 4350553A702E637231 00 00"},
            {"FileSend cancel: five bytes", [](P &p) { p.FileSendCmd(1, true); }, 292,
                "00000001 FF"},
            {"FileReceive", [](P &p) { p.FileReceiveCmd(1, "CPU:a", 2048); }, 295,
                "00000001 00000005 4350553A61 00000800"},
            {"FileReceiveContinue", [](P &p) { p.FileReceiveContinueCmd(1, true); }, 297,
                "00000001 FF"},
            {"SettingsEnumerateStart, second flag false: five bytes",
                [](P &p) { p.SettingsEnumerateStartCmd(1, true); }, 304, "00000001 FF"},
            {"SettingsEnumerateStart, second flag true",
                [](P &p) { p.SettingsEnumerateStartCmd(1, false, true); }, 304, "00000001 00 FF"},
            {"SettingsEnumerateStop", [](P &p) { p.SettingsEnumerateStopCmd(1); }, 308, "00000001"},
            {"CollectAreasEnumerateStart", [](P &p) { p.CollectAreasEnumerateStartCmd(1); }, 314,
                "00000001"},
            {"CollectAreaSettingsEnumerateStart",
                [](P &p) { p.CollectAreaSettingsEnumerateStartCmd(1, "A"); }, 319,
                "00000001 00000001 0041"},
            {"CollectAreaSettingsEnumerateStop",
                [](P &p) { p.CollectAreaSettingsEnumerateStopCmd(1); }, 321, "00000001"},
            {"CollectAreaSettingsSet", [&](P &p) { p.CollectAreaSettingsSetCmd(1, "A", twoBytes); },
                324, "00000001 00000001 0041 0102"},
            {"InputLocationsAreaCreate",
                [&](P &p) { p.InputLocationsAreaCreateCmd(1, "A", true, twoBytes, false); }, 326,
                "00000001 00000001 0041 FF 0102 00"},
            {"CollectAreaDelete", [](P &p) { p.CollectAreaDeleteCmd(1, "A"); }, 330,
                "00000001 00000001 0041"},
            {"SelectiveManualPoll", [](P &p) { p.SelectiveManualPollCmd(1, "A", 3, true); }, 332,
                "00000001 00000001 0041 00000003 FF"},
            {"SelectiveManualPollStop", [](P &p) { p.SelectiveManualPollStopCmd(1); }, 333,
                "00000001"},
            {"TableReset", [](P &p) { p.TableResetCmd(1, "A"); }, 354, "00000001 00000001 0041"},
            {"ManageCommResourceStart", [](P &p) { p.ManageCommResourceStartCmd(1, 2); }, 356,
                "00000001 00000002"},
            {"ManageCommResourceStop", [](P &p) { p.ManageCommResourceStopCmd(1); }, 358,
                "00000001"},
            {"ClockCheckStop", [](P &p) { p.ClockCheckStopCmd(1); }, 360, "00000001"},
            {"ManualPollStop", [](P &p) { p.ManualPollStopCmd(1); }, 367, "00000001"},
            {"ProgramFileAssociateStart",
                [](P &p) { p.ProgramFileAssociateStartCmd(1, "p", true); }, 335,
                "00000001 00000001 70 FF"},
            {"ProgramFileAssociateSend, the file's bytes",
                [](P &p) { p.ProgramFileAssociateSendCmd(1, false, QByteArray("x\xB0")); }, 337,
                "00000001 00 00000002 78B0"},
            {"FileControl", [](P &p) { p.FileControlCmd(1, 4, "CPU:p"); }, 386,
                "00000001 00000004 00000005 4350553A70"},
            {"CollectAreaReset", [](P &p) { p.CollectAreaResetCmd(1, "A"); }, 388,
                "00000001 00000001 0041"},
            {"TableAreaClone", [](P &p) { p.TableAreaCloneCmd(1, "A", "B", true, false); }, 390,
                "00000001 00000001 0041 00000001 0042 FF 00"},
            {"IdentifyLoggerProtocol: always 9600 and true",
                [](P &p) { p.IdentifyLoggerProtocolCmd(1); }, 1003, "00000001 00002580 FF"},
            {"IdentifyLoggerProtocolStop", [](P &p) { p.IdentifyLoggerProtocolStopCmd(1); }, 1005,
                "00000001"},
            {"GetVariable, no subscripts", [](P &p) { p.GetVariableCmd(1, "T", "F", "", 5); }, 1010,
                "00000001 00000001 0054 00000001 0046 00000000 00000005"},
            {"GetVariable, one subscript", [](P &p) { p.GetVariableCmd(1, "T", "F", "3", 5); },
                1010, "00000001 00000001 0054 00000001 0046 00000001 00000003 00000005"},
            {"GetVariable, empty and invalid pieces are 1",
                [](P &p) { p.GetVariableCmd(1, "T", "F", "1,,x", 5); }, 1010,
                "00000001 00000001 0054 00000001 0046 00000003 00000001 00000001 00000001 "
                "00000005"},
            {"GetVariable, a trailing comma adds nothing",
                [](P &p) { p.GetVariableCmd(1, "T", "F", "2,", 5); }, 1010,
                "00000001 00000001 0054 00000001 0046 00000001 00000002 00000005"},
            {"GetVariable, two subscripts", [](P &p) { p.GetVariableCmd(1, "T", "F", "12,7", 5); },
                1010, "00000001 00000001 0054 00000001 0046 00000002 0000000C 00000007 00000005"},
            {"FindZorvikNeighboursStart", [](P &p) { p.FindZorvikNeighboursStartCmd(1); }, 1012,
                "00000001"},
            {"FindZorvikNeighboursStop", [](P &p) { p.FindZorvikNeighboursStopCmd(1); }, 1014,
                "00000001"},
            {"DataMonitorStop", [](P &p) { p.DataMonitorStopCmd(1); }, 1019, "00000001"},
            {"GetLinkWFMsgs", [](P &p) { p.GetLinkWFMsgsCmd(1); }, 1027, "00000001"},
        });
    // The two appends left the position at 2, the end of the stream, yet the rows above still
    // expect 0102 in full. Sending therefore has to start from the beginning of the stream and put
    // the position back, or a stream shared by several commands would behave differently from one
    // call to the next.
    EXPECT_EQ(twoBytes.position(), 2) << "a sent stream keeps its position";
}

// In these rows 4 is the transaction and 1 the number after it. The proxy reads those leading
// fields itself and passes them as event arguments. Where more data may follow, the event also
// gets the message, positioned just past what was read, so the handler continues from there and
// must not read the transaction again.
TEST_F(DeviceProxyTest, AnswersReachTheirOperationWithTheLeadingFieldsRead)
{
    // The mark @8/9 means that eight of nine body bytes had been read when the event fired,
    // leaving the AA byte to the handler; @4/5 means only the transaction was taken. Lines without
    // a mark come from events that pass numbers but no message. Moving a type from one group to
    // the other changes where its handlers must start reading.
    expectAnswers(proxy,
        {
            {208, "00000004 00000001 AA", "ClockSetAck 4 1 @8/9"},
            {231, "00000004 AA", "SetSettingsAck 4 @4/5"},
            {233, "00000004 00000001", "ProgFileSendAck 4 1"},
            {234, "00000004 00000001 AA", "ProgFileSendStatusNotification 4 1 @8/9"},
            {236, "00000004 00000001 AA", "ProgFileReceiveAck 4 1 @8/9"},
            {239, "00000004 00000001 AA", "RFQualityTestAck 4 1 @8/9"},
            {247, "00000004 00000001 AA", "ManualQueryAck 4 1 @8/9"},
            {249, "00000004 AA", "LowLevelLogAdviseNotification 4 @4/5"},
            {253, "00000004 00000001", "GetLoggerTableDefinitionsAck 4 1"},
            {254, "00000004 00000001", "ManualPollAck 4 1"},
            {256, "00000004 00000001 AA", "ClockCheckAck 4 1 @8/9"},
            {258, "00000004 AA", "HoleAdviseNotification 4 @4/5"},
            {269, "00000004 00000001", "TerminalEmulationStartAck 4 1"},
            {271, "00000004 AA", "TerminalEmulationReceiveNotification 4 @4/5"},
            {274, "00000004 AA", "ConnectionManagementStatusNotification 4 @4/5"},
            {277, "00000004 00000001", "SetVariableAck 4 1"},
            {278, "00000004 00000001 AA", "ConnectionManagementStartAck 4 1 @8/9"},
            {279, "00000004 00000001", "HoleAdviseStoppedNotification 4 1"},
            {284, "00000004 00000001", "TerminalEmulationSendAck 4 1"},
            {288, "00000004 00000001 AA", "OverrideSettingsStartAck 4 1 @8/9"},
            {291, "00000004 00000001 AA", "FilesEnumerateAck 4 1 @8/9"},
            {293, "00000004 00000001", "FileSendAck 4 1"},
            {294, "00000004 00000001 AA", "FileSendStatusNotification 4 1 @8/9"},
            {296, "00000004 00000001 AA", "FileReceiveAck 4 1 @8/9"},
            {299, "00000004 00000001", "FileDeleteAck 4 1"},
            {301, "00000004 00000001", "FileAttributesChangeAck 4 1"},
            {303, "00000004 00000001", "DiskFormatAck 4 1"},
            {305, "00000004 AA", "SettingsEnumerateNotification 4 @4/5"},
            {306, "00000004 AA", "SettingsEnumerateOverrideNotification 4 @4/5"},
            {307, "00000004", "SettingsEnumerateOverrideStopNotification 4"},
            {309, "00000004 00000001", "SettingsEnumerateStoppedNotification 4 1"},
            {311, "00000004 00000001 AA", "LoggerQueryStatusNotification 4 1 @8/9"},
            {313, "00000004 00000001", "LoggerQueryStoppedNotification 4 1"},
            {315, "00000004 AA", "CollectAreasEnumerateAddedNotification 4 @4/5"},
            {316, "00000004 AA", "CollectAreasEnumerateDeletedNotification 4 @4/5"},
            {318, "00000004 00000001", "CollectAreasEnumerateStoppedNotification 4 1"},
            {320, "00000004 AA", "CollectAreaSettingsEnumerateNotification 4 @4/5"},
            {322, "00000004 00000001", "CollectAreaSettingsEnumerateStoppedNotification 4 1"},
            {325, "00000004 00000001 AA", "CollectAreaSettingsSetAck 4 1 @8/9"},
            {327, "00000004 00000001 AA", "InputLocationsAreaCreateAck 4 1 @8/9"},
            {329, "00000004 00000001 AA", "FinalStorageAreaCreateAck 4 1 @8/9"},
            {331, "00000004 00000001", "CollectAreaDeleteAck 4 1"},
            {334, "00000004 00000001", "SelectiveManualPollAck 4 1"},
            {336, "00000004 00000001", "ProgFileAssociateStartAck 4 1"},
            {338, "00000004 00000001", "ProgFileAssociateSendAck 4 1"},
            {340, "00000004 00000001 AA", "TogglePortOrFlagAck 4 1 @8/9"},
            {342, "00000004", "TablesEnumerateStartAck 4"},
            {343, "00000004 00000001", "TablesEnumerateStoppedNotification 4 1"},
            {344, "00000004 AA", "TablesEnumerateTableAddedNotification 4 @4/5"},
            {345, "00000004 AA", "TablesEnumerateTableDeletedNotification 4 @4/5"},
            {346, "00000004 AA", "TablesEnumerateTableEnabledNotification 4 @4/5"},
            {347, "00000004 AA", "TablesEnumerateAreasNotification 4 @4/5"},
            {349, "00000004", "HoleAdviseStartAck 4"},
            {351, "00000004 00000001", "HolesDeleteAck 4 1"},
            {353, "00000004 00000001", "CollectScheduleResetAck 4 1"},
            {355, "00000004 00000001", "TableResetAck 4 1"},
            {357, "00000004 00000001", "ManageCommResourceStartAck 4 1"},
            {359, "00000004 00000001", "ManageCommResourceStoppedNotification 4 1"},
            {362, "00000004 00000001", "ClockSetStopAck 4 1"},
            {385, "00000004 00000001", "ProgFileSendExtendedStatusNotification 4 1"},
            {387, "00000004 00000001", "FileControlAck 4 1"},
            {389, "00000004 00000001", "CollectAreaResetAck 4 1"},
            {391, "00000004 00000001 AA", "TableAreaCloneAck 4 1 @8/9"},
            {392, "00001388", "DeviceAnnounceAccessLevel 5000"},
            {1002, "00000004 00000001 AA", "IdentifyAck 4 1 @8/9"},
            {1004, "00000004 00000001", "IdentifyLoggerProtocolStatusNotification 4 1"},
            {1006, "00000004 00000001 AA", "IdentifyLoggerProtocolStoppedNotification 4 1 @8/9"},
            {1007, "00000004 AA", "SettingsEnumerateStatusNotification 4 @4/5"},
            {1008, "00000004 AA", "SelectiveManualPollStatusNotification 4 @4/5"},
            {1009, "00000004 AA", "ManualPollStatusNotification 4 @4/5"},
            {1011, "00000004 00000001 AA", "GetVariableAck 4 1 @8/9"},
            {1013, "00000004", "FindZorvikNeighboursStartAck 4"},
            {1015, "00000004 00000001", "FindZorvikNeighboursStoppedNotification 4 1"},
            {1017, "00000004 00000001 AA", "DataMonitorStartAck 4 1 @8/9"},
            {1018, "00000004 AA", "DataMonitorNotification 4 @4/5"},
            {1020, "00000004 00000001", "DataMonitorStopNotification 4 1"},
            {1022, "00000004 00000001 AA", "TableAreaCloneAck 4 1 @8/9"},
            {1028, "00000004 AA", "GetLinkWFMsgsAck 4 @4/5"},
            {1043, "00000004 00000001 AA", "DumpClassicLoggerStatisticsAck 4 1 @8/9"},
            {1045, "00000004 00000001", "ChangeClassicLoggerStatAck 4 1"},
        });
}

// A body of the wrong length still fires its event; the proxy neither drops the message nor sends
// it to the fallback. Spotting the problem is up to the handler, through the message's short state
// or its leftover bytes. Events without a message can't show either: type 233 with four bytes logs
// plain 4 0, just as if a zero had been sent.
TEST_F(DeviceProxyTest, ShortAndOverLongBodiesAreLeftForTheComponentToSee)
{
    // A number cut off part way reads as zero, not as the bytes that did arrive, and uses them up.
    // With 00000004 0000 the transaction is 4, the next number is 0 and the position is 6 of 6.
    // With 000004 even the transaction becomes 0, so a short message can't be matched to its
    // request. Types 107 and 401 reach the fallback with position 0, leaving the whole body
    // readable.
    expectAnswers(proxy,
        {
            // Short: what is there is read, zeros for the rest, and the message says it fell short.
            {208, "", "ClockSetAck 0 0 @0/0 short"},
            {208, "00000004 0000", "ClockSetAck 4 0 @6/6 short"},
            {231, "000004", "SetSettingsAck 0 @3/3 short"},
            {233, "00000004", "ProgFileSendAck 4 0"},
            {392, "", "DeviceAnnounceAccessLevel 0"},
            // Over-long: the component reading the rest finds the bytes left over.
            {208, "00000004 00000001 AABBCC", "ClockSetAck 4 1 @8/11"},
            {305, "00000004 AABB", "SettingsEnumerateNotification 4 @4/6"},
            {293, "00000004 00000001 AABB", "FileSendAck 4 1"},
            // Not device answers: a server answer and a data broker answer.
            {107, "00000001 00000001", "NotHandled @0/8"},
            {401, "00000001 00000001", "NotHandled @0/8"},
        });
}

// Both poll acknowledgements log two numbers and no message, so a handler has no way to consume
// what follows them. The proxy must skip the remainder itself, or the message would be left
// looking partly unread.
TEST_F(DeviceProxyTest, PollAcknowledgementsSkipTheRestOfTheBody)
{
    for (const quint32 type : {254u, 334u}) {
        SCOPED_TRACE(type);
        // The log is shared by both passes, and the size check at the end counts the lines of one
        // pass only.
        log.clear();
        // The message is built and handed over directly because its state has to be examined
        // afterwards. The body is ten bytes long, two more than the pair of numbers that the event
        // reports.
        TVmrMsg *msg
            = TVmrMsg::createMsg(type, proxy.SessionNumber(), hex("00000004 00000001 AABB"));
        EXPECT_TRUE(proxy.HandleVmrMsg(msg));
        // Must come before the release, after which this test no longer holds the message.
        EXPECT_TRUE(msg->allRead());
        msg->release();
        EXPECT_EQ(log.size(), 1);
    }
}

// These messages belong to the session itself, not to a device operation, and their events aren't
// hooked by the fixture, so the test attaches them first. The same proxy object handles both
// kinds.
TEST_F(DeviceProxyTest, SessionLayerAnswersFireTheSessionEvents)
{
    record(proxy.OnQueryServerResponse, "QueryServerResponse");
    record(proxy.OnSessionClosedNotification, "SessionClosed");
    // Written by hand because the log should show the type of the rejected message, which is the
    // first argument. The line is formatted inside the handler, so the test keeps no pointer to
    // that message.
    proxy.OnMessageRejectedNotification = [this](TVmrMsg *rejected, quint32 code,
                                              const QString &text) {
        log.append(QStringLiteral("Rejected %1 %2 %3").arg(rejected->msgType).arg(code).arg(text));
    };

    // Two counted UTF-16 strings: one character, S, then three characters, 1.0.
    deliver(proxy, 6, hex("00000001 0053 00000003 0031002E0030"));
    // The body starts with the rejection code, 1. Next comes 0000000C, twelve, which is the size
    // of the three numbers after it. The second of those, 000000CE, is 206, the type used by
    // ClockSet, and it is what the handler sees as the rejected message's type. The wording in the
    // log isn't in the body; the proxy supplies it for the code.
    deliver(proxy, 4, hex("00000001 0000000C 00000002 000000CE 00000001"));
    // Delivered last because it ends the session. The body holds only the reason, 3, and the proxy
    // adds the matching text.
    deliver(proxy, 3, hex("00000003"));

    // Comparing the whole list checks the order and also that no message fired a second event.
    EXPECT_EQ(log,
        (QStringList {"QueryServerResponse S 1.0", "Rejected 206 1 unsupported message type.",
            "SessionClosed 3 server object was deleted or shut down"}));
    // A close notice from the other side is enough to mark the proxy as disconnected; the test
    // makes no closing call itself.
    EXPECT_FALSE(proxy.isConnected());
}

} // namespace
