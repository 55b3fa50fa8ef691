/*
 * Builds a device's terminals and channels from the text of a definition file, then keeps the
 * books on which sensor wires occupy them. A channel names its terminals by index into Connectors,
 * so searching for room and connecting both go from a channel type through Indexes to the free
 * share of the terminals. Callers look for a channel first and connect second, because Connect
 * itself does not check for room. The session's current datalogger influences the terminal offset
 * and the sensor id, so results depend on which datalogger is current.
 */
#include "model/devices/Device.h"

#include "model/Kzcomma.h"
#include "model/Kzmisc.h"
#include "model/devices/Datalogger.h"
#include "model/measurements/Output.h"
#include "model/measurements/Sensor.h"
#include "model/scriptapi/KzSession.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

constexpr int maxWires = 5;

// Spaces are dropped before comparing, so "Physicals Begin" matches as well; the line must hold
// nothing else.
bool isPhysicalsBegin(const QString &line)
{
    return QString(line)
               .remove(QLatin1Char(' '))
               .compare(QLatin1String("PhysicalsBegin"), Qt::CaseInsensitive)
        == 0;
}

int integerOr(const QString &field, int missing)
{
    return Kzcomma::ToInteger(field).value_or(missing);
}

// A number of the definition with its offset; -1 stays -1.
int offsetInteger(const QString &field, int offset)
{
    // With offset 10 the field "3" gives 13, while a field that is no integer gives a bare -1,
    // which the range checks on terminal indexes turn away.
    const std::optional<int> value = Kzcomma::ToInteger(field);
    return value ? *value + offset : -1;
}

} // namespace

TDevice::~TDevice() = default;

TDevice::TDevice()
    : DeviceID(TKzSession::Instance().NewUniqueID(0))
{
}

void TDevice::LoadDefinition(const QString &fileName)
{
    ReadDefinition(fileName);
}

std::optional<QStringList> TDevice::ReadDefinition(const QString &fileName)
{
    const QString path = Kzmisc::DataFilePath(fileName);
    std::optional<QStringList> lines = Kzmisc::ReadDefinitionLines(path);
    if (!lines)
        return lines;
    // The read has succeeded by now, so a failed one leaves the old contents whole. Sensors are
    // not cleared here, although the terminal uses and channel ids recorded for them go with the
    // two lists.
    Connectors.clear();
    Channels.clear();
    DeviceID = TKzSession::Instance().NewUniqueID(0);
    Extension = Kzmisc::ReadKeyValue(*lines, QStringLiteral("Extension="), QStringLiteral(".DLD"));
    // A file may give the extension as "DLD" or ".DLD"; both end up as ".DLD".
    if (!Extension.isEmpty() && !Extension.startsWith(QLatin1Char('.')))
        Extension.prepend(QLatin1Char('.'));
    Filename = path;
    Name = lines->value(0);
    m_nameSpace.clear();
    NextSensorID = 0;

    const TSections sections = FindSections(*lines);
    ReadTerminals(*lines, sections, 0, 0);
    const int connectorOffset = CurrentConnectorOffset();
    for (qsizetype at = sections.channelsBegin; at < lines->size(); ++at) {
        // The next section header ends the channel list; without this check its lines would be
        // read as channel types.
        const QString &line = lines->at(at);
        if (line.startsWith(QLatin1Char('[')))
            break;
        if (line.isEmpty() || line.contains(QLatin1String("NUMFLAGS="), Qt::CaseInsensitive))
            continue;
        // Channel numbers are taken as written here, with offset 0; just the terminal indexes are
        // shifted.
        ReadChannelLine(line, connectorOffset, [](const QString &) { return 0; });
    }
    return lines;
}

TDevice::TSections TDevice::FindSections(const QStringList &lines)
{
    TSections sections;
    qsizetype begin = -1;
    for (qsizetype at = 0; at < lines.size() && begin < 0; ++at) {
        if (isPhysicalsBegin(lines[at]))
            begin = at;
    }
    sections.terminalsBegin = begin + 1;
    sections.terminalsEnd = lines.size();
    // Without an end line every line after the beginning was a terminal line, and the channels
    // are still read from the second line after it.
    sections.channelsBegin = begin + 2;
    for (qsizetype at = sections.terminalsBegin; at < lines.size(); ++at) {
        if (lines[at].compare(QLatin1String("PHYSICALSEND"), Qt::CaseInsensitive) == 0) {
            sections.terminalsEnd = at;
            sections.channelsBegin = at + 1;
            break;
        }
    }
    return sections;
}

// One line is one strip, so the second line gets firstStrip + 1, and an empty line still uses up a
// number. An empty field ends its line: "H,L,,G" gives two terminals. The order of appending
// matters, because channels refer to terminals by position.
void TDevice::ReadTerminals(
    const QStringList &lines, const TSections &sections, int firstStrip, int usedFor)
{
    for (qsizetype at = sections.terminalsBegin; at < sections.terminalsEnd; ++at) {
        for (const QString &field : lines[at].split(QLatin1Char(','))) {
            if (field.isEmpty())
                break;
            TConnector terminal;
            terminal.TerminalName = field;
            terminal.StripNumber = firstStrip + int(at - sections.terminalsBegin);
            terminal.UsedFor = usedFor;
            Connectors.append(terminal);
        }
    }
}

// A line is a type name and then channels parted by "|", each with a sequential number, a terminal
// count, that many terminal indexes and a channel number. "DIFF,1,2,0,1,1" gives the type DIFF one
// channel: sequential number 1, two terminals with indexes 0 and 1, channel number 1. With a
// connector offset of 20 the indexes become 20 and 21.
void TDevice::ReadChannelLine(
    const QString &line, int connectorOffset, const std::function<int(const QString &)> &offsetOf)
{
    const qsizetype comma = line.indexOf(QLatin1Char(','));
    const QString name = comma < 0 ? line : line.left(comma);
    int index = FindChannelIndex(name);
    if (index == DummyType || index == DontCareType)
        return;
    // A new type gets its list position as ChannelType, which is what lets an index from
    // FindChannelIndex serve as the typeIndex of the other methods. A name met again adds its
    // channels to the existing type.
    if (index == UnknownType) {
        TChannel type;
        type.ChannelName = name;
        type.ChannelType = int(Channels.size());
        Channels.append(type);
        index = int(Channels.size() - 1);
    }
    // The reference is taken after the append above, which may move the list's elements.
    TChannel &type = Channels[index];
    const int channelOffset = offsetOf(name);
    const QString channels = comma < 0 ? QString() : line.mid(comma + 1);
    for (const QString &piece : channels.split(QLatin1Char('|'))) {
        // An empty piece ends the line, so a closing "|" does no harm, and a line without a comma
        // makes a type with no channels.
        if (piece.isEmpty())
            break;
        const QStringList fields = piece.split(QLatin1Char(','));
        TChannelAttribute channel;
        channel.ChannelOffset = channelOffset;
        channel.SequentialNumber = offsetInteger(fields.value(0), channelOffset);
        channel.NumberOfTerminals = integerOr(fields.value(1), -1);
        // A missing or negative count is treated as 0 for the positions below, so the channel
        // number is then looked for in field 2.
        const int terminals = std::max(channel.NumberOfTerminals, 0);
        for (qsizetype field = 2; field < 2 + terminals && field < fields.size(); ++field) {
            if (fields[field].isEmpty())
                break;
            channel.Indexes.append(offsetInteger(fields[field], connectorOffset));
        }
        // The position follows from the declared count, not from how many indexes were read: with
        // two terminals it is field 4, even if an empty field stopped the loop early.
        channel.ChannelNumber = terminals + 2 < fields.size()
            ? offsetInteger(fields[terminals + 2], channelOffset)
            : -1;
        type.ChannelAttributes.append(channel);
    }
}

int TDevice::CurrentConnectorOffset()
{
    const TKzSession &session = TKzSession::Instance();
    return session.CurrentDatalogger && !session.DefinitionLoading
        ? session.CurrentDatalogger->ConnectorOffset()
        : 0;
}

// Returns a position in Channels. The listed types are searched first, so a type really named
// "dummy" would win over the reserved meaning.
int TDevice::FindChannelIndex(const QString &typeName) const
{
    for (qsizetype at = 0; at < Channels.size(); ++at) {
        if (Channels[at].ChannelName.compare(typeName, Qt::CaseInsensitive) == 0)
            return int(at);
    }
    if (typeName.compare(QLatin1String("dummy"), Qt::CaseInsensitive) == 0)
        return DummyType;
    if (typeName.compare(QLatin1String("dont care"), Qt::CaseInsensitive) == 0)
        return DontCareType;
    return UnknownType;
}

// Not a pure test: under a namespace, an unclaimed terminal with nothing consumed is claimed on
// the spot. An unclaimed one already in use is refused, since its wires belong to no namespace.
// Without a namespace just unclaimed terminals pass.
bool TDevice::NameSpaceAllows(TConnector &terminal)
{
    if (m_nameSpace.isEmpty())
        return terminal.NameSpace.isEmpty();
    if (terminal.NameSpace.isEmpty()) {
        if (terminal.Consumed != 0)
            return false;
        terminal.NameSpace = m_nameSpace;
        return true;
    }
    return terminal.NameSpace.compare(m_nameSpace, Qt::CaseInsensitive) == 0;
}

void TDevice::ClearConnectionNameSpace()
{
    m_nameSpace.clear();
    for (TConnector &terminal : Connectors) {
        // A terminal with wires keeps its namespace, so requests under a different one are still
        // refused after this.
        if (terminal.ConnectorAttributes.isEmpty())
            terminal.NameSpace.clear();
    }
}

// Several channels may carry the same number; one whose terminals all pass is enough. A share of 0
// asks for any free share at all. With share -1 freeShare is left as the caller set it.
bool TDevice::ChannelHasRoom(int typeIndex, int channelNumber, double share, double &freeShare)
{
    if (share == -1)
        return true;
    for (const TChannel &type : std::as_const(Channels)) {
        if (type.ChannelType != typeIndex)
            continue;
        for (const TChannelAttribute &channel : type.ChannelAttributes) {
            if (channel.ChannelNumber != channelNumber)
                continue;
            bool room = true;
            for (const int index : channel.Indexes) {
                if (index < 0 || index >= Connectors.size()) {
                    room = false;
                    break;
                }
                TConnector &terminal = Connectors[index];
                freeShare = terminal.FreeShare();
                const bool fits = share == 0 ? freeShare > 0 : TConnector::Fits(freeShare, share);
                // A channel can fail after some of its terminals were claimed for the namespace;
                // ClearConnectionNameSpace takes such claims back.
                if (!NameSpaceAllows(terminal) || !fits) {
                    room = false;
                    break;
                }
            }
            if (room)
                return true;
        }
    }
    return false;
}

int TDevice::FindFreeChannel(int typeIndex, int reps, double share)
{
    TKzSession &session = TKzSession::Instance();
    int lowest = 0;
    if (reps >= 2) {
        // A start is popped and, further on, one is pushed, so the queue is ready for the next
        // call. While bridging, the same start goes back unchanged. Otherwise a share below 1 is
        // scaled to hold the repetitions together: 4 reps of 0.25 need a channel with 1.0 free.
        lowest = m_startQueue.Pop();
        if (session.Bridging)
            m_startQueue.Push(lowest);
        else if (share < 1)
            share = session.KeyWords.Duplicating ? 0 : share * reps;
    }
    int found = 0;
    for (const TChannel &type : std::as_const(Channels)) {
        if (type.ChannelType != typeIndex)
            continue;
        for (const TChannelAttribute &channel : type.ChannelAttributes) {
            // A channel without terminals has nothing to take a wire.
            bool qualifies = !channel.Indexes.isEmpty() && channel.ChannelNumber >= lowest;
            for (const int index : channel.Indexes) {
                qualifies = qualifies && index >= 0 && index < Connectors.size()
                    && TConnector::Fits(Connectors[index].FreeShare(), share);
            }
            // By this point qualifies guarantees that Indexes is not empty and its entries are in
            // range, which the access needs. Asking for the namespace last also keeps claims off
            // channels whose share does not fit.
            if (qualifies && NameSpaceAllows(Connectors[channel.Indexes.last()])) {
                found = channel.ChannelNumber;
                break;
            }
        }
        if (found)
            break;
    }
    // The channel found becomes a start for a later call; a failed search queues 0, which puts no
    // lower limit on the next one.
    if (reps > 1 && !session.Bridging)
        m_startQueue.Push(found);
    return found;
}

bool TDevice::Connect(int typeIndex, int channelNumber, const QString &handle,
    const QStringList &wires, int calledBy, const QString &gpLabel, int jumperId, double share)
{
    TChannelAttribute *channel = nullptr;
    for (TChannel &type : Channels) {
        if (type.ChannelType != typeIndex)
            continue;
        for (TChannelAttribute &candidate : type.ChannelAttributes) {
            if (candidate.ChannelNumber == channelNumber) {
                channel = &candidate;
                break;
            }
        }
        if (channel)
            break;
    }
    if (!channel)
        return false;
    // Checked before anything is written, so a return of false leaves no half-wired channel.
    for (const int index : channel->Indexes) {
        if (index < 0 || index >= Connectors.size())
            return false;
    }
    TKzSession &session = TKzSession::Instance();
    share = std::max(share, 0.0);
    // The datalogger's counter is used even on an attached device, so a sensor has one id in both
    // places, which RemoveSensor relies on. The counter is not advanced here.
    const int sensorId
        = session.CurrentDatalogger ? session.CurrentDatalogger->NextSensorID : NextSensorID;
    channel->SensorID = sensorId;
    channel->SensorName = session.ScriptApi.CurrentShortName;
    // The count comes from the definition and may exceed the indexes actually listed, hence the
    // smaller of the two.
    const qsizetype terminals
        = std::min<qsizetype>(std::max(channel->NumberOfTerminals, 0), channel->Indexes.size());
    for (qsizetype i = 0; i < terminals; ++i) {
        TConnector &terminal = Connectors[channel->Indexes[i]];
        TConnectorAttribute use;
        use.SensorName = channel->SensorName;
        use.SensorID = sensorId;
        const QString wire = i < maxWires ? wires.value(i) : QString();
        const QStringList words = wire.split(QLatin1Char(','), Qt::SkipEmptyParts);
        // "Signal,Red" gives caption Signal and colour Red; a text with fewer than two parts goes
        // whole into the colour.
        if (words.size() >= 2) {
            use.WireCaption = words[0];
            use.WireColor = words[1];
        } else {
            use.WireColor = wire;
        }
        use.JumperID = jumperId;
        use.GPLabel = gpLabel;
        use.CalledBy = calledBy;
        use.Handle = handle;
        // The percentage is rounded, the share is exact: 0.333 is kept beside 33. Just the
        // percentage goes into the program file.
        use.ConsumedPercent = int(std::lround(share * 100));
        use.Share = share;
        terminal.AddUse(use);
        session.KeyWords.LastTerminalName = terminal.TerminalName;
    }
    return true;
}

TSensor *TDevice::FindSensor(int sensorId) const
{
    for (const std::unique_ptr<TSensor> &sensor : Sensors) {
        if (sensor->SensorID == sensorId)
            return sensor.get();
    }
    return nullptr;
}

bool TDevice::HasSensors() const
{
    return std::any_of(Sensors.begin(), Sensors.end(), [](const std::unique_ptr<TSensor> &sensor) {
        return QFileInfo(sensor->FileName)
                   .suffix()
                   .compare(QLatin1String("PLT"), Qt::CaseInsensitive)
            != 0;
    });
}

// Here 0 means not numbered yet, so the numbers are reset before counting. Sensors with files A,
// B, A get 1, 0 and 2. Output tables start no count.
void TDevice::NumberSensorInstances()
{
    for (const std::unique_ptr<TSensor> &sensor : Sensors)
        sensor->InstanceNumber = 0;
    const auto sameFile = [](const TSensor &a, const TSensor &b) {
        return a.FileName.compare(b.FileName, Qt::CaseInsensitive) == 0;
    };
    for (const std::unique_ptr<TSensor> &first : Sensors) {
        if (first->InstanceNumber != 0 || first->IsOutputTable())
            continue;
        first->InstanceNumber = 1;
        int counter = 2;
        for (const std::unique_ptr<TSensor> &other : Sensors) {
            if (other->InstanceNumber == 0 && other->SensorID != first->SensorID
                && sameFile(*other, *first))
                other->InstanceNumber = counter++;
        }
        // A file used once needs no number.
        if (counter == 2)
            first->InstanceNumber = 0;
    }
    if (TDatalogger *datalogger = TKzSession::Instance().CurrentDatalogger)
        Kzmisc::NumberMultiplexerInstances(*datalogger);
}

void TDevice::DisconnectSensor(int sensorId)
{
    for (TConnector &terminal : Connectors)
        terminal.RemoveUses(sensorId);
    for (TChannel &type : Channels) {
        // A channel remembers just the last sensor connected to it, so one that shared it earlier
        // is not found here; the terminals' uses are the fuller record. SensorName is left as it
        // was.
        for (TChannelAttribute &channel : type.ChannelAttributes) {
            if (channel.SensorID == sensorId)
                channel.SensorID = 0;
        }
    }
}

// A sensor that is not on this device is ignored. The releases come before the erase because they
// read the sensor, and the erase frees it, so the caller's pointer is dead afterwards.
void TDevice::RemoveSensor(TSensor *sensor)
{
    const auto held = std::find_if(Sensors.begin(), Sensors.end(),
        [sensor](const std::unique_ptr<TSensor> &item) { return item.get() == sensor; });
    if (held == Sensors.end())
        return;
    DisconnectSensor(sensor->SensorID);
    // A sensor of an attached device may have wired datalogger terminals too.
    if (TDatalogger *datalogger = TKzSession::Instance().CurrentDatalogger) {
        datalogger->ReleaseSensorFlags(sensor->SensorID);
        if (datalogger != this)
            datalogger->DisconnectSensor(sensor->SensorID);
    }
    sensor->ReleaseInputLocations();
    Sensors.erase(held);
}

// The exception is a position in Connectors; a value outside the list, such as -1, leaves out
// nothing. The first match in list order is returned, or an empty text.
QString TDevice::FindTerminalByJumper(int exceptTerminal, int jumperId) const
{
    for (qsizetype at = 0; at < Connectors.size(); ++at) {
        if (at == exceptTerminal)
            continue;
        for (const TConnectorAttribute &use : Connectors[at].ConnectorAttributes) {
            if (use.JumperID == jumperId)
                return Connectors[at].TerminalName;
        }
    }
    return {};
}

bool TDevice::TableHasOutputs(int tableNumber) const
{
    for (const auto &sensor : Sensors) {
        for (const auto &output : sensor->Outputs) {
            if (output->TableNumber == tableNumber && output->IsParentAttributeEnabled()
                && !output->OutputLabels.isEmpty()
                && output->ShortName.compare(QLatin1String("n/a"), Qt::CaseInsensitive) != 0)
                return true;
        }
    }
    return false;
}
