// The table-based generator: the input-location section, the final-storage label lines of each
// data table, the instructions in comma form and the settings lines; and the summary beside it.
#include "model/generate/QL7TLabels.h"
#include "model/generate/Summary.h"
#include "tests/model/generate/GeneratorFixture.h"

// Opens a QL5TD program for each test. The definition file has to be in the program folder before
// openProgram is called, so it is copied there first.
class TableGenerator : public GeneratorFixture
{
protected:
    void SetUp() override
    {
        GeneratorFixture::SetUp();
        QFile::copy(
            qEnvironmentVariable("ORVANE_BIN_DIR") + "/QL5TD.DLF", programFolder() + "QL5TD.DLF");
        openProgram("QL5TD.DLF");
    }
};

TEST_F(TableGenerator, LabelsOfEachDataTableBeforeTheInstructions)
{
    TSensor *sensor
        = addSensor(sensorFile("TEMP.KZS", {"Result('Out', 'AirTemp')"}, {"Emitln('P1,1,1')"}));
    program->AddOutputTable(0, "101", "60", "Seconds");
    program->AddOutputTable(1, "102", "1", "Hours");
    // The labels are long enough to wrap. The first two fill a line of 73 characters and the third
    // would make it 109, so it moves to a new line that begins with a semicolon, and the comma at
    // the break is dropped.
    addOutput(*sensor, "AVG1.OUT", 0,
        {"AirTemp_AVG_Long_Label_Number_One", "AirTemp_MAX_Long_Label_Number_Two",
            "AirTemp_MIN_Long_Label_Number_Three"},
        {"Emitln('P84,0,1,2,1')", "Emitln('P71,1,1')"});
    addOutput(*sensor, "SMP1.OUT", 1, {"AirTemp_SMP"},
        {"Emitln('P84,0,1,-1')", "Emitln('P70,1,1')", "Emitln('P84,0,1,3')", "Emitln('P70,1,2')"});
    program->PowerUpSetting.SetPowerUp(1);

    // Starts at -1, so the 0 expected below must have been set by the generator.
    double estimate = -1;
    ASSERT_EQ(program->GeneratePelmicProgram(estimate), 0);
    EXPECT_EQ(estimate, 0);
    EXPECT_EQ(read(programFile()),
        lines({"};QL5TD", ";Test.DLD", ";Created by Brisklet for Orvane (2.6)", ";$", ";:AirTemp",
            ";$", "", ";Final Storage Labels",
            ";{101,AirTemp_AVG_Long_Label_Number_One,AirTemp_MAX_Long_Label_Number_Two",
            ";AirTemp_MIN_Long_Label_Number_Three}", ";{P84_1,AirTemp_SMP}", "", "*1,1.0000",
            "1,1,1", "84,0,1,2", "71,1,1", "84,0,1,-1", "70,1,1", "84,0,1,3", "70,1,2", "*2,0.0000",
            "*3", "*A28,0", "*C0000,0000,0000", "*D10,1", "\x05\x05"}));
    // No separate call made the summary; generating the program writes it too.
    EXPECT_NE(read(programFile(".DEF")), "<missing>");
}

TEST_F(TableGenerator, ProgramWithoutLabelsKeepsTheBareMarker)
{
    // With no result and no output there is nothing to label. The marker is then followed directly
    // by the first table, without the blank line that ends a list of labels.
    addSensor(sensorFile("ONE.KZS", {}, {"Emitln('P1,1,5')"}));
    double estimate = 0;
    ASSERT_EQ(program->GeneratePelmicProgram(estimate), 0);
    EXPECT_NE(
        read(programFile())
            .find(lines({";$", "", ";Final Storage Labels", "*1,1.0000", "1,1,5", "*2,0.0000"})),
        std::string::npos);
}

TEST_F(TableGenerator, UnnamedTablesTakeTheirPosition)
{
    TQL7T_Labels labels;
    labels.Init();
    labels.StartTable(QString());
    labels.StartTable("Named");
    labels.StartTable(QString());
    labels.FinishTables();
    // Named tables count towards the position as well, so the third table is Table_3 and not
    // Table_2.
    EXPECT_EQ(labels.LabelLines(), QStringList({";{Table_1}", ";{Named}", ";{Table_3}"}));
}

TEST_F(TableGenerator, SummaryOfWiringLabelsStarFourAndFlags)
{
    openProgram("QL7X.DLF");
    const QString file = sensorFile("TEMP.KZS",
        {"Note('Measures the air.')", "Lead('DIFF', 'Signal,Red', 'Black')",
            "Result('Out', 'AirTemp')", "Flag('Heater')"},
        {});
    // Adding the same file twice makes the summary number its sensors (1) and (2), rename the
    // second result to AirTemp_2 and list two flags. PLAIN.KZS is added once and stays without a
    // number.
    addSensor(file);
    addSensor(file);
    addSensor(sensorFile("PLAIN.KZS", {"Star4('Alarm')"}, {}));
    // Sensors are kept in the order they were added, so this is the second TEMP.KZS, and the extra
    // connector line is expected under its wiring only.
    TSensor &second = *datalogger->Sensors[1];
    second.Attributes.Add(std::make_unique<TAttribute>(
        "dc", "Ground", "x", "one", TConnectorAttribute::DontCare, QString(), 0));

    // Given the program's path, it writes the same name with .DEF. No program has been generated
    // here, so the summary comes from the session's state alone.
    ASSERT_EQ(TSummary().WriteFile(programFile()), 0);
    EXPECT_EQ(read(programFile(".DEF")),
        lines({"3/7/2026", "09:05:02", "Created by Brisklet for Orvane (2.6)",
            "Brisklet for Orvane Program:  Test.DLD", "", "-Sensor Documentation-", "",
            "  TEMP.KZS (1):  Measures the air.", "  TEMP.KZS (2):  Measures the air.", "",
            "-Wiring for QL7X-", "", "  TEMP.KZS (1)", "    1H:  Signal, Red", "    1L:  Black", "",
            "  TEMP.KZS (2)", "    1H:  Signal, Red", "    1L:  Black", "",
            "           (x) Ground:  one, ", "", "-Measurement Labels-", "", "  TEMP.KZS (1)",
            "    1  AirTemp", "", "  TEMP.KZS (2)", "    2  AirTemp_2", "",
            "-Star 4 Table Entries-", "", "  Scan Rate:  0", "  PLAIN.KZS", "    Alarm:  1", "",
            "-Flags-", "", "  TEMP.KZS (1)", "    Flag 1: Heater", "", "  TEMP.KZS (2)",
            "    Flag 2: Heater"}));
}
