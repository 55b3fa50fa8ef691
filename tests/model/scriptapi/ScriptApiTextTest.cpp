// Program text, Tarbasic tables, default outputs and output labels from the scripts.
#include "model/scriptapi/ScriptApiText.h"
#include "model/measurements/EditableAttribute.h"
#include "tests/model/ScriptApiFixture.h"

// Runs short script bodies through the script API and checks what they leave in the open program:
// instruction lines, Tarbasic lists and tables, header lines, output labels and queued outputs.
// The fixture's run, allocate and runOutput return the status of a run, while AutoOutput is tested
// through Kzscript::AddSensor. The two routines from testRoutines let a script give its sensor a
// result and break off with an exception. The program's lists and the session's Duplicating flag
// outlast a run, so the tests clear them between steps.
class ScriptApiText : public ScriptApiFixture
{
protected:
    std::vector<TKzHyperTerp::TRoutine> testRoutines() const override
    {
        // A result with its input location, as the memory routines make one.
        return {{"procedure TakeResult(handle:string;name:string);",
                    [](interp::TBasicParser &, interp::TProcParms &parms) {
                        // Parameters count from 1: the handle comes first, then the name of the
                        // input location. The attribute goes to the interpreter's current sensor,
                        // so the script must be running for a sensor.
                        TKzSession::Instance().Interpreter().CurrentSensor->Attributes.Add(
                            std::make_unique<TVariableAttribute>(text(parms, 1), QString(),
                                text(parms, 2), QString(), QString(), 0));
                    }},
            {"procedure Raise;", [](interp::TBasicParser &, interp::TProcParms &) {
                 throw EVmrException(QStringLiteral("broken"));
             }}};
    }

    TTarbasicProgram &part() { return program->TarbasicProgram; }
    QString failure() const { return session->ScriptApi.Message; }
};

TEST_F(ScriptApiText, InstructionLinesCarryTheirOwnersInCodeProceduresOnly)
{
    // A line's owner prefix is built from ids: device 3, then the sensor id that follows 6, which
    // is 7, then the output id, empty for a sensor's own procedure. The three pieces of text are
    // joined behind the ~ as P30,1,5.
    datalogger->DeviceID = 3;
    datalogger->NextSensorID = 6;
    const QStringList line {"Emit('P30,')", "Emit('1,')", "Emitln('5')"};
    EXPECT_EQ(run("GenerateDLDCode", line), 0);
    EXPECT_EQ(program->Instructions, QStringList {"3\\7\\\\~P30,1,5"});

    program->Instructions.clear();
    EXPECT_EQ(run("cleanup", line), 0);
    EXPECT_EQ(run("allocate", line), 0);
    // The list is not cleared between the two runs, so one entry means that just one of them wrote
    // a line.
    ASSERT_EQ(program->Instructions.size(), 1);
    EXPECT_EQ(program->Instructions.first(), "3\\8\\\\~P30,1,5");

    // An output's line names the output too; a run starts with no pending text.
    program->Instructions.clear();
    program->PendingText = QStringLiteral("left over");
    EXPECT_EQ(runOutput("GenerateDLDCode", {"Emitln('Average(' + GetFSLabels + ')')"}), 0);
    // The output's id now fills the third field of the prefix. GetFSLabels gives empty text for an
    // output without labels, hence the bare Average().
    EXPECT_EQ(program->Instructions,
        QStringList {QStringLiteral("3\\9\\%1\\~Average()").arg(output->OutputID)});

    program->Instructions.clear();
    session->KeyWords.Duplicating = true;
    EXPECT_EQ(run("GenerateDLDCode", line), 0);
    EXPECT_TRUE(program->Instructions.isEmpty());
}

TEST_F(ScriptApiText, TarbasicListsFollowTheLineRule)
{
    const struct
    {
        const char *suffix;
        QStringList TTarbasicProgram::*list;
        // Whether a run of allocate may write to the list as well, not just GenerateDLDCode.
        bool inAllocate;
    } cases[] = {
        {"Main", &TTarbasicProgram::TablePltToMain, false},
        {"MainBeforeScan", &TTarbasicProgram::TablePltToMainBeforeScan, false},
        {"InTableSection", &TTarbasicProgram::TableSectionStrings, true},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.suffix);
        const QString piece = QStringLiteral("Emit%1('%2')");
        const QString ended = QStringLiteral("Emitln%1('%2')");
        const QStringList lines {piece.arg(test.suffix, "a"), piece.arg(test.suffix, "b"),
            ended.arg(test.suffix, "c"), piece.arg(test.suffix, "d")};
        EXPECT_EQ(run("GenerateDLDCode", lines), 0);
        // Emit extends the last entry while that has no line feed; Emitln adds one and so closes
        // the entry. Thus a, b and c become the single entry abc with its line feed, and d opens a
        // second one.
        EXPECT_EQ(part().*test.list, (QStringList {"abc\n", "d"}));

        (part().*test.list).clear();
        EXPECT_EQ(run("allocate", lines), 0);
        EXPECT_EQ((part().*test.list).size(), test.inAllocate ? 2 : 0);

        (part().*test.list).clear();
        session->KeyWords.Duplicating = true;
        EXPECT_EQ(run("GenerateDLDCode", lines), 0);
        EXPECT_TRUE((part().*test.list).isEmpty());
        session->KeyWords.Duplicating = false;
    }
}

TEST_F(ScriptApiText, ALineTooLongForTheProgramFailsTheRunInsteadOfBeingCut)
{
    // One half fits on a line; two make 260 characters and pass the limit of 255.
    const QString half = QStringLiteral("'%1'").arg(QString(130, QLatin1Char('x')));
    const QString expected
        = QStringLiteral("A program line made by the procedure GENERATEDLDCODE of %1 is longer "
                         "than 255 characters.")
              .arg(programFolder() + QLatin1String("API.KZS"));
    const struct
    {
        const char *name;
        QStringList lines;
    } cases[] = {
        {"instruction", {"Emit(" + half + ")", "Emitln(" + half + ")", "Emitln('never')"}},
        {"Tarbasic line", {"EmitMain(" + half + ")", "EmitMain(" + half + ")", "Emitln('never')"}},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        window.messages.clear();
        EXPECT_EQ(run("GenerateDLDCode", test.lines), kzPlugin::programLineTooLong);
        EXPECT_EQ(window.messages, QStringList {expected});
        // The closing Emitln would have made an instruction line, so an empty list shows that the
        // script ended at the call that failed.
        EXPECT_TRUE(program->Instructions.isEmpty());
    }
    // The piece taken before the failure stays in the list as it was, neither cut nor rolled back.
    EXPECT_EQ(part().TablePltToMain.first().size(), 130);
    // A line of the limit's length, its line feed counted, still fits.
    part().TablePltToMain.clear();
    EXPECT_TRUE(kzPlugin::AppendMainText(QString(254, QLatin1Char('y')) + QLatin1Char('\n')));
    EXPECT_FALSE(kzPlugin::AppendMainBeforeScanText(QString(256, QLatin1Char('y'))));
}

TEST_F(ScriptApiText, DataTablesAndIntervalsOnTarbasicDataloggersOnly)
{
    const QStringList lines {"DataTable('Hourly', 1, 500)", "DataInterval(0, 60, 'Min', 10)"};
    // On this datalogger the two routines do nothing, yet the run still counts as a success.
    EXPECT_EQ(allocate(lines), 0);
    EXPECT_TRUE(part().DataTables.empty());
    EXPECT_TRUE(part().DataIntervals.empty());

    openProgram(QStringLiteral("QL95X.DLF"));
    EXPECT_EQ(allocate(lines), 0);
    ASSERT_EQ(part().DataTables.size(), 1u);
    EXPECT_EQ(part().DataTables[0]->TableName, "Hourly");
    EXPECT_EQ(part().DataTables[0]->TableTrigger, 1);
    EXPECT_EQ(part().DataTables[0]->TableSize, 500);
    ASSERT_EQ(part().DataIntervals.size(), 1u);
    const TTarbasicDataInterval &interval = *part().DataIntervals[0];
    EXPECT_EQ(interval.TimeToInt, 0);
    EXPECT_EQ(interval.Interval, 60);
    EXPECT_EQ(interval.Units, "Min");
    EXPECT_EQ(interval.Lapses, 10);
}

TEST_F(ScriptApiText, CountersHeaderLinesAndOutputLabels)
{
    // UpdateIntermediateStorage adds its argument to a counter of 16 bits without sign and returns
    // the new value: 0 - 1 wraps to 65535, and 65535 + 3 = 65538 wraps to 2. In a sensor's script
    // there is no output to take labels from, so GetFSLabels gives empty text.
    EXPECT_EQ(allocate({"VAR N : INTEGER ENDVAR", "N := UpdateIntermediateStorage(-1)",
                  "addHeaderText(intToStr(N))", "N := UpdateIntermediateStorage(3)",
                  "addHeaderText(intToStr(N))", "addHeaderText(GetFSLabels)"}),
        0);
    EXPECT_EQ(program->HeaderLines, (QStringList {"65535", "2", ""}));
    EXPECT_EQ(program->IntermediateStorage, 2);

    program->HeaderLines.clear();
    // The labels are joined with commas in the order they were committed. FSLabelChanged is false
    // here, so its header line must not appear.
    EXPECT_EQ(runOutput("GenerateFSLabels",
                  {"CommitOutputLabel('A')", "CommitOutputLabel('B')", "CommitOutputLabel('C')",
                      "addHeaderText(GetFSLabels)", "IF FSLabelChanged THEN",
                      "addHeaderText('changed')", "ENDIF"}),
        0);
    EXPECT_EQ(output->OutputLabels, (QStringList {"A", "B", "C"}));
    EXPECT_EQ(program->HeaderLines, QStringList {"A,B,C"});
}

TEST_F(ScriptApiText, AutoOutputQueuesTheOutputOfAResultOfTheSensor)
{
    scriptFile(QStringLiteral("AVGT.OUT"), {"PROCEDURE allocate", "ENDPROC"},
        QStringLiteral("OutputFile"));
    // Rewrites AUTO.KZS around the given lines and adds it as a further sensor. Header lines and
    // messages are cleared first, so the "went on" line tells whether this very run got past the
    // tested calls. The result is null when the sensor was not added.
    const auto add = [this](const QStringList &lines) {
        scriptFile(QStringLiteral("AUTO.KZS"),
            QStringList {"PROCEDURE allocate", "TakeResult('Result', 'Temp')"} + lines
                + QStringList {"addHeaderText('went on')", "ENDPROC"});
        program->HeaderLines.clear();
        window.messages.clear();
        return Kzscript::AddSensor(*datalogger, QStringLiteral("AUTO.KZS"));
    };

    TSensor *added = add({"AutoOutput('Temp', 'AVGT')"});
    ASSERT_NE(added, nullptr);
    ASSERT_EQ(added->Outputs.size(), 1u);
    EXPECT_EQ(added->Outputs[0]->Measurement, "Temp");
    // The output is tied to the attribute by the name of its input location, not by its handle:
    // Temp leads to the attribute Result.
    EXPECT_EQ(added->Outputs[0]->ParentAttribute(), added->Attributes.FindByHandle("Result"));
    EXPECT_TRUE(added->Outputs[0]->Automatic);
    EXPECT_EQ(session->KeyWords.GetSource(), "Temp");

    // A location that is no result of this sensor: nothing queued, and the script goes on.
    program->InLocs().GetOrAdd(QStringLiteral("Other"));
    added = add({"AutoOutput('Other', 'AVGT')"});
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(added->Outputs.empty());
    EXPECT_EQ(program->HeaderLines, QStringList {"went on"});
    // A repetition copy keeps the first sensor's outputs: it asks for none, whatever it names.
    session->KeyWords.Duplicating = true;
    added = add({"AutoOutput('Nowhere', 'NOSUCH')"});
    session->KeyWords.Duplicating = false;
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(added->Outputs.empty());
    EXPECT_EQ(program->HeaderLines, QStringList {"went on"});
    // The -1 it leaves is no success of a run that breaks off later.
    EXPECT_EQ(add({"AutoOutput('Other', 'AVGT')", "Raise"}), nullptr);
    EXPECT_EQ(session->ScriptApi.Status, -2);

    const struct
    {
        const char *line;
        QString message;
    } failures[] = {
        {"AutoOutput('Temp', 'NOSUCH')", kzmsg::LoadMessage(76) + "NOSUCH"},
        {"AutoOutput('Nowhere', 'AVGT')", kzmsg::LoadMessage(75) + "Nowhere"},
    };
    for (const auto &test : failures) {
        SCOPED_TRACE(test.line);
        // Counted before the run: looking for an unknown name must not create that location, and a
        // failed run must leave none behind.
        const size_t locations = program->InLocs().Entries().size();
        EXPECT_EQ(add({test.line}), nullptr);
        EXPECT_EQ(window.messages, QStringList {test.message});
        EXPECT_EQ(program->InLocs().Entries().size(), locations);
        EXPECT_TRUE(program->HeaderLines.isEmpty());
    }
}

TEST_F(ScriptApiText, TheShippedTableTemplateDeclaresItsTable)
{
    openProgram(QStringLiteral("QL95X.DLF"));
    for (const char *file : {"default.plt", "table.plt"}) {
        QFile::copy(qEnvironmentVariable("ORVANE_BIN_DIR") + QLatin1Char('/') + QLatin1String(file),
            programFolder() + QLatin1String(file));
    }
    // Comes before AddOutputTable so that there is a default output sensor, whose one output is
    // checked below.
    ASSERT_NE(Kzscript::AddSensor(*datalogger, QStringLiteral("default.plt")), nullptr);
    program->AddOutputTable(
        0, QStringLiteral("Hourly"), QStringLiteral("60"), QStringLiteral("Min"));
    EXPECT_TRUE(window.messages.isEmpty()) << window.messages.join('\n').toStdString();
    ASSERT_EQ(part().DataTables.size(), 1u);
    ASSERT_EQ(part().DataIntervals.size(), 1u);
    EXPECT_EQ(Kzmain::DefaultOutputSensor()->Outputs.size(), 1u);
    EXPECT_EQ(part().DataIntervals[0]->Interval, 60);
    EXPECT_EQ(program->StorageRates, QStringList {"60"});
}
