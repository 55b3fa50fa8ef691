// Wiring requests of sensor scripts: terminals taken on the current device, the connection
// attributes recorded on the sensor, and the status a failed request ends the script with.
#include "tests/model/ScriptApiFixture.h"

namespace {

// Runs scripts that ask for terminals and compares the traces of each run: the terminals taken, as
// uses() lists them, the attributes recorded on the sensor, as attributes() lists them, and the
// status, with its message where one is expected. The tables of cases open the program afresh, so
// channels taken by one case are free for the next. Requests take terminals on the datalogger or,
// for a sensor on an attached device, on that device or back on the datalogger. Query routines are
// checked by recording a common connection, since that takes no terminal.
class ScriptApiWiring : public ScriptApiFixture
{
protected:
    void SetUp() override
    {
        ScriptApiFixture::SetUp();
        session->Interpreter().AddingSensorName = QStringLiteral("Test Sensor");
    }
};

// A function's result, recorded on the sensor as a common connection "Got".
QString got(const char *call)
{
    // A function's number leaves no trace by itself; nested here it becomes an attribute's text,
    // so a request that gets channel 1 shows as Got:17:Result:1: and a dummy connection shows -1.
    return QStringLiteral("ReqCommonConnection('Result', 'Got', intToStr(%1))")
        .arg(QLatin1String(call));
}

// One row of a test table. The expected texts join their entries with a bar, and an empty text
// means that nothing was taken, recorded or reported.
struct WiringCase
{
    const char *name;
    QStringList script;
    int status;
    const char *message;
    // Terminal, handle, a number, colour and, for some connections, a further text, in the order
    // of the terminals rather than of the requests.
    const char *loggerUses;
    const char *sensorAttributes;
};

TEST_F(ScriptApiWiring, RequestsOnTheDatalogger)
{
    // SE channels 1, 2 and 3 sit on the terminals 1H, 1L and 2H. Two halves in the namespace ns
    // share 1H, with or without a space after the comma, while the half outside it moves on to 1L.
    // The terminal is taken before the handle is checked, so 1bad leaves a use but no attribute. A
    // common connection with a bad handle sets status 8 without ending the script: a request that
    // succeeds afterwards brings the status back to 0, otherwise 8 stays as the run's result.
    const WiringCase cases[] {
        {"relative", {got("ReqConnection('SE', 'Lead', 'Red')")}, 0, "", "1H:Lead:100:Red",
            "Lead:1:SE:1:|Got:17:Result:1:"},
        {"two leads, second colour missing", {"Req2LeadConnection('diff', 'Leads', 'White', '')"},
            0, "", "1H:Leads:100:White|1L:Leads:100:(unknown wire color)", "Leads:1:diff:1:"},
        {"caption and colour", {"ReqAbsoluteConnection('SE', 'Lead', 'Signal,Red', 3)"}, 0, "",
            "2H:Lead:100:Red", "Lead:1:SE:3:"},
        {"absolute channel taken",
            {"ReqAbsoluteConnection('SE', 'A', 'Red', 1)",
                "ReqAbsoluteConnection('SE', 'B', 'Red', 1)",
                "ReqCommonConnection('never', 'Later', 'x')"},
            1, "SE Channel 1 is not available.", "1H:A:100:Red", "A:1:SE:1:"},
        {"no free channel",
            {"ReqConnection('PULSE', 'P1', 'x')", "ReqConnection('PULSE', 'P2', 'x')",
                "ReqConnection('PULSE', 'P3', 'x')", "ReqCommonConnection('never', 'Later', 'x')"},
            1,
            "The Test Sensor cannot be added because there are no free PULSE connections on the "
            "QL7X.",
            "P1:P1:100:x|P2:P2:100:x", "P1:1:PULSE:1:|P2:1:PULSE:2:"},
        {"unknown type",
            {"ReqConnection('NOPE', 'H', 'x')", "ReqCommonConnection('a', 'Later', 'x')"}, 2,
            "Unknown connection type:  NOPE", "", ""},
        {"dummy takes no terminal", {got("ReqConnection('Dummy', 'D', 'Red')")}, 0, "", "",
            "D:14:(unknown wire color):Red:|Got:17:Result:-1:"},
        {"dont care from the sensor",
            {"ReqSpecialConnectionFromSensor('GP', 'Shield', 'Drain', 'Lbl')"}, 0, "", "",
            "Shield:103:GP:Drain:Lbl"},
        {"invalid handle is wired, not recorded", {"ReqConnection('SE', '1bad', 'Red')"}, 8,
            "Illegal characters in the handle:  1bad", "1H:1bad:100:Red", ""},
        {"dummy with an invalid handle", {"ReqConnection('dummy', 'a b', 'Red')"}, 8,
            "Illegal characters in the handle:  a b", "", ""},
        {"partial shares within its namespace",
            {"ReqPartialConnection('SE,ns', 'A', 'Red', 0.5)",
                "ReqPartialConnection('SE, ns', 'B', 'Blue', 0.5)",
                "ReqPartialConnection('SE', 'C', 'Green', 0.5)"},
            0, "", "1H:A:100:Red|1H:B:100:Blue|1L:C:100:Green", "A:1:SE:1:|B:1:SE:1:|C:1:SE:2:"},
        {"partial without bridging, failing",
            {"ReqPartialConnectionNoBridge('NOPE,ns', 'X', 'c', 0.5)"}, 2,
            "Unknown connection type:  NOPE", "", ""},
        {"jumper", {got("ReqJumperConnection('SE', 1, 'SE', 3, 'J', 'Red')")}, 0, "",
            "1H:J:101:Red:J|2H:J2:101:Red:J", "J:12:SE:1:|J2:12:SE:3:|Got:17:Result:1:"},
        {"jumper from a channel that does not exist",
            {"ReqJumperConnection('SE', 99, 'SE', 3, 'J', 'Red')"}, 1,
            "SE Channel 99 is not available.", "", ""},
        {"parent connection off a device", {"ReqParentConnection('EXCITE', 'Ex', 'Green')"}, -1,
            "Parent connections can only be made when connecting a sensor to a multiplexer.", "",
            ""},
        {"common connection", {"ReqCommonConnection('Ground', 'Gnd', 'Black')"}, 0, "", "",
            "Gnd:17:Ground:Black:"},
        {"common connection with an invalid handle goes on",
            {"ReqCommonConnection('Ground', '9x', 'Black')", "ReqConnection('SE', 'Lead', 'Red')"},
            0, "", "1H:Lead:100:Red", "Lead:1:SE:1:"},
        {"common connection with an invalid handle fails the run",
            {"ReqCommonConnection('Ground', '9x', 'Black')"}, 8,
            "Illegal characters in the handle:  9x", "", ""},
    };
    for (const WiringCase &c : cases) {
        SCOPED_TRACE(c.name);
        openProgram(QStringLiteral("QL7X.DLF"));
        EXPECT_EQ(allocate(c.script), c.status);
        EXPECT_EQ(session->ScriptApi.Message, QLatin1String(c.message));
        EXPECT_EQ(uses(*datalogger), c.loggerUses);
        EXPECT_EQ(attributes(*sensor), c.sensorAttributes);
        // A request may set a namespace or switch bridging off for its own duration; both must be
        // back afterwards, also when the request failed, or later requests would inherit them.
        EXPECT_TRUE(datalogger->ConnectionNameSpace().isEmpty());
        EXPECT_TRUE(session->Bridging);
    }
}

TEST_F(ScriptApiWiring, RequestsFromASensorOnAnAttachedDevice)
{
    // A parent connection takes a terminal of the datalogger and records two attributes: Ex with
    // type and channel, Ex2 with the terminal and the colour. In the row of special connections
    // the sensor's own SE request still gets channel 1 of the device, although 1H of the
    // datalogger is taken. A request that fails leaves the earlier ones in place, as DIFF channel
    // 8 shows with its terminals 8H and 8L.
    const struct
    {
        WiringCase wiring;
        const char *deviceUses;
    } cases[] {
        {{"parent connection",
             {got("ReqParentConnection('EXCITE', 'Ex', 'Green')"),
                 "Req2LeadConnection('DIFF', 'Pair', 'Red', 'Black')"},
             0, "", "E1:Ex:104:Green",
             "Ex:13:EXCITE:1:|Ex2:14:E1:Green:|Got:17:Result:1:|Pair:1:DIFF:1:"},
            "1H:Pair:100:Red|1L:Pair:100:Black"},
        {{"partial parent connection",
             {"ReqPartialParentConnection('SE,shared', 'Ref', 'Blue', -2)"}, 0, "",
             "1H:Ref:104:Blue", "Ref:13:SE:1:|Ref2:14:1H:Blue:"},
            ""},
        {{"special connections go to the datalogger",
             {"ReqSpecialConnectionFromLogger('CONTROL', 'Clk', 'RX16', 'Blue')",
                 "Req2LeadSpecialConnectionFromLogger('DIFF', 'Com', 'RX16', 'White', 'Black')",
                 "ReqConnection('SE', 'Own', 'Red')"},
             0, "", "1H:Com:102:White:SRX16|1L:Com:102:Black:SRX16|C1:Clk:102:Blue:SRX16",
             "Clk:1:CONTROL:1:|Com:1:DIFF:1:|Own:1:SE:1:"},
            "1H:Own:100:Red"},
        {{"a failed special connection",
             {"ReqPartialSpecialConnectionFromLogger('NOPE,ns', 'X', 'RX16', 'Blue', 0.5)"}, 2,
             "Unknown connection type:  NOPE", "", ""},
            ""},
        {{"no free channel on the device",
             {"ReqAbsoluteConnection('DIFF', 'A', 'Red', 8)",
                 "ReqAbsoluteConnection('DIFF', 'B', 'Red', 8)"},
             1, "DIFF Channel 8 is not available.", "", "A:1:DIFF:8:"},
            "8H:A:100:Red|8L:A:100:(unknown wire color)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.wiring.name);
        openProgram(QStringLiteral("QL7X.DLF"));
        TMultiplexer &device = attachRx16();
        EXPECT_EQ(allocate(c.wiring.script, QStringLiteral("API.KZS"), &device), c.wiring.status);
        EXPECT_EQ(session->ScriptApi.Message, QLatin1String(c.wiring.message));
        EXPECT_EQ(uses(*datalogger), c.wiring.loggerUses);
        EXPECT_EQ(uses(device), c.deviceUses);
        EXPECT_EQ(attributes(*sensor), c.wiring.sensorAttributes);
        // The device is current again, also after a request that ended the script.
        EXPECT_EQ(kzPlugin::GetCurrentDevice(), &device);
        EXPECT_TRUE(datalogger->ConnectionNameSpace().isEmpty());
    }
}

TEST_F(ScriptApiWiring, ChannelQueriesAnswerWithoutWiring)
{
    // Half of SE channel 1 and both PULSE channels are taken first. PercentageAvailable then gives
    // 0.5 for channel 1 and 1 for the untouched channel 2. For the queries an unknown type counts
    // as 0 or as not available and is no error, while a request for one ends the script.
    const QStringList script {"ReqPartialConnection('SE', 'Half', 'Red', 0.5)",
        "ReqConnection('PULSE', 'P1', 'x')", "ReqConnection('PULSE', 'P2', 'x')",
        "IF PercentageAvailable('SE', 1) = 0.5 THEN ReqCommonConnection('a', 'HalfFree', 'x') "
        "ENDIF",
        "IF PercentageAvailable('SE', 2) = 1 THEN ReqCommonConnection('a', 'AllFree', 'x') ENDIF",
        "IF PercentageAvailable('NOPE', 1) = 0 THEN ReqCommonConnection('a', 'NoType', 'x') ENDIF",
        "IF IsAvailable('SE') THEN ReqCommonConnection('a', 'SEFree', 'x') ENDIF",
        "IF NOT IsAvailable('PULSE') THEN ReqCommonConnection('a', 'PulseFull', 'x') ENDIF",
        "IF NOT IsAvailable('NOPE') THEN ReqCommonConnection('a', 'Unknown', 'x') ENDIF"};
    EXPECT_EQ(allocate(script), 0) << session->ScriptApi.Message.toStdString();
    EXPECT_EQ(attributes(*sensor),
        "Half:1:SE:1:|P1:1:PULSE:1:|P2:1:PULSE:2:|HalfFree:17:a:x:|AllFree:17:a:x:|NoType:17:a:x:"
        "|SEFree:17:a:x:|PulseFull:17:a:x:|Unknown:17:a:x:");
    EXPECT_EQ(uses(*datalogger), "1H:Half:100:Red|P1:P1:100:x|P2:P2:100:x");
}

TEST_F(ScriptApiWiring, AvailabilityLeavesTheNextRequestsStartAlone)
{
    // The room check for three repetitions queued their start channels.
    session->KeyWords.SetReps(3);
    // The queue hands out its channels in the order they were pushed. If IsAvailable took one, the
    // request after it would start at 5 instead of 3.
    datalogger->StartQueue().Push(3);
    datalogger->StartQueue().Push(5);
    EXPECT_EQ(
        allocate({"IF IsAvailable('SE') THEN ReqCommonConnection('a', 'Free', 'x') ENDIF"}), 0);
    EXPECT_EQ(attributes(*sensor), "Free:17:a:x:");
    EXPECT_EQ(datalogger->StartQueue().Pop(), 3);
    EXPECT_EQ(datalogger->StartQueue().Pop(), 5);
    session->KeyWords.SetReps(1);
}

TEST_F(ScriptApiWiring, SlotNumbersOfConnections)
{
    ship("QL7423.CRD");
    const struct
    {
        const char *name;
        QStringList script;
        int status;
        // The routine returns text, so the plus sign joins: slot 0 for the datalogger's own
        // terminal and slot 3 for the card give 03, not 3. The handle is matched without regard to
        // case, as card finds Card.
        const char *slotText;
    } cases[] {
        {"own terminal and card terminal",
            {"ReqConnection('SE', 'Own', 'Red')", "ReqAbsoluteConnection('SE', 'Card', 'Red', 2)",
                "ReqCommonConnection('x', 'Slots', GetSlotNumber('Own') + GetSlotNumber('card'))"},
            0, "03"},
        {"not a connection", {"ReqCommonConnection('x', 'Slots', GetSlotNumber('Nothing'))"}, 0,
            "0"},
        {"jumper to its other end",
            {"ReqJumperConnection('SE', 2, 'SE', 1, 'J', 'Red')",
                "ReqCommonConnection('x', 'Slots', GetSlotNumber('J'))"},
            0, "0"},
        {"invalid handle ends the script",
            {"ReqCommonConnection('x', 'Slots', GetSlotNumber('no good'))",
                "ReqCommonConnection('x', 'Later', 'y')"},
            8, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        openProgram(QStringLiteral("QL95X.DLF"));
        datalogger->AddCard(
            QStringLiteral("QL7423"), QStringLiteral("QL7423"), 3, QStringLiteral("QL7423.CRD"));
        EXPECT_EQ(allocate(c.script), c.status);
        const TAttribute *found = sensor->Attributes.FindByHandle("Slots");
        // Without the attribute the text is empty, which tells an ended script from the answer 0.
        EXPECT_EQ(found ? found->GetValue() : QString(), QLatin1String(c.slotText));
        EXPECT_EQ(sensor->Attributes.FindByHandle("Later"), nullptr);
    }
}

TEST_F(ScriptApiWiring, SlotOfTheWiringWhileADeviceIsGenerated)
{
    ship("QL7423.CRD");
    openProgram(QStringLiteral("QL95X.DLF"));
    datalogger->AddCard(
        QStringLiteral("QL7423"), QStringLiteral("QL7423"), 3, QStringLiteral("QL7423.CRD"));
    ASSERT_EQ(allocate({"ReqAbsoluteConnection('SE', 'Com', 'Red', 4)"}, "WIRE.KZS"), 0);
    // The fixture's sensor moves into the datalogger's list, and the next allocate makes a new
    // one. The reference points into that list and holds just until the list grows.
    std::unique_ptr<TSensor> &wiring = datalogger->Sensors.emplace_back(std::move(sensor));
    wiring->MuxToLogger = true;
    TMultiplexer &device = attachRx16();
    device.MuxToLoggerWiring = wiring.get();
    // The new sensor has no Com of its own. With this device current, GetSlotNumber looks for the
    // handle on the sensor set as MuxToLoggerWiring and finds its terminal on the card in slot 3.
    session->CurrentDevice = &device;
    EXPECT_EQ(allocate({"ReqCommonConnection('x', 'Slots', GetSlotNumber('Com'))"},
                  QStringLiteral("API.KZS"), &device),
        0);
    EXPECT_EQ(sensor->Attributes.FindByHandle("Slots")->GetValue(), "3");
    session->CurrentDevice = nullptr;
}

} // namespace
