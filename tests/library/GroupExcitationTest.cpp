// A group of thermistor probes is measured by instructions that its first sensor writes for the
// whole group, each naming one excitation output: every probe must be wired to the output that
// excites it. A single probe on the datalogger takes its share of the first output before the
// group comes, so a group either fits beside it, moves to an output with room for all of it, or
// is refused with a message that names the connections that ran short.
#include "tests/library/LibraryFixture.h"

#include "model/devices/Datalogger.h"
#include "model/devices/Multiplexer.h"
#include "model/measurements/SensorAdding.h"

namespace library {
namespace {

struct TExcitedGroup
{
    const char *file;
    // The share of an excitation output each probe of the file takes.
    double share;
};

constexpr TExcitedGroup excitedGroups[] = {{"THERMPRB.KZS", 0.25}, {"RX16THRM.KZS", 0.125}};

class GroupExcitation : public LibraryFixture
{
protected:
    // The datalogger's excitation outputs.
    QList<const TChannelAttribute *> outputs() const
    {
        const TDatalogger &datalogger = *main->Session().CurrentDatalogger;
        const int type = datalogger.FindChannelIndex(QStringLiteral("EXCITE"));
        QList<const TChannelAttribute *> found;
        for (const TChannel &channel : datalogger.Channels) {
            if (channel.ChannelType != type)
                continue;
            for (const TChannelAttribute &output : channel.ChannelAttributes)
                found << &output;
        }
        return found;
    }

    bool roomOnOneOutput(double share) const
    {
        const TDatalogger &datalogger = *main->Session().CurrentDatalogger;
        for (const TChannelAttribute *output : outputs()) {
            if (TConnector::Fits(
                    datalogger.Connectors.at(output->Indexes.first()).FreeShare(), share))
                return true;
        }
        return false;
    }

    // The terminal of the output an instruction names: a card numbers its outputs from its own
    // first.
    QString excitedTerminal(int number) const
    {
        const TDatalogger &datalogger = *main->Session().CurrentDatalogger;
        for (const TChannelAttribute *output : outputs()) {
            if (output->ChannelNumber - output->ChannelOffset == number)
                return datalogger.Connectors.at(output->Indexes.first()).TerminalName;
        }
        return QStringLiteral("(no output %1)").arg(number);
    }

    // The terminal the probe's excitation lead goes to, on the datalogger.
    QString wiredTerminal(const TSensor &probe) const
    {
        for (const TConnector &terminal : main->Session().CurrentDatalogger->Connectors) {
            for (const TConnectorAttribute &use : terminal.ConnectorAttributes) {
                if (use.SensorID == probe.SensorID
                    && use.Handle.compare(QLatin1String("Excite"), Qt::CaseInsensitive) == 0)
                    return terminal.TerminalName;
            }
        }
        return QStringLiteral("(not wired)");
    }

    // The probes in the order the program measures them: the single one, then the group.
    QList<const TSensor *> probes(const TSensor &single, const TSensor &first) const
    {
        QList<const TSensor *> found {&single, &first};
        for (const auto &sensor : first.Device->Sensors) {
            if (sensor->Duplicate && sensor->ParentSensorID == first.SensorID)
                found << sensor.get();
        }
        return found;
    }

    // Empty when every probe is excited where it is wired, else where not.
    QString compare(const QList<const TSensor *> &wired) const
    {
        const TDatalogger &datalogger = *main->Session().CurrentDatalogger;
        QStringList excited;
        for (const TInputReading &reading :
            InputReadings(FamilyOf(datalogger.Name), GeneratedProgram())) {
            for (int rep = 0; reading.excitation > 0 && rep < reading.count; ++rep)
                excited << excitedTerminal(reading.excitation);
        }
        QStringList leads;
        for (const TSensor *probe : wired)
            leads << wiredTerminal(*probe);
        return excited == leads
            ? QString()
            : QStringLiteral("wired to %1, excited on %2")
                  .arg(leads.join(QLatin1Char(',')), excited.join(QLatin1Char(',')));
    }

    // One group of reps after the single probe: empty when it is right, else what is wrong.
    QString Row(const TExcitedGroup &group, const QString &model, int reps)
    {
        const TLibraryFile single {QStringLiteral("THERMPRB.KZS"), {}, {}, {}, true};
        QString why;
        if (!NewProgram(model))
            return QStringLiteral("no new program");
        const TSensor *alone = Add(*main->Session().CurrentDatalogger, single, 1, why);
        if (!alone)
            return QStringLiteral("single probe ") + why;
        const TLibraryFile file {QLatin1String(group.file), {}, {},
            QLatin1String(group.file) == QLatin1String("RX16THRM.KZS") ? QStringLiteral("RX16")
                                                                       : QString(),
            true};
        TDevice *device = DeviceFor(file);
        if (!device)
            return QStringLiteral("the device is not wired");
        const bool fits = roomOnOneOutput(group.share * reps);
        messages.clear();
        const SensorAdding::TAddResult added
            = SensorAdding::AddSensorFile(*device, file.file, reps, QStringLiteral("Probe"));
        if (!added.sensor) {
            // Inputs may run short before the excitation does; either way the add says which.
            const QString said = added.refusal + messages.join(QLatin1Char(' '));
            if (!said.contains(QLatin1String(" connections on the ")))
                return QStringLiteral("refused without naming the connections: ") + said;
            return fits && said.contains(QLatin1String("EXCITE"))
                ? QStringLiteral("refused although an output has room: ") + said
                : QString();
        }
        if (!fits)
            return QStringLiteral("added across outputs");
        if (added.added != reps)
            return QStringLiteral("%1 of %2 added").arg(added.added).arg(reps);
        const QString fault = Finish();
        return fault.isEmpty() ? compare(probes(*alone, *added.sensor)) : fault;
    }
};

TEST_F(GroupExcitation, EveryProbeOfAGroupIsExcitedWhereItIsWired)
{
    QStringList failures;
    for (const TLibraryFile &file : LibraryFiles()) {
        for (const TExcitedGroup &group : excitedGroups) {
            if (file.file != QLatin1String(group.file))
                continue;
            for (const QString &model : file.models) {
                for (int reps = 1; reps <= 8; ++reps) {
                    const QString fault = Row(group, model, reps);
                    if (!fault.isEmpty())
                        failures << QStringLiteral("%1 x%2 on %3: %4")
                                        .arg(file.file)
                                        .arg(reps)
                                        .arg(model, fault);
                }
            }
        }
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace library
