#pragma once
// A session whose interpreter knows the real script API, with a program open on our QL7X
// datalogger; a sensor's or an output's procedure runs from a few script lines.
#include "model/ArrayAttribute.h"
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

    // The class, then each published property that differs from a new attribute of the class,
    // as "name=value" in the order the program file keeps them.
    static std::string dump(const TAttribute &attribute)
    {
        std::unique_ptr<TAttribute> initial
            = TAttributeList::CreateByClassName(QLatin1String(attribute.ClassName()));
        if (dynamic_cast<const TAliasAttribute *>(&attribute))
            initial = std::make_unique<TAliasAttribute>();
        if (!initial)
            return std::string("(no class ") + attribute.ClassName() + ")";
        QStringList text {QLatin1String(attribute.ClassName())};
        for (const TPropertyDescriptor &property : attribute.Properties()) {
            const QStringList value = property.get(&attribute);
            if (value != property.get(initial.get()))
                text << QLatin1String(property.name) + QLatin1Char('=')
                        + value.join(QLatin1Char('|'));
        }
        return text.join(QLatin1Char(' ')).toStdString();
    }

    static QStringList handles(const TMeasurementBase &measurement)
    {
        QStringList list;
        for (int index = 0; index < measurement.Attributes.Count(); ++index)
            list << measurement.Attributes.GetItem(index)->Handle;
        return list;
    }

    // The value of the fixture sensor's attribute, as scripts record what a routine returned.
    std::string recorded(const char *handle) const
    {
        const TAttribute *attribute = sensor->Attributes.FindByHandle(QLatin1String(handle));
        return attribute ? attribute->GetValue().toStdString() : "(none)";
    }

    std::unique_ptr<TSensor> sensor;
    std::unique_ptr<TOutput> output;
};
