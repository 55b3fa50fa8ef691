// The program object: output tables on both roads, the input locations' text form, the memory
// allocation lines, the label and reference checks, the template keywords and the Tarbasic part.
#include "model/devices/DeviceModel.h"
#include "model/devices/KzInLocCollection.h"
#include "model/measurements/ArrayAttribute.h"
#include "model/measurements/EditableAttribute.h"
#include "tests/model/ScriptFixture.h"

#include <QBuffer>
#include <QDomDocument>

// Drives a program object through its tables, input locations, checks and keywords, mostly with
// small scripts written for each test. A program keeps one entry per output table in several
// parallel lists, and adding a table must extend them together, since the keywords look values up
// by table index. The session's keywords, interpreter and current model are shared state that the
// tests set before a call and in places put back afterwards. Sensors added from scripts take input
// locations, whose reference counts decide how long they stay. The last test runs these parts
// together.
class Program : public ScriptFixture
{
protected:
    // StorageRates serves as the yardstick for the other lists. The Tarbasic lists are compared
    // only for a datalogger that supports Tarbasic. The casts are there because Qt lists count in
    // signed numbers and the standard containers in size_t.
    void tablesAreEqualLong()
    {
        const size_t count = size_t(program->StorageRates.size());
        EXPECT_EQ(size_t(program->StorageUnits.size()), count);
        EXPECT_EQ(size_t(program->ArrayIDs.size()), count);
        EXPECT_EQ(program->AdvancedOutputs.size(), count);
        if (session->LoggerSupportsTarbasic()) {
            EXPECT_EQ(program->TarbasicProgram.DataTables.size(), count);
            EXPECT_EQ(program->TarbasicProgram.DataIntervals.size(), count);
        }
    }
    QString allocation()
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        program->WriteMemoryAllocation(buffer);
        return QString::fromLatin1(buffer.data());
    }
};

// Constructing a program has a side effect on the session: it resets Duplicating and Reps, but
// leaves LastTerminalName as it was.
TEST_F(Program, NewProgramStartsEmptyAndResetsTheKeywords)
{
    session->KeyWords.Duplicating = true;
    session->KeyWords.LastTerminalName = "E1";
    session->KeyWords.SetReps(4);
    TProgram fresh(QStringLiteral("x.KZW"));
    EXPECT_FALSE(session->KeyWords.Duplicating);
    EXPECT_EQ(session->KeyWords.Reps, 1);
    EXPECT_EQ(session->KeyWords.LastTerminalName, "E1");
    EXPECT_EQ(fresh.IntermediateStorage, 0);
    EXPECT_FALSE(fresh.Modified);
    EXPECT_TRUE(fresh.StorageRates.isEmpty());
    EXPECT_TRUE(fresh.AdvancedOutputs.empty());
}

// The text form is "number,name,reps,flags". The first half stores locations into it, the second
// restores from a list that holds damaged and short entries.
TEST_F(Program, InputLocationsThroughTheirTextForm)
{
    TKzInLocCollection &locations = program->InLocs();
    locations.Insert(1, "Batt_Volt");
    locations.Find(1)->Flags = 32;
    locations.Insert(5, "Temp");
    locations.Find(5)->SetReps(3);
    program->StoreInLocList();
    EXPECT_EQ(program->InLocStringList, QStringList({"1,Batt_Volt,1,32", "5,Temp,3,0"}));

    openProgram("QL7X.DLF");
    // A number that cannot be read or is 0 drops the entry. Missing or unreadable reps become 1
    // and flags 0, and an empty name is kept. The second entry for number 5 renames the location
    // but leaves its reps at 3.
    program->InLocStringList = {"1,Batt_Volt,1,32", "5,Temp,3,0", "x,Skipped,1,0", "0,Zero,1,0",
        "7,OnlyName", "8,BadNumbers,many,lots", "9,,2,4", "5,Renamed"};
    program->RestoreInLocList();
    const struct
    {
        int number;
        const char *name;
        int reps;
        unsigned flags;
    } expected[] = {
        {1, "Batt_Volt", 1, 32},
        {5, "Renamed", 3, 0},
        {7, "OnlyName", 1, 0},
        {8, "BadNumbers", 1, 0},
        {9, "", 2, 4},
    };
    // Eight strings give five locations: two are dropped and one falls on a number already
    // present.
    ASSERT_EQ(program->InLocs().Entries().size(), std::size(expected));
    for (const auto &entry : expected) {
        SCOPED_TRACE(entry.number);
        const TInloc *location = program->InLocs().Find(entry.number);
        ASSERT_NE(location, nullptr);
        EXPECT_EQ(location->GetName(), QLatin1String(entry.name));
        EXPECT_EQ(location->Reps, entry.reps);
        EXPECT_EQ(location->Flags, entry.flags);
    }
}

// Restoring brings back locations but not who uses them, so the counts have to be rebuilt from the
// sensors' attributes.
TEST_F(Program, RestoredLocationsCountTheirHolders)
{
    scriptFile("HOLD.KZS", {"PROCEDURE allocate", "ENDPROC"});
    TSensor *first = Kzscript::AddSensor(*datalogger, "HOLD.KZS");
    TSensor *second = Kzscript::AddSensor(*datalogger, "HOLD.KZS");
    ASSERT_TRUE(first && second);
    program->InLocStringList = {"1,Shared,1,0", "2,Arr,3,0"};
    program->RestoreInLocList();
    for (TSensor *sensor : {first, second}) {
        // Added straight to the sensor, the attribute is counted by the recount below, which finds
        // its location by the name in Value.
        auto shared = std::make_unique<TVariableAttribute>();
        shared->Value = "Shared";
        sensor->Attributes.Add(std::move(shared));
    }
    auto array = std::make_unique<TArrayAttribute>();
    array->Value = "Arr";
    first->Attributes.Add(std::move(array));
    program->RecountInLocReferences();
    EXPECT_EQ(refs("Shared"), 2);
    // An array counts as one holder, although its location spans three reps.
    EXPECT_EQ(refs("Arr"), 1);
    second->ReleaseInputLocations();
    EXPECT_EQ(refs("Shared"), 1);
    first->ReleaseInputLocations();
    // When the last holder lets go the location itself is gone, and refs answers -1 rather than 0.
    EXPECT_EQ(refs("Shared"), -1);
    EXPECT_EQ(refs("Arr"), -1);
}

TEST_F(Program, MemoryAllocationLines)
{
    // Input locations are given at least 28 places. A location at number 40 raises that to 40, and
    // deleting it brings 28 back.
    EXPECT_EQ(allocation(), "MODE 10\r\n1:28\r\n2:0\r\n3:0\r\n\r\n");
    program->InLocs().Insert(40, "High");
    program->IntermediateStorage = 12;
    session->DeviceModels().CurrentName = "QL95X";
    EXPECT_EQ(allocation(), "MODE 10\r\n1:40\r\n2:12\r\n\r\n");
    program->InLocs().Delete(40);
    program->IntermediateStorage = 0;
    // This flag of the datalogger switches to the *A line. The model then decides how many values
    // follow: QL95X and QL5TD/QL5ZV leave out the last one.
    datalogger->TableDriven = true;
    session->DeviceModels().CurrentName = "QL5";
    EXPECT_EQ(allocation(), "*A28,0,0\r\n");
    session->DeviceModels().CurrentName = "QL5TD/QL5ZV";
    EXPECT_EQ(allocation(), "*A28,0\r\n");
}

TEST_F(Program, OutputLabelAndReferenceChecks)
{
    program->ArrayIDs = {"101", "102"};
    TOutput first;
    first.OutputLabels = {"AirTemp", "Batt"};
    TOutput second;
    second.OutputLabels = {"airtemp", "Rain", "batt", "BATT"};
    program->OutputList = {&first};
    // The argument is a table index, which ArrayIDs turns into the "102" of the message.
    EXPECT_EQ(program->CheckOutputLabels(1), "");
    program->OutputList = {&first, &second};
    // Labels are compared without regard to case, across outputs as well as within one. A label is
    // reported once, in the spelling of its first repeat: "batt" is named and the later "BATT" is
    // not.
    EXPECT_EQ(program->CheckOutputLabels(1),
        "Duplicate Output Label \"airtemp\" in Data Table \"102\".\r\n"
        "Duplicate Output Label \"batt\" in Data Table \"102\".\r\n"
        "Edit Data Table \"102\" and remove or rename any duplicate Output Labels.");

    scriptFile("REF.KZS", {"PROCEDURE allocate", "ENDPROC"});
    TSensor *source = Kzscript::AddSensor(*datalogger, "REF.KZS");
    TSensor *user = Kzscript::AddSensor(*datalogger, "REF.KZS");
    ASSERT_TRUE(source && user);
    source->Attributes.Add(
        std::make_unique<TVariableAttribute>("T", "Temperature", "AirT", QString(), QString(), 0));
    TAttribute *reference = user->Attributes.Add(std::make_unique<TReferenceMemLocAttribute>());
    // A reference matches the value of another sensor's attribute, here "AirT", whatever the case.
    reference->Value = "airt";
    EXPECT_EQ(program->CheckReferences(*user), "");
    reference->Value = "Gone";
    user->SetLongName("Control\\Pump Switch");
    user->InstanceNumber = 2;
    // The first line shows the part of the long name after the last backslash, the second the
    // whole path, both with the instance number.
    EXPECT_EQ(program->CheckReferences(*user),
        "Pump Switch (2) references Gone, but the reference measurement does not exist.\r\n"
        "Edit Control\\Pump Switch (2) and select a valid measurement.");
}

// The template's output is attached to the sensor of default.plt. The first table is added before
// that sensor exists, so it gets its list entries but no output.
TEST_F(Program, PelmicTablesTakeTheTemplateOutputOnTheDefaultEntry)
{
    scriptFile("default.plt", {"PROCEDURE allocate", "ENDPROC"});
    scriptFile("table.plt",
        {"PROCEDURE allocate", "ENDPROC", "PROCEDURE GenerateFSLabels", "Label('T')", "ENDPROC"},
        "OutputFile");
    // Without the entry there is no template output.
    program->AddOutputTable(0, "101", "60", "Seconds");
    TSensor *entry = Kzscript::AddSensor(*datalogger, "default.plt");
    ASSERT_NE(entry, nullptr);
    program->AddOutputTable(1, "102", "3600", "Seconds");
    tablesAreEqualLong();
    EXPECT_EQ(program->StorageRates, QStringList({"60", "3600"}));
    EXPECT_EQ(program->ArrayIDs, QStringList({"101", "102"}));
    EXPECT_EQ(program->AdvancedOutputs[1]->Ad_TimeInterval, 3600);
    EXPECT_EQ(program->AdvancedOutputs[1]->Ad_TimeUnits, "Seconds");
    EXPECT_TRUE(program->Modified);
    // Adding a table sets the keywords to that table while the template runs; afterwards they must
    // point at no table again, or later look-ups would use stale values.
    EXPECT_EQ(session->KeyWords.TableIndex, -1);
    EXPECT_FALSE(session->KeyWords.IntervalOverride);
    // One output for two tables, and it belongs to table index 1.
    ASSERT_EQ(entry->Outputs.size(), 1u);
    EXPECT_EQ(entry->Outputs[0]->ShortName, "n/a");
    EXPECT_EQ(entry->Outputs[0]->TableNumber, 1);
    EXPECT_TRUE(entry->Outputs[0]->Automatic);
    EXPECT_EQ(entry->Outputs[0]->OutputLabels, QStringList {"T"});
}

// Here the template may declare the table itself. Exactly one declared table replaces the name and
// rate passed in; with none, two or a failing script the passed values stand and the record count
// is -1.
TEST_F(Program, TarbasicTablesKeepEveryListEquallyLong)
{
    openProgram("QL95X.DLF");
    ASSERT_TRUE(session->LoggerSupportsTarbasic());
    scriptFile("default.plt", {"PROCEDURE allocate", "ENDPROC"});
    ASSERT_NE(Kzscript::AddSensor(*datalogger, "default.plt"), nullptr);
    const struct
    {
        const char *name;
        QStringList allocate;
        const char *tableName;
        const char *rate;
        int size;
    } cases[] = {
        {"one table", {"DeclareTable('Hourly', 60)"}, "Hourly", "60", 500},
        {"no table", {}, "Direct", "15", -1},
        {"two tables", {"DeclareTable('A', 1)", "DeclareTable('B', 2)"}, "Direct", "15", -1},
        {"template fails", {"DeclareTable('A', 1)", "SetStatus(82, 'bad')"}, "Direct", "15", -1},
    };
    int index = 0;
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        scriptFile("table.plt",
            QStringList {"PROCEDURE allocate"} + test.allocate + QStringList {"ENDPROC"},
            "OutputFile");
        // Outputs pile up over the cases, so each case is measured against the count before it.
        const size_t outputsBefore = Kzmain::DefaultOutputSensor()->Outputs.size();
        window.messages.clear();
        program->AddOutputTable(index, "Direct", "15", "Min");
        // Only the last case, whose script sets a failure status, shows a message; falling back
        // for want of a single table is silent.
        EXPECT_EQ(window.messages.size(), test.size == -1 && index == 3 ? 1 : 0);
        tablesAreEqualLong();
        EXPECT_EQ(program->ArrayIDs.last(), QLatin1String(test.tableName));
        EXPECT_EQ(program->StorageRates.last(), QLatin1String(test.rate));
        EXPECT_EQ(program->AdvancedOutputs.back()->Ad_RecordCount, test.size);
        EXPECT_EQ(Kzmain::DefaultOutputSensor()->Outputs.size(),
            outputsBefore + (test.size == 500 ? 1 : 0));
        ++index;
    }
}

TEST_F(Program, KeywordsByTable)
{
    program->ArrayIDs = {"101", "102"};
    program->StorageRates = {"60s", "1h"};
    program->StorageUnits = {"Seconds", "Hours"};
    // One entry for two tables on purpose: table 1 then lies past the end of this list, and
    // _TIME_TO_INT_ must come back empty.
    program->AdvancedOutputs.push_back(std::make_unique<TAdvancedOutput>("Seconds", "60"));
    program->AdvancedOutputs.back()->Ad_TimeValue = 7;
    TKeyWords &keys = session->KeyWords;
    // Reps below 1 are raised to 1, which the _REPS_ case reads back.
    keys.SetReps(-5);
    const struct
    {
        int table;
        const char *keyword;
        const char *value;
    } cases[] = {
        {0, "_ARRAY_ID_", "101"},
        {1, "_array_id_", "102"},
        {2, "_ARRAY_ID_", ""},
        {0, "_INTERVAL_", "60S"},
        {2, "_INTERVAL_", ""},
        {1, "_INTERVAL_UNITS_", "HOURS"},
        {2, "_INTERVAL_UNITS_", ""},
        {0, "_SIZE_", "0"},
        {0, "_TIME_TO_INT_", "7"},
        {1, "_TIME_TO_INT_", ""},
        {0, "_TRIGGER_", ""},
        {0, "_LAPSES_", ""},
        {0, "_TABLE_NAME_", ""},
        {1, "_TABLE_NUMBER_", "1"},
        {1, "_TABLE_NUMBER_ADJUSTED_", "2"},
        {0, "_REPS_", "1"},
        {0, "_SOURCE_", ""},
        {0, "_OTHER_", ""},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.keyword);
        keys.SetTableIndex(test.table);
        EXPECT_EQ(keys.GetValue(QLatin1String(test.keyword)), QLatin1String(test.value));
        // _OTHER_ is the one name in the list with an O after the underscore, and the one that is
        // no keyword.
        EXPECT_EQ(TKeyWords::IsKeyWord(QLatin1String(test.keyword)), test.keyword[1] != 'O');
    }

    // With no table set, the table number comes from the OutputsPageTab callback if there is one,
    // and is 0 otherwise. The adjusted number is one higher.
    keys.SetTableIndex(-1);
    EXPECT_EQ(keys.GetValue("_TABLE_NUMBER_"), "0");
    TKeyWords::OutputsPageTab = [] { return 2; };
    EXPECT_EQ(keys.GetValue("_TABLE_NUMBER_"), "2");
    EXPECT_EQ(keys.GetValue("_TABLE_NUMBER_ADJUSTED_"), "3");
    // The callback is static and would outlive this test, so it is taken out again.
    TKeyWords::OutputsPageTab = nullptr;

    keys.IntervalOverride = true;
    keys.OverrideInterval = "15m";
    // The override is returned as it stands, whereas a stored rate comes back in capitals, "60s"
    // as "60S".
    EXPECT_EQ(keys.GetValue("_INTERVAL_"), "15m");
    keys.IntervalOverride = false;

    program->InLocs().Insert(4, "AirT");
    TOutput output;
    output.Measurement = "AirT";
    session->Interpreter().CurrentOutput = &output;
    // The source is the measurement's location number, 4, for a datalogger without Tarbasic, and
    // its name for one with it.
    EXPECT_EQ(keys.GetValue("_source_"), "4");
    datalogger->SupportsTarbasic = true;
    EXPECT_EQ(keys.GetValue("_SOURCE_"), "AirT");
    // The interpreter must not keep pointing at the local output once the test ends.
    session->Interpreter().CurrentOutput = nullptr;

    session->CurrentProgram = nullptr;
    keys.SetTableIndex(0);
    // Without a program the size is still "0" and the array ID is empty.
    EXPECT_EQ(keys.GetValue("_SIZE_"), "0");
    EXPECT_EQ(keys.GetValue("_ARRAY_ID_"), "");
}

// Each list holds one table, so index 0 reads real values and index 1 lies past the end: the size
// is then "0", the other keywords are empty.
TEST_F(Program, TarbasicKeywordsAndListsPastTheirEnd)
{
    openProgram("QL95X.DLF");
    TTarbasicProgram &part = program->TarbasicProgram;
    part.DataTables.push_back(std::make_unique<TTarbasicDataTable>("Hourly", 800, 3));
    part.DataIntervals.push_back(std::make_unique<TTarbasicDataInterval>(0, 60, "Min", 5));
    program->AdvancedOutputs.push_back(std::make_unique<TAdvancedOutput>("Min", "60"));
    program->AdvancedOutputs.back()->Ad_RecordCount = 800;
    TKeyWords &keys = session->KeyWords;
    const struct
    {
        int table;
        const char *keyword;
        const char *value;
    } cases[] = {
        {0, "_TRIGGER_", "3"},
        {0, "_LAPSES_", "5"},
        {0, "_TABLE_NAME_", "Hourly"},
        {0, "_SIZE_", "800"},
        {0, "_INTERVAL_UNITS_", "Minutes"},
        {1, "_TRIGGER_", ""},
        {1, "_LAPSES_", ""},
        {1, "_TABLE_NAME_", ""},
        {1, "_SIZE_", "0"},
        {1, "_INTERVAL_UNITS_", ""},
        {1, "_TIME_TO_INT_", ""},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.keyword);
        keys.SetTableIndex(test.table);
        EXPECT_EQ(keys.GetValue(QLatin1String(test.keyword)), QLatin1String(test.value));
    }
    EXPECT_EQ(program->GetTableName(0), "Hourly");
    EXPECT_EQ(program->GetTableName(1), "");
}

TEST_F(Program, TarbasicAliasesAndTheirLookUps)
{
    openProgram("QL95X.DLF");
    scriptFile("ARR.KZS", {"PROCEDURE allocate", "ENDPROC"});
    TSensor *sensor = Kzscript::AddSensor(*datalogger, "ARR.KZS");
    ASSERT_NE(sensor, nullptr);
    auto *array = static_cast<TArrayAttribute *>(sensor->Attributes.Add(
        std::make_unique<TArrayAttribute>("Arr", "Temps", "T", "C", QString(), 3, 0)));
    // Added before element 1, to show that the lines and names come out in element order and not
    // in the order of adding.
    array->AddAlias(
        std::make_unique<TAliasAttribute>(array, "A2", 2, "Second", "Inner", "&C,F", "", 0));
    array->AddAlias(
        std::make_unique<TAliasAttribute>(array, "A1", 1, "First", "Outer", "F", "", 0));
    TAliasAttribute *off = array->AddAlias(
        std::make_unique<TAliasAttribute>(array, "A3", 3, "Third", "Off", "", "", 0));
    // A disabled alias is left out of the alias lines and their look-ups, but its name still
    // appears among the variable names at the end.
    off->SetEnabled(false);
    TTarbasicProgram &part = program->TarbasicProgram;
    part.UpdateAliases();
    // The list begins with an empty line. Of the choices "&C,F" the one marked with & is written,
    // so element 2 gets C.
    EXPECT_EQ(part.AliasLines, QStringList({"", "Alias T(1)=Outer,F", "Alias T(2)=Inner,C"}));
    EXPECT_EQ(part.ElementOfAlias("inner"), "T(2)");
    EXPECT_EQ(part.ElementOfAlias("Off"), "");
    EXPECT_EQ(part.AliasOfElement("t(1)"), "Outer");
    EXPECT_EQ(part.ArrayNameOf("OUTER"), "T");
    // A name that is no alias is handed back unchanged, as is the element T(3) below, whose alias
    // is disabled.
    EXPECT_EQ(part.ArrayNameOf("Plain"), "Plain");
    EXPECT_EQ(part.DeclaredNameOf("T(2)"), "Inner");
    EXPECT_EQ(part.DeclaredNameOf("T(3)"), "T(3)");
    EXPECT_EQ(part.CountAliasName("inner"), 1);
    EXPECT_EQ(part.CountAliasName(""), 0);
    EXPECT_EQ(Kzmain::GetVariableNames(), QStringList({"Outer", "Inner", "Off"}));
}

TEST_F(Program, TarbasicPartRoundTripsAndNamesItsFile)
{
    openProgram("QL95X.DLF");
    TTarbasicProgram &part = program->TarbasicProgram;
    part.DataTables.push_back(std::make_unique<TTarbasicDataTable>("Hourly", 800, 3));
    part.DataIntervals.push_back(std::make_unique<TTarbasicDataInterval>(1, 60, "Min", -1));
    part.TableCalls = {"\tCallTable(Hourly)"};
    // The datalogger's extension as its definition gives it, an empty one included.
    for (const QString extension : {".DLD", ".CR9", ""}) {
        datalogger->Extension = extension;
        part.SetFileName("/w/Prog.v2.KZW");
        // Only the last extension is replaced, so the dot in "Prog.v2" survives; an empty
        // extension leaves "/w/Prog.v2".
        EXPECT_EQ(part.FileName(), "/w/Prog.v2" + extension);
    }
    part.SetFileName("/w/Check.tmp");
    // A .tmp name is kept as given, without the datalogger's extension.
    EXPECT_EQ(part.FileName(), "/w/Check.tmp");

    QDomDocument document;
    QDomElement root = document.createElement("program");
    document.appendChild(root);
    part.SaveToXml(root);
    TTarbasicProgram read;
    // SaveToXml puts its own child element under the root, and loading starts from that child.
    read.LoadFromXml(root.firstChildElement("tarbasicprogram"));
    ASSERT_EQ(read.DataTables.size(), 1u);
    EXPECT_EQ(read.DataTables[0]->TableName, "Hourly");
    EXPECT_EQ(read.DataTables[0]->TableSize, 800);
    EXPECT_EQ(read.DataTables[0]->TableTrigger, 3);
    ASSERT_EQ(read.DataIntervals.size(), 1u);
    EXPECT_EQ(read.DataIntervals[0]->TimeToInt, 1);
    EXPECT_EQ(read.DataIntervals[0]->Units, "Min");
    EXPECT_EQ(read.DataIntervals[0]->Lapses, -1);
    EXPECT_EQ(read.TableCalls, part.TableCalls);
    EXPECT_EQ(read.FileName(), "/w/Check.tmp");
}

TEST_F(Program, EndToEndOnOurQL7X)
{
    scriptFile("default.plt", {"PROCEDURE allocate", "ENDPROC"});
    scriptFile("table.plt", {"PROCEDURE allocate", "ENDPROC"}, "OutputFile");
    scriptFile("BATT.KZS", {"PROCEDURE allocate", "TakeLoc('Batt_Volt')", "ENDPROC"});
    scriptFile(
        "AIR.KZS", {"PROCEDURE allocate", "TakeLoc('AirTemp')", "TakeLoc('Batt_Volt')", "ENDPROC"});
    scriptFile("FAIL.KZS",
        {"PROCEDURE allocate", "TakeLoc('Lost')", "SetStatus(1, 'No room')", "ENDPROC"});
    ASSERT_NE(Kzscript::AddSensor(*datalogger, "default.plt"), nullptr);
    ASSERT_NE(Kzscript::AddSensor(*datalogger, "BATT.KZS"), nullptr);
    // A script that sets a failure status yields no sensor, and the location it had already taken
    // is given back.
    EXPECT_EQ(Kzscript::AddSensor(*datalogger, "FAIL.KZS"), nullptr);
    ASSERT_NE(Kzscript::AddSensor(*datalogger, "AIR.KZS"), nullptr);
    program->AddOutputTable(0, "101", "60", "Seconds");
    program->AddOutputTable(1, "102", "3600", "Seconds");
    tablesAreEqualLong();
    EXPECT_EQ(datalogger->Sensors.size(), 3u);
    // The failed sensor used up ID 3, so the third sensor that stayed has ID 4.
    EXPECT_EQ(datalogger->Sensors[2]->SensorID, 4);
    // Both tables get an output here, as the default entry was there before either was added.
    EXPECT_EQ(Kzmain::DefaultOutputSensor()->Outputs.size(), 2u);

    const QString section = dir.file("E2E.DLD");
    ASSERT_EQ(program->InLocs().WriteSection(section), 0);
    QFile written(section);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLatin1(written.readAll()),
        "};QL7X\r\n;E2E.DLD\r\n;Created by Brisklet for Orvane (2.6)\r\n;$\r\n"
        ";:Batt_Volt:AirTemp  \r\n;$\r\n\r\n");
    program->StoreInLocList();
    // AirTemp has number 2, the one freed by the failed script's "Lost".
    EXPECT_EQ(program->InLocStringList, QStringList({"1,Batt_Volt,1,0", "2,AirTemp,1,0"}));
    EXPECT_EQ(refs("Batt_Volt"), 2);
    EXPECT_EQ(allocation(), "MODE 10\r\n1:28\r\n2:0\r\n3:0\r\n\r\n");
}
