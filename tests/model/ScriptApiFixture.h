#pragma once
// A session whose interpreter knows the real script API, with a program open on our QL7X
// datalogger; a sensor's "allocate" runs from a few script lines.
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
        scriptFile(file, QStringList {"PROCEDURE allocate"} + lines + QStringList {"ENDPROC"});
        sensor = std::make_unique<TSensor>(file, ++datalogger->NextSensorID);
        return Kzscript::RunMeasurementScript("allocate", datalogger.get(), *sensor, true);
    }

    std::unique_ptr<TSensor> sensor;
};
