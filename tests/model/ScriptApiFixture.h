#pragma once
// A session whose interpreter knows the real script API, with a program open on our QL7X
// datalogger; a sensor's or an output's procedure runs from a few script lines.
#include "model/KzPlugin.h"
#include "tests/model/ScriptFixture.h"

class ScriptApiFixture : public ScriptFixture
{
protected:
    std::vector<TKzHyperTerp::TRoutine> scriptApi() const override
    {
        std::vector<TKzHyperTerp::TRoutine> api = kzPlugin::ScriptApiRoutines();
        for (const TKzHyperTerp::TRoutine &routine : testRoutines())
            api.push_back(routine);
        return api;
    }
    // Routines a test adds to the API's, to set up or look at what the API cannot.
    virtual std::vector<TKzHyperTerp::TRoutine> testRoutines() const { return {}; }

    // Runs "allocate" of a sensor file made of these lines; the sensor stays with the fixture.
    int allocate(const QStringList &lines, const QString &file = QStringLiteral("API.KZS"))
    {
        return run(QStringLiteral("allocate"), lines, file);
    }

    // Runs one procedure of a sensor file made of these lines for a new sensor of the
    // datalogger, which stays with the fixture.
    int run(const QString &procedure, const QStringList &lines,
        const QString &file = QStringLiteral("API.KZS"))
    {
        sensor = newSensor(file);
        return runOn(*sensor, procedure, lines, file);
    }

    std::unique_ptr<TSensor> newSensor(const QString &file = QStringLiteral("API.KZS"))
    {
        return std::make_unique<TSensor>(file, ++datalogger->NextSensorID);
    }

    // Runs one procedure of a file made of these lines for a measurement the test made.
    int runOn(TMeasurementBase &measurement, const QString &procedure, const QStringList &lines,
        const QString &file = QStringLiteral("API.KZS"),
        const QString &section = QStringLiteral("SensorFile"))
    {
        scriptFile(file, QStringList {"PROCEDURE " + procedure} + lines + QStringList {"ENDPROC"},
            section);
        return Kzscript::RunMeasurementScript(procedure, datalogger.get(), measurement, true);
    }

    // Runs one procedure of an output file made of these lines, for a new output of the
    // fixture's sensor (made when there is none yet) in output table 1.
    int runOutput(const QString &procedure, const QStringList &lines,
        const QString &file = QStringLiteral("APIOUT.OUT"))
    {
        if (!sensor)
            sensor = newSensor();
        scriptFile(file, {}, QStringLiteral("OutputFile"));
        output = std::make_unique<TOutput>(file, sensor.get(), nullptr, 0);
        kzPlugin::SetCurrentOutput(output.get());
        return runOn(*output, procedure, lines, file, QStringLiteral("OutputFile"));
    }

    std::unique_ptr<TSensor> sensor;
    std::unique_ptr<TOutput> output;
};
