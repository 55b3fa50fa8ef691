#pragma once
// The collect areas of one simulated datalogger: the named parts of its storage that the server
// collects, each with the settings that say how and where the collected data goes, and which
// records it has collected so far. A table-based logger has one area per table, an array-based
// logger its final-storage areas and "ports_and_flags"; clients add clones of areas and
// input-locations areas, which last only as long as the session that made them. Knows nothing of
// messages or files: the settings are held as the values travel, so that what a client set comes
// back to it unchanged.
#include "stand-ins/commserver/world/SimLogger.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace commserver {

// The session that made a temporary area: the connection and the session's number on it.
struct TSimAreaOwner
{
    quint64 connection = 0;
    quint32 session = 0;
    bool operator==(const TSimAreaOwner &) const = default;
};

// What an area holds: a table of a table-based logger, a final-storage area or the ports and
// flags of an array-based logger, or a list of input locations.
enum class TSimAreaKind { Table, FinalStorage, PortsAndFlags, InputLocations };

// How far a logger's own area has collected, kept across restarts of the server.
struct TSimAreaMark
{
    std::optional<quint32> nextRecord;
    QString collectedFile;
    qint64 collectedLength = -1;
    // The whole file of a poll that replaced the collected file, when it has yet to take that
    // file's place: its records are the ones the mark counts as collected.
    QString replacement;
    // When the table whose records nextRecord counts had its record 0; none when not known.
    std::optional<qint64> tableOrigin;
    // The file a poll under way writes to replace the collected file: a server stopped before
    // the poll ended leaves it behind, and none of its records counts as collected.
    QString unfinished;
    bool operator==(const TSimAreaMark &) const = default;
};

struct TSimCollectArea
{
    QString name;
    qint32 persistence = 0;
    TSimAreaKind kind = TSimAreaKind::Table;
    // The logger table whose records the area collects; empty for input locations.
    QString table;
    // Each setting's value as it travels, by setting id.
    QMap<quint32, QByteArray> settings;
    // None for the logger's own areas.
    std::optional<TSimAreaOwner> owner;
    // The first record not yet collected; none before the first poll and after a reset.
    std::optional<quint32> nextRecord;
    // When the table had its record 0 whose numbers nextRecord (and the marks kept beside it)
    // count: a table that starts again (a program sent or started) numbers its records anew.
    std::optional<qint64> tableOrigin;
    // The output file and its length when the records before nextRecord were written to it: a
    // file found longer holds part of a poll that never ended, which the next poll writes again.
    QString collectedFile;
    qint64 collectedLength = -1;
    // A poll that replaces the area's file writes the file beside it, which takes the file's
    // place only when the poll succeeds; otherwise the records it took count as not collected.
    struct TRewrite
    {
        QString file;
        std::optional<quint32> nextRecordBefore;
        // The poll succeeded and the file is whole, this long: its records count as collected
        // from now on, although the file has yet to take the old one's place.
        qint64 completeLength = -1;
    };
    std::optional<TRewrite> rewrite;
    // What the area had collected before a reset: the file still holds that until a poll after
    // the reset writes it, so that is what the server keeps meanwhile.
    std::optional<TSimAreaMark> beforeReset;
    // How often an input-locations area was given its list: the server defines its table anew
    // each time, even for the same list.
    quint32 listsSet = 0;

    bool boolSetting(quint32 id) const;
    quint32 numberSetting(quint32 id) const;
    QString textSetting(quint32 id) const;
    // Where the server writes what it collects (the extended output name).
    QString outputPath() const { return textSetting(ExtendedOutputName); }
    // Whether that is the file the server names for the area, which is the server's own, unlike
    // a file a client names.
    bool writesOwnFile() const;

    // Setting ids the server itself uses.
    enum : quint32 {
        TablesWritten = 1,
        ScheduleEnabled = 2,
        FsArea = 3,
        FsCollectAllOnFirstPoll = 9,
        FsArraysToCollectOnFirstPoll = 10,
        FsMaxArraysToPoll = 11,
        FsCurrentLoc = 12,
        TableLastRecNo = 13,
        InlocIds = 14,
        DataFileOption = 16,
        DataFileOutputName = 17,
        ExtendedOutputName = 21,
        UseDefaultOutputName = 22,
        TableCollectAllOnFirstPoll = 25,
        TableRecordsToCollectOnFirstPoll = 26,
        TableMaxRecordsToPoll = 27,
        LoggerTableNum = 29,
    };
    // How the data file takes each poll's records (setting 16): each poll's records replace it,
    // are added to it, or (after a reset has the area collect everything again) replace it.
    enum : quint32 { ReplaceFile = 1, AppendNewData = 2, AllData = 3 };
    bool replacesFile() const;
    // The position the area's settings show its client goes back to the table's start.
    void clearPositionSetting();
};

// The records a poll of an area takes: first and how many (possibly none).
struct TSimRecordRange
{
    quint32 first = 0;
    quint32 count = 0;
};

class TSimCollectAreas
{
public:
    // Persistence as the area list carries it: the logger's own areas (1 its data, 2 its
    // support areas) and the temporary ones clients make (3 clones, 4 input locations).
    enum Persistence : qint32 { LoggerArea = 1, SupportArea = 2, CloneArea = 3, InLocsArea = 4 };
    // Outcomes of one setting change, as the set acknowledgement lists them.
    enum SetOutcome : quint32 {
        SettingSet = 1,
        UnknownSetting = 2,
        InvalidValue = 3,
        ReadOnly = 4
    };
    // Outcomes of creating an input-locations area, as its acknowledgement carries them.
    enum InLocsOutcome : quint32 {
        InLocsCreated = 1,
        NoInputLocations = 3,
        BadLocationCount = 4,
        BadLocationId = 5,
        BadAreaName = 6,
    };
    // Outcomes of a clone.
    enum CloneOutcome : quint32 { Cloned = 1, NoSuchSource = 2, BadCloneName = 3 };
    // Outcomes of a delete.
    enum DeleteOutcome : quint32 { Deleted = 1, NoSuchArea = 2, LoggerOwnArea = 3 };

    // A logger keeps no more areas than this, so clients cannot make it grow without bound.
    static constexpr qsizetype MaxAreas = 64;
    static constexpr quint16 MaxInputLocations = 28;

    // The logger's own areas; data files go into dataFolder unless a client names another place.
    TSimCollectAreas(std::shared_ptr<const TSimLogger> logger, const QString &dataFolder);

    const std::shared_ptr<const TSimLogger> &logger() const { return m_logger; }
    // The same logger, as it is now.
    // The areas follow a running logger's tables: a program that defines other tables brings
    // their areas and takes the areas of the tables it no longer has; the others keep their
    // settings and what they collected.
    void setLogger(std::shared_ptr<const TSimLogger> logger);

    const QList<TSimCollectArea> &areas() const { return m_areas; }
    // The area of that name, compared without regard to case.
    TSimCollectArea *find(const QString &name);
    const TSimCollectArea *find(const QString &name) const;
    // The area of that name, else the first area that writes the table of that name.
    TSimCollectArea *findForPoll(const QString &name);

    // Sets one setting of the area; a change of the output name moves the file the area writes.
    SetOutcome set(TSimCollectArea &area, quint32 id, const QByteArray &value);
    InLocsOutcome createInputLocations(
        const QString &name, const QList<TSimInputLocation> &locations, const TSimAreaOwner &owner);
    CloneOutcome clone(const QString &source, const QString &name, const TSimAreaOwner &owner);
    DeleteOutcome remove(const QString &name);
    // The area collects everything the logger holds again, as at its first poll. Until a poll
    // writes, the marks keep what it collected before, which is what its file still holds.
    bool reset(const QString &name);
    // Removes the areas the owner made; their names, none when it made none.
    QStringList removeOwnedBy(const std::function<bool(const TSimAreaOwner &)> &owner);

    // The records a poll of the area takes at the time: those it has not collected yet, the
    // first poll as its settings say, at most as many as one poll may take.
    TSimRecordRange uncollected(const TSimCollectArea &area, qint64 now) const;
    // What is left of records planned for a poll once others were collected meanwhile: two polls
    // of one area planned at once must not both store the same records.
    TSimRecordRange stillUncollected(
        const TSimCollectArea &area, const TSimRecordRange &planned, qint64 now) const;
    // The range was written: its records count as collected.
    static void collected(TSimCollectArea &area, const TSimRecordRange &range);

    // The marks of the logger's own areas that have collected, by area name; and the marks put
    // back on the areas of those names.
    QMap<QString, TSimAreaMark> marks() const;
    void restoreMarks(const QMap<QString, TSimAreaMark> &marks);
    // A reset area that has collected nothing since goes back to what it had collected before
    // the reset, which is what its file still holds.
    static void undoReset(TSimCollectArea &area);

    // The file the server names for an area of the logger, in its data folder, whatever the
    // logger's and the area's names hold (both may come from stored files): one file name, short
    // enough for the file a poll writes beside it.
    static QString ownFile(const QString &dataFolder, const QString &logger, const QString &area);

    // The encoded label list of setting 14.
    static QByteArray inputLocations(const QList<TSimInputLocation> &locations);
    // The locations an input-locations area lists now.
    static QList<TSimInputLocation> inputLocationsOf(const TSimCollectArea &area);

private:
    static void restoreMark(TSimCollectArea &area, const TSimAreaMark &mark);
    // The logger's own areas whose table started again since they counted its records collect
    // from the new table's first record on, whatever they had collected of the one before.
    void followTableStarts();
    // The logger's own areas as its tables make them, with their first settings.
    QList<TSimCollectArea> ownAreas() const;
    TSimCollectArea made(const QString &name, qint32 persistence, TSimAreaKind kind,
        const QString &table, qint32 tableNumber) const;
    bool nameFree(const QString &name) const;
    QString defaultPath(const QString &areaName) const;

    std::shared_ptr<const TSimLogger> m_logger;
    QString m_dataFolder;
    QList<TSimCollectArea> m_areas;
};

} // namespace commserver
