// The shared generation steps through the array-based generator: the order in which sensors,
// attached devices and output tables contribute, the numbered instruction blocks, the program's
// modes and settings, and what each failure returns and leaves behind.
#include "model/generate/ArrayBasedCodeGenerator.h"
#include "tests/model/generate/GeneratorFixture.h"

#include <QDir>

// Builds small programs out of sensor, wiring and output files written on the spot, runs the
// generator on them and compares the resulting text, the return code and the state left behind.
// The fixture's helpers add the parts to the open program, and generate() then runs the generator
// on it. Instruction strings queued by scripts come out as numbered blocks inside the program's
// modes. Tests that loop over cases either reopen a program or rewrite the definition file before
// each run, and clear the recorded messages so that counts belong to one run.
class ArrayGenerator : public GeneratorFixture
{
protected:
    int generate()
    {
        // Starting from -1 makes the check for 0 prove that the generator wrote the estimate, on
        // failing runs as well as successful ones.
        double estimate = -1;
        const int result = program->GeneratePelmicProgram(estimate);
        EXPECT_EQ(estimate, 0);
        return result;
    }

    // A sensor on the datalogger that emits the instruction.
    TSensor *emitting(const QString &file, const QString &instruction)
    {
        return addSensor(sensorFile(file, {}, {"Emitln('" + instruction + "')"}));
    }
};

TEST_F(ArrayGenerator, InstructionListBecomesNumberedBlocks)
{
    // The text up to the tilde is not printed, the empty entry takes no number, and a code may
    // come as P30, p4 or plain 96. Each block prints its own number and code, then its operands
    // counted from 1, then a blank line.
    program->Instructions = {"0\\12\\\\~P30,1,0,5", "", "p4,7", "96,71"};
    TProgramText text;
    TProgramGenerator::WriteInstructions(text);
    EXPECT_EQ(text.Bytes().toStdString(),
        lines({"1:P30", "1:1", "2:0", "3:5", "", "2:P4", "1:7", "", "3:P96", "1:71", ""}));

    // AddInstruction removes blanks, tabs and line ends inside the text as well as around it, and
    // empties the caller's string so that it can be filled again.
    QString added = QStringLiteral("\t 96, 30 \r\n");
    TProgramGenerator::AddInstruction(added);
    EXPECT_EQ(program->Instructions.last(), "96,30");
    EXPECT_TRUE(added.isEmpty());
}

TEST_F(ArrayGenerator, WholeProgramInSensorIdOrder)
{
    // Neither Star4 nor Header prints where it is called: the header text ends up above MODE 1,
    // and the slot shows as the @0 after the scan rate.
    TSensor *first = addSensor(sensorFile("TEMP.KZS", {"Result('Out', 'Temp')"},
        {"Star4('Alarm')", "Emitln('P1,1,5')", "Header('; made for the test')"}));
    // The wiring procedure runs before the sensors on the device and CleanUp after them, so P20
    // and P21 enclose ONDEV's P1 in the expected text.
    TMultiplexer *device = addDevice(sensorFile(
        "WIRE.MUX", {}, {"Emitln('P20,1')"}, {"PROCEDURE CleanUp", "Emitln('P21,0')", "ENDPROC"}));
    addSensor(sensorFile("ONDEV.KZS", {}, {"Emitln('P1,2,3')"}), device);
    emitting("VOLT.KZS", "P30,1,0,5");
    // A duplicate contributes no code of its own, so P99 must not appear below.
    emitting("COPY.KZS", "P99,9")->Duplicate = true;
    // The list order is not the generation order.
    std::swap(datalogger->Sensors.front(), datalogger->Sensors.back());
    program->AddOutputTable(0, "101", "60", "Seconds");
    addOutput(*first, "AVG1.OUT", 0, {"Temp_AVG"}, {"Emitln('P71,1,1')"});
    program->LoggerID.SetID(5);
    program->PowerUpSetting.SetPowerUp(2);
    // The line that begins with control character 5 is absent from the result, and the 300
    // characters of the last line shrink to 255.
    writeFile(programFile(".VS1"), {"MODE 4", "\x05 not copied", QString(300, 'x')});

    ASSERT_EQ(generate(), 0);
    // Instruction numbers run on through MODE 1, from the first sensor to the output's 6:P71, and
    // start again at 1 in MODE 2. The logger ID 5 and the power-up setting 2 each get a MODE 13
    // block, ahead of the .VS1 lines.
    EXPECT_EQ(read(programFile()),
        lines({"};QL7X", ";Test.DLD", ";Created by Brisklet for Orvane (2.6)", "",
            "; made for the test", "", "MODE 1", "SCAN RATE 1.0000@0", "", "1:P1", "1:1", "2:5", "",
            "2:P20", "1:1", "", "3:P1", "1:2", "2:3", "", "4:P21", "1:0", "", "5:P30", "1:1", "2:0",
            "3:5", "", "6:P71", "1:1", "2:1", "", "MODE 2", "SCAN RATE 10.0000", "1:P96", "1:71",
            "", "", "MODE 3", "", "MODE 10", "1:28", "2:0", "3:0", "", "MODE 12", "1:0000",
            "2:0000", "3:0000", "", "MODE 13", "13:8", "8:5", "", "MODE 13", "13:10", "10:2",
            "MODE 4", QString(255, 'x')}));
    // The script keywords and the current device must be back at their resting values, or the next
    // script would start with those of the last output.
    EXPECT_EQ(session->KeyWords.Reps, 1);
    EXPECT_EQ(session->KeyWords.TableIndex, 0);
    EXPECT_EQ(session->CurrentDevice, nullptr);
    EXPECT_EQ(session->Interpreter().CurrentDevice, datalogger.get());
}

// Every line of a .VS1 file is added, each whole line cut to its first 255 characters; a file
// larger than any such file is refused by name, with nothing added.
TEST_F(ArrayGenerator, EveryVS1LineIsAddedAndAnOversizedFileIsRefused)
{
    emitting("VOLT.KZS", "P30,1,0,5");
    QStringList vs1 {QString(5000, 'y'), "MODE 4"};
    for (int i = 0; i < 10050; ++i)
        vs1 << QStringLiteral("L%1").arg(i);
    writeFile(programFile(".VS1"), vs1);
    ASSERT_EQ(generate(), 0);
    vs1[0] = QString(255, 'y');
    // Matching from the end of the MODE 12 block shows that the 10052 lines follow it directly,
    // with none lost or reordered.
    EXPECT_TRUE(read(programFile()).ends_with("3:0000\r\n\r\n" + lines(vs1)));

    QFile oversized(programFile(".VS1"));
    ASSERT_TRUE(oversized.open(QIODevice::WriteOnly));
    // One MiB of newlines plus 8 more bytes is just over the limit; the message quotes the limit,
    // 1048576, not the file's own size.
    oversized.write(QByteArray(1024 * 1024, '\n') + "MODE 4\r\n");
    oversized.close();
    window.messages.clear();
    EXPECT_EQ(generate(), -1);
    ASSERT_EQ(window.messages.size(), 1);
    EXPECT_TRUE(window.messages[0].contains(QDir::toNativeSeparators(programFile(".VS1"))));
    EXPECT_TRUE(window.messages[0].contains("1048576 bytes")) << window.messages[0].toStdString();
}

TEST_F(ArrayGenerator, StarFourMarkFollowsTheFirstSlot)
{
    const struct
    {
        int taken;
        bool marked;
    } cases[] = {{0, false}, {1, true}, {2, true}, {99, true}};
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.taken);
        openProgram("QL7X.DLF");
        const QString file = QStringLiteral("STAR%1.KZS").arg(entry.taken);
        // The list constructor repeats the Star4 call as often as the case says, so 0 leaves just
        // the Emitln.
        addSensor(
            sensorFile(file, {}, QStringList(entry.taken, "Star4('Slot')") << "Emitln('P1')"));
        ASSERT_EQ(generate(), 0);
        EXPECT_EQ(
            read(programFile()).find("SCAN RATE 1.0000@0\r\n") != std::string::npos, entry.marked);
    }
}

TEST_F(ArrayGenerator, SecondTableOfTheSmallModel)
{
    // Compared with QL7X, this model names its second storage area 30 instead of 71, and has two
    // entries instead of three in both MODE 10 and MODE 12.
    writeDefinition("QL2X.DLF",
        {"QL2X", "1", "Extension=DLD", "PhysicalsBegin", "1H,1L", "PHYSICALSEND", "SE,1,1,0,1", "",
            "[main]", "DisplayName=QL2X"});
    openProgram("QL2X.DLF");
    emitting("ONE.KZS", "P1,1");
    ASSERT_EQ(generate(), 0);
    EXPECT_NE(read(programFile())
                  .find(lines({"MODE 2", "SCAN RATE 10.0000", "1:P96", "1:30", "", "", "MODE 3", "",
                      "MODE 10", "1:28", "2:0", "", "MODE 12", "1:0", "2:0000", ""})),
        std::string::npos);
}

TEST_F(ArrayGenerator, FailuresAndWhatTheyLeave)
{
    const auto sensor = [this](const char *file, const QStringList &generate) {
        return addSensor(sensorFile(file, {"Result('Out', 'Value')"}, generate));
    };
    const struct
    {
        const char *name;
        std::function<void()> make;
        int result;
        int missing;
    } cases[] = {
        {"only output tables",
            [&] {
                addSensor(scriptFile("default.plt", {"PROCEDURE allocate", "ENDPROC"}));
            },
            54, 0},
        {"missing sensor file",
            [&] {
                // The file has to exist while the sensor is added, and is removed afterwards so
                // that generation is what misses it.
                sensor("GONE.KZS", {"Emitln('P1')"});
                QFile::remove(programFolder() + "GONE.KZS");
            },
            -1, 1},
        {"version conflict", [&] { sensor("OLD.KZS", {"Emitln('P1')"})->FileVersion = "7.0"; }, -1,
            0},
        {"reference to nothing",
            [&] {
                sensor("REF.KZS", {"Emitln('P1')"})
                    ->Attributes.Add(std::make_unique<TReferenceMemLocAttribute>(
                        "ref", "Reference", "Nowhere", 0));
            },
            19, 0},
        {"expression too long",
            [&] {
                sensor("CALC.KZS", {"Emitln('P1')"});
                // The trailing underscore continues the calculation on the next line, so the two
                // pieces count as one expression of over 260 characters.
                addCalculation({"T = " + QString(200, 'A') + " _", "+ " + QString(60, 'B')});
            },
            52, 0},
        {"script status", [&] { sensor("BAD.KZS", {"SetStatus(7, 'broken')"}); }, 7, 0},
        {"duplicate labels",
            [&] {
                TSensor *made = sensor("TWO.KZS", {"Emitln('P1')"});
                program->AddOutputTable(0, "101", "60", "Seconds");
                // Labels that differ only in case count as duplicates.
                addOutput(*made, "AVG2.OUT", 0, {"AirTemp"}, {});
                addOutput(*made, "MAX2.OUT", 0, {"airtemp"}, {});
            },
            21, 0},
        {"output script fails",
            [&] {
                TSensor *made = sensor("OUT.KZS", {"Emitln('P1')"});
                program->AddOutputTable(0, "101", "60", "Seconds");
                // A status set by an output script comes back as -1, whereas the sensor script
                // above returns its own 7.
                addOutput(*made, "FAIL.OUT", 0, {"Out_X"}, {"SetStatus(9, 'no')"});
            },
            -1, 0},
        {"wiring without clean-up",
            [&] {
                // A device file without a CleanUp procedure fails the generation.
                TMultiplexer *device = addDevice(sensorFile("HALF.MUX", {}, {"Emitln('P20')"}));
                addSensor(sensorFile("ON.KZS", {}, {"Emitln('P1')"}), device);
            },
            -1, 0},
        {"missing output file only listed",
            [&] {
                TSensor *made = sensor("LIST.KZS", {"Emitln('P1')"});
                program->AddOutputTable(0, "101", "60", "Seconds");
                addOutput(*made, "NONE.OUT", 0, {"Out_N"}, {});
                QFile::remove(programFolder() + "NONE.OUT");
            },
            0, 1},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        openProgram("QL7X.DLF");
        entry.make();
        // Cleared after make(), so that the counts below cover the generation alone.
        session->MissingFiles.clear();
        window.messages.clear();
        for (const char *extension : {".DLD", ".DEF", ".FSL"})
            writeFile(programFile(extension), {"stale"});
        EXPECT_EQ(generate(), entry.result);
        EXPECT_EQ(session->MissingFiles.size(), entry.missing);
        EXPECT_EQ(session->CurrentDevice, nullptr);
        // Only a failure takes away what an earlier generation left.
        const bool kept = entry.result == 0;
        for (const char *extension : {".DLD", ".DEF", ".FSL"})
            EXPECT_EQ(QFile::exists(programFile(extension)), kept) << extension;
        const std::string name = entry.name;
        if (entry.result == 19 || entry.result == 21) {
            EXPECT_FALSE(session->ScriptApi.Message.isEmpty());
        }
        if (name == "version conflict") {
            EXPECT_EQ(window.messages.size(), 1);
        }
        // The table index has to return to 0 even when the script fails in the middle of a table.
        if (name == "output script fails") {
            EXPECT_EQ(session->KeyWords.TableIndex, 0);
        }
    }
}

TEST_F(ArrayGenerator, EachGenerationReadsTheDefinitionFilesVersionsAfresh)
{
    const auto probe = [this](const char *version) {
        writeDefinition("PROBE.KZS",
            {"[SensorFile]", "BriskletVersion=2.0", QStringLiteral("SensorFileVersion=") + version,
                "LongName=\\Test\\Probe", "ShortName=Probe", "PROCEDURE GenerateDLDCode",
                "Emitln('P1,1')", "ENDPROC"});
    };
    probe("1.0");
    for (int sensor = 0; sensor < 2; ++sensor)
        EXPECT_EQ(addSensor("PROBE.KZS")->FileVersion, "1.0");
    // Both sensors remember 1.0. A file at 2.0 conflicts and gives one message, while 1.1 is
    // accepted, and the failure in between does not spoil the next run.
    const struct
    {
        const char *version;
        int result;
        int conflicts;
    } generations[] = {{"1.0", 0, 0}, {"2.0", -1, 1}, {"1.1", 0, 0}};
    for (const auto &generation : generations) {
        SCOPED_TRACE(generation.version);
        probe(generation.version);
        window.messages.clear();
        EXPECT_EQ(generate(), generation.result);
        EXPECT_EQ(window.messages.size(), generation.conflicts);
    }
}

TEST_F(ArrayGenerator, UnwritableProgramLeavesNothingStale)
{
    emitting("ONE.KZS", "P1,1");
    writeFile(programFile(".DEF"), {"stale"});
    // A folder at the program's own path makes opening it for writing fail.
    ASSERT_TRUE(QDir().mkpath(programFile()));
    EXPECT_EQ(generate(), -1);
    EXPECT_EQ(window.messages.size(), 1);
    EXPECT_FALSE(QFile::exists(programFile(".DEF")));
}
