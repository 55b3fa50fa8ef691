// The room check of a device: before a sensor is added, how many of it fit on the free channels.
#include "model/devices/Device.h"

#include "model/Kzmisc.h"
#include "model/devices/Datalogger.h"
#include "model/devices/Multiplexer.h"
#include "model/scriptapi/KzSession.h"

#include <QFile>
#include <cmath>
#include <optional>
#include <utility>

namespace {

constexpr int maxCount = 255;
constexpr int slotCount = 12;
constexpr qint64 maxSensorFileSize = 4 * 1024 * 1024;

// Upper case, without blanks, quotes, or control characters at the ends.
QString squeezed(const QString &line)
{
    QString text = line.toUpper();
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] <= QLatin1Char(' '))
        ++begin;
    while (end > begin && text[end - 1] <= QLatin1Char(' '))
        --end;
    text = text.mid(begin, end - begin);
    text.remove(QLatin1Char(' ')).remove(QLatin1Char('"')).remove(QLatin1Char('\''));
    return text;
}

QString withoutClosing(QString text)
{
    return text.remove(QLatin1Char(')')).remove(QLatin1Char(';'));
}

// A request line the check counts: the share it asks for, whether the sensors of a group must
// all find it on one channel, and where the script makes it.
struct TCountedRequest
{
    double share = 1.0;
    bool oneChannel = false;
    // Made on the datalogger, also while a sensor of an attached device runs.
    bool onDatalogger = false;
    // Connects something only for a sensor of an attached device.
    bool parent = false;
};

double shareArgument(const QString &arguments)
{
    bool ok = false;
    const double share = withoutClosing(arguments.section(QLatin1Char(','), -1)).toDouble(&ok);
    return ok ? share : 1.0;
}

// None for a line that is no request the check counts.
std::optional<TCountedRequest> countedRequest(const QString &routine, const QString &arguments)
{
    const bool noBridge = routine == QLatin1String("REQPARTIALCONNECTIONNOBRIDGE");
    if (noBridge || routine == QLatin1String("REQPARTIALCONNECTION"))
        return TCountedRequest {.share = shareArgument(arguments), .oneChannel = noBridge};
    // A group's shares of a parent terminal keep to one channel, as the add searches them.
    if (routine == QLatin1String("REQPARTIALPARENTCONNECTION"))
        return TCountedRequest {.share = std::max(shareArgument(arguments), 0.0),
            .oneChannel = true,
            .onDatalogger = true,
            .parent = true};
    if (routine == QLatin1String("REQPARENTCONNECTION"))
        return TCountedRequest {.onDatalogger = true, .parent = true};
    for (const char *request :
        {"REQSPECIALCONNECTIONFROMLOGGER", "REQ2LEADSPECIALCONNECTIONFROMLOGGER"}) {
        if (routine == QLatin1String(request))
            return TCountedRequest {.onDatalogger = true};
    }
    for (const char *request : {"REQCONNECTION", "REQ2LEADCONNECTION"}) {
        if (routine == QLatin1String(request))
            return TCountedRequest {};
    }
    return std::nullopt;
}

// How many times the share fits into the free share of a terminal; a share of nothing, as often
// as the tables count.
int sharesFitting(double freeShare, double share)
{
    if (share <= 0)
        return maxCount;
    int shares = 0;
    while (shares < maxCount && TConnector::Fits(freeShare, (shares + 1) * share))
        ++shares;
    return shares;
}

} // namespace

bool TDevice::CheckRoomForSensor(
    const QString &sensorFile, int needed, int &count, QString &typeName, TDevice **limitedBy)
{
    // What a sensor of an attached device asks of the datalogger is counted on the datalogger's
    // channels, as the add takes it there: the room offered is the room the add grants.
    TDatalogger *datalogger = TKzSession::Instance().CurrentDatalogger;
    TDevice *attachedTo = dynamic_cast<TMultiplexer *>(this) ? datalogger : nullptr;
    m_startQueue.Clear();
    if (attachedTo)
        attachedTo->m_startQueue.Clear();
    bool spanAllowed = true;
    count = 0;
    int lowest = 65535;
    TDevice *lowestOn = nullptr;
    TDevice *unasked = nullptr;
    if (!limitedBy)
        limitedBy = &unasked;
    *limitedBy = nullptr;
    QFile file(sensorFile);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxSensorFileSize)
        return false;
    bool inAllocate = false;
    while (!file.atEnd()) {
        const QString line = squeezed(QString::fromLatin1(file.readLine(64 * 1024)));
        if (line.contains(QLatin1String("SPAN=")) && line.contains(QLatin1String("=FALSE")))
            spanAllowed = false;
        if (line.startsWith(QLatin1String("PROCEDUREALLOCATE"))) {
            inAllocate = true;
            continue;
        }
        if (line.startsWith(QLatin1String("ENDPROC"))) {
            inAllocate = false;
            continue;
        }
        if (!inAllocate)
            continue;
        const qsizetype parenthesis = line.indexOf(QLatin1Char('('));
        const QString routine = parenthesis < 0 ? line : line.left(parenthesis);
        const QString arguments = parenthesis < 0 ? QString() : line.mid(parenthesis + 1);
        const std::optional<TCountedRequest> request = countedRequest(routine, arguments);
        if (!request || (request->parent && !attachedTo)) {
            typeName.clear();
            continue;
        }
        TDevice &device = request->onDatalogger && attachedTo ? *attachedTo : *this;
        typeName = withoutClosing(arguments.section(QLatin1Char(','), 0, 0));
        const bool modular = Kzmisc::IsQL95Family(device.Name);
        // A group that may not bridge takes its shares of one channel, so runs of channels
        // would offer more of it than can be added.
        int oneChannelStart = 0;
        const int fit = request->oneChannel
            ? device.OneChannelRoom(typeName, request->share, needed, oneChannelStart)
            : modular ? device.ModularRoomCount(typeName, spanAllowed, request->share)
                      : device.RoomCount(typeName, request->share);
        if (fit < needed) {
            count = fit;
            *limitedBy = &device;
            return false;
        }
        // The add searches a parent request from the datalogger's first channel.
        const int start = request->parent ? 0
            : request->oneChannel         ? oneChannelStart
            : modular                     ? device.ModularRunStart(needed)
                                          : device.FirstRunStart(needed);
        if (start > 0)
            device.m_startQueue.Push(start);
        if (!lowestOn || fit < lowest)
            lowestOn = &device;
        lowest = std::min(lowest, fit);
    }
    count = lowestOn ? lowest : 0;
    *limitedBy = lowestOn;
    return count > 0 && count >= needed;
}

void TDevice::FillRoomTables(const QString &typeName, double share)
{
    m_roomCount.fill(0);
    m_roomSlot.fill(0);
    m_runEnd.fill(false);
    const int perChannel = share > 0 ? std::min(int(std::lround(1 / share)), maxCount) : maxCount;
    for (const TChannel &type : std::as_const(Channels)) {
        if (type.ChannelName.compare(typeName, Qt::CaseInsensitive) != 0)
            continue;
        for (const TChannelAttribute &channel : type.ChannelAttributes) {
            // Numbers outside the tables take no part in runs.
            if (channel.ChannelNumber < 1 || channel.ChannelNumber > maxChannel
                || channel.Indexes.isEmpty())
                continue;
            bool room = true;
            for (const int index : channel.Indexes) {
                room = room && index >= 0 && index < Connectors.size()
                    && TConnector::Fits(Connectors[index].FreeShare(), share);
            }
            if (!room)
                continue;
            int &count = m_roomCount[channel.ChannelNumber];
            count = std::min(count + perChannel, maxCount);
            m_roomSlot[channel.ChannelNumber] = Connectors[channel.Indexes.last()].UsedFor;
        }
    }
}

int TDevice::RoomCount(const QString &typeName, double share)
{
    FillRoomTables(typeName, share);
    int best = 0;
    int sum = 0;
    for (int channel = 1; channel <= maxChannel; ++channel) {
        if (m_roomCount[channel] == 0) {
            best = std::max(best, sum);
            sum = 0;
        } else {
            sum += m_roomCount[channel];
        }
    }
    return best;
}

int TDevice::OneChannelRoom(const QString &typeName, double share, int needed, int &start) const
{
    int best = 0;
    start = 0;
    for (const TChannel &type : Channels) {
        if (type.ChannelName.compare(typeName, Qt::CaseInsensitive) != 0)
            continue;
        for (const TChannelAttribute &channel : type.ChannelAttributes) {
            if (channel.Indexes.isEmpty())
                continue;
            int fit = maxCount;
            for (const int index : channel.Indexes) {
                if (index < 0 || index >= Connectors.size()) {
                    fit = 0;
                    break;
                }
                fit = std::min(fit, sharesFitting(Connectors[index].FreeShare(), share));
            }
            if (fit > best && needed == 0)
                start = channel.ChannelNumber;
            best = std::max(best, fit);
            if (needed > 0 && fit >= needed && start == 0)
                start = channel.ChannelNumber;
        }
    }
    return best;
}

int TDevice::FirstRunStart(int needed) const
{
    int sum = 0;
    int start = 0;
    for (int channel = 1; channel <= maxChannel; ++channel) {
        if (m_roomCount[channel] != 0) {
            if (sum == 0)
                start = channel;
            sum += m_roomCount[channel];
        } else if (sum > 0) {
            if (sum >= needed)
                return start;
            sum = 0;
        }
    }
    return 0;
}

int TDevice::ModularRoomCount(const QString &typeName, bool spanAllowed, double share)
{
    FillRoomTables(typeName, share);
    for (int slot = 1; slot <= slotCount; ++slot)
        m_slots[slot] = {Kzmisc::CardModelOfSlot(slot), 0, 0};
    const auto cardOf = [this](int slot) {
        return slot >= 1 && slot <= slotCount ? m_slots[slot].card : QString();
    };
    for (int channel = 2; channel <= maxChannel; ++channel) {
        const int a = m_roomSlot[channel - 1];
        const int b = m_roomSlot[channel];
        bool end = a == 0 || b == 0;
        if (spanAllowed)
            end = end || std::abs(a - b) > 1 || !Kzmisc::SameCardModel(cardOf(a), cardOf(b));
        else
            end = end || a != b;
        m_runEnd[channel - 1] = end;
    }
    std::array<int, slotCount + 1> sums {};
    int firstSlot = 0;
    int firstChannel = 0;
    bool runOpen = false;
    for (int channel = 1; channel <= maxChannel; ++channel) {
        const int slot = m_roomSlot[channel];
        if (slot < 1 || slot > slotCount)
            continue;
        if (!runOpen) {
            firstSlot = slot;
            firstChannel = channel;
            runOpen = true;
        }
        sums[slot] += m_roomCount[channel];
        if (m_roomCount[channel] != 0 && !m_runEnd[channel])
            continue;
        if (spanAllowed) {
            int total = 0;
            for (int s = std::min(firstSlot, slot); s <= std::max(firstSlot, slot); ++s)
                total += std::exchange(sums[s], 0);
            sums[slot] = total;
        }
        if (sums[slot] > m_slots[slot].count) {
            m_slots[slot].count = sums[slot];
            // Where the run begins: a channel that several sensors share counts once for each
            // of them, so the sum is no channel count.
            m_slots[slot].start = firstChannel;
        }
        sums[slot] = 0;
        runOpen = false;
    }
    int best = 0;
    for (int slot = 1; slot <= slotCount; ++slot)
        best = std::max(best, m_slots[slot].count);
    return best;
}

int TDevice::ModularRunStart(int needed) const
{
    int chosen = 1;
    for (int slot = 2; slot <= slotCount; ++slot) {
        if (m_slots[slot].count > m_slots[chosen].count)
            chosen = slot;
    }
    int start = m_slots[chosen].start;
    if (needed == 0 || m_slots[chosen].count == 0)
        return start;
    int surplus = m_slots[chosen].count - needed;
    for (int slot = 1; slot <= slotCount; ++slot) {
        const int difference = m_slots[slot].count - needed;
        if (difference >= 0 && difference < surplus) {
            surplus = difference;
            start = m_slots[slot].start;
        }
    }
    return start;
}
