/*
 * Keeps a list of loggers and their collect areas in step with the server, and turns calls by name
 * into commands. A successful log on asks for the network map; the map creates a proxy per logger
 * and starts its enumerations, whose notifications fill CollectAreas and InLocList. Commands that
 * return true have only been sent: outcomes arrive later in the ack handlers, which match the
 * transaction number with a record kept in SetTransList, TransList, PollTransList or the area, and
 * raise an event.
 */
#include "client/areas/CollectAreaManager.h"

#include "client/netmap/NetmapDeviceList.h"
#include "client/settings/SettingsStream.h"
#include "controls/StringLoader.h"
#include "messaging/core/VmrAsynchronous.h"
#include "messaging/proxies/VmrTessaroProxy.h"
#include "messaging/wire/VmrMsg.h"

#include <algorithm>

namespace {

// Label list of the logger's device settings.
constexpr qint32 InLocLabelsSetting = 38;
// What a selective poll of an area asks of the server.
constexpr quint32 AreaPollValue = 3;
const QString InputLocationPrefix = QStringLiteral("InputLocation_");

// The translated text of an area creation's failure; empty for an outcome not listed.
QString creationError(bool inputLocations, quint32 outcome)
{
    struct Text
    {
        quint32 outcome;
        const char *key;
        const char *text;
    };
    // Two tables, because the same outcome means different things: 3 is a bad area name for final
    // storage but a bad area number for input locations.
    static const Text finalStorage[] = {
        {2, "BADTRANS", "The transaction number specified was not valid."},
        {3, "BADAREANAME", "The collect area name specified was not valid."},
        {4, "BADAREANUMBER", "The final storage area number was not valid."},
    };
    static const Text inLocs[] = {
        {2, "BADTRANS", "The transaction number specified was not valid."},
        {3, "BADAREANUMBER", "The final storage area number was not valid."},
        {4, "BADNUMLOCS", "The number of locations specified was not valid."},
        {5, "BADLOCNUM", "The input location id# were not valid."},
        {6, "BADFIELD", "The field name specified was not valid."},
    };
    const auto find = [&](const auto &table) -> QString {
        for (const Text &entry : table)
            if (entry.outcome == outcome)
                return getStr(QLatin1String(entry.key), QStringLiteral("CollectAreaManager"),
                    QLatin1String(entry.text));
        return {};
    };
    return inputLocations ? find(inLocs) : find(finalStorage);
}

} // namespace

TCollectAreaManager::TCollectAreaManager(QObject *owner)
    : TVmrClientBase(owner)
{
}

TCollectAreaManager::~TCollectAreaManager() = default;

// Compares without regard to case. The pointer belongs to LoggerList and holds until a network map
// drops the logger, so it is not for keeping.
TLoggerProxy *TCollectAreaManager::Logger(const QString &name) const
{
    for (const auto &logger : LoggerList)
        if (logger->FName.compare(name, Qt::CaseInsensitive) == 0)
            return logger.get();
    return nullptr;
}

TCollectArea *TCollectAreaManager::Area(const QString &logger, const QString &area) const
{
    const TLoggerProxy *proxy = Logger(logger);
    return proxy ? proxy->Area(area) : nullptr;
}

// An area's own name wins over a table's. Table names match in exact case, and are known only
// after a settings notification has filled FTablesWritten.
TCollectArea *TCollectAreaManager::AreaOrTable(TLoggerProxy &logger, const QString &name) const
{
    if (TCollectArea *area = logger.Area(name))
        return area;
    for (const auto &area : logger.CollectAreas)
        if (area->FTablesWritten.contains(name))
            return area.get();
    return nullptr;
}

QStringList TCollectAreaManager::LoggerNames() const
{
    QStringList names;
    for (const auto &logger : LoggerList)
        names.append(logger->FName);
    return names;
}

void TCollectAreaManager::SetMonitorSettings(bool value)
{
    if (value == FMonitorSettings)
        return;
    FMonitorSettings = value;
    for (const auto &logger : LoggerList) {
        // An empty FDeviceToMonitor means every logger; otherwise the switch touches just the one
        // it names.
        if (!FDeviceToMonitor.isEmpty()
            && logger->FName.compare(FDeviceToMonitor, Qt::CaseInsensitive) != 0)
            continue;
        for (const auto &area : logger->CollectAreas) {
            // The old enumeration is stopped by its number, so this comes before StartSettings
            // overwrites it or the branch below sets it to 0.
            if (area->FTransNum != 0)
                logger->CollectAreaSettingsEnumerateStopCmd(area->FTransNum);
            if (value)
                StartSettings(*logger, *area);
            else
                area->FTransNum = 0;
        }
    }
}

void TCollectAreaManager::StartSettings(TLoggerProxy &logger, TCollectArea &area)
{
    // Stored in the area before the command goes out, because AreaSettings finds the area for a
    // notification by this number.
    area.FTransNum = GetTransNum();
    logger.CollectAreaSettingsEnumerateStartCmd(area.FTransNum, area.FName);
}

// The common path of the setters below. False means that the logger or area is not known and
// nothing was sent; true that the command went out, with the server's verdict following in
// SettingsSetAck. The local copy of the setting stays as it is until a notification changes it.
bool TCollectAreaManager::SetSetting(
    const QString &logger, const QString &area, quint32 id, const TVmrStream &value)
{
    TLoggerProxy *proxy = Logger(logger);
    TCollectArea *found = proxy ? proxy->Area(area) : nullptr;
    if (!found)
        return false;
    const quint32 tran = GetTransNum();
    // Recorded before sending, so SettingsSetAck can name the area. found->FName carries the
    // listed spelling, which may differ in case from the caller's.
    proxy->SetTransList.append({qint32(tran), found->FName});
    proxy->CollectAreaSettingsSetCmd(tran, found->FName, SettingsStream::single(id, value));
    return true;
}

bool TCollectAreaManager::SetDataFileOption(
    const QString &logger, const QString &area, qint32 value)
{
    // 16 is caDataFileOption in CollectArea.cpp. The encoding must fit how ReadSettings reads that
    // id, which here is a four-byte integer.
    return SetSetting(
        logger, area, 16, SettingsStream::encoded([&](TVmrStream &s) { s.appendUInt31(value); }));
}

bool TCollectAreaManager::SetDataFileOutputName(
    const QString &logger, const QString &area, const QString &name)
{
    return SetSetting(logger, area, 17,
        SettingsStream::encoded([&](TVmrStream &s) { s.appendAsciiString(name); }));
}

bool TCollectAreaManager::SetDataFileOutputFormat(
    const QString &logger, const QString &area, qint32 value)
{
    return SetSetting(
        logger, area, 19, SettingsStream::encoded([&](TVmrStream &s) { s.appendUInt31(value); }));
}

bool TCollectAreaManager::SetDataFileQxaHeaderFormat(
    const QString &logger, const QString &area, qint32 value)
{
    return SetSetting(
        logger, area, 20, SettingsStream::encoded([&](TVmrStream &s) { s.appendUInt31(value); }));
}

bool TCollectAreaManager::SetFsCollectAllOnFirstPoll(
    const QString &logger, const QString &area, bool value)
{
    return SetSetting(
        logger, area, 9, SettingsStream::encoded([&](TVmrStream &s) { s.appendBool(value); }));
}

bool TCollectAreaManager::SetFsCollectMode(const QString &logger, const QString &area, qint32 value)
{
    return SetSetting(
        logger, area, 8, SettingsStream::encoded([&](TVmrStream &s) { s.appendUInt31(value); }));
}

bool TCollectAreaManager::SetFsOutputFormat(
    const QString &logger, const QString &area, qint32 value)
{
    return SetSetting(
        logger, area, 6, SettingsStream::encoded([&](TVmrStream &s) { s.appendUInt31(value); }));
}

bool TCollectAreaManager::SetScheduleEnabled(const QString &logger, const QString &area, bool value)
{
    return SetSetting(
        logger, area, 2, SettingsStream::encoded([&](TVmrStream &s) { s.appendBool(value); }));
}

bool TCollectAreaManager::SetTableCollectAllOnFirstPoll(
    const QString &logger, const QString &area, bool value)
{
    return SetSetting(
        logger, area, 25, SettingsStream::encoded([&](TVmrStream &s) { s.appendBool(value); }));
}

bool TCollectAreaManager::SetTableLastRecNo(
    const QString &logger, const QString &area, quint32 value)
{
    return SetSetting(
        logger, area, 13, SettingsStream::encoded([&](TVmrStream &s) { s.appendUInt4(value); }));
}

qint32 TCollectAreaManager::LabelId(const TLoggerProxy &logger, const QString &label) const
{
    const qint32 id = ViewInLocLabelId(logger.FName, label);
    if (id != -1 || !label.startsWith(InputLocationPrefix))
        return id;
    // A name that does not end in a number has no id, like a label that is not defined.
    bool isNumber = false;
    // The first underscore is the one in the prefix: InputLocation_12 gives 12, InputLocation_1a
    // gives -1.
    const qint32 number = label.mid(label.indexOf(QLatin1Char('_')) + 1).toInt(&isNumber);
    return isNumber ? number : -1;
}

bool TCollectAreaManager::SetInlocIds(
    const QString &logger, const QString &area, const QStringList &labels)
{
    const TLoggerProxy *proxy = Logger(logger);
    if (!proxy)
        return false;
    QList<TGenericRec> known;
    // The id travels in two bytes, so 70000 would arrive as 4464. Labels without an id or outside
    // the range are left out without notice to the caller.
    for (const QString &label : labels)
        if (const qint32 id = LabelId(*proxy, label); id >= 0 && id <= 0xFFFF)
            known.append({id, label});
    return SetSetting(logger, area, 14, SettingsStream::encoded([&](TVmrStream &s) {
        s.appendUInt31(qint32(known.size()));
        for (const TGenericRec &label : known) {
            s.appendUint2(quint16(label.Number));
            s.appendUnicodeString(label.Name);
        }
    }));
}

QString TCollectAreaManager::GetCollectAreas(const QString &logger) const
{
    QStringList names;
    if (const TLoggerProxy *proxy = Logger(logger))
        for (const auto &area : proxy->CollectAreas)
            names.append(area->FName);
    // The line break also ends the last name: areas A and B give "A\r\nB\r\n". No areas and an
    // unknown logger both give an empty string.
    return names.isEmpty() ? QString()
                           : names.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QString TCollectAreaManager::ViewDefinedInLocLabels(const QString &logger) const
{
    QStringList labels;
    if (const TLoggerProxy *proxy = Logger(logger))
        for (const TGenericRec &label : proxy->InLocList)
            labels.append(label.Name);
    return labels.isEmpty() ? QString()
                            : labels.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

qint32 TCollectAreaManager::ViewInLocLabelId(const QString &logger, const QString &label) const
{
    const TLoggerProxy *proxy = Logger(logger);
    if (!proxy)
        return -1;
    // Searched from the end, so of two labels with the same name the later one counts. The
    // comparison is exact in case.
    for (qsizetype i = proxy->InLocList.size() - 1; i >= 0; --i)
        if (proxy->InLocList[i].Name == label)
            return proxy->InLocList[i].Number;
    return -1;
}

qint32 TCollectAreaManager::ViewPersistence(const QString &logger, const QString &area) const
{
    const TCollectArea *found = Area(logger, area);
    return found ? found->FPersistence : -1;
}

qint32 TCollectAreaManager::GetDataFileOption(const QString &logger, const QString &area) const
{
    const TCollectArea *found = Area(logger, area);
    return found ? found->FDataFileOption : -1;
}

QString TCollectAreaManager::GetExtendedDataFileOutputName(
    const QString &logger, const QString &area) const
{
    const TCollectArea *found = Area(logger, area);
    return found ? found->FExtendedDataFileOutputName : QString();
}

bool TCollectAreaManager::GetScheduleEnabled(const QString &logger, const QString &name) const
{
    TLoggerProxy *proxy = Logger(logger);
    const TCollectArea *found = proxy ? AreaOrTable(*proxy, name) : nullptr;
    return found && found->FScheduleEnabled;
}

// The result stays owned by the logger's proxy. It ends when the area is deleted, when AreasAdded
// replaces it with a new entry of the same name, or when its logger leaves the map, so callers
// should not hold on to it.
const TCollectArea *TCollectAreaManager::GetCollectArea(
    const QString &logger, const QString &area) const
{
    return Area(logger, area);
}

bool TCollectAreaManager::CreateInLocsCollectArea(
    const QString &logger, const QString &area, const QStringList &)
{
    TLoggerProxy *proxy = Logger(logger);
    if (!proxy)
        return false;
    // The settings block is a bare count of 0. The transaction number is not kept, as AreaCreated
    // reports by logger and outcome without one.
    proxy->InputLocationsAreaCreateCmd(GetTransNum(), area, true,
        SettingsStream::encoded([](TVmrStream &s) { s.appendUInt31(0); }), false);
    return true;
}

bool TCollectAreaManager::ResetCollectArea(const QString &logger, const QString &area)
{
    TLoggerProxy *proxy = Logger(logger);
    if (!proxy)
        return false;
    // For an area that is not listed the command still goes out, under the name as given;
    // DeleteCollectArea refuses in that case.
    const TCollectArea *found = proxy->Area(area);
    const QString name = found ? found->FName : area;
    const quint32 tran = GetTransNum();
    proxy->TransList.append({qint32(tran), name});
    proxy->CollectAreaResetCmd(tran, name);
    return true;
}

bool TCollectAreaManager::DeleteCollectArea(const QString &logger, const QString &area)
{
    TLoggerProxy *proxy = Logger(logger);
    const TCollectArea *found = proxy ? proxy->Area(area) : nullptr;
    if (!found)
        return false;
    const quint32 tran = GetTransNum();
    // The area stays listed for now; AreaDeleted takes it out when the server reports it gone.
    proxy->TransList.append({qint32(tran), found->FName});
    proxy->CollectAreaDeleteCmd(tran, found->FName);
    return true;
}

bool TCollectAreaManager::PollCollectArea(const QString &logger, const QString &name, bool flag)
{
    TLoggerProxy *proxy = Logger(logger);
    const TCollectArea *found = proxy ? AreaOrTable(*proxy, name) : nullptr;
    if (!found)
        return false;
    const quint32 tran = GetTransNum();
    // The record holds the area's name even when a table's was given. StopAreaPoll and PollUpdate
    // search this list while the poll runs.
    proxy->PollTransList.append({qint32(tran), found->FName});
    proxy->SelectiveManualPollCmd(tran, found->FName, AreaPollValue, flag);
    return true;
}

bool TCollectAreaManager::StopAreaPoll(const QString &logger, const QString &area)
{
    TLoggerProxy *proxy = Logger(logger);
    if (!proxy)
        return false;
    // Polls are appended, so the oldest one for the area is stopped if there are several. Only the
    // area's name works here, not a table's.
    for (const TGenericRec &poll : std::as_const(proxy->PollTransList))
        if (poll.Name.compare(area, Qt::CaseInsensitive) == 0) {
            proxy->SelectiveManualPollStopCmd(quint32(poll.Number));
            return true;
        }
    return false;
}

bool TCollectAreaManager::CloneCollectArea(
    const QString &logger, const QString &area, bool flag, const QString &clone)
{
    TLoggerProxy *proxy = Logger(logger);
    TCollectArea *found = proxy ? proxy->Area(area) : nullptr;
    if (!found)
        return false;
    found->FClonedTransNum = GetTransNum();
    proxy->TableAreaCloneCmd(found->FClonedTransNum, found->FName, clone, false, flag);
    return true;
}

void TCollectAreaManager::LogOnAck(quint32, bool success, bool)
{
    if (!success) {
        OnError(this, 0, QStringLiteral("Failed to log on to the specified server."));
        return;
    }
    Server()->EnumerateNetworkMapCmd();
}

void TCollectAreaManager::NetworkMapNotification(TVmrMsg *msg)
{
    // Backwards, so that erasing one entry does not shift those still to be visited. release()
    // empties the pointer first, so erase destroys nothing and the proxy is left to
    // AsynchronousFree.
    for (qsizetype i = qsizetype(LoggerList.size()) - 1; i >= 0; --i)
        if (LoggerList[size_t(i)]->FIsClosing) {
            AsynchronousFree(LoggerList[size_t(i)].release());
            LoggerList.erase(LoggerList.begin() + i);
        }

    TNetmapDeviceList map;
    const bool wellFormed = map.ReadFromMessage(*msg);
    // The new list is built beside the old one in the order of the map. Known proxies are moved
    // over with their areas and pending transactions; what remains in the old list is gone from
    // the map.
    std::vector<std::unique_ptr<TLoggerProxy>> kept;
    for (int i = 0; i < map.Count(); ++i) {
        const TNetMapDevice &device = *map.GetItem(i);
        if (!TTessaroDevice::IsALogger(device.DeviceType) && device.DeviceType != ldiSM)
            continue;
        // Entries already moved to kept are null, hence the check before the name is read.
        auto known = std::find_if(LoggerList.begin(), LoggerList.end(), [&](const auto &logger) {
            return logger && logger->FName.compare(device.name, Qt::CaseInsensitive) == 0;
        });
        if (known != LoggerList.end()) {
            kept.push_back(std::move(*known));
            continue;
        }
        try {
            auto logger
                = std::make_unique<TLoggerProxy>(this, Server(), device.name, device.DeviceType);
            // The first enumeration feeds AreasAdded and AreaDeleted, the second LabelsReceived.
            // If the constructor above throws, the device is left out of the list and the loop
            // goes on with the others.
            logger->CollectAreasEnumerateStartCmd(GetTransNum());
            logger->SettingsEnumerateStartCmd(GetTransNum(), false);
            kept.push_back(std::move(logger));
        } catch (const ELgrDeviceProxy &error) {
            // Raised out of a message handler it would cross the event loop.
            OnError(this, 1, error.message());
        }
    }
    // What is left in the old list is no longer in the map.
    for (auto &logger : LoggerList)
        if (logger)
            AsynchronousFree(logger.release());
    LoggerList = std::move(kept);
    if (!wellFormed) {
        msg->setPosition(msg->size());
        NotAtEnd("NetworkMapNotification");
    }
}

void TCollectAreaManager::AnnounceAccessLevel(quint32 level)
{
    OnAnnounceAccessLevel(this, level);
}

// The code passed to OnError tells the kind of failure: 0 is a failed log on, 1 a rejection or a
// proxy that could not be made, 2 a message the server did not handle.
void TCollectAreaManager::MessageRejectedNotification(TVmrMsg *, quint32, const QString &text)
{
    OnError(this, 1, text);
}

void TCollectAreaManager::VmrMsgWasNotHandled(TVmrMsg *)
{
    OnError(this, 2, QStringLiteral("The server was unable to handle the message sent to it."));
}

void TCollectAreaManager::LoggerRejected(quint32 code, const QString &reason)
{
    OnError(this, 1, reason + QStringLiteral(" Code(") + QString::number(code) + ')');
}

void TCollectAreaManager::LoggerNotHandled(TVmrMsg *msg)
{
    msg->setPosition(msg->size());
    OnError(this, 2, QStringLiteral("The server could not handle the message."));
}

void TCollectAreaManager::NotAtEnd(const char *handler)
{
    reportNotAtEnd(3, handler);
}

void TCollectAreaManager::AreasAdded(TLoggerProxy &logger, TVmrMsg *msg)
{
    const qint32 count = msg->readInt4();
    // Each area takes at least its name's length and its persistence.
    for (qint32 i = 0; i < count && msg->remaining() >= 8; ++i) {
        auto area = std::make_unique<TCollectArea>();
        area->FName = msg->readUnicodeString();
        area->FPersistence = msg->readInt4();
        auto &areas = logger.CollectAreas;
        // A name announced again replaces the old entry, so no two areas of a logger share a name.
        // The new object starts with defaults and FTransNum 0, and the old one's settings are
        // lost.
        std::erase_if(areas, [&](const auto &listed) {
            return listed->FName.compare(area->FName, Qt::CaseInsensitive) == 0;
        });
        areas.push_back(std::move(area));
        if (FMonitorSettings)
            StartSettings(logger, *areas.back());
    }
    if (!msg->allRead()) {
        msg->setPosition(msg->size());
        NotAtEnd("CollectAreasEnumerateAddedNotification");
    }
}

void TCollectAreaManager::AreaDeleted(TLoggerProxy &logger, TVmrMsg *msg)
{
    const QString name = msg->readUnicodeString();
    // Checked before anything is removed: a message with bytes left over deletes no area and
    // raises no event.
    const bool wellFormed = msg->allRead();
    if (!wellFormed)
        msg->setPosition(msg->size());
    else if (std::erase_if(logger.CollectAreas, [&](const auto &area) {
                 return area->FName.compare(name, Qt::CaseInsensitive) == 0;
             }))
        OnAreaDeleted(this, logger.FName, name, 1);
    if (!wellFormed)
        NotAtEnd("CollectAreasEnumerateDeletedNotification");
}

void TCollectAreaManager::AreaSettings(TLoggerProxy &logger, quint32 tran, TVmrMsg *msg)
{
    TCollectArea *area = logger.AreaOfTransaction(tran);
    // A notification can still be on its way after its enumeration was stopped or its area
    // replaced; it is skipped without a report.
    if (!area) {
        msg->setPosition(msg->size());
        return;
    }
    area->ReadSettings(*msg);
    OnSettingsReceived(this, logger.FName, area->FName);
    if (!msg->allRead()) {
        msg->setPosition(msg->size());
        NotAtEnd("CollectAreaSettingsEnumerateNotification");
    }
}

void TCollectAreaManager::SettingsSetAck(
    TLoggerProxy &logger, quint32 tran, quint32 outcome, TVmrMsg *msg)
{
    const std::optional<TGenericRec> set = logger.TakeTransaction(logger.SetTransList, tran);
    qint32 id = 0;
    qint32 settingOutcome = 0;
    const qint32 count = msg->readInt4();
    // SetSetting sends one setting per command, so one pair is expected; with more, the last one
    // is reported.
    for (qint32 i = 0; i < count && msg->remaining() >= 8; ++i) {
        id = msg->readInt4();
        settingOutcome = msg->readInt4();
    }
    qint32 code = qint32(outcome);
    // A setting's own failure is shifted by 10 to keep it apart from the command's outcomes: 1
    // with setting outcome 3 gives 13, 1 with 1 stays 1, and a command outcome of 4 stays 4. No
    // pair at all leaves settingOutcome 0 and gives 10.
    if (outcome == 1 && settingOutcome != 1)
        code = settingOutcome + 10;
    OnSettingsSet(this, logger.FName, set ? set->Name : QString(), id, code);
    if (!msg->allRead()) {
        msg->setPosition(msg->size());
        NotAtEnd("CollectAreaSettingsSetAck");
    }
}

void TCollectAreaManager::AreaCreated(
    TLoggerProxy &logger, bool inputLocations, quint32 outcome, TVmrMsg *msg)
{
    // text has two meanings: on outcome 1 the string sent by the server, otherwise the translated
    // error, which is empty for an outcome not in the tables. Receivers tell them apart by the
    // outcome.
    const QString text
        = outcome == 1 ? msg->readUnicodeString() : creationError(inputLocations, outcome);
    if (inputLocations)
        OnInLocsCreated(this, logger.FName, text, qint32(outcome));
    else
        OnFSAreaCreated(this, logger.FName, text, qint32(outcome));
}

void TCollectAreaManager::AreaCloned(
    TLoggerProxy &logger, quint32 tran, quint32 outcome, TVmrMsg *msg)
{
    const TCollectArea *area = logger.AreaOfTransaction(tran);
    const QString clone = outcome == 1 ? msg->readUnicodeString() : QString();
    OnAreaCloned(this, logger.FName, area ? area->FName : QString(), clone, qint32(outcome));
}

void TCollectAreaManager::TransactionAck(
    TLoggerProxy &logger, quint32 type, quint32 tran, quint32 outcome)
{
    // Polls have a list of their own, which StopAreaPoll and PollUpdate search, so the type
    // decides where to look.
    const std::optional<TGenericRec> record = logger.TakeTransaction(
        type == PollAckType ? logger.PollTransList : logger.TransList, tran);
    if (!record)
        return;
    switch (type) {
    case ResetAckType:
        OnAreaReset(this, logger.FName, record->Name, qint32(outcome));
        break;
    case DeleteAckType:
        // AreaDeleted raises the same event with outcome 1 when the listed area goes, so a
        // receiver can hear of one deletion twice.
        OnAreaDeleted(this, logger.FName, record->Name, qint32(outcome));
        break;
    case PollAckType:
        // The two poll events pass the logger's proxy as sender, the other events here the
        // manager.
        OnAreaPolled(&logger, logger.FName, record->Name, qint32(outcome));
        break;
    }
}

void TCollectAreaManager::PollUpdate(TLoggerProxy &logger, quint32 tran, TVmrMsg *msg)
{
    // Both numbers are read before the search, so the body is consumed even when the poll is no
    // longer listed.
    const quint32 expected = quint32(msg->readInt4());
    const quint32 stored = quint32(msg->readInt4());
    for (const TGenericRec &poll : std::as_const(logger.PollTransList))
        if (quint32(poll.Number) == tran) {
            OnAreaPollUpdate(&logger, logger.FName, poll.Name, expected, stored);
            return;
        }
}

void TCollectAreaManager::LabelsReceived(TLoggerProxy &logger, TVmrMsg *msg)
{
    const qint32 count = msg->readInt4();
    for (qint32 i = 0; i < count && !msg->overrun() && msg->remaining() > 0; ++i) {
        const qint32 id = msg->readInt4();
        const qint32 size = msg->readInt4();
        if (id != InLocLabelsSetting) {
            // A negative size would move the position backwards; taken as 0, reading still goes
            // forward by the 8 bytes of id and size.
            msg->setPosition(msg->position() + qMax(size, 0));
            continue;
        }
        // The list arrives whole, so the old one goes first; a notification without this setting
        // leaves it alone.
        logger.InLocList.clear();
        const qint32 labels = msg->readInt4();
        // Each label takes at least its 2-byte id and 4-byte length.
        for (qint32 n = 0; n < labels && msg->remaining() >= 6; ++n) {
            TGenericRec label;
            label.Number = msg->readUint2();
            label.Name = msg->readUnicodeString();
            logger.InLocList.append(label);
        }
    }
    // What is left over is dropped without a report here, unlike in AreasAdded or AreaSettings.
    msg->setPosition(msg->size());
}
