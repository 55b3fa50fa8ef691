/*
 * Runs a session's services over a handful of small definition files: version checks, validation
 * and filtering of definitions, file version comparison, comment blocks, unique ids and the script
 * interpreter. The fixture writes the files, then starts the session, and the tests name those
 * files to the session's methods and compare result codes. Each definition differs from a plain
 * accepted one in a single respect, so a changed code points at the rule that moved. The HyperTerp
 * test needs no session and builds its own interpreter.
 */
#include "interp/ProcParms.h"
#include "tests/model/SessionFixture.h"

class KzSessionServices : public SessionFixture
{
protected:
    void SetUp() override
    {
        // The file that passes the checks. The blanks before "temperature." and the line after
        // EndComments are there for the comment test, which expects the first kept and the second
        // left out.
        writeDefinition(QStringLiteral("Temp.KZS"),
            {"[SensorFile]", "LongName=Air Temperature", "BriskletVersion=2.6",
                "DataLoggers=CR10X,CR23X", "SensorFileVersion=3.1", "Supports=Radio,Cable",
                "COMMENTS", "Measures air", "  temperature.", "EndComments", "after"});
        // One step above the session's own 2.6, so this definition is refused as too new.
        writeDefinition(
            QStringLiteral("Newer.KZS"), {"[SensorFile]", "LongName=New", "BriskletVersion=2.7"});
        writeDefinition(QStringLiteral("NoVersion.KZS"), {"[SensorFile]", "LongName=Old"});
        // Names no data loggers, devices or Supports entry, and its file version is not a number,
        // which forces a comparison as text.
        writeDefinition(QStringLiteral("Calc.KZS"),
            {"[CalcFile]", "LongName=Sum", "BriskletVersion=1", "SensorFileVersion=abc"});
        writeDefinition(QStringLiteral("OnMux.KZS"),
            {"[SensorFile]", "LongName=Strain", "BriskletVersion=2.0", "MuxOnly=true",
                "Device=AM16,AM32"});
        writeDefinition(QStringLiteral("AM16.MUX"),
            {"[MuxFile]", "LongName=Relay multiplexer", "BriskletVersion=2.5",
                "DataLoggers=CR10X"});
        // MuxFile is in lower case while the file on disk is AM16.MUX, so the match has to ignore
        // case.
        writeDefinition(QStringLiteral("AM16Own.KZS"),
            {"[SensorFile]", "LongName=Relay test", "BriskletVersion=2.5", "MuxFile=am16.mux"});
        writeDefinition(QStringLiteral("Avg.OUT"),
            {"[OutputFile]", "LongName=Average", "BriskletVersion=2.6", "OutputFileVersion=2.0"});
        start();
    }
};

TEST_F(KzSessionServices, Versions)
{
    EXPECT_EQ(session->GetProductVersion(), "2.6");
    EXPECT_EQ(session->GetVersionNumber(), "2.6");
    EXPECT_DOUBLE_EQ(session->GetVersionValue(), 2.6);
    // Versions compare as numbers, not as texts: "2.59" is below 2.6 and passes, "2.61" is above
    // it and fails. Outer blanks are tolerated, but an empty text, a decimal comma or a word
    // counts as unsupported.
    const struct
    {
        const char *version;
        bool supported;
    } cases[] = {{"2.6", true}, {"1", true}, {"2.59", true}, {" 2.0 ", true}, {"2.61", false},
        {"3", false}, {"", false}, {"2,5", false}, {"two", false}};
    for (const auto &c : cases)
        EXPECT_EQ(session->IsVersionSupported(QLatin1String(c.version)), c.supported) << c.version;
}

TEST_F(KzSessionServices, ValidateDefinitionFile)
{
    // Results are 0 for accepted, 14 for a device that is not listed, 15 for a version that is
    // absent or too new and 17 for no such file. The multiplexer flag makes the device be looked
    // up in Device instead of DataLoggers. An entry must match as a whole: CR10 fails although
    // CR10X is listed. A definition without the list concerned, such as Calc.KZS or Avg.OUT,
    // accepts the device.
    const struct
    {
        const char *device;
        bool multiplexer;
        const char *file;
        int result;
    } cases[] = {
        {"CR10X", false, "Temp.KZS", 0},
        {"cr23x", false, "C:\\any\\TEMP.kzs", 0},
        {"CR1000", false, "Temp.KZS", 14},
        {"CR10", false, "Temp.KZS", 14},
        {"CR10X", false, "Missing.KZS", 17},
        {"CR10X", false, "Newer.KZS", 15},
        {"CR10X", false, "NoVersion.KZS", 15},
        {"AM32", true, "OnMux.KZS", 0},
        {"AM4", true, "OnMux.KZS", 14},
        {"AM4", true, "Calc.KZS", 0},
        {"CR10X", false, "Avg.OUT", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(session->ValidateDefinitionFile(
                      QLatin1String(c.device), c.multiplexer, QLatin1String(c.file)),
            c.result)
            << c.device << " " << c.file;
}

TEST_F(KzSessionServices, FilterDefinitionFile)
{
    // Kind 1 matches the data logger and refuses MuxOnly files, kind 2 looks for the device in the
    // Device list, and kind 3 compares the name of deviceFile, without its folder, with the
    // MuxFile entry. A Supports choice excludes only definitions that have a Supports entry
    // without it: "Fibre" drops Temp.KZS but keeps Calc.KZS.
    const struct
    {
        const char *supports;
        const char *datalogger;
        const char *device;
        const char *file;
        int kind;
        const char *deviceFile;
        int result;
        const char *tree;
    } cases[] = {
        {"", "CR10X", "", "Temp.KZS", 1, "", 0, "Sensors\\Air Temperature"},
        {"", "CR1000", "", "Temp.KZS", 1, "", -1, ""},
        {"", "CR10X", "", "Missing.KZS", 1, "", -1, ""},
        {"", "CR10X", "", "Newer.KZS", 1, "", -1, ""},
        {"cable", "CR10X", "", "Temp.KZS", 1, "", 0, "Sensors\\Air Temperature"},
        {"Fibre", "CR10X", "", "Temp.KZS", 1, "", -1, ""},
        {"Fibre", "CR10X", "", "Calc.KZS", 1, "", 0, "Calculations & Control\\Sum"},
        {"", "CR10X", "AM16", "OnMux.KZS", 1, "", -1, ""},
        {"", "CR10X", "am16", "OnMux.KZS", 2, "", 0, "Sensors\\Strain"},
        {"", "CR10X", "AM4", "OnMux.KZS", 2, "", -1, ""},
        {"", "CR10X", "AM16", "AM16Own.KZS", 3, "/somewhere/AM16.MUX", 0, "Sensors\\Relay test"},
        {"", "CR10X", "AM32", "AM16Own.KZS", 3, "AM32.MUX", -1, ""},
        {"", "CR10X", "", "AM16.MUX", 1, "", 0, "Relay multiplexer"},
    };
    for (const auto &c : cases) {
        // The choice lives in the session and lasts beyond the call, so each case sets it anew,
        // even to empty.
        session->SupportsChoice = QLatin1String(c.supports);
        // Starting from a leftover text shows that a refused file empties the tree path instead of
        // leaving it alone.
        QString tree = QStringLiteral("stale");
        EXPECT_EQ(
            session->FilterDefinitionFile(QLatin1String(c.datalogger), QLatin1String(c.device),
                QLatin1String(c.file), c.kind, QLatin1String(c.deviceFile), tree),
            c.result)
            << c.file << " kind " << c.kind;
        EXPECT_EQ(tree, QLatin1String(c.tree)) << c.file;
    }
}

TEST_F(KzSessionServices, CompareFileVersion)
{
    // Only the whole part of the numbers decides: 3.1 against 3.7 gives 0, 3.1 against 4.1 gives
    // 16. An empty recorded version matches whatever the file says. Where a text is no number the
    // two must be equal to the letter, so "ABC" does not match "abc". The file's version comes
    // back on a mismatch too, and is empty if the file is missing.
    const struct
    {
        const char *file;
        const char *recorded;
        int result;
        const char *fileVersion;
    } cases[] = {
        {"Temp.KZS", "3.1", 0, "3.1"},
        {"Temp.KZS", "3.7", 0, "3.1"},
        {"Temp.KZS", "4.1", 16, "3.1"},
        {"Temp.KZS", "", 0, "3.1"},
        {"Temp.KZS", "v3", 16, "3.1"},
        {"Calc.KZS", "abc", 0, "abc"},
        {"Calc.KZS", "ABC", 16, "abc"},
        {"Avg.OUT", "2", 0, "2.0"},
        {"Missing.KZS", "1.0", 16, ""},
        {"AM16.MUX", "", 0, ""},
    };
    for (const auto &c : cases) {
        QString fileVersion;
        EXPECT_EQ(session->CompareFileVersion(
                      QLatin1String(c.file), QLatin1String(c.recorded), fileVersion),
            c.result)
            << c.file << " " << c.recorded;
        EXPECT_EQ(fileVersion, QLatin1String(c.fileVersion)) << c.file;
    }
}

TEST_F(KzSessionServices, ReadFileComments)
{
    EXPECT_EQ(session->ReadFileComments(QStringLiteral("temp.kzs")),
        QStringList({"Measures air", "  temperature."}));
    EXPECT_TRUE(session->ReadFileComments(QStringLiteral("Avg.OUT")).isEmpty());
    EXPECT_TRUE(session->ReadFileComments(QStringLiteral("Missing.KZS")).isEmpty());
}

TEST_F(KzSessionServices, ConnectorIdsAreNeverZeroNorInUse)
{
    // With a fixed seed the draws are the same on each run.
    QRandomGenerator seeded(1234);
    QList<quint16> used;
    for (quint32 id = 2; id <= 65534; ++id)
        used.append(quint16(id));
    // Of the ids up to 65534 just 0 and 1 are free here, and kind 2 may not take 0, so 1 is the
    // sole answer whatever the generator yields. 65535 is not in the list either, yet it is never
    // drawn.
    EXPECT_EQ(TKzSession::DrawUniqueID(seeded, 2, used), 1);
    used.removeOne(40000);
    used.append(1);
    EXPECT_EQ(TKzSession::DrawUniqueID(seeded, 2, used), 40000);
    // Kind 0 may hand out 0, kind 2 never.
    used.append(40000);
    EXPECT_EQ(TKzSession::DrawUniqueID(seeded, 0, used), 0);
    // With 1 to 65534 all in use a draw must end in an exception, not search on for ever.
    EXPECT_THROW(TKzSession::DrawUniqueID(seeded, 2, used), std::exception);
    for (int draw = 0; draw < 2000; ++draw)
        ASSERT_NE(session->NewUniqueID(2), 0);
}

TEST(KzHyperTerp, RoutinesRegisteredOnceServeEveryCompile)
{
    int calls = 0;
    TKzHyperTerp terp({{"function Twice(n : integer) : integer;",
        [&](interp::TBasicParser &, interp::TProcParms &parms) {
            ++calls;
            // Parameters count from 1, not from 0.
            parms.Result().SetAsInteger(2 * parms.GetParameter(1).GetAsInteger());
        }}});
    std::string error;
    std::string output;
    terp.Events.OnError = [&](const std::string &text) { error = text; };
    terp.Events.OnWrite = [&](const std::string &text) { output += text + ' '; };
    // The first body calls Twice once and writes 6, the second calls it twice and writes 4, which
    // makes three calls. The routine is handed over once, in the constructor, and must survive the
    // second compile. Names match in any letter case.
    for (const char *body : {"WRITE(TWICE(3):0)", "WRITE(Twice(Twice(1)):0)"}) {
        terp.CompileStrings({"PROCEDURE RUN", QLatin1String(body), "ENDPROC"});
        terp.RunProcedure("run", 1);
        EXPECT_TRUE(error.empty()) << error;
    }
    EXPECT_EQ(output, "6 4 ");
    EXPECT_EQ(calls, 3);
    // A malformed declaration is refused when the interpreter is built, before any script is
    // compiled.
    EXPECT_THROW(TKzHyperTerp({{"not a declaration", nullptr}}), std::exception);
}

TEST_F(KzSessionServices, ScriptErrorsGoToTheSessionNotToAnExit)
{
    // The call to an undefined routine must come back here as a text in LastScriptError; an
    // escaping exception or a process exit would fail the test.
    session->Interpreter().CompileStrings({"PROCEDURE RUN", "UNDEFINED(1)", "ENDPROC"});
    session->Interpreter().RunProcedure("Run", 1);
    EXPECT_FALSE(session->LastScriptError().isEmpty());
}
