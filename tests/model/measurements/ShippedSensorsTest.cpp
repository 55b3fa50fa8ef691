// Every sensor we ship, added as the sensors page adds it to each datalogger we ship and to a
// relay multiplexer on it, then asked for its program lines: what the model holds afterwards is
// written out and compared with what the definition files' scripts must give.
#include "model/generate/ArrayBasedCodeGenerator.h"
#include "model/measurements/SensorAdding.h"
#include "model/scriptapi/ScriptApiMemory.h"
#include "tests/model/ScriptApiFixture.h"

#include <functional>
#include <span>

namespace {

// Turns the adding of one sensor into a text that can be compared as a whole. addAndGenerate opens
// a new program, asks the definition filter whether the file is offered, adds it, lets the
// generator run the scripts, and appends what modelDump finds in the model. The filter has to come
// first, since it also yields the display name used for the addition. The dump is written in the
// model's own order, so a change of order fails a test just as a changed value does.
class ShippedSensors : public ScriptApiFixture
{
protected:
    // A definition file used in the tables below must either be in this list or be put in place by
    // the base SetUp, which runs first.
    void SetUp() override
    {
        ScriptApiFixture::SetUp();
        for (const char *file :
            {"QL5TD.DLF", "QL2X.DLF", "QL3.DLF", "QLW1.DLF", "DIFFVOLT.KZS", "FLOWPULS.KZS",
                "FUTUREGA.KZS", "PUMPCTRL.KZS", "RX16THRM.KZS", "SEVOLT.KZS", "SOILPROF.KZS",
                "THERMREP.KZS", "WINDVANE.KZS", "RX16.MUX", "AVG.OUT", "SMP.OUT", "MAX.OUT"})
            ship(file);
    }

    // A new program on the model, holding what before adds; with a multiplexer the file goes to
    // an RX16 attached to it, else to the datalogger. edit sees the added sensor before the
    // program lines are asked for, as the sensor editor would. "not offered" when the sensor
    // lists would not show the file.
    std::string addAndGenerate(const char *model, const char *file, int reps, bool onMultiplexer,
        const std::function<void()> &before = {}, const std::function<void(TSensor &)> &edit = {})
    {
        openProgram(QLatin1String(model));
        // Star-4 slots are kept in the session and not in the program. Clearing them lets each
        // case start from the first slot, so the pump control gets star4_1 whatever ran before it.
        kzPlugin::ClearStar4Slots();
        // This runs on the opened program but before the messages are cleared, so what it adds
        // shows up in the dump while its messages do not.
        if (before)
            before();
        window.messages.clear();
        TDevice *device = datalogger.get();
        // The multiplexer joins the datalogger unwired. Its wiring appears in the dump only if the
        // addition below gets that far.
        if (onMultiplexer) {
            datalogger->Multiplexers.push_back(
                std::make_unique<TMultiplexer>(QStringLiteral("RX16")));
            device = datalogger->Multiplexers.back().get();
        }
        QString tree;
        // The device list offers the multiplexer only to the dataloggers its file names.
        if (onMultiplexer
            && session->FilterDefinitionFile(
                   datalogger->Name, QString(), QStringLiteral("RX16.MUX"), 1, QString(), tree)
                != 0)
            return "not offered\n";
        // The level is 2 for a file that goes on the multiplexer and 1 for one on the datalogger.
        // Any answer other than 0 means that the lists would not show the file, and the text then
        // ends without a dump.
        if (session->FilterDefinitionFile(datalogger->Name, device->Name, QLatin1String(file),
                onMultiplexer ? 2 : 1, QString(), tree)
            != 0)
            return "not offered\n";
        // The tree path has its parts separated by backslashes, and the last part is the name the
        // user sees. It is the "Thermistor Probe" in the refusal for THERMREP.KZS, whose short
        // name is Therm.
        const QString displayName = tree.section(QLatin1Char('\\'), -1);
        // The scripts run inside the addition, so the interpreter needs the name before that call.
        session->Interpreter().AddingSensorName = displayName;
        const SensorAdding::TAddResult result
            = SensorAdding::AddSensorFile(*device, QLatin1String(file), reps, displayName);
        QStringList text {QStringLiteral("added %1 of %2").arg(result.added).arg(reps)};
        // Messages and refusals get separate prefixes because they come by different routes: a
        // message was shown in the window, whereas a refusal is returned in the result for the
        // caller to show.
        for (const QString &message : std::as_const(window.messages))
            text << QStringLiteral("message: ") + message;
        if (!result.refusal.isEmpty())
            text << QStringLiteral("refused: ") + result.refusal;
        // The edit comes after the addition and before the generator, the one point where a
        // changed attribute can still affect the program lines.
        if (result.sensor && edit)
            edit(*result.sensor);
        // Without a sensor nothing is generated, but the dump still follows. The expected text of
        // a failed addition ends after its message or refusal, which proves that no sensor,
        // terminal use, flag or location was left in the model.
        if (result.sensor) {
            // The sensors' share of any family's program: the lines their scripts emit.
            TArrayBasedCodeGenerator generator(dir.file(QStringLiteral("Test")));
            // Old instructions and an old message are cleared first, so that all that is reported
            // below stems from this run.
            program->Instructions.clear();
            session->ScriptApi.SetMessage(QString());
            // The sensors' lines are generated before the calculations. The two results are
            // written separately because a control entry fails in the second step: PUMPCTRL.KZS
            // without a measurement gives "generated 0 19".
            const int generated = generator.GenerateSensorsCode();
            const int calculated = generator.GenerateCalculations(0);
            text << QStringLiteral("generated %1 %2").arg(generated).arg(calculated);
            if (generated != 0 || calculated != 0)
                text << QStringLiteral("generation message: ") + session->ScriptApi.Message;
        }
        // Line ends inside a message would read as separate facts.
        return (text + modelDump())
                   .join(QLatin1Char('\n'))
                   .replace(QStringLiteral("\r\n"), QStringLiteral("\\r\\n"))
                   .toStdString()
            + '\n';
    }

    // The model after the addition, one fact a line, in the model's own order.
    QStringList modelDump() const
    {
        // The datalogger comes before its multiplexers, and what belongs to the program or session
        // as a whole follows the devices. Flags and star-4 slots get a line only if at least one
        // is taken, so most expected texts have neither.
        QStringList text;
        dumpDevice(*datalogger, text);
        for (const auto &device : datalogger->Multiplexers)
            dumpDevice(*device, text);
        QStringList flags;
        for (const auto &flag : datalogger->Flags) {
            if (flag->Used())
                flags << QStringLiteral("%1 of %2").arg(flag->FlagNumber).arg(flag->SensorID);
        }
        if (!flags.isEmpty())
            text << QStringLiteral("flags ") + flags.join(QStringLiteral(", "));
        QStringList taken;
        // The slot's index is what is written, and it agrees with the number in the attribute:
        // star4_1 goes with "star-4 slots 1".
        for (std::size_t slot = 0; slot < session->Star4Slots.size(); ++slot) {
            if (session->Star4Slots[slot])
                taken << QString::number(slot);
        }
        if (!taken.isEmpty())
            text << QStringLiteral("star-4 slots ") + taken.join(QStringLiteral(", "));
        // All locations are listed, including scratch ones, which are marked because they stand at
        // refs 0 although a sensor uses them.
        for (const auto &location : program->InLocs().Entries()) {
            text << QStringLiteral("location %1 %2 refs %3%4")
                        .arg(location->Number())
                        .arg(location->GetName())
                        .arg(location->ReferenceCount)
                        .arg(program->InLocs().IsScratch(location->Number())
                                ? QStringLiteral(" scratch")
                                : QString());
        }
        // An instruction line starts with its device's id, which depends on how many devices
        // were made before: the device's name stands in for it.
        for (QString line : program->Instructions) {
            const QString id = line.section(QLatin1Char('\\'), 0, 0);
            if (datalogger->DeviceID == id.toInt())
                line.replace(0, id.size(), datalogger->Name);
            for (const auto &device : datalogger->Multiplexers) {
                if (device->DeviceID == id.toInt())
                    line.replace(0, id.size(), device->Name);
            }
            text << QStringLiteral("code ") + line;
        }
        return text;
    }

    // Writes the sensors with their attributes and outputs first, then the terminals. A connection
    // thus shows twice, as an attribute with its channel and as a use of a terminal, and the two
    // can be checked against each other.
    static void dumpDevice(const TDevice &device, QStringList &text)
    {
        for (const auto &sensor : device.Sensors) {
            // A copy is followed by the id of its first sensor, as in "reps 1 copy of 1". The
            // sensor that stands for the connection of a multiplexer to the datalogger is marked
            // "wiring".
            text << QStringLiteral("%1: sensor %2 %3 reps %4%5%6")
                        .arg(device.Name)
                        .arg(sensor->SensorID)
                        .arg(sensor->ShortName)
                        .arg(sensor->Reps)
                        .arg(sensor->Duplicate
                                ? QStringLiteral(" copy of %1").arg(sensor->ParentSensorID)
                                : QString())
                        .arg(sensor->MuxToLogger ? QStringLiteral(" wiring") : QString());
            for (int index = 0; index < sensor->Attributes.Count(); ++index)
                dumpAttribute(*sensor->Attributes.GetItem(index), QStringLiteral("  "), text);
            for (const auto &output : sensor->Outputs) {
                text << QStringLiteral("  output %1 of %2 table %3%4")
                            .arg(output->FileName, output->Measurement)
                            .arg(output->TableNumber)
                            .arg(output->Automatic ? QStringLiteral(" automatic") : QString());
            }
        }
        // Free terminals write nothing. A terminal shared by several sensors writes one line for
        // each use.
        for (const TConnector &terminal : device.Connectors) {
            for (const TConnectorAttribute &use : terminal.ConnectorAttributes) {
                // The caption may be empty, which leaves "/Red", while a multiplexer's wire has
                // both parts, as in "COM H/White". The single percent sign after %8 is no
                // placeholder, since no digit follows it, and is printed behind the share, as in
                // "25%". Jumper, label and namespace appear only where they are set.
                text << QStringLiteral("%1 %2: %3 by %4 sensor %5 wire %6/%7 %8%%9%10%11")
                            .arg(device.Name, terminal.TerminalName, use.Handle)
                            .arg(use.CalledBy)
                            .arg(use.SensorID)
                            .arg(use.WireCaption, use.WireColor)
                            .arg(use.ConsumedPercent)
                            .arg(use.JumperID ? QStringLiteral(" jumper %1").arg(use.JumperID)
                                              : QString())
                            .arg(use.GPLabel.isEmpty() ? QString()
                                                       : QStringLiteral(" label ") + use.GPLabel)
                            .arg(terminal.NameSpace.isEmpty()
                                    ? QString()
                                    : QStringLiteral(" namespace ") + terminal.NameSpace);
            }
        }
    }

    // "class handle tag: caption = value", then what the attribute holds besides.
    static void dumpAttribute(const TAttribute &attribute, const QString &indent, QStringList &text)
    {
        // The class name is part of the line, so an attribute of the wrong kind fails the
        // comparison even when its value is right.
        QString line = QStringLiteral("%1%2 %3 tag %4: \"%5\" = \"%6\"")
                           .arg(indent, QLatin1String(attribute.ClassName()), attribute.Handle)
                           .arg(attribute.TypeTag)
                           .arg(attribute.Caption, attribute.GetValue());
        if (!attribute.Units.isEmpty())
            line += QStringLiteral(" units \"%1\"").arg(attribute.Units);
        // A comma means that there are units to choose from, so the active one is written as well:
        // "mV,V" is followed by chosen "V", while "Deg C" alone has nothing after it.
        if (attribute.Units.contains(QLatin1Char(',')))
            line += QStringLiteral(" chosen \"%1\"").arg(attribute.GetActiveUnits());
        if (!attribute.ValidOutPuts.isEmpty())
            line += QStringLiteral(" outputs \"%1\"").arg(attribute.ValidOutPuts);
        // An address of 0 means that no location is tied to the attribute, and nothing is written.
        // The pump control's reference shows both states: its placeholder Measured has no
        // location, and after SEVolt is picked the line ends with "location 1".
        if (const auto *editable = dynamic_cast<const TEditableAttribute *>(&attribute);
            editable && editable->InLocAddr)
            line += QStringLiteral(" location %1").arg(editable->InLocAddr);
        if (const auto *array = dynamic_cast<const TArrayAttribute *>(&attribute))
            line += QStringLiteral(" dimension %1").arg(array->Dimension());
        // Elements and aliases both point into an array, but are told apart by word: "index" for
        // an element such as SoilVWC(2), "element" for an alias such as VWC_20. Both of these have
        // the number 2.
        if (const auto *element = dynamic_cast<const TArrayElementAttribute *>(&attribute))
            line += QStringLiteral(" index %1").arg(element->Index);
        if (const auto *alias = dynamic_cast<const TAliasAttribute *>(&attribute))
            line += QStringLiteral(" element %1").arg(alias->ArrayIndex);
        if (attribute.GetSilent())
            line += QStringLiteral(" silent");
        if (!attribute.GetEnabled())
            line += QStringLiteral(" disabled");
        // The line has to be added before the aliases are visited, so that they stand below the
        // array they belong to.
        text << line;
        if (const auto *array = dynamic_cast<const TArrayAttribute *>(&attribute)) {
            // The aliases are reached through their array and are indented by two more spaces. The
            // elements, such as Depths(2), are attributes of the sensor itself and so stay at the
            // outer level.
            for (const auto &alias : array->AliasList())
                dumpAttribute(*alias, indent + QStringLiteral("  "), text);
        }
    }
};

// One addition and the whole text it must give. The texts are compared exactly, down to the final
// line end.
struct TCase
{
    // The definition file, which need not match the name in the dump: QL1.DLF is written as "QL1
    // Series" and QL5TD.DLF as "QL5TD/QL5ZV".
    const char *model;
    const char *file;
    // How many repetitions are asked for. The first line of the expected text sets this against
    // the number really added, as in "added 0 of 2".
    int reps;
    bool onMultiplexer;
    const char *expected;
};

// Refused by the lists: a file for other dataloggers, one newer than the generator, a sensor that
// only goes on a multiplexer, and a datalogger sensor offered for a multiplexer.
const TCase notOffered[] = {
    {"QL1.DLF", "DIFFVOLT.KZS", 1, false, "not offered\n"},
    {"QL1.DLF", "FLOWPULS.KZS", 1, false, "not offered\n"},
    {"QL5TD.DLF", "FLOWPULS.KZS", 1, false, "not offered\n"},
    {"QL1.DLF", "FUTUREGA.KZS", 1, false, "not offered\n"},
    {"QL5TD.DLF", "FUTUREGA.KZS", 1, false, "not offered\n"},
    {"QL7X.DLF", "FUTUREGA.KZS", 1, false, "not offered\n"},
    {"QL95X.DLF", "FUTUREGA.KZS", 1, false, "not offered\n"},
    {"QL1.DLF", "PUMPCTRL.KZS", 1, false, "not offered\n"},
    {"QL5TD.DLF", "PUMPCTRL.KZS", 1, false, "not offered\n"},
    {"QL1.DLF", "RX16THRM.KZS", 1, false, "not offered\n"},
    {"QL5TD.DLF", "RX16THRM.KZS", 1, false, "not offered\n"},
    {"QL7X.DLF", "RX16THRM.KZS", 1, false, "not offered\n"},
    {"QL95X.DLF", "RX16THRM.KZS", 1, false, "not offered\n"},
    {"QL5TD.DLF", "SOILPROF.KZS", 1, false, "not offered\n"},
    {"QL7X.DLF", "SOILPROF.KZS", 1, false, "not offered\n"},
    {"QL1.DLF", "THERMREP.KZS", 1, false, "not offered\n"},
    {"QL5TD.DLF", "THERMREP.KZS", 1, false, "not offered\n"},
    {"QL1.DLF", "WINDVANE.KZS", 1, false, "not offered\n"},
    {"QL5TD.DLF", "WINDVANE.KZS", 1, false, "not offered\n"},
    {"QL7X.DLF", "SEVOLT.KZS", 1, true, "not offered\n"},
};

// Dataloggers that of our sensors take only the plain voltage: every other file is refused there,
// on the datalogger and on a multiplexer, which is not offered for them either.
const char *const onlyVoltages[] = {"QL2X.DLF", "QL3.DLF", "QLW1.DLF"};
// Each of these eight is tried on the three dataloggers above, with and without a multiplexer,
// which makes 48 additions that must not be offered. A newly shipped sensor that those dataloggers
// refuse belongs here.
const char *const refusedBesideVoltages[] = {"DIFFVOLT.KZS", "FLOWPULS.KZS", "FUTUREGA.KZS",
    "PUMPCTRL.KZS", "RX16THRM.KZS", "SOILPROF.KZS", "THERMREP.KZS", "WINDVANE.KZS"};

// Cases that get past the lists, including those that then fail, and one that is not offered for
// want of a card. The same sensor differs between models in its terminal names and in the form of
// its lines: SEVOLT.KZS gives P1,1,1,1 on the QL7X and VoltSE(1,SEVolt) on the QL1. Repetitions
// are not generated one by one: the two thermistors share a single line, P11,2,1,1,1,0.0. In the
// texts a code line holds the device, the id of the sensor and the instruction.
const TCase added[] = {
    {"QL7X.DLF", "SEVOLT.KZS", 1, false, R"-(added 1 of 1
generated 0 0
QL7X: sensor 1 SEVolt reps 1
  TAttribute Lead tag 1: "SE" = "1"
  TVariableAttribute Result tag 0: "Voltage" = "SEVolt" units "mV,V" chosen "V" outputs "AVG+,SMP,MAX" location 1
  output AVG.OUT of SEVolt table 0 automatic
QL7X 1H: Lead by 100 sensor 1 wire /Red 100%
location 1 SEVolt refs 1
code QL7X\1\\~P1,1,1,1
)-"},
    {"QL5TD.DLF", "SEVOLT.KZS", 1, false, R"-(added 1 of 1
generated 0 0
QL5TD/QL5ZV: sensor 1 SEVolt reps 1
  TAttribute Lead tag 1: "SE" = "1"
  TVariableAttribute Result tag 0: "Voltage" = "SEVolt" units "mV,V" chosen "V" outputs "AVG+,SMP,MAX" location 1
  output AVG.OUT of SEVolt table 0 automatic
QL5TD/QL5ZV 1H: Lead by 100 sensor 1 wire /Red 100%
location 1 SEVolt refs 1
code QL5TD/QL5ZV\1\\~P1,1,1,1,1,0
)-"},
    {"QL1.DLF", "SEVOLT.KZS", 1, false, R"-(added 1 of 1
generated 0 0
QL1 Series: sensor 1 SEVolt reps 1
  TAttribute Lead tag 1: "SE" = "1"
  TVariableAttribute Result tag 0: "Voltage" = "SEVolt" units "mV,V" chosen "V" outputs "AVG+,SMP,MAX" location 1
  output AVG.OUT of SEVolt table 0 automatic
QL1 Series SE1: Lead by 100 sensor 1 wire /Red 100%
location 1 SEVolt refs 1
code QL1 Series\1\\~VoltSE(1,SEVolt)
)-"},
    {"QL95X.DLF", "SEVOLT.KZS", 1, false, R"-(added 1 of 1
generated 0 0
QL95X: sensor 1 SEVolt reps 1
  TAttribute Lead tag 1: "SE" = "1"
  TVariableAttribute Result tag 0: "Voltage" = "SEVolt" units "mV,V" chosen "V" outputs "AVG+,SMP,MAX" location 1
  output AVG.OUT of SEVolt table 0 automatic
QL95X SE0: Lead by 100 sensor 1 wire /Red 100%
location 1 SEVolt refs 1
code QL95X\1\\~VoltSE(1,SEVolt)
)-"},
    // The smaller array-based dataloggers and the wireless one.
    {"QL2X.DLF", "SEVOLT.KZS", 1, false, R"-(added 1 of 1
generated 0 0
QL2X: sensor 1 SEVolt reps 1
  TAttribute Lead tag 1: "SE" = "1"
  TVariableAttribute Result tag 0: "Voltage" = "SEVolt" units "mV,V" chosen "V" outputs "AVG+,SMP,MAX" location 1
  output AVG.OUT of SEVolt table 0 automatic
QL2X 1H: Lead by 100 sensor 1 wire /Red 100%
location 1 SEVolt refs 1
code QL2X\1\\~P1,1,1,1
)-"},
    {"QL3.DLF", "SEVOLT.KZS", 1, false, R"-(added 1 of 1
generated 0 0
QL3: sensor 1 SEVolt reps 1
  TAttribute Lead tag 1: "SE" = "1"
  TVariableAttribute Result tag 0: "Voltage" = "SEVolt" units "mV,V" chosen "V" outputs "AVG+,SMP,MAX" location 1
  output AVG.OUT of SEVolt table 0 automatic
QL3 1H: Lead by 100 sensor 1 wire /Red 100%
location 1 SEVolt refs 1
code QL3\1\\~P1,1,1,1
)-"},
    {"QLW1.DLF", "SEVOLT.KZS", 1, false, R"-(added 1 of 1
generated 0 0
QLW1: sensor 1 SEVolt reps 1
  TAttribute Lead tag 1: "SE" = "1"
  TVariableAttribute Result tag 0: "Voltage" = "SEVolt" units "mV,V" chosen "V" outputs "AVG+,SMP,MAX" location 1
  output AVG.OUT of SEVolt table 0 automatic
QLW1 SE1: Lead by 100 sensor 1 wire /Red 100%
location 1 SEVolt refs 1
code QLW1\1\\~VoltSE(1,SEVolt)
)-"},
    {"QL7X.DLF", "DIFFVOLT.KZS", 1, false, R"-(added 1 of 1
generated 0 0
QL7X: sensor 1 DiffVolt reps 1
  TAttribute Leads tag 1: "DIFF" = "1"
  TVariableAttribute Result tag 0: "Voltage" = "DiffVolt" units "mV,V" chosen "V" outputs "AVG,SMP+" location 1
  TIntegerAttribute Range tag 0: "Input range (mV)" = "2500"
QL7X 1H: Leads by 100 sensor 1 wire /White 100%
QL7X 1L: Leads by 100 sensor 1 wire /Black 100%
location 1 DiffVolt refs 1
code QL7X\1\\~P2,1,2500,1,1
)-"},
    {"QL5TD.DLF", "DIFFVOLT.KZS", 1, false, R"-(added 1 of 1
generated 0 0
QL5TD/QL5ZV: sensor 1 DiffVolt reps 1
  TAttribute Leads tag 1: "DIFF" = "1"
  TVariableAttribute Result tag 0: "Voltage" = "DiffVolt" units "mV,V" chosen "V" outputs "AVG,SMP+" location 1
  TIntegerAttribute Range tag 0: "Input range (mV)" = "2500"
QL5TD/QL5ZV 1H: Leads by 100 sensor 1 wire /White 100%
QL5TD/QL5ZV 1L: Leads by 100 sensor 1 wire /Black 100%
location 1 DiffVolt refs 1
code QL5TD/QL5ZV\1\\~P2,1,2500,1,1,1,0
)-"},
    // It needs a card that an empty modular datalogger lacks.
    {"QL95X.DLF", "DIFFVOLT.KZS", 1, false, "not offered\n"},
    {"QL7X.DLF", "FLOWPULS.KZS", 1, false, R"-(added 1 of 1
generated 0 0
QL7X: sensor 1 Flow reps 1
  TAttribute Pulses tag 1: "PULSE" = "1"
  TFloatAttribute PerPulse tag 0: "Litres per pulse" = "1.0"
  TVariableAttribute Flow tag 0: "Flow" = "Flow" units "l" outputs "SMP,MAX" location 1
QL7X P1: Pulses by 100 sensor 1 wire /Brown 100%
location 1 Flow refs 1
code QL7X\1\\~P3,1,1,1,1.0
)-"},
    {"QL95X.DLF", "FLOWPULS.KZS", 1, false, R"-(added 0 of 1
message: Unknown connection type:  PULSE
)-"},
    // The control entry's reference is still the script's placeholder: the user has not picked
    // a measurement, so its program lines are refused.
    {"QL7X.DLF", "PUMPCTRL.KZS", 1, false, R"-(added 1 of 1
generated 0 19
generation message: Pump Control references Measured, but the reference measurement does not exist.\r\nEdit control\Outputs\Pump Control and select a valid measurement.
QL7X: sensor 1 PumpCtl reps 1
  TAttribute Port tag 1: "CONTROL" = "1"
  TReferenceMemLocAttribute Source tag 0: "Measurement" = "Measured"
  TFloatAttribute SetPoint tag 0: "Set point" = "10.0"
  TFlagAttribute PumpFlag tag 0: "Pump running" = "1"
  TStar4Attribute star4_1 tag 0: "Pump cycle" = "1"
  TScratchInLocAttribute PumpDiff tag 0: "" = "PumpDif_1"
  TRefCountAttribute Pump tag 0: "" = ""
QL7X C1: Port by 100 sensor 1 wire /Orange 100%
flags 1 of 1
star-4 slots 1
location 1 PumpDif_1 refs 0 scratch
)-"},
    {"QL95X.DLF", "PUMPCTRL.KZS", 1, false, R"-(added 0 of 1
message: Unknown connection type:  CONTROL
)-"},
    {"QL1.DLF", "SOILPROF.KZS", 1, false, R"-(added 1 of 1
generated 0 0
QL1 Series: sensor 1 SoilProf reps 1
  TAttribute Signal tag 1: "SE" = "1"
  TArrayAttribute Depths tag 0: "" = "SoilVWC" location 1 dimension 4
    TAliasAttribute Depth10 tag 0: "Moisture at 10 cm" = "VWC_10" units "%" outputs "AVG,SMP" element 1
    TAliasAttribute Depth20 tag 0: "Moisture at 20 cm" = "VWC_20" units "%" outputs "AVG,SMP" element 2
    TAliasAttribute Depth40 tag 0: "Moisture at 40 cm" = "VWC_40" units "%" outputs "AVG,SMP" element 3
    TAliasAttribute Depth80 tag 0: "Moisture at 80 cm" = "VWC_80" units "%" outputs "AVG,SMP" element 4 silent
  TArrayElementAttribute Depths(2) tag 0: "" = "SoilVWC(2)" index 2
  TArrayElementAttribute Depths(3) tag 0: "" = "SoilVWC(3)" index 3
  TArrayElementAttribute Depths(4) tag 0: "" = "SoilVWC(4)" index 4
QL1 Series SE1: Signal by 100 sensor 1 wire /White 100%
location 1 SoilVWC refs 1
code QL1 Series\1\\~VoltSE(1,SoilVWC,4)
)-"},
    {"QL95X.DLF", "SOILPROF.KZS", 1, false, R"-(added 1 of 1
generated 0 0
QL95X: sensor 1 SoilProf reps 1
  TAttribute Signal tag 1: "SE" = "1"
  TArrayAttribute Depths tag 0: "" = "SoilVWC" location 1 dimension 4
    TAliasAttribute Depth10 tag 0: "Moisture at 10 cm" = "VWC_10" units "%" outputs "AVG,SMP" element 1
    TAliasAttribute Depth20 tag 0: "Moisture at 20 cm" = "VWC_20" units "%" outputs "AVG,SMP" element 2
    TAliasAttribute Depth40 tag 0: "Moisture at 40 cm" = "VWC_40" units "%" outputs "AVG,SMP" element 3
    TAliasAttribute Depth80 tag 0: "Moisture at 80 cm" = "VWC_80" units "%" outputs "AVG,SMP" element 4 silent
  TArrayElementAttribute Depths(2) tag 0: "" = "SoilVWC(2)" index 2
  TArrayElementAttribute Depths(3) tag 0: "" = "SoilVWC(3)" index 3
  TArrayElementAttribute Depths(4) tag 0: "" = "SoilVWC(4)" index 4
QL95X SE0: Signal by 100 sensor 1 wire /White 100%
location 1 SoilVWC refs 1
code QL95X\1\\~VoltSE(1,SoilVWC,4)
)-"},
    // The excitation and the offset belong to the first probe only.
    {"QL7X.DLF", "THERMREP.KZS", 2, false, R"-(added 2 of 2
generated 0 0
QL7X: sensor 1 Therm reps 2
  TAttribute Signal tag 1: "SE" = "1"
  TAttribute Excitation tag 1: "EXCITE" = "1"
  TFloatAttribute Offset tag 0: "Offset (deg C)" = "0.0"
  TVariableAttribute Temp tag 0: "Temperature" = "ThermT_1" units "Deg C,Deg F" chosen "Deg F" outputs "AVG,MAX" location 1
QL7X: sensor 2 Therm reps 1 copy of 1
  TAttribute Signal tag 1: "SE" = "2"
  TVariableAttribute Temp tag 0: "Temperature" = "ThermT_2" units "Deg C,Deg F" chosen "Deg F" outputs "AVG,MAX" location 2
QL7X 1H: Signal by 100 sensor 1 wire /Yellow 100%
QL7X 1L: Signal by 100 sensor 2 wire /Yellow 100%
QL7X E1: Excitation by 100 sensor 1 wire /Green 25%
location 1 ThermT_1 refs 1
location 2 ThermT_2 refs 1
code QL7X\1\\~P11,2,1,1,1,0.0
)-"},
    {"QL95X.DLF", "THERMREP.KZS", 2, false, R"-(added 0 of 2
refused: The Thermistor Probe cannot be added because there are not enough free, and adjacent, SE connections on the QL95X.\r\n(0 adjacent connections are available; 2 adjacent connections were requested)
)-"},
    {"QL7X.DLF", "WINDVANE.KZS", 1, false, R"-(added 1 of 1
generated 0 0
QL7X: sensor 1 WindDir reps 1
  TAttribute Wiper tag 1: "SE" = "1"
  TVariableAttribute Dir tag 0: "Direction" = "WindDir" units "Deg" outputs "SMP" location 1
QL7X 1H: Wiper by 100 sensor 1 wire /Blue 50%
location 1 WindDir refs 1
code QL7X\1\\~P4,1,1,1,360
)-"},
    {"QL95X.DLF", "WINDVANE.KZS", 1, false, R"-(added 1 of 1
generated 0 0
QL95X: sensor 1 WindDir reps 1
  TAttribute Wiper tag 1: "SE" = "1"
  TVariableAttribute Dir tag 0: "Direction" = "WindDir" units "Deg" outputs "SMP" location 1
QL95X SE0: Wiper by 100 sensor 1 wire /Blue 50%
location 1 WindDir refs 1
code QL95X\1\\~VoltSE(1,WindDir,360)
)-"},
    // The multiplexer's own wiring comes first, as a sensor of the datalogger; the thermistors
    // share the excitation in the multiplexer's namespace.
    {"QL7X.DLF", "RX16THRM.KZS", 1, true, R"-(added 1 of 1
generated 0 0
QL7X: sensor 2 RX16 reps 1 wiring
  TAttribute Common tag 1: "DIFF" = "1"
  TAttribute Reset tag 1: "CONTROL" = "1"
  TAttribute Clock tag 1: "CONTROL" = "2"
  TAttribute Supply tag 1: "POWER" = "1"
QL7X 1H: Common by 100 sensor 2 wire COM H/White 100%
QL7X 1L: Common by 100 sensor 2 wire COM L/Black 100%
QL7X E1: Excite by 104 sensor 3 wire /Green 13% namespace RX16
QL7X C1: Reset by 100 sensor 2 wire RES/Green 100%
QL7X C2: Clock by 100 sensor 2 wire CLK/Blue 100%
QL7X 12V: Supply by 100 sensor 2 wire 12V/Red 100%
RX16: sensor 3 MuxTherm reps 1
  TAttribute Pair tag 1: "DIFF" = "1"
  TAttribute Excite tag 13: "EXCITE" = "1"
  TAttribute Excite2 tag 14: "E1" = "Green"
  TVariableAttribute Temp tag 0: "Temperature" = "MuxT" units "Deg C" outputs "AVG,SMP" location 1
RX16 1H: Pair by 100 sensor 3 wire /Red 100%
RX16 1L: Pair by 100 sensor 3 wire /Black 100%
location 1 MuxT refs 1
code QL7X\2\\~P86,41
code RX16\3\\~P12,1,1,1,1
code QL7X\2\\~P86,51
)-"},
    // One control port is too few for the multiplexer's reset and clock lines.
    {"QL5TD.DLF", "RX16THRM.KZS", 1, true, R"-(added 0 of 1
message: The RX16 cannot be added because there are no free CONTROL connections on the QL5TD/QL5ZV.
)-"},
    // Its two control ports take the reset and clock lines; its one power output is the 12 V
    // supply.
    {"QL1.DLF", "RX16THRM.KZS", 1, true, R"-(added 1 of 1
generated 0 0
QL1 Series: sensor 2 RX16 reps 1 wiring
  TAttribute Common tag 1: "DIFF" = "1"
  TAttribute Reset tag 1: "CONTROL" = "1"
  TAttribute Clock tag 1: "CONTROL" = "2"
  TAttribute Supply tag 1: "POWER" = "1"
QL1 Series SE1: Common by 100 sensor 2 wire COM H/White 100%
QL1 Series SE2: Common by 100 sensor 2 wire COM L/Black 100%
QL1 Series VX1: Excite by 104 sensor 3 wire /Green 13% namespace RX16
QL1 Series C1: Reset by 100 sensor 2 wire RES/Green 100%
QL1 Series C2: Clock by 100 sensor 2 wire CLK/Blue 100%
QL1 Series 12V: Supply by 100 sensor 2 wire 12V/Red 100%
RX16: sensor 3 MuxTherm reps 1
  TAttribute Pair tag 1: "DIFF" = "1"
  TAttribute Excite tag 13: "EXCITE" = "1"
  TAttribute Excite2 tag 14: "VX1" = "Green"
  TVariableAttribute Temp tag 0: "Temperature" = "MuxT" units "Deg C" outputs "AVG,SMP" location 1
RX16 1H: Pair by 100 sensor 3 wire /Red 100%
RX16 1L: Pair by 100 sensor 3 wire /Black 100%
location 1 MuxT refs 1
code QL1 Series\2\\~PortSet(1,1)
code RX16\3\\~Therm107(1,1,MuxT)
code QL1 Series\2\\~PortSet(1,0)
)-"},
    {"QL95X.DLF", "RX16THRM.KZS", 1, true, R"-(added 0 of 1
message: Unknown connection type:  DIFF
)-"},
};

// Failures do not stop the loops, so one run reports every combination that has changed.
TEST_F(ShippedSensors, AddedToEachModelTheyGiveTheModelAndTheLinesTheirScriptsAskFor)
{
    // The two tables differ in length and hence in type. Spans give them a common type, so one
    // loop can serve both.
    for (const auto &table : {std::span<const TCase>(notOffered), std::span<const TCase>(added)}) {
        for (const TCase &c : table) {
            // Names the datalogger and the file in a failure, which the texts alone would not do:
            // "not offered" reads the same for all of them.
            SCOPED_TRACE(std::string(c.model) + " " + c.file + (c.onMultiplexer ? " on RX16" : ""));
            EXPECT_EQ(addAndGenerate(c.model, c.file, c.reps, c.onMultiplexer), c.expected);
        }
    }
    for (const char *model : onlyVoltages) {
        for (const char *file : refusedBesideVoltages) {
            for (const bool onMultiplexer : {false, true}) {
                SCOPED_TRACE(std::string(model) + " " + file + (onMultiplexer ? " on RX16" : ""));
                EXPECT_EQ(addAndGenerate(model, file, 1, onMultiplexer), "not offered\n");
            }
        }
        // The plain voltage is left out of the list above because these dataloggers do take it
        // directly. On the multiplexer it must be refused like the rest, so it is tried here once
        // for each model.
        SCOPED_TRACE(std::string(model) + " SEVOLT.KZS on RX16");
        EXPECT_EQ(addAndGenerate(model, "SEVOLT.KZS", 1, true), "not offered\n");
    }
}

// The counterpart of the PUMPCTRL.KZS case in the table, where the generator gives 19 and no
// lines. Here a voltage exists beforehand and is picked as the measurement, and the same file
// generates without a message.
TEST_F(ShippedSensors, AControlEntryGivesItsLinesOnceItsMeasurementIsPicked)
{
    // The datalogger is looked up when the lambda runs, which is after addAndGenerate has opened
    // its program. A reference taken here would belong to the program before that.
    const auto addVoltage = [this] {
        SensorAdding::AddSensorFile(
            *datalogger, QStringLiteral("SEVOLT.KZS"), 1, QStringLiteral("Single Ended Voltage"));
    };
    // Sets the value by handle on the added sensor, in place of the user's choice in the editor.
    // SEVolt is the name of the result that the voltage sensor made, and the match with an
    // existing location is what the generator needs.
    const auto pickVoltage = [](TSensor &control) {
        control.Attributes.FindByHandle(QStringLiteral("Source"))
            ->SetValue(QStringLiteral("SEVolt"));
    };
    // The voltage is sensor 1 and holds location 1, so the control becomes sensor 2 and its
    // scratch location PumpDif_2. SEVolt stays at refs 1 although the control now refers to it:
    // the reference does not count as a further use. The voltage's line comes before the two of
    // the control, so the measurement is made before the control reads it.
    EXPECT_EQ(addAndGenerate("QL7X.DLF", "PUMPCTRL.KZS", 1, false, addVoltage, pickVoltage),
        R"-(added 1 of 1
generated 0 0
QL7X: sensor 1 SEVolt reps 1
  TAttribute Lead tag 1: "SE" = "1"
  TVariableAttribute Result tag 0: "Voltage" = "SEVolt" units "mV,V" chosen "V" outputs "AVG+,SMP,MAX" location 1
  output AVG.OUT of SEVolt table 0 automatic
QL7X: sensor 2 PumpCtl reps 1
  TAttribute Port tag 1: "CONTROL" = "1"
  TReferenceMemLocAttribute Source tag 0: "Measurement" = "SEVolt" location 1
  TFloatAttribute SetPoint tag 0: "Set point" = "10.0"
  TFlagAttribute PumpFlag tag 0: "Pump running" = "1"
  TStar4Attribute star4_1 tag 0: "Pump cycle" = "1"
  TScratchInLocAttribute PumpDiff tag 0: "" = "PumpDif_2"
  TRefCountAttribute Pump tag 0: "" = ""
QL7X 1H: Lead by 100 sensor 1 wire /Red 100%
QL7X C1: Port by 100 sensor 2 wire /Orange 100%
flags 1 of 2
star-4 slots 1
location 1 SEVolt refs 1
location 2 PumpDif_2 refs 0 scratch
code QL7X\1\\~P1,1,1,1
code QL7X\2\\~P35,1,10.0,2
code QL7X\2\\~P89,2,3,1,1
)-");
}

} // namespace
