// The Tarbasic generator: the data tables from the output scripts with their calls, the main
// program around the sensors' lines, the declarations and the summary; the expression check.
#include "model/generate/TarbasicCodeGenerator.h"
#include "tests/model/generate/GeneratorFixture.h"

#include <QDir>

// Builds programs in a folder that holds its own copy of the precompiler, so generate can check
// the written program and also what the precompiler says about it.
class TarbasicGenerator : public GeneratorFixture
{
protected:
    void SetUp() override
    {
        GeneratorFixture::SetUp();
        // The model definition and the precompiler come from the folder named in ORVANE_BIN_DIR.
        // generate later expects the precompiler's path to be the copy made here.
        for (const char *file : {"QL1.DLF", "ql1comp1"})
            QFile::copy(
                qEnvironmentVariable("ORVANE_BIN_DIR") + '/' + file, programFolder() + file);
        openTarbasic();
    }

    // A new program with its default output-table entry.
    void openTarbasic()
    {
        openProgram("QL1.DLF");
        // The line from CleanUp ends up directly before NextScan, where two tests look for it.
        // Without a default table entry generation returns -1, as FailuresLeaveNoProgram shows.
        addSensor(scriptFile("default.plt",
            {"PROCEDURE allocate", "ENDPROC", "PROCEDURE CleanUp", "EmitMain('\tPortSet(1,0)')",
                "ENDPROC"}));
    }

    // Generates and runs our precompiler on the program, which finds it clean or reports the
    // error given.
    int generate(int mode, const QString &compileError = {})
    {
        // The start values differ from what a successful run gives back, so the checks below prove
        // that the call has set them.
        int compiled = -9;
        int exitCode = -9;
        QString path = "x";
        const int result = program->GenerateTarbasicProgram(mode, compiled, exitCode, path, 255);
        if (result == 0) {
            EXPECT_EQ(compiled, 0);
            EXPECT_EQ(path, programFolder() + "ql1comp1");
            QString error;
            // A program the precompiler rejects still counts as generated: result and compiled are
            // 0, while exitCode is 1 and ReadCompileResult returns -1 with the error text.
            EXPECT_EQ(program->TarbasicProgram.ReadCompileResult(error, 255),
                compileError.isEmpty() ? 0 : -1);
            EXPECT_EQ(error, compileError);
            EXPECT_EQ(exitCode, compileError.isEmpty() ? 0 : 1);
        }
        return result;
    }
};

TEST_F(TarbasicGenerator, TablesMainProgramAndDeclarations)
{
    TSensor *sensor = addSensor(sensorFile("TEMP.KZS",
        {"Result('Out', 'AirTemp')", "Flag('Heater')"}, {"Emitln('\tVoltSe(AirTemp,1)')"}));
    // The first argument is the number by which the addOutput calls below pick their table: 0 is
    // Hourly, 1 is Daily and 2 is Empty.
    program->AddOutputTable(0, "Hourly", "60", "Minutes");
    program->AddOutputTable(1, "Daily", "1", "Days");
    program->AddOutputTable(2, "Empty", "1", "Days");
    // Neither script writes EndTable, because the generator closes the tables itself. That is how
    // table 2, whose script writes nothing, comes to have an EndTable without a start.
    addOutput(*sensor, "AVG1.OUT", 0, {"AirTemp_AVG"},
        {"Emitln('DataTable(Hourly,1,-1)')", "Emitln('\tAverage(1,AirTemp,FP2,0)')"});
    addOutput(*sensor, "MAX1.OUT", 1, {"AirTemp_MAX"},
        {"Emitln('DataTable(Daily,1,-1)')", "Emitln('\tMaximum(1,AirTemp,FP2,0,0)')"});
    // A table whose output writes nothing is still ended, but never called.
    addOutput(*sensor, "NONE1.OUT", 2, {"AirTemp_SMP"}, {});
    datalogger->AddFlag();
    datalogger->AddFlag();
    // The underscore carries the expression past the note, so the three lines become "T = AirTemp
    // + 1", and T is declared as a Public variable without units.
    addCalculation({"T = AirTemp _", "; a note", "+ 1"});

    // The table that nothing opened is ended all the same, which the precompiler reports.
    ASSERT_EQ(generate(0, " EndTable without DataTable"), 0);
    EXPECT_EQ(datalogger->Flags.size(), 8u);
    // Within the scan the measurement comes first, then the calculation, then the table calls, so
    // a table is called after the values it stores have been set in that scan.
    EXPECT_EQ(read(programFile()),
        lines({"'QL1 Series", "'Created by Brisklet for Orvane (2.6)", "",
            "'Declare Variables and Units", "Public AirTemp", "Public T",
            "Public Flag(8) as boolean", "", "Units AirTemp=mV", "", "'Define Data Tables",
            "DataTable(Hourly,1,-1)", "\tAverage(1,AirTemp,FP2,0)", "EndTable", "",
            "DataTable(Daily,1,-1)", "\tMaximum(1,AirTemp,FP2,0,0)", "EndTable", "EndTable", "",
            "'Main Program", "BeginProg", "\tScan(5,Sec,1,0)", "\tVoltSe(AirTemp,1)",
            "\t\t'User Entered Calculation", "\t\tT = AirTemp + 1",
            "\t\t'Call Data Tables and Store Data", "\t\tCallTable(Hourly)", "\t\tCallTable(Daily)",
            "\tPortSet(1,0)", "\tNextScan", "EndProg"}));
    // Mode 0 also leaves a summary beside the program; only its presence is checked.
    EXPECT_NE(read(programFile(".DEF")), "<missing>");
    EXPECT_EQ(window.statuses.filter("Tarbasic precompiler").size(), 1);
    EXPECT_EQ(window.statuses.filter("Generating summary file").size(), 1);
}

TEST_F(TarbasicGenerator, ContinuedLinesOfAUserCalculationMakeOneExpression)
{
    const struct
    {
        QStringList lines;
        // The resulting instructions joined with |. The underscore is dropped and the next line is
        // added as it stands, so "T = 1_" and "+ 2" give "T = 1+ 2". Where nothing follows, as
        // after "U = T_", the expression simply ends.
        const char *expected;
    } cases[] = {
        {{"T = 1_", "+ 2", "U = T_"}, " ~T = 1+ 2=| ~U = T="},
        // Nothing but comments and blank lines after the continued line.
        {{"T = 1_", "; a note", "", "; another"}, " ~T = 1="},
        {{"T = 1_", "", "+ 2"}, " ~T = 1+ 2="},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.lines.join('|').toStdString());
        // A fresh program for each case keeps the calculations of the case before out of the
        // result.
        openTarbasic();
        addCalculation(entry.lines);
        TTarbasicCodeGenerator generator(program->Filename, 0);
        // Emptied after the generator is made, so the comparison sees only what
        // GenerateCalculations adds.
        program->Instructions.clear();
        EXPECT_EQ(generator.GenerateCalculations(1), 0);
        EXPECT_EQ(program->Instructions.join('|').toStdString(), entry.expected);
    }
}

TEST_F(TarbasicGenerator, ScanLineOfEachKind)
{
    const struct
    {
        const char *model;
        bool wireless;
        // The last number depends on the model, 1 for the QL1 Series and 0 for the QL95X. A
        // wireless datalogger has neither of the last two arguments.
        const char *line;
    } cases[] = {
        {"QL1 Series", false, "\tScan(5,Sec,1,0)"},
        {"QL95X", false, "\tScan(5,Sec,0,0)"},
        {"QL1 Series", true, "\tScan(5,Sec)"},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.line);
        datalogger->Wireless = entry.wireless;
        session->DeviceModels().CurrentName = entry.model;
        TTarbasicCodeGenerator generator(program->Filename, 0);
        program->TarbasicProgram.BuildMainProgram(generator);
        // Entry 3 follows the blank line, the heading and BeginProg. All rounds share one program,
        // so the entry is right only if the lines of the round before are gone. On a list that is
        // too short, value gives an empty string and the check fails without a crash.
        EXPECT_EQ(
            program->TarbasicProgram.MeasurementInstructions.value(3).toStdString(), entry.line);
    }
}

TEST_F(TarbasicGenerator, FailuresLeaveNoProgram)
{
    const struct
    {
        const char *name;
        std::function<void()> make;
        // What generate must return: 54 with nothing but the default table entry, -1 without that
        // entry, and the script's own number, here 8, when a script sets a status.
        int result;
    } cases[] = {
        {"no sensors", [] {}, 54},
        {"no default table",
            [&] {
                // The first sensor is the default table entry from openTarbasic. Another sensor
                // takes its place, so the missing table alone decides the result.
                datalogger->Sensors.erase(datalogger->Sensors.begin());
                addSensor(sensorFile("ONE.KZS", {}, {"Emitln('x')"}));
            },
            -1},
        {"script status", [&] { addSensor(sensorFile("BAD.KZS", {}, {"SetStatus(8, 'no')"})); }, 8},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        openTarbasic();
        entry.make();
        // A summary from an earlier run must go too, or it would describe a program that does not
        // exist.
        writeFile(programFile(".DEF"), {"stale"});
        EXPECT_EQ(generate(0), entry.result);
        EXPECT_FALSE(QFile::exists(programFile()));
        EXPECT_FALSE(QFile::exists(programFile(".DEF")));
    }
}

TEST_F(TarbasicGenerator, AProgramPathOfAnyLengthIsWrittenWhole)
{
    // Two folder names of 200 characters make a path of over 400, well past the 255 handed to
    // GenerateTarbasicProgram, while each name alone stays within the usual limit for one part of
    // a path.
    const QString folder = dir.file(QString(200, 'a') + '/' + QString(200, 'b'));
    ASSERT_TRUE(QDir().mkpath(folder));
    program->Filename = folder + "/Field.KZW";
    addSensor(sensorFile("ONE.KZS", {}, {"Emitln('\tPortSet(1,1)')"}));
    int compiled = -9;
    int exitCode = -9;
    QString path;
    ASSERT_EQ(program->GenerateTarbasicProgram(0, compiled, exitCode, path, 255), 0);
    EXPECT_EQ(program->TarbasicProgram.FileName().toStdString(), (folder + "/Field.DLD").toStdString());
    EXPECT_TRUE(QFile::exists(folder + "/Field.DLD"));
}

TEST_F(TarbasicGenerator, ExpressionCheckRunsNoSensorScript)
{
    ASSERT_EQ(generate(1), 0);
    addSensor(sensorFile("MARK.KZS", {}, {"Emitln('Marker')"}));
    // Mode 1 writes to a .TMP file beside the program, so the summary of the last full run has to
    // come through unchanged.
    writeFile(programFile(".DEF"), {"last summary"});
    ASSERT_EQ(generate(1), 0);
    EXPECT_EQ(read(programFile(".TMP")).find("Marker"), std::string::npos);
    // The default table's CleanUp line is still in the checked file, so just the sensor's own
    // script is left out.
    EXPECT_NE(read(programFile(".TMP")).find("\tPortSet(1,0)\r\n\tNextScan"), std::string::npos);
    EXPECT_FALSE(QFile::exists(programFile()));
    EXPECT_EQ(read(programFile(".DEF")), lines({"last summary"}));
}
