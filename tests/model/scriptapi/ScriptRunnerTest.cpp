// Running a definition file's procedure: run states, what is committed or rolled back, messages,
// the lines the interpreter sees, the time limit, and adding sensors and queued outputs.
#include "model/devices/KzInLocCollection.h"
#include "model/measurements/ArrayAttribute.h"
#include "tests/model/ScriptFixture.h"

// Writes definition files into the program's folder, runs their procedures for a sensor or output,
// and checks what is kept and what is given back. RunMeasurementScript is called directly for run
// states and messages; AddSensor, AddOutput, AddRepetition and RefreshOutputs are tested as the
// callers that start such runs. Input locations serve as the main trace: refs() counts the
// references of a location and gives -1 when it does not exist. Session and program carry state
// from run to run, so tests open the program anew, delete a location or put a flag back where that
// would disturb the next case.
class ScriptRunner : public ScriptFixture
{
protected:
    // A sensor of the file, as AddSensor makes it, with the datalogger's next id.
    std::unique_ptr<TSensor> sensorOf(const QString &file)
    {
        return std::make_unique<TSensor>(file, ++datalogger->NextSensorID);
    }
    QString path(const char *file) const { return programFolder() + QLatin1String(file); }
};

TEST_F(ScriptRunner, RunStatesCommitOrRollBackAndShowTheirMessage)
{
    const QString badFile = QStringLiteral("Bad sensor or output file: ");
    const struct
    {
        const char *name;
        QStringList allocate;
        int state;
        // "@bad" and "@81" stand for texts that are put together while the test runs, from the
        // program's folder or the message table; the loop fills them in. A null pointer means that
        // no message may appear.
        const char *message;
    } cases[] = {
        {"ran", {"TakeLoc('Old')", "TakeLoc('Fresh')"}, 0, nullptr},
        {"routine status", {"TakeLoc('Old')", "TakeLoc('Fresh')", "SetStatus(1, 'No room')"}, 1,
            "No room"},
        {"routine status, override shown",
            {"TakeLoc('Fresh')", "SetStatus(9, 'Bad name')", "Override('Rename it')"}, 9,
            "Rename it"},
        {"status -1 counts as success", {"TakeLoc('Fresh')", "SetStatus(-1, '')"}, -1, nullptr},
        {"raised error", {"TakeLoc('Old')", "TakeLoc('Fresh')", "Fail"}, -2, "@bad"},
        {"stop", {"TakeLoc('Old')", "TakeLoc('Fresh')", "Halt", "TakeLoc('Never')"}, 18, "@81"},
        {"compile error", {"TakeLoc('Fresh')", "IF THEN"}, 5, "@bad"},
        // A stray routine end fails the compile: the script that did not load never runs, so
        // neither the status it would clear nor its override counts.
        {"compile error in a script that would clear the status",
            {"TakeLoc('Fresh')", "SetStatus(0, '')", "Override('It ran')", "ENDPROC"}, 5, "@bad"},
        {"interpreter error, status cleared after it",
            {"TakeLoc('Old')", "TakeLoc('Fresh')", "Report('broken')", "SetStatus(0, '')"}, 5,
            "@bad"},
        // The interpreter would keep 255 characters of it: the script does not run at all.
        {"line too long",
            {"TakeLoc('Fresh')", "Override('" + QString(244, QLatin1Char('x')) + "')"}, 5,
            "Line 10 of RUN.KZS has 256 characters; a script line holds at most 255. Split it "
            "into shorter lines."},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        // Old exists with one reference before the run, so a rollback can be told from a commit: 1
        // after a failure, 2 after a success that took it.
        program->InLocs().Insert(1, QStringLiteral("Old"));
        program->InLocs().AddRef(1);
        window.messages.clear();
        scriptFile(QStringLiteral("RUN.KZS"),
            QStringList {"PROCEDURE allocate"} + test.allocate + QStringList {"ENDPROC"});
        auto sensor = sensorOf(QStringLiteral("RUN.KZS"));
        // The last argument has the message shown; with false it is stored in the session but not
        // displayed.
        const int state
            = Kzscript::RunMeasurementScript("allocate", datalogger.get(), *sensor, true);
        EXPECT_EQ(state, test.state);
        EXPECT_EQ(session->ScriptApi.Status, test.state);
        const bool failed = test.state != 0 && test.state != -1;
        // The row with status -1 does not take Old, so the count stays at 1 there although the run
        // is committed.
        EXPECT_EQ(refs("Old"), failed || test.state == -1 ? 1 : 2);
        EXPECT_EQ(refs("Fresh"), failed ? -1 : 1);
        EXPECT_EQ(refs("Never"), -1);
        QString expected = QLatin1String(test.message);
        if (expected == QLatin1String("@bad"))
            expected = badFile + path("RUN.KZS");
        else if (expected == QLatin1String("@81"))
            expected = kzmsg::LoadMessage(81);
        EXPECT_EQ(window.messages, test.message ? QStringList {expected} : QStringList {});
        // The override text serves a single message; left standing, it would replace that of the
        // next failed run.
        EXPECT_TRUE(session->ScriptApi.OverrideMessage.isEmpty());
        EXPECT_EQ(session->Interpreter().CurrentSensor, nullptr);
        EXPECT_TRUE(session->Interpreter().CurrentProcedure.isEmpty());
        EXPECT_TRUE(program->InLocs().Entries().empty()
            || !(program->InLocs().Find(1)->Flags & TInloc::New));
        // A committed Fresh would spoil the counts of the next case, which therefore gets a new
        // program.
        openProgram(QStringLiteral("QL7X.DLF"));
    }
}

TEST_F(ScriptRunner, NothingRunsWithoutDataloggerOrProcedure)
{
    scriptFile(QStringLiteral("NOPROC.KZS"), {"PROCEDURE other", "TakeLoc('Fresh')", "ENDPROC"});
    auto sensor = sensorOf(QStringLiteral("NOPROC.KZS"));
    // Without a datalogger the run ends before the file is read, as no status text appears. With
    // one, the file is read, the status text is set and cleared again, and the missing procedure
    // gives the same -1 without a message.
    EXPECT_EQ(Kzscript::RunMeasurementScript("allocate", nullptr, *sensor, true), -1);
    EXPECT_TRUE(window.statuses.isEmpty());
    EXPECT_EQ(Kzscript::RunMeasurementScript("allocate", datalogger.get(), *sensor, true), -1);
    EXPECT_EQ(refs("Fresh"), -1);
    EXPECT_EQ(window.statuses, QStringList({"Reading:  NOPROC.KZS", ""}));
    EXPECT_TRUE(window.messages.isEmpty());
}

TEST_F(ScriptRunner, MissingFileFailsWithItsKindAndIsListed)
{
    const struct
    {
        // The extension decides the wording: KZS for sensors, OUT for outputs, and a neutral text
        // for plt.
        const char *file;
        const char *text;
    } cases[] = {
        {"GONE.KZS", "Sensor File not found:  "},
        {"GONE.OUT", "Output File not found:  "},
        {"GONE.plt", "File not found:  "},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.file);
        TSensor sensor(QLatin1String(test.file), 1);
        const int state
            = Kzscript::RunMeasurementScript("allocate", datalogger.get(), sensor, false);
        EXPECT_EQ(state, 6);
        const QString expected = QLatin1String(test.text) + path(test.file);
        EXPECT_EQ(session->ScriptApi.Message, expected);
        EXPECT_EQ(session->MissingFiles.last(), expected);
    }
    // The direct runs were told not to show messages, so the text went just to the session and its
    // list of missing files. AddSensor does show it.
    EXPECT_TRUE(window.messages.isEmpty());
    EXPECT_EQ(Kzscript::AddSensor(*datalogger, QStringLiteral("GONE.KZS")), nullptr);
    EXPECT_EQ(window.messages, QStringList {"Sensor File not found:  " + path("GONE.KZS")});
    EXPECT_TRUE(datalogger->Sensors.empty());
}

TEST_F(ScriptRunner, ErrorTextsNameTheFileLineInDebugMode)
{
    // The debug switch is handed over when a session begins, so the old session has to go before
    // one with the switch is made.
    end();
    session.reset();
    begin({QStringLiteral("/debug")});
    // Line 7 is "EndComments"; the indented comment and the blank line keep their places.
    scriptFile(QStringLiteral("LINES.KZS"),
        {"PROCEDURE allocate", "   ; a comment IF THEN", "", "Fail", "ENDPROC"});
    auto sensor = sensorOf(QStringLiteral("LINES.KZS"));
    EXPECT_EQ(Kzscript::RunMeasurementScript("allocate", datalogger.get(), *sensor, false), -2);
    const QString message = session->ScriptApi.Message;
    EXPECT_TRUE(message.startsWith(
        "Sensor or Output File Error \r\nline number: 11 (" + path("LINES.KZS") + ")\r\n"))
        << message.toStdString();
    EXPECT_EQ(Kzscript::FormatScriptError("F.KZS", 3, QString(300, 'x')).size(), 255);
    end();
    session.reset();
    begin();
    EXPECT_EQ(Kzscript::FormatScriptError("F.KZS", 3, "x"), "Bad sensor or output file: F.KZS");
}

TEST_F(ScriptRunner, RepetitionsLeaveOutTheDisabledStretch)
{
    scriptFile(QStringLiteral("REPS.KZS"),
        {"PROCEDURE allocate", "TakeLoc('Each')", "  RepsDisable", "TakeLoc('FirstOnly')",
            "repsenable", "ENDPROC"});
    const struct
    {
        const char *name;
        // Flag of the session, set while copies are made; the next field is the flag of the sensor
        // itself. Either one is enough to skip the lines between RepsDisable and RepsEnable, words
        // that may be indented and written in another letter case.
        bool duplicating;
        bool duplicate;
        bool firstOnly;
    } cases[] = {
        {"first", false, false, true},
        {"while duplicating", true, false, false},
        {"a duplicate sensor", false, true, false},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        auto sensor = sensorOf(QStringLiteral("REPS.KZS"));
        sensor->Duplicate = test.duplicate;
        session->KeyWords.Duplicating = test.duplicating;
        EXPECT_EQ(Kzscript::RunMeasurementScript("allocate", datalogger.get(), *sensor, true), 0);
        session->KeyWords.Duplicating = false;
        EXPECT_EQ(refs("FirstOnly"), test.firstOnly ? 1 : -1);
        // The next case must find FirstOnly absent, or the reference taken by the first case would
        // count in it.
        program->InLocs().Delete(program->InLocs().NumberOf("FirstOnly"));
    }
    EXPECT_EQ(refs("Each"), 3);
}

TEST_F(ScriptRunner, AllocateDropsDocumentationWrittenOutsideIt)
{
    scriptFile(QStringLiteral("DOC.KZS"),
        {"PROCEDURE allocate", "AddAttr('Kept', 19)", "ENDPROC", "PROCEDURE UserChange",
            "AddAttr('Outside', 18)", "ENDPROC"});
    auto sensor = sensorOf(QStringLiteral("DOC.KZS"));
    ASSERT_EQ(Kzscript::RunMeasurementScript("allocate", datalogger.get(), *sensor, true), 0);
    ASSERT_EQ(Kzscript::RunMeasurementScript("UserChange", datalogger.get(), *sensor, true), 0);
    EXPECT_TRUE(sensor->HasTypeTag(18));
    ASSERT_EQ(Kzscript::RunMeasurementScript("allocate", datalogger.get(), *sensor, true), 0);
    EXPECT_FALSE(sensor->HasTypeTag(18));
    // The number of attributes goes 1, 2, 2: Kept from the first allocate, then Outside from
    // UserChange, then the second allocate drops Outside and adds Kept once more.
    EXPECT_EQ(sensor->Attributes.Count(), 2);
}

TEST_F(ScriptRunner, AScriptThatNeverEndsIsStoppedAndRolledBack)
{
    session->ScriptTimeLimit = std::chrono::milliseconds(200);
    scriptFile(QStringLiteral("LOOP.KZS"),
        {"PROCEDURE allocate", "WHILE 1 < 2", "TakeLoc('Fresh')", "ENDWHILE", "ENDPROC"});
    TSensor *added = Kzscript::AddSensor(*datalogger, QStringLiteral("LOOP.KZS"));
    EXPECT_EQ(added, nullptr);
    EXPECT_EQ(session->ScriptApi.Status, Kzscript::TimedOut);
    // The loop took Fresh over and over until it was stopped; the rollback removes the location
    // whatever its count.
    EXPECT_EQ(refs("Fresh"), -1);
    ASSERT_EQ(window.messages.size(), 1);
    EXPECT_TRUE(window.messages[0].contains("did not end within 0.2 seconds"))
        << window.messages[0].toStdString();
    // The next run is not stopped by what stopped this one.
    scriptFile(QStringLiteral("QUICK.KZS"), {"PROCEDURE allocate", "TakeLoc('Next')", "ENDPROC"});
    EXPECT_NE(Kzscript::AddSensor(*datalogger, QStringLiteral("QUICK.KZS")), nullptr);
    EXPECT_EQ(refs("Next"), 1);
}

TEST_F(ScriptRunner, FailedSensorGivesBackLocationsTerminalsAndFlags)
{
    scriptFile(QStringLiteral("GOOD.KZS"),
        {"PROCEDURE allocate", "TakeLoc('Shared')", "Wire('PULSE')", "TakeFlag", "ENDPROC"});
    scriptFile(QStringLiteral("BAD.KZS"),
        {"PROCEDURE allocate", "TakeLoc('Shared')", "TakeLoc('Own')", "Wire('SE')", "TakeFlag",
            "SetStatus(1, 'No room')", "ENDPROC"});
    TSensor *good = Kzscript::AddSensor(*datalogger, QStringLiteral("GOOD.KZS"));
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->SensorID, 1);
    EXPECT_EQ(good->Device, datalogger.get());
    EXPECT_EQ(Kzscript::AddSensor(*datalogger, QStringLiteral("BAD.KZS")), nullptr);
    // BAD.KZS used the id 2 and does not give it back, so the id of a failed sensor is not handed
    // out again. The check of the SE channels below looks for 2 as the trace of a terminal left
    // behind.
    EXPECT_EQ(datalogger->NextSensorID, 2);
    ASSERT_EQ(datalogger->Sensors.size(), 1u);
    EXPECT_EQ(refs("Shared"), 1);
    EXPECT_EQ(refs("Own"), -1);
    int usedFlags = 0;
    for (const auto &flag : datalogger->Flags)
        usedFlags += flag->Used() ? 1 : 0;
    EXPECT_EQ(usedFlags, 1);
    const int se = datalogger->FindChannelIndex("SE");
    for (const TChannelAttribute &channel : datalogger->Channels[se].ChannelAttributes)
        EXPECT_NE(channel.SensorID, 2);
    for (const TConnector &terminal : datalogger->Connectors) {
        for (const TConnectorAttribute &use : terminal.ConnectorAttributes)
            EXPECT_EQ(use.SensorID, 1);
    }
}

TEST_F(ScriptRunner, QueuedOutputsTakenAtTheStartUpToTheFirstFailure)
{
    // A.OUT queues itself while it allocates. The entries to work through are fixed before the
    // outputs are added, so these late ones are left out; otherwise the sensor would gain outputs
    // without end.
    scriptFile(QStringLiteral("A.OUT"),
        {"PROCEDURE allocate", "Queue('A.OUT')", "ENDPROC", "PROCEDURE GenerateFSLabels",
            "Label('A_lbl')", "ENDPROC"},
        QStringLiteral("OutputFile"));
    scriptFile(QStringLiteral("F.OUT"), {"PROCEDURE allocate", "SetStatus(13, 'no')", "ENDPROC"},
        QStringLiteral("OutputFile"));
    const struct
    {
        const char *name;
        QStringList queued;
        // In the second row the first A.OUT is kept, F.OUT fails and the third entry is not tried,
        // which leaves 1. The sensor itself stays added.
        int added;
    } cases[] = {
        {"all allocate", {"Queue('A.OUT')", "Queue('A.OUT')"}, 2},
        {"stops at the failure", {"Queue('A.OUT')", "Queue('F.OUT')", "Queue('A.OUT')"}, 1},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        scriptFile(QStringLiteral("Q.KZS"),
            QStringList {"PROCEDURE allocate"} + test.queued + QStringList {"ENDPROC"});
        TSensor *sensor = Kzscript::AddSensor(*datalogger, QStringLiteral("Q.KZS"));
        ASSERT_NE(sensor, nullptr);
        ASSERT_EQ(int(sensor->Outputs.size()), test.added);
        for (const auto &output : sensor->Outputs) {
            EXPECT_TRUE(output->Automatic);
            EXPECT_FALSE(output->IsDefaultOutput);
            EXPECT_EQ(output->ParentSensor(), sensor);
            // The labels come from GenerateFSLabels, which is run for a queued output in addition
            // to its allocate.
            EXPECT_EQ(output->OutputLabels, QStringList {"A_lbl"});
        }
        EXPECT_EQ(session->OutputQueue, nullptr);
    }
    scriptFile(QStringLiteral("default.plt"), {"PROCEDURE allocate", "Queue('A.OUT')", "ENDPROC"});
    // Outputs queued by default.plt become default outputs that cannot be edited; those of Q.KZS
    // above are no default outputs.
    TSensor *entry = Kzscript::AddSensor(*datalogger, QStringLiteral("default.plt"));
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->Outputs.size(), 1u);
    EXPECT_TRUE(entry->Outputs[0]->IsDefaultOutput);
    EXPECT_FALSE(entry->Outputs[0]->CanEdit);
}

TEST_F(ScriptRunner, AddOutputKeepsOnlyAnAllocatedOutput)
{
    scriptFile(QStringLiteral("S.KZS"), {"PROCEDURE allocate", "ENDPROC"});
    scriptFile(QStringLiteral("A.OUT"), {"PROCEDURE allocate", "ENDPROC"}, "OutputFile");
    scriptFile(QStringLiteral("F.OUT"), {"PROCEDURE allocate", "TakeLoc('X')", "Fail", "ENDPROC"},
        "OutputFile");
    TSensor *sensor = Kzscript::AddSensor(*datalogger, QStringLiteral("S.KZS"));
    ASSERT_NE(sensor, nullptr);
    // The output is handed over by unique_ptr. The returned pointer is null when its allocate
    // failed or its file is missing, and the sensor then does not list it.
    EXPECT_NE(Kzscript::AddOutput(*sensor, std::make_unique<TOutput>("A.OUT", sensor, nullptr, 0)),
        nullptr);
    EXPECT_EQ(Kzscript::AddOutput(*sensor, std::make_unique<TOutput>("F.OUT", sensor, nullptr, 0)),
        nullptr);
    EXPECT_EQ(Kzscript::AddOutput(*sensor, std::make_unique<TOutput>("NO.OUT", sensor, nullptr, 0)),
        nullptr);
    EXPECT_EQ(sensor->Outputs.size(), 1u);
    EXPECT_EQ(refs("X"), -1);
    EXPECT_EQ(window.messages.last(), "Output File not found:  " + path("NO.OUT"));
}

TEST_F(ScriptRunner, RepetitionsAreAddedAsDuplicatesOfTheirSensor)
{
    scriptFile(QStringLiteral("REP.KZS"),
        {"PROCEDURE allocate", "TakeLoc('Each')", "RepsDisable", "TakeLoc('Excite')", "RepsEnable",
            "ENDPROC"});
    TSensor *first = Kzscript::AddSensor(*datalogger, QStringLiteral("REP.KZS"));
    ASSERT_NE(first, nullptr);
    first->Reps = 3;
    first->CanEdit = false;
    TSensor *copy = first->AddRepetition();
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(session->KeyWords.Duplicating);
    EXPECT_TRUE(copy->Duplicate);
    EXPECT_EQ(copy->Reps, 1);
    EXPECT_EQ(copy->ParentSensorID, first->SensorID);
    EXPECT_FALSE(copy->CanEdit);
    EXPECT_EQ(copy->Device, datalogger.get());
    EXPECT_TRUE(program->Modified);
    // The copy runs allocate again but skips the stretch between RepsDisable and RepsEnable: 1 + 1
    // for Each, still 1 for Excite.
    EXPECT_EQ(refs("Each"), 2);
    EXPECT_EQ(refs("Excite"), 1);
    // This sensor was not added to a datalogger, so there is no device for a copy and the result
    // is null.
    TSensor loose(QStringLiteral("REP.KZS"), 99);
    EXPECT_EQ(loose.AddRepetition(), nullptr);
}

TEST_F(ScriptRunner, RefreshedOutputsFollowTheirAttribute)
{
    scriptFile(QStringLiteral("A.OUT"), {"PROCEDURE GenerateFSLabels", "Label('new')", "ENDPROC"},
        QStringLiteral("OutputFile"));
    TSensor sensor(QStringLiteral("S.KZS"), 1);
    TAttribute *result = sensor.Attributes.Add(
        std::make_unique<TAttribute>("R", "Result", "Before", "", 0, "", 0));
    sensor.Outputs.push_back(std::make_unique<TOutput>("A.OUT", &sensor, result, 0));
    // This output has no attribute to follow: its measurement becomes n/a and its labels stay
    // empty, although its file has a label procedure.
    sensor.Outputs.push_back(std::make_unique<TOutput>("A.OUT", &sensor, nullptr, 0));
    // The new value makes the measurement of the first output out of date; RefreshOutputs copies
    // it over and runs the label procedure again.
    result->SetValue("After");
    sensor.RefreshOutputs();
    EXPECT_EQ(sensor.Outputs[0]->Measurement, "After");
    EXPECT_EQ(sensor.Outputs[0]->OutputLabels, QStringList {"new"});
    EXPECT_EQ(sensor.Outputs[1]->Measurement, "n/a");
    EXPECT_TRUE(sensor.Outputs[1]->OutputLabels.isEmpty());
}

// The default outputs of a group's first sensor store every sensor of the group: a rename in the
// group labels them again, while an output that stores the first sensor alone, and any output of
// a sensor without repetitions, keeps its labels while its name stays. A default output of a
// block of repetitions keeps the block's own name when an alias names the block's first element;
// an output of that element alone takes the alias.
TEST_F(ScriptRunner, AGroupRenamedLabelsAgainTheOutputsThatStoreTheGroup)
{
    scriptFile(QStringLiteral("A.OUT"), {"PROCEDURE GenerateFSLabels", "Label('new')", "ENDPROC"},
        QStringLiteral("OutputFile"));
    const struct
    {
        int reps;
        bool automatic;
        bool block;
        // The output's measurement before and after: it already fits the attribute, so a refresh
        // finds no change of name.
        const char *name;
        // Expected after RefreshOutputs(true): new labels need both more than one repetition and
        // an automatic output, as the rows with 3 and true show.
        bool relabelled;
    } cases[] = {{3, true, false, "Probe_1", true}, {3, false, false, "Probe_1", false},
        {1, true, false, "Probe_1", false}, {3, true, true, "Blk", true},
        {3, false, true, "Low", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
            << c.reps << (c.automatic ? " automatic" : " added") << (c.block ? " block" : ""));
        TSensor sensor(QStringLiteral("S.KZS"), 1);
        sensor.Reps = c.reps;
        TAttribute *result = nullptr;
        if (c.block) {
            auto *block = static_cast<TArrayAttribute *>(sensor.Attributes.Add(
                std::make_unique<TRepBlockArrayAttribute>("Blk", "Block", "Blk", "mV", "", 3, 0)));
            block->AddAlias(
                std::make_unique<TAliasAttribute>(block, "Blk_A1", 1, "", "Low", "", "", 0));
            result = block;
        } else {
            result = sensor.Attributes.Add(
                std::make_unique<TAttribute>("R", "Result", "Probe_1", "", 0, "", 0));
        }
        sensor.Outputs.push_back(std::make_unique<TOutput>("A.OUT", &sensor, result, 0));
        TOutput &output = *sensor.Outputs.front();
        output.Automatic = c.automatic;
        output.Measurement = c.name;
        output.OutputLabels = QStringList {"old"};
        sensor.RefreshOutputs();
        // Without the argument a refresh makes labels again just where the measurement's name has
        // changed, which is not so here.
        EXPECT_EQ(output.OutputLabels, QStringList {"old"});
        // The argument tells the sensor that a name in its group changed, even if the first
        // sensor's own name did not.
        sensor.RefreshOutputs(true);
        EXPECT_EQ(output.OutputLabels, QStringList {c.relabelled ? "new" : "old"});
        EXPECT_EQ(output.Measurement, c.name);
    }
}
