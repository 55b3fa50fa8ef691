/*
 * Builds the text summary of the open program and stores it beside the program file. WriteFile
 * numbers the sensor instances, collects the sensors of the datalogger and its devices in
 * m_sensors, and then runs the section writers in the order in which the sections appear. They
 * append to m_text, which goes to disk in a single write at the end. Sections opened through
 * StartSection share SectionStarted: each clears it first, and the heading is written with the
 * first entry, so a section without entries leaves no heading.
 */
#include "model/generate/Summary.h"

#include "model/Kzioerr.h"
#include "model/Kzmisc.h"
#include "model/Kzmsg.h"
#include "model/devices/Datalogger.h"
#include "model/devices/DeviceModel.h"
#include "model/devices/Multiplexer.h"
#include "model/generate/GeneratedFiles.h"
#include "model/measurements/ArrayAttribute.h"
#include "model/measurements/EditableAttribute.h"
#include "model/measurements/Sensor.h"
#include "model/program/Program.h"
#include "model/scriptapi/KzPlugin.h"
#include "model/scriptapi/KzSession.h"
#include "model/scriptapi/SessionAccess.h"

#include <QFileInfo>

using kzSession::session;

namespace {

QString sensorName(const TSensor &sensor)
{
    return QStringLiteral("  ") + sensor.LeafName() + sensor.GetInstanceSuffix();
}

bool isQL95Family()
{
    return Kzmisc::IsQL95Family(session().DeviceModels().CurrentName);
}

// Empty parts are dropped before counting, so word 1 of "A,,B" is "B". An index past the last word
// gives an empty text.
QString word(const QString &text, int index)
{
    return text.split(QLatin1Char(','), Qt::SkipEmptyParts).value(index);
}

template<class F> void forEachAttribute(const TSensor &sensor, F &&visit)
{
    for (int index = 0; index < sensor.Attributes.Count(); ++index)
        visit(sensor.Attributes.GetItem(index));
}

} // namespace

// One object serves one file: m_text is not emptied here, so a second call would append to the
// text of the first. A program and a datalogger must be open, as both are used without a test.
int TSummary::WriteFile(const QString &programFile)
{
    TDatalogger &datalogger = *session().CurrentDatalogger;
    // Numbering comes before any writing because sensorName adds the instance suffix to every name
    // it gives.
    datalogger.NumberSensorInstances();
    for (const auto &device : datalogger.Multiplexers)
        device->NumberSensorInstances();
    // The pointers are borrowed from the devices' own lists, so no sensor may be removed until the
    // last section is written.
    m_sensors.clear();
    for (const TDevice *device : Kzmain::DevicesOfOpenProgram()) {
        for (const auto &sensor : device->Sensors)
            m_sensors.push_back(sensor.get());
    }
    const QString title = QString::fromLatin1(TKzSession::ApplicationTitle);
    m_text.Line(Kzmisc::DateText());
    m_text.Line(Kzmisc::TimeText());
    m_text.Line(QStringLiteral("Created by %1 (%2)").arg(title, session().GetProductVersion()));
    m_text.Line(title + QStringLiteral(" Program:  ") + QFileInfo(programFile).fileName());
    WriteDocumentation();

    m_text.Line();
    m_text.Line(kzmsg::FormatMessage(kzmsg::LoadMessage(94), datalogger.DisplayName));
    for (const auto &sensor : datalogger.Sensors) {
        // A sensor without connections is left out of the wiring only; the later sections still
        // reach it through m_sensors.
        if (!sensor->HasConnections())
            continue;
        WriteSensorWiring(*sensor, datalogger);
        WriteSpecialConnections(*sensor);
    }
    WriteMuxTests();
    for (const auto &device : datalogger.Multiplexers) {
        const TSensor *wiring = kzPlugin::FindMuxWiringSensor(device.get());
        // A connected device goes by the name of the sensor that wires it, when one is found, and
        // otherwise by its own name. Instance number 2 adds " (2)"; 0 adds nothing.
        QString name = device->Connected && wiring ? wiring->LeafName() : device->Name;
        if (device->InstanceNumber > 0)
            name += QStringLiteral(" (%1)").arg(device->InstanceNumber);
        m_text.Line();
        m_text.Line(kzmsg::FormatMessage(kzmsg::LoadMessage(94), name));
        for (const auto &sensor : device->Sensors) {
            if (sensor->HasConnections())
                WriteSensorWiring(*sensor, *device);
        }
    }
    WriteMeasurementLabels();
    WriteExpressionLabels();
    WriteStar4Entries();
    WriteFlags();
    WriteAdvancedOutputFlags();

    return kzioerr::WriteFileOrShowError(GeneratedFiles::SummaryFile(programFile), m_text.Bytes())
        ? 0
        : -1;
}

void TSummary::StartSection(const QStringList &heading)
{
    // Later entries of a section return here. A section writer that did not clear SectionStarted
    // first would lose its heading whenever an earlier section had written one.
    if (SectionStarted)
        return;
    SectionStarted = true;
    for (const QString &line : heading)
        m_text.Line(line);
}

void TSummary::WriteItem(const QString &text)
{
    m_text.Line(QStringLiteral("    ") + text);
}

void TSummary::WriteDocumentation()
{
    SectionStarted = false;
    for (const TSensor *sensor : m_sensors) {
        forEachAttribute(*sensor, [&](const TAttribute *attribute) {
            if (!dynamic_cast<const TDocumentationAttribute *>(attribute))
                return;
            StartSection({QString(), kzmsg::LoadMessage(93), QString()});
            m_text.Line(sensorName(*sensor) + QStringLiteral(":  ") + attribute->GetValue());
        });
    }
}

// The sensor's name is written even when no terminal line follows. The terminals are then visited
// in connector order, and each use that carries this sensor's ID gives at most one line, in the
// form its jumper number or CalledBy selects.
void TSummary::WriteSensorWiring(const TSensor &sensor, const TDevice &device)
{
    m_text.Line();
    m_text.Line(sensorName(sensor));
    bool walks = false;
    forEachAttribute(sensor, [&](const TAttribute *attribute) {
        // One attribute of either type is enough, since walks stays true once set; the attributes
        // decide only whether to walk, not which terminals are listed.
        walks = walks || attribute->TypeTag == 1 || attribute->TypeTag == 12;
    });
    if (!walks)
        return;
    // One walk covers every terminal of the sensor, on the datalogger for a device's wiring.
    const TDevice &walked = sensor.MuxToLogger && session().CurrentDatalogger
        ? static_cast<const TDevice &>(*session().CurrentDatalogger)
        : device;
    for (qsizetype at = 0; at < walked.Connectors.size(); ++at) {
        const TConnector &terminal = walked.Connectors[at];
        for (const TConnectorAttribute &use : terminal.ConnectorAttributes) {
            if (use.SensorID != sensor.SensorID)
                continue;
            const QString start = terminal.TerminalName + QStringLiteral(":  ");
            // The jumper test comes first, so a use with a jumper number is written as a link
            // whatever its CalledBy says. A "Red" jumper from 1H to 1L reads "1H:  Red to 1L";
            // when the other terminal is not found, no line is written.
            if (use.JumperID > 0) {
                const QString other = walked.FindTerminalByJumper(int(at), use.JumperID);
                if (!other.isEmpty())
                    WriteItem(start + use.WireColor + QStringLiteral(" to ") + other);
            } else if (use.CalledBy == TConnectorAttribute::Ordinary) {
                WriteItem(start + use.WireCaption
                    + Kzmisc::ListItemText(use.WireCaption, use.WireColor)
                    + (isQL95Family() ? QStringLiteral("   slot:  %1").arg(terminal.UsedFor)
                                      : QString()));
            } else if (use.CalledBy == TConnectorAttribute::SpecialFromLogger) {
                // Without a caption the colour stands alone, so that no separator follows the
                // terminal name directly.
                const QString wire = use.WireCaption.isEmpty()
                    ? use.WireColor
                    : use.WireCaption + Kzmisc::CommaPrefix(use.WireColor);
                WriteItem(start + wire + QStringLiteral(" (") + use.GPLabel + QLatin1Char(')'));
            }
        }
    }
}

// Works from the sensor's attributes instead of the terminals, so these lines appear even though
// no connector holds a matching use.
void TSummary::WriteSpecialConnections(const TSensor &sensor)
{
    bool first = true;
    forEachAttribute(sensor, [&](const TAttribute *attribute) {
        if (attribute->TypeTag != TConnectorAttribute::DontCare)
            return;
        // The empty line is written before the first such attribute only; a sensor without any
        // adds nothing to the text.
        if (first)
            m_text.Line();
        first = false;
        // Units holds up to two words used here, separated by a comma: the first ends this line,
        // the second is joined to it below. The three texts are filled in by one call, so a "%1"
        // inside a value stays as it is.
        const QString line
            = QStringLiteral("           (%1) %2:  %3")
                  .arg(attribute->GetValue(), attribute->Caption, word(attribute->Units, 0));
        m_text.Line(line + Kzmisc::ListItemText(line, word(attribute->Units, 1)));
    });
}

// The sensors come from the attached devices, but the terminals searched are the datalogger's,
// because the parent connection ends there. Uses are matched by SensorID alone; neither jumper
// number nor CalledBy matters here.
void TSummary::WriteMuxTests()
{
    const TDatalogger &datalogger = *session().CurrentDatalogger;
    for (const auto &device : datalogger.Multiplexers) {
        for (const auto &sensor : device->Sensors) {
            if (!sensor->HasParentConnection())
                continue;
            m_text.Line();
            m_text.Line(sensorName(*sensor) + QStringLiteral(" test"));
            // However many parent connections the sensor has, each terminal is listed once.
            for (const TConnector &terminal : datalogger.Connectors) {
                for (const TConnectorAttribute &use : terminal.ConnectorAttributes) {
                    if (use.SensorID != sensor->SensorID)
                        continue;
                    WriteItem(terminal.TerminalName + QStringLiteral(":  ") + use.WireCaption
                        + Kzmisc::ListItemText(use.WireCaption, use.WireColor)
                        + (isQL95Family() ? QStringLiteral("   slot: %1").arg(terminal.UsedFor)
                                          : QString()));
                }
            }
        }
    }
}

// Lists the names under which each measuring sensor stores its results. The attribute's class
// decides the form: an array gives its elements, a variable its input location, an array element
// its place in the base array. Other classes, and attributes marked silent, give no line.
void TSummary::WriteMeasurementLabels()
{
    SectionStarted = false;
    const TKzInLocCollection &locations = session().CurrentProgram->InLocs();
    const bool tarbasic = session().LoggerSupportsTarbasic();
    for (const TSensor *sensor : m_sensors) {
        if (sensor->IsUserCalculation() || sensor->IsOutputTable() || !sensor->HasResults())
            continue;
        StartSection({QString(), kzmsg::LoadMessage(95)});
        m_text.Line();
        m_text.Line(sensorName(*sensor));
        forEachAttribute(*sensor, [&](const TAttribute *attribute) {
            if (attribute->GetSilent())
                return;
            if (const auto *array = dynamic_cast<const TArrayAttribute *>(attribute)) {
                // A sensor with one repetition lists every element: dimension 3 and the name
                // "Temp" give Temp(1), Temp(2) and Temp(3). With any other repetition count only
                // element 1 is listed. An alias replaces the indexed name.
                const int count = sensor->Reps == 1 ? array->Dimension() : 1;
                for (int index = 1; index <= count; ++index) {
                    QString alias;
                    array->FindAlias(index, alias);
                    WriteItem(alias.isEmpty()
                            ? QStringLiteral("%1(%2)").arg(array->GetValue()).arg(index)
                            : alias);
                }
            } else if (dynamic_cast<const TVariableAttribute *>(attribute)) {
                // A variable whose name has no input location is skipped. For Tarbasic dataloggers
                // the name stands alone; otherwise location 12 named "Batt" reads "12  Batt".
                if (const TInloc *location = locations.FindByName(attribute->GetValue())) {
                    WriteItem(tarbasic ? attribute->GetValue()
                                       : QStringLiteral("%1  %2")
                                             .arg(location->Number())
                                             .arg(attribute->GetValue()));
                }
            } else if (const auto *element
                = dynamic_cast<const TArrayElementAttribute *>(attribute)) {
                // An element that has no base array is left out, as both its name and its alias
                // come from the array.
                if (const TArrayAttribute *array = element->BaseArray()) {
                    QString alias;
                    array->FindAlias(element->Index, alias);
                    WriteItem(alias.isEmpty()
                            ? QStringLiteral("%1(%2)").arg(array->GetValue()).arg(element->Index)
                            : alias);
                }
            }
        });
    }
}

// Goes through the program's input locations, not the sensors, and keeps those that hold
// expression temporaries. The number is written for every datalogger here, also for Tarbasic ones.
void TSummary::WriteExpressionLabels()
{
    SectionStarted = false;
    const TKzInLocCollection &locations = session().CurrentProgram->InLocs();
    for (const auto &location : locations.Entries()) {
        if (!locations.IsExpressionTemporary(location->Number()))
            continue;
        StartSection({QString(), kzmsg::LoadMessage(96), QString()});
        WriteItem(QStringLiteral("%1  %2").arg(location->Number()).arg(location->GetName()));
    }
}

void TSummary::WriteStar4Entries()
{
    SectionStarted = false;
    for (const TSensor *sensor : m_sensors) {
        if (!sensor->HasStar4())
            continue;
        // The scan rate line belongs to the heading, so it appears once above the first sensor and
        // is not repeated for the others.
        StartSection(
            {QString(), kzmsg::LoadMessage(97), QString(), QStringLiteral("  Scan Rate:  0")});
        m_text.Line(sensorName(*sensor));
        forEachAttribute(*sensor, [&](const TAttribute *attribute) {
            if (dynamic_cast<const TStar4Attribute *>(attribute))
                WriteItem(attribute->Caption + QStringLiteral(":  ") + attribute->GetValue());
        });
    }
}

void TSummary::WriteFlags()
{
    SectionStarted = false;
    for (const TSensor *sensor : m_sensors) {
        // UsesFlags decides whether the heading and the sensor's name appear; the attributes below
        // supply only the flag lines under them.
        if (!sensor->UsesFlags())
            continue;
        StartSection({QString(), kzmsg::LoadMessage(98)});
        m_text.Line();
        m_text.Line(sensorName(*sensor));
        forEachAttribute(*sensor, [&](const TAttribute *attribute) {
            if (dynamic_cast<const TFlagAttribute *>(attribute))
                WriteItem(
                    QStringLiteral("Flag %1: %2").arg(attribute->GetValue(), attribute->Caption));
        });
    }
}

void TSummary::WriteAdvancedOutputFlags()
{
    const TProgram &program = *session().CurrentProgram;
    if (!program.Advanced)
        return;
    SectionStarted = false;
    const QString kind
        = session().LoggerIsArrayBased() ? QStringLiteral(": Array ") : QStringLiteral(": Table ");
    // The position in AdvancedOutputs is also the table number given to GetTableName, so the two
    // must stay in the same order.
    for (size_t table = 0; table < program.AdvancedOutputs.size(); ++table) {
        const TAdvancedOutput &output = *program.AdvancedOutputs[table];
        if (!output.Ad_FlagsPorts)
            continue;
        StartSection({QString(), kzmsg::LoadMessage(149), QString()});
        // Flag 3 on a table "Hourly" of a table-based datalogger reads "Flag 3: Table Hourly,
        // Setting = high"; any Ad_HighLow other than 0 counts as high.
        WriteItem(QStringLiteral("Flag %1").arg(output.Ad_FlagOrPortIndex) + kind
            + program.GetTableName(int(table)) + QStringLiteral(", Setting = ")
            + (output.Ad_HighLow != 0 ? QStringLiteral("high") : QStringLiteral("low")));
    }
}
