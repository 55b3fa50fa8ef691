// The field calibration wizard against the stand-in server, whose QL60 runs the FieldCal program
// with its calibration file: offsets of one element and of a whole array, a two-point
// calibration with a refused set-up, zeros of a whole array with the sensors that share its mode,
// and the ends a wizard meets without a calibration to offer.
#include "app/calibration/CalibrationWizard.h"
#include "app/calibration/FormCal.h"
#include "client/station/StationTools.h"
#include "messaging/wire/VmrStream.h"
#include "tests/support/StallWatchdog.h"
#include "tests/tools/ToolsFixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>

namespace {

const QString Ridge = QStringLiteral("QL60_Ridge");

// Works the wizard through its own buttons and lists, and reads most results back from the
// simulated logger, so that a value counts only once it has arrived there. Text from message boxes
// is collected in boxes, which tests without an expected complaint require to be empty.
class CalibrationWizardTest : public ToolsFixture
{
protected:
    void SetUp() override
    {
        ToolsFixture::SetUp();
        wizard.ServerConnection = &*connection;
        connection->Connect();
    }
    void TearDown() override
    {
        // There may be no form yet when a test ends early; an open one is closed before the
        // fixture is torn down.
        if (form())
            form()->close();
        ToolsFixture::TearDown();
    }

    TFormCal *form() const { return wizard.calWizard(); }

    // Starts the wizard on the station; true once it shows with its calibrations read.
    testing::AssertionResult open(const QString &station = Ridge)
    {
        wizard.Execute(station);
        return waitFor([&] { return form()->isVisible() && form()->Ready(); }, 15000);
    }
    // Picks the type and the field on their pages.
    void choose(const QString &type, const QString &field)
    {
        // Has to start on the introduction page. The page it ends on depends on the calibration,
        // being pgOffset for Level but pgNumReps for Temp, so the callers check it. A failed
        // ASSERT leaves only this helper, not the test.
        form()->NextButton->click();
        ASSERT_EQ(form()->currentPage(), TFormCal::pgSelectCal);
        pick(form()->lbSelectCal, type);
        form()->NextButton->click();
        ASSERT_EQ(form()->currentPage(), TFormCal::pgSelectField);
        pick(form()->lbFields, field);
        form()->NextButton->click();
    }
    static void pick(QListWidget *list, const QString &text)
    {
        const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchExactly);
        // Exactly one match is needed: first() must not meet an empty list, and with two it would
        // be unclear which was meant.
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        list->setCurrentItem(found.first());
        // setCurrentItem() does not emit itemClicked as a mouse click would, so the signal is sent
        // by hand for whatever is connected to it.
        emit list->itemClicked(found.first());
    }
    void enter(QLineEdit *edit, QPushButton *button, const QString &value)
    {
        edit->setText(value);
        button->click();
    }
    // The value the stand-in's logger holds now; element 0 for a field that is no array.
    double logged(const QString &field, quint32 element = 0)
    {
        const auto logger = server.state().logger(Ridge);
        const QList<quint32> subscripts = element ? QList<quint32> {element} : QList<quint32> {};
        // Read from the simulated logger at the server clock's present time, without going through
        // the wizard or its connection.
        const commserver::TSimVariableRead read
            = logger->read("Public", field, subscripts, 1, server.state().clock().now());
        // value(0) gives a default value instead of reading past the end when the read returned
        // nothing.
        return read.values.value(0).toDouble();
    }
    // Compares only the beginning, so a long message can be awaited by its first words. When none
    // comes, the failure lists the boxes that did.
    testing::AssertionResult waitForBox(const QString &start)
    {
        return waitFor(
                   [&] {
                       return std::any_of(boxes.begin(), boxes.end(),
                           [&](const QString &box) { return box.startsWith(start); });
                   },
                   15000)
            << " in " << boxes.join(" | ").toStdString();
    }

    TCalibrationWizard wizard;
};

TEST_F(CalibrationWizardTest, AnOffsetOnOneElementRefusesTextThatIsNoNumber)
{
    // Created before the wizard opens and asked near the end, so the longest stall is taken over
    // the whole calibration.
    StallWatchdog watchdog;
    ASSERT_TRUE(open());
    EXPECT_EQ(form()->windowTitle(), "Field Calibration");
    form()->NextButton->click();
    QStringList types;
    for (int i = 0; i < form()->lbSelectCal->count(); ++i)
        types.append(form()->lbSelectCal->item(i)->text());
    EXPECT_EQ(types, QStringList({"Offset", "Multiplier & Offset", "Zero"}));
    // choose() begins by pressing Next on the introduction page, so the wizard has to be back
    // there first.
    form()->BackButton->click();
    ASSERT_EQ(form()->currentPage(), TFormCal::pgIntroduction);
    choose("Offset", "Level");
    ASSERT_EQ(form()->currentPage(), TFormCal::pgOffset);
    EXPECT_EQ(form()->LabelOffset->text(), "Set the sensor to a known value for Level");
    EXPECT_TRUE(waitFor([&] { return form()->stSingleValue->text() == "1.27"; }));

    // The refusal comes before anything is written: the known value and the mode are both still 0
    // in the logger, and the button stays enabled for another try.
    enter(form()->OffsetEdit, form()->OffsetButton, "twelve");
    EXPECT_EQ(boxes, QStringList({"Please enter a number: twelve"}));
    EXPECT_EQ(logged("LevelKnown"), 0);
    EXPECT_EQ(logged("LevelMode"), 0);
    EXPECT_TRUE(form()->OffsetButton->isEnabled());

    // The number is written the way the user's locale does, as 12.5 or 12,5, so the test does not
    // depend on the settings of the machine.
    enter(form()->OffsetEdit, form()->OffsetButton, QLocale().toString(12.5));
    // An accepted entry empties the field and disables the button within the click, so both are
    // checked without waiting; only the end of the calibration has to be waited for.
    EXPECT_TRUE(form()->OffsetEdit->text().isEmpty());
    EXPECT_FALSE(form()->OffsetButton->isEnabled());
    ASSERT_TRUE(waitFor([&] { return form()->currentPage() == TFormCal::pgFinished; }, 15000));
    EXPECT_EQ(form()->CancelButton->text(), "&Finish");
    EXPECT_EQ(form()->NextButton->text(), "&New Cal");
    EXPECT_EQ(logged("Level"), 12.5) << "the sensor reads the value it was calibrated to";
    // Still only the box about "twelve".
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_LT(watchdog.longest(), StallWatchdog::BudgetMs) << "milliseconds without the user-interface thread";

    // On the last page the button starts another calibration: it leads to the choice of type, past
    // the introduction, and gets its usual label back.
    form()->NextButton->click();
    EXPECT_EQ(form()->currentPage(), TFormCal::pgSelectCal);
    EXPECT_EQ(form()->NextButton->text(), "&Next >");
}

TEST_F(CalibrationWizardTest, TheWholeArrayTakesAValuePerElementAndTheModeAfterTheLast)
{
    ASSERT_TRUE(open());
    choose("Offset", "Temp");
    ASSERT_EQ(form()->currentPage(), TFormCal::pgNumReps);
    form()->rbEntireArray->setChecked(true);
    form()->NextButton->click();
    ASSERT_EQ(form()->currentPage(), TFormCal::pgOffset);
    // Taking the whole array sets the logger up before any value is entered: Temp has two
    // elements, so the repetitions become 2 and the index starts at 1.
    EXPECT_TRUE(waitFor([&] { return logged("TempReps") == 2 && logged("TempIndex") == 1; }));
    EXPECT_EQ(form()->LabelOffset->text(), "Set the sensor to a known value for Temp(1)");

    enter(form()->OffsetEdit, form()->OffsetButton, "5");
    EXPECT_FALSE(form()->OffsetButton->isEnabled()) << "the step pauses before it writes";
    // The label moving on to Temp(2) is the sign that the first element is done. Entering the
    // second value before that would meet a disabled button.
    ASSERT_TRUE(waitFor([&] {
        return form()->LabelOffset->text() == "Set the sensor to a known value for Temp(2)";
    }));
    EXPECT_TRUE(form()->OffsetButton->isEnabled());
    EXPECT_TRUE(waitFor([&] { return logged("TempKnown", 1) == 5; }));
    EXPECT_EQ(logged("TempMode"), 0) << "the mode follows the last element only";

    // With the second and last value the calibration runs for both elements at once, and each then
    // reads its own known value, 5 and 6.
    enter(form()->OffsetEdit, form()->OffsetButton, "6");
    ASSERT_TRUE(waitFor([&] { return form()->currentPage() == TFormCal::pgFinished; }, 15000));
    EXPECT_EQ(logged("Temp", 1), 5);
    EXPECT_EQ(logged("Temp", 2), 6);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
}

TEST_F(CalibrationWizardTest, ATwoPointCalibrationRepeatsItsStepAfterARefusedSetUp)
{
    ASSERT_TRUE(open());
    choose("Multiplier & Offset", "Cond");
    ASSERT_EQ(form()->currentPage(), TFormCal::pgNumScans);
    form()->seNumScans->setValue(5);
    form()->NextButton->click();
    ASSERT_EQ(form()->currentPage(), TFormCal::pgTwoPoint);
    // The number chosen on the page before has to reach the logger's scan variable as part of the
    // set-up.
    EXPECT_TRUE(waitFor([&] { return logged("CalScans") == 5; }));
    // The second point stays closed until the logger has taken the first, so this button becoming
    // enabled is what the steps below wait for.
    EXPECT_FALSE(form()->SecondApplyButton->isEnabled());

    // Two equal points give the datalogger no multiplier: it refuses the set-up.
    enter(form()->FirstCalValueEdit, form()->FirstApplyButton, "10");
    ASSERT_TRUE(waitFor([&] { return form()->SecondApplyButton->isEnabled(); }, 15000))
        << "the datalogger took the first point";
    EXPECT_EQ(form()->TwoPointLabel->text(), "Set the sensor to two known values for Cond");
    enter(form()->SecondCalValueEdit, form()->SecondApplyButton, "10");
    ASSERT_TRUE(waitForBox("An error was encountered in the calibration setup. Either the"));
    // A refusal sends the step back to its first point on the same page, so both values are
    // entered again below.
    EXPECT_TRUE(form()->FirstApplyButton->isEnabled());
    EXPECT_EQ(form()->currentPage(), TFormCal::pgTwoPoint);

    enter(form()->FirstCalValueEdit, form()->FirstApplyButton, "10");
    ASSERT_TRUE(waitFor([&] { return form()->SecondApplyButton->isEnabled(); }, 15000));
    enter(form()->SecondCalValueEdit, form()->SecondApplyButton, "20");
    ASSERT_TRUE(waitFor([&] { return form()->currentPage() == TFormCal::pgFinished; }, 15000));
    // The sensor now reads 20, the second of the two points.
    EXPECT_EQ(logged("Cond"), 20);
    // The one box is the refusal; the repeated round added none.
    EXPECT_EQ(boxes.size(), 1);
}

TEST_F(CalibrationWizardTest, ZerosOfAWholeArrayTakeTheSensorsThatShareItsMode)
{
    ASSERT_TRUE(open());
    choose("Zero", "Pressure");
    ASSERT_EQ(form()->currentPage(), TFormCal::pgNumReps);
    form()->rbEntireArray->setChecked(true);
    form()->NextButton->click();
    ASSERT_EQ(form()->currentPage(), TFormCal::pgSharedFields);
    // Load uses the same mode field as Pressure, so the wizard offers to take it along. The box is
    // checked from the start, and Next alone accepts that.
    EXPECT_EQ(form()->SharedSensorsMemo->toPlainText(), "Load");
    EXPECT_TRUE(form()->cbSharedFields->isChecked());
    form()->NextButton->click();
    ASSERT_EQ(form()->currentPage(), TFormCal::pgZeroCal);
    // Both fields are set up before the zero begins. Their repetitions, 4 and 2, account for the
    // six rows below.
    EXPECT_TRUE(waitFor([&] {
        return logged("PressReps") == 4 && logged("PressIndex") == 1 && logged("LoadReps") == 2;
    }));
    QStringList rows;
    for (int row = 0; row < form()->sgZeroCal->rowCount(); ++row)
        rows.append(form()->sgZeroCal->item(row, 0)->text());
    EXPECT_EQ(rows,
        QStringList(
            {"Pressure(1)", "Pressure(2)", "Pressure(3)", "Pressure(4)", "Load(1)", "Load(2)"}));
    // Rows count from 0, so row 5 is Load(2), and column 1 holds its reading: 3.6 now and 0 once
    // the zero is done.
    EXPECT_TRUE(waitFor([&] { return form()->sgZeroCal->item(5, 1)->text() == "3.6"; }));

    form()->ZeroCalButton->click();
    // A zero needs no known values, so one click covers all six sensors. As the page does not
    // change, the new text on the Cancel button is what marks the end.
    ASSERT_TRUE(waitFor([&] { return form()->CancelButton->text() == "&Finish"; }, 15000));
    EXPECT_EQ(form()->currentPage(), TFormCal::pgZeroCal) << "a zero stays on its page";
    for (const auto &[field, element] : {std::pair {"Pressure", 1}, {"Pressure", 4}, {"Load", 2}})
        EXPECT_EQ(logged(field, element), 0) << field << "(" << element << ")";
    // The grid shows readings that arrive after the logger has changed, hence another wait
    // although the logged values were already checked.
    EXPECT_TRUE(waitFor([&] { return form()->sgZeroCal->item(5, 1)->text() == "0"; }));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
}

TEST_F(CalibrationWizardTest, WithoutACalibrationToOfferTheWizardSaysWhyAndCloses)
{
    // Writes the name as an encoded string into the simulated station's settings, which is where
    // the wizard's GetCurrentProgram comes to take it from.
    const auto program = [this](const QString &station, const QString &name) {
        server.state().station(station, [&](commserver::TSimStation &state, const auto &) {
            TVmrStream value;
            value.appendAsciiString(name);
            state.settings[89] = value.data();
            return true;
        });
    };
    struct Case
    {
        const char *name;
        QString station;
        QString program;
        QString message;
    };
    // QL95_Field appears twice, and the order matters: the first of the two needs the program the
    // station came with, which the second replaces.
    const Case cases[] = {
        {"a logger type without calibration", "QL7XTD_Pump", {},
            "Calibration is not supported for the selected logger type."},
        {"a program without its calibration file", "QL95_Field", {},
            "The current program does not support calibration."},
        {"no running program", "QL95_Field", "",
            "Unable to indentify the currently running program."},
        {"a program name without its device", Ridge, "FieldCal.dld",
            "The name of the running program does not say on which device it is: FieldCal.dld"},
    };
    for (const Case &c : cases) {
        boxes.clear();
        // A null string, made by the {} in a case, leaves the station's program alone; any other
        // value is set, even an empty one.
        if (!c.program.isNull()) {
            program(c.station, c.program);
            // The client learns of the new program some time after the server has it, and Execute
            // before then would judge the old one. form() can be used here because the first case
            // changes no program and has already run Execute.
            ASSERT_TRUE(waitFor([&] {
                return form()->StationTools->GetCurrentProgram(c.station) == c.program;
            })) << c.name;
        }
        wizard.Execute(c.station);
        EXPECT_TRUE(waitForBox(c.message)) << c.name;
        // A single box gives the reason, with no further complaint after it, and the form is not
        // left on screen.
        EXPECT_EQ(boxes.size(), 1) << c.name;
        EXPECT_FALSE(form()->isVisible()) << c.name;
    }
}

} // namespace
