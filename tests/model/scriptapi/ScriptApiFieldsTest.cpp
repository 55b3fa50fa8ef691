// The script routines for editor fields, fixed values, documentation, messages and Stop.
#include "model/measurements/SensorAdding.h"
#include "model/scriptapi/KzSensorEditor.h"
#include "platform/MessageBox.h"
#include "tests/model/ScriptApiFixture.h"
#include "tests/support/WaitFor.h"

#include <QCursor>
#include <QGuiApplication>

#include <thread>

namespace {

// A sensor editor that shows every field and records what the scripts ask of it.
class TShowingEditor : public TKzSensorEditor
{
public:
    // The call is only recorded and the attribute is left alone, so a test can tell whether a
    // routine went to the editor or to the attribute.
    void EnableAttribute(const QString &handle, bool enabled) override
    {
        calls << handle + (enabled ? QStringLiteral(" on") : QStringLiteral(" off"));
    }
    // The fixed answer differs from the empty text a script gets without an editor, which shows
    // where the value came from.
    QString GetLastChangedHandle() const override { return QStringLiteral("Gain"); }

    QStringList calls;
};

} // namespace

class ScriptApiFields : public ScriptApiFixture
{
protected:
    // This runs after the locals of the test are gone, also when an ASSERT ended it early. The
    // pointer to an editor on the test's stack must therefore be dropped before the base class
    // takes the session down.
    void TearDown() override
    {
        session->SensorEditor = nullptr;
        ScriptApiFixture::TearDown();
    }
};

// Each line runs as a script of its own, and the dump of the one attribute it makes is compared as
// text. Some values are changed on the way: a length of 300 becomes CharCount 255, prm_2 gives
// DigitCount 2, and the & in 'Slow,&Fast' is removed and selects option 2. Others are kept as
// given: 600 stays the value although the maximum is 511. A help context of 0 does not appear in
// the dump.
TEST_F(ScriptApiFields, EachRoutineMakesItsFieldOrValue)
{
    const struct
    {
        const char *line;
        const char *made;
    } cases[] = {
        {"ReqFloatField('Gain', 'Gain', 1.5, 7)",
            "TFloatAttribute Caption=Gain Handle=Gain HelpContext=7 Value=1.5"},
        {"ReqFloatFieldMM('Span', 'Span', 2.25, 0.5, 10, 0)",
            "TFloatAttributeMinMax Caption=Span Handle=Span Value=2.25 Minimum=0.5 Maximum=10"},
        {"ReqIntegerField('Count', 'Count', 5, 'prm_2', 0)",
            "TIntegerAttribute Caption=Count Handle=Count Value=5 DigitCount=2"},
        {"ReqIntegerFieldMM('Range', 'Range', 600, 'Range', 1, 511, 3)",
            "TIntegerAttributeMinMax Caption=Range Handle=Range HelpContext=3 Value=600 "
            "Minimum=1 Maximum=511"},
        {"ReqStringField('Name', 'Name', 'abc', 300, 0)",
            "TStringAttribute Caption=Name Handle=Name Value=abc CharCount=255"},
        {"ReqRadioOption('Mode', 'Mode', 'Slow,&Fast', 0)",
            "TRadioAttribute Caption=Mode Handle=Mode Options=Slow,Fast OptionsIndex=2"},
        {"ReqOption('Mode', 'Mode', 'Slow,Fast', 0)",
            "TRadioAttribute Caption=Mode Handle=Mode Options=Slow,Fast"},
        {"ReqComboOption('Mode', 'Mode', 'Slow,Fast', 2)",
            "TComboAttribute Caption=Mode Handle=Mode HelpContext=2 Options=Slow,Fast"},
        {"ReqBoolOption('On', 'Switched', TRUE, 0)",
            "TBooleanAttribute Caption=Switched Handle=On Value=True"},
        {"ReqTextOut('Head', 'Settings', 2, TRUE)",
            "TTextAttribute Caption=Settings Handle=Head bold=True alignment=2"},
        {"CommitFloat('K', 0.25)", "TImmutableFloatAttribute Handle=K Value=0.25"},
        {"CommitInteger('N', -12)", "TImmutableIntegerAttribute Handle=N Value=-12"},
        {"CommitString('S', 'probe')", "TImmutableStringAttribute Handle=S Value=probe"},
        {"DocumentSensor('Red to 1H')",
            "TDocumentationAttribute Handle=_987654321 TypeTag=19 Value=Red to 1H"},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(allocate({QLatin1String(c.line)}), 0) << c.line;
        // A count of 1 in each round also shows that nothing is left over from the line before.
        ASSERT_EQ(sensor->Attributes.Count(), 1) << c.line;
        EXPECT_EQ(dump(*sensor->Attributes.GetItem(0)), c.made) << c.line;
    }
}

// A second request for the same handle updates the field if its class fits and otherwise leaves it
// as it was. ReqFloatField may update a field with limits, which keeps its maximum of 2, but
// ReqFloatFieldMM does not touch a plain float field. ReqTextOut on a float field changes the
// caption and not the value. CommitInteger over a string leaves the string.
TEST_F(ScriptApiFields, AskingAgainUpdatesAFieldOfTheClassAndLeavesOthersAlone)
{
    const struct
    {
        const char *first;
        const char *again;
        // The dump after both lines. A unit text without a digit count drops the old one, so 'x'
        // after 'PRM_2' leaves no DigitCount. A float field made with 1 reads 1.0, while one
        // updated to 3 reads 3.
        const char *left;
    } cases[] = {
        {"ReqFloatField('F', 'Gain', 1.5, 0)", "ReqFloatField('F', 'Factor', 3, 4)",
            "TFloatAttribute Caption=Factor Handle=F HelpContext=4 Value=3"},
        {"ReqFloatFieldMM('F', 'Gain', 1, 0, 2, 0)", "ReqFloatField('F', 'Factor', 3, 0)",
            "TFloatAttributeMinMax Caption=Factor Handle=F Value=3 Maximum=2"},
        {"ReqFloatField('F', 'Gain', 1, 0)", "ReqFloatFieldMM('F', 'Factor', 3, 0, 5, 0)",
            "TFloatAttribute Caption=Gain Handle=F Value=1.0"},
        {"ReqIntegerField('I', 'Count', 5, 'PRM_2', 0)",
            "ReqIntegerField('I', 'Number', 6, 'x', 1)",
            "TIntegerAttribute Caption=Number Handle=I HelpContext=1 Value=6"},
        {"ReqIntegerFieldMM('I', 'Count', 5, 'x', 1, 9, 0)",
            "ReqIntegerFieldMM('I', 'Count', 7, 'PRM_2', 2, 8, 0)",
            "TIntegerAttributeMinMax Caption=Count Handle=I Value=7 DigitCount=2 Minimum=2 "
            "Maximum=8"},
        {"ReqStringField('S', 'Name', 'abc', 8, 0)", "ReqStringField('S', 'Title', 'xyz', 4, 0)",
            "TStringAttribute Caption=Title Handle=S Value=xyz CharCount=4"},
        // The options text is kept as the script gives it.
        {"ReqRadioOption('M', 'Mode', 'A,&B', 0)", "ReqOption('M', 'Speed', 'C,&D', 1)",
            "TRadioAttribute Caption=Speed Handle=M HelpContext=1 Options=C,&D OptionsIndex=2"},
        {"ReqComboOption('M', 'Mode', 'A,B', 0)", "ReqRadioOption('M', 'Speed', 'C,D', 0)",
            "TComboAttribute Caption=Mode Handle=M Options=A,B"},
        {"ReqBoolOption('B', 'On', TRUE, 0)", "ReqBoolOption('B', 'Off', FALSE, 0)",
            "TBooleanAttribute Caption=Off Handle=B Value=False"},
        {"ReqFloatField('F', 'Gain', 1.5, 0)", "ReqTextOut('F', 'Heading', 1, FALSE)",
            "TFloatAttribute Caption=Heading Handle=F Value=1.5"},
        {"CommitFloat('F', 1)", "CommitFloat('F', 2.5)",
            "TImmutableFloatAttribute Handle=F Value=2.5"},
        {"CommitInteger('F', 1)", "CommitInteger('F', 2)",
            "TImmutableIntegerAttribute Handle=F Value=2"},
        {"CommitString('F', 'a')", "CommitString('F', 'b')",
            "TImmutableStringAttribute Handle=F Value=b"},
        {"CommitString('F', 'a')", "CommitInteger('F', 2)",
            "TImmutableStringAttribute Handle=F Value=a"},
    };
    for (const auto &c : cases) {
        // Both lines run in one script, so the second meets the attribute the first has made; a
        // count of 1 means that no second one was added.
        ASSERT_EQ(allocate({QLatin1String(c.first), QLatin1String(c.again)}), 0) << c.again;
        ASSERT_EQ(sensor->Attributes.Count(), 1) << c.again;
        EXPECT_EQ(dump(*sensor->Attributes.GetItem(0)), c.left) << c.again;
    }
}

// A handle must not begin with a digit. Each routine that takes one has to refuse it with status 8
// and the same message, and the CommitInteger behind it must not run. The count of 0 covers both:
// neither the bad field nor After was made.
TEST_F(ScriptApiFields, ABadHandleEndsTheScript)
{
    const char *const lines[] = {
        "ReqFloatField('1F', 'Gain', 1, 0)",
        "ReqFloatFieldMM('1F', 'Gain', 1, 0, 2, 0)",
        "ReqIntegerField('1F', 'Count', 1, '', 0)",
        "ReqIntegerFieldMM('1F', 'Count', 1, '', 0, 2, 0)",
        "ReqStringField('1F', 'Name', '', 8, 0)",
        "ReqRadioOption('1F', 'Mode', 'A,B', 0)",
        "ReqOption('1F', 'Mode', 'A,B', 0)",
        "ReqComboOption('1F', 'Mode', 'A,B', 0)",
        "ReqBoolOption('1F', 'On', TRUE, 0)",
        "ReqTextOut('1F', 'Heading', 0, FALSE)",
        "CommitFloat('1F', 1)",
        "CommitInteger('1F', 1)",
        "CommitString('1F', '')",
        "FieldEnable('1F')",
        "FieldDisable('1F')",
    };
    for (const char *line : lines) {
        EXPECT_EQ(allocate({QLatin1String(line), "CommitInteger('After', 1)"}), 8) << line;
        EXPECT_EQ(session->ScriptApi.Message, "Illegal characters in the handle:  1F") << line;
        EXPECT_EQ(sensor->Attributes.Count(), 0) << line;
    }
}

TEST_F(ScriptApiFields, DocumentationOutsideAllocateIsMarkedForRemoval)
{
    // The same routine gives tag 19 within allocate, as the table of fields shows, and 18 in
    // another procedure.
    ASSERT_EQ(run("UserChange", {"DocumentSensor('Changed')"}), 0);
    EXPECT_EQ(sensor->Attributes.GetItem(0)->TypeTag, 18);
    // A failure an earlier routine left ends the script here.
    EXPECT_EQ(allocate({"VAR N : INTEGER ENDVAR", "N := getRefCount('#')", "DocumentSensor('x')",
                  "CommitInteger('After', 1)"}),
        8);
    EXPECT_EQ(recorded("After"), "(none)");
}

// Status 18 tells a stop from the other failures. The message names the procedure in capitals and
// the file the script came from; the second run changes both, so neither can be a fixed text.
TEST_F(ScriptApiFields, StopEndsTheRunNamingProcedureAndFile)
{
    const QString stopped = QStringLiteral("A call to procedure Stop terminated the script ");
    EXPECT_EQ(allocate({"Stop", "CommitInteger('After', 1)"}, "WIND.KZS"), 18);
    EXPECT_EQ(session->ScriptApi.Message, stopped + "ALLOCATE in WIND.KZS");
    EXPECT_EQ(recorded("After"), "(none)");
    EXPECT_EQ(run("UserChange", {"Stop"}, "VANE.KZS"), 18);
    EXPECT_EQ(window.messages.last(), stopped + "USERCHANGE in VANE.KZS");
}

TEST_F(ScriptApiFields, AnOverrideMessageIsShownInsteadWhenTheRunFails)
{
    // The override is set before the stop, so the box shows it in place of the message that names
    // the procedure.
    EXPECT_EQ(allocate({"OverRideMsg('Pick another channel')", "Stop"}), 18);
    EXPECT_EQ(window.messages.last(), "Pick another channel");
    // Reported later (after Finish) as the box said it.
    EXPECT_EQ(session->ScriptApi.Message, "Pick another channel");
    // The override is used up by the run, so it cannot replace the message of a later one.
    EXPECT_TRUE(session->ScriptApi.OverrideMessage.isEmpty());
}

TEST_F(ScriptApiFields, AWarningShowsWithTheArrowAndClearsTheStatus)
{
    class TCursorWindow : public TRecordingWindow
    {
    public:
        int MessageBox(const QString &text, const QString &caption, unsigned flags) override
        {
            // The cursor is read while the box is open, the one moment at which the arrow can be
            // seen.
            shape = QGuiApplication::overrideCursor()->shape();
            this->flags = flags;
            return TRecordingWindow::MessageBox(text, caption, flags);
        }
        Qt::CursorShape shape = Qt::BlankCursor;
        unsigned flags = 0;
    } cursorWindow;
    session->SetWindow(&cursorWindow);
    // A wait cursor is set first, so the test can see both the change to the arrow and the return
    // afterwards.
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    const int state = allocate(
        {"VAR N : INTEGER ENDVAR", "N := getRefCount('#')", "DisplayWarning('Check the jumper')"});
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    QGuiApplication::restoreOverrideCursor();
    // The recording window is a local of this test, so the fixture's own is put back before it
    // goes away.
    session->SetWindow(&window);
    // getRefCount('#') had left a failure, and the warning cleared it; otherwise the run would
    // have returned it.
    EXPECT_EQ(state, 0);
    EXPECT_EQ(cursorWindow.messages, QStringList {"Check the jumper"});
    EXPECT_EQ(cursorWindow.shape, Qt::ArrowCursor);
    EXPECT_EQ(cursorWindow.flags, TMessageBox::MB_OK | TMessageBox::MB_ICONEXCLAMATION);
}

TEST_F(ScriptApiFields, WhileAWarningIsOpenNothingReachesTheRunOrTheModel)
{
    // The box turns the event loop: another run, an addition and a close arrive through it, and
    // the user reads longer than a run may last.
    class TBusyWindow : public TRecordingWindow
    {
    public:
        // The work is done before the base class records the message, while the script still waits
        // inside DisplayWarning.
        int MessageBox(const QString &text, const QString &caption, unsigned flags) override
        {
            duringBox();
            return TRecordingWindow::MessageBox(text, caption, flags);
        }
        std::function<void()> duringBox;
    } boxWindow;
    session->SetWindow(&boxWindow);
    // The box below stays open for 200 ms against a limit of 50 ms. The run can only finish if the
    // time spent in the box does not count.
    session->ScriptTimeLimit = std::chrono::milliseconds(50);
    scriptFile(
        "OTHER.KZS", {"PROCEDURE allocate", "ReqConnection('SE', 'Lead', 'Red')", "ENDPROC"});
    TSensor other(QStringLiteral("OTHER.KZS"), 99);
    int otherRun = 0;
    SensorAdding::TAddResult otherAdd;
    TSensor *otherSensor = nullptr;
    bool closed = false;
    // Four things are tried while the script waits: a run for another sensor, two ways of adding a
    // sensor, and a close through WhenIdle. The first three must be refused at once; the close is
    // kept for later.
    boxWindow.duringBox = [&] {
        otherRun = Kzscript::RunMeasurementScript(
            QStringLiteral("allocate"), datalogger.get(), other, true);
        otherAdd = SensorAdding::AddSensorFile(
            *datalogger, QStringLiteral("OTHER.KZS"), 1, QStringLiteral("Other"));
        otherSensor = Kzscript::AddSensor(*datalogger, QStringLiteral("OTHER.KZS"));
        Kzscript::WhenIdle([&] { closed = true; });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    };
    // The two lines after the warning show that the waiting run goes on with its own sensor and
    // can still take a connection.
    const int state = allocate({"DisplayWarning('Check the jumper')",
        "ReqConnection('SE', 'Signal', 'Yellow')", "CommitString('Went', 'on')"});
    session->SetWindow(&window);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(recorded("Went"), "on");
    EXPECT_EQ(otherRun, Kzscript::RunRefused);
    // A refused run leaves its sensor without attributes.
    EXPECT_EQ(attributes(other), "");
    EXPECT_EQ(otherAdd.sensor, nullptr);
    EXPECT_EQ(otherAdd.refusal.toStdString(),
        "The Other cannot be added until the script that is running has ended.");
    EXPECT_TRUE(datalogger->Sensors.empty());
    EXPECT_EQ(otherSensor, nullptr);
    // The only connection is Signal on 1H. Had the other script run, its Lead would show up here
    // as well.
    ASSERT_EQ(uses(*datalogger), "1H:Signal:100:Yellow");
    EXPECT_EQ(datalogger->Connectors[0].ConnectorAttributes[0].SensorID, sensor->SensorID);
    EXPECT_EQ(boxWindow.messages, QStringList {"Check the jumper"});
    // The close comes once the run has ended, from the event loop.
    EXPECT_FALSE(closed);
    // The wait turns the event loop, which is what carries out the close. It also lets the
    // callback finish while the flag it writes to still exists.
    EXPECT_TRUE(waitFor([&] { return closed; }));
}

TEST_F(ScriptApiFields, BeepSoundsAndReadsZero)
{
    // N is set to 5 first, so the 0 recorded at the end must come from Beep and not from a fresh
    // variable.
    ASSERT_EQ(
        allocate({"VAR N : INTEGER ENDVAR", "N := 5", "N := Beep", "CommitInteger('Got', N)"}), 0);
    EXPECT_EQ(window.beeps, 1);
    EXPECT_EQ(recorded("Got"), "0");
}

TEST_F(ScriptApiFields, FieldsAreEnabledInTheEditorWhileItShowsElseOnTheAttribute)
{
    // The handle None has no attribute. Disabling it must not fail the run, so the status stays 0
    // in each of the three runs.
    const QStringList script {"ReqFloatField('Gain', 'Gain', 1, 0)", "FieldDisable('Gain')",
        "FieldDisable('None')", "CommitString('Last', getLastChangedHandle)"};
    ASSERT_EQ(allocate(script), 0);
    // Without an editor the flag on the attribute itself changes, and the script reads an empty
    // last handle.
    EXPECT_FALSE(sensor->Attributes.FindByHandle("Gain")->Enabled);
    EXPECT_EQ(recorded("Last"), "");
    ASSERT_EQ(allocate(script + QStringList {"FieldEnable('Gain')"}), 0);
    EXPECT_TRUE(sensor->Attributes.FindByHandle("Gain")->Enabled);

    TShowingEditor editor;
    session->SensorEditor = &editor;
    ASSERT_EQ(allocate(script + QStringList {"FieldEnable('Gain')"}), 0);
    EXPECT_TRUE(sensor->Attributes.FindByHandle("Gain")->Enabled);
    // With the editor set, the calls arrive there in script order, also the one for None, which
    // the sensor does not have.
    EXPECT_EQ(editor.calls, QStringList({"Gain off", "None off", "Gain on"}));
    EXPECT_EQ(recorded("Last"), "Gain");
}

// The entries are tried in list order. SEVOLT.KZS has the handle but is not a device file, the
// first RX16.MUX lacks the handle, and the second has it and takes the 32. AM416.MUX would fit
// too, but the search has ended by then. A handle that no entry has changes nothing and is no
// failure.
TEST_F(ScriptApiFields, ADeviceEntryTakesTheIntegerOfTheFirstThatHasIt)
{
    const struct
    {
        const char *file;
        const char *handle;
    } entries[] = {{"SEVOLT.KZS", "Channels"}, {"RX16.MUX", "Other"}, {"RX16.MUX", "Channels"},
        {"AM416.MUX", "Channels"}};
    for (const auto &entry : entries) {
        datalogger->Sensors.push_back(
            std::make_unique<TSensor>(QLatin1String(entry.file), ++datalogger->NextSensorID));
        datalogger->Sensors.back()->Attributes.Add(std::make_unique<TIntegerAttribute>(
            QLatin1String(entry.handle), QString(), 16, QString(), 0));
    }
    ASSERT_EQ(allocate({"ChangeMuxInteger('Channels', 32)", "ChangeMuxInteger('Missing', 1)"}), 0);
    QStringList values;
    for (const auto &held : datalogger->Sensors)
        values << held->Attributes.GetItem(0)->Value;
    EXPECT_EQ(values, QStringList({"16", "16", "32", "16"}));
}

TEST_F(ScriptApiFields, ARepetitionCopyKeepsTheFirstSensorsFields)
{
    // While this flag is set the routines must leave no trace. The script calls routines of
    // several sorts, and getRefCount('#'), which elsewhere leaves a failure that DocumentSensor
    // ends the run on, must not make this run fail.
    session->KeyWords.Duplicating = true;
    ASSERT_EQ(allocate({"VAR N : INTEGER ENDVAR", "N := getRefCount('#')",
                  "ReqFloatField('Gain', 'Gain', 1, 0)", "CommitString('S', 'x')",
                  "DocumentSensor('x')", "ReqTextOut('T', 'x', 0, FALSE)", "DisplayWarning('x')",
                  "N := Beep", "ReqScratchLoc('Tmp')", "ReqRefMemLoc('R', 'R', 'Air', 0)",
                  "ChangeDefaultLabel('T', 'Air')"}),
        0);
    // The flag belongs to the session and not to the run, so the test clears it itself.
    session->KeyWords.Duplicating = false;
    EXPECT_EQ(sensor->Attributes.Count(), 0);
    EXPECT_TRUE(window.messages.isEmpty());
    EXPECT_EQ(window.beeps, 0);
    // The scratch and reference locations asked for must not have been entered in the program
    // either.
    EXPECT_TRUE(program->InLocs().Entries().empty());
}
