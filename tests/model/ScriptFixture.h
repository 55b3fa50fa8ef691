#pragma once
// A session whose interpreter knows a few test-only routines, standing in for the script API:
// take an input location, set a status, raise an error, stop like the API's Stop, add an
// attribute, take a terminal and a flag, queue an output and declare Tarbasic tables. A program
// with its input locations is open on a datalogger read from our own QL7X definition.
#include "model/Kzmsg.h"
#include "model/devices/Datalogger.h"
#include "model/devices/DeviceModel.h"
#include "model/measurements/Attribute.h"
#include "model/measurements/Output.h"
#include "model/measurements/Sensor.h"
#include "model/program/Program.h"
#include "model/scriptapi/Kzscript.h"
#include "tests/model/SessionFixture.h"

#include "interp/parse/ProcParms.h"

#include <QFile>

class ScriptFixture : public SessionFixture
{
protected:
    void SetUp() override { begin(); }
    void TearDown() override { end(); }

    void begin(const QStringList &arguments = {})
    {
        for (const char *file : {"QL7X.DLF", "QL95X.DLF", "QL1.DLF"}) {
            QFile::copy(
                qEnvironmentVariable("ORVANE_BIN_DIR") + QLatin1Char('/') + QLatin1String(file),
                programFolder() + QLatin1String(file));
        }
        TKzSession::TSetup made = setup(arguments);
        made.scriptApi = scriptApi();
        session = std::make_unique<TKzSession>(made);
        session->SetWindow(&window);
        openProgram(QStringLiteral("QL7X.DLF"));
    }

    void openProgram(const QString &definition)
    {
        session->CurrentProgram = nullptr;
        session->InLocs = nullptr;
        session->CurrentDatalogger = nullptr;
        program.reset();
        datalogger = TDatalogger::CreateFromFile(definition);
        session->DeviceModels().CurrentName = datalogger->Name;
        session->CurrentDatalogger = datalogger.get();
        program = std::make_unique<TProgram>(dir.file(QStringLiteral("Test.KZW")));
        session->CurrentProgram = program.get();
        session->InLocs = &program->InLocs();
    }

    void end()
    {
        if (!session)
            return;
        session->CurrentProgram = nullptr;
        session->InLocs = nullptr;
        session->CurrentDatalogger = nullptr;
        datalogger.reset();
        program.reset();
    }

    // A definition file of the program folder: header, comments, then the script lines.
    QString scriptFile(const QString &name, const QStringList &script,
        const QString &section = QStringLiteral("SensorFile"))
    {
        writeDefinition(name,
            QStringList {QStringLiteral("[%1]").arg(section), QStringLiteral("BriskletVersion=2.0"),
                QStringLiteral("LongName=\\Test\\") + name,
                QStringLiteral("ShortName=") + name.section('.', 0, 0), QStringLiteral("comments"),
                QStringLiteral("For the test."), QStringLiteral("EndComments")}
                + script);
        return name;
    }

    static QString text(interp::TProcParms &parms, int index)
    {
        return QString::fromStdString(parms.GetParameter(index).GetAsString());
    }

    static TMeasurementBase *running()
    {
        TKzHyperTerp &terp = TKzSession::Instance().Interpreter();
        return terp.CurrentOutput ? static_cast<TMeasurementBase *>(terp.CurrentOutput)
                                  : terp.CurrentSensor;
    }

    // The routines the session's interpreter knows.
    virtual std::vector<TKzHyperTerp::TRoutine> scriptApi() const { return routines(); }

    static std::vector<TKzHyperTerp::TRoutine> routines()
    {
        using interp::TBasicParser;
        using interp::TProcParms;
        return {
            {"procedure TakeLoc(name:string);",
                [](TBasicParser &, TProcParms &parms) {
                    TKzSession::Instance().InLocs->RequestInLoc(text(parms, 1));
                }},
            {"procedure SetStatus(code:integer;msg:string);",
                [](TBasicParser &, TProcParms &parms) {
                    TScriptApiState &api = TKzSession::Instance().ScriptApi;
                    api.Status = parms.GetParameter(1).GetAsInteger();
                    api.SetMessage(text(parms, 2));
                }},
            {"procedure Override(msg:string);",
                [](TBasicParser &, TProcParms &parms) {
                    TKzSession::Instance().ScriptApi.OverrideMessage = text(parms, 1);
                }},
            {"procedure Fail;",
                [](TBasicParser &, TProcParms &) {
                    TAttribute answer;
                    answer.Value = QStringLiteral("maybe");
                    answer.AsBoolean(QStringLiteral("Value"));
                }},
            {"procedure Halt;",
                [](TBasicParser &engine, TProcParms &) {
                    TScriptApiState &api = TKzSession::Instance().ScriptApi;
                    api.Status = 18;
                    api.SetMessage(kzmsg::LoadMessage(81));
                    engine.Stop();
                }},
            {"procedure Report(msg:string);",
                [](TBasicParser &engine, TProcParms &parms) {
                    engine.ReportErrorText(text(parms, 1).toStdString());
                }},
            {"procedure AddAttr(handle:string;tag:integer);",
                [](TBasicParser &, TProcParms &parms) {
                    auto attribute = std::make_unique<TAttribute>();
                    attribute->Handle = text(parms, 1);
                    attribute->TypeTag = parms.GetParameter(2).GetAsInteger();
                    running()->Attributes.Add(std::move(attribute));
                }},
            {"procedure Wire(type:string);",
                [](TBasicParser &, TProcParms &parms) {
                    TKzHyperTerp &terp = TKzSession::Instance().Interpreter();
                    TDevice &device = *terp.CurrentDevice;
                    device.Connect(device.FindChannelIndex(text(parms, 1)), 1, QStringLiteral("w"),
                        {QStringLiteral("Red")}, 100, QString(), 0, 1.0);
                }},
            {"procedure TakeFlag;",
                [](TBasicParser &, TProcParms &) {
                    TKzSession &session = TKzSession::Instance();
                    TFlag *flag = session.CurrentDatalogger->GetFreeFlag();
                    flag->SetUsed(true);
                    flag->SensorID = session.CurrentDatalogger->NextSensorID;
                }},
            {"procedure Queue(file:string);",
                [](TBasicParser &, TProcParms &parms) {
                    TKzSession &session = TKzSession::Instance();
                    session.OutputQueue->push_back(std::make_unique<TOutput>(
                        text(parms, 1), session.Interpreter().CurrentSensor, nullptr, 0));
                }},
            {"procedure Label(text:string);",
                [](TBasicParser &, TProcParms &parms) {
                    TKzSession::Instance().Interpreter().CurrentOutput->OutputLabels.append(
                        text(parms, 1));
                }},
            {"procedure DeclareTable(name:string;rate:integer);",
                [](TBasicParser &, TProcParms &parms) {
                    TTarbasicProgram &part = TKzSession::Instance().CurrentProgram->TarbasicProgram;
                    part.DataTables.push_back(
                        std::make_unique<TTarbasicDataTable>(text(parms, 1), 500, 1));
                    part.DataIntervals.push_back(std::make_unique<TTarbasicDataInterval>(
                        0, parms.GetParameter(2).GetAsInteger(), QStringLiteral("Min"), -1));
                }},
            {"procedure repsDisable;", [](TBasicParser &, TProcParms &) {}},
            {"procedure repsEnable;", [](TBasicParser &, TProcParms &) {}},
        };
    }

    // The location's reference count, -1 when it does not exist.
    int refs(const char *name) const
    {
        const int number = program->InLocs().NumberOf(QLatin1String(name));
        return number ? program->InLocs().RefCount(number) : -1;
    }

    std::unique_ptr<TDatalogger> datalogger;
    std::unique_ptr<TProgram> program;
};
