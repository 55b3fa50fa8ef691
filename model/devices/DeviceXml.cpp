// Devices in the program file: the published properties of the device classes and of the
// records they hold, and the groups that hold the records.
#include "model/devices/Datalogger.h"
#include "model/devices/Multiplexer.h"
#include "model/measurements/ArrayAttribute.h"
#include "model/measurements/Sensor.h"
#include "model/program/ProgramSaver.h"

#include <QDomDocument>

#include <algorithm>

using Properties::Member;

namespace {

// The element's child group of that name; a null element when it is missing.
QDomElement group(const QDomElement &element, const char *name)
{
    // Looks at direct children only. An empty group is not null, so the loaders can tell a group
    // with no records from one that is absent.
    return element.firstChildElement(QLatin1String(name));
}

QList<QDomElement> items(const QDomElement &group)
{
    // Takes the child elements whatever their tag and in document order, passing over text and
    // comments. The order counts, since channels refer to terminals by position.
    QList<QDomElement> found;
    for (QDomElement item = group.firstChildElement(); !item.isNull();
         item = item.nextSiblingElement())
        found.append(item);
    return found;
}

} // namespace

const TPropertyTable &TChannel::Properties()
{
    // The table is built on the first call and shared by later ones. ChannelAttributes is not in
    // it, because nested records are written as groups by SaveDeviceXml.
    static const TPropertyTable table = {
        Member("ChannelName", &TChannel::ChannelName),
        Member("ChannelType", &TChannel::ChannelType),
    };
    return table;
}

const TPropertyTable &TChannelAttribute::Properties()
{
    // Indexes is a list and has its own group in the file, so it is left out here.
    static const TPropertyTable table = {
        Member("ChannelNumber", &TChannelAttribute::ChannelNumber),
        Member("NumberOfTerminals", &TChannelAttribute::NumberOfTerminals),
        Member("SensorID", &TChannelAttribute::SensorID),
        Member("SensorName", &TChannelAttribute::SensorName),
        Member("SequentialNumber", &TChannelAttribute::SequentialNumber),
        Member("ChannelOffset", &TChannelAttribute::ChannelOffset),
    };
    return table;
}

const TPropertyTable &TConnector::Properties()
{
    // Consumed is stored as a value of its own, beside the uses that are saved as a nested group.
    static const TPropertyTable table = {
        Member("Consumed", &TConnector::Consumed),
        Member("StripNumber", &TConnector::StripNumber),
        Member("TerminalName", &TConnector::TerminalName),
        Member("UsedFor", &TConnector::UsedFor),
        Member("NameSpace", &TConnector::NameSpace),
    };
    return table;
}

const TPropertyTable &TConnectorAttribute::Properties()
{
    // Share is not stored; LoadDeviceXml derives it from ConsumedPercent. A share of 0.333 is
    // saved as 33 and comes back as 0.33.
    static const TPropertyTable table = {
        Member("CalledBy", &TConnectorAttribute::CalledBy),
        Member("ConsumedPercent", &TConnectorAttribute::ConsumedPercent),
        Member("GPLabel", &TConnectorAttribute::GPLabel),
        Member("Handle", &TConnectorAttribute::Handle),
        Member("JumperID", &TConnectorAttribute::JumperID),
        Member("SensorID", &TConnectorAttribute::SensorID),
        Member("SensorName", &TConnectorAttribute::SensorName),
        Member("WireCaption", &TConnectorAttribute::WireCaption),
        Member("WireColor", &TConnectorAttribute::WireColor),
    };
    return table;
}

const TPropertyTable &TFlag::Properties()
{
    // Writing Used goes through its setter: a flag given back is enabled again.
    static const TPropertyTable table = {
        Member("FlagNumber", &TFlag::FlagNumber),
        Member("SensorID", &TFlag::SensorID),
        Member("Undoable", &TFlag::Undoable),
        {"Used", TPropertyDescriptor::Boolean,
            [](const void *flag) {
                return QStringList(
                    QLatin1String(static_cast<const TFlag *>(flag)->Used() ? "True" : "False"));
            },
            [](void *flag, const QStringList &text) {
                // Text that is no boolean returns false before the setter is reached, so the flag
                // keeps its state.
                bool used = false;
                if (!Properties::ReadBoolean(text.value(0), used))
                    return false;
                static_cast<TFlag *>(flag)->SetUsed(used);
                return true;
            }},
        Member("Enabled", &TFlag::Enabled),
    };
    return table;
}

const TPropertyTable &TDevice::Properties() const
{
    // The classes derived from this one put their own members after these, so a property added
    // here also shows up in the elements of dataloggers and multiplexers.
    static const TPropertyTable table = {
        Member("DeviceID", &TDevice::DeviceID),
        Member("Extension", &TDevice::Extension),
        Member("Filename", &TDevice::Filename),
        Member("Name", &TDevice::Name),
        Member("NextSensorID", &TDevice::NextSensorID),
    };
    return table;
}

const TPropertyTable &TDatalogger::Properties() const
{
    // The base table has to be asked for with its class name: a plain Properties() is virtual and
    // would call this method again.
    static const TPropertyTable table = TDevice::Properties()
        + TPropertyTable {
            Member("Cards", &TDatalogger::Cards),
            Member("TarbasicPreComp", &TDatalogger::TarbasicPreComp),
            Member("DisplayName", &TDatalogger::DisplayName),
            Member("DownloadMsg", &TDatalogger::DownloadMsg),
            Member("PelmicName", &TDatalogger::PelmicName),
            Member("HighResolutionLabel", &TDatalogger::HighResolutionLabel),
            Member("LowResolutionLabel", &TDatalogger::LowResolutionLabel),
            Member("OutputIntervalUnits", &TDatalogger::OutputIntervalUnits),
            Member("ScanRate", &TDatalogger::ScanRate),
            Member("ScanUnits", &TDatalogger::ScanUnits),
            Member("ScanUnitsIndex", &TDatalogger::ScanUnitsIndex),
            Member("SupportsStar4", &TDatalogger::SupportsStar4),
            Member("SupportsTarbasic", &TDatalogger::SupportsTarbasic),
            Member("SupportsSeconds", &TDatalogger::SupportsSeconds),
            Member("TableDriven", &TDatalogger::TableDriven),
            Member("ValidOutputIntervals", &TDatalogger::ValidOutputIntervals),
            Member("ValidScanIntervals", &TDatalogger::ValidScanIntervals),
            Member("Wireless", &TDatalogger::Wireless),
        };
    return table;
}

const TPropertyTable &TMultiplexer::Properties() const
{
    // The wiring to the datalogger is a pointer and cannot be a property; TDatalogger::SaveToXml
    // stores the sensor's id for it instead.
    static const TPropertyTable table = TDevice::Properties()
        + TPropertyTable {
            Member("Connected", &TMultiplexer::Connected),
            Member("InstanceNumber", &TMultiplexer::InstanceNumber),
            Member("PlaceHolder", &TMultiplexer::PlaceHolder),
        };
    return table;
}

void TDevice::SaveDeviceXml(QDomElement &element) const
{
    // Properties() is virtual, so the element gets the properties of the actual class, datalogger
    // and multiplexer included.
    TProgramSaver::WriteProperties(this, Properties(), element);
    QDomElement channels = TProgramSaver::AddChild(element, QStringLiteral("channels"));
    for (const TChannel &type : Channels) {
        QDomElement item = TProgramSaver::AddChild(channels, QStringLiteral("channel"));
        TProgramSaver::WriteProperties(&type, TChannel::Properties(), item);
        QDomElement attributes = TProgramSaver::AddChild(item, QStringLiteral("channelattributes"));
        for (const TChannelAttribute &channel : type.ChannelAttributes) {
            QDomElement attribute
                = TProgramSaver::AddChild(attributes, QStringLiteral("channelattribute"));
            TProgramSaver::WriteProperties(&channel, TChannelAttribute::Properties(), attribute);
            // Indexes are saved as plain positions in Connectors, so they hold good only while the
            // terminals below are written, and read back, in list order.
            QDomElement indexes = TProgramSaver::AddChild(attribute, QStringLiteral("indexes"));
            for (const int index : channel.Indexes) {
                TProgramSaver::AddChild(indexes, QStringLiteral("index"))
                    .appendChild(element.ownerDocument().createTextNode(QString::number(index)));
            }
        }
    }
    QDomElement connectors = TProgramSaver::AddChild(element, QStringLiteral("connectors"));
    for (const TConnector &terminal : Connectors) {
        QDomElement item = TProgramSaver::AddChild(connectors, QStringLiteral("connector"));
        TProgramSaver::WriteProperties(&terminal, TConnector::Properties(), item);
        QDomElement uses = TProgramSaver::AddChild(item, QStringLiteral("connectorattributes"));
        for (const TConnectorAttribute &use : terminal.ConnectorAttributes) {
            QDomElement used = TProgramSaver::AddChild(uses, QStringLiteral("connectorattribute"));
            TProgramSaver::WriteProperties(&use, TConnectorAttribute::Properties(), used);
        }
    }
    // The group is written even when there are no sensors, since LoadDeviceXml refuses an element
    // without it.
    QDomElement sensors = TProgramSaver::AddChild(element, QStringLiteral("sensors"));
    for (const auto &sensor : Sensors)
        sensor->SaveSensorXml(sensors);
}

// Adds to the lists without clearing them, so it expects a device whose lists are empty if the
// saved indexes are to match. The three main groups are checked before the first append, but a
// nested group missing further on returns false with the device partly filled.
bool TDevice::LoadDeviceXml(const QDomElement &element)
{
    TProgramSaver::ReadProperties(this, Properties(), element);
    const QDomElement channels = group(element, "channels");
    const QDomElement connectors = group(element, "connectors");
    if (channels.isNull() || connectors.isNull() || group(element, "sensors").isNull())
        return false;
    for (const QDomElement &item : items(channels)) {
        TChannel type;
        TProgramSaver::ReadProperties(&type, TChannel::Properties(), item);
        const QDomElement attributes = group(item, "channelattributes");
        if (attributes.isNull())
            return false;
        for (const QDomElement &attribute : items(attributes)) {
            TChannelAttribute channel;
            TProgramSaver::ReadProperties(&channel, TChannelAttribute::Properties(), attribute);
            const QDomElement indexes = group(attribute, "indexes");
            if (indexes.isNull())
                return false;
            for (const QDomElement &index : items(indexes)) {
                qint64 value = -1;
                // An unreadable index is kept as -1 instead of being dropped, so the rest keep
                // their places. Connect and the searches for room refuse a channel with such an
                // index.
                channel.Indexes.append(
                    Properties::ReadInteger(index.text(), value) ? int(value) : -1);
            }
            type.ChannelAttributes.append(channel);
        }
        Channels.append(type);
    }
    for (const QDomElement &item : items(connectors)) {
        TConnector terminal;
        TProgramSaver::ReadProperties(&terminal, TConnector::Properties(), item);
        const QDomElement uses = group(item, "connectorattributes");
        if (uses.isNull())
            return false;
        for (const QDomElement &used : items(uses)) {
            TConnectorAttribute use;
            // The 0 goes in before the read so that a value in the element can replace it.
            use.CalledBy = 0;
            TProgramSaver::ReadProperties(&use, TConnectorAttribute::Properties(), used);
            // Rebuilds the working share from the stored percentage: 25 becomes 0.25.
            use.Share = use.ConsumedPercent / 100.0;
            // The use is appended directly and not through AddUse, because the terminal's Consumed
            // has already been read as a property.
            terminal.ConnectorAttributes.append(use);
        }
        Connectors.append(terminal);
    }
    for (const QDomElement &item : items(group(element, "sensors"))) {
        auto sensor = std::make_unique<TSensor>();
        // The back pointer is set before loading, so the sensor knows its device while it reads
        // its element.
        sensor->Device = this;
        sensor->LoadFromXml(item);
        Sensors.push_back(std::move(sensor));
    }
    // This waits until the whole list is loaded, because the array of a repeated block links to
    // sensors that come after its own.
    RelinkArrays();
    return true;
}

namespace {

// Links the sensor's elements of the array to it; only the first when first is set.
void linkElements(const TSensor &sensor, TArrayAttribute *array, bool first)
{
    for (int index = 0; index < sensor.Attributes.Count(); ++index) {
        // Attributes of other kinds give a null pointer here and are skipped. An element belongs
        // to the array when the base part of its handle equals the array's handle, without regard
        // to case.
        auto *element = dynamic_cast<TArrayElementAttribute *>(sensor.Attributes.GetItem(index));
        if (!element
            || TArrayElementAttribute::BaseHandle(element->Handle)
                    .compare(array->Handle, Qt::CaseInsensitive)
                != 0)
            continue;
        element->SetBaseArray(array);
        if (first)
            return;
    }
}

} // namespace

// The repetitions of a block are expected right after the sensor that holds the array. With that
// sensor at position 2 and Reps 3, the sensors at 3 and 4 are linked too, as far as the list goes.
void TDevice::RelinkArrays()
{
    for (size_t position = 0; position < Sensors.size(); ++position) {
        const TSensor &sensor = *Sensors[position];
        for (int index = 0; index < sensor.Attributes.Count(); ++index) {
            auto *array = dynamic_cast<TArrayAttribute *>(sensor.Attributes.GetItem(index));
            if (!array)
                continue;
            linkElements(sensor, array, false);
            if (!dynamic_cast<TRepBlockArrayAttribute *>(array))
                continue;
            // Raising Reps to at least 1 keeps a negative value from turning into a huge size_t;
            // with 0 or 1 the loop does not run.
            for (size_t next = position + 1;
                 next < Sensors.size() && next < position + size_t(std::max(sensor.Reps, 1));
                 ++next)
                linkElements(*Sensors[next], array, true);
        }
    }
}

void TDatalogger::SaveToXml(QDomElement &parent) const
{
    QDomElement element = TProgramSaver::AddChild(parent, QStringLiteral("datalogger"));
    SaveDeviceXml(element);
    QDomElement flags = TProgramSaver::AddChild(element, QStringLiteral("flags"));
    for (const auto &flag : Flags) {
        QDomElement item = TProgramSaver::AddChild(flags, QStringLiteral("flag"));
        TProgramSaver::WriteProperties(flag.get(), TFlag::Properties(), item);
    }
    QDomElement devices = TProgramSaver::AddChild(element, QStringLiteral("multiplexers"));
    for (const auto &device : Multiplexers) {
        QDomElement item = TProgramSaver::AddChild(devices, QStringLiteral("multiplexer"));
        device->SaveDeviceXml(item);
        // A pointer cannot be stored, so the id of the wiring sensor stands for it. Both
        // conditions are needed: the device must be connected and the pointer set before it is
        // followed.
        const int wiringId = device->Connected && device->MuxToLoggerWiring
            ? device->MuxToLoggerWiring->SensorID
            : 0;
        TProgramSaver::AddChild(item, QStringLiteral("muxtologgerwiringid"))
            .appendChild(parent.ownerDocument().createTextNode(QString::number(wiringId)));
    }
}

bool TDatalogger::LoadFromXml(const QDomElement &element)
{
    // The base part comes first because it loads the datalogger's sensors, among which the
    // multiplexers' wiring is looked up below.
    if (!LoadDeviceXml(element))
        return false;
    const QDomElement flags = group(element, "flags");
    const QDomElement devices = group(element, "multiplexers");
    if (flags.isNull() || devices.isNull())
        return false;
    for (const QDomElement &item : items(flags)) {
        Flags.push_back(std::make_unique<TFlag>());
        TProgramSaver::ReadProperties(Flags.back().get(), TFlag::Properties(), item);
    }
    for (const QDomElement &item : items(devices)) {
        // The device joins the list before it is read, so when its element proves incomplete the
        // false returned below leaves it there, partly filled.
        Multiplexers.push_back(std::make_unique<TMultiplexer>(QString()));
        TMultiplexer &device = *Multiplexers.back();
        const QDomElement wiring = group(item, "muxtologgerwiringid");
        qint64 wiringId = 0;
        // The order matters: loading the device also reads Connected, which the search below
        // tests. The wiring id must be present and an integer even for a device that is not
        // connected.
        if (!device.LoadDeviceXml(item) || wiring.isNull()
            || !Properties::ReadInteger(wiring.text(), wiringId))
            return false;
        // An unwired device stores 0, which may well be a real sensor's id.
        for (const auto &sensor : Sensors) {
            if (device.Connected && sensor->SensorID == wiringId) {
                // The pointer does not own the sensor, which stays in Sensors. If no sensor has
                // the id, the pointer is not set here.
                device.MuxToLoggerWiring = sensor.get();
                break;
            }
        }
    }
    // An element that supplies no display name falls back on the model name read with the base
    // properties.
    if (DisplayName.isEmpty())
        DisplayName = Name;
    // A separate pass, so that the whole list of multiplexers is loaded and the wiring sensors
    // that were found are set before the first RelinkWiring call.
    for (const auto &device : Multiplexers)
        device->RelinkWiring(*this);
    return true;
}
