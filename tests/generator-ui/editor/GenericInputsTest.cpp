/*
 * Exercises the sensor editor inside a running main window: the rows it builds, how sensor scripts
 * react to changes, what OK, Cancel and the save buttons leave behind, and how custom sensors are
 * designed. An action is registered with whenShown before the call that opens the dialog, because
 * that call blocks; the action runs once the dialog is up and has to end it. The checks afterwards
 * read the sensor, the input locations and the program. Answers to message boxes and file dialogs
 * are queued beforehand, and what was asked is recorded for comparison.
 */
#include "generator-ui/editor/GenericInputs.h"
#include "generator-ui/editor/FormEditAttribute.h"
#include "generator-ui/sensors/GetReps.h"
#include "generator-ui/sensors/SensorsScreen.h"
#include "generator-ui/shell/RadioGroup.h"
#include "model/Kzmisc.h"
#include "model/devices/KzInLocCollection.h"
#include "model/measurements/EditControls.h"
#include "model/measurements/Sensor.h"
#include "model/measurements/SensorAdding.h"
#include "model/scriptapi/Kzscript.h"
#include "tests/generator-ui/MainFixture.h"
#include "tests/generator-ui/editor/EditorSession.h"
#include "tests/generator-ui/editor/ManyFieldsSensor.h"
#include "tests/support/StallWatchdog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

namespace {

// A window that holds still this long no longer answers its user.
constexpr qint64 stallLimitMs = StallWatchdog::BudgetMs;

// The shipped climate station on a QL1 Series program in the main window, edited in the window's
// sensor editor with scripted answers.
class GenericInputs : public MainFixture
{
protected:
    void SetUp() override
    {
        create();
        QDir().mkpath(dir.file("bin/images"));
        openProgram("QL1.DLF");
        copyShipped({"CLIMATE.KZS", "images/CLIMATE.png"});
        recordMessages();
        // This is the main window's own editor, and the same object serves each run within a test.
        // A mode set on it, such as CustomSensorMode, is a property of the object and not of one
        // run.
        editor = main->GenericInputs;
    }

    // The sensor stays in the datalogger after the editor closes, so a test that wants a fresh one
    // has to call RemoveSensor first. EXPECT_NE is used because ASSERT_NE works only in functions
    // that return nothing.
    TSensor &addClimate()
    {
        TSensor *sensor = Kzscript::AddSensor(*datalogger, "CLIMATE.KZS");
        EXPECT_NE(sensor, nullptr);
        return *sensor;
    }

    // Runs the editor; once it shows, the edit acts on it and must end it. Should the edit fail
    // before it does, the dialog is cancelled so that the test ends.
    bool run(TMeasurementBase &measurement, const std::function<void()> &edit)
    {
        whenShown<TGenericInputs>(edit);
        return editor->Execute(measurement);
    }

    QWidget &rows() const { return *editor->ScrollBox->widget(); }

    // Finds the caption first and then returns the first W from there on, the captioned control
    // itself included. For "Air temperature" and QComboBox it passes the label and the name field
    // and returns the unit list. The search does not stop at the end of the row, so asking for a
    // class the row lacks can return a control of a later row.
    template<class W> W *control(const QString &caption) const
    {
        return rowControl<W>(rows(), caption);
    }

    // Setting a field's text from code does not count as a user's edit in Qt, so typeInRow also
    // emits textEdited, the signal that stands for typing.
    void type(const QString &caption, const QString &text) { typeInRow(rows(), caption, text); }

    // Takes the attribute's handle, such as "Site", and not the caption "Site name" that the rows
    // show. The handle has to exist on the sensor, since the found attribute is used at once.
    QString value(TSensor &sensor, const QString &handle)
    {
        return sensor.Attributes.FindByHandle(handle)->GetValue();
    }

    TGenericInputs *editor = nullptr;
};

TEST_F(GenericInputs, RowsForEveryAttributeClassAndTheFirstUserChange)
{
    TSensor &sensor = addClimate();
    QString shown;
    // This and the handle below start with values the checks reject, so the test cannot pass if
    // the edit never ran.
    bool powerEnabled = true;
    QString handle = "untouched";
    EXPECT_FALSE(run(sensor, [&] {
        shown = describeRow(rows());
        powerEnabled = control<TOvcSimpleFieldX>("Heater power (%)")->isEnabled();
        handle = editor->GetLastChangedHandle();
        editor->BtnCancel->click();
    }));
    // Split into lines so that a failure points at the row that differs. Units take three forms
    // here: a list for air temperature, an entry field for humidity and a plain label for the snow
    // levels.
    EXPECT_EQ(shown.split('|').join('\n').toStdString(),
        "L:Climate station settings\n"
        "L:Air temperature\nF9/9:AirTemp\nC:C\n"
        "L:Relative humidity\nF9/9:RelHum\nF11/15:%RH\n"
        "L:Samples per reading\nF7/5:10\n"
        "L:Settling delay (ms)\nF7/5:100\n"
        "L:Temperature offset\nF6/7:0\n"
        "L:Humidity multiplier\nF6/7:1\n"
        "L:Site name\nF11/16:North field\n"
        "X:Heated sensor head=0\n"
        "L:Heater power (%)\nF7/5:50\n"
        "L:Mains filter\nC:50 Hz\n"
        "R:Reading speed\n"
        "L:Compare with\nC:\n"
        "L:Lower snow level\nF9/9:SnowLow\nL:cm\n"
        "L:Upper snow level\nF9/9:SnowHigh\nL:cm");
    // The script's first run has no changed field: the heater is off, so is its power.
    EXPECT_FALSE(powerEnabled);
    // Building the rows and running the script for the first time count as no user change, so the
    // handle is empty and not that of some attribute.
    EXPECT_EQ(handle, "");
    EXPECT_EQ(editor->windowTitle(), "Climate Station (Version: 1.0)");
    EXPECT_TRUE(editor->BtnOK->isVisibleTo(editor));
    EXPECT_FALSE(editor->BtnSaveAs->isVisibleTo(editor));
    EXPECT_FALSE(editor->LblLongName->isVisibleTo(editor));
    EXPECT_TRUE(editor->memoComments->toPlainText().startsWith("A small climate station"));
    EXPECT_FALSE(editor->ImgSensor->isHidden());
    // The dialog is gone and so are its rows; scripts no longer reach it.
    EXPECT_EQ(rows().findChildren<TOvcSimpleFieldX *>().size(), 0);
    EXPECT_EQ(main->Session().SensorEditor, nullptr);
}

TEST_F(GenericInputs, ChangesRunUserChangeAndUnitProcedures)
{
    TSensor &sensor = addClimate();
    // Logs the steps in order: "Heater" and 1 after the first click, 0 after the second click
    // switches the heater off again, and 32 once Fahrenheit has set the offset.
    QStringList seen;
    EXPECT_TRUE(run(sensor, [&] {
        auto *power = control<TOvcSimpleFieldX>("Heater power (%)");
        control<QCheckBox>("Heated sensor head")->click();
        seen << editor->GetLastChangedHandle() << QString::number(power->isEnabled());
        control<QCheckBox>("Heated sensor head")->click();
        seen << QString::number(power->isEnabled());
        // Fahrenheit runs its own procedure, which sets the offset the field shows.
        control<QComboBox>("Air temperature")->setCurrentIndex(1);
        seen << control<TOvcSimpleFieldX>("Temperature offset")->text();
        // OK is refused while this reference is empty, as the validation test below shows, so runs
        // that take the climate station with OK first pick an entry.
        control<QComboBox>("Compare with")->setCurrentIndex(0);
        editor->BtnOK->click();
    }));
    EXPECT_EQ(seen, QStringList({"Heater", "1", "0", "32"}));
    // The offset was set by a script and not typed, yet OK stores it like any other value.
    EXPECT_EQ(value(sensor, "Offset"), "32");
    EXPECT_EQ(sensor.Attributes.FindByHandle("AirTemp")->GetActiveUnits(), "F");
    EXPECT_FALSE(value(sensor, "Compare").isEmpty());
    EXPECT_TRUE(program->Modified);
}

TEST_F(GenericInputs, ValidationKeepsTheDialogOpenWithTheFirstFault)
{
    struct Case
    {
        const char *name;
        std::function<void()> spoil;
        const char *message;
    };
    // Each case spoils one field and names the message expected for it. The last one spoils
    // nothing, because the reference left empty is the fault itself.
    const Case cases[] = {
        {"empty integer", [this] { type("Samples per reading", ""); },
            "A value is required in this field"},
        {"integer below its range", [this] { type("Settling delay (ms)", "0"); },
            "Data Entry Error.  Valid Inputs:  1 to 511"},
        {"pasted letters", [this] { type("Temperature offset", "abc"); }, "Invalid numeric format"},
        {"no choice", [this] { control<QComboBox>("Mains filter")->setCurrentIndex(-1); },
            "A selection is required"},
        {"no reference", [] {}, "You must select a reference for:  Compare with"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TSensor &sensor = addClimate();
        messages.clear();
        bool stayed = false;
        EXPECT_FALSE(run(sensor, [&] {
            // Fills the reference in the other cases, so that the one message expected can only
            // come from the spoiled field.
            if (QString(c.name) != "no reference")
                control<QComboBox>("Compare with")->setCurrentIndex(0);
            c.spoil();
            editor->BtnOK->click();
            // Read between OK and Cancel: after run() returns the dialog is closed either way, and
            // its visibility would say nothing about the refusal.
            stayed = editor->isVisible();
            editor->BtnCancel->click();
        }));
        EXPECT_TRUE(stayed);
        EXPECT_EQ(messages, QStringList(c.message));
        // The next case adds its own station, so no edit or leftover of this one can affect it.
        datalogger->RemoveSensor(&sensor);
    }
}

TEST_F(GenericInputs, CancelPutsBackWhatScriptsAndOptionsChanged)
{
    TSensor &sensor = addClimate();
    // Choosing Fahrenheit below makes a script change this value to 32. Cancel therefore has to
    // restore attributes the user never touched, not just the typed ones.
    const QString offset = value(sensor, "Offset");
    EXPECT_FALSE(run(sensor, [&] {
        control<QComboBox>("Air temperature")->setCurrentIndex(1);
        type("Site name", "South");
        editor->BtnCancel->click();
    }));
    EXPECT_EQ(value(sensor, "Offset"), offset);
    EXPECT_EQ(value(sensor, "Site"), "North field");
    // The first run disabled the heater power while the dialog showed.
    EXPECT_TRUE(sensor.Attributes.FindByHandle("HeatPower")->GetEnabled());
    // Putting the values back is not enough: a cancelled edit must not mark the program as changed
    // either, whereas OK does.
    EXPECT_FALSE(program->Modified);
}

TEST_F(GenericInputs, OkRenamesTheResultLocationAndCancelLeavesIt)
{
    TSensor &sensor = addClimate();
    TKzInLocCollection &locations = program->InLocs();
    const int number = locations.NumberOf("AirTemp");
    // NumberOf gives 0 for a name that has no location. Without this check the later lookups by
    // number could compare nothing of use.
    ASSERT_GT(number, 0);
    EXPECT_FALSE(run(sensor, [&] {
        type("Air temperature", "Outside");
        editor->BtnCancel->click();
    }));
    EXPECT_EQ(locations.NameOf(number), "AirTemp");
    EXPECT_TRUE(run(sensor, [&] {
        type("Air temperature", "Outside");
        control<QComboBox>("Compare with")->setCurrentIndex(0);
        editor->BtnOK->click();
    }));
    EXPECT_EQ(value(sensor, "AirTemp"), "Outside");
    // The number is the one read before the edit, so the existing location was renamed in place
    // and whatever refers to it by number still finds it.
    EXPECT_EQ(locations.NameOf(number), "Outside");
}

// A result takes no name another result holds, nor one typed for two results: the dialog says
// so, as the grid does, stays open and stores nothing.
TEST_F(GenericInputs, OkRefusesAResultNameTakenOrTypedTwice)
{
    TSensor &sensor = addClimate();
    // Row one takes the name the humidity result holds; a null relHum leaves that field alone. Row
    // two types one name twice in different case, which still clashes, and the message quotes the
    // second spelling. In row three the humidity takes the name that the air temperature gives up,
    // so only SnowLow, held by a snow level, is reported.
    const struct
    {
        const char *airTemp;
        const char *relHum;
        const char *refused;
    } cases[] = {
        {"RelHum", nullptr, "RelHum"},
        {"Outside", "OUTSIDE", "OUTSIDE"},
        {"SnowLow", "AirTemp", "SnowLow"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.airTemp);
        messages.clear();
        bool open = false;
        EXPECT_FALSE(run(sensor, [&] {
            type("Air temperature", c.airTemp);
            if (c.relHum)
                type("Relative humidity", c.relHum);
            control<QComboBox>("Compare with")->setCurrentIndex(0);
            editor->BtnOK->click();
            open = editor->isVisible();
            editor->BtnCancel->click();
        }));
        EXPECT_TRUE(open);
        EXPECT_EQ(messages.join('|').toStdString(),
            QString("The measurement name '%1' has been used more than once")
                .arg(c.refused)
                .toStdString());
        // The sensor is shared by the cases, so these checks also make sure the next case starts
        // from the original names.
        EXPECT_EQ(value(sensor, "AirTemp"), "AirTemp");
        EXPECT_EQ(value(sensor, "Humidity"), "RelHum");
    }
}

TEST_F(GenericInputs, EnterTakesTheSensorAfterAnEarlierCancel)
{
    TSensor &sensor = addClimate();
    EXPECT_FALSE(run(sensor, [&] {
        // Leaves the focus on Cancel as the editor closes. If it were still there on reopening,
        // Enter would press Cancel and the second run would return false.
        editor->BtnCancel->setFocus();
        editor->BtnCancel->click();
    }));
    // Enter goes to whatever has the focus as the editor opens again.
    QString focused;
    EXPECT_TRUE(run(sensor, [&] {
        // With no focused child the key goes to the dialog itself, which passes Enter to its
        // default button.
        QWidget *target = editor->focusWidget() ? editor->focusWidget() : editor;
        focused = target->metaObject()->className();
        control<QComboBox>("Compare with")->setCurrentIndex(0);
        QTest::keyClick(target, Qt::Key_Return);
    })) << focused.toStdString();
    EXPECT_TRUE(editor->BtnOK->isDefault());
}

TEST_F(GenericInputs, CancelOnTheSensorsPageTakesTheNewSensorOff)
{
    QTreeWidget *tree = main->SensorsScreen->AvailableSensors;
    main->SensorsScreen->RefreshSensorTree(true);
    // The tree is filled over several rounds of the event loop, so searching it before the build
    // has ended could miss the sensor.
    ASSERT_TRUE(waitFor([&] { return !main->SensorsScreen->TreeBuildPending(); }));
    const auto found = tree->findItems("Climate Station", Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    tree->setCurrentItem(found[0]);
    // Both dialogs are prepared before AddSelectedSensor, which does not return until they are
    // closed: the one for repetitions is accepted and the editor is cancelled.
    whenShown<TGetReps>([] {
        auto *reps = static_cast<TGetReps *>(QApplication::activeModalWidget());
        reps->OKBtn->click();
    });
    whenShown<TGenericInputs>([this] { editor->BtnCancel->click(); });
    EXPECT_EQ(main->SensorsScreen->AddSelectedSensor(), nullptr);
    EXPECT_TRUE(datalogger->Sensors.empty());
    // Removing the sensor is not enough: the location that adding it requested has to go too,
    // which NumberOf reports as 0.
    EXPECT_EQ(program->InLocs().NumberOf("AirTemp"), 0);
}

TEST_F(GenericInputs, RowsWiderThanTheScreenScrollSidewaysUncut)
{
    // A caption of 200 characters makes its row wider than any screen the tests run on.
    const QString caption = QString("Water temperature in the lower tank, ").repeated(6).left(200);
    QFile file(dir.file("bin/WIDE.KZS"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A minimal sensor script with one result under the long caption and one short text field. The
    // empty last entry makes join end the file with a line break after ENDPROC.
    file.write(QStringList(
        {"[SensorFile]", "LongName=\\Tanks\\Wide", "ShortName=Wide", "PROCEDURE allocate",
            "  ReqMemLoc('Temp', '" + caption + "', 'Temp', '@degC', 'AVG', 0)",
            "  ReqStringField('Site', 'Site', 'North', 16, 0)", "ENDPROC", ""})
                   .join("\r\n")
                   .toLatin1());
    // Closed before the script is loaded, since text still in the write buffer would be missing
    // from the file.
    file.close();
    TSensor *sensor = Kzscript::AddSensor(*datalogger, "WIDE.KZS");
    ASSERT_NE(sensor, nullptr);
    const int screenWidth = QGuiApplication::primaryScreen()->availableGeometry().width();
    // The same sensor is shown in both modes, as each run ends with Cancel and so leaves it as it
    // was.
    for (const bool custom : {false, true}) {
        SCOPED_TRACE(custom ? "custom sensor" : "sensor");
        editor->CustomSensorMode = custom;
        QStringList cut;
        bool sideways = false;
        int width = 0;
        EXPECT_FALSE(run(*sensor, [&] {
            // Geometry and scroll bar are read while the dialog shows, because the rows are gone
            // once it has closed.
            cut = cutControls(rows());
            sideways = editor->ScrollBox->horizontalScrollBar()->isVisible();
            width = editor->width();
            editor->BtnCancel->click();
        }));
        EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
        EXPECT_TRUE(sideways);
        EXPECT_LE(width, screenWidth);
    }
    editor->CustomSensorMode = false;
}

TEST_F(GenericInputs, TypingIntoALargeSensorKeepsTheWindowAnswering)
{
    ASSERT_TRUE(writeManyFieldsSensor(dir.file("bin/MANY.KZS"), 60));
    TSensor *sensor = Kzscript::AddSensor(*datalogger, "MANY.KZS");
    ASSERT_NE(sensor, nullptr);
    qint64 stall = 0;
    QString label;
    EXPECT_TRUE(run(*sensor, [&] {
        auto *count = control<TOvcSimpleFieldX>("Count 1");
        // A failure here leaves only the lambda; run() then cancels the dialog so that the test
        // still ends.
        ASSERT_NE(count, nullptr);
        count->setFocus();
        // The first key replaces the selected number. Without the selection the digits would join
        // the old value and the count would not be 2500.
        count->selectAll();
        // Starts only now, so the time spent building the rows is not measured, just the typing.
        StallWatchdog watchdog;
        // Each keystroke runs "UserChange", which walks every group of fields.
        for (const char key : {'2', '5', '0', '0'}) {
            QTest::keyClick(count, key);
            // Lets events run between the keys, so that work a keystroke puts off is done under
            // the watchdog as well.
            runEventsFor(20);
        }
        // Read before OK, so that storing the values and closing the dialog do not count as a
        // stall.
        stall = watchdog.longest();
        label = control<TOvcSimpleFieldX>("Label 1")->text();
        editor->BtnOK->click();
    }));
    EXPECT_LT(stall, stallLimitMs);
    // The script followed the last keystroke.
    EXPECT_EQ(label, "Count 2500");
    // The label was written by the script and not typed, so this shows OK storing what the script
    // derived from the last keystroke.
    EXPECT_EQ(value(*sensor, "Label1"), "Count 2500");
    EXPECT_EQ(value(*sensor, "Count1"), "2500");
}

// The same fixture with sensor editing allowed and a user sensor folder in place. The base SetUp
// has to run first, since it creates the main window whose session is changed here.
class CustomSensor : public GenericInputs
{
protected:
    void SetUp() override
    {
        GenericInputs::SetUp();
        main->Session().AllowSensorEditing = true;
        userFolder = Kzmisc::UserSensorFolder();
        QDir().mkpath(userFolder);
    }

    // Rebuilds the tree first, so that a file saved earlier in the test is listed. The whole text
    // has to match, at any depth, and the result is null unless exactly one item does.
    QTreeWidgetItem *selectInTree(const QString &text)
    {
        TSensorsScreen *page = main->SensorsScreen;
        page->RefreshSensorTree(true);
        EXPECT_TRUE(waitFor([&] { return !page->TreeBuildPending(); }));
        const auto found = page->AvailableSensors->findItems(text, Qt::MatchRecursive);
        if (found.size() != 1)
            return nullptr;
        page->AvailableSensors->setCurrentItem(found[0]);
        return found[0];
    }

    // Creates an empty file, enough for tests that only need the name to be taken.
    static void touch(const QString &path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    // Ends with a separator, so a file name can be appended directly.
    QString userFolder;
};

TEST_F(CustomSensor, SaveAsWritesAUserSensorThatAddsWithItsValues)
{
    // With 1 and 2 taken, the editor has to propose CLIMATE_3 as the next free name; the recorded
    // file request is checked for it further down.
    touch(userFolder + "CLIMATE_1.KZU");
    touch(userFolder + "CLIMATE_2.KZU");
    ASSERT_NE(selectInTree("Climate Station"), nullptr);
    QStringList state;
    answerFiles({userFolder + "CLIMATE_3.KZU"});
    // Presses Save As twice: the first long name is refused and the dialog stays, the second is
    // accepted and ends it, so no Cancel is needed.
    whenShown<TGenericInputs>([&] {
        state << QString::number(editor->BtnOK->isVisible())
              << QString::number(editor->BtnSaveAs->isVisible())
              << QString::number(editor->BtnSave->isVisible())
              << QString::number(editor->cbRepsEnabled->isVisible())
              << describeRow(rows()).section('|', 0, 2);
        // A long name the tree already lists is refused.
        editor->EditLongName->setText("Weather\\Climate Station");
        editor->BtnSaveAs->click();
        state << QString::number(editor->isVisible());
        editor->EditLongName->setText("Weather\\My Station");
        editor->EditShortName->setText("MyClim");
        type("Site name", "Ridge");
        type("Air temperature", "RidgeT");
        editor->BtnSaveAs->click();
    });
    main->SensorsScreen->CreateCustomSensor();
    EXPECT_EQ(state,
        QStringList(
            {"0", "1", "0", "1", "L:Long Name|E:Weather\\Climate Station|L:ShortName", "1"}));
    EXPECT_EQ(messages.value(0),
        "The LongName chosen is already in use.\r\nPlease enter a new long name.");
    // Save As was pressed twice but only one file was asked for, so the long name is checked
    // before the file dialog opens.
    ASSERT_EQ(fileRequests.size(), 1);
    EXPECT_EQ(fileRequests[0].folder, userFolder + "CLIMATE_3.KZU");
    // The program keeps nothing of the design; the tree lists the new file.
    EXPECT_TRUE(datalogger->Sensors.empty());
    EXPECT_TRUE(QFileInfo::exists(userFolder + "CLIMATE_3.KZU"));
    // Finding the new sensor in the rebuilt tree shows that the file was written in a form the
    // sensor list can read.
    ASSERT_NE(selectInTree("My Station"), nullptr);

    // Added, the user sensor brings its saved values, and they reach the generated program.
    whenShown<TGetReps>(
        [] { static_cast<TGetReps *>(QApplication::activeModalWidget())->OKBtn->click(); });
    QString site;
    whenShown<TGenericInputs>([&] {
        // Read as the editor opens, before anything is typed, so "Ridge" can only have come from
        // the saved file.
        site = control<TOvcSimpleFieldX>("Site name")->text();
        control<QComboBox>("Compare with")->setCurrentIndex(0);
        editor->BtnOK->click();
    });
    TSensor *added = main->SensorsScreen->AddSelectedSensor();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(site, "Ridge");
    EXPECT_EQ(added->ShortName, "MyClim");
    EXPECT_EQ(value(*added, "AirTemp"), "RidgeT");
    // Generated with the program's default output table: the result is declared by its saved
    // name.
    copyShipped({"default.plt", "ql1comp1"});
    ASSERT_NE(Kzscript::AddSensor(*datalogger, "default.plt"), nullptr);
    int compiled = 0;
    int exitCode = 0;
    QString precompiler;
    ASSERT_EQ(program->GenerateTarbasicProgram(0, compiled, exitCode, precompiler, 255), 0);
    QFile generated(dir.file("Test.DLD"));
    ASSERT_TRUE(generated.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(generated.readAll());
    const QStringList lines = text.split("\r\n");
    // The repetitions asked for were more than the four single-ended inputs take: the array
    // holds the two stations there are.
    EXPECT_EQ(added->Reps, 2);
    EXPECT_TRUE(lines.contains("Public RidgeT(2)")) << text.toStdString();
    EXPECT_TRUE(lines.contains("Units RidgeT=C"));
    // The original result name must not survive anywhere in the output, not just be missing from
    // the declaration.
    EXPECT_FALSE(text.contains("AirTemp"));
}

TEST_F(CustomSensor, SaveWritesOverItsOwnFileAndAFailedSaveKeepsTheDialogOpen)
{
    // A user sensor of the climate station, opened in the designer.
    TSensor &climate = addClimate();
    QString error;
    ASSERT_TRUE(climate.SaveAsUserFile(userFolder + "MINE.KZU", QString(), error))
        << error.toStdString();
    datalogger->RemoveSensor(&climate);
    // Added by file name alone, so it is found through the user sensor folder. The editor can then
    // offer Save, which the designer started from a shipped sensor does not show.
    TSensor *mine = SensorAdding::AddSensorFile(*datalogger, "MINE.KZU", 1, "Mine").sensor;
    ASSERT_NE(mine, nullptr);
    // Saved as a name a folder already has: the write fails.
    QDir().mkpath(userFolder + "TAKEN.KZU");
    answerFiles({userFolder + "TAKEN.KZU"});
    answerMessages({QMessageBox::Yes});
    editor->CustomSensorMode = true;
    bool saveShown = false;
    bool stayed = false;
    EXPECT_TRUE(run(*mine, [&] {
        saveShown = editor->BtnSave->isVisible();
        editor->EditLongName->setText("Weather\\Mine");
        editor->BtnSaveAs->click();
        // The failed write must leave the dialog usable: the test goes on typing in the same run
        // and then saves successfully.
        stayed = editor->isVisible();
        type("Site name", "Hill");
        editor->BtnSave->click();
    }));
    editor->CustomSensorMode = false;
    EXPECT_TRUE(saveShown);
    EXPECT_TRUE(stayed);
    // The replace question and the failure text both come from Save As. Save adds no message, so
    // it overwrites its own file without asking.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0], "Replace " + userFolder + "TAKEN.KZU?");
    EXPECT_TRUE(messages[1].contains("TAKEN.KZU")) << messages[1].toStdString();
    // "Save" wrote the design over its own file.
    QFile saved(userFolder + "MINE.KZU");
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(saved.readAll());
    EXPECT_TRUE(text.contains("LongName=Weather\\Mine"));
    EXPECT_TRUE(text.contains("Hill"));
}

TEST_F(CustomSensor, EditOpensTheOptionsDialogAndOkRebuilds)
{
    ASSERT_NE(selectInTree("Climate Station"), nullptr);
    QString before;
    QString after;
    whenShown<TGenericInputs>([&] {
        before = describeRow(rows());
        // Registered while the editor is already showing, because the click on the row's button
        // below opens this second dialog on top of it.
        whenShown<TFormEditAttribute>([&] {
            editor->FormEditAttribute->CaptionEdit->SetText("Place");
            editor->FormEditAttribute->OKBtn->click();
        });
        // The "Edit..." button of the site row.
        QPushButton *edit = nullptr;
        // Each label sets this anew, so it holds true only from the "Site name" label up to the
        // next label. The first button met in that stretch belongs to the row; other rows have
        // buttons with the same text.
        bool inRow = false;
        for (QWidget *child : rows().findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (auto *label = qobject_cast<QLabel *>(child))
                inRow = child->isVisibleTo(&rows()) && label->text() == "Site name";
            if (auto *button = qobject_cast<QPushButton *>(child); button && inRow) {
                edit = button;
                break;
            }
        }
        ASSERT_NE(edit, nullptr);
        edit->click();
        // The rows need not be rebuilt by the time the click returns, so the test waits for the
        // new caption to appear before it reads them.
        EXPECT_TRUE(waitFor([&] { return describeRow(rows()).contains("L:Place"); }));
        after = describeRow(rows());
        editor->BtnCancel->click();
    });
    main->SensorsScreen->CreateCustomSensor();
    EXPECT_TRUE(before.contains("L:Site name|F11/16:North field|B:Edit..."));
    // Only the caption differs from before; the field's value and the button came through the
    // rebuild.
    EXPECT_TRUE(after.contains("L:Place|F11/16:North field|B:Edit..."));
    EXPECT_TRUE(datalogger->Sensors.empty());
}

TEST_F(CustomSensor, ChosenFileMustBeANewKzuInTheUserFolder)
{
    touch(userFolder + "TAKEN.KZU");
    // The answers are used up in turn: a wrong folder, a wrong extension, an existing file not to
    // be replaced, and the same file with a yes. After each of the first three the file dialog
    // opens again, so only the fourth is returned.
    answerFiles({dir.file("elsewhere/X.KZU"), userFolder + "X.TXT", userFolder + "TAKEN.KZU",
        userFolder + "TAKEN.KZU"});
    answerMessages({QMessageBox::Ok, QMessageBox::Ok, QMessageBox::No, QMessageBox::Yes});
    EXPECT_EQ(editor->ChooseUserSensorFile("TAKEN.KZS"), userFolder + "TAKEN.KZU");
    EXPECT_EQ(messages,
        QStringList({"The file must be saved into " + QDir::toNativeSeparators(userFolder),
            "The file extension must be .KZU", "Replace " + userFolder + "TAKEN.KZU?",
            "Replace " + userFolder + "TAKEN.KZU?"}));
    // The proposal swaps the extension of TAKEN.KZS for KZU and adds the first free number, here
    // 1.
    EXPECT_EQ(fileRequests.value(0).folder, userFolder + "TAKEN_1.KZU");
    answerFiles({});
    // When no file is chosen the loop ends with an empty name and asks nothing further.
    EXPECT_EQ(editor->ChooseUserSensorFile("TAKEN.KZS"), "");
}

TEST_F(CustomSensor, PictureFromElsewhereIsCopiedNeverOverAFile)
{
    const QString userImages = Kzmisc::UserImageFolder();
    // The default folder is spelled "Images"; folders compare without case.
    const QString shipped = dir.file("bin/images/CLIMATE.png");
    QDir().mkpath(dir.file("pictures"));
    // Has the same file name as the shipped picture, so only its folder can decide whether it is
    // copied.
    const QString outside = dir.file("pictures/CLIMATE.png");
    ASSERT_TRUE(QFile::copy(shipped, outside));
    // A shipped picture is used where it lies.
    answerFiles({shipped});
    EXPECT_EQ(editor->ChooseImage(""), shipped);
    // One from elsewhere is copied after a yes; a second copy would replace the first.
    answerFiles({outside});
    answerMessages({QMessageBox::Yes});
    // The returned path is that of the copy and not of the chosen file, so the sensor does not
    // depend on a picture outside the image folders.
    EXPECT_EQ(editor->ChooseImage(""), userImages + "CLIMATE.png");
    EXPECT_TRUE(messages.value(0).startsWith("The image must be in the user image folder \""));
    answerFiles({outside});
    answerMessages({QMessageBox::Yes, QMessageBox::Ok});
    // The target exists from the round before, so the copy fails even after a yes. The result is
    // empty, and neither the old copy nor the outside file is handed back.
    EXPECT_EQ(editor->ChooseImage(""), "");
    EXPECT_EQ(messages.value(1), "Failed to copy " + outside + " to " + userImages + "CLIMATE.png");
}

} // namespace
