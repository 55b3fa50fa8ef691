#pragma once
// A session whose interpreter knows the real script API, with a program open on our QL7X
// datalogger; a sensor's or an output's procedure runs from a few script lines.
#include "model/devices/Multiplexer.h"
#include "model/measurements/ArrayAttribute.h"
#include "model/scriptapi/KzPlugin.h"
#include "tests/model/ScriptFixture.h"
#include "tests/support/Fixtures.h"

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
    int allocate(const QStringList &lines, const QString &file = QStringLiteral("API.KZS"),
        TDevice *device = nullptr)
    {
        return run(QStringLiteral("allocate"), lines, file, device);
    }

    // Runs one procedure of a sensor file made of these lines for a new sensor of the device (the
    // datalogger when none is given), which stays with the fixture.
    int run(const QString &procedure, const QStringList &lines,
        const QString &file = QStringLiteral("API.KZS"), TDevice *device = nullptr)
    {
        sensor = newSensor(file);
        sensor->Device = device ? device : datalogger.get();
        return runOn(*sensor, procedure, lines, file);
    }

    std::unique_ptr<TSensor> newSensor(const QString &file = QStringLiteral("API.KZS"))
    {
        return std::make_unique<TSensor>(file, ++datalogger->NextSensorID);
    }

    // Runs one procedure of a file made of these lines for a measurement the test made, on the
    // sensor's device when it has one.
    int runOn(TMeasurementBase &measurement, const QString &procedure, const QStringList &lines,
        const QString &file = QStringLiteral("API.KZS"),
        const QString &section = QStringLiteral("SensorFile"))
    {
        scriptFile(file, QStringList {"PROCEDURE " + procedure} + lines + QStringList {"ENDPROC"},
            section);
        const auto *placed = dynamic_cast<const TSensor *>(&measurement);
        TDevice *device = placed && placed->Device ? placed->Device : datalogger.get();
        return Kzscript::RunMeasurementScript(procedure, device, measurement, true);
    }

    // A definition file that ships with the generator (or the tests' fixture of that name),
    // beside the test's own.
    void ship(const char *file)
    {
        QFile::copy(FixtureOrShipped(QLatin1String(file)), programFolder() + QLatin1String(file));
    }

    // Our RX16 relay multiplexer attached to the datalogger, not wired to it yet.
    TMultiplexer &attachRx16()
    {
        ship("RX16.MUX");
        datalogger->Multiplexers.push_back(std::make_unique<TMultiplexer>(QStringLiteral("RX16")));
        TMultiplexer &device = *datalogger->Multiplexers.back();
        session->DefinitionLoading = true;
        device.LoadDefinition(QStringLiteral("RX16.MUX"));
        session->DefinitionLoading = false;
        return device;
    }

    // "terminal:handle:kind:colour" per terminal use, with ":J" for a jumper and ":S<label>" for
    // a special connection; "|" between uses.
    static std::string uses(const TDevice &device)
    {
        QStringList all;
        for (const TConnector &terminal : device.Connectors) {
            for (const TConnectorAttribute &use : terminal.ConnectorAttributes) {
                QString text = QStringLiteral("%1:%2:%3:%4")
                                   .arg(terminal.TerminalName, use.Handle)
                                   .arg(use.CalledBy)
                                   .arg(use.WireColor);
                if (use.JumperID > 0)
                    text += QStringLiteral(":J");
                if (use.JumperID < 0)
                    text += QStringLiteral(":S") + use.GPLabel;
                all << text;
            }
        }
        return all.join(QLatin1Char('|')).toStdString();
    }

    // "handle:tag:caption:value:units" per attribute of the measurement, "|" between them.
    static std::string attributes(const TMeasurementBase &measurement)
    {
        QStringList all;
        for (int index = 0; index < measurement.Attributes.Count(); ++index) {
            const TAttribute &attribute = *measurement.Attributes.GetItem(index);
            all << QStringLiteral("%1:%2:%3:%4:%5")
                       .arg(attribute.Handle)
                       .arg(attribute.TypeTag)
                       .arg(attribute.Caption, attribute.GetValue(), attribute.Units);
        }
        return all.join(QLatin1Char('|')).toStdString();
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
