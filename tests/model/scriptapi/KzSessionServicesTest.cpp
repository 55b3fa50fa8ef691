/*
 * Checks what a session says about definition files and their versions, how it draws ids and where
 * script errors end up. The fixture writes a small set of definition files and then starts the
 * session; the tables ask about those files by name, so one changed line in a file can alter the
 * results of several tests. Where a call gives both a result code and a text through a reference,
 * both are checked. One test runs the script interpreter alone, without the fixture.
 */
#include "interp/parse/ProcParms.h"
#include "model/devices/Datalogger.h"
#include "tests/model/SessionFixture.h"

class KzSessionServices : public SessionFixture
{
protected:
    void SetUp() override
    {
        // The indent before "temperature." and the line behind EndComments serve the test of the
        // comments: the first must be kept, the second left out.
        writeDefinition(QStringLiteral("Temp.KZS"),
            {"[SensorFile]", "LongName=Air Temperature", "BriskletVersion=2.6",
                "DataLoggers=QL7X,QL5", "SensorFileVersion=3.1", "Supports=Radio,Cable", "COMMENTS",
                "Measures air", "  temperature.", "EndComments", "after"});
        // One step above the session's version 2.6, so the file must be refused.
        writeDefinition(
            QStringLiteral("Newer.KZS"), {"[SensorFile]", "LongName=New", "BriskletVersion=2.7"});
        writeDefinition(QStringLiteral("NoVersion.KZS"), {"[SensorFile]", "LongName=Old"});
        writeDefinition(QStringLiteral("Calc.KZS"),
            {"[CalcFile]", "LongName=Sum", "BriskletVersion=1", "SensorFileVersion=abc"});
        writeDefinition(QStringLiteral("OnMux.KZS"),
            {"[SensorFile]", "LongName=Strain", "BriskletVersion=2.0", "MuxOnly=true",
                "Device=RX16,RX32"});
        writeDefinition(QStringLiteral("RX16.MUX"),
            {"[MuxFile]", "LongName=Relay multiplexer", "BriskletVersion=2.5", "DataLoggers=QL7X"});
        writeDefinition(QStringLiteral("RX16Own.KZS"),
            {"[SensorFile]", "LongName=Relay test", "BriskletVersion=2.5", "MuxFile=rx16.mux"});
        // The comma joins cards that are all needed and the bar separates alternatives: a QL8463
        // or a QL8462, and a QL7423 as well.
        writeDefinition(QStringLiteral("Bridge.KZS"),
            {"[SensorFile]", "LongName=Full bridge", "BriskletVersion=2.6",
                "CardsNeeded=QL8463|QL8462,QL7423"});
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
    // Versions compare as decimal numbers, so 2.59 is below 2.6 and 2.61 is above it. Blanks
    // around the number are accepted; an empty text, a comma or a word is not.
    const struct
    {
        const char *version;
        bool supported;
    } cases[] = {{"2.6", true}, {"1", true}, {"2.59", true}, {" 2.0 ", true}, {"2.61", false},
        {"3", false}, {"", false}, {"2,5", false}, {"two", false}};
    for (const auto &c : cases)
        EXPECT_EQ(session->IsVersionSupported(QLatin1String(c.version)), c.supported) << c.version;
}

// 0 accepts the file, 14 means that it does not list the device, 15 that its version is missing or
// too new, and 17 that there is no such file. The folder and the case of a file name do not
// matter, but a device must match as a whole name: QL7 is not QL7X. Calc.KZS lists no devices, so
// RX4 passes.
TEST_F(KzSessionServices, ValidateDefinitionFile)
{
    const struct
    {
        const char *device;
        bool multiplexer;
        const char *file;
        int result;
    } cases[] = {
        {"QL7X", false, "Temp.KZS", 0},
        {"ql5", false, "C:\\any\\TEMP.kzs", 0},
        {"QL9X", false, "Temp.KZS", 14},
        {"QL7", false, "Temp.KZS", 14},
        {"QL7X", false, "Missing.KZS", 17},
        {"QL7X", false, "Newer.KZS", 15},
        {"QL7X", false, "NoVersion.KZS", 15},
        {"RX32", true, "OnMux.KZS", 0},
        {"RX4", true, "OnMux.KZS", 14},
        {"RX4", true, "Calc.KZS", 0},
        {"QL7X", false, "Avg.OUT", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(session->ValidateDefinitionFile(
                      QLatin1String(c.device), c.multiplexer, QLatin1String(c.file)),
            c.result)
            << c.device << " " << c.file;
}

TEST_F(KzSessionServices, FilterDefinitionFile)
{
    const struct
    {
        // The choice is held against the file's Supports line without regard to case. An empty
        // choice filters nothing, and Calc.KZS, which has no such line, passes under Fibre.
        const char *supports;
        const char *datalogger;
        const char *device;
        const char *file;
        // Kind 1 refuses the MuxOnly file even for a device it lists. Kind 2 accepts it for rx16
        // and refuses it for RX4, which its Device line lacks. Kind 3 accepts RX16Own.KZS for
        // RX16.MUX although the folder and the case differ from its MuxFile line.
        int kind;
        const char *deviceFile;
        int result;
        const char *tree;
    } cases[] = {
        {"", "QL7X", "", "Temp.KZS", 1, "", 0, "Sensors\\Air Temperature"},
        {"", "QL9X", "", "Temp.KZS", 1, "", -1, ""},
        {"", "QL7X", "", "Missing.KZS", 1, "", -1, ""},
        {"", "QL7X", "", "Newer.KZS", 1, "", -1, ""},
        {"cable", "QL7X", "", "Temp.KZS", 1, "", 0, "Sensors\\Air Temperature"},
        {"Fibre", "QL7X", "", "Temp.KZS", 1, "", -1, ""},
        {"Fibre", "QL7X", "", "Calc.KZS", 1, "", 0, "Calculations & Control\\Sum"},
        {"", "QL7X", "RX16", "OnMux.KZS", 1, "", -1, ""},
        {"", "QL7X", "rx16", "OnMux.KZS", 2, "", 0, "Sensors\\Strain"},
        {"", "QL7X", "RX4", "OnMux.KZS", 2, "", -1, ""},
        {"", "QL7X", "RX16", "RX16Own.KZS", 3, "/somewhere/RX16.MUX", 0, "Sensors\\Relay test"},
        {"", "QL7X", "RX32", "RX16Own.KZS", 3, "RX32.MUX", -1, ""},
        {"", "QL7X", "", "RX16.MUX", 1, "", 0, "Relay multiplexer"},
        {"", "QL95X", "", "Bridge.KZS", 1, "", 0, "Sensors\\Full bridge"},
        {"", "QL7X", "", "Bridge.KZS", 1, "", 0, "Sensors\\Full bridge"},
    };
    // The modular datalogger lists a sensor only with the cards it needs.
    TDatalogger modular;
    modular.Cards = QStringList({"QL8462,B,3,QL8462.CRD", "QL7423,A,4,QL7423.CRD"});
    session->CurrentDatalogger = &modular;
    for (const auto &c : cases) {
        session->SupportsChoice = QLatin1String(c.supports);
        // The leftover text shows that a refused file clears the tree and does not leave it as it
        // was.
        QString tree = QStringLiteral("stale");
        EXPECT_EQ(
            session->FilterDefinitionFile(QLatin1String(c.datalogger), QLatin1String(c.device),
                QLatin1String(c.file), c.kind, QLatin1String(c.deviceFile), tree),
            c.result)
            << c.file << " kind " << c.kind;
        EXPECT_EQ(tree, QLatin1String(c.tree)) << c.file;
    }
    // This takes away the QL7423. The QL8462 that stays meets only the first half of what
    // Bridge.KZS needs, so the file is no longer listed.
    modular.Cards.removeLast();
    QString tree;
    EXPECT_EQ(session->FilterDefinitionFile(QStringLiteral("ql95"), QString(),
                  QStringLiteral("Bridge.KZS"), 1, QString(), tree),
        -1);
    EXPECT_EQ(tree, "");
    // The modular datalogger is a local, so the session must let go of it before the test returns.
    session->CurrentDatalogger = nullptr;
}

// Between numbers a different fraction is accepted and a higher whole part is not: against the
// file's 3.1, a recorded 3.7 gives 0 and 4.1 gives 16. A text that is no number must match
// exactly, so ABC is not abc. An empty record passes, and the file's version is handed back on a
// mismatch too.
TEST_F(KzSessionServices, CompareFileVersion)
{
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
        {"RX16.MUX", "", 0, ""},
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

TEST_F(KzSessionServices, UniqueIdsAreNeverInUseAndForJumpersNeverZero)
{
    // Every id but one in use: the draw can only give that one, or fail when none is left.
    const struct
    {
        int kind;
        quint16 free;
        // -1 stands for a draw that must throw; it is not a value the draw returns.
        int result;
    } cases[] = {
        {0, 0, 0},
        {0, 40000, 40000},
        {1, 0, 0},
        {1, 65534, 65534},
        {3, 0, 0},
        {2, 1, 1},
        {2, 40000, 40000},
        {2, 0, -1},
        {0, 65535, -1},
    };
    QRandomGenerator seeded(1234);
    for (const auto &c : cases) {
        QList<quint16> used;
        // Leaving one of the 65535 ids out of the used list makes the draw's outcome certain in
        // spite of the random source. A free value of 65535 leaves none out, so the draw must
        // fail; kind 2 also fails when only 0 is left.
        for (quint32 id = 0; id <= 65534; ++id) {
            if (id != c.free)
                used.append(quint16(id));
        }
        if (c.result < 0)
            EXPECT_THROW(TKzSession::DrawUniqueID(seeded, c.kind, used), std::exception)
                << c.kind << " " << c.free;
        else
            EXPECT_EQ(TKzSession::DrawUniqueID(seeded, c.kind, used), c.result)
                << c.kind << " " << c.free;
    }
    for (int draw = 0; draw < 2000; ++draw)
        ASSERT_NE(session->NewUniqueID(2), 0);
}

TEST(KzHyperTerp, RoutinesRegisteredOnceServeEveryCompile)
{
    int calls = 0;
    TKzHyperTerp terp({{"function Twice(n : integer) : integer;",
        [&](interp::TBasicParser &, interp::TProcParms &parms) {
            ++calls;
            parms.Result().SetAsInteger(2 * parms.GetParameter(1).GetAsInteger());
        }}});
    std::string error;
    std::string output;
    terp.Events.OnError = [&](const std::string &text) { error = text; };
    terp.Events.OnWrite = [&](const std::string &text) { output += text + ' '; };
    // The first body calls the routine once and writes 6. The second nests two calls, 1 to 2 and 2
    // to 4, so the output is "6 4 " after three calls.
    for (const char *body : {"WRITE(TWICE(3):0)", "WRITE(Twice(Twice(1)):0)"}) {
        terp.CompileStrings({"PROCEDURE RUN", QLatin1String(body), "ENDPROC"});
        terp.RunProcedure("run", 1);
        EXPECT_TRUE(error.empty()) << error;
    }
    EXPECT_EQ(output, "6 4 ");
    EXPECT_EQ(calls, 3);
    // A bad declaration is found on construction, before a script is compiled.
    EXPECT_THROW(TKzHyperTerp({{"not a declaration", nullptr}}), std::exception);
}

TEST_F(KzSessionServices, ScriptErrorsGoToTheSessionNotToAnExit)
{
    // The script calls a name that is not declared; the process must live on for the error to be
    // read from the session.
    session->Interpreter().CompileStrings({"PROCEDURE RUN", "UNDEFINED(1)", "ENDPROC"});
    session->Interpreter().RunProcedure("Run", 1);
    EXPECT_FALSE(session->LastScriptError().isEmpty());
}
