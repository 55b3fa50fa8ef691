#include "stand-ins/commserver/ServerState.h"

#include "stand-ins/commserver/store/StoredForms.h"
#include "stand-ins/commserver/store/StoredStations.h"

#include <QDir>
#include "messaging/wire/VmrTypes.h"

namespace commserver {

QString TServerState::open(const QString &workingDirectory, bool seedDefaultNetwork)
{
    std::lock_guard lock(m_mutex);
    m_network = seedDefaultNetwork ? TSimNetwork::defaultNetwork() : TSimNetwork();
    m_settings = TSimSettings::defaults();
    m_programStart = m_clock.now();
    m_loggers.clear();
    m_areas.clear();
    m_workingDirectory = workingDirectory;
    QString error = m_store.open(workingDirectory);
    m_files.open(workingDirectory);
    if (error.isEmpty())
        error = m_store.load(
            NetworkMapFile, m_network, StoredForms::readNetwork, StoredForms::writeNetwork);
    if (error.isEmpty())
        error = m_store.load(
            SettingsFile, m_settings, StoredForms::readSettings, StoredForms::writeSettings);
    m_stations = TSimStations();
    if (error.isEmpty())
        error = m_store.load(StationsFile, m_stations, StoredStations::read, StoredStations::write);
    for (const quint32 id : m_stations.stations().keys()) {
        TSimStation station = m_stations.stations().value(id);
        if (error.isEmpty())
            error = m_store.load(StoredStations::programFile(id).constData(), station.program.text,
                StoredStations::readProgram, StoredStations::writeProgram);
        m_stations.restore(id, station);
    }
    return error;
}

void TServerState::close()
{
    std::lock_guard lock(m_mutex);
    m_store.close();
}

QStringList TServerState::notices() const
{
    std::lock_guard lock(m_mutex);
    return m_store.notices();
}

TSimNetwork TServerState::network() const
{
    std::lock_guard lock(m_mutex);
    return m_network;
}

std::optional<TSimDevice> TServerState::device(const QString &name) const
{
    std::lock_guard lock(m_mutex);
    const TSimDevice *found = m_network.find(name);
    return found ? std::optional<TSimDevice>(*found) : std::nullopt;
}

TSimNetwork::Outcome TServerState::editNetwork(
    quint32 version, const std::function<TSimNetwork::Outcome(TSimNetwork &)> &edit)
{
    {
        std::lock_guard lock(m_mutex);
        if (version != m_network.version())
            return TSimNetwork::VersionInvalid;
        TSimNetwork edited = m_network;
        const TSimNetwork::Outcome outcome = edit(edited);
        if (outcome != TSimNetwork::Done)
            return outcome;
        if (!m_store.save(NetworkMapFile, StoredForms::writeNetwork(edited)))
            return TSimNetwork::NotStored;
        m_network = std::move(edited);
        ++m_networkGeneration;
    }
    announce();
    return TSimNetwork::Done;
}

TSimSettings TServerState::settings() const
{
    std::lock_guard lock(m_mutex);
    return m_settings;
}

QList<QPair<quint32, quint32>> TServerState::applySettings(
    const QList<QPair<quint32, QByteArray>> &settings)
{
    QList<QPair<quint32, quint32>> outcomes;
    bool changed = false;
    {
        std::lock_guard lock(m_mutex);
        TSimSettings changedSettings = m_settings;
        for (const auto &[id, value] : settings) {
            const TSimSettings::Outcome outcome = changedSettings.set(id, value);
            changed = changed || outcome == TSimSettings::Changed;
            outcomes.append({id, outcome});
        }
        if (changed && !m_store.save(SettingsFile, StoredForms::writeSettings(changedSettings))) {
            for (auto &[id, outcome] : outcomes)
                if (outcome == TSimSettings::Changed)
                    outcome = TSimSettings::NotStored;
            return outcomes;
        }
        if (changed) {
            m_settings = std::move(changedSettings);
            ++m_settingsGeneration;
        }
    }
    if (changed)
        announce();
    return outcomes;
}

TServerState::StationChange TServerState::station(
    const QString &name, const std::function<bool(TSimStation &, const TSimDevice &)> &change)
{
    {
        std::lock_guard lock(m_mutex);
        const TSimDevice *device = m_network.find(name);
        if (!device)
            return StationChange::NoDevice;
        TSimStations changed = m_stations;
        TSimStation &station = changed.station(*device, VmrTimetoDateTime(m_clock.now()));
        const QByteArray program = station.program.text;
        const bool store = change(station, *device);
        // The program first: the stations name it.
        const bool programKept = !store || station.program.text == program
            || m_store.save(StoredStations::programFile(device->id).constData(),
                StoredStations::writeProgram(station.program.text));
        if (store && (!programKept || !m_store.save(StationsFile, StoredStations::write(changed))))
            return StationChange::NotStored;
        m_stations = std::move(changed);
        if (!store)
            return StationChange::Kept;
        ++m_stationsGeneration;
    }
    announce();
    return StationChange::Stored;
}

void TServerState::linkFailed(const QString &station)
{
    std::lock_guard lock(m_mutex);
    m_linkLog.linkFailed(m_network, station, m_clock.now());
}

QList<TSimLinkMessage> TServerState::linkMessages(const QString &device) const
{
    std::lock_guard lock(m_mutex);
    return m_linkLog.messages(device);
}

void TServerState::startClockAt(qint64 time)
{
    {
        std::lock_guard lock(m_mutex);
        m_clock.setManual(time);
        m_programStart = time;
        m_loggers.clear();
        m_areas.clear();
    }
    announce();
}

void TServerState::advanceClock(qint64 nanoseconds)
{
    m_clock.advance(nanoseconds);
    announce();
}

std::shared_ptr<const TSimLogger> TServerState::logger(const QString &station) const
{
    std::lock_guard lock(m_mutex);
    std::shared_ptr<const TSimLogger> *logger = currentLogger(station);
    return logger ? *logger : nullptr;
}

std::shared_ptr<const TSimLogger> *TServerState::currentLogger(const QString &station) const
{
    const TSimDevice *device = m_network.find(station);
    if (!device || !TTessaroDevice::IsALogger(device->type))
        return nullptr;
    std::shared_ptr<const TSimLogger> &logger = m_loggers[device->name.toLower()];
    // A logger renamed or replaced by one of another type starts afresh.
    if (!logger || logger->name() != device->name || logger->type() != device->type)
        logger = std::make_shared<const TSimLogger>(
            device->name, device->type, LoggerSeed, m_programStart);
    return &logger;
}

bool TServerState::collectAreas(
    const QString &station, const std::function<bool(TSimCollectAreas &)> &change)
{
    {
        std::lock_guard lock(m_mutex);
        const std::shared_ptr<const TSimLogger> *logger = currentLogger(station);
        if (!logger)
            return false;
        const QString key = (*logger)->name().toLower();
        auto areas = m_areas.find(key);
        // A logger renamed or replaced by one of another type starts with its own areas again;
        // the same logger with changed tables keeps what its areas hold.
        if (areas == m_areas.end() || areas->second.logger()->name() != (*logger)->name()
            || areas->second.logger()->type() != (*logger)->type()) {
            m_areas.erase(key);
            areas = m_areas.emplace(key, TSimCollectAreas(*logger, dataFolder())).first;
        }
        areas->second.setLogger(*logger);
        if (!change(areas->second))
            return true;
        ++m_areasGeneration;
    }
    announce();
    return true;
}

QString TServerState::dataFolder() const
{
    return m_workingDirectory.isEmpty() ? QDir::tempPath() : m_workingDirectory;
}

void TServerState::tablesChanged(const QString &station)
{
    {
        std::lock_guard lock(m_mutex);
        m_tableChanges[station.toLower()] = ++m_tablesGeneration;
    }
    announce();
}

quint64 TServerState::tablesGeneration(const QString &station) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_tableChanges.find(station.toLower());
    return found == m_tableChanges.end() ? 0 : found->second;
}

int TServerState::subscribe(std::function<void()> listener)
{
    std::lock_guard lock(m_listenersMutex);
    m_listeners.emplace(++m_nextListener, std::move(listener));
    return m_nextListener;
}

void TServerState::unsubscribe(int key)
{
    std::lock_guard lock(m_listenersMutex);
    m_listeners.erase(key);
}

void TServerState::announce()
{
    std::lock_guard lock(m_listenersMutex);
    for (const auto &[key, listener] : m_listeners)
        listener();
}

} // namespace commserver
