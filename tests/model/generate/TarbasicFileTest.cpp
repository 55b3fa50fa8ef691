// The Tarbasic program file: declarations and units built from the open program's variables and
// arrays, the file written from the built lists, and what a new generation empties.
#include "model/devices/KzInLocCollection.h"
#include "model/measurements/ArrayAttribute.h"
#include "model/measurements/EditableAttribute.h"
#include "tests/model/ScriptFixture.h"

// Each test starts from an open QL95X program with one sensor whose script allocates nothing, so
// the attributes and lists a test sets up are what its expectations rest on.
class TarbasicFile : public ScriptFixture
{
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        openProgram("QL95X.DLF");
        scriptFile("VARS.KZS", {"PROCEDURE allocate", "ENDPROC"});
        sensor = Kzscript::AddSensor(*datalogger, "VARS.KZS");
        // A fatal failure here makes googletest skip the test body, which is why the tests use
        // sensor without checking it again.
        ASSERT_NE(sensor, nullptr);
    }

    TTarbasicProgram &part() { return program->TarbasicProgram; }

    // A file that cannot be opened reads as an empty string and so fails the comparison with the
    // expected text. Opening without the Text flag keeps the CR LF line ends as they are on disk.
    QString read(const QString &path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }

    TSensor *sensor = nullptr;
};

TEST_F(TarbasicFile, DeclarationsAndUnitsFollowTheAttributes)
{
    sensor->Attributes.Add(
        std::make_unique<TVariableAttribute>("V", "Air", "AirTemp", "@Deg C", QString(), 0));
    // Disabled, this variable must give neither a Public nor a Units line in the first round.
    sensor->Attributes
        .Add(std::make_unique<TVariableAttribute>("W", "Wind", "Wind", "m/s", QString(), 0))
        ->SetEnabled(false);
    // The list takes the attribute over and Add hands back a plain pointer, valid as long as the
    // attribute stays in the list. The size 3 returns below as "Public T(3)".
    auto *array = static_cast<TArrayAttribute *>(sensor->Attributes.Add(
        std::make_unique<TArrayAttribute>("Arr", "Temps", "T", "mV", QString(), 3, 0)));
    // The units "@F" are expected without their @, as "Units Outer=F". The alias Inner has empty
    // units and gets no Units line.
    array->AddAlias(
        std::make_unique<TAliasAttribute>(array, "A1", 1, "First", "Outer", "@F", "", 0));
    array->AddAlias(
        std::make_unique<TAliasAttribute>(array, "A2", 2, "Second", "Inner", "", "", 0));
    // A scratch location is declared with Dim, ahead of the Public lines.
    program->InLocs().SetScratch(program->InLocs().RequestInLoc("Work"));
    part().UpdateAliases();
    part().BuildDeclarations();
    EXPECT_EQ(part().MeasurementLabels, QStringList({"Dim Work", "Public AirTemp", "Public T(3)"}));
    // Element 3 has no alias: the array's own units are declared beside the aliases'.
    EXPECT_EQ(
        part().UnitsLines, QStringList({"", "Units AirTemp=Deg C", "Units T=mV", "Units Outer=F"}));

    // With every element aliased only the aliases carry units; a disabled variable comes back.
    array->AddAlias(
        std::make_unique<TAliasAttribute>(array, "A3", 3, "Third", "Deep", "mV", "", 0));
    sensor->Attributes.GetItem(1)->SetEnabled(true);
    // Clear leaves UnitsLines as they are, as the next test shows. The single blank line expected
    // at their start therefore also proves that the rebuild replaces the earlier units and does
    // not append to them.
    part().Clear();
    part().UpdateAliases();
    part().BuildDeclarations();
    EXPECT_EQ(part().MeasurementLabels,
        QStringList({"Dim Work", "Public AirTemp", "Public Wind", "Public T(3)"}));
    EXPECT_EQ(part().UnitsLines,
        QStringList(
            {"", "Units AirTemp=Deg C", "Units Wind=m/s", "Units Outer=F", "Units Deep=mV"}));
}

TEST_F(TarbasicFile, WrittenFromTheBuiltListsInOrder)
{
    datalogger->DisplayName = "QL95X Modular";
    if (datalogger->Flags.empty())
        datalogger->AddFlag();
    datalogger->Flags.front()->SetUsed(true);
    part().MeasurementLabels = QStringList {"Dim Work", "Public T(3)"};
    // The part from the comma on must not reach the file: "Alias T(1)=Outer,F" is written as
    // "Alias T(1)=Outer".
    part().AliasLines = QStringList {"", "Alias T(1)=Outer,F"};
    part().UnitsLines = QStringList {"", "Units Outer=F"};
    // The second table starts in lower case and must still be set off from the first by a blank
    // line, which this list does not hold.
    part().OutputInstructions = QStringList {"DataTable(Hourly,1,-1)", "  Average(1,T,FP2,0)",
        "EndTable", "datatable(Daily,1,-1)", "EndTable"};
    part().TableSectionStrings = QStringList {"DataInterval(0,60,Min,10)\n"};
    // An entry that ends in = is a user's expression: "t = a + b=" is written under its own
    // heading, indented by two tabs and without the closing =.
    part().MeasurementInstructions = QStringList {"", "'Main Program", "BeginProg",
        "\tScan(1,Sec,0,0)", "t = a + b=", "\t\tCallTable(Hourly)", "\tNextScan", "EndProg"};
    part().SetFileName(dir.file("Prog.CR1"));
    ASSERT_EQ(part().WriteFile(), 0);
    const QStringList expected {"'QL95X Modular", "'Created by Brisklet for Orvane (2.6)", "",
        "'Declare Variables and Units", "Dim Work", "Public T(3)",
        QStringLiteral("Public Flag(%1) as boolean").arg(datalogger->Flags.size()), "",
        "Alias T(1)=Outer", "", "Units Outer=F", "", "'Define Data Tables",
        "DataTable(Hourly,1,-1)", "  Average(1,T,FP2,0)", "EndTable", "", "datatable(Daily,1,-1)",
        "EndTable", "", "DataInterval(0,60,Min,10)", "", "'Main Program", "BeginProg",
        "\tScan(1,Sec,0,0)", "\t\t'User Entered Calculation", "\t\tt = a + b",
        "\t\tCallTable(Hourly)", "\tNextScan", "EndProg"};
    // The whole text is compared, so the order of the sections, the blank lines and the CR LF
    // after the last line all count.
    EXPECT_EQ(read(part().FileName()), expected.join("\r\n") + "\r\n");

    part().Clear();
    for (const QStringList *list : {&part().MeasurementLabels, &part().OutputInstructions,
             &part().TableSectionStrings, &part().MeasurementInstructions, &part().TableCalls,
             &part().TablePltToMain, &part().TablePltToMainBeforeScan})
        EXPECT_TRUE(list->isEmpty());
    // Unlike the lists above, the alias and units lines survive Clear with both of their entries.
    EXPECT_EQ(part().AliasLines.size(), 2);
    EXPECT_EQ(part().UnitsLines.size(), 2);
}

TEST_F(TarbasicFile, AFileThatCannotBeWrittenIsReported)
{
    // WriteFile does not create missing folders. It returns -1 and shows one message.
    part().SetFileName(dir.file("no/such/folder/Prog.TMP"));
    EXPECT_EQ(part().WriteFile(), -1);
    ASSERT_EQ(window.messages.size(), 1);
    EXPECT_TRUE(window.messages[0].contains("(Error:  ")) << window.messages[0].toStdString();
}
