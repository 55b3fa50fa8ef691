/*
 * Holds the state that the server's connections share, such as the network map, settings,
 * stations, loggers, collect areas, modems and statistics, and keeps the lasting part of it in
 * files of a working folder. Opening loads those files in an order in which later steps rest on
 * earlier ones. After that, changes to the map, settings, stations and modems are made on a copy,
 * stored, and then put in place, so that a failed save leaves the old state standing. One mutex
 * guards this state, and private helpers expect their caller to hold it. Listeners have a mutex of
 * their own and are called once the state's mutex is released, so that they can read the state
 * back.
 */
#include "stand-ins/commserver/ServerState.h"

#include "messaging/wire/VmrStream.h"
#include "platform/FileWrites.h"
#include "platform/Paths.h"
#include "platform/SetAside.h"
#include "stand-ins/commserver/datafiles/AreaDataFile.h"
#include "stand-ins/commserver/store/StoredFiles.h"
#include "stand-ins/commserver/store/StoredForms.h"
#include "stand-ins/commserver/store/StoredModems.h"
#include "stand-ins/commserver/store/StoredStations.h"
#include "stand-ins/commserver/world/SimDefaultStations.h"
#include "stand-ins/commserver/world/SimProgramTables.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "messaging/wire/VmrTypes.h"

#include <algorithm>

namespace commserver {

// Returns the first error met, or an empty string. After an error the later loads are skipped and
// what they would have filled keeps its defaults, but the method still runs to its end, so the
// object has a whole state in memory either way.
QString TServerState::open(
    const QString &workingDirectory, bool seedDefaultNetwork, qint64 firstStartLogging)
{
    std::lock_guard lock(m_mutex);
    m_settings = TSimSettings::defaults();
    m_programStart = m_clock.now();
    // currentLogger takes an entry in m_loggers as already made and looks at the stored state just
    // for a missing one. Entries left from an earlier opening would therefore hide what this
    // folder has stored.
    m_loggers.clear();
    m_loggerPrograms.clear();
    m_areas.clear();
    m_storedLoggers.clear();
    m_loggersText.clear();
    m_workingDirectory = workingDirectory;
    m_told.clear();
    QString error = m_store.open(workingDirectory);
    m_files.open(workingDirectory);
    // What the folder keeps of its stations comes before the map: a default network loaded in
    // place of a missing or damaged map gives its devices ids that nothing kept has, so that the
    // map put back finds each of its stations as it was.
    m_stations = TSimStations();
    if (error.isEmpty())
        error = m_store.load(StationsFile, m_stations, StoredStations::read, StoredStations::write);
    if (error.isEmpty())
        error
            = m_store.load(LoggersFile, m_storedLoggers, StoredLoggers::read, StoredLoggers::write);
    // The ids of default devices that an earlier start put in place of a map. dataFolderOf sends
    // the data files of these to folders of their own.
    QList<quint32> madeForDefaults;
    if (error.isEmpty())
        error = m_store.read(DefaultDevicesFile, madeForDefaults, StoredForms::readDeviceIds);
    m_deletedIds.clear();
    if (error.isEmpty())
        error = m_store.read(DeletedIdFile, m_deletedIds, StoredForms::readDeviceIds);
    // Taken after the stations, loggers and deleted ids are loaded, since it is computed from
    // them, and before the map is built, whose new ids must lie above it.
    const quint32 kept = highestKeptId();
    m_network = TSimNetwork();
    bool mapStored = false;
    if (error.isEmpty())
        error = m_store.read(NetworkMapFile, m_network, StoredForms::readNetwork, &mapStored);
    // A map whose names are equal but for case is damaged: it is set aside as it was, and the
    // map kept in its place tells every device apart.
    m_renamedAtOpen = mapStored ? m_network.nameApart() : QList<TSimRenamed>();
    if (error.isEmpty() && !m_renamedAtOpen.isEmpty()) {
        error = m_store.setAside(NetworkMapFile);
        // The save writes under the same file name, so the map as it was has to be set aside
        // before it.
        m_store.save(NetworkMapFile, StoredForms::writeNetwork(m_network));
    }
    if (error.isEmpty() && !mapStored) {
        m_network
            = idsPast(seedDefaultNetwork ? TSimNetwork::defaultNetwork() : TSimNetwork(), kept);
        // In a folder that keeps stations a map may come back for, the defaults are recorded
        // before the map lists them, so that no start takes them for the user's own.
        if (seedDefaultNetwork && kept > 0) {
            for (const TSimDevice &device : m_network.devices())
                madeForDefaults.append(device.id);
            m_store.save(DefaultDevicesFile, StoredForms::writeDeviceIds(madeForDefaults));
        }
        m_store.save(NetworkMapFile, StoredForms::writeNetwork(m_network));
    }
    // A map put back may have given fewer ids than the one loaded in its place: a device added
    // now must not take what is kept of one of those.
    if (mapStored && m_network.lastId() < kept)
        m_network = TSimNetwork::restore(m_network.version(), kept, m_network.devices()).value();
    // Filled before the defaults may be forgotten: forget looks ids up in this set to decide which
    // data folders to delete.
    m_madeForDefaults = QSet<quint32>(madeForDefaults.cbegin(), madeForDefaults.cend());
    // Just a map read from the folder can show that the defaults are no longer listed. After a
    // failed or missing load the map says nothing about them, and forgetting them would delete
    // files that may still be wanted.
    if (mapStored)
        forgetDefaultsOnceUnlisted(madeForDefaults);
    if (error.isEmpty())
        error = m_store.load(
            SettingsFile, m_settings, StoredForms::readSettings, StoredForms::writeSettings);
    // Without a stored map this is a first start, whose stations are set up.
    const bool firstStart = error.isEmpty() && seedDefaultNetwork && !mapStored;
    if (firstStart) {
        SimDefaultStations::seed(m_stations, m_network, labelsProgram());
        m_store.save(StationsFile, StoredStations::write(m_stations));
    }
    // The program text has a file of its own for each station and is joined to the station here.
    // keys() gives a list of its own, so restore may change m_stations while the loop runs.
    for (const quint32 id : m_stations.stations().keys()) {
        TSimStation station = m_stations.stations().value(id);
        if (error.isEmpty())
            error = m_store.load(StoredStations::programFile(id).constData(), station.program.text,
                StoredStations::readProgram, StoredStations::writeProgram);
        m_stations.restore(id, station);
    }
    // Replacements go first. The second step deletes files by the ending of their names, and would
    // take a complete replacement that still waits to be moved into place if it bears that ending.
    finishReplacements();
    dropUnfinishedRewrites();
    // currentLogger starts the loggers of these devices at m_programStart and those of later
    // devices at the present time. The set must be complete before carryDataFiles below makes the
    // first logger.
    m_openedDevices.clear();
    for (const TSimDevice &device : m_network.devices())
        m_openedDevices.insert(device.id);
    // Before the files of ended sessions go, which are found under the names they have now.
    for (const TSimRenamed &renamed : std::as_const(m_renamedAtOpen))
        carryDataFiles(renamed.id, renamed.from, renamed.to);
    dropSessionFiles();
    // From here on storeLoggers compares with this text and skips a write that would change
    // nothing.
    m_loggersText = StoredLoggers::write(m_storedLoggers);
    if (!m_renamedAtOpen.isEmpty())
        storeLoggers();
    if (firstStart && firstStartLogging > 0) {
        // On a first start the loggers begin this much earlier than now, so that they have a run
        // behind them at once. The start must be moved before the loop, because a logger takes its
        // start when it is made.
        m_programStart -= firstStartLogging;
        // Called for its effect of making the logger; for a device that is not a logger it returns
        // null and does nothing.
        for (const TSimDevice &device : m_network.devices())
            currentLogger(device.name);
        storeLoggers();
    }
    m_modems = TSimModems();
    if (error.isEmpty())
        error = m_store.load(ModemsFile, m_modems, StoredModems::read, StoredModems::write);
    // Notices up to this count belong to the start and stay readable through notices. Those
    // appended later are handed out once by takeNotices.
    m_toldAtOpen = m_told.size();
    return error;
}

// Drops what is kept of the default devices once a stored map lists none of them. One that is
// still listed keeps them all, so this is an all-or-nothing step.
void TServerState::forgetDefaultsOnceUnlisted(const QList<quint32> &madeForDefaults)
{
    // A map that lists any of them is one written for a default network (edited since, maybe):
    // what is kept of them may be all the user has of the stations on it.
    if (madeForDefaults.isEmpty()
        || std::any_of(madeForDefaults.cbegin(), madeForDefaults.cend(),
            [this](quint32 id) { return m_network.find(id); }))
        return;
    forget(madeForDefaults);
    m_told.append({{}, {}, {}, TStartNotice::DefaultsForgotten, madeForDefaults});
    m_madeForDefaults.clear();
    m_store.remove(DefaultDevicesFile);
    // rmdir removes an empty folder alone, so the folder stays if something is left in it.
    QDir(dataFolder()).rmdir(QLatin1String(DefaultNetworkFolder));
}

// The highest id that something in the folder may still belong to. With stations 3 and 5, a logger
// 9 and a deleted id 12 it is 12, and new devices begin at 13; with nothing kept it is 0. Deleted
// ids count too, so that a new device does not get the number of one that is gone.
quint32 TServerState::highestKeptId() const
{
    QList<quint32> ids = m_stations.stations().keys() + m_storedLoggers.keys() + m_deletedIds;
    // Files whose station or logger a damaged store no longer names are still their device's.
    if (!m_workingDirectory.isEmpty())
        ids += StoredStations::programIds(m_workingDirectory)
            + StoredFiles::deviceIds(m_workingDirectory);
    return ids.isEmpty() ? 0 : *std::max_element(ids.cbegin(), ids.cend());
}

// Moves the ids of a network past those kept. With kept at 12, ids 1, 2 and 3 become 13, 14 and 15
// and the last id given goes from 3 to 15; with kept at 0 nothing changes. Adding the same number
// to each keeps them distinct and in order, which matters because value() would throw if restore
// refused the list.
TSimNetwork TServerState::idsPast(const TSimNetwork &network, quint32 kept)
{
    QList<TSimDevice> devices = network.devices();
    for (TSimDevice &device : devices)
        device.id += kept;
    return TSimNetwork::restore(network.version(), network.lastId() + kept, devices).value();
}

// Looks in the application folder first and the program folder second. A file that is missing,
// unreadable or too large makes the search go on to the next folder, and the result is empty when
// neither has a usable one.
QByteArray TServerState::labelsProgram() const
{
    // The host names its work folder as the application folder; the program ships beside the
    // host.
    for (const QString &folder : {m_appDirectory, m_programDirectory}) {
        if (folder.isEmpty())
            continue;
        QFile file(QDir(folder).filePath(QLatin1String(SimDefaultStations::LabelsProgram)));
        // A labels program is a page of text; anything near the limit is not one.
        constexpr qint64 MostBytes = 1024 * 1024;
        if (file.open(QIODevice::ReadOnly) && file.size() <= MostBytes)
            return file.read(MostBytes);
    }
    return {};
}

// Brings the stored loggers up to the state they have now. storeLoggers takes no lock, so it is
// taken here; with the store closed there is nowhere to write and nothing is done.
void TServerState::keepRuns() const
{
    std::lock_guard lock(m_mutex);
    if (m_store.isOpen())
        storeLoggers();
}

void TServerState::close()
{
    // keepRuns takes m_mutex itself, so it has to run before the lock below. The store must still
    // be open for it to write.
    keepRuns();
    std::lock_guard lock(m_mutex);
    m_store.close();
}

// Puts together the files set aside as damaged, what was told during opening, and one notice for
// default devices that stand in for a map. It removes nothing, so it can be asked again with the
// same result while the state is unchanged.
QList<TServerState::TStartNotice> TServerState::notices() const
{
    std::lock_guard lock(m_mutex);
    QList<TStartNotice> notices;
    for (const TStateStore::TSetAside &file : m_store.notices()) {
        TStartNotice notice {file, {}, {}, TStartNotice::Damaged, {}};
        // What is kept of a device no map lists is no station the user knows.
        for (const quint32 id : file.items)
            if (const TSimDevice *device = m_network.find(id))
                notice.stations.append(device->name);
        notice.stations.sort(Qt::CaseInsensitive);
        if (file.file == QLatin1String(NetworkMapFile))
            notice.renamed = m_renamedAtOpen;
        notices.append(notice);
    }
    notices += m_told.mid(0, m_toldAtOpen);
    // Worked out from the present map rather than recorded at opening: a default device deleted
    // since is no longer named, and with none left there is no such notice.
    TStartNotice standingIn {{}, {}, {}, TStartNotice::StandingIn, {}};
    for (const TSimDevice &device : m_network.devices())
        if (m_madeForDefaults.contains(device.id))
            standingIn.ids.append(device.id);
    if (!standingIn.ids.isEmpty())
        notices.append(standingIn);
    return notices;
}

// Hands out what was told since the opening and removes it, so a second call returns nothing until
// something new is told. The notices of the start stay in front, untouched.
QList<TServerState::TStartNotice> TServerState::takeNotices()
{
    std::lock_guard lock(m_mutex);
    const QList<TStartNotice> told = m_told.mid(m_toldAtOpen);
    m_told.resize(m_toldAtOpen);
    return told;
}

TSimNetwork TServerState::network() const
{
    std::lock_guard lock(m_mutex);
    return m_network;
}

// Returns a copy, because the pointer that find gives leads into m_network, which another thread
// may replace as soon as the lock is released.
std::optional<TSimDevice> TServerState::device(const QString &name) const
{
    std::lock_guard lock(m_mutex);
    const TSimDevice *found = m_network.find(name);
    return found ? std::optional<TSimDevice>(*found) : std::nullopt;
}

std::optional<TSimDevice> TServerState::device(quint32 id) const
{
    std::lock_guard lock(m_mutex);
    const TSimDevice *found = m_network.find(id);
    return found ? std::optional<TSimDevice>(*found) : std::nullopt;
}

// Applies one edit to the map if the caller knew its current version. The order is version, edit,
// batches of other connections, save, and then the changes in memory and to the data files; an
// outcome other than Done leaves the map as it was. The edit function runs with m_mutex held, so
// it must work on the network it is given and not call back into this object.
TSimNetwork::Outcome TServerState::editNetwork(quint32 version,
    const std::function<TSimNetwork::Outcome(TSimNetwork &)> &edit, quint64 connection)
{
    {
        std::lock_guard lock(m_mutex);
        if (version != m_network.version())
            return TSimNetwork::VersionInvalid;
        TSimNetwork edited = m_network;
        const TSimNetwork::Outcome outcome = edit(edited);
        if (outcome != TSimNetwork::Done)
            return outcome;
        // Holds the ids of devices that were added, altered or deleted. For an added one the old
        // map finds nothing, and for a deleted one the new map finds nothing, which is how the
        // loops below tell them apart.
        const QSet<quint32> changed = edited.changedSince(m_network);
        if (m_batches.heldByOther(connection, changed))
            return TSimNetwork::BeingEdited;
        // Stored before a data file is touched: if this fails, no file has been removed for a
        // deletion that did not happen.
        if (!m_store.save(NetworkMapFile, StoredForms::writeNetwork(edited)))
            return TSimNetwork::NotStored;
        QList<quint32> deleted;
        std::map<quint32, QString> renamed;
        // This pass needs the old map, since data files are found under the names the devices had.
        // It deletes the files of deleted devices and notes old names for the move, which can take
        // place just after the new map is in force.
        for (const quint32 id : changed) {
            const TSimDevice *before = m_network.find(id);
            const TSimDevice *after = edited.find(id);
            if (!after) {
                removeOwnDataFiles(id, before->name);
                deleted.append(id);
            } else if (before && before->name != after->name) {
                renamed.emplace(id, before->name);
            }
        }
        m_network = std::move(edited);
        m_batches.hold(connection, changed);
        for (const quint32 id : changed) {
            const TSimDevice *device = m_network.find(id);
            if (!device) {
                // These entries must go before forget runs. storeLoggers writes back a stored
                // entry for each id in m_loggers and m_areas, and would bring the deleted device's
                // entry to life again.
                m_loggers.erase(id);
                m_loggerPrograms.erase(id);
                m_areas.erase(id);
            } else if (!m_loggers.count(id)) {
                // A logger added starts logging now.
                currentLogger(device->name);
            }
        }
        for (const auto &[id, name] : renamed)
            carryDataFiles(id, name, m_network.find(id)->name);
        // The deleted id is recorded first, because forget removes the very entries and files by
        // which highestKeptId would otherwise know that the id was used.
        retire(deleted);
        forget(deleted);
        storeLoggers();
        // A connection compares this with the generation it last sent to learn whether its clients
        // need the map again.
        ++m_networkGeneration;
    }
    // Called after the block has released m_mutex, so that listeners can read the new map through
    // the locking methods.
    announce();
    return TSimNetwork::Done;
}

void TServerState::startBatch(quint64 connection)
{
    std::lock_guard lock(m_mutex);
    m_batches.start(connection);
}

void TServerState::stopBatch(quint64 connection)
{
    std::lock_guard lock(m_mutex);
    m_batches.stop(connection);
}

TSimSettings TServerState::settings() const
{
    std::lock_guard lock(m_mutex);
    return m_settings;
}

// Gives one outcome for each setting, in the order asked. A setting that is refused does not stop
// the others, and the accepted ones are stored together in one save.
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
            // The save covers all changed values at once, so they fail together, while the other
            // outcomes stay true. Changed, refused, Changed becomes NotStored, refused, NotStored,
            // and m_settings is left alone.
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

// Lets the caller change one station, with m_mutex held. The function returns true when the change
// is to be stored; on false the change still goes into memory, but no file is written for the
// stations, their generation stays and no listener is called, which the result Kept tells.
TServerState::StationChange TServerState::station(
    const QString &name, const std::function<bool(TSimStation &, const TSimDevice &)> &change)
{
    {
        std::lock_guard lock(m_mutex);
        const TSimDevice *device = m_network.find(name);
        if (!device)
            return StationChange::NoDevice;
        TSimStations changed = m_stations;
        TSimStation &station = changed.station(*device);
        // The values from before are copied, because station refers to the very object that the
        // function is about to change.
        const QByteArray program = station.program.text;
        const TSimLoggerClock clockBefore = station.clock;
        const bool store = change(station, *device);
        const TSimLoggerClock clockAfter = station.clock;
        // The program first: the stations name it.
        const bool programKept = !store || station.program.text == program
            || m_store.save(StoredStations::programFile(device->id).constData(),
                StoredStations::writeProgram(station.program.text));
        if (store && (!programKept || !m_store.save(StationsFile, StoredStations::write(changed))))
            return StationChange::NotStored;
        // currentLogger reads m_stations, so while the changed stations are not yet in place it
        // still gives a logger that runs on the old clock.
        const bool clockSet = !(clockAfter == clockBefore);
        // The logger made before the set, so that its records so far keep their times.
        std::shared_ptr<const TSimLogger> *logger
            = clockSet ? currentLogger(device->name) : nullptr;
        // After this line currentLogger would simply give the logger the new clock, and its
        // earlier records would not be kept at their times. The pointer fetched above leads past
        // that.
        m_stations = std::move(changed);
        if (logger) {
            // Loggers are handed out as shared pointers to const objects, so one is changed by
            // making a copy and swapping the pointer. Whoever holds the old pointer goes on with
            // an unchanged logger.
            auto set = std::make_shared<TSimLogger>(**logger);
            // The moment of the set is the new clock's reference time when it has one, and
            // otherwise the server's time now.
            set->clockWasSet(clockBefore, clockAfter,
                clockAfter.reference().isValid() ? DateTimeToVmrTime(clockAfter.reference())
                                                 : m_clock.now());
            *logger = std::move(set);
            storeLoggers();
        }
        // Nothing was stored, so the generation is not raised and the listeners are not called.
        if (!store)
            return StationChange::Kept;
        ++m_stationsGeneration;
    }
    announce();
    return StationChange::Stored;
}

void TServerState::setProgramDirectory(const QString &folder)
{
    std::lock_guard lock(m_mutex);
    m_programDirectory = folder;
}

void TServerState::setAppDirectory(const QString &folder)
{
    std::lock_guard lock(m_mutex);
    m_appDirectory = folder;
}

bool TServerState::lockNetwork(
    const TSimNetworkLock::THolder &candidate, TSimNetworkLock::THolder &holder)
{
    std::lock_guard lock(m_mutex);
    return m_networkLock.take(candidate, holder);
}

void TServerState::unlockNetwork(quint64 connection)
{
    std::lock_guard lock(m_mutex);
    m_networkLock.release(connection);
}

bool TServerState::networkLockedByOther(quint64 connection) const
{
    std::lock_guard lock(m_mutex);
    return m_networkLock.heldByOther(connection);
}

// Ends the lock whichever connection holds it and wakes the listeners, so that a connection can
// ask takeEndedLock whether a lock of its own was ended.
void TServerState::endNetworkLock()
{
    {
        std::lock_guard lock(m_mutex);
        m_networkLock.end();
    }
    announce();
}

std::optional<TSimNetworkLock::THolder> TServerState::takeEndedLock(quint64 connection)
{
    std::lock_guard lock(m_mutex);
    return m_networkLock.takeEnded(connection);
}

// Returns 1 when the backup is written, 2 when the target name cannot be used and 3 when
// collecting the files or writing the backup fails.
quint32 TServerState::writeBackup(const QString &fileName, const QStringList &specifications)
{
    StoredBackup::TBackup backup;
    {
        // Map and settings are taken under one lock, so they belong to the same moment. The slow
        // work on files is done after it is released, without holding up the connections.
        std::lock_guard lock(m_mutex);
        backup.network = StoredForms::writeNetwork(m_network);
        backup.settings = StoredForms::writeSettings(m_settings);
    }
    const QFileInfo target(fileName);
    // The target must be an absolute path to a file in a folder that exists; a relative path, a
    // folder or a missing parent folder gives 2 before a file is read.
    if (!target.isAbsolute() || target.isDir() || !target.dir().exists())
        return 2;
    if (!StoredBackup::collect(specifications, backup.files))
        return 3;
    return StoredBackup::write(fileName, backup) ? 1 : 3;
}

// Reads and checks the backup first, then replaces map and settings under the lock, and last
// writes the backup's files without it. A failure in the first two stages ends the restore with
// its code; in the last one it is noted for that file and the rest are still written.
TServerState::TRestore TServerState::restoreBackup(const QString &fileName, quint64 connection)
{
    enum : quint32 {
        Loaded = 1,
        LoadedWithErrors = 2,
        BadName = 4,
        Unsupported = 5,
        Corrupt = 6,
        Locked = 8
    };
    TRestore restore;
    StoredBackup::TBackup backup;
    switch (StoredBackup::read(fileName, backup)) {
    case StoredBackup::ReadOutcome::Missing:
        return {BadName, {}};
    case StoredBackup::ReadOutcome::Unsupported:
        return {Unsupported, {}};
    case StoredBackup::ReadOutcome::Corrupt:
        return {Corrupt, {}};
    case StoredBackup::ReadOutcome::Read:
        break;
    }
    QBuffer networkText(&backup.network), settingsText(&backup.settings);
    networkText.open(QIODevice::ReadOnly);
    settingsText.open(QIODevice::ReadOnly);
    // Both parts must be readable before either is used, so that a half-readable backup does not
    // pair a new map with the old settings.
    const std::optional<TSimNetwork> network = StoredForms::readNetwork(networkText);
    const std::optional<TSimSettings> settings = StoredForms::readSettings(settingsText);
    if (!network || !settings)
        return {Corrupt, {}};
    QString appDirectory;
    {
        std::lock_guard lock(m_mutex);
        // Checked under the same lock that covers the replacement, so that no other connection can
        // take the network lock in between.
        if (m_networkLock.heldByOther(connection))
            return {Locked, {}};
        // The restored map comes as a new version, so that no client edits it under an old one;
        // ids go on from the highest either map gave.
        std::optional<TSimNetwork> restored
            = TSimNetwork::restore(qMax(m_network.version(), network->version()) + 1,
                qMax(m_network.lastId(), network->lastId()), network->devices());
        // A backup's map is as damaged as a stored one by names equal but for case.
        const QList<TSimRenamed> renamed = restored ? restored->nameApart() : QList<TSimRenamed>();
        // The maps in memory are replaced after both saves went through. An unusable map and a
        // failed save give the same answer.
        if (!restored || !m_store.save(NetworkMapFile, StoredForms::writeNetwork(*restored))
            || !m_store.save(SettingsFile, StoredForms::writeSettings(*settings)))
            return {Corrupt, {}};
        // Put in place before the data files are carried over, because carryDataFiles looks up the
        // logger under its new name in m_network.
        m_network = *restored;
        m_settings = *settings;
        // As at a start: what the server named after such a station follows its free name, and
        // the host moves what it named after it.
        for (const TSimRenamed &station : renamed)
            carryDataFiles(station.id, station.from, station.to);
        if (!renamed.isEmpty()) {
            storeLoggers();
            // Appended behind the notices of the start, so this one reaches the host through
            // takeNotices.
            m_told.append({{}, {}, renamed, TStartNotice::NamedApart, {}});
        }
        ++m_networkGeneration;
        ++m_settingsGeneration;
        // Copied while the lock is held, since the files below are written without it and
        // setAppDirectory may change the folder meanwhile.
        appDirectory = m_appDirectory;
    }
    announce();
    // One file that fails turns this into LoadedWithErrors, and later files that succeed do not
    // turn it back.
    restore.outcome = Loaded;
    for (const StoredBackup::TBackupFile &file : backup.files) {
        const QString path = StoredBackup::restorePath(appDirectory, file);
        QString error;
        // An empty path means that the backup's entry has no place in the application folder. With
        // no path to show, the report names it by the folder and name the backup gives.
        if (path.isEmpty()) {
            error = QStringLiteral("refused: not a file inside the application folder");
        } else {
            Paths::ensureFolder(QFileInfo(path).path());
            // QSaveFile writes beside the target and replaces it at commit, so a failure on the
            // way leaves an existing file as it was. MakePrivate comes before the contents are
            // written.
            QSaveFile out(path);
            if (!out.open(QIODevice::WriteOnly) || !FileWrites::MakePrivate(out)
                || out.write(file.contents) != file.contents.size() || !out.commit())
                error = out.errorString();
        }
        if (!error.isEmpty())
            restore.outcome = LoadedWithErrors;
        restore.files.append(
            {path.isEmpty() ? file.folder + QLatin1Char('/') + file.name : path, error});
    }
    return restore;
}

TSimModems TServerState::modems() const
{
    std::lock_guard lock(m_mutex);
    return m_modems;
}

// Runs the change on a copy and keeps it if the outcome is 1 and the save succeeds. Another
// outcome of the function is passed on as it is, and a failed save gives 2. The name and kind do
// not steer the change; they go into the list that modemChangesSince reads.
quint32 TServerState::changeModems(
    const QString &name, quint32 kind, const std::function<quint32(TSimModems &)> &change)
{
    constexpr quint32 Done = 1;
    constexpr quint32 NotStored = 2;
    constexpr qsizetype KeptChanges = 256;
    {
        std::lock_guard lock(m_mutex);
        TSimModems changed = m_modems;
        const quint32 outcome = change(changed);
        if (outcome != Done)
            return outcome;
        if (!m_store.save(ModemsFile, StoredModems::write(changed)))
            return NotStored;
        m_modems = std::move(changed);
        // The list holds the newest 256 changes: with generations 1 to 300 given, 45 to 300
        // remain.
        m_modemChanges.append({++m_modemsGeneration, name, kind});
        if (m_modemChanges.size() > KeptChanges)
            m_modemChanges.removeFirst();
    }
    announce();
    return Done;
}

quint64 TServerState::modemsGeneration() const
{
    std::lock_guard lock(m_mutex);
    return m_modemsGeneration;
}

// Returns the changes after the given generation, oldest first. A caller that is further behind
// than the list reaches gets those still in it, while modems gives the present state whole.
QList<TServerState::TModemChange> TServerState::modemChangesSince(quint64 generation) const
{
    std::lock_guard lock(m_mutex);
    QList<TModemChange> changes;
    for (const TModemChange &change : m_modemChanges)
        if (change.generation > generation)
            changes.append(change);
    return changes;
}

// Compares the name, without regard to case, with the modem setting of each phone modem on the
// map. A device with no kept station, or whose station lacks the setting, does not count as using
// a modem.
bool TServerState::modemInUse(const QString &name) const
{
    constexpr quint32 ModemType = 25;
    std::lock_guard lock(m_mutex);
    for (const TSimDevice &device : m_network.devices()) {
        const TSimStation *station = m_stations.find(device.id);
        if (device.type != ldiPHModem || !station || !station->settings.contains(ModemType))
            continue;
        TVmrStream value(station->settings.value(ModemType));
        if (value.readUnicodeString().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void TServerState::linkFailed(const QString &station)
{
    {
        // Log and statistics are brought up to date under one lock, so that a reader does not find
        // the failure in one and not yet in the other.
        std::lock_guard lock(m_mutex);
        m_linkLog.linkFailed(m_network, station, m_clock.now());
        m_statistics.linkFailed(m_network, station, m_clock.now());
    }
    announce();
}

void TServerState::linkWorked(const QString &station)
{
    changeStatistics(&TSimStatistics::linkWorked, station);
}

void TServerState::definitionsOutdated(const QString &station)
{
    changeStatistics(&TSimStatistics::definitionsOutdated, station);
}

void TServerState::setDefinitionsState(const QString &station, qint64 state)
{
    bool changed = false;
    {
        std::lock_guard lock(m_mutex);
        changed = m_statistics.setDefinitionsState(m_network, station, m_clock.now(), state);
    }
    if (changed)
        announce();
}

// The shared path of the events that need nothing but the station. The event is a pointer to a
// method of the statistics, called with the map and the present time; its result says whether
// something changed, and the listeners are spared when nothing did.
void TServerState::changeStatistics(TStatisticsEvent event, const QString &station)
{
    bool changed = false;
    {
        std::lock_guard lock(m_mutex);
        changed = (m_statistics.*event)(m_network, station, m_clock.now());
    }
    if (changed)
        announce();
}

QStringList TServerState::statisticsTables() const
{
    std::lock_guard lock(m_mutex);
    return m_statistics.tableNames(m_network, m_clock.now());
}

std::optional<TSimStatTable> TServerState::statisticsTable(const QString &name) const
{
    std::lock_guard lock(m_mutex);
    return m_statistics.table(m_network, name, m_clock.now());
}

QList<TSimLinkMessage> TServerState::linkMessages(const QString &device) const
{
    std::lock_guard lock(m_mutex);
    return m_linkLog.messages(device);
}

// Starts the simulated world afresh at the given time: loggers, their areas and their stored state
// are dropped, and each logger is made again when it is next asked for. moveClockTo, in contrast,
// leaves the loggers and their records in place.
void TServerState::startClockAt(qint64 time)
{
    {
        std::lock_guard lock(m_mutex);
        m_clock.setManual(time);
        m_programStart = time;
        // Filled again from the present map, so that devices added since the opening also start at
        // the given time and not at the moment they are first seen.
        m_openedDevices.clear();
        for (const TSimDevice &device : m_network.devices())
            m_openedDevices.insert(device.id);
        m_loggers.clear();
        m_loggerPrograms.clear();
        m_areas.clear();
        // Without this, currentLogger would restore the old run into the newly made loggers.
        // storeLoggers then writes the emptied list.
        m_storedLoggers.clear();
        storeLoggers();
    }
    announce();
}

void TServerState::moveClockTo(qint64 time)
{
    m_clock.setManual(time);
    announce();
}

void TServerState::advanceClock(qint64 nanoseconds)
{
    m_clock.advance(nanoseconds);
    announce();
}

// Returns null for an unknown station or a device that is not a logger. The logger returned does
// not change in the caller's hands, because later changes swap in a new object.
std::shared_ptr<const TSimLogger> TServerState::logger(const QString &station) const
{
    std::lock_guard lock(m_mutex);
    std::shared_ptr<const TSimLogger> *logger = currentLogger(station);
    return logger ? *logger : nullptr;
}

// The seed rests on the device id and a constant and not on the name, so a logger keeps its seed
// when it is renamed.
quint64 TServerState::loggerSeed(quint32 deviceId)
{
    constexpr quint64 World = 20261212;
    return World ^ mixBits(deviceId);
}

// Finds the logger of a station and brings it in line with what the station holds, making it first
// if need be. It returns null for an unknown device or one that is not a logger. The caller must
// hold m_mutex, and may put a changed copy in place through the returned pointer, which leads to
// the entry in m_loggers.
std::shared_ptr<const TSimLogger> *TServerState::currentLogger(const QString &station) const
{
    const TSimDevice *device = m_network.find(station);
    if (!device || !TTessaroDevice::IsALogger(device->type))
        return nullptr;
    // The station keeps the program and the baud rate; the logger shows what the station holds.
    const TSimStation *kept = m_stations.find(device->id);
    // A device of which nothing is kept is shown with the defaults of its type, and no station is
    // created for it just by looking.
    const TSimProgram program = kept ? kept->program : TSimStations::initialProgram(*device);
    const QMap<quint32, QByteArray> settings
        = kept ? kept->settings : TSimStations::defaultSettings(device->type, device->id);
    const qint64 baudRate = TSimStations::baudRate(settings);
    const QString compileResults = TSimStations::compileResults(settings);
    // The logger's records and status follow its own clock.
    const TSimLoggerClock clock = kept ? kept->clock : TSimStations::defaultClock(*device);
    const quint16 address = TSimStations::loggerAddress(settings, kept ? kept->address : 0);
    std::shared_ptr<const TSimLogger> &logger = m_loggers[device->id];
    // A logger's tables are those its program declares, where the program says.
    const QByteArray listed = kept ? kept->program.text : QByteArray();
    TLoggerProgram &madeWith = m_loggerPrograms[device->id];
    // isSharedWith tells at once when both byte arrays use the same data, which is the usual case
    // on repeated calls. The texts are compared in full just when they do not.
    if (!logger || (!madeWith.seen.isSharedWith(listed) && madeWith.seen != listed)) {
        const std::optional<TSimProgramData> arrays = SimProgramTables::read(listed);
        // A new text calls for a new logger if it declares tables or the one before did. A change
        // between two texts that declare none leaves the logger and its records standing.
        const bool remake = !logger || arrays || madeWith.listsArrays;
        // Noted even when the logger is not remade, so that the same text is not read again on the
        // next call.
        madeWith = {listed, arrays.has_value()};
        if (remake) {
            // A logger added after the server opened starts logging when it is first seen.
            const qint64 start
                = m_openedDevices.contains(device->id) ? m_programStart : m_clock.now();
            auto made = std::make_shared<TSimLogger>(device->name, device->type,
                loggerSeed(device->id), clock.loggerTime(start), arrays);
            made->setClock(clock);
            const auto stored = m_storedLoggers.constFind(device->id);
            // A logger that is remade goes on from its live state, which is newer than the stored
            // one. The stored state counts when this is the first making since the opening, and
            // without either the logger starts empty.
            if (logger)
                made->restore(logger->state());
            else if (stored != m_storedLoggers.cend())
                made->restore(stored->state);
            made->followStation(program.name, compileResults, baudRate);
            made->setAddress(address);
            // Its drives are those its files list shows.
            if (TTessaroDevice::supportsFileSystem(device->type))
                m_files.change(device->id, program.name, program.text, m_clock.now(),
                    [&](TSimFileSystem &files) {
                        for (const TSimStorageDevice &drive : files.devices()) {
                            made->setFreeBytes(drive.name, drive.freeBytes());
                            made->setDriveSize(drive.name, drive.capacity);
                        }
                        return false;
                    });
            logger = std::move(made);
            // Must come after the assignment: operator[] above put a null pointer into m_loggers
            // for a new device, and storeLoggers asks each logger there for its state.
            storeLoggers();
        }
    }
    // A copy is made when at least one of these differs, so calls without a change keep returning
    // the same object.
    if (logger->name() != device->name || logger->program() != program.name
        || logger->compileResults() != compileResults || logger->baudRate() != baudRate
        || !(logger->clock() == clock) || logger->address() != address) {
        // A renamed logger goes on with its program, tables and variables under its new name.
        auto followed = std::make_shared<TSimLogger>(*logger);
        followed->setName(device->name);
        followed->followStation(program.name, compileResults, baudRate);
        followed->setClock(clock);
        followed->setAddress(address);
        logger = std::move(followed);
    }
    return &logger;
}

// Lets the caller work on the collect areas of a logger with m_mutex held. False means that there
// is no such logger. The function returns whether it changed the areas; if it did not, the result
// is still true, but no generation is raised and no listener is called.
bool TServerState::collectAreas(
    const QString &station, const std::function<bool(TSimCollectAreas &)> &change)
{
    {
        std::lock_guard lock(m_mutex);
        std::shared_ptr<const TSimLogger> *logger = currentLogger(station);
        if (!logger)
            return false;
        // find cannot come back empty here, since currentLogger has just found the same station
        // under the same lock.
        const quint32 id = m_network.find(station)->id;
        TSimCollectAreas &areas = areasOf(id, *logger);
        // Stored before any of them writes a file.
        if (trackDataFiles(id, areas))
            storeLoggers();
        const qsizetype before = areas.areas().size();
        if (!change(areas))
            return true;
        ++m_areasGeneration;
        // Tracked a second time because the change may have added areas, whose files must be known
        // by name before the loggers are stored below.
        trackDataFiles(id, areas);
        if (areas.areas().size() < before)
            forgetGoneAreas(id, areas);
        storeLoggers();
        // The input-locations areas show their lists as tables of the logger.
        QList<TSimInputLocationTable> tables;
        for (const TSimCollectArea &area : areas.areas())
            if (area.kind == TSimAreaKind::InputLocations)
                tables.append({area.name, TSimCollectAreas::inputLocationsOf(area)});
        // The logger is copied just when the lists differ from those it shows already.
        if (tables != (*logger)->inputLocationTables()) {
            auto changed = std::make_shared<TSimLogger>(**logger);
            changed->setInputLocationTables(tables);
            // The areas hold a pointer to the logger as well, and would go on reading the old
            // tables if it were swapped in m_loggers alone.
            areas.setLogger(changed);
            *logger = std::move(changed);
        }
    }
    announce();
    return true;
}

// Makes the areas of a device at first use and gives them the marks stored for it, so that
// collecting goes on where it stopped. For an id that nothing is stored of, value returns an empty
// entry and the areas start without marks.
TSimCollectAreas &TServerState::areasOf(quint32 id, const std::shared_ptr<const TSimLogger> &logger)
{
    auto areas = m_areas.find(id);
    if (areas == m_areas.end()) {
        const QString folder = dataFolderOf(id);
        if (folder != dataFolder())
            Paths::ensureFolder(folder);
        areas = m_areas.emplace(id, TSimCollectAreas(logger, folder)).first;
        areas->second.restoreMarks(m_storedLoggers.value(id).areas);
    }
    // The same logger with changed tables or a new name keeps what its areas hold.
    areas->second.setLogger(logger);
    return areas->second;
}

// Notes the names of areas whose files belong to the logger, and returns whether a name was new,
// so that the caller knows whether to store. Names are not removed here; forgetGoneAreas does
// that.
bool TServerState::trackDataFiles(quint32 id, const TSimCollectAreas &areas)
{
    // Without a working folder nothing of the shared temporary folder follows a station.
    if (m_workingDirectory.isEmpty())
        return false;
    TStoredLogger &stored = m_storedLoggers[id];
    bool added = false;
    for (const TSimCollectArea &area : areas.areas()) {
        // A name known already stays as it was: a file the logger's own areas once wrote is the
        // user's data, whichever area writes it now.
        if (stored.dataFiles.contains(area.name))
            continue;
        stored.dataFiles.insert(area.name);
        // An area with an owner belongs to a session. Its file is deleted when the area goes, or
        // at the next opening if the server stopped before that.
        if (area.owner)
            stored.sessionFiles.insert(area.name);
        added = true;
    }
    return added;
}

// Goes through the known names after areas were removed. A name whose area still exists stays. A
// session's file is deleted and its name dropped. For one of the logger's own areas, the name
// stays as long as the file exists, so that the file still follows a rename or a deletion of the
// station.
void TServerState::forgetGoneAreas(quint32 id, const TSimCollectAreas &areas)
{
    TStoredLogger &stored = m_storedLoggers[id];
    const QString logger = areas.logger()->name();
    for (auto area = stored.dataFiles.begin(); area != stored.dataFiles.end();) {
        const QString file = TSimCollectAreas::ownFile(dataFolderOf(id), logger, *area);
        if (areas.find(*area)) {
            ++area;
        } else if (stored.sessionFiles.remove(*area)) {
            // remove returns true if the name was there, so this both tests for a session's file
            // and clears it from that set.
            removeSessionFile(id, file, areas);
            area = stored.dataFiles.erase(area);
        } else if (!QFileInfo::exists(file)) {
            area = stored.dataFiles.erase(area);
        } else {
            ++area;
        }
    }
}

void TServerState::removeSessionFile(
    quint32 id, const QString &file, const TSimCollectAreas &areas) const
{
    // A file another area writes or counts as collected, this logger's or another's, is not
    // the gone area's alone.
    QSet<QString> others = dataFilesOfOthers(id);
    for (const TSimCollectArea &area : areas.areas())
        others << area.outputPath() << area.collectedFile;
    if (others.contains(file))
        return;
    QFile::remove(file);
    // A poll may have left a half-written successor beside the data file, which goes with it.
    QFile::remove(AreaDataFile::rewriteFile(file));
}

// Runs at opening, when the sessions of the last run are gone but the files of their areas may
// still lie there if the server stopped without removing them.
void TServerState::dropSessionFiles()
{
    // Without a working folder the data files are in the shared temporary folder, where a file
    // of that name may be another server's.
    if (m_workingDirectory.isEmpty())
        return;
    bool changed = false;
    for (auto logger = m_storedLoggers.begin(); logger != m_storedLoggers.end(); ++logger) {
        // A station the map does not list now may come back with a map set aside, its files
        // under its name then.
        const TSimDevice *device = m_network.find(logger.key());
        if (!device || logger->sessionFiles.isEmpty())
            continue;
        const QSet<QString> others = dataFilesOfOthers(logger.key());
        for (const QString &area : std::as_const(logger->sessionFiles)) {
            const QString file
                = TSimCollectAreas::ownFile(dataFolderOf(logger.key()), device->name, area);
            // A file that another station's area writes or counts as collected stays on disk; this
            // logger just gives up its claim to it.
            if (!others.contains(file))
                QFile::remove(file);
            logger->dataFiles.remove(area);
        }
        logger->sessionFiles.clear();
        changed = true;
    }
    if (changed)
        m_store.save(LoggersFile, StoredLoggers::write(m_storedLoggers));
}

// Joins the names noted in the store, the names of stored marks and the areas in memory, since
// each of the three may know an area that the others do not.
QSet<QString> TServerState::dataFileAreas(quint32 id) const
{
    const TStoredLogger stored = m_storedLoggers.value(id);
    QSet<QString> areas = stored.dataFiles;
    // An earlier version's store knew the logger's own areas by their marks alone.
    for (const QString &area : stored.areas.keys())
        areas.insert(area);
    if (const auto kept = m_areas.find(id); kept != m_areas.end())
        for (const TSimCollectArea &area : kept->second.areas())
            areas.insert(area.name);
    return areas;
}

// Collects file paths, as against the area names of dataFileAreas, for the devices that the
// function picks. Stored marks count besides the areas in memory, because areas are made at first
// use and those of an untouched station exist in the store alone.
QSet<QString> TServerState::dataFilesOf(const std::function<bool(quint32)> &whose) const
{
    QSet<QString> files;
    for (auto logger = m_storedLoggers.cbegin(); logger != m_storedLoggers.cend(); ++logger)
        if (whose(logger.key()))
            for (const TSimAreaMark &mark : logger->areas)
                files << mark.collectedFile << mark.replacement;
    for (const auto &[other, areas] : m_areas)
        if (whose(other))
            for (const TSimCollectArea &area : areas.areas())
                files << area.outputPath() << area.collectedFile;
    // Marks and areas without a collected file or a replacement add an empty path, which is no
    // file and must not match one.
    files.remove(QString());
    return files;
}

QSet<QString> TServerState::dataFilesOfOthers(quint32 id) const
{
    return dataFilesOf([id](quint32 other) { return other != id; });
}

// Moves a station's data files from its old name to its new one. The map must already show the new
// name, and the caller must hold m_mutex. Each file is handled by itself: one that cannot be moved
// is logged and left, and the others still go on.
void TServerState::carryDataFiles(quint32 id, const QString &from, const QString &to)
{
    // Without a working folder the files are in the shared temporary folder, where a file of
    // either name may be another server's.
    if (m_workingDirectory.isEmpty() || dataFileAreas(id).isEmpty())
        return;
    std::shared_ptr<const TSimLogger> *logger = currentLogger(to);
    if (!logger)
        return;
    // Made now if they were not, so that what they know of their files follows the files.
    TSimCollectAreas &areas = areasOf(id, *logger);
    const QSet<QString> others = dataFilesOfOthers(id);
    // Files that this station itself writes or counts on. One of them found under the new name is
    // no stranger's and must not be set aside.
    const QSet<QString> own = dataFilesOf([id](quint32 other) { return other == id; });
    for (const QString &name : dataFileAreas(id)) {
        const QString before = TSimCollectAreas::ownFile(dataFolderOf(id), from, name);
        const QString after = TSimCollectAreas::ownFile(dataFolderOf(id), to, name);
        // A file of another station's is never written over: the area then goes on under the
        // old name. One under the old name stays where it is, and the area goes on under the new
        // name without it.
        if (others.contains(after))
            continue;
        QString error;
        // Any other file there is nobody's the server knows of, but it may be the user's: it is
        // kept as a damaged stored file is, and the user told where.
        if (after != before && !own.contains(after) && QFileInfo::exists(after)) {
            const QString aside = StoredFile::SetAside(after, &error);
            if (aside.isEmpty()) {
                qWarning(
                    "commserver: cannot set aside %s: %s", qPrintable(after), qPrintable(error));
                // The place is still taken, so this area goes on with its file under the old name.
                continue;
            }
            const QFileInfo kept(after);
            m_told.append(
                {{kept.fileName(), aside, kept.path(), {}}, {}, {}, TStartNotice::NameTaken, {}});
        }
        if (!others.contains(before) && !AreaDataFile::move(before, after, error)) {
            qWarning("commserver: cannot move %s to %s: %s", qPrintable(before), qPrintable(after),
                qPrintable(error));
            // follow is skipped after a failed move, so the area goes on pointing to where its
            // records still are.
            continue;
        }
        if (TSimCollectArea *area = areas.find(name))
            AreaDataFile::follow(*area, before, after);
    }
}

// Copies the live state of loggers and areas into the stored list and writes it if it differs from
// what was last written. Entries without a live logger stay as they were loaded, which keeps the
// data of stations that the map does not list now. The caller holds m_mutex.
void TServerState::storeLoggers() const
{
    for (const auto &[id, logger] : m_loggers)
        m_storedLoggers[id].state = logger->state();
    for (const auto &[id, areas] : m_areas)
        m_storedLoggers[id].areas = areas.marks();
    // The text is remembered after a successful save, so after a failed one the next call finds a
    // difference and tries again.
    const QByteArray text = StoredLoggers::write(m_storedLoggers);
    if (text != m_loggersText && m_store.save(LoggersFile, text))
        m_loggersText = text;
}

// Completes what a stop of the server interrupted: a mark that names a replacement stands for a
// finished file that was still to take the place of the collected one. It runs before areas are
// made, which take their marks from this list.
void TServerState::finishReplacements()
{
    bool changed = false;
    for (TStoredLogger &logger : m_storedLoggers) {
        for (auto mark = logger.areas.begin(); mark != logger.areas.end();) {
            if (mark->replacement.isEmpty()) {
                ++mark;
                continue;
            }
            changed = true;
            QString error;
            if (AreaDataFile::replace(mark->collectedFile, mark->replacement, error)) {
                mark->replacement.clear();
                ++mark;
                continue;
            }
            // The records the mark counts are not in the file: the area starts again as before
            // its first poll, which may bring records twice but loses none.
            qWarning("commserver: cannot replace %s: %s", qPrintable(mark->collectedFile),
                qPrintable(error));
            mark = logger.areas.erase(mark);
        }
    }
    if (changed)
        m_store.save(LoggersFile, StoredLoggers::write(m_storedLoggers));
}

// Removes files that a poll was still writing when the server stopped, first those the store
// names, then those found by their ending in the data folders.
void TServerState::dropUnfinishedRewrites()
{
    // Wherever a poll under way wrote the file to replace an area's data file, the user's folder
    // too, the store names it. Only a name the server gives such a file is removed.
    bool changed = false;
    for (TStoredLogger &logger : m_storedLoggers)
        for (TSimAreaMark &mark : logger.areas) {
            if (mark.unfinished.isEmpty())
                continue;
            // rewriteFile with an empty name gives the ending of such files, so a stored path
            // without that ending is not deleted.
            if (mark.unfinished.endsWith(AreaDataFile::rewriteFile(QString())))
                QFile::remove(mark.unfinished);
            // Cleared even when the file was not removed, so that the entry is dealt with once and
            // not at each opening.
            mark.unfinished.clear();
            changed = true;
        }
    if (changed)
        m_store.save(LoggersFile, StoredLoggers::write(m_storedLoggers));
    // Without a working folder the data files go to the shared temporary folder, which holds
    // files of others.
    if (m_workingDirectory.isEmpty())
        return;
    // Default devices write to folders of their own, which have to be searched too.
    QStringList folders {dataFolder()};
    for (const quint32 id : std::as_const(m_madeForDefaults))
        folders << dataFolderOf(id);
    for (const QString &path : std::as_const(folders)) {
        QDir folder(path);
        for (const QString &name : folder.entryList(
                 {QLatin1String("*") + AreaDataFile::rewriteFile(QString())}, QDir::Files))
            folder.remove(name);
    }
}

// Keeps the highest id deleted so far, as a list of one. With 7 recorded, deleting 4 and 9 makes
// it 9, and deleting 3 later leaves it at 9.
void TServerState::retire(const QList<quint32> &deleted)
{
    if (deleted.isEmpty())
        return;
    // Only the highest counts: ids are given in rising order.
    m_deletedIds = {std::max(*std::max_element(deleted.cbegin(), deleted.cend()),
        m_deletedIds.isEmpty() ? 0u : m_deletedIds.first())};
    m_store.save(DeletedIdFile, StoredForms::writeDeviceIds(m_deletedIds));
}

// Removes what is kept of the given devices: station, program, files and logger state. Their
// entries in m_loggers and m_areas must be gone already, or the storeLoggers at the end would
// write them back.
void TServerState::forget(const QList<quint32> &ids)
{
    if (ids.isEmpty())
        return;
    m_stations.forget(ids);
    // The stations are stored without these ids before the program files are removed, so that the
    // store does not name a program that is gone.
    m_store.save(StationsFile, StoredStations::write(m_stations));
    for (const quint32 id : ids) {
        m_store.remove(StoredStations::programFile(id).constData());
        m_files.remove(id);
        m_storedLoggers.remove(id);
        // What a device of a default network wrote lies in its folder alone.
        if (m_madeForDefaults.contains(id))
            QDir(dataFolderOf(id)).removeRecursively();
    }
    storeLoggers();
}

// A port with no kept station is listed with the default of its type, as that is the port it would
// use.
QStringList TServerState::serialPortsInUse() const
{
    std::lock_guard lock(m_mutex);
    QStringList ports;
    for (const TSimDevice &device : m_network.devices()) {
        if (device.type != ldiComPort)
            continue;
        const TSimStation *kept = m_stations.find(device.id);
        TVmrStream port(
            (kept ? kept->settings : TSimStations::defaultSettings(device.type, device.id))
                .value(TSimStations::ComPortId));
        ports.append(port.readAsciiString());
    }
    return ports;
}

// Deletes the data files of a station that is about to go, under the name it still has. It must
// run before the entries in m_areas and m_storedLoggers are erased, because the names of the files
// come from them.
void TServerState::removeOwnDataFiles(quint32 id, const QString &logger) const
{
    // Without a working folder the data files go to the shared temporary folder, where a file
    // of that name may be another server's.
    if (m_workingDirectory.isEmpty())
        return;
    const QSet<QString> others = dataFilesOfOthers(id);
    for (const QString &area : dataFileAreas(id)) {
        const QString file = TSimCollectAreas::ownFile(dataFolderOf(id), logger, area);
        if (others.contains(file))
            continue;
        QFile::remove(file);
        QFile::remove(AreaDataFile::rewriteFile(file));
    }
}

// Queues outcomes for the polls of one area. They are added behind those still waiting, so 3
// injected before 5 is taken first, then 5, and after that takePollOutcome returns nothing.
void TServerState::injectPollOutcomes(
    const QString &station, const QString &area, const QList<quint32> &outcomes)
{
    std::lock_guard lock(m_mutex);
    // Names are matched without regard to case: station Tower with area Hourly gives the key
    // tower/hourly, however a caller spells it.
    m_pollOutcomes[(station + QLatin1Char('/') + area).toLower()] += outcomes;
}

std::optional<quint32> TServerState::takePollOutcome(const QString &station, const QString &area)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_pollOutcomes.find((station + QLatin1Char('/') + area).toLower());
    if (found == m_pollOutcomes.end() || found->second.isEmpty())
        return std::nullopt;
    return found->second.takeFirst();
}

// The counts are kept by lower-case name and not by device id, so after a rename a station counts
// from zero under its new name.
void TServerState::pollStarted(const QString &station)
{
    std::lock_guard lock(m_mutex);
    ++m_pollCounts[station.toLower()].started;
}

void TServerState::pollStepped(const QString &station)
{
    std::lock_guard lock(m_mutex);
    ++m_pollCounts[station.toLower()].steps;
}

void TServerState::pollEnded(const QString &station)
{
    std::lock_guard lock(m_mutex);
    ++m_pollCounts[station.toLower()].ended;
}

TServerState::TPollCounts TServerState::pollCounts(const QString &station) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_pollCounts.find(station.toLower());
    return found == m_pollCounts.end() ? TPollCounts {} : found->second;
}

// Without a working folder the data files go to the system's temporary folder, which others use as
// well. Methods that delete or move files by name therefore return early when m_workingDirectory
// is empty.
QString TServerState::dataFolder() const
{
    return m_workingDirectory.isEmpty() ? QDir::tempPath() : m_workingDirectory;
}

// A default device with id 13 has the subfolder 13 inside the folder for default networks; other
// devices share the data folder. Keeping them apart lets forget delete such a device's folder
// whole without touching another station's files.
QString TServerState::dataFolderOf(quint32 id) const
{
    return m_madeForDefaults.contains(id) ? QDir(dataFolder())
                                                .filePath(QLatin1String(DefaultNetworkFolder)
                                                    + QLatin1Char('/') + QString::number(id))
                                          : dataFolder();
}

// For tables whose new definitions have been read: the statistics note that before the change is
// made known. Each step takes the lock for itself, so neither may be called with m_mutex held.
void TServerState::tablesChanged(const QString &station)
{
    {
        std::lock_guard lock(m_mutex);
        m_statistics.definitionsRead(m_network, station, m_clock.now());
    }
    tablesRedefined(station);
}

// One counter serves the stations together, and each keeps the value of its own last change. If A
// changes at 4 and B at 5, tablesGeneration still gives 4 for A, so those who watch A see no
// change.
void TServerState::tablesRedefined(const QString &station)
{
    {
        std::lock_guard lock(m_mutex);
        m_tableChanges[station.toLower()] = ++m_tablesGeneration;
    }
    announce();
}

// Gives the logger the program that started, then marks the table definitions as outdated. This
// differs from tablesChanged, which counts them as read.
void TServerState::programStarted(
    const QString &station, const QString &program, const QString &results)
{
    const qint64 now = m_clock.now();
    changeLogger<bool>(station, [&](TSimLogger &logger) {
        logger.setProgram(program, results, now);
        return true;
    });
    definitionsOutdated(station);
    tablesRedefined(station);
}

void TServerState::programStopped(const QString &station)
{
    // The parameter hides the method of the same name, hence this->. With no program running the
    // function returns false, the result is Kept, and the tables are not reported as changed.
    const StationChange stopped = this->station(station, [](TSimStation &kept, const TSimDevice &) {
        if (kept.program.name.isEmpty())
            return false;
        TSimStations::stopProgram(kept);
        return true;
    });
    // Its data tables are gone with it.
    if (stopped == StationChange::Stored)
        tablesChanged(station);
}

void TServerState::storageFreeSpace(
    const QString &station, const std::map<QString, qint64> &freeBytes)
{
    {
        std::lock_guard lock(m_mutex);
        std::shared_ptr<const TSimLogger> *logger = currentLogger(station);
        if (!logger)
            return;
        // The shared logger is const, so the sizes go into a copy, which is thrown away if none of
        // them differs.
        TSimLogger changed(**logger);
        bool differs = false;
        // setFreeBytes stands before the || in the loop, so that it is called for each drive; the
        // other way round, the first difference would skip the drives after it.
        for (const auto &[device, bytes] : freeBytes)
            differs = changed.setFreeBytes(device, bytes) || differs;
        if (!differs)
            return;
        *logger = std::make_shared<const TSimLogger>(std::move(changed));
    }
    announce();
}

// Gives 0 for a station whose tables have not been reported as changed, whatever the case of the
// name asked for.
quint64 TServerState::tablesGeneration(const QString &station) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_tableChanges.find(station.toLower());
    return found == m_tableChanges.end() ? 0 : found->second;
}

// Returns the key that unsubscribe needs. The listener is called on whichever thread made the
// change, and must be able to stand that.
int TServerState::subscribe(std::function<void()> listener)
{
    std::lock_guard lock(m_listenersMutex);
    m_listeners.emplace(++m_nextListener, std::move(listener));
    return m_nextListener;
}

// Waits while announce is going through the listeners, as both take the same mutex. Once this
// returns, the listener is not running and will not be called again, so what it refers to may be
// destroyed.
void TServerState::unsubscribe(int key)
{
    std::lock_guard lock(m_listenersMutex);
    m_listeners.erase(key);
}

// Map, stations and settings are passed in on each call, so the answer follows their present
// state.
TSimPacketRouters TServerState::packetRouters() const
{
    std::lock_guard lock(m_mutex);
    const QMap<quint32, QByteArray> &settings = m_settings.values();
    TVmrStream computer(settings.value(11));
    TVmrStream global(settings.value(12));
    return m_packetNetwork.routers(m_network, m_stations, computer.readUint2(), global.readBool());
}

// Returns false without waking the listeners when the search cannot be made for this port.
bool TServerState::searchPacketPort(quint32 portId)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_packetNetwork.search(m_network, m_stations, portId))
            return false;
    }
    announce();
    return true;
}

// This set has a mutex of its own, so asking unanswered does not wait for a change to the map or a
// station that holds m_mutex.
void TServerState::setUnanswered(const QSet<quint32> &types)
{
    const std::lock_guard<std::mutex> lock(m_unansweredMutex);
    m_unanswered = types;
}

bool TServerState::unanswered(quint32 type) const
{
    const std::lock_guard<std::mutex> lock(m_unansweredMutex);
    return m_unanswered.contains(type);
}

// Kept under the device's id, so it survives a rename of the port. A port that the map does not
// list is ignored.
void TServerState::setPacketNodesOnLine(const QString &port, const QList<quint16> &addresses)
{
    std::lock_guard lock(m_mutex);
    if (const TSimDevice *device = m_network.find(port))
        m_packetNetwork.setNodesOnLine(device->id, addresses);
}

// Calls the listeners with m_listenersMutex held, so a listener must be quick and must not
// unsubscribe from inside its call. m_mutex must be free here, because a listener may read the
// state.
void TServerState::announce()
{
    std::lock_guard lock(m_listenersMutex);
    for (const auto &[key, listener] : m_listeners)
        listener();
}

} // namespace commserver
