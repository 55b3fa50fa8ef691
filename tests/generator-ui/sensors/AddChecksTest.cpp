/*
 * Tests the checks made before a sensor is added: how many repetitions the user is asked for,
 * which sensor files are refused and why, and whether the datalogger has enough adjacent
 * connections. The fixture opens a QL7X program and records messages, and the tests write small
 * sensor files holding just the settings a case depends on. A modal dialog blocks its caller, so
 * its answer is queued on a zero timer before the call that opens it. Where no answer is queued,
 * the call is expected to return without a dialog.
 */
#include "generator-ui/sensors/GetReps.h"
#include "generator-ui/sensors/Kzsmux.h"
#include "model/measurements/Sensor.h"
#include "model/scriptapi/KzSession.h"
#include "tests/generator-ui/MainFixture.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <functional>

class AddChecks : public MainFixture
{
protected:
    void SetUp() override
    {
        create();
        openProgram(QStringLiteral("QL7X.DLF"));
        recordMessages();
    }

    // Writes a minimal sensor file into the bin folder. The header lines join the [SensorFile]
    // section and the allocate lines become the body of the allocate procedure, so a case states
    // only what differs, such as Reps=4 or one ReqConnection.
    void writeSensor(const QString &name, const QStringList &header, const QStringList &allocate)
    {
        QFile file(dir.file(QStringLiteral("bin/")) + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QStringList lines = QStringList {"[SensorFile]", "BriskletVersion=2.0",
                                      "LongName=\\Test\\" + name, "ShortName=Probe"}
            + header + QStringList {"PROCEDURE allocate"} + allocate + QStringList {"ENDPROC"};
        file.write(lines.join("\r\n").toLatin1() + "\r\n");
    }

    // Answers the modal dialog that shows next.
    static void whenShown(const std::function<void(QWidget *)> &answer)
    {
        // The answer is captured by copy because this function returns before the timer fires. The
        // active modal widget is looked up only then, since the dialog does not exist yet when the
        // timer is set.
        QTimer::singleShot(0, qApp, [answer] { answer(QApplication::activeModalWidget()); });
    }
};

TEST_F(AddChecks, RepetitionsDialogAnswers)
{
    // One dialog serves all cases, so a count left by one, such as the 2 after the refusal, must
    // not leak into the next.
    TGetReps dialog;
    const struct
    {
        const char *label;
        int kind;
        int maximum;
        std::function<void(TGetReps &)> answer;
        int result;
        QStringList messages;
    } cases[] = {
        {"OK takes the room", 1, 4, [](TGetReps &d) { d.OKBtn->click(); }, 4, {}},
        {"Cancel adds nothing", 1, 4, [](TGetReps &d) { d.CancelBtn->click(); }, 0, {}},
        {"outputs", 2, 4, [](TGetReps &d) { d.OKBtn->click(); }, 4, {}},
        {"nought refused, then two", 1, 4,
            [](TGetReps &d) {
                // The refused OK leaves the dialog open, so the same callback can enter 2 and
                // press OK again: one message, then the result 2.
                d.SpinEdit->setValue(0);
                d.OKBtn->click();
                d.SpinEdit->setValue(2);
                d.OKBtn->click();
            },
            2, {"Enter a value between 1 and 4"}},
        {"a typed count above the room becomes the room", 1, 4,
            [](TGetReps &d) {
                // Selecting first makes the 9 replace the number in the box instead of joining its
                // digits.
                d.SpinEdit->selectAll();
                QTest::keyClicks(d.SpinEdit, "9");
                d.OKBtn->click();
            },
            4, {}},
        {"no room: nought closes", 1, 0, [](TGetReps &d) { d.OKBtn->click(); }, 0, {}},
    };
    for (const auto &c : cases) {
        // Cleared for each case, so that the comparison sees only that case's messages.
        messages.clear();
        QTimer::singleShot(0, &dialog, [&] { c.answer(dialog); });
        EXPECT_EQ(dialog.Execute(c.kind, "Therm", c.maximum, c.maximum), c.result) << c.label;
        EXPECT_EQ(messages, c.messages) << c.label;
    }
    // Kind 3 is neither sensors nor outputs. No answer is queued, so Execute must return 0 without
    // waiting for the user.
    EXPECT_EQ(dialog.Execute(3, "Therm", 4, 4), 0);

    QTimer::singleShot(0, &dialog, [&] { dialog.OKBtn->click(); });
    dialog.Execute(TGetReps::Sensors, "Therm", 4, 4);
    EXPECT_EQ(dialog.windowTitle(), "Multiple Sensors");
    EXPECT_EQ(dialog.Prompt->text(), "How many Therm sensors do you want to add?");
    EXPECT_EQ(dialog.Assist->text(), "(There is room for 4 adjacent sensors.)");
    QTimer::singleShot(0, &dialog, [&] { dialog.OKBtn->click(); });
    // The room is 4 here too, but outputs get no line about it, and the one left from the sensors
    // must be gone.
    dialog.Execute(TGetReps::Outputs, "AVG", 4, 4);
    EXPECT_EQ(dialog.windowTitle(), "Multiple Outputs");
    EXPECT_EQ(dialog.Prompt->text(), "How many AVG outputs do you want to add?");
    EXPECT_EQ(dialog.Assist->text(), "");
}

TEST_F(AddChecks, RepetitionsAskedOnlyWhereTheFileAllowsThem)
{
    writeSensor("Once.KZS", {"Reps=0", "UserRepsEnabled=1"}, {});
    writeSensor("Locked.KZS", {"Reps=4", "UserRepsEnabled=0"}, {});
    writeSensor("Many.KZS", {"Reps=4", "UserRepsEnabled=1"}, {});
    // Reps=0 rules out the question in the first file and UserRepsEnabled=0 in the second. Both
    // give one sensor without a dialog, although there is room for 4.
    EXPECT_EQ(kzsmux::AskSensorReps("Once.KZS", "Probe", 4, 4), 1);
    EXPECT_EQ(kzsmux::AskSensorReps("Locked.KZS", "Probe", 4, 4), 1);
    whenShown([](QWidget *shown) { static_cast<TGetReps *>(shown)->OKBtn->click(); });
    // OK without a change returns 3, the smaller room passed, neither the file's 4 nor the 6.
    EXPECT_EQ(kzsmux::AskSensorReps("Many.KZS", "Probe", 3, 6), 3);

    // A script without a counted connection leaves no room to go by: the user may still ask.
    QString assist;
    whenShown([&](QWidget *shown) {
        auto *dialog = static_cast<TGetReps *>(shown);
        assist = dialog->Assist->text();
        // A spin box clamps setValue to its range, so the 12 returned also shows that neither the
        // file's Reps=4 nor the room of 0 limits the box here.
        dialog->SpinEdit->setValue(12);
        dialog->OKBtn->click();
    });
    EXPECT_EQ(kzsmux::AskSensorReps("Many.KZS", "Probe", 0, 0, false), 12);
    EXPECT_EQ(assist, "");
}

TEST_F(AddChecks, SensorFilesRefusedWithTheirReasons)
{
    writeSensor("Alone.KZS", {"Exclusive=true"}, {"  ReqConnection('SE', 'Lead', 'Red')"});
    writeSensor("Plain.KZS", {}, {"  ReqConnection('SE', 'Lead', 'Red')"});
    // Never written, so the refusal must name the full path in the bin folder.
    const QString missing = dir.file(QStringLiteral("bin/")) + "Gone.KZS";
    const struct
    {
        const char *file;
        bool holdsSensor;
        bool result;
        QString message;
    } cases[] = {
        {"", false, false, {}},
        {"Plain.KZS", true, true, {}},
        {"Gone.KZS", false, false, "File not found: " + missing},
        {"Alone.KZS", false, true, {}},
        {"Alone.KZS", true, false,
            "This sensor cannot be added because it must be the only sensor on the device."},
    };
    for (const auto &c : cases) {
        messages.clear();
        // Starts each case from an empty datalogger; a sensor left by the case before would make
        // Alone.KZS fail where it should pass.
        datalogger->Sensors.clear();
        if (c.holdsSensor) {
            datalogger->Sensors.push_back(std::make_unique<TSensor>());
            datalogger->Sensors.back()->FileName = "SEVOLT.KZS";
        }
        EXPECT_EQ(kzsmux::CanAddSensorFile(*datalogger, c.file), c.result) << c.file;
        EXPECT_EQ(messages, c.message.isEmpty() ? QStringList() : QStringList {c.message})
            << c.file;
    }
    // Output-table entries do not count as sensors.
    datalogger->Sensors.front()->FileName = "default.plt";
    // The sensor is the one left by the last case, which was refused. Only its file name has
    // changed, and that turns the answer to true.
    EXPECT_TRUE(kzsmux::CanAddSensorFile(*datalogger, "Alone.KZS"));
}

TEST_F(AddChecks, RoomForRepetitionsSaysWhatFits)
{
    writeSensor("Pair.KZS", {}, {"  Req2LeadConnection('DIFF', 'Pair', 'Red', 'Black')"});
    writeSensor("Counted.KZS", {}, {"  x = 1"});
    // The refusal names the sensor by this, "The Bridge", and not by the file's ShortName,
    // "Probe".
    TKzSession::Instance().Interpreter().AddingSensorName = "Bridge";
    int count = -1;
    QString typeName;
    const QString pair = dir.file(QStringLiteral("bin/Pair.KZS"));
    int room = 0;
    // Asked with 0 repetitions just to learn the room, so the test does not depend on how many
    // DIFF connections the definition file gives.
    datalogger->CheckRoomForSensor(pair, 0, room, typeName);
    ASSERT_GT(room, 1);
    // Exactly the room still fits and one more does not: with a room of 6, 6 pass and 7 are
    // refused, the message giving both numbers.
    EXPECT_TRUE(kzsmux::ConfirmRoomForReps(*datalogger, pair, room, count, typeName));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(kzsmux::ConfirmRoomForReps(*datalogger, pair, room + 1, count, typeName));
    EXPECT_EQ(messages,
        QStringList {QStringLiteral("The Bridge cannot be added because there are not enough free, "
                                    "and adjacent, DIFF connections on the %1.\r\n(%2 adjacent "
                                    "connections are available; %3 adjacent connections were "
                                    "requested)")
                         .arg(datalogger->Name)
                         .arg(room)
                         .arg(room + 1)});
    // Nothing counted limits a sensor without connections.
    EXPECT_TRUE(kzsmux::ConfirmRoomForReps(
        *datalogger, dir.file(QStringLiteral("bin/Counted.KZS")), 50, count, typeName));
}
