#pragma once
// What every connection of the stand-in server shares: the network map and the server settings,
// kept in the working folder so that they survive a restart. Connections learn about changes by
// comparing generation numbers after a wake-up, so no connection touches another one's sessions.
#include "stand-ins/commserver/LoggerFiles.h"
#include "stand-ins/commserver/store/StateStore.h"
#include "stand-ins/commserver/store/StoredBackup.h"
#include "stand-ins/commserver/store/StoredLoggers.h"
#include "stand-ins/commserver/world/SimBatches.h"
#include "stand-ins/commserver/world/SimClock.h"
#include "stand-ins/commserver/world/SimCollectAreas.h"
#include "stand-ins/commserver/world/SimLinkLog.h"
#include "stand-ins/commserver/world/SimLogger.h"
#include "stand-ins/commserver/world/SimModems.h"
#include "stand-ins/commserver/world/SimNetwork.h"
#include "stand-ins/commserver/world/SimNetworkLock.h"
#include "stand-ins/commserver/world/SimPacketNetwork.h"
#include "stand-ins/commserver/world/SimSettings.h"
#include "stand-ins/commserver/world/SimStations.h"
#include "stand-ins/commserver/world/SimStatistics.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace commserver {

class TServerState
{
public:
    static constexpr const char *NetworkMapFile = "NetworkMap.txt";
    static constexpr const char *SettingsFile = "ServerSettings.txt";
    static constexpr const char *StationsFile = "Stations.txt";
    static constexpr const char *LoggersFile = "Loggers.txt";
    static constexpr const char *ModemsFile = "Modems.txt";
    // The ids of the devices of default networks loaded in place of a damaged or missing map.
    static constexpr const char *DefaultDevicesFile = "DefaultDevices.txt";
    // The highest id a deleted device had, which no device is given again.
    static constexpr const char *DeletedIdFile = "DeletedDeviceId.txt";

    // Locks the folder (created when missing) and reads the stored map and settings from it;
    // without a stored map, or with a damaged one, the default network is seeded when asked for,
    // else the map starts empty. Such a start is a first start: its devices take ids after any
    // the folder keeps something of, which a start never removes. What is kept of them goes
    // once a map read whole no longer lists them: it was made for the defaults alone. A map whose
    // names are equal but for case is set aside and kept with each name apart (see notices()). An
    // empty folder name keeps everything in memory. Returns an error text, empty on success.
    // On a first start the default network's loggers started their programs firstStartLogging
    // before (nanoseconds), else as it opens.
    QString open(
        const QString &workingDirectory, bool seedDefaultNetwork, qint64 firstStartLogging = 0);
    // Keeps the stations' runs (see keepRuns) and releases the folder.
    void close();
    // Stores how far each station's program has run and what users wrote into it, so that the
    // next start goes on from there rather than from the program's start.
    void keepRuns() const;
    // Something the user is to be told once. A damaged file set aside, and the stations (by name,
    // in name order) whose stored state it cost: they start afresh; a map set aside for names
    // equal but for case tells the devices given free names in its place. A file found where a
    // station's data file was to go under the station's new name, set aside so that it is kept.
    // Devices a backup's map restored gave free names for names equal but for case. The devices of
    // a default network loaded in place of a damaged or missing map, which the map put back
    // left behind: nothing is kept of them any more. The devices of such a default network that
    // stand in for the map's stations now, told at each open while they do: what a host keeps
    // under a station's name is not theirs unless they wrote it.
    struct TStartNotice
    {
        enum Kind { Damaged, NameTaken, NamedApart, DefaultsForgotten, StandingIn };
        TStateStore::TSetAside file;
        QStringList stations;
        QList<TSimRenamed> renamed;
        Kind kind = Damaged;
        QList<quint32> ids;
    };
    // What the user is to be told once about the last open.
    QList<TStartNotice> notices() const;
    // What the user is to be told once since the last open, or since this was last asked.
    QList<TStartNotice> takeNotices();

    // A copy of the network as it is now (cheap: the lists are shared until changed).
    TSimNetwork network() const;
    std::optional<TSimDevice> device(const QString &name) const;
    std::optional<TSimDevice> device(quint32 id) const;

    // Carries out one edit of the network map for the connection when the client's version is
    // the current one, the edit touches no device that another connection's open batch holds
    // (BeingEdited) and the edited map could be stored (NotStored otherwise, the map unchanged);
    // announces it. A device deleted takes its logger and collect areas with it.
    TSimNetwork::Outcome editNetwork(quint32 version,
        const std::function<TSimNetwork::Outcome(TSimNetwork &)> &edit, quint64 connection = 0);
    // A connection's batch of edits, which holds the devices it edits until it stops or the
    // connection ends.
    void startBatch(quint64 connection);
    void stopBatch(quint64 connection);
    TSimSettings settings() const;
    quint64 networkGeneration() const { return m_networkGeneration; }
    quint64 settingsGeneration() const { return m_settingsGeneration; }

    // How a change of a station went.
    enum class StationChange { NoDevice, Kept, Stored, NotStored };
    // Runs change on the named device's station under the lock. A change that returns true is
    // stored before it counts and every connection hears of it; when it cannot be stored nothing
    // changes (NotStored). A change that returns false is kept without storing (Kept): links,
    // injected failures, or nothing at all for a look.
    StationChange station(
        const QString &name, const std::function<bool(TSimStation &, const TSimDevice &)> &change);
    quint64 stationsGeneration() const { return m_stationsGeneration; }

    // The serial ports the network's COM port devices name, in the network's order.
    QStringList serialPortsInUse() const;

    // Applies each (id, value) in order and returns each id's outcome; stores and announces the
    // settings when any of them changed. When they cannot be stored nothing changes, and each
    // change is answered NotStored.
    QList<QPair<quint32, quint32>> applySettings(const QList<QPair<quint32, QByteArray>> &settings);

    // The stand-in's clock: the real one unless a test started it at a time of its own.
    const TSimClock &clock() const { return m_clock; }
    // Makes the clock manual at the time and starts every logger's program then, afresh.
    void startClockAt(qint64 time);
    // Makes the clock manual at the time and lets the world go on from there, as if the server
    // had been stopped until then.
    void moveClockTo(qint64 time);
    // The clock, following the real one, stands that far ahead of it.
    void setClockOffset(qint64 nanoseconds) { m_clock.setOffset(nanoseconds); }
    // Moves a manual clock on and wakes every connection, so that waiting advises get their
    // records.
    void advanceClock(qint64 nanoseconds);
    // The station's tables were defined again (a program was loaded, the server read them from
    // the logger): every client that has the table list is told of them anew.
    void tablesChanged(const QString &station);
    // The station's tables were defined anew (a program started, a program file associated
    // with it): every client that has its table list or follows its collect areas is told of
    // them anew.
    void tablesRedefined(const QString &station);
    // Changes counted over every station, and the count when the station's tables last changed
    // (0 when they never did).
    quint64 tablesGeneration() const { return m_tablesGeneration; }
    quint64 tablesGeneration(const QString &station) const;
    // A program started on the station's logger: its tables are defined anew, its status table
    // reports the program and its compile results, and its statistics hold the server's table
    // definitions out of date until it reads them from the logger again (tablesChanged).
    void programStarted(const QString &station, const QString &program, const QString &results);
    // The logger's running program was stopped: the station runs nothing, its logger makes no
    // records, until a program runs again.
    void programStopped(const QString &station);
    // The free bytes of the logger's storage devices, which its status table reports.
    void storageFreeSpace(const QString &station, const std::map<QString, qint64> &freeBytes);
    // The simulated logger of a station, its program started when the server opened (or when
    // the clock was started); none when the device is not there or is no logger.
    std::shared_ptr<const TSimLogger> logger(const QString &station) const;
    // The seed of the world a station's logger measures, given when the logger is first made: its
    // device's own id, which no other device of the network ever had, so that a station added
    // under a name another had before a rename measures a world of its own. The logger keeps it
    // (and the stored loggers) across renames and restarts.
    static quint64 loggerSeed(quint32 deviceId);
    // Runs change on a copy of the station's logger, which then takes the logger's place, so that
    // whoever holds the logger keeps a consistent one; the change is announced. Returns change's
    // result, none when there is no such logger.
    template<typename Result>
    std::optional<Result> changeLogger(
        const QString &station, const std::function<Result(TSimLogger &)> &change)
    {
        std::optional<Result> result;
        {
            std::lock_guard lock(m_mutex);
            std::shared_ptr<const TSimLogger> *logger = currentLogger(station);
            if (!logger)
                return result;
            auto changed = std::make_shared<TSimLogger>(**logger);
            result = change(*changed);
            *logger = std::move(changed);
            storeLoggers();
        }
        announce();
        return result;
    }

    // Runs change on the collect areas of the named logger under the lock; they start as the
    // logger's own areas, and start afresh with the logger. A change that returns true is
    // announced to every connection, and the logger's input-locations tables follow the
    // input-locations areas it left. False when the device is not there or is no logger.
    bool collectAreas(
        const QString &station, const std::function<bool(TSimCollectAreas &)> &change);
    quint64 areasGeneration() const { return m_areasGeneration; }
    // Where data files of collect areas go unless a client names another place: the working
    // folder, or the system's temporary folder for a server that keeps nothing.
    QString dataFolder() const;
    // Where the data files of the device's areas go: for a device of a default network loaded in
    // place of a damaged or missing map, a folder of its own below the data folder (its id in
    // DefaultNetworkFolder), so that it never writes into the files of a kept station of its name
    // and leaves nothing among them once the map is back; else the data folder.
    QString dataFolderOf(quint32 id) const;
    static constexpr const char *DefaultNetworkFolder = "DefaultNetwork";
    // The folder inside which a restored backup may put its files back.
    void setAppDirectory(const QString &folder);
    // The folder of the program that hosts the server, where its shipped files are.
    void setProgramDirectory(const QString &folder);

    // The network lock, held by one connection at a time (see TSimNetworkLock).
    bool lockNetwork(const TSimNetworkLock::THolder &candidate, TSimNetworkLock::THolder &holder);
    void unlockNetwork(quint64 connection);
    bool networkLockedByOther(quint64 connection) const;
    // The access level sessions are told: an administrator's unless a test lowers it for the
    // sessions opened from then on.
    quint32 accessLevel() const { return m_accessLevel; }
    void setAccessLevel(quint32 level) { m_accessLevel = level; }
    // The next selective polls of the station's area answer at once with these outcomes, in
    // turn, for tests of how a client takes failed polls.
    void injectPollOutcomes(
        const QString &station, const QString &area, const QList<quint32> &outcomes);
    std::optional<quint32> takePollOutcome(const QString &station, const QString &area);
    // Counts what the station's polls did, so that a test steps a manual clock only while a poll
    // waits on it: a step taken before the poll came, or after it ended, moves the tables on.
    struct TPollCounts
    {
        quint64 started = 0;
        // The steps of the link the polls took, each once the clock reached it.
        quint64 steps = 0;
        // Ended however they ended: done, failed, stopped, or with their session.
        quint64 ended = 0;
        quint64 running() const { return started - ended; }
    };
    void pollStarted(const QString &station);
    void pollStepped(const QString &station);
    void pollEnded(const QString &station);
    TPollCounts pollCounts(const QString &station) const;
    // Requests of these message types are taken and never answered: a server gone silent, for
    // tests of the clients' time limits.
    void setUnanswered(const QSet<quint32> &types);
    bool unanswered(quint32 type) const;
    // Takes the lock away from its holder and wakes every connection, so that the holder hears.
    void endNetworkLock();
    std::optional<TSimNetworkLock::THolder> takeEndedLock(quint64 connection);

    // Writes the network map, the settings and the files the specifications name into one
    // file; the backup outcome (1 written, 2 the name is not a file that can be made, 3 no room).
    quint32 writeBackup(const QString &fileName, const QStringList &specifications);
    // How a restore went: its outcome and, for each kept file, where it went back (or was to go)
    // and what went wrong, empty when nothing did.
    struct TRestore
    {
        quint32 outcome = 0;
        QList<QPair<QString, QString>> files;
    };
    // Brings back the network map (under a new version) and the settings from a backup, and the
    // kept files that belong inside the application folder. Refused while another connection
    // holds the network lock.
    TRestore restoreBackup(const QString &fileName, quint64 connection);

    // The modem list, the user's own modems kept in the working folder. A change that succeeds
    // (outcome 1) is stored, then recorded as a change of the kind to the named modem, and every
    // session that listed the modems hears of it; one that cannot be stored changes nothing and
    // is refused (outcome 2).
    TSimModems modems() const;
    quint32 changeModems(
        const QString &name, quint32 kind, const std::function<quint32(TSimModems &)> &change);
    struct TModemChange
    {
        quint64 generation = 0;
        QString name;
        quint32 kind = 0;
    };
    quint64 modemsGeneration() const;
    // The changes after the generation, oldest first (the latest ones only).
    QList<TModemChange> modemChangesSince(quint64 generation) const;
    // Whether a phone modem of the network is of that modem type.
    bool modemInUse(const QString &name) const;

    // Records that the link to the station failed just now (see TSimLinkLog), in its link
    // messages and its statistics.
    void linkFailed(const QString &station);
    // Records in the station's statistics that its link worked just now.
    void linkWorked(const QString &station);
    // The station's program is being replaced: its statistics hold its table definitions out of
    // date until they are read again (tablesChanged).
    void definitionsOutdated(const QString &station);
    // Gives the "Table Defs State" of the station's statistics the value (tests make the
    // definitions look invalid with 1, 3 or 5).
    void setDefinitionsState(const QString &station, qint64 state);
    // The communication statistics (see TSimStatistics): their tables' names, and a copy of one
    // table, none when there is no such table. Changes are announced.
    QStringList statisticsTables() const;
    std::optional<TSimStatTable> statisticsTable(const QString &name) const;
    QList<TSimLinkMessage> linkMessages(const QString &device) const;

    // The packet network (see TSimPacketNetwork): each router's links as they are now; a
    // neighbour search on a port (false for a device that is no packet-network port), whose
    // nodes every connection hears of; and the nodes a test puts on a port's line.
    TSimPacketRouters packetRouters() const;
    bool searchPacketPort(quint32 portId);
    void setPacketNodesOnLine(const QString &port, const QList<quint16> &addresses);
    // How long a neighbour search listens, in server time.
    qint64 packetSearchTime() const { return m_packetSearchTime; }
    void setPacketSearchTime(qint64 nanoseconds) { m_packetSearchTime = nanoseconds; }

    // The files on the loggers' storage devices.
    TLoggerFiles &files() { return m_files; }

    // A listener is called (on the changing thread) after every change; it must only wake its
    // connection. Returns a key for unsubscribe.
    int subscribe(std::function<void()> listener);
    void unsubscribe(int key);

private:
    // The labels program in the application folder or the hosting program's, for the first
    // start's array-based logger.
    QByteArray labelsProgram() const;
    void announce();
    // Runs an event of the statistics on the station, announcing it when it changed them.
    using TStatisticsEvent = bool (TSimStatistics::*)(const TSimNetwork &, const QString &, qint64);
    void changeStatistics(TStatisticsEvent event, const QString &station);
    // The slot of the station's logger, made when missing; none for a device that is no logger.
    // The caller holds the lock.
    std::shared_ptr<const TSimLogger> *currentLogger(const QString &station) const;
    // Writes what goes on of every logger and its areas when it changed; the caller holds the
    // lock.
    void storeLoggers() const;
    // Puts in place the files of polls that were stored as collected but stopped before their
    // file replaced the collected one; the caller holds the lock.
    void finishReplacements();
    // Removes the files that polls stopped midway left beside their areas' data files, the
    // server's own and the users': their records never counted as collected. The caller holds
    // the lock.
    void dropUnfinishedRewrites();
    // Forgets, and removes from the working folder, what is kept of the devices the user
    // deleted: their stations (settings, program), their loggers' files and what went on of
    // their loggers. Nothing else removes them but forgetDefaultsOnceUnlisted: the kept
    // stations a map does not list may be those of a map set aside. The caller holds the lock.
    void forget(const QList<quint32> &ids);
    // Forgets the devices made for default networks in place of a damaged or missing map once
    // the map, read whole, lists none of them: it is the user's own map back. The caller holds
    // the lock.
    void forgetDefaultsOnceUnlisted(const QList<quint32> &madeForDefaults);
    // The highest device id the working folder keeps anything of, a deleted device's included,
    // 0 when it keeps nothing; the caller holds the lock.
    quint32 highestKeptId() const;
    // Notes the ids of deleted devices, so that a map loaded in place of a damaged or missing one
    // gives none of them again. The caller holds the lock.
    void retire(const QList<quint32> &deleted);
    // The network with each device's id moved on by kept.
    static TSimNetwork idsPast(const TSimNetwork &network, quint32 kept);
    // Removes the data files the server wrote under its own names for the areas of the logger of
    // that id and name, which leaves the network: nothing collects into them any more, and a
    // station added later under the name must not find them. The caller holds the lock.
    void removeOwnDataFiles(quint32 id, const QString &logger) const;
    // Takes the data files the server named for the areas of the logger of that id from its old
    // name to its new one, with what its areas know of them, so that what they count as collected
    // stays what the files hold. The caller holds the lock.
    void carryDataFiles(quint32 id, const QString &from, const QString &to);
    // The collect areas of the logger of that id, made when missing, following the logger as it
    // is now; the caller holds the lock.
    TSimCollectAreas &areasOf(quint32 id, const std::shared_ptr<const TSimLogger> &logger);
    // Adds the areas to those whose data files go by the logger's name; true when one is new.
    // The caller holds the lock.
    bool trackDataFiles(quint32 id, const TSimCollectAreas &areas);
    // Of the areas whose data files go by the logger's name, forgets those gone that left no
    // file, and those a session made, whose files go with them; the caller holds the lock.
    void forgetGoneAreas(quint32 id, const TSimCollectAreas &areas);
    // Removes the file the server named for an area a session made, once the area is gone,
    // unless another area writes it or counts it as collected. The caller holds the lock.
    void removeSessionFile(quint32 id, const QString &file, const TSimCollectAreas &areas) const;
    // Removes the files of the areas sessions made that a stopped server left behind; the caller
    // holds the lock.
    void dropSessionFiles();
    // The areas of the logger whose data files go by its name, gone ones among them; the caller
    // holds the lock.
    QSet<QString> dataFileAreas(quint32 id) const;
    // The files other loggers' areas write or count as collected: another station's file is
    // never moved or removed for this one. The caller holds the lock.
    QSet<QString> dataFilesOfOthers(quint32 id) const;
    // The files the areas of the loggers whose ids whose takes write or count as collected; the
    // caller holds the lock.
    QSet<QString> dataFilesOf(const std::function<bool(quint32)> &whose) const;

    mutable std::mutex m_mutex;
    TStateStore m_store;
    TSimNetwork m_network;
    TSimSettings m_settings = TSimSettings::defaults();
    TSimStations m_stations;
    // Read when a logger is made, which may happen on a look, hence mutable.
    mutable TLoggerFiles m_files;
    TSimLinkLog m_linkLog;
    // Follows the network when asked, hence mutable.
    mutable TSimStatistics m_statistics;
    TSimNetworkLock m_networkLock;
    TSimBatches m_batches;
    TSimModems m_modems;
    TSimPacketNetwork m_packetNetwork;
    std::atomic<qint64> m_packetSearchTime = 3 * TSimClock::Second;
    QList<TModemChange> m_modemChanges;
    quint64 m_modemsGeneration = 0;
    QString m_appDirectory;
    QString m_programDirectory;
    std::atomic<quint64> m_networkGeneration = 0;
    std::atomic<quint64> m_settingsGeneration = 0;
    std::atomic<quint64> m_stationsGeneration = 0;
    std::atomic<quint64> m_tablesGeneration = 0;
    // By lower-case station name: the generation of the station's last table change.
    std::map<QString, quint64> m_tableChanges;

    TSimClock m_clock;
    // When the loggers of the devices the server opened with (or the clock started with) started
    // their programs; a logger added later starts when it is added.
    qint64 m_programStart = 0;
    QSet<quint32> m_openedDevices;
    // By device id, so that a renamed logger stays the same logger; made when first asked for.
    mutable std::map<quint32, std::shared_ptr<const TSimLogger>> m_loggers;
    // By device id: the program a logger's station had when last looked at, and whether the
    // logger was made with the tables or arrays it declares.
    struct TLoggerProgram
    {
        QByteArray seen;
        bool listsArrays = false;
    };
    mutable std::map<quint32, TLoggerProgram> m_loggerPrograms;
    // What is stored of the loggers, those not made yet in this run included, and its text.
    mutable TStoredLoggers m_storedLoggers;
    // The highest id a deleted device had, when one was deleted.
    QList<quint32> m_deletedIds;
    mutable QByteArray m_loggersText;
    // By the logger's device id; made when first asked for.
    std::map<quint32, TSimCollectAreas> m_areas;
    // By lower-case station and area, joined by '/'.
    std::map<QString, QList<quint32>> m_pollOutcomes;
    // By lower-case station name.
    std::map<QString, TPollCounts> m_pollCounts;
    std::atomic<quint64> m_areasGeneration = 0;
    QString m_workingDirectory;
    // The devices the last open gave free names, since the map named them equal but for case.
    QList<TSimRenamed> m_renamedAtOpen;
    // The devices made for default networks in place of a damaged or missing map.
    QSet<quint32> m_madeForDefaults;
    // What is to be told besides the files the store set aside: first those of the last open,
    // which the start tells, then those since, which takeNotices takes.
    QList<TStartNotice> m_told;
    qsizetype m_toldAtOpen = 0;

    std::mutex m_listenersMutex;
    std::map<int, std::function<void()>> m_listeners;
    int m_nextListener = 0;
    // An administrator's.
    std::atomic<quint32> m_accessLevel {5000};
    mutable std::mutex m_unansweredMutex;
    QSet<quint32> m_unanswered;
};

} // namespace commserver
