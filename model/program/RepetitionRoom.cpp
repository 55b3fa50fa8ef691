#include "model/program/RepetitionRoom.h"

#include "model/devices/Datalogger.h"
#include "model/devices/Multiplexer.h"
#include "model/measurements/AttributeList.h"
#include "model/measurements/Sensor.h"

#include <QHash>
#include <QSet>

#include <vector>

namespace RepetitionRoom {

namespace {

// The requests that wire a sensor to a channel of a type; the others wire to common terminals.
constexpr int channelConnection = 1;

// What each terminal of a device carries, in shares of one: the uses the file gives it, and the
// repetitions beyond their groups' sensors placed on it so far, whichever group they are of.
class TLoads
{
public:
    explicit TLoads(const TDevice &device)
        : m_loads(device.Connectors.size(), 0.0)
    {
        for (qsizetype index = 0; index < m_loads.size(); ++index) {
            for (const TConnectorAttribute &use : device.Connectors[index].ConnectorAttributes)
                m_loads[index] += use.ConsumedPercent / 100.0;
        }
    }

    bool Fits(const TChannelAttribute &channel, double share) const
    {
        if (channel.Indexes.isEmpty())
            return false;
        for (const int index : channel.Indexes) {
            if (index < 0 || index >= m_loads.size()
                || !TConnector::Fits(1 - m_loads[index], share))
                return false;
        }
        return true;
    }

    void Take(const TChannelAttribute &channel, double share)
    {
        for (const int index : channel.Indexes)
            m_loads[index] += share;
    }

private:
    QList<double> m_loads;
};

const TChannel *typeNamed(const TDevice &device, const QString &name)
{
    for (const TChannel &type : device.Channels) {
        if (type.ChannelName.compare(name, Qt::CaseInsensitive) == 0)
            return &type;
    }
    return nullptr;
}

const TChannelAttribute *channelNumbered(const TChannel &type, int number)
{
    for (const TChannelAttribute &channel : type.ChannelAttributes) {
        if (channel.ChannelNumber == number)
            return &channel;
    }
    return nullptr;
}

template<class Test>
const TConnectorAttribute *findUse(
    const TDevice &device, const TChannelAttribute &channel, const Test &test)
{
    for (const int index : channel.Indexes) {
        if (index < 0 || index >= device.Connectors.size())
            continue;
        for (const TConnectorAttribute &use : device.Connectors[index].ConnectorAttributes) {
            if (test(use))
                return &use;
        }
    }
    return nullptr;
}

// The group's first sensor and its repetitions: those that name it as their parent, and those
// that follow it in the list (a converted older program may name no parent).
QSet<int> groupOf(const TDevice &device, const TSensor &first)
{
    QSet<int> members {first.SensorID};
    bool following = false;
    for (const auto &sensor : device.Sensors) {
        following = sensor.get() == &first || (following && sensor->Duplicate);
        if (sensor->Duplicate && (following || sensor->ParentSensorID == first.SensorID))
            members.insert(sensor->SensorID);
    }
    return members;
}

// A channel connection of a group's first sensor on the device, with the share of a channel it
// takes.
struct TConnection
{
    const TChannel *type;
    double share;
};

struct TFit
{
    int count;
    // The connection type that had no room for one more.
    QString full;
};

// How many repetitions the group's inputs take: its own sensors', then one more after another
// as the group measures them, each connection on the channel of its type where the group ends or
// on the next one. A connection the first sensor holds on no channel of this device (one that an
// attached device's sensor makes on the datalogger) is left out.
TFit fittingCount(const TDevice &device, const TSensor &first, TLoads &loads)
{
    const QSet<int> members = groupOf(device, first);
    std::vector<TConnection> connections;
    QHash<const TChannel *, int> groupEnd;
    for (int index = 0; index < first.Attributes.Count(); ++index) {
        const TAttribute &connection = *first.Attributes.GetItem(index);
        const TChannel *type = connection.TypeTag == channelConnection
            ? typeNamed(device, connection.Caption)
            : nullptr;
        if (!type)
            continue;
        const TConnectorAttribute *own = nullptr;
        int end = 0;
        for (const TChannelAttribute &channel : type->ChannelAttributes) {
            if (!own) {
                own = findUse(device, channel, [&](const TConnectorAttribute &use) {
                    return use.SensorID == first.SensorID
                        && use.Handle.compare(connection.Handle, Qt::CaseInsensitive) == 0;
                });
            }
            if (findUse(device, channel,
                    [&](const TConnectorAttribute &use) { return members.contains(use.SensorID); }))
                end = std::max(end, channel.ChannelNumber);
        }
        if (!own || own->ConsumedPercent <= 0)
            continue;
        connections.push_back({type, own->ConsumedPercent / 100.0});
        groupEnd[type] = end;
    }
    if (connections.empty())
        return {first.Reps, {}};
    TFit fit {int(members.size()), {}};
    for (; fit.count < first.Reps; ++fit.count) {
        for (const TConnection &connection : connections) {
            int &end = groupEnd[connection.type];
            const TChannelAttribute *channel = channelNumbered(*connection.type, end);
            if (!channel || !loads.Fits(*channel, connection.share)) {
                channel = channelNumbered(*connection.type, end + 1);
                if (!channel || !loads.Fits(*channel, connection.share)) {
                    fit.full = connection.type->ChannelName;
                    return fit;
                }
                ++end;
            }
            loads.Take(*channel, connection.share);
        }
    }
    return fit;
}

QString deviceExcess(const TDevice &device)
{
    TLoads loads(device);
    for (const auto &first : device.Sensors) {
        if (first->Duplicate || first->Reps <= 1)
            continue;
        const TFit fit = fittingCount(device, *first, loads);
        if (fit.count < first->Reps)
            return QStringLiteral("The sensor \"%1\" has the repetition count %2, but beside the "
                                  "other sensors the %3 connections of the %4 take no more than "
                                  "%5.")
                .arg(first->ShortName)
                .arg(first->Reps)
                .arg(fit.full, device.Name)
                .arg(fit.count);
    }
    return {};
}

} // namespace

QString Excess(const TDatalogger &datalogger)
{
    QString excess = deviceExcess(datalogger);
    for (const auto &device : datalogger.Multiplexers) {
        if (excess.isEmpty())
            excess = deviceExcess(*device);
    }
    return excess;
}

} // namespace RepetitionRoom
