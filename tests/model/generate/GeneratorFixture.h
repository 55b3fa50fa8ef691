/*
 * Lets a test build a program from script files it writes itself and read back what was generated.
 * The sensor and output helpers write files whose procedures call the routines registered in
 * scriptApi, and those routines append to the session's current program or add attributes to the
 * running sensor. The routines reach that state through TKzSession::Instance(), so a program must
 * be open before any script runs. Clock and star-4 slots outlive a single helper call, so SetUp
 * puts both into a known state.
 */
#pragma once
// A program to generate: the fixture's session with a few more test-only routines that stand in
// for the script API's program text (an instruction line with its prefix, a header line, the
// Tarbasic main-program text), results, star-4 slots, flags and wires. Sensors and outputs are
// made from definition files of a few script lines.
#include "model/Kzmisc.h"
#include "model/devices/Multiplexer.h"
#include "model/measurements/ArrayAttribute.h"
#include "model/measurements/EditableAttribute.h"
#include "model/scriptapi/ScriptApiMemory.h"
#include "tests/model/ScriptFixture.h"

#include <QDateTime>

class GeneratorFixture : public ScriptFixture
{
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        // Star4 marks the slots it takes and nothing in this fixture releases them, so clearing
        // here keeps slot numbers independent of what ran before.
        kzPlugin::ClearStar4Slots();
        // A fixed time makes the summary comparable as text. Its one-digit parts also show the
        // padding: the date is expected as 3/7/2026, the time as 09:05:02.
        Kzmisc::Clock = [] { return QDateTime(QDate(2026, 3, 7), QTime(9, 5, 2)); };
    }
    void TearDown() override
    {
        // The clock is global, so without this the tests that follow would still see the fixed
        // time.
        Kzmisc::Clock = &QDateTime::currentDateTime;
        ScriptFixture::TearDown();
    }

    std::vector<TKzHyperTerp::TRoutine> scriptApi() const override
    {
        using interp::TBasicParser;
        using interp::TProcParms;
        std::vector<TKzHyperTerp::TRoutine> list = routines();
        list.push_back({"procedure Emitln(s:string);", [](TBasicParser &, TProcParms &parms) {
                            TKzSession &state = TKzSession::Instance();
                            TKzHyperTerp &terp = state.Interpreter();
                            const QString procedure = terp.CurrentProcedure.toUpper();
                            // Text is taken only while one of these two procedures runs, compared
                            // without regard to case. The same call in "allocate" is silently
                            // ignored.
                            if (procedure != "GENERATEDLDCODE" && procedure != "CLEANUP")
                                return;
                            // A negative number stands for "none" and leaves its field empty,
                            // while 0 is a real number and is written.
                            const auto id = [](int value) {
                                return value < 0 ? QString() : QString::number(value);
                            };
                            // The prefix is device, sensor and output number, each followed by a
                            // backslash, then a tilde. Device 0, sensor 3 and no output with the
                            // text P1,1,1 give 0\3\\~P1,1,1.
                            state.CurrentProgram->Instructions.append(
                                id(terp.CurrentDevice ? terp.CurrentDevice->DeviceID : -1) + '\\'
                                + id(terp.CurrentSensor ? terp.CurrentSensor->SensorID : -1) + '\\'
                                + id(terp.CurrentOutput ? terp.CurrentOutput->OutputID : -1) + "\\~"
                                + text(parms, 1));
                        }});
        list.push_back({"procedure Header(s:string);", [](TBasicParser &, TProcParms &parms) {
                            TKzSession::Instance().CurrentProgram->HeaderLines.append(
                                text(parms, 1));
                        }});
        list.push_back(
            {"procedure EmitMain(s:string);", [](TBasicParser &, TProcParms &parms) {
                 // The newline is added here, so scripts pass their line without one.
                 TKzSession::Instance().CurrentProgram->TarbasicProgram.TablePltToMain.append(
                     text(parms, 1) + '\n');
             }});
        list.push_back(
            {"procedure Result(handle:string;name:string);", [](TBasicParser &, TProcParms &parms) {
                 // The handle fills the first two arguments, so a test chooses only handle and
                 // name; unit and "AVG" are the same for each result.
                 running()->Attributes.Add(std::make_unique<TVariableAttribute>(
                     text(parms, 1), text(parms, 1), text(parms, 2), "mV", "AVG", 0));
             }});
        list.push_back({"procedure Star4(caption:string);", [](TBasicParser &, TProcParms &parms) {
                            const int slot = kzPlugin::FindFreeStar4Slot();
                            // Marked as taken at once, so that the next call finds another slot.
                            TKzSession::Instance().Star4Slots[std::size_t(slot)] = true;
                            running()->Attributes.Add(std::make_unique<TStar4Attribute>(
                                QStringLiteral("star4_%1").arg(slot), text(parms, 1), slot));
                        }});
        list.push_back({"procedure Lead(type:string;first:string;second:string);",
            [](TBasicParser &, TProcParms &parms) {
                // Dereferenced without a check, so Lead belongs in procedures that run with a
                // current device.
                TDevice &device = *TKzSession::Instance().Interpreter().CurrentDevice;
                // The first argument picks the channel by its type name and the other two label
                // its leads: 'DIFF', 'Signal,Red', 'Black' end up in the summary as 1H and 1L.
                device.Connect(device.FindChannelIndex(text(parms, 1)), 1, QStringLiteral("lead"),
                    {text(parms, 2), text(parms, 3)}, 100, QString(), 0, 1.0);
                running()->Attributes.Add(std::make_unique<TAttribute>(
                    "lead", "Lead", QString(), QString(), 1, QString(), 0));
            }});
        list.push_back({"procedure Flag(caption:string);", [](TBasicParser &, TProcParms &parms) {
                            TKzSession &state = TKzSession::Instance();
                            TFlag *flag = state.CurrentDatalogger->GetFreeFlag();
                            // Marking the flag as used makes the next call get another one, so a
                            // sensor file added twice receives flags 1 and 2.
                            flag->SetUsed(true);
                            running()->Attributes.Add(std::make_unique<TFlagAttribute>(
                                "flag", text(parms, 1), flag->FlagNumber));
                        }});
        list.push_back({"procedure Note(s:string);", [](TBasicParser &, TProcParms &parms) {
                            running()->Attributes.Add(
                                std::make_unique<TDocumentationAttribute>(text(parms, 1), 18));
                        }});
        return list;
    }

    // A sensor file whose "allocate" and "GenerateDLDCode" run these lines.
    QString sensorFile(const QString &name, const QStringList &allocate,
        const QStringList &generate, const QStringList &more = {})
    {
        // The extra lines follow the last ENDPROC, so they can hold whole further procedures, such
        // as a Cleanup, from which Emitln also writes. Empty lists leave procedures without a
        // body.
        return scriptFile(name,
            QStringList {"PROCEDURE allocate"} + allocate
                + QStringList {"ENDPROC", "PROCEDURE GenerateDLDCode"} + generate
                + QStringList {"ENDPROC"} + more);
    }

    TSensor *addSensor(const QString &file, TDevice *device = nullptr)
    {
        // Without a device the sensor goes to the datalogger. A failed add is recorded but does
        // not stop the test, so the returned pointer can then be null.
        TSensor *sensor = Kzscript::AddSensor(device ? *device : *datalogger, file);
        EXPECT_TRUE(sensor) << file.toStdString();
        return sensor;
    }

    // An output of the sensor's first result in the table, with its labels, whose
    // "GenerateDLDCode" runs the lines.
    TOutput *addOutput(TSensor &sensor, const QString &name, int table, const QStringList &labels,
        const QStringList &generate)
    {
        scriptFile(name,
            QStringList {"PROCEDURE GenerateDLDCode"} + generate + QStringList {"ENDPROC"},
            QStringLiteral("OutputFile"));
        auto output = std::make_unique<TOutput>(name, &sensor, nullptr, table);
        output->OutputLabels = labels;
        sensor.Outputs.push_back(std::move(output));
        // The sensor owns the output. The pointer stays valid when more outputs are added, because
        // the vector holds unique_ptrs and only those move.
        return sensor.Outputs.back().get();
    }

    // An attached device of the datalogger, wired by a sensor of the datalogger.
    TMultiplexer *addDevice(const QString &wiringFile)
    {
        datalogger->Multiplexers.push_back(std::make_unique<TMultiplexer>(QStringLiteral("RX16")));
        TMultiplexer *device = datalogger->Multiplexers.back().get();
        // No device is passed, so the wiring sensor is owned by the datalogger and the multiplexer
        // merely points to it.
        TSensor *wiring = addSensor(wiringFile);
        wiring->MuxToLogger = true;
        device->MuxToLoggerWiring = wiring;
        device->Connected = true;
        return device;
    }

    // The user calculation entry with these expression lines.
    void addCalculation(const QStringList &expressions)
    {
        // Built directly, without a script file, so no "allocate" runs. The counter is raised
        // before use, so the entry's number is the new value of NextSensorID.
        auto entry = std::make_unique<TSensor>("usrentrd.kzs", ++datalogger->NextSensorID);
        for (const QString &line : expressions)
            entry->Attributes.Add(std::make_unique<TExpressionAttribute>("expr", line));
        datalogger->Sensors.push_back(std::move(entry));
    }

    QString programFile(const QString &extension = QStringLiteral(".DLD")) const
    {
        return dir.file(QStringLiteral("Test") + extension);
    }

    // Texts as std::string, so that a failed comparison shows where they differ.
    static std::string read(const QString &path)
    {
        QFile file(path);
        // Read without text mode, so the \r\n endings that lines() produces are compared as they
        // stand. A file that can't be opened gives a marker that shows up in the failure message.
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "<missing>";
    }

    // Lines joined as generated files end them.
    static std::string lines(const QStringList &list)
    {
        // The last line gets an ending too: a and b become a\r\nb\r\n.
        return (list.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toStdString();
    }
};
