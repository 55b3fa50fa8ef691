// Every input a measurement instruction reads is one its sensor is wired to. Each model gets a
// program of every sensor that lists it and still fits, so that the inputs fill up and a sensor
// that reads a number it worked out, rather than the one its wire took, reads a neighbour's
// terminal (or one nobody wired). On the modular datalogger the cards number their inputs after
// the chassis's, which is where a worked-out number goes wrong.
#include "tests/library/LibraryFixture.h"

#include "model/devices/Datalogger.h"
#include "model/devices/KzInLocCollection.h"
#include "model/devices/Multiplexer.h"
#include "model/scriptapi/KzSession.h"

#include <QSet>

namespace library {
namespace {

class InputChannels : public LibraryFixture
{
protected:
    // The sensor that stores the result: its name without an element, or its location.
    const TSensor *sensorStoring(const TMeasured &result) const
    {
        QString name = result.name.section(QLatin1Char('('), 0, 0).trimmed();
        if (name.isEmpty()) {
            const TInloc *location = main->Session().InLocs->Find(result.location);
            name = location ? location->GetName() : QString();
        }
        const TDatalogger &datalogger = *main->Session().CurrentDatalogger;
        QList<const TDevice *> devices {&datalogger};
        for (const auto &device : datalogger.Multiplexers)
            devices << device.get();
        for (const TDevice *device : std::as_const(devices)) {
            for (const auto &sensor : device->Sensors) {
                QStringList names;
                sensor->AddResultNames(names, true, true);
                for (const QString &each : std::as_const(names)) {
                    if (each.section(QLatin1Char('('), 0, 0).compare(name, Qt::CaseInsensitive)
                        == 0)
                        return sensor.get();
                }
            }
        }
        return nullptr;
    }

    // The sensors whose wires on the datalogger carry the sensor's signals: the sensor with its
    // repetitions and, for a sensor on an attached device, the device's own wiring.
    QSet<int> wiredFor(const TSensor &sensor) const
    {
        const TDatalogger &datalogger = *main->Session().CurrentDatalogger;
        const int group = sensor.Duplicate ? sensor.ParentSensorID : sensor.SensorID;
        QSet<int> ids {group};
        for (const auto &each : sensor.Device->Sensors) {
            if (each->Duplicate && each->ParentSensorID == group)
                ids << each->SensorID;
        }
        if (sensor.Device != &datalogger) {
            for (const auto &each : datalogger.Sensors) {
                if (each->MuxToLogger)
                    ids << each->SensorID;
            }
        }
        return ids;
    }

    // Where the reading goes wrong: empty when every terminal it reads carries the wire of its
    // sensor.
    QString check(const TInputReading &reading) const
    {
        TDatalogger &datalogger = *main->Session().CurrentDatalogger;
        const TSensor *sensor = sensorStoring(reading.result);
        if (!sensor)
            return QStringLiteral("stores %1 of no sensor").arg(reading.result.name);
        const QSet<int> wired = wiredFor(*sensor);
        const int type = datalogger.FindChannelIndex(reading.type);
        QStringList faults;
        for (int channel = reading.channel; channel < reading.channel + reading.count; ++channel) {
            const TChannelAttribute *found = nullptr;
            for (const TChannelAttribute &each : type >= 0
                    ? datalogger.Channels[type].ChannelAttributes
                    : QList<TChannelAttribute>()) {
                if (each.ChannelNumber == channel)
                    found = &each;
            }
            if (!found) {
                faults << QStringLiteral("%1 %2, which the datalogger does not have")
                              .arg(reading.type)
                              .arg(channel);
                continue;
            }
            for (int index : found->Indexes) {
                const TConnector &terminal = datalogger.Connectors.at(index);
                QStringList others;
                bool ours = false;
                for (const TConnectorAttribute &use : terminal.ConnectorAttributes) {
                    ours = ours || wired.contains(use.SensorID);
                    const TSensor *other = datalogger.FindSensor(use.SensorID);
                    others << (other ? other->FileName : QStringLiteral("?"));
                }
                if (!ours)
                    faults << QStringLiteral("%1 %2 on %3, wired to %4")
                                  .arg(reading.type)
                                  .arg(channel)
                                  .arg(terminal.TerminalName,
                                      others.isEmpty() ? QStringLiteral("nothing")
                                                       : others.join(QLatin1Char(',')));
            }
        }
        return faults.isEmpty()
            ? QString()
            : QStringLiteral("%1 for %2 reads %3")
                  .arg(reading.instruction, sensor->FileName, faults.join(QStringLiteral("; ")));
    }
};

TEST_F(InputChannels, EveryMeasurementReadsTheTerminalsItsSensorIsWiredTo)
{
    QStringList failures;
    for (const QString &model : Models()) {
        ASSERT_TRUE(NewProgram(model)) << model.toStdString();
        QStringList added;
        for (const TLibraryFile &file : LibraryFiles()) {
            if (file.section == QLatin1String("CalcFile") || !file.models.contains(model))
                continue;
            // Repetitions where the file takes them; a sensor that no longer fits stays out.
            QString why;
            TDevice *device = DeviceFor(file);
            if (device && Add(*device, file, file.userReps ? 2 : 1, why))
                added << file.file;
        }
        const QString finished = Finish();
        if (!finished.isEmpty()) {
            failures << QStringLiteral("%1: %2").arg(model, finished);
            continue;
        }
        const QList<TInputReading> readings
            = InputReadings(FamilyOf(main->Session().CurrentDatalogger->Name), GeneratedProgram());
        if (readings.isEmpty())
            failures << QStringLiteral("%1: no input read by %2").arg(model, added.join(u','));
        for (const TInputReading &reading : readings) {
            const QString fault = check(reading);
            if (!fault.isEmpty())
                failures
                    << QStringLiteral("%1 line %2: %3").arg(model).arg(reading.line).arg(fault);
        }
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace library
