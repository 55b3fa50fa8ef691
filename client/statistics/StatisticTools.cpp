/*
 * Runs the client's side of the statistics. A successful log-on asks for the network map, the
 * first map after it starts a search for data brokers, and the first statistics broker in the
 * answer becomes statDevice, through which tables are followed and values read. Each map also
 * rebuilds deviceList, with one session per device name. Until a broker is found, the monitoring
 * calls return false.
 */
#include "client/statistics/StatisticTools.h"

#include "client/netmap/NetmapDeviceList.h"
#include "client/statistics/StatDevice.h"
#include "client/statistics/StatisticDevice.h"
#include "messaging/core/VmrAsynchronous.h"
#include "messaging/proxies/VmrTessaroProxy.h"
#include "messaging/wire/VmrMsg.h"

using Statistics::TDevice;
using Statistics::TStatDevice;

namespace {

constexpr qint32 StatisticsBroker = 4;
constexpr quint32 Success = 1;
// The smallest wire size of a listed broker.
constexpr qsizetype BrokerBytes = 16;
constexpr qsizetype MaxStationName = 255;

// A session goes at once, so nothing more reaches it; its object only once the current event
// is handled, as that event may be its own.
template<typename Proxy> void release(std::unique_ptr<Proxy> &proxy)
{
    if (!proxy)
        return;
    proxy->closeSession();
    // Giving up ownership leaves the pointer null, so its owner cannot delete the object a second
    // time.
    AsynchronousFree(proxy.release());
}

} // namespace

TStatisticTools::TStatisticTools(QObject *owner)
    : TVmrClientBase(owner)
{
}

TStatisticTools::~TStatisticTools()
{
    for (auto &[name, device] : deviceList)
        release(device);
    release(statDevice);
}

QString TStatisticTools::tableName(const QString &station, bool historical)
{
    // The controller's table has no suffix, so historical makes no difference to it. A station
    // "North" gives "North_hist" or "North_std".
    if (station == QLatin1String(ControllerName))
        return station;
    return station + (historical ? QLatin1String("_hist") : QLatin1String("_std"));
}

bool TStatisticTools::MonitorStatistics(const QString &station, bool sendDescriptions)
{
    if (!statDevice)
        return false;
    const quint32 transaction = GetTransNum();
    return statDevice->MonitorStatistics(transaction, tableName(station, false), sendDescriptions);
}

bool TStatisticTools::StopMonitoring(const QString &station, bool historical)
{
    if (!statDevice)
        return false;
    // The name as given comes first, so a caller may pass a full table name; historical counts
    // only when that finds nothing.
    Statistics::TTable *table = statDevice->GetTable(station);
    if (!table)
        table = statDevice->GetTable(tableName(station, historical));
    if (!table)
        return false;
    // The advise is stopped by the transaction number kept in the table. The table itself stays
    // listed, marked inactive.
    statDevice->DataAdviseContinueStopCmd(table->FTransNum, true);
    table->FActive = false;
    return true;
}

QVariant TStatisticTools::GetStatusValue(
    const QString &station, const QString &column, bool historical) const
{
    // Tested before the lookup, so even an unknown column gives -1 as long as no data has arrived.
    if (!statDevice || !statDevice->FHasData)
        return -1;
    const Statistics::TField *field = statDevice->GetField(tableName(station, historical), column);
    return field ? field->FStatValue : QVariant(-1e-8);
}

void TStatisticTools::notify(NotifyCode code, const QString &station, bool historical, bool more)
{
    NotifySubscribers(this, code,
        QVariant::fromValue(TStatisticNotice {station.left(MaxStationName), historical, more}));
}

// The new device is already built when this is called, so an exception from its constructor leaves
// the old broker in place.
void TStatisticTools::replaceStatDevice(TStatDevice *device)
{
    release(statDevice);
    statDevice.reset(device);
}

void TStatisticTools::MessageRejectedNotification(TVmrMsg *, quint32, const QString &text)
{
    OnError(this, ecMessageRejected, text);
}

void TStatisticTools::VmrMsgWasNotHandled(TVmrMsg *msg)
{
    msg->setPosition(msg->size());
    OnError(this, ecNotHandled,
        QStringLiteral("The server was unable to handle a message from the client."));
}

void TStatisticTools::LogOnAck(quint32, bool success, bool)
{
    if (!success) {
        OnError(this, ecLogOnFailed, QStringLiteral("Failed to log on to the specified server."));
        return;
    }
    // Makes the next map start the broker search; later maps leave the broker alone until another
    // log-on.
    starting = true;
    Server()->EnumerateNetworkMapCmd();
}

void TStatisticTools::NetworkMapNotification(TVmrMsg *msg)
{
    TNetmapDeviceList map;
    map.ReadFromMessage(*msg);
    for (auto &[name, device] : deviceList)
        release(device);
    deviceList.clear();
    for (int i = 0; i < map.Count(); ++i) {
        const TNetMapDevice &entry = *map.GetItem(i);
        try {
            deviceList[entry.name.toLower()] = std::make_unique<TDevice>(
                this, Server(), entry.DeviceType, entry.DevObjID, entry.name, quint32(entry.Level));
        } catch (const EVmrException &error) {
            // Devices before the failing one keep their sessions and the rest get none, but the
            // broker search and the notifications below still take place.
            OnError(this, ecNotHandled, error.message());
            break;
        }
    }
    if (starting) {
        // Stored before the command goes out, so that the answer can be matched to it.
        brokerSearchTransNum = GetTransNum();
        Server()->DataBrokersEnumerateCmd(brokerSearchTransNum);
        starting = false;
    }
    NotifySubscribers(this, sncMap, QVariant());
    OnMap(this, int(map.AgentTranID()));
}

void TStatisticTools::DataBrokersEnumerateNotification(quint32 tran, quint32 outcome, TVmrMsg *msg)
{
    // Only the answer to this component's own search may replace the broker it follows.
    if (tran != brokerSearchTransNum || outcome != Success) {
        msg->setPosition(msg->size());
        return;
    }
    const qint32 count = msg->readInt4();
    // The size test ends the loop when the count promises more than the message holds: a count of
    // 1000 with 10 bytes left reads nothing.
    for (qint32 i = 0; i < count && msg->remaining() >= BrokerBytes; ++i) {
        msg->readInt4();
        msg->readInt4();
        const qint32 type = msg->readInt4();
        const QString name = msg->readUnicodeString();
        // A broker cut off in the middle is not used, even if its type matches.
        if (msg->overrun())
            break;
        if (type != StatisticsBroker)
            continue;
        // The first match settles the search, so the rest of the list is skipped, whether or not
        // the device can be created.
        msg->setPosition(msg->size());
        try {
            replaceStatDevice(new TStatDevice(this, Server(), name));
        } catch (const EVmrException &error) {
            OnError(this, ecNotHandled, error.message());
        }
        return;
    }
    // Reached when no statistics broker was read; the broker followed so far, if there is one,
    // stays.
    if (!msg->allRead() && OnError)
        reportNotAtEnd(ecNotAtEnd, "DataBrokersEnumerateNotification", msg);
}

void TStatisticTools::AnnounceAccessLevel(quint32 level)
{
    OnAnnounceAccessLevel(this, level);
}
