// Adding sensors as the sensors page does, without its window: repetition groups, the wiring of
// an attached device with its first sensor, and what a failed addition gives back.
#include "model/measurements/SensorAdding.h"
#include "model/measurements/EditableAttribute.h"
#include "model/program/Program.h"
#include "tests/model/ScriptApiFixture.h"

namespace {

// Each test writes sensor definitions with repeatable, adds them through
// SensorAdding::AddSensorFile and then looks at the outcome from three sides: the returned result,
// the sensor list of the device, and the terminals in use. The datalogger, program, session and
// message window come from the base fixture and are shared by the helpers. A test that runs
// several cases opens a new program for each, because terminals, flags and locations taken by one
// case would otherwise still be taken in the next.
class SensorAddingTest : public ScriptApiFixture
{
protected:
    // A sensor file that may be repeated, with these lines as its "allocate".
    QString repeatable(const char *name, const QStringList &allocate)
    {
        // The header is the same for tests on the datalogger and on the RX16, so the scripts are
        // what makes the tests differ. Reps=4 does not cap the count handed to add: a test below
        // asks for 9 and the refusal speaks of 9.
        writeDefinition(QLatin1String(name),
            QStringList {"[SensorFile]", "BriskletVersion=2.0", "DataLoggers=QL7X",
                "LongName=\\Test\\Probe", "ShortName=Probe", "Device=RX16", "MuxFile=RX16.MUX",
                "Reps=4", "UserRepsEnabled=1", "comments", "EndComments", "PROCEDURE allocate"}
                + allocate + QStringList {"ENDPROC"});
        return QLatin1String(name);
    }

    SensorAdding::TAddResult add(TDevice &device, const QString &file, int reps)
    {
        // The display name ends up in the refusals, which begin "The Probe cannot be added", so
        // the expected texts depend on this literal.
        return SensorAdding::AddSensorFile(device, file, reps, QStringLiteral("Probe"));
    }

    // Gives one "id:reps:duplicate:parent" entry for each sensor in list order. A first sensor
    // with id 5 and three repetitions reads "5:3:0:-1", and its first copy "6:1:1:5".
    static QStringList groupOf(const TDevice &device)
    {
        QStringList group;
        for (const auto &sensor : device.Sensors) {
            group << QStringLiteral("%1:%2:%3:%4")
                         .arg(sensor->SensorID)
                         .arg(sensor->Reps)
                         .arg(sensor->Duplicate)
                         .arg(sensor->ParentSensorID);
        }
        return group;
    }
};

// Runs a group of three from a script with one ordinary and one special request, then checks that
// the session is left as if no group had been running.
TEST_F(SensorAddingTest, RepetitionsTakeTheirOwnTerminals)
{
    // The special connection is one the copies skip.
    const QString file = repeatable("PROBE.KZS",
        {"ReqConnection('SE', 'Signal', 'Yellow')",
            "ReqPartialSpecialConnectionFromLogger('EXCITE', 'Excitation', 'Probe', 'Green', 1)"});
    // Three single-ended requests take channels 1 to 3, which on this datalogger are the terminals
    // 1H, 1L and 2H.
    const SensorAdding::TAddResult result = add(*datalogger, file, 3);
    ASSERT_TRUE(result.sensor);
    EXPECT_EQ(result.added, 3);
    EXPECT_TRUE(result.refusal.isEmpty());
    const int first = result.sensor->SensorID;
    // The first sensor carries the count of the whole group and has no parent, hence -1. The
    // copies count 1 each and name the first sensor, not the copy before them, as their parent.
    EXPECT_EQ(groupOf(*datalogger),
        QStringList({QStringLiteral("%1:3:0:-1").arg(first),
            QStringLiteral("%1:1:1:%2").arg(first + 1).arg(first),
            QStringLiteral("%1:1:1:%2").arg(first + 2).arg(first)}));
    // The excitation is listed once although the script ran for three sensors. Ordinary requests
    // are marked 100 here and the special one 102.
    EXPECT_EQ(uses(*datalogger),
        "1H:Signal:100:Yellow|1L:Signal:100:Yellow|2H:Signal:100:Yellow"
        "|E1:Excitation:102:Green:SProbe");
    // The second sensor holds its own signal on channel 2 and no excitation attribute.
    EXPECT_EQ(attributes(*datalogger->Sensors[1]), "Signal:1:SE:2:");
    // The repetition state lives in the session, so it outlasts the addition. Were it not put
    // back, the next script to run would take itself for a copy in this group.
    EXPECT_EQ(session->KeyWords.RepIndex, 0);
    EXPECT_EQ(session->KeyWords.Reps, 1);
    EXPECT_FALSE(session->KeyWords.Duplicating);
    EXPECT_EQ(session->Interpreter().RepParentSensor, nullptr);
    // After the group the current sensor is the first one, not the copy that was made last.
    EXPECT_EQ(kzPlugin::GetCurrentSensor(), result.sensor);
}

// The pulse request stands plainly in the script, so the check for room sees it before anything is
// added. With 2 inputs and 3 wanted the whole group is refused, where a shortage met later keeps
// the copies that did fit.
TEST_F(SensorAddingTest, TooFewAdjacentChannelsRefuseTheGroup)
{
    const QString file = repeatable("PROBE.KZS", {"ReqConnection('PULSE', 'Pulse', 'White')"});
    const SensorAdding::TAddResult result = add(*datalogger, file, 3);
    EXPECT_EQ(result.sensor, nullptr);
    EXPECT_EQ(result.refusal.toStdString(),
        "The Probe cannot be added because there are not enough free, and adjacent, PULSE "
        "connections on the QL7X.\r\n(2 adjacent connections are available; 3 adjacent "
        "connections were requested)");
    EXPECT_TRUE(datalogger->Sensors.empty());
}

// A sensor of an attached device asks for channels of the device and of the datalogger: the
// refusal names the one whose channels ran short, and the device goes back to unwired.
TEST_F(SensorAddingTest, TheRoomRefusalNamesTheDeviceThatRanShort)
{
    ship("RX16.MUX");
    const char *pair = "Req2LeadConnection('DIFF', 'Pair', 'Red', 'Black')";
    // The first case asks for 9 pairs against the 8 of the RX16 and requests no excitation, so the
    // device is what runs short. The second needs just 2 pairs, which fit, and fails on the
    // excitation of the datalogger.
    const struct
    {
        const char *name;
        QStringList allocate;
        int reps;
        const char *refusal;
    } cases[] = {
        {"the device's own pairs", {pair}, 9,
            "The Probe cannot be added because there are not enough free, and adjacent, DIFF "
            "connections on the RX16.\r\n(8 adjacent connections are available; 9 adjacent "
            "connections were requested)"},
        {"the datalogger's excitation",
            {pair, "ReqPartialParentConnection('EXCITE,RX16', 'Excite', 'Green', 0.125)"}, 2,
            "The Probe cannot be added because there are not enough free, and adjacent, EXCITE "
            "connections on the QL7X.\r\n(0 adjacent connections are available; 2 adjacent "
            "connections were requested)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new program for each case drops the multiplexer and the occupied excitation terminals
        // of the case before.
        openProgram(QStringLiteral("QL7X.DLF"));
        // Both excitation terminals of the datalogger are taken by a sensor of its own.
        const int excite = datalogger->FindChannelIndex(QStringLiteral("EXCITE"));
        // With channels 1 and 2 both occupied, the refusal of the second case can count 0 adjacent
        // connections.
        for (const int channel : {1, 2})
            ASSERT_TRUE(datalogger->Connect(excite, channel, QStringLiteral("Bridge"),
                {QStringLiteral("Green")}, 100, QString(), 0, 1));
        // The datalogger owns the multiplexer. The reference taken next stays valid as long as the
        // entry stays in the list, since the vector holds a pointer to the device and not the
        // device itself.
        datalogger->Multiplexers.push_back(std::make_unique<TMultiplexer>(QStringLiteral("RX16")));
        TMultiplexer &device = *datalogger->Multiplexers.back();
        const SensorAdding::TAddResult result
            = add(device, repeatable("MUXPROBE.KZS", c.allocate), c.reps);
        EXPECT_EQ(result.sensor, nullptr);
        EXPECT_EQ(result.refusal.toStdString(), c.refusal);
        // The wiring of a device is a sensor of the datalogger, so an empty list here shows that
        // it was removed along with the refused probe.
        EXPECT_FALSE(device.Connected);
        EXPECT_TRUE(datalogger->Sensors.empty());
    }
}

// Covers three ways an addition can stop: at a later copy, in the script of the first sensor, and
// by the callback's answer. In each, terminals, flag and input location must match the number of
// sensors that stayed.
TEST_F(SensorAddingTest, AFailedAdditionGivesBackWhatItTook)
{
    // The assignment hides the pulse request from the room check: the third copy finds none.
    const QString group = repeatable("GROUP.KZS",
        {"VAR N : INTEGER ENDVAR", "ReqConnection('SE', 'Signal', 'Yellow')",
            "N := ReqConnection('PULSE', 'Pulse', 'White')"});
    // The first request succeeds before the unknown type stops the script, so there is a terminal
    // to hand back.
    const QString failing = repeatable("FAILING.KZS",
        {"ReqConnection('SE', 'Signal', 'Yellow')", "ReqConnection('NOPE', 'Other', 'Red')"});
    struct Case
    {
        const char *name;
        QString file;
        int reps;
        bool accepted;
        // Expected both as the count in the result and as the length of the datalogger's sensor
        // list.
        int added;
        const char *uses;
    };
    // In the first case the third copy takes terminal 2H before its pulse request fails. That 2H
    // is absent from the expected uses shows that the copy's own terminals were released while the
    // two complete sensors kept theirs.
    const Case cases[] {
        {"a repetition that does not fit ends the group", group, 3, true, 2,
            "1H:Signal:100:Yellow|1L:Signal:100:Yellow|P1:Pulse:100:White|P2:Pulse:100:White"},
        {"a first sensor that fails", failing, 1, true, 0, ""},
        {"a first sensor the editor takes back", group, 2, false, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        openProgram(QStringLiteral("QL7X.DLF"));
        QString kept;
        const SensorAdding::TAddResult result = SensorAdding::AddSensorFile(
            *datalogger, c.file, c.reps, QStringLiteral("Probe"), [&](TSensor &sensor) {
                // What the sensor took besides its terminals.
                TFlag *flag = datalogger->GetFreeFlag();
                flag->SetUsed(true);
                // The id is the one thing that ties the flag to the sensor, because no attribute
                // is made for it here.
                flag->SensorID = sensor.SensorID;
                // The name is read back from the attribute instead of being assumed to be "Kept",
                // so the check after the addition looks for the location under the name it really
                // got.
                kept = sensor.Attributes
                           .Add(std::make_unique<TVariableAttribute>(
                               "Result", "Result", "Kept", QString(), QString(), 0))
                           ->GetValue();
                // With the marks cleared before the callback returns, the location must be given
                // back without its mark as a new one.
                program->InLocs().ClearNewMarks();
                return c.accepted;
            });
        EXPECT_EQ(result.added, c.added);
        EXPECT_EQ(int(datalogger->Sensors.size()), c.added);
        if (result.sensor) {
            // Reps falls to what was really added: 3 were asked for in the first case and 2
            // remain.
            EXPECT_EQ(result.sensor->Reps, c.added);
        }
        EXPECT_EQ(uses(*datalogger), c.uses);
        EXPECT_EQ(datalogger->AnyFlagActive(), c.added > 0);
        EXPECT_EQ(program->InLocs().NumberOf(kept) != 0, c.added > 0);
    }
}

TEST_F(SensorAddingTest, ACopyThatDoesNotFitLeavesNoValueBehind)
{
    // On a Tarbasic datalogger the copies' results are elements of the first sensor's arrays;
    // the second copy finds no pulse input, which the room check did not see.
    openProgram(QStringLiteral("QL1.DLF"));
    const QString file = repeatable("PULSED.KZS",
        {"VAR N : INTEGER ENDVAR", "ReqConnection('SE', 'Signal', 'Yellow')",
            "N := ReqConnection('PULSE', 'Pulse', 'White')",
            "ReqMemLoc('Count', 'Count', 'Count', 'n', 'AVG,SMP', 0)",
            "ReqMemLoc('Level', 'Level', 'Level', 'm', 'AVG,SMP', 0)"});
    const SensorAdding::TAddResult result = add(*datalogger, file, 3);
    ASSERT_TRUE(result.sensor);
    EXPECT_EQ(result.added, 1);
    // Only element 1 of each array is left. The second copy would have added Count(2) and
    // Level(2).
    EXPECT_EQ(Kzmain::GetVariableNames(), QStringList({"Count(1)", "Level(1)"}));
    for (const char *name : {"Count", "Level"}) {
        const TInloc *location = program->InLocs().Find(program->InLocs().NumberOf(name));
        ASSERT_NE(location, nullptr) << name;
        // The location's own repetition count must shrink as well, or it would still span elements
        // that no sensor fills.
        EXPECT_EQ(location->Reps, 1) << name;
    }
    // SE2, which the second copy requested before it failed on the pulse input, is free again.
    EXPECT_EQ(uses(*datalogger), "SE1:Signal:100:Yellow|P1:Pulse:100:White");
}

TEST_F(SensorAddingTest, AnAttachedDeviceIsWiredWithItsFirstSensor)
{
    ship("RX16.MUX");
    // The pair comes from the RX16 itself, while the excitation is asked of its parent, the
    // datalogger, at an eighth of a terminal for each probe.
    const QString file = repeatable("MUXPROBE.KZS",
        {"Req2LeadConnection('DIFF', 'Pair', 'Red', 'Black')",
            "ReqPartialParentConnection('EXCITE,RX16', 'Excite', 'Green', 0.125)"});
    datalogger->Multiplexers.push_back(std::make_unique<TMultiplexer>(QStringLiteral("RX16")));
    TMultiplexer &device = *datalogger->Multiplexers.back();
    const SensorAdding::TAddResult result = add(device, file, 2);
    ASSERT_TRUE(result.sensor);
    EXPECT_EQ(result.added, 2);
    // The one sensor on the datalogger is the wiring. Both probes are in the list of the device.
    ASSERT_EQ(datalogger->Sensors.size(), 1u);
    TSensor &wiring = *datalogger->Sensors.front();
    EXPECT_TRUE(wiring.MuxToLogger);
    EXPECT_EQ(wiring.Device, &device);
    EXPECT_EQ(device.MuxToLoggerWiring, &wiring);
    EXPECT_EQ(kzPlugin::FindMuxWiringSensor(&device), &wiring);
    EXPECT_TRUE(device.Connected);
    EXPECT_EQ(device.Name, "RX16");
    EXPECT_EQ(device.Sensors.size(), 2u);
    const int first = result.sensor->SensorID;
    EXPECT_EQ(uses(device), "1H:Pair:100:Red|1L:Pair:100:Black|2H:Pair:100:Red|2L:Pair:100:Black");
    // E1 appears twice because the two probes share it, 0.125 each.
    EXPECT_EQ(uses(*datalogger),
        "1H:Common:100:White|1L:Common:100:Black|E1:Excite:104:Green|E1:Excite:104:Green"
        "|C1:Reset:100:Green|C2:Clock:100:Blue|12V:Supply:100:Red");
    // These uses carry the ids of the probes, although the terminal belongs to the datalogger and
    // the wiring sensor sits beside them.
    for (const TConnectorAttribute &use : datalogger->Connectors[12].ConnectorAttributes)
        EXPECT_TRUE(use.SensorID == first || use.SensorID == first + 1);
    EXPECT_EQ(datalogger->Connectors[0].ConnectorAttributes.first().SensorID, wiring.SensorID);
    // The wiring's terminals are labelled with the name of the device, not with that of the probe
    // being added.
    EXPECT_EQ(datalogger->Connectors[0].ConnectorAttributes.first().SensorName, "RX16");
}

TEST_F(SensorAddingTest, ASensorThatFailsOnAnUnwiredDeviceTakesTheWiringBack)
{
    ship("RX16.MUX");
    // The pair request names an unknown type, so the failure comes from the script and not from a
    // shortage of channels.
    const QString file = repeatable("MUXPROBE.KZS", {"ReqConnection('NOPE', 'Pair', 'Red')"});
    datalogger->Multiplexers.push_back(std::make_unique<TMultiplexer>(QStringLiteral("RX16")));
    TMultiplexer &device = *datalogger->Multiplexers.back();
    EXPECT_EQ(add(device, file, 1).sensor, nullptr);
    EXPECT_TRUE(datalogger->Sensors.empty());
    EXPECT_EQ(uses(*datalogger), "");
    EXPECT_FALSE(device.Connected);
    EXPECT_EQ(device.MuxToLoggerWiring, nullptr);
    // An unwired device has no connectors, so the list must be empty again and not merely free of
    // uses.
    EXPECT_TRUE(device.Connectors.isEmpty());
    EXPECT_EQ(device.Name, "RX16");
    // A script error is shown through the window and appears there exactly once, even though the
    // wiring had to be undone too.
    EXPECT_EQ(window.messages, QStringList({"Unknown connection type:  NOPE"}));
}

} // namespace
