// Queries of the model, the attributes, the keywords and the advanced output settings.
#include "model/scriptapi/ScriptApiQueries.h"
#include "model/measurements/EditableAttribute.h"
#include "tests/model/ScriptApiFixture.h"

namespace {

// What the script notes, in order.
QStringList notes;

} // namespace

// Lets a script report what an expression returned: the added Note routines append their argument
// as text to `notes`, and the test compares that list in order. One run can so check many queries,
// and an entry that is absent shows where a script ended.
class ScriptApiQueries : public ScriptApiFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, as the copying below needs its program folder. `notes`
        // belongs to the whole file and not to the fixture object, so it would otherwise carry
        // entries from one test into the next.
        ScriptApiFixture::SetUp();
        notes.clear();
        // These two models are opened by tests below, so their files must be in the program folder
        // before openProgram asks for them.
        for (const char *file : {"QL1.DLF", "QL5TD.DLF"}) {
            QFile::copy(
                qEnvironmentVariable("ORVANE_BIN_DIR") + QLatin1Char('/') + QLatin1String(file),
                programFolder() + QLatin1String(file));
        }
    }

    // One routine for each type a query can return, because the parameter type is fixed in the
    // declaration. Parameters are counted from 1.
    std::vector<TKzHyperTerp::TRoutine> testRoutines() const override
    {
        using interp::TBasicParser;
        using interp::TProcParms;
        return {
            {"procedure Note(s:string);",
                [](TBasicParser &, TProcParms &parms) { notes << text(parms, 1); }},
            {"procedure NoteInt(i:integer);",
                [](TBasicParser &, TProcParms &parms) {
                    notes << QString::number(parms.GetParameter(1).GetAsInteger());
                }},
            {"procedure NoteReal(x:real);",
                [](TBasicParser &, TProcParms &parms) {
                    // QString::number writes the short form, so 1.0 is noted as "1" and 3.7 as
                    // "3.7". Expected values have to be written that way.
                    notes << QString::number(parms.GetParameter(1).GetAsReal());
                }},
            {"procedure NoteBool(b:boolean);",
                [](TBasicParser &, TProcParms &parms) {
                    notes << QLatin1String(parms.GetParameter(1).GetAsBoolean() ? "yes" : "no");
                }},
        };
    }

    // One output table whose settings name every selector's source apart.
    TAdvancedOutput &addTable()
    {
        // Rate, unit and output are added together, so that the three lists keep the same length
        // and one index fits all of them.
        program->StorageRates << QStringLiteral("15");
        program->StorageUnits << QStringLiteral("Min");
        program->AdvancedOutputs.push_back(
            std::make_unique<TAdvancedOutput>(QStringLiteral("Min"), QStringLiteral("15")));
        // The object is held through a unique_ptr, so the returned reference stays valid even if
        // more outputs are added to the vector.
        TAdvancedOutput &table = *program->AdvancedOutputs.back();
        table.Ad_TimeValue = 15;
        table.Ad_TimeUnits = QStringLiteral("Min");
        table.Ad_TimeInterval = 2;
        table.Ad_Time = false;
        table.Ad_FlagsPorts = true;
        table.Ad_FlagOrPortIndex = 4;
        // Read back as the text "high" by selector 5.
        table.Ad_HighLow = 1;
        table.Ad_Condition = QStringLiteral(">");
        table.Ad_InLocValue = 2.5;
        table.Ad_RecordCount = 500;
        // Stored from 0 but reported from 1: selector 10 and AdvTableBehavior give 2 for this
        // value.
        table.Ad_TableBehavior = 1;
        table.Ad_FileMark = 3;
        table.Ad_Event = true;
        // The fields are split at the commas and read by position. Selector 16 gives 10, 17 turns
        // "Flag 3" into Flag(3), 18 gives high and 19 gives 0; 22, 23 and 24 give AirTemp, > and
        // 25; 21 gives 7, and 20 reads the final 1 as TRUE.
        table.Ad_EventDescription = QStringLiteral("10,Flag 3,high,0,AirTemp,>,25,7,1");
        table.Ad_PCCardRecordCount = 1000;
        table.Ad_UsePCCard = true;
        program->Advanced = true;
        // Ad_InLocName is not set above, and selector 6 then gives the name of this location,
        // Batt. Once a test sets Ad_InLocName, that text is given instead.
        program->InLocs().Insert(1, QStringLiteral("Batt"));
        return table;
    }

    // Each expression noted by the noter, in one "allocate".
    int noteAll(const QStringList &noted)
    {
        // Cleared on each call, so a test can call this several times and compare just the entries
        // of the latest run.
        notes.clear();
        return allocate(noted);
    }
};

TEST_F(ScriptApiQueries, EverySelectorReadsItsSettingWithAndWithoutTableOptions)
{
    // Without table options the settings of the table, the data event and the card fall back to 0,
    // FALSE or an empty text, whatever the table holds; time, flag and comparison settings read
    // the same either way. The numbers 0 and 27 lie just outside the range and give an empty text,
    // not an error.
    const struct
    {
        int selector;
        const char *options;
        const char *plain;
    } cases[] = {
        {1, "15", "15"},
        {2, "Min", "Min"},
        {3, "2", "2"},
        {4, "4", "4"},
        {5, "high", "high"},
        {6, "Batt", "Batt"},
        {7, ">", ">"},
        {8, "2.50000", "2.50000"},
        {9, "0.0", "0.0"},
        {10, "2", "0"},
        {11, "TRUE", "FALSE"},
        {12, "FALSE", "FALSE"},
        {13, "3", "0"},
        {14, "0", "0"},
        {15, "TRUE", "FALSE"},
        {16, "10", "0"},
        {17, "Flag(3)", ""},
        {18, "high", ""},
        {19, "0", "0"},
        {20, "TRUE", "FALSE"},
        {21, "7", "0"},
        {22, "AirTemp", ""},
        {23, ">", ""},
        {24, "25", "0"},
        {25, "1000", "0"},
        {26, "TRUE", "FALSE"},
        {0, "", ""},
        {27, "", ""},
    };
    // Options on the modular Tarbasic datalogger; none on the QL1 series, a Tarbasic one too.
    for (const char *model : {"QL95X.DLF", "QL1.DLF", "QL7X.DLF"}) {
        openProgram(QLatin1String(model));
        addTable();
        const bool options = QLatin1String(model) == QLatin1String("QL95X.DLF");
        EXPECT_EQ(kzPlugin::HasTableOptions(), options) << model;
        for (const auto &test : cases) {
            SCOPED_TRACE(testing::Message() << model << " selector " << test.selector);
            // An old status is planted before each call, so the 0 checked below shows that the
            // call resets it, also for the selectors out of range.
            session->ScriptApi.Status = 5;
            EXPECT_EQ(kzPlugin::AdvancedOutputText(test.selector, QStringLiteral("1")),
                QLatin1String(options ? test.options : test.plain));
            EXPECT_EQ(session->ScriptApi.Status, 0);
        }
    }
    // This model does report the record count of 500 for selector 9, as "500.0", where the three
    // models above give "0.0".
    openProgram(QStringLiteral("QL5TD.DLF"));
    TAdvancedOutput &table = addTable();
    EXPECT_EQ(kzPlugin::AdvancedOutputText(9, QStringLiteral("1")), "500.0");
    table.Ad_InLocName = QStringLiteral("AirTemp");
    // The value is written with five decimals and keeps its sign, so -12.25 becomes -12.25000.
    table.Ad_InLocValue = -12.25;
    EXPECT_EQ(kzPlugin::AdvancedOutputText(6, QStringLiteral("1")), "AirTemp");
    EXPECT_EQ(kzPlugin::AdvancedOutputText(8, QStringLiteral("1")), "-12.25000");
    // A field without "Flag" comes back as it is.
    openProgram(QStringLiteral("QL95X.DLF"));
    // The second field is now a location name, so selector 17 has nothing to turn into the Flag(3)
    // form. The last field is 0, which selector 20 reads as FALSE.
    addTable().Ad_EventDescription = QStringLiteral("10,AirTemp,>,25,?,=,0,0,0");
    EXPECT_EQ(kzPlugin::AdvancedOutputText(17, QStringLiteral("1")), "AirTemp");
    EXPECT_EQ(kzPlugin::AdvancedOutputText(20, QStringLiteral("1")), "FALSE");
}

TEST_F(ScriptApiQueries, AdvancedOutputRoutinesReadTheCurrentTable)
{
    openProgram(QStringLiteral("QL95X.DLF"));
    addTable();
    // Each expression adds one entry, so this list and the expected one must stay in the same
    // order. TimeEnabled, for example, is the fourth from the end and gives "no", because
    // addTable() sets Ad_Time to false.
    const QStringList noted {"Note(GetAdvancedTimeValue('1'))", "Note(GetAdvancedTimeUnits('1'))",
        "Note(AdvFlagNumber)", "Note(AdvFlagCondition)", "Note(AdvMeasurementName)",
        "Note(AdvOperator)", "Note(AdvComparisonValue)", "Note(AdvGetFileMarkFlag)",
        "Note(AdvGetTableFullFlag)", "Note(AdvTriggerRecordsBefore)", "Note(AdvTriggerInLocName)",
        "Note(AdvTriggerOperator)", "Note(AdvTriggerValue)", "Note(AdvTriggerRecordsAfter)",
        "Note(AdvStopTriggerInLocName)", "Note(AdvStopTriggerOperator)",
        "Note(AdvStopTriggerValue)", "Note(AdvPCCardRecords)", "NoteInt(AdvTableBehavior)",
        "NoteBool(AdvStoreFileMarkEnabled)", "NoteBool(AdvSetWhenFullEnabled)",
        "NoteBool(AdvStopTriggerEnabled)", "NoteBool(PCCardEnabled)",
        "NoteBool(AdvDataEventEnabled)", "NoteBool(AdvOutputsEnabled)", "NoteBool(TimeEnabled)",
        "NoteBool(AdvFlagsEnabled)", "NoteBool(AdvComparisonEnabled)",
        "NoteBool(AnyPCCardEnabled)"};
    EXPECT_EQ(noteAll(noted), 0);
    EXPECT_EQ(notes,
        (QStringList {"15", "Min", "4", "high", "Batt", ">", "2.50000", "3", "0", "10", "Flag(3)",
            "high", "0", "7", "AirTemp", ">", "25", "1000", "2", "yes", "no", "yes", "yes", "yes",
            "yes", "no", "yes", "no", "yes"}));

    // A program that is not advanced stores by time only and has no data event.
    program->Advanced = false;
    EXPECT_EQ(noteAll({"NoteBool(TimeEnabled)", "NoteBool(AdvFlagsEnabled)",
                  "NoteBool(AdvComparisonEnabled)", "NoteBool(AdvDataEventEnabled)",
                  "NoteInt(AdvTableBehavior)"}),
        0);
    EXPECT_EQ(notes, (QStringList {"yes", "no", "no", "no", "1"}));
}

TEST_F(ScriptApiQueries, AnInvalidTableNumberEndsTheScript)
{
    addTable();
    // With one table, '0' lies below the range, '2' above it and 'x' is no number at all. The last
    // four routines take no number and use the keyword's table instead.
    const struct
    {
        const char *line;
        const char *number;
    } cases[] = {
        {"Note(GetAdvancedTimeValue('0'))", "0"},
        {"Note(GetAdvancedTimeUnits('2'))", "2"},
        {"Note(GetAdvancedTimeValue('x'))", "x"},
        // The current table is the keyword's, counted from 1 in the message.
        {"Note(AdvFlagNumber)", "2"},
        {"NoteBool(TimeEnabled)", "2"},
        {"NoteBool(AdvFlagsEnabled)", "2"},
        {"NoteBool(AdvComparisonEnabled)", "2"},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.line);
        // The index counts from 0, so 1 asks for a second table that does not exist, and the
        // message names it as 2. The cases with another number get index 0, which is valid, so
        // their error comes from the argument.
        session->KeyWords.SetTableIndex(QLatin1String(test.number) == QLatin1String("2") ? 1 : 0);
        window.messages.clear();
        // Neither the outer Note nor the one after it may run, so `notes` must stay empty: the
        // script ends inside the query and passes no value on.
        EXPECT_EQ(noteAll({test.line, "Note('never')"}), 82);
        EXPECT_EQ(window.messages, QStringList {kzmsg::LoadMessage(82) + test.number});
        EXPECT_TRUE(notes.isEmpty());
    }
}

TEST_F(ScriptApiQueries, AttributesAreReadByHandle)
{
    sensor = newSensor();
    TAttributeList &attributes = sensor->Attributes;
    // The attributes differ in class because the queries check it. RetrieveInteger on the float
    // 'Gain' gives 0, not 3, and RetrieveString on the integer 'Count' gives an empty text, though
    // both handles exist.
    attributes.Add(std::make_unique<TFloatAttribute>("Gain", "Gain", 3.7, 0));
    attributes.Add(std::make_unique<TIntegerAttribute>("Count", "Count", 12, "PRM_2", 0));
    attributes.Add(std::make_unique<TStringAttribute>("Site", "Site", "North", 20, 0));
    attributes.Add(std::make_unique<TImmutableStringAttribute>("Fixed", "abc"));
    attributes.Add(std::make_unique<TBooleanAttribute>("Heated", "Heated", true, 0));
    // The & in "mV,&V" marks V as the active unit, which RetrieveUnits returns. The + in
    // "avg+,max" marks avg for high resolution, so IsHighRes is true for AVG and false for max;
    // upper and lower case make no difference.
    attributes.Add(std::make_unique<TVariableAttribute>(
        "Temp", "Air temperature", "AirTemp", "mV,&V", "avg+,max", 0));
    // Disabled on purpose for IsEnabled. A handle that does not exist counts as enabled there,
    // while HandleExists is the query that tells the two apart.
    attributes.Add(std::make_unique<TAttribute>("Off", "Off", "1", "", 0, "", 0))->Enabled = false;
    // Get falls back on this setting for 'Integration', as the sensor has no attribute of that
    // handle. A name found nowhere gives an empty text.
    session->IntegrationChoice = QStringLiteral("Logger Net");
    const struct
    {
        const char *line;
        const char *noted;
    } cases[] = {
        {"NoteReal(RetrieveFloat('gain'))", "3.7"},
        {"NoteReal(RetrieveFloat('Missing'))", "0"},
        {"NoteInt(RetrieveInteger('Gain'))", "0"},
        {"NoteInt(RetrieveInteger('Count'))", "12"},
        {"NoteBool(RetrieveBool('Heated'))", "yes"},
        {"NoteBool(RetrieveBool('Missing'))", "no"},
        {"Note(RetrieveString('Site'))", "North"},
        {"Note(RetrieveString('Fixed'))", "abc"},
        {"Note(RetrieveString('Count'))", ""},
        {"Note(RetrieveUnits('Temp'))", "V"},
        {"Note(RetrieveUnits('Missing'))", ""},
        {"NoteBool(IsEnabled('Off'))", "no"},
        {"NoteBool(IsEnabled('Missing'))", "yes"},
        {"NoteBool(HandleExists('TEMP'))", "yes"},
        {"NoteBool(HandleExists('no such'))", "no"},
        {"NoteBool(IsHighRes('Temp', 'AVG'))", "yes"},
        {"NoteBool(IsHighRes('Temp', 'max'))", "no"},
        {"NoteBool(IsHighRes('_SOURCE_', 'AVG'))", "no"},
        {"NoteInt(ReadGlobal('Anything'))", "0"},
        {"Note(RetrieveProperty('Temp.CAPTION'))", "Air temperature"},
        {"Note(RetrieveProperty('Temp. inlocname '))", "AirTemp"},
        {"Note(Get('Gain'))", "3.7"},
        {"Note(Get('Integration'))", "Logger Net"},
        {"Note(Get('Nowhere'))", ""},
        {"Note(RetrieveProperty('_TABLE_NUMBER_'))", "1"},
        {"Note(RetrieveProperty('_table_number_adjusted_'))", "1"},
        {"Note(RetrieveProperty('_REPS_'))", "1"},
    };
    // All lines go into one script and share one run. A missing handle must therefore give a
    // default such as 0, "no" or an empty text and let the script go on, or the entries after it
    // would be absent.
    QStringList lines;
    QStringList expected;
    for (const auto &test : cases) {
        lines << QLatin1String(test.line);
        expected << QLatin1String(test.noted);
    }
    EXPECT_EQ(runOn(*sensor, "allocate", lines), 0) << window.messages.join('\n').toStdString();
    EXPECT_EQ(notes, expected);
}

TEST_F(ScriptApiQueries, AnInvalidHandleEndsTheScriptExceptForReadGlobal)
{
    // The prefix comes from the message table, and the rejected handle is added to it. For
    // 'bad-name.CAPTION' that is only the part before the dot, so the property name is split off
    // before the handle is checked.
    const QString illegal = kzmsg::LoadMessage(71);
    const struct
    {
        const char *line;
        int status;
        QString message;
        bool goesOn;
    } cases[] = {
        {"NoteReal(RetrieveFloat('1st'))", 8, illegal + "1st", false},
        {"NoteInt(RetrieveInteger('a b'))", 8, illegal + "a b", false},
        {"Note(RetrieveUnits(''))", 8, illegal, false},
        {"NoteBool(IsHighRes('x-y', 'AVG'))", 8, illegal + "x-y", false},
        {"Note(RetrieveProperty('bad-name.CAPTION'))", 8, illegal + "bad-name", false},
        {"NoteInt(ReadGlobal('9lives'))", 8, illegal + "9lives", true},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.line);
        window.messages.clear();
        // ReadGlobal reports status 8 as well, but its script reaches the second Note. The other
        // cases end inside the query.
        EXPECT_EQ(noteAll({test.line, "Note('went on')"}), test.status);
        EXPECT_EQ(window.messages, QStringList {test.message});
        EXPECT_EQ(notes.contains("went on"), test.goesOn);
    }
    // A value that is no boolean is an error of the script.
    sensor = newSensor();
    // The handle is valid and the attribute exists, but "maybe" cannot be read as a boolean. The
    // run then returns -2, unlike the status 8 of an illegal handle.
    sensor->Attributes.Add(std::make_unique<TImmutableStringAttribute>("Word", "maybe"));
    EXPECT_EQ(runOn(*sensor, "allocate", {"NoteBool(RetrieveBool('Word'))"}), -2);
}

TEST_F(ScriptApiQueries, RepetitionCopiesTakeTheFirstSensorsBranches)
{
    // The two sensors disagree on purpose: Gain is 1.5 on the first and 9 on the copy, Heated
    // exists on the first alone and Count on the copy alone. The notes 1.5, yes and 7 so tell
    // which sensor each value came from.
    auto first = newSensor();
    first->Attributes.Add(std::make_unique<TFloatAttribute>("Gain", "Gain", 1.5, 0));
    first->Attributes.Add(std::make_unique<TBooleanAttribute>("Heated", "Heated", true, 0));
    sensor = newSensor();
    sensor->Attributes.Add(std::make_unique<TFloatAttribute>("Gain", "Gain", 9.0, 0));
    sensor->Attributes.Add(std::make_unique<TIntegerAttribute>("Count", "Count", 7, "PRM_2", 0));
    // The parent sensor and the Duplicating keyword together put the run into the state of a
    // repetition copy, without AddRepetition being called.
    session->Interpreter().RepParentSensor = first.get();
    session->KeyWords.Duplicating = true;
    EXPECT_EQ(runOn(*sensor, "allocate",
                  {"NoteReal(RetrieveFloat('Gain'))", "NoteBool(RetrieveBool('Heated'))",
                      "NoteInt(RetrieveInteger('Count'))"}),
        0);
    // Both settings are undone before the test ends. `first` is destroyed on return, and the
    // interpreter must not keep a pointer to it.
    session->KeyWords.Duplicating = false;
    session->Interpreter().RepParentSensor = nullptr;
    EXPECT_EQ(notes, (QStringList {"1.5", "yes", "7"}));
}

TEST_F(ScriptApiQueries, OutputScriptsSeeTheirOwnResolution)
{
    // The first run leaves the output in its initial resolution and notes "no". It also makes the
    // `output` object that the next lines change and run again, so the order of the two runs
    // cannot be swapped.
    EXPECT_EQ(runOutput("allocate", {"NoteBool(IsHighRes('_source_', 'apiout'))"}), 0);
    output->Resolution = TOutput::HighResolution;
    // For an output script '_SOURCE_' with its own output name asks about the output being run,
    // and both words match in either case.
    EXPECT_EQ(runOn(*output, "allocate", {"NoteBool(IsHighRes('_SOURCE_', 'APIOUT'))"},
                  QStringLiteral("APIOUT.OUT"), QStringLiteral("OutputFile")),
        0);
    EXPECT_EQ(notes, (QStringList {"no", "yes"}));
}

TEST_F(ScriptApiQueries, ModelQueries)
{
    openProgram(QStringLiteral("QL95X.DLF"));
    // The fields of a card are its model, its name, its slot and its file. A query for 3 looks for
    // the card whose third field is 3, which is the second in the list, and gives QL8463 and
    // Relays; slot 2 holds no card and gives an empty text.
    datalogger->Cards = QStringList {"QL7423,Volts,1,QL7423.CRD", "QL8463,Relays,3,QL8463.CRD"};
    const QStringList lines {"Note(GetLoggerType)", "NoteBool(SupportsTarbasic)",
        "NoteBool(IsTableDriven)", "NoteReal(GetScanRate)", "Note(GetScanUnits)",
        "Note(GetCardModel(3))", "Note(GetCardName(3))", "Note(GetCardName(2))"};
    EXPECT_EQ(noteAll(lines), 0);
    EXPECT_EQ(notes, (QStringList {"QL95X", "yes", "no", "1", "Seconds", "QL8463", "Relays", ""}));

    openProgram(QStringLiteral("QL5TD.DLF"));
    // Just slot 1 is filled now, so the three card queries for slots 3 and 2 all come back empty.
    datalogger->Cards = QStringList {"QL7423,Volts,1,QL7423.CRD"};
    EXPECT_EQ(noteAll(lines), 0);
    // The same lines are run again, so positions 1 and 2 are SupportsTarbasic and IsTableDriven,
    // whose answers are the reverse of those of the first model. From position 5 on come the card
    // queries.
    EXPECT_EQ(notes.mid(1, 2), (QStringList {"no", "yes"}));
    EXPECT_EQ(notes.mid(5), (QStringList {"", "", ""}));
}
