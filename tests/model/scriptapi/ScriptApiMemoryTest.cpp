// The script routines for flags, star-4 slots, input locations, arrays, aliases and references.
#include "model/scriptapi/ScriptApiMemory.h"
#include "model/devices/KzInLocCollection.h"
#include "model/devices/Multiplexer.h"
#include "model/measurements/ArrayAttribute.h"
#include "tests/model/ScriptApiFixture.h"

namespace {

// The tests compare whole messages, so the two spaces after the colon are part of the expected
// text. The script routine appends the rejected handle or name; an empty one leaves the bare
// prefix, as the case `RegisterReference('')` expects.
const QString badHandle = QStringLiteral("Illegal characters in the handle:  ");
const QString badName = QStringLiteral("Illegal input location name:  ");

} // namespace

// Splits a script run into two steps, writing a file of several procedures and running one of them
// on a chosen measurement. A test can so run "allocate" and then another procedure on the same
// sensor, and see what a repeated request does to attributes and locations that exist already.
class ScriptApiMemory : public ScriptApiFixture
{
protected:
    // A sensor file with these procedures, for runs on one sensor.
    void procedures(const QList<QStringList> &bodies, const QString &file = "MEM.KZS")
    {
        // Each body brings its own PROCEDURE line and gets its ENDPROC here, so a caller must not
        // add one. All bodies go into one file, which lets one sensor run them in turn.
        QStringList lines;
        for (const QStringList &body : bodies)
            lines << body << QStringLiteral("ENDPROC");
        scriptFile(file, lines);
    }

    int runProcedure(
        TMeasurementBase &measurement, const char *procedure, TDevice *device = nullptr)
    {
        // No file name is passed: the sensors handed in are built on "MEM.KZS", the default file
        // of procedures(). A null device stands for the open datalogger.
        return Kzscript::RunMeasurementScript(
            QLatin1String(procedure), device ? device : datalogger.get(), measurement, false);
    }

    // The result of FindFlag is dereferenced at once, so the number must be one that the open
    // datalogger has.
    TFlag &flag(int number) { return *datalogger->FindFlag(number); }
};

TEST_F(ScriptApiMemory, BadRequestsFailWithTheirStatusAndEndTheScriptWhereTheyCheck)
{
    const struct
    {
        const char *line;
        int status;
        QString message;
        // True for the three reference routines: they set status 8 and show the message, but the
        // script line after them still runs. The other cases end the script at the failing line.
        bool scriptGoesOn;
    } cases[] = {
        {"ReqFlag('1st', 'Pump')", 8, badHandle + "1st", false},
        {"ReqMemLoc('T', 'Temp', 'Temp out', 'C', '', 0)", 9, badName + "Temp out", false},
        {"ReqMemLoc('T x', 'Temp', 'Temp', 'C', '', 0)", 8, badHandle + "T x", false},
        {"ReqMemLoc('T', 'Temp', 'TenLetters', 'C', '', 0)", 9, badName + "TenLetters", false},
        {"ReqMemLocSilent('T', 'Temp', '', 'C', '', 0)", 9, badName, false},
        {"ReqScratchLoc('9lives')", 9, badName + "9lives", false},
        {"ReqRefMemLoc('Src', 'Source', '', 0)", 9, badName, false},
        {"ReqRefMemLoc('S-1', 'Source', 'Temp', 0)", 8, badHandle + "S-1", false},
        {"ChangeDefaultLabel('Temp', 'a.b')", 9, badName + "a.b", false},
        {"Alias('A2', 'Missing', 2, 'Two', 'Second', '', '', 0)", 171,
            "Tarbasic array with the handle Missing does not exist", false},
        {"Alias('A 2', 'Arr', 2, 'Two', 'Second', '', '', 0)", 8, badHandle + "A 2", false},
        {"AliasSilent('A2', 'Arr', 2, 'Two', '', '', '', 0)", 9, badName, false},
        {"RegisterReference('')", 8, badHandle, true},
        {"N := getRefCount('#')", 8, badHandle + "#", true},
        {"N := getRefIndex('')", 8, badHandle, true},
    };
    for (const auto &c : cases) {
        // The line under test stands before two probes. CommitInteger leaves "After" on the sensor
        // only if the script went on, and ReqMemLoc takes a location that must be gone again once
        // the run has failed, even in the cases where the script reached it.
        const int state = allocate({"VAR N : INTEGER ENDVAR", QLatin1String(c.line),
            "CommitInteger('After', 1)", "ReqMemLoc('Later', 'Later', 'Later', '', '', 0)"});
        EXPECT_EQ(state, c.status) << c.line;
        EXPECT_EQ(session->ScriptApi.Message, c.message) << c.line;
        EXPECT_EQ(recorded("After"), c.scriptGoesOn ? "1" : "(none)") << c.line;
        // The run failed, so what its later lines took went back.
        EXPECT_EQ(program->InLocs().NumberOf("Later"), 0) << c.line;
        // The text shown to the user must equal the one kept in ScriptApi. Taking it off the list
        // leaves this case's message out of the next comparison.
        EXPECT_EQ(window.messages.takeLast(), c.message) << c.line;
    }
}

TEST_F(ScriptApiMemory, FlagsAreTakenPerHandleAndHeldByTheRunningSensor)
{
    // The flags are handed out in rising order: 1 for the first 'Pump', 2 for the second, 3 for
    // 'Alarm'. A repeated handle therefore costs a further flag and does not return the one it
    // had.
    ASSERT_EQ(allocate({"VAR N : INTEGER ENDVAR", "N := ReqFlag('Pump', 'Pump on')",
                  "CommitInteger('First', N)", "N := ReqFlag('Pump', 'Pump running')",
                  "CommitInteger('Again', N)", "N := ReqFlag('Alarm', 'Alarm')",
                  "CommitInteger('Second', N)"}),
        0);
    // Asking again under a handle moves the attribute to the next flag; the first stays taken.
    EXPECT_EQ(recorded("First"), "1");
    EXPECT_EQ(recorded("Again"), "2");
    EXPECT_EQ(recorded("Second"), "3");
    // There is still one attribute for the handle, with the caption and the number of the second
    // request.
    EXPECT_EQ(dump(*sensor->Attributes.FindByHandle("Pump")),
        "TFlagAttribute Caption=Pump running Handle=Pump Value=2");
    // Flag 1 is checked along with the others although no attribute names it any more. It is tied
    // to the sensor by its SensorID alone, which is what later lets it be given back.
    for (int number : {1, 2, 3}) {
        EXPECT_TRUE(flag(number).Used()) << number;
        EXPECT_EQ(flag(number).SensorID, sensor->SensorID) << number;
        EXPECT_TRUE(flag(number).Undoable) << number;
    }
    // Flag 4 is the first one not asked for, so the three requests took three flags and no more.
    EXPECT_FALSE(flag(4).Used());
}

TEST_F(ScriptApiMemory, AFlagUnderAnotherClassStaysTakenUntilItsSensorGoes)
{
    // CommitString puts an attribute of another class under 'Pump' before the flag is requested.
    // The request cannot store its number there, yet it takes flag 1, returns 0 and leaves the
    // status at 0. N starts at 7 so that a recorded 0 must come from ReqFlag.
    ASSERT_EQ(allocate({"VAR N : INTEGER ENDVAR", "N := 7", "CommitString('Pump', 'x')",
                  "N := ReqFlag('Pump', 'Pump')", "CommitInteger('Got', N)"}),
        0);
    EXPECT_EQ(recorded("Got"), "0");
    EXPECT_TRUE(flag(1).Used());
    EXPECT_EQ(flag(1).SensorID, sensor->SensorID);
    // Removing the sensor gives back the flags it holds, recorded or not.
    TSensor *held = sensor.get();
    // The raw pointer is taken before the move, because `sensor` is null afterwards. RemoveSensor
    // works on a sensor in the datalogger's own list, so the test has to hand over ownership
    // first; `held` must not be used after the removal.
    datalogger->Sensors.push_back(std::move(sensor));
    datalogger->RemoveSensor(held);
    EXPECT_FALSE(flag(1).Used());
    EXPECT_EQ(flag(1).SensorID, 0);
}

// Both models start with every flag marked as used, so the request finds none free. The first then
// fails with status 7, before "Got" is recorded; the second makes flag 9 and carries on with
// status 0.
TEST_F(ScriptApiMemory, NoFreeFlagEndsTheScriptExceptOnTarbasicWhichAddsOne)
{
    const struct
    {
        const char *model;
        int status;
        const char *message;
        const char *got;
    } cases[] = {
        {"QL7X.DLF", 7, "All 8 flags have been allocated", "(none)"},
        {"QL1.DLF", 0, "", "9"},
    };
    for (const auto &c : cases) {
        openProgram(QLatin1String(c.model));
        // The flags are marked directly and get no sensor, which is enough for the search to pass
        // over them.
        for (const auto &taken : datalogger->Flags)
            taken->SetUsed(true);
        EXPECT_EQ(allocate({"VAR N : INTEGER ENDVAR", "N := ReqFlag('Pump', 'Pump')",
                      "CommitInteger('Got', N)"}),
            c.status)
            << c.model;
        EXPECT_EQ(session->ScriptApi.Message, c.message) << c.model;
        EXPECT_EQ(recorded("Got"), c.got) << c.model;
    }
}

TEST_F(ScriptApiMemory, ADataloggerWithoutFlagsGivesNoneAndNoError)
{
    // Here the lack of flags is not an error: the script goes on, N drops from 5 to 0 and no
    // attribute is made for the handle. Compare the test above, where a datalogger has flags but
    // none is free.
    openProgram("QL95X.DLF");
    EXPECT_EQ(allocate({"VAR N : INTEGER ENDVAR", "N := 5", "N := ReqFlag('Pump', 'Pump')",
                  "CommitInteger('Got', N)"}),
        0);
    EXPECT_EQ(recorded("Got"), "0");
    EXPECT_EQ(sensor->Attributes.FindByHandle("Pump"), nullptr);
}

TEST_F(ScriptApiMemory, FlagsOfAFailedAddOnAnAttachedDeviceGoBack)
{
    // Sensor ids come from the datalogger; the device's own counter stays 0.
    datalogger->Multiplexers.push_back(std::make_unique<TMultiplexer>("RX16"));
    TMultiplexer &device = *datalogger->Multiplexers.back();
    // The script takes a flag and a scratch location before Stop ends it with status 18, so the
    // failed add has one of each kind to give back. The flag belongs to the datalogger although
    // the sensor was meant for the attached device, so the release has to reach across from one to
    // the other.
    scriptFile("FLAGGED.KZS",
        {"PROCEDURE allocate", "VAR N : INTEGER ENDVAR", "N := ReqFlag('Pump', 'Pump')",
            "ReqScratchLoc('Tmp')", "Stop", "ENDPROC"});
    // A null result means that no sensor was added. The checks after it then look for what such a
    // failure could leave behind: a flag still in use or an entry in the input locations.
    EXPECT_EQ(Kzscript::AddSensor(device, "FLAGGED.KZS"), nullptr);
    EXPECT_EQ(session->ScriptApi.Status, 18);
    EXPECT_FALSE(flag(1).Used());
    EXPECT_TRUE(program->InLocs().Entries().empty());
}

TEST_F(ScriptApiMemory, Star4SlotsRunOutAfterNinetyNine)
{
    // The loop asks once more than there are slots. Passes 1 to 99 record "@1" to "@99"; pass 100
    // fails with status 10 before its CommitString, so "Last" still holds "@99". The handles come
    // from the slot number, star4_1 to star4_99, which keeps the attributes apart although all
    // share the caption 'Slot'.
    EXPECT_EQ(allocate({"VAR I : INTEGER ENDVAR", "VAR S : STRING ENDVAR", "FOR I := 1 TO 100",
                  "S := ReqStar4('Slot')", "CommitString('Last', S)", "ENDFOR"}),
        10);
    EXPECT_EQ(session->ScriptApi.Message, "The star 4 table is full.");
    EXPECT_EQ(recorded("Last"), "@99");
    EXPECT_EQ(dump(*sensor->Attributes.GetItem(0)),
        "TStar4Attribute Caption=Slot Handle=star4_1 Value=1");
    EXPECT_EQ(dump(*sensor->Attributes.FindByHandle("star4_99")),
        "TStar4Attribute Caption=Slot Handle=star4_99 Value=99");
    // The slots are still full after the failed run, and a full table is reported as -1, not as 0.
    EXPECT_EQ(kzPlugin::FindFreeStar4Slot(), -1);

    // The slot table outlives the run, so without this call the next request would fail too. After
    // it the numbering starts again at 1.
    kzPlugin::ClearStar4Slots();
    ASSERT_EQ(allocate({"CommitString('Last', ReqStar4('Pump'))"}), 0);
    EXPECT_EQ(recorded("Last"), "@1");
}

TEST_F(ScriptApiMemory, Star4SlotsOnlyOnADataloggerThatHasThem)
{
    datalogger->Multiplexers.push_back(std::make_unique<TMultiplexer>("RX16"));
    TMultiplexer &device = *datalogger->Multiplexers.back();
    // S is set to 'kept' first, so that an empty "Got" shows that ReqStar4 returned an empty text
    // and did not merely leave S alone.
    procedures({{"PROCEDURE allocate", "VAR S : STRING ENDVAR", "S := 'kept'",
        "S := ReqStar4('Pump')", "CommitString('Got', S)"}});
    // This sensor is made by hand and not through AddSensor, so it draws its id from the
    // datalogger's counter itself. Raising the counter first keeps the id apart from those given
    // out before.
    TSensor onDevice("MEM.KZS", ++datalogger->NextSensorID);
    EXPECT_EQ(runProcedure(onDevice, "allocate", &device), 0);
    EXPECT_EQ(onDevice.Attributes.FindByHandle("Got")->Value, "");
    // The one attribute is "Got" itself; the refused request made none.
    EXPECT_EQ(onDevice.Attributes.Count(), 1);

    openProgram("QL1.DLF");
    TSensor onTarbasic("MEM.KZS", ++datalogger->NextSensorID);
    EXPECT_EQ(runProcedure(onTarbasic, "allocate"), 0);
    EXPECT_EQ(onTarbasic.Attributes.FindByHandle("Got")->Value, "");
    // Slot 1 is still free, so a refused request takes no slot.
    EXPECT_EQ(kzPlugin::FindFreeStar4Slot(), 1);
}

TEST_F(ScriptApiMemory, AResultRequestedAgainRenamesItsOwnLocation)
{
    // 'Other' comes first and takes the name "Temp" at location 1, which puts 'T' with "Air" at
    // location 2. The later "rename" procedure asks for "Temp" for 'T' and so runs into a name
    // held by another result.
    procedures({{"PROCEDURE allocate", "ReqMemLoc('Other', 'Other', 'Temp', '', '', 0)",
                    "ReqMemLoc('T', 'Temp', 'Air', 'Deg C,&Deg F', 'AVG,MAX', 3)"},
        {"PROCEDURE again", "ReqMemLoc('T', 'Air temp', 'Air', 'K', 'SMP', 4)"},
        {"PROCEDURE rename", "ReqMemLoc('T', 'Air temp', 'Temp', 'K', 'SMP', 4)"},
        {"PROCEDURE silent", "ReqMemLocSilent('T', 'Air temp', 'Water', 'K', 'SMP', 4)"}});
    TSensor measured("MEM.KZS", ++datalogger->NextSensorID);
    ASSERT_EQ(runProcedure(measured, "allocate"), 0);
    // The reference is taken once and read after each later run. That holds because a repeated
    // request updates the attribute under its handle in place; replacing the object would leave
    // `result` dangling.
    TAttribute &result = *measured.Attributes.FindByHandle("T");
    const int number = program->InLocs().NumberOf("Air");
    EXPECT_EQ(number, 2);
    // The & in 'Deg C,&Deg F' marks the active unit and is dropped from the list: the second of
    // the two is marked, so UnitsIndex is 2 and ActiveUnits is "Deg F".
    EXPECT_EQ(dump(result),
        "TVariableAttribute Caption=Temp Handle=T HelpContext=3 ValidOutPuts=AVG,MAX Value=Air "
        "Units=Deg C,Deg F UnitsIndex=2 ActiveUnits=Deg F InLocAddr=2");

    // The same name gives the location back unchanged; a name used elsewhere gets a suffix.
    const struct
    {
        const char *procedure;
        const char *name;
    } steps[] = {{"again", "Air"}, {"rename", "Temp_2"}, {"silent", "Water"}};
    // The order matters, as each step starts from the name the one before it left: Air stays Air,
    // then becomes Temp_2, then Water. The location number stays 2 throughout, and caption, units
    // and outputs follow the newest request.
    for (const auto &step : steps) {
        ASSERT_EQ(runProcedure(measured, step.procedure), 0) << step.procedure;
        EXPECT_EQ(result.Value, step.name) << step.procedure;
        EXPECT_EQ(program->InLocs().NameOf(number), step.name) << step.procedure;
        EXPECT_EQ(result.Caption, "Air temp");
        EXPECT_EQ(result.Units, "K");
        EXPECT_EQ(result.ValidOutPuts, "SMP");
    }
    EXPECT_TRUE(result.Silent);
    // Four requests for 'T' left one attribute and one location for it, next to those of 'Other'.
    EXPECT_EQ(measured.Attributes.Count(), 2);
    EXPECT_EQ(program->InLocs().Entries().size(), 2u);
}

TEST_F(ScriptApiMemory, ScratchLocationsAreNamedByTheirNumber)
{
    // With 11 in use the request takes 12, although 1 to 10 are free. The number is then added to
    // the requested text, which gives Tmp_12.
    program->InLocs().Insert(11, "Eleven");
    procedures({{"PROCEDURE allocate", "ReqScratchLoc('Tmp')"}});
    TSensor measured("MEM.KZS", ++datalogger->NextSensorID);
    ASSERT_EQ(runProcedure(measured, "allocate"), 0);
    EXPECT_EQ(program->InLocs().NameOf(12), "Tmp_12");
    EXPECT_TRUE(program->InLocs().IsScratch(12));
    EXPECT_EQ(dump(*measured.Attributes.FindByHandle("Tmp")),
        "TScratchInLocAttribute Handle=Tmp Value=Tmp_12");

    // A name taken already gets a further suffix.
    program->InLocs().Insert(14, "Tmp_15");
    // The location after 14 is 15, so the name would be Tmp_15, but location 14 has just been
    // given that name. The number is added once more and the result is Tmp_15_15. The attribute
    // under 'Tmp' is reused, so the count stays at 1.
    ASSERT_EQ(runProcedure(measured, "allocate"), 0);
    EXPECT_EQ(program->InLocs().NameOf(15), "Tmp_15_15");
    EXPECT_EQ(measured.Attributes.FindByHandle("Tmp")->Value, "Tmp_15_15");
    EXPECT_EQ(measured.Attributes.Count(), 1);
}

TEST_F(ScriptApiMemory, ReferenceFieldsNameALocationWithoutTakingIt)
{
    // The second request under 'Src' updates the caption, the help context and the name of the
    // attribute made by the first. Neither AirT nor WaterT is entered in the input locations, so a
    // script can name a location here that it does not own.
    ASSERT_EQ(allocate({"ReqRefMemLoc('Src', 'Source', 'AirT', 5)",
                  "ReqRefMemLoc('Src', 'Measured', 'WaterT', 6)"}),
        0);
    EXPECT_EQ(dump(*sensor->Attributes.FindByHandle("Src")),
        "TReferenceMemLocAttribute Caption=Measured Handle=Src HelpContext=6 Value=WaterT");
    EXPECT_TRUE(program->InLocs().Entries().empty());
}

TEST_F(ScriptApiMemory, ArraysGrowAndShrinkTheirElementsInPlace)
{
    openProgram("QL1.DLF");
    // "Next" is recorded behind the array so that the test can see where elements go: growing must
    // insert them before it and not at the end of the list.
    procedures({{"PROCEDURE allocate", "ReqArray('Arr', 'Levels', 5)", "CommitInteger('Next', 1)"},
        {"PROCEDURE shrink", "ReqArray('Arr', 'Levels', 3)"},
        {"PROCEDURE grow", "ReqArray('Arr', 'Depths', 5)"}});
    TSensor measured("MEM.KZS", ++datalogger->NextSensorID);
    ASSERT_EQ(runProcedure(measured, "allocate"), 0);
    // The first element has no attribute of its own. The array's handle stands for it, so the
    // element handles start at Arr(2), and an array of 5 makes five attributes.
    const QStringList five {"Arr", "Arr(2)", "Arr(3)", "Arr(4)", "Arr(5)", "Next"};
    EXPECT_EQ(handles(measured), five);
    // A cast to a reference throws if the attribute is of another class, so the lines below can
    // rely on an array. The reference stays in use for the rest of this open program.
    auto &array = dynamic_cast<TArrayAttribute &>(*measured.Attributes.GetItem(0));
    EXPECT_EQ(dump(array), "TArrayAttribute Handle=Arr Value=Levels InLocAddr=1 Dimension=5");
    // The array is one entry at its first location with Reps as its length. Reps must follow the
    // dimension when the array shrinks or grows.
    EXPECT_EQ(program->InLocs().Find(1)->Reps, 5);
    EXPECT_EQ(dump(*measured.Attributes.GetItem(2)),
        "TArrayElementAttribute Handle=Arr(3) Value=Levels(3) Index=3");

    // Going from 5 to 3 drops Arr(4) and Arr(5) from the middle of the list and leaves "Next"
    // last. Growing back to 5 puts them in the same places, and the new name 'Depths' goes to the
    // location the array had already.
    ASSERT_EQ(runProcedure(measured, "shrink"), 0);
    EXPECT_EQ(handles(measured), QStringList({"Arr", "Arr(2)", "Arr(3)", "Next"}));
    EXPECT_EQ(program->InLocs().Find(1)->Reps, 3);
    ASSERT_EQ(runProcedure(measured, "grow"), 0);
    EXPECT_EQ(handles(measured), five);
    EXPECT_EQ(program->InLocs().NameOf(1), "Depths");

    // Other dataloggers keep no arrays.
    openProgram("QL7X.DLF");
    EXPECT_EQ(allocate({"ReqArray('Arr', 'Levels', 5)"}), 0);
    EXPECT_EQ(sensor->Attributes.Count(), 0);
}

TEST_F(ScriptApiMemory, AliasesNameElementsOfAnArray)
{
    openProgram("QL1.DLF");
    // The second Alias call for 'Top' changes the name alone: TopLvl becomes Surface, while the
    // caption, the unit m, the output AVG and the help context 2 stay from the first call. The
    // aliases are kept by the array, not in the sensor's own list.
    ASSERT_EQ(allocate({"ReqArray('Arr', 'Levels', 3)",
                  "Alias('Top', 'Arr', 1, 'Top level', 'TopLvl', 'm', 'AVG', 2)",
                  "Alias('Top', 'Arr', 1, 'Ignored', 'Surface', 'cm', '', 0)",
                  "AliasSilent('Low', 'Arr', 3, 'Bottom', 'Bottom', 'm', '', 0)"}),
        0);
    const auto &array = dynamic_cast<TArrayAttribute &>(*sensor->Attributes.GetItem(0));
    ASSERT_EQ(array.AliasList().size(), 2u);
    EXPECT_EQ(dump(*array.AliasList()[0]),
        "TAliasAttribute Caption=Top level Handle=Top HelpContext=2 ValidOutPuts=AVG "
        "Value=Surface Units=m ActiveUnits=m ArrayIndex=1");
    EXPECT_TRUE(array.AliasList()[1]->Silent);
    EXPECT_EQ(array.AliasList()[1]->ArrayIndex, 3);

    // A second sensor of the same file: its array and its aliases take names of their own, as
    // two declarations of one alias would not compile.
    datalogger->Sensors.push_back(std::move(sensor));
    ASSERT_EQ(allocate({"ReqArray('Arr', 'Levels', 3)",
                  "Alias('Top', 'Arr', 1, 'Top level', 'Surface', 'm', 'AVG', 2)"}),
        0);
    const auto &second = dynamic_cast<TArrayAttribute &>(*sensor->Attributes.GetItem(0));
    // Both the array and the alias ask for names in use, so Levels becomes Levels_2 and Surface
    // becomes Surface_2.
    EXPECT_EQ(second.GetValue(), "Levels_2");
    ASSERT_EQ(second.AliasList().size(), 1u);
    EXPECT_EQ(second.AliasList()[0]->GetValue(), "Surface_2");
}

TEST_F(ScriptApiMemory, InputLocationsByNumberNameAndAttribute)
{
    // '_SOURCE_' stands for the keyword's source, here AirT, so GetInLocAddr gives the address of
    // that location, 1.
    session->KeyWords.SetSource("AirT");
    // The handle and the location name differ on purpose: 'Water' is a handle and 'WaterT' a name,
    // and both lead to address 2. A text that is neither gives 0, and a number without a location
    // gives a row of underscores, both without an error.
    ASSERT_EQ(allocate({"ReqMemLoc('Air', 'Air', 'AirT', '', '', 0)",
                  "ReqMemLoc('Water', 'Water', 'WaterT', '', '', 0)",
                  "CommitInteger('BySource', GetInLocAddr('_SOURCE_'))",
                  "CommitInteger('ByName', GetInLocAddr('WaterT'))",
                  "CommitInteger('ByHandle', GetInLocAddr('Water'))",
                  "CommitInteger('Unknown', GetInLocAddr('no such'))",
                  "CommitString('Second', GetInLocName(2))",
                  "CommitString('Missing', GetInLocName(40))"}),
        0);
    EXPECT_EQ(recorded("BySource"), "1");
    EXPECT_EQ(recorded("ByName"), "2");
    EXPECT_EQ(recorded("ByHandle"), "2");
    EXPECT_EQ(recorded("Unknown"), "0");
    EXPECT_EQ(recorded("Second"), "WaterT");
    EXPECT_EQ(recorded("Missing"), "_________");
}

TEST_F(ScriptApiMemory, ReferencesAreCountedAcrossDevicesInOrder)
{
    datalogger->Multiplexers.push_back(std::make_unique<TMultiplexer>("RX16"));
    TMultiplexer &device = *datalogger->Multiplexers.back();
    // The same handle is registered twice on one sensor and must still make one attribute.
    // Otherwise each sensor would count double in the totals below.
    procedures({{"PROCEDURE allocate", "RegisterReference('Pump')", "RegisterReference('Pump')"},
        {"PROCEDURE count", "CommitInteger('Count', getRefCount('Pump'))",
            "CommitInteger('Index', getRefIndex('Pump'))"}});
    std::vector<TSensor *> added;
    for (TDevice *on : {static_cast<TDevice *>(datalogger.get()), static_cast<TDevice *>(&device),
             static_cast<TDevice *>(datalogger.get())})
        added.push_back(Kzscript::AddSensor(*on, "MEM.KZS"));
    ASSERT_EQ(added[0]->Attributes.Count(), 1);
    // A repetition copy and a disabled reference do not count.
    added.push_back(Kzscript::AddSensor(*datalogger, "MEM.KZS"));
    // The copy is marked after it was added, so it holds a reference just like the others and
    // differs in this mark alone. The next sensor differs in having its reference disabled.
    added.back()->Duplicate = true;
    added.push_back(Kzscript::AddSensor(device, "MEM.KZS"));
    added.back()->Attributes.GetItem(0)->SetEnabled(false);

    // The datalogger's sensors first, then the device's.
    const int expected[] = {1, 3, 2};
    for (int at = 0; at < 3; ++at) {
        ASSERT_EQ(runProcedure(*added[size_t(at)], "count"), 0) << at;
        EXPECT_EQ(added[size_t(at)]->Attributes.FindByHandle("Count")->Value, "3");
        EXPECT_EQ(added[size_t(at)]->Attributes.FindByHandle("Index")->Value.toInt(), expected[at]);
    }
    // A sensor that holds no reference is not found: no error, and the run still counts.
    EXPECT_EQ(runProcedure(*added[3], "count"), -1);
    EXPECT_EQ(session->ScriptApi.Message, "The Handle \"Pump\" was not found on Sensor or Output");
    EXPECT_EQ(added[3]->Attributes.FindByHandle("Index")->Value, "-1");
}

TEST_F(ScriptApiMemory, RepetitionsEnabledAgainAfterDisable)
{
    session->KeyWords.SetReps(3);
    // The switch outlasts the run that set it. The second script turns it off itself before
    // turning it on again, so that both calls are exercised in one run.
    ASSERT_EQ(allocate({"repsDisable"}), 0);
    EXPECT_FALSE(session->KeyWords.RepsEnabled);
    ASSERT_EQ(allocate({"repsDisable", "repsEnable"}), 0);
    EXPECT_TRUE(session->KeyWords.RepsEnabled);
}

TEST_F(ScriptApiMemory, ChangingAFieldsDefaultLabelKeepsItsValueAndClearsTheStatus)
{
    // getRefCount('#') sets status 8 without ending the script. The run can end with 0 only
    // because ChangeDefaultLabel, the last line, sets the status anew. 'Water' is just a default
    // and does not replace the value Air_3.
    ASSERT_EQ(allocate({"VAR N : INTEGER ENDVAR", "ReqMemLoc('T', 'Temp', 'Air_3', '', '', 0)",
                  "N := getRefCount('#')", "ChangeDefaultLabel('T', 'Water')"}),
        0);
    EXPECT_EQ(sensor->Attributes.FindByHandle("T")->Value, "Air_3");
}

TEST_F(ScriptApiMemory, EachRepetitionTakesItsOwnFlagsAndLocationsAndKeepsTheFirstsFields)
{
    const struct
    {
        const char *model;
        // On the first model each sensor has a location of its own: the first takes 1 for ThermT_1
        // and 2 for its scratch location, so the copies' results land on 3 and 4. On the second
        // model the first sensor holds a block array of 3, and the third sensor holds element 3 of
        // it.
        std::string firstResult;
        std::string copyResult;
    } cases[] = {
        {"QL7X.DLF", "TVariableAttribute Caption=Temp Handle=Temp Value=ThermT_1 InLocAddr=1",
            "TVariableAttribute Caption=Temp Handle=Temp Value=ThermT_3 InLocAddr=4"},
        {"QL1.DLF",
            "TRepBlockArrayAttribute Caption=Temp Handle=Temp Value=ThermT InLocAddr=1 Dimension=3",
            "TArrayElementAttribute Handle=Temp(3) Value=ThermT(3) Index=3"},
    };
    for (const auto &c : cases) {
        openProgram(QLatin1String(c.model));
        procedures({{"PROCEDURE allocate", "VAR N : INTEGER ENDVAR", "N := ReqFlag('Pump', 'Pump')",
            "ReqMemLoc('Temp', 'Temp', 'ThermT', '', '', 0)", "ReqFloatField('Gain', 'Gain', 1, 0)",
            "CommitString('Kind', 'probe')", "ReqScratchLoc('Tmp')"}});
        // The sensors page's order: the first sensor, then each copy with its index.
        TKeyWords &keyWords = session->KeyWords;
        // The number of repetitions must be set before the first sensor is added, since its script
        // already has to name the result ThermT_1 or make the array of 3.
        keyWords.SetReps(3);
        keyWords.RepIndex = 1;
        TSensor *first = Kzscript::AddSensor(*datalogger, "MEM.KZS");
        ASSERT_NE(first, nullptr) << c.model;
        // The copies are made while the interpreter knows the first sensor as their parent, and
        // the index is raised before each one. The parent is cleared afterwards so that later runs
        // are not taken for copies.
        session->Interpreter().RepParentSensor = first;
        for (int index = 2; index <= 3; ++index) {
            keyWords.RepIndex = index;
            ASSERT_NE(first->AddRepetition(), nullptr) << c.model;
        }
        session->Interpreter().RepParentSensor = nullptr;
        // Back to a single sensor, so that the next model starts without the repetition settings
        // of this one.
        keyWords.SetReps(1);
        keyWords.RepIndex = 0;

        ASSERT_EQ(datalogger->Sensors.size(), 3u) << c.model;
        const TSensor &copy = *datalogger->Sensors[2];
        EXPECT_EQ(handles(*first), QStringList({"Pump", "Temp", "Gain", "Kind", "Tmp"}));
        // The copy keeps its flag and its result but none of the plain fields and no scratch
        // location. Its second handle is read from the copy itself, as it is Temp on one model and
        // Temp(3) on the other; the dump below checks its text.
        EXPECT_EQ(handles(copy), QStringList({"Pump", copy.Attributes.GetItem(1)->Handle}));
        EXPECT_EQ(dump(*first->Attributes.GetItem(1)), c.firstResult) << c.model;
        EXPECT_EQ(dump(*copy.Attributes.GetItem(1)), c.copyResult) << c.model;
        // Sensor and flag numbers run together: the first sensor holds flag 1, the copies 2 and 3,
        // and each attribute shows its own flag's number.
        for (size_t at = 0; at < 3; ++at) {
            EXPECT_EQ(flag(int(at) + 1).SensorID, datalogger->Sensors[at]->SensorID) << c.model;
            EXPECT_EQ(
                datalogger->Sensors[at]->Attributes.GetItem(0)->Value, QString::number(at + 1));
        }
        EXPECT_FALSE(flag(4).Used());
    }
    // The copies' elements point into the first sensor's block array.
    const auto *array
        = dynamic_cast<TArrayAttribute *>(datalogger->Sensors[0]->Attributes.GetItem(1));
    // This part relies on the array model being the last case, as its program is the one still
    // open. Index 0 is the sensor with the array, so the elements start at 1 and carry the index 2
    // and 3.
    for (size_t at = 1; at < 3; ++at) {
        const auto *element = dynamic_cast<TArrayElementAttribute *>(
            datalogger->Sensors[at]->Attributes.GetItem(1));
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->BaseArray(), array);
        EXPECT_EQ(element->Index, int(at) + 1);
    }
    EXPECT_EQ(program->InLocs().Find(1)->Reps, 3);
}
