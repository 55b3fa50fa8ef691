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
        return kzPlugin::ScriptApiRoutines();
    }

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
        scriptFile(file, QStringList {"PROCEDURE " + procedure} + lines + QStringList {"ENDPROC"});
        sensor = std::make_unique<TSensor>(file, ++datalogger->NextSensorID);
        return Kzscript::RunMeasurementScript(procedure, datalogger.get(), *sensor, true);
    }

    // Runs one procedure of an output file made of these lines, for a new output of the
    // fixture's sensor (made when there is none yet) in output table 1.
    int runOutput(const QString &procedure, const QStringList &lines,
        const QString &file = QStringLiteral("APIOUT.OUT"))
    {
        if (!sensor)
            sensor
                = std::make_unique<TSensor>(QStringLiteral("API.KZS"), ++datalogger->NextSensorID);
        scriptFile(file, QStringList {"PROCEDURE " + procedure} + lines + QStringList {"ENDPROC"},
            QStringLiteral("OutputFile"));
        output = std::make_unique<TOutput>(file, sensor.get(), nullptr, 0);
        kzPlugin::SetCurrentOutput(output.get());
        return Kzscript::RunMeasurementScript(procedure, datalogger.get(), *output, true);
    }

    std::unique_ptr<TSensor> sensor;
    std::unique_ptr<TOutput> output;
};
