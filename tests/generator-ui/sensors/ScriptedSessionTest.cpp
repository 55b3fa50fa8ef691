// A user's session on the sensors page of a QL1 Series program, step by step through the page and
// the windows it opens (repetitions, sensor editor, expressions): after each step the program
// holds exactly what the steps that took effect made, and the saved program opens to the same.
#include "generator-ui/editor/GenericInputs.h"
#include "generator-ui/editor/MathScreen.h"
#include "generator-ui/sensors/GetReps.h"
#include "generator-ui/sensors/SensorsScreen.h"
#include "generator-ui/shell/InitGrids.h"
#include "generator-ui/shell/OvcSimpleFieldX.h"
#include "model/devices/Datalogger.h"
#include "model/devices/KzInLocCollection.h"
#include "model/generate/TarbasicCodeGenerator.h"
#include "model/measurements/Sensor.h"
#include "model/program/Program.h"
#include "tests/generator-ui/MainFixture.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>

#include <functional>

namespace {

// Each modal window of the page, as it shows, gets the answer the step gave for it.
class Answers
{
public:
    Answers()
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] { answer(); });
        m_poll.start(5);
    }

    int reps = 1;
    // The sensor editor's first field that shows the old name takes the new one; an empty old
    // name types nothing. Cancel leaves the editor without taking anything.
    QString oldName;
    QString newName;
    bool cancel = false;
    // The expressions screen's text.
    QString lines;

private:
    void answer()
    {
        QWidget *shown = QApplication::activeModalWidget();
        if (auto *dialog = dynamic_cast<TGetReps *>(shown)) {
            dialog->SpinEdit->setValue(reps);
            dialog->OKBtn->click();
        } else if (auto *editor = dynamic_cast<TGenericInputs *>(shown)) {
            for (auto *field : editor->ScrollBox->widget()->findChildren<TOvcSimpleFieldX *>()) {
                if (!oldName.isEmpty() && field->text() == oldName) {
                    field->setText(newName);
                    emit field->textEdited(newName);
                    break;
                }
            }
            (cancel ? editor->BtnCancel : editor->BtnOK)->click();
        } else if (auto *screen = dynamic_cast<TMathScreen *>(shown)) {
            screen->editor->setPlainText(lines);
            screen->OKBtn->click();
            // Lines the check refuses are given up rather than offered for ever.
            if (screen->isVisible())
                screen->CancelBtn->click();
        }
    }

    QTimer m_poll;
};

class ScriptedSession : public MainFixture
{
protected:
    void SetUp() override
    {
        copyShipped({"QL1.DLF", "default.plt", "table.plt", "usrentrd.kzs", "ql1comp1"});
        // Our own sensors: a probe that takes an input, a flag and a result; a pair that takes a
        // second input the room check does not see, so that its second copy finds none.
        writeSensor("PROBE.KZS", "Probe",
            {"ReqConnection('SE', 'Lead', 'Red')", "ReqFlag('Alarm', 'Alarm flag')",
                "ReqMemLoc('Temp', 'Temperature', 'Temp', 'C', 'AVG,SMP', 0)"});
        writeSensor("PAIR.KZS", "Pair",
            {"VAR N : INTEGER ENDVAR", "ReqConnection('SE', 'Lead', 'Blue')",
                "N := ReqConnection('SE', 'Extra', 'White')", "ReqFlag('Full', 'Full')",
                "ReqMemLoc('Hits', 'Hits', 'Hits', 'n', 'AVG,SMP', 0)"});
        create();
        recordMessages();
        chooseModel("QL1 Series");
        ASSERT_TRUE(main->NewProgram());
        main->ShowSensorsPage();
        main->show();
        page = main->SensorsScreen;
    }

    void writeSensor(const QString &file, const QString &name, const QStringList &allocate)
    {
        QFile out(dir.file("bin/" + file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        const QStringList lines
            = QStringList {"[SensorFile]", "BriskletVersion=2.0", "DataLoggers=QL1 Series",
                  "LongName=\\Test\\" + name, "ShortName=" + name, "CanEdit=true", "Reps=4",
                  "UserRepsEnabled=true", "comments", "EndComments", "PROCEDURE allocate"}
            + allocate + QStringList {"ENDPROC"};
        out.write(lines.join("\r\n").toLatin1() + "\r\n");
    }

    TDatalogger &logger() { return *main->Session().CurrentDatalogger; }
    TProgram &program() { return *main->Session().CurrentProgram; }

    TSensor *sensorNamed(const QString &shortName, int member = 1)
    {
        for (const auto &sensor : logger().Sensors) {
            if (sensor->ShortName == shortName && --member == 0)
                return sensor.get();
        }
        return nullptr;
    }

    // The grid's row of the sensor, made current as a click on it makes it.
    void select(const TSensor *sensor)
    {
        // A window that was shown took the focus; the page's commands act on the grid's.
        QApplication::setActiveWindow(main.get());
        page->SourceGrid->setFocus();
        for (int row = 0; row < page->SourceGrid->rowCount(); ++row) {
            if (kzInitGrids::ObjectAs<TSensor>(page->SourceGrid, row, 0) == sensor) {
                page->SourceGrid->setCurrentCell(row, 0);
                return;
            }
        }
        ADD_FAILURE() << "no row for the sensor";
    }

    TAttribute *result(TSensor *sensor, const QString &handle)
    {
        return sensor ? sensor->Attributes.FindByHandle(handle) : nullptr;
    }

    // What the user's steps leave in the program, as one line per kind.
    std::string state()
    {
        QStringList sensors;
        QStringList lines;
        for (const auto &sensor : logger().Sensors) {
            if (sensor->IsDefaultOutputTable())
                continue;
            sensors << sensor->ShortName + (sensor->Duplicate ? "+" : "");
            for (int index = 0; index < sensor->Attributes.Count(); ++index) {
                if (auto *line
                    = dynamic_cast<TExpressionAttribute *>(sensor->Attributes.GetItem(index)))
                    lines << line->GetValue();
            }
        }
        QStringList wires;
        for (const TConnector &terminal : logger().Connectors) {
            for (const TConnectorAttribute &use : terminal.ConnectorAttributes)
                wires << terminal.TerminalName + ":" + use.Handle;
        }
        int flags = 0;
        for (const auto &flag : logger().Flags)
            flags += flag->Used() ? 1 : 0;
        QStringList locations;
        for (const auto &location : program().InLocs().Entries())
            locations << location->GetName()
                    + (location->Reps > 1 ? QString("(%1)").arg(location->Reps) : QString());
        return QStringList {"sensors " + sensors.join(','),
            "names " + Kzmain::GetVariableNames().join(','), "wires " + wires.join(','),
            "flags " + QString::number(flags), "locations " + locations.join(','),
            "lines " + lines.join('|')}
            .join('\n')
            .toStdString();
    }

    // The expressions as the precompiler sees them, as Check and Finish run it: empty when it
    // finds nothing wrong.
    QString precompiled()
    {
        int compileResult = 0;
        int exitCode = 0;
        QString path;
        const int result = program().GenerateTarbasicProgram(
            TTarbasicCodeGenerator::ExpressionCheck, compileResult, exitCode, path, 255);
        QString error;
        if (exitCode != 0)
            program().TarbasicProgram.ReadCompileResult(error, 255);
        QFile::remove(program().TarbasicProgram.FileName());
        return result == 0 && compileResult == 0 && exitCode == 0
            ? QString()
            : QString("%1/%2/%3 %4").arg(result).arg(compileResult).arg(exitCode).arg(error);
    }

    // Takes the step: the program then holds what the step says, and still passes the
    // precompiler.
    void expectStep(const std::function<void()> &take, const std::string &expected)
    {
        take();
        ASSERT_TRUE(main->Session().IsProgramOpen());
        EXPECT_EQ(state(), expected) << messages.join('|').toStdString();
        EXPECT_EQ(precompiled().toStdString(), "");
    }

    // Closes the program and opens the file.
    void closeAndOpen(const QString &path)
    {
        main->ItmClose->trigger();
        ASSERT_FALSE(main->Session().IsProgramOpen());
        ASSERT_TRUE(main->OpenProgramFile(path));
    }

    TSensorsScreen *page = nullptr;
    Answers answers;
};

TEST_F(ScriptedSession, EveryStepLeavesWhatTheStepsThatTookEffectMade)
{
    const QString saved = main->Session().WorkingDirectory() + "Session.KZW";
    const struct
    {
        const char *step;
        std::function<void()> take;
        const char *state;
    } steps[] = {
        {"add", [&] { page->AddSensorFile("PROBE.KZS"); },
            "sensors Probe\nnames Temp\nwires SE1:Lead\nflags 1\nlocations Temp\nlines "},
        {"add calculations",
            [&] {
                answers.lines = "Twice = Temp * 2\nBad = 1";
                page->AddSensorFile("usrentrd.kzs");
            },
            "sensors Probe,UsrCalc\nnames Temp,Twice,Bad\nwires SE1:Lead\nflags 1\n"
            "locations Temp,Twice,Bad\nlines Twice = Temp * 2|Bad = 1"},
        {"edit",
            [&] {
                select(sensorNamed("Probe"));
                answers.oldName = "Temp";
                answers.newName = "Air";
                page->BtnEdit->click();
                answers.oldName.clear();
            },
            "sensors Probe,UsrCalc\nnames Air,Twice,Bad\nwires SE1:Lead\nflags 1\n"
            "locations Air,Twice,Bad\nlines Twice = Air * 2|Bad = 1"},
        {"cancel an editor",
            [&] {
                select(sensorNamed("Probe"));
                answers.oldName = "Air";
                answers.newName = "Lost";
                answers.cancel = true;
                page->BtnEdit->click();
                answers.oldName.clear();
                answers.cancel = false;
            },
            "sensors Probe,UsrCalc\nnames Air,Twice,Bad\nwires SE1:Lead\nflags 1\n"
            "locations Air,Twice,Bad\nlines Twice = Air * 2|Bad = 1"},
        {"add repetitions",
            [&] {
                answers.reps = 2;
                page->AddSensorFile("PROBE.KZS");
            },
            "sensors Probe,Probe,Probe+,UsrCalc\nnames Air,Temp(1),Temp(2),Twice,Bad\n"
            "wires SE1:Lead,SE2:Lead,SE3:Lead\nflags 3\nlocations Air,Twice,Bad,Temp(2)\n"
            "lines Twice = Air * 2|Bad = 1"},
        {"delete a repetition member",
            [&] {
                select(sensorNamed("Probe", 3));
                page->BtnRemove->click();
            },
            "sensors Probe,UsrCalc\nnames Air,Twice,Bad\nwires SE1:Lead\nflags 1\n"
            "locations Air,Twice,Bad\nlines Twice = Air * 2|Bad = 1"},
        {"add with repetitions past the room",
            [&] {
                answers.reps = 2;
                page->AddSensorFile("PAIR.KZS");
            },
            "sensors Probe,Pair,UsrCalc\nnames Air,Hits(1),Twice,Bad\n"
            "wires SE1:Lead,SE2:Lead,SE3:Extra\nflags 2\nlocations Air,Twice,Bad,Hits\n"
            "lines Twice = Air * 2|Bad = 1"},
        {"rename a measurement a calculation uses",
            [&] { page->RenameMeasurement(result(sensorNamed("Probe"), "Temp"), "Outside"); },
            "sensors Probe,Pair,UsrCalc\nnames Outside,Hits(1),Twice,Bad\n"
            "wires SE1:Lead,SE2:Lead,SE3:Extra\nflags 2\nlocations Outside,Twice,Bad,Hits\n"
            "lines Twice = Outside * 2|Bad = 1"},
        {"delete a calculation line",
            [&] {
                answers.lines = "Twice = Outside * 2";
                select(sensorNamed("UsrCalc"));
                page->BtnEdit->click();
            },
            "sensors Probe,Pair,UsrCalc\nnames Outside,Hits(1),Twice\n"
            "wires SE1:Lead,SE2:Lead,SE3:Extra\nflags 2\nlocations Outside,Twice,Hits\n"
            "lines Twice = Outside * 2"},
        {"save", [&] { ASSERT_TRUE(main->SaveProgram(saved, false)); },
            "sensors Probe,Pair,UsrCalc\nnames Outside,Hits(1),Twice\n"
            "wires SE1:Lead,SE2:Lead,SE3:Extra\nflags 2\nlocations Outside,Twice,Hits\n"
            "lines Twice = Outside * 2"},
        {"open", [&] { closeAndOpen(saved); },
            "sensors Probe,Pair,UsrCalc\nnames Outside,Hits(1),Twice\n"
            "wires SE1:Lead,SE2:Lead,SE3:Extra\nflags 2\nlocations Outside,Twice,Hits\n"
            "lines Twice = Outside * 2"},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        expectStep(step.take, step.state);
    }
    // The copy that found no input said so, once.
    EXPECT_EQ(messages,
        QStringList({"The  cannot be added because there are no free SE connections on the QL1 "
                     "Series."}));
}

// The lines of a condition block compute nothing: no measurement and no declared variable of
// theirs while they stand, and nothing of them once they are deleted, also in the program saved
// and opened again.
TEST_F(ScriptedSession, AConditionBlockIsNoMeasurement)
{
    const QString saved = main->Session().WorkingDirectory() + "Block.KZW";
    const QString block = "If Temp > 5 And Temp < 30 Then\n"
                          "  Stage = 1\n"
                          "ElseIf Not Temp >= 30 Then\n"
                          "  Stage = 0\n"
                          "Else\n"
                          "  If Temp = 40 Then Alarm = 1\n"
                          "  Stage = 2\n"
                          "EndIf\n"
                          "If Temp = 1 Then\n"
                          "EndIf\n"
                          "Twice = Temp * 2";
    const struct
    {
        const char *step;
        std::function<void()> take;
        std::string state;
        // The grid's rows of the calculations.
        const char *rows;
    } steps[] = {
        {"add", [&] { page->AddSensorFile("PROBE.KZS"); },
            "sensors Probe\nnames Temp\nwires SE1:Lead\nflags 1\nlocations Temp\nlines ", ""},
        {"add a condition block",
            [&] {
                answers.lines = block;
                page->AddSensorFile("usrentrd.kzs");
            },
            "sensors Probe,UsrCalc\nnames Temp,Stage,Alarm,Twice\nwires SE1:Lead\nflags 1\n"
            "locations Temp,Stage,Alarm,Twice\nlines "
                + block.split('\n').join('|').toStdString(),
            "Stage,Alarm,Twice"},
        {"delete the block",
            [&] {
                answers.lines = "Twice = Temp * 2";
                select(sensorNamed("UsrCalc"));
                page->BtnEdit->click();
            },
            "sensors Probe,UsrCalc\nnames Temp,Twice\nwires SE1:Lead\nflags 1\n"
            "locations Temp,Twice\nlines Twice = Temp * 2",
            "Twice"},
        {"save and open",
            [&] {
                ASSERT_TRUE(main->SaveProgram(saved, false));
                closeAndOpen(saved);
                main->ShowSensorsPage();
            },
            "sensors Probe,UsrCalc\nnames Temp,Twice\nwires SE1:Lead\nflags 1\n"
            "locations Temp,Twice\nlines Twice = Temp * 2",
            "Twice"},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        expectStep(step.take, step.state);
        QStringList rows;
        for (int row = 0; row < page->SourceGrid->rowCount(); ++row) {
            if (dynamic_cast<TExpressionAttribute *>(
                    kzInitGrids::ObjectAs<TAttribute>(page->SourceGrid, row, 1)))
                rows << page->SourceGrid->item(row, 1)->text();
        }
        EXPECT_EQ(rows.join(',').toStdString(), step.rows);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

} // namespace
