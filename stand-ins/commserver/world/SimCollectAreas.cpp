/*
 * Keeps a list of areas in step with a logger's tables and works out, from encoded settings and a
 * next-record counter, which records a poll takes. A poll is planned by uncollected(), trimmed by
 * stillUncollected() if other records were stored in between, and booked by collected(), which
 * moves nextRecord on. set() checks a client's bytes against the format table before storing them
 * and works out the output path again when its name changes. marks() and restoreMarks() carry the
 * progress over a restart, while reset() parks it in beforeReset and undoReset() brings it back.
 * The areas are built from m_logger and m_dataFolder, so both must be in place first.
 */
#include "stand-ins/commserver/world/SimCollectAreas.h"

#include "messaging/wire/VmrStream.h"
#include "platform/StationFileStem.h"
#include "stand-ins/commserver/world/SimValues.h"

#include <QDir>

#include <algorithm>

namespace commserver {

namespace {

using A = TSimCollectArea;

// How a setting's bytes are laid out. This picks the check in valid() and the first value in
// made().
enum class Kind { Bool, Number, Ascii, Tables, Labels };

struct Format
{
    Kind kind;
    // Refuses changes through set() only; the class itself still writes such settings, as
    // collected() does with the last record number.
    bool readOnly = false;
};

// Every setting an area can have; which ones an area has follows from its kind.
const QMap<quint32, Format> &formats()
{
    static const QMap<quint32, Format> table = {
        {A::TablesWritten, {Kind::Tables, true}},
        {A::ScheduleEnabled, {Kind::Bool}},
        {A::FsArea, {Kind::Number, true}},
        {6, {Kind::Number}},
        {8, {Kind::Number}},
        {A::FsCollectAllOnFirstPoll, {Kind::Bool}},
        {A::FsArraysToCollectOnFirstPoll, {Kind::Number}},
        {A::FsMaxArraysToPoll, {Kind::Number}},
        {A::FsCurrentLoc, {Kind::Number, true}},
        {A::TableLastRecNo, {Kind::Number, true}},
        {A::InlocIds, {Kind::Labels}},
        {15, {Kind::Bool}},
        {A::DataFileOption, {Kind::Number}},
        {A::DataFileOutputName, {Kind::Ascii}},
        {18, {Kind::Number}},
        {19, {Kind::Number}},
        {20, {Kind::Number}},
        {A::ExtendedOutputName, {Kind::Ascii, true}},
        {A::UseDefaultOutputName, {Kind::Bool}},
        {23, {Kind::Number}},
        {24, {Kind::Number}},
        {A::TableCollectAllOnFirstPoll, {Kind::Bool}},
        {A::TableRecordsToCollectOnFirstPoll, {Kind::Number}},
        {A::TableMaxRecordsToPoll, {Kind::Number}},
        {28, {Kind::Number}},
        {A::LoggerTableNum, {Kind::Number, true}},
        {30, {Kind::Number}},
    };
    return table;
}

using SimValues::ascii;
using SimValues::boolean;
using SimValues::encode;

QByteArray number(quint32 value)
{
    return SimValues::uint4(value);
}

// The labels of an encoded list; none when the bytes are not one.
std::optional<QList<TSimInputLocation>> readLabels(const QByteArray &value)
{
    TVmrStream s(value);
    QList<TSimInputLocation> locations;
    const qint32 count = s.readInt4();
    // The overrun test ends the loop as soon as the bytes run out, so a count far larger than the
    // data does not append that many empty locations.
    for (qint32 i = 0; i < count && !s.overrun(); ++i) {
        TSimInputLocation location;
        location.id = s.readUint2();
        location.label = s.readUnicodeString();
        locations.append(location);
    }
    // Bytes left over after the last label also make the value something other than a list.
    if (!s.allRead())
        return std::nullopt;
    return locations;
}

// Ids run from 1 to MaxInputLocations, so 0 and 29 both fail. An empty list passes, and the same
// id listed twice is not looked for.
bool locationsValid(const QList<TSimInputLocation> &locations)
{
    for (const TSimInputLocation &location : locations)
        if (location.id == 0 || location.id > TSimCollectAreas::MaxInputLocations)
            return false;
    return true;
}

// Whether the value reads exactly as its kind and holds what the server can use.
bool valid(quint32 id, Kind kind, const QByteArray &value)
{
    TVmrStream s(value);
    switch (kind) {
    case Kind::Bool:
        s.readByte();
        break;
    case Kind::Number: {
        const quint32 n = s.readUInt4();
        // The data file option is the one number with a range: 1, 2 and 3 pass, 0 and 4 do not.
        if (id == A::DataFileOption && (n < A::ReplaceFile || n > A::AllData))
            return false;
        break;
    }
    case Kind::Ascii: {
        const QString text = s.readAsciiString();
        // The text can become part of a file path, so control characters are refused. An empty
        // text passes, and set() takes an empty output name as a wish for the default one.
        for (QChar c : text)
            if (c.unicode() < 32)
                return false;
        break;
    }
    case Kind::Tables:
        // The list of written tables comes from made() alone. Its format is read-only, so set()
        // answers ReadOnly before it would get here.
        return false;
    case Kind::Labels: {
        // The labels are read through a stream of their own and s stays at its start, so this case
        // returns its result itself instead of reaching the allRead() below.
        const std::optional<QList<TSimInputLocation>> locations = readLabels(value);
        return locations && locations->size() <= TSimCollectAreas::MaxInputLocations
            && locationsValid(*locations);
    }
    }
    return s.allRead();
}

// The ids given here decide which settings an area has, and set() calls an id outside them
// unknown. An id added here needs an entry in formats() too: the lookup of a missing key in a
// const QMap yields a default Format, which would pass for a writable Bool.
QList<quint32> idsOf(TSimAreaKind kind)
{
    const QList<quint32> common = {A::ScheduleEnabled, 15, A::DataFileOption, A::DataFileOutputName,
        18, A::ExtendedOutputName, A::UseDefaultOutputName};
    switch (kind) {
    case TSimAreaKind::Table:
        return common
            + QList<quint32> {A::TablesWritten, A::TableLastRecNo, 19, 20, 24,
                A::TableCollectAllOnFirstPoll, A::TableRecordsToCollectOnFirstPoll,
                A::TableMaxRecordsToPoll, 28, A::LoggerTableNum, 30};
    case TSimAreaKind::FinalStorage:
        return common
            + QList<quint32> {A::FsArea, 6, 8, A::FsCollectAllOnFirstPoll,
                A::FsArraysToCollectOnFirstPoll, A::FsMaxArraysToPoll, A::FsCurrentLoc, 23};
    case TSimAreaKind::PortsAndFlags:
        return common;
    case TSimAreaKind::InputLocations:
        return common + QList<quint32> {A::InlocIds, 23};
    }
    return common;
}

} // namespace

bool TSimCollectArea::boolSetting(quint32 id) const
{
    TVmrStream s(settings.value(id));
    return s.readBool();
}

quint32 TSimCollectArea::numberSetting(quint32 id) const
{
    TVmrStream s(settings.value(id));
    return s.readUInt4();
}

// Of the three options only AppendNewData keeps what the file already holds.
bool TSimCollectArea::replacesFile() const
{
    const quint32 option = numberSetting(DataFileOption);
    return option == ReplaceFile || option == AllData;
}

void TSimCollectArea::clearPositionSetting()
{
    settings[kind == TSimAreaKind::FinalStorage ? A::FsCurrentLoc : A::TableLastRecNo] = number(0);
}

bool TSimCollectArea::writesOwnFile() const
{
    // As the output name is chosen when either setting changes.
    return boolSetting(UseDefaultOutputName) || textSetting(DataFileOutputName).isEmpty();
}

QString TSimCollectArea::textSetting(quint32 id) const
{
    TVmrStream s(settings.value(id));
    return s.readAsciiString();
}

TSimCollectAreas::TSimCollectAreas(
    std::shared_ptr<const TSimLogger> logger, const QString &dataFolder)
    : m_logger(std::move(logger))
    , m_dataFolder(dataFolder)
{
    // Has to follow the two members above, since the areas' default paths are made from the
    // logger's name and the data folder.
    m_areas = ownAreas();
}

QList<TSimCollectArea> TSimCollectAreas::ownAreas() const
{
    QList<TSimCollectArea> areas;
    const QList<TSimTable> &tables = m_logger->tables();
    const bool arrayBased = TTessaroDevice::IsArrayBased(m_logger->type());
    for (qsizetype i = 0; i < tables.size(); ++i) {
        const QString &table = tables[i].name;
        // The table of input locations gets no area of its own; clients ask for those through
        // createInputLocations().
        if (m_logger->isInputLocationTable(table))
            continue;
        if (!arrayBased)
            areas.append(made(table, LoggerArea, TSimAreaKind::Table, table, qint32(i + 1)));
        else if (table.startsWith(QStringLiteral("final_storage_")))
            areas.append(made(table, LoggerArea, TSimAreaKind::FinalStorage, table, qint32(i + 1)));
        else
            areas.append(made(table, SupportArea, TSimAreaKind::PortsAndFlags, table, 0));
    }
    return areas;
}

void TSimCollectAreas::setLogger(std::shared_ptr<const TSimLogger> logger)
{
    // Stored before the check below, so that later calls see the stopped logger although the areas
    // stay as they were.
    m_logger = std::move(logger);
    // A logger that runs no program has no tables for now, and its areas wait for them.
    if (!m_logger->running())
        return;
    const QList<TSimCollectArea> own = ownAreas();
    // Areas that clients made are left out of the clean-up, even when the table they collect is
    // gone.
    const auto isOwn = [](const TSimCollectArea &area) {
        return !area.owner && area.kind != TSimAreaKind::InputLocations;
    };
    m_areas.removeIf([&](const TSimCollectArea &area) {
        return isOwn(area)
            && !std::any_of(own.begin(), own.end(), [&](const TSimCollectArea &made) {
                   return made.name.compare(area.name, Qt::CaseInsensitive) == 0;
               });
    });
    // An area that is already there keeps its settings and progress; only missing names are added.
    // A name that a client's area holds counts as taken too, which keeps names unique within the
    // list.
    for (const TSimCollectArea &made : own)
        if (!find(made.name))
            m_areas.append(made);
    // Runs last so that areas just added also get their table's start time to compare with later.
    followTableStarts();
}

void TSimCollectAreas::followTableStarts()
{
    for (TSimCollectArea &area : m_areas) {
        // Clones and input-locations areas have an owner and are passed over, as are areas whose
        // table the logger does not have now.
        const TSimTable *table = area.owner ? nullptr : m_logger->table(area.table);
        if (!table)
            continue;
        // With no start time known there is nothing to compare, so the first pass only notes the
        // time below.
        if (area.tableOrigin && *area.tableOrigin != table->firstRecordTime) {
            // Every record the new table holds is new, and none of the old table's is in it:
            // the area goes on from record 0, its file as it was.
            if (area.nextRecord)
                collected(area, {0, 0});
            // The progress kept aside counts records of the old table as well. Left alone,
            // undoReset() or a failed rewrite would bring back a number that means nothing in the
            // new table.
            if (area.beforeReset && area.beforeReset->nextRecord)
                area.beforeReset->nextRecord = 0;
            if (area.rewrite && area.rewrite->nextRecordBefore)
                area.rewrite->nextRecordBefore = 0;
            // collected() returns before it touches the position setting when the count is 0, so
            // the setting is put back here.
            area.clearPositionSetting();
        }
        // Noted in both places, so that a mark taken from beforeReset carries the same start time
        // as the number it holds.
        area.tableOrigin = table->firstRecordTime;
        if (area.beforeReset)
            area.beforeReset->tableOrigin = area.tableOrigin;
    }
}

TSimCollectArea TSimCollectAreas::made(const QString &name, qint32 persistence, TSimAreaKind kind,
    const QString &table, qint32 tableNumber) const
{
    TSimCollectArea area;
    area.name = name;
    area.persistence = persistence;
    area.kind = kind;
    area.table = table;
    // Gives every id of the kind a value that decodes, so set() can tell by the key alone whether
    // the area has it. Table and label lists get a plain 0 here, which the switch below replaces.
    for (quint32 id : idsOf(kind))
        area.settings[id] = formats()[id].kind == Kind::Bool ? boolean(false)
            : formats()[id].kind == Kind::Ascii              ? ascii(QString())
                                                             : number(0);
    // Only areas of the logger's own data start with their schedule on; support areas and input
    // locations start with it off.
    const bool collected = persistence == LoggerArea;
    area.settings[A::ScheduleEnabled] = boolean(collected);
    area.settings[A::DataFileOption] = number(A::AppendNewData);
    area.settings[A::UseDefaultOutputName] = boolean(true);
    // Must agree with the default-name flag set just above, as set() works this path out again
    // only when the name or the flag changes.
    area.settings[A::ExtendedOutputName] = ascii(defaultPath(name));
    switch (kind) {
    case TSimAreaKind::Table:
        // A list with one entry: the count 1, then the table's name.
        area.settings[A::TablesWritten] = encode([&](TVmrStream &s) {
            s.appendInt4(1);
            s.appendUnicodeString(table);
        });
        area.settings[19] = number(1);
        area.settings[20] = number(3);
        area.settings[24] = number(1);
        area.settings[A::TableCollectAllOnFirstPoll] = boolean(true);
        area.settings[28] = number(1);
        area.settings[A::LoggerTableNum] = number(quint32(tableNumber));
        break;
    case TSimAreaKind::FinalStorage:
        area.settings[A::FsArea] = number(quint32(tableNumber));
        area.settings[6] = number(1);
        area.settings[8] = number(1);
        area.settings[A::FsCollectAllOnFirstPoll] = boolean(true);
        break;
    case TSimAreaKind::InputLocations:
        area.settings[A::InlocIds] = inputLocations({});
        break;
    case TSimAreaKind::PortsAndFlags:
        break;
    }
    return area;
}

QString TSimCollectAreas::defaultPath(const QString &areaName) const
{
    return ownFile(m_dataFolder, m_logger->name(), areaName);
}

QString TSimCollectAreas::ownFile(
    const QString &dataFolder, const QString &logger, const QString &area)
{
    return QDir(dataFolder)
        .filePath(stationFileStem(logger) + QLatin1Char('_') + areaFileStem(area)
            + QStringLiteral(".dat"));
}

// Writes the count, then an id and a label for each location. readLabels() reads in the same order
// and widths, so the two have to change together.
QByteArray TSimCollectAreas::inputLocations(const QList<TSimInputLocation> &locations)
{
    return encode([&](TVmrStream &s) {
        s.appendInt4(qint32(locations.size()));
        for (const TSimInputLocation &location : locations) {
            s.appendUint2(location.id);
            s.appendUnicodeString(location.label);
        }
    });
}

// The pointer leads into m_areas and holds only until the list next grows, shrinks or is replaced.
TSimCollectArea *TSimCollectAreas::find(const QString &name)
{
    for (TSimCollectArea &area : m_areas)
        if (area.name.compare(name, Qt::CaseInsensitive) == 0)
            return &area;
    return nullptr;
}

const TSimCollectArea *TSimCollectAreas::find(const QString &name) const
{
    return const_cast<TSimCollectAreas *>(this)->find(name);
}

// An area's own name wins over a table's name. The second search looks at table areas only, so a
// final-storage area is found by its own name alone.
TSimCollectArea *TSimCollectAreas::findForPoll(const QString &name)
{
    if (TSimCollectArea *area = find(name))
        return area;
    for (TSimCollectArea &area : m_areas)
        if (area.kind == TSimAreaKind::Table && area.table.compare(name, Qt::CaseInsensitive) == 0)
            return &area;
    return nullptr;
}

// Names end up in file names, hence the forbidden characters. A name of 64 UTF-16 units passes and
// one of 65 does not; a name that differs from an existing one only in case is taken.
bool TSimCollectAreas::nameFree(const QString &name) const
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    if (name.trimmed().isEmpty() || name.size() > 64 || find(name))
        return false;
    for (QChar c : name)
        if (forbidden.contains(c) || c.unicode() < 32)
            return false;
    // Refuses half of a surrogate pair, which could not be encoded faithfully later.
    return name.isValidUtf16();
}

TSimCollectAreas::SetOutcome TSimCollectAreas::set(
    TSimCollectArea &area, quint32 id, const QByteArray &value)
{
    // Comes before the format lookup, which would otherwise invent a format for an unknown id.
    if (!area.settings.contains(id))
        return UnknownSetting;
    const Format format = formats()[id];
    if (format.readOnly)
        return ReadOnly;
    if (!valid(id, format.kind, value))
        return InvalidValue;
    area.settings[id] = value;
    if (id == A::InlocIds)
        ++area.listsSet;
    // The name and the flag steer each other. Setting the name to "a.dat" turns the flag off and
    // puts the path in the data folder; setting the flag then moves the path back to the default
    // but keeps the name, so clearing the flag returns to "a.dat". Clearing the flag while the
    // name is empty still gives the default path.
    if (id == A::DataFileOutputName || id == A::UseDefaultOutputName) {
        const QString name = area.textSetting(A::DataFileOutputName);
        const bool useDefault
            = id == A::UseDefaultOutputName ? area.boolSetting(id) : name.isEmpty();
        area.settings[A::UseDefaultOutputName] = boolean(useDefault);
        const QString path = useDefault || name.isEmpty()
            ? defaultPath(area.name)
            : QDir::cleanPath(QDir(m_dataFolder).absoluteFilePath(name));
        area.settings[A::ExtendedOutputName] = ascii(path);
    }
    return SettingSet;
}

QList<TSimInputLocation> TSimCollectAreas::inputLocationsOf(const TSimCollectArea &area)
{
    // An area of another kind has no such setting and gives an empty list.
    return readLabels(area.settings.value(A::InlocIds)).value_or(QList<TSimInputLocation> {});
}

// The checks run from logger to name to list, and the first that fails decides the answer. A full
// list of areas is reported as a bad name too. Nothing is added unless they all pass.
TSimCollectAreas::InLocsOutcome TSimCollectAreas::createInputLocations(
    const QString &name, const QList<TSimInputLocation> &locations, const TSimAreaOwner &owner)
{
    if (!TTessaroDevice::IsArrayBased(m_logger->type()))
        return NoInputLocations;
    if (!nameFree(name) || m_areas.size() >= MaxAreas)
        return BadAreaName;
    if (locations.size() > MaxInputLocations)
        return BadLocationCount;
    if (!locationsValid(locations))
        return BadLocationId;
    TSimCollectArea area = made(name, InLocsArea, TSimAreaKind::InputLocations, {}, 0);
    area.settings[A::InlocIds] = inputLocations(locations);
    area.owner = owner;
    m_areas.append(area);
    return InLocsCreated;
}

TSimCollectAreas::CloneOutcome TSimCollectAreas::clone(
    const QString &source, const QString &name, const TSimAreaOwner &owner)
{
    const TSimCollectArea *original = find(source);
    if (!original)
        return NoSuchSource;
    if (!nameFree(name) || m_areas.size() >= MaxAreas)
        return BadCloneName;
    // A copy by value, because the append at the end may move the list's storage and leave the
    // pointer to the source dangling.
    TSimCollectArea copy = *original;
    copy.name = name;
    copy.persistence = CloneArea;
    copy.owner = owner;
    // Without a next record the clone counts as never polled, which is what makes the first-poll
    // settings below take effect.
    copy.nextRecord.reset();
    copy.collectedFile.clear();
    copy.collectedLength = -1;
    copy.beforeReset.reset();
    // A clone watches what is new: its first poll takes the newest record only.
    if (copy.kind == TSimAreaKind::Table) {
        copy.settings[A::TableCollectAllOnFirstPoll] = boolean(false);
        copy.settings[A::TableRecordsToCollectOnFirstPoll] = number(1);
        copy.settings[A::TableLastRecNo] = number(0);
    } else if (copy.kind == TSimAreaKind::FinalStorage) {
        copy.settings[A::FsCollectAllOnFirstPoll] = boolean(false);
        copy.settings[A::FsArraysToCollectOnFirstPoll] = number(1);
    }
    copy.settings[A::ScheduleEnabled] = boolean(false);
    // The source's output name is dropped and the path made from the new name, so that the clone
    // does not write into the source's file.
    copy.settings[A::DataFileOutputName] = ascii(QString());
    copy.settings[A::UseDefaultOutputName] = boolean(true);
    copy.settings[A::ExtendedOutputName] = ascii(defaultPath(name));
    m_areas.append(copy);
    return Cloned;
}

TSimCollectAreas::DeleteOutcome TSimCollectAreas::remove(const QString &name)
{
    for (qsizetype i = 0; i < m_areas.size(); ++i) {
        if (m_areas[i].name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (!m_areas[i].owner)
            return LoggerOwnArea;
        m_areas.removeAt(i);
        return Deleted;
    }
    return NoSuchArea;
}

bool TSimCollectAreas::reset(const QString &name)
{
    TSimCollectArea *area = find(name);
    if (!area)
        return false;
    // The first mark kept is the one that stays. With nextRecord at 120, a reset parks 120 and
    // clears the counter; a second reset before the next poll finds no counter and leaves the
    // parked 120 alone. The values are given in the order TSimAreaMark declares its fields.
    if (!area->beforeReset && area->nextRecord)
        area->beforeReset = TSimAreaMark {area->nextRecord, area->collectedFile,
            area->collectedLength, {}, area->tableOrigin, {}};
    area->nextRecord.reset();
    area->collectedFile.clear();
    area->collectedLength = -1;
    area->clearPositionSetting();
    return true;
}

QStringList TSimCollectAreas::removeOwnedBy(const std::function<bool(const TSimAreaOwner &)> &owner)
{
    QStringList removed;
    // Goes from the end so that a removal does not shift areas yet to be looked at; prepending
    // gives the names in list order all the same.
    for (qsizetype i = m_areas.size() - 1; i >= 0; --i)
        if (m_areas[i].owner && owner(*m_areas[i].owner)) {
            removed.prepend(m_areas[i].name);
            m_areas.removeAt(i);
        }
    return removed;
}

TSimRecordRange TSimCollectAreas::uncollected(const TSimCollectArea &area, qint64 now) const
{
    const TSimTable *table = m_logger->table(area.table);
    const std::optional<quint32> newest
        = table ? m_logger->newestRecord(*table, now) : std::nullopt;
    // No table or no records yet: an empty range that stays at the area's current position.
    if (!newest)
        return {area.nextRecord.value_or(0), 0};
    const quint32 oldest = TSimLogger::oldestRecord(*table, *newest);
    const bool finalStorage = area.kind == TSimAreaKind::FinalStorage;
    quint32 first = oldest;
    if (area.nextRecord) {
        // Past the newest record, the table has started again (a table reset): all it holds
        // is new.
        first = *area.nextRecord > *newest + 1 ? oldest : qMax(*area.nextRecord, oldest);
    } else if (!area.boolSetting(
                   finalStorage ? A::FsCollectAllOnFirstPoll : A::TableCollectAllOnFirstPoll)
        && area.kind != TSimAreaKind::PortsAndFlags) {
        // With records 50 to 99 held, a wish for 10 starts at 100 - 10 = 90. A wish for 200 is cut
        // to the 50 there are and starts at 50. A wish for 0 starts at 100, past the newest, and
        // so takes nothing.
        const quint32 wanted = area.numberSetting(
            finalStorage ? A::FsArraysToCollectOnFirstPoll : A::TableRecordsToCollectOnFirstPoll);
        first = *newest + 1 - qMin(wanted, *newest - oldest + 1);
    }
    // Has to come before the subtraction below, which would wrap around in unsigned arithmetic.
    if (first > *newest)
        return {first, 0};
    quint32 count = *newest - first + 1;
    const quint32 most
        = area.numberSetting(finalStorage ? A::FsMaxArraysToPoll : A::TableMaxRecordsToPoll);
    // A limit of 0 means no limit. With 90 to 99 waiting and a limit of 4 the poll takes 90 to 93,
    // and the rest wait for the next one.
    if (most > 0)
        count = qMin(count, most);
    return {first, count};
}

TSimRecordRange TSimCollectAreas::stillUncollected(
    const TSimCollectArea &area, const TSimRecordRange &planned, qint64 now) const
{
    // Nothing in the plan has been stored since, so it stands as it is.
    if (!area.nextRecord || *area.nextRecord <= planned.first)
        return planned;
    const TSimTable *table = m_logger->table(area.table);
    const std::optional<quint32> newest
        = table ? m_logger->newestRecord(*table, now) : std::nullopt;
    // Past the newest record the table has started again, and the plan holds its new records.
    if (newest && *area.nextRecord > *newest + 1)
        return planned;
    const quint32 end = planned.first + planned.count;
    // A plan of 20 records from 10 ends before 30. If the next record is now 15, records 15 to 29
    // remain; if it is 40, the start is held at 30 and the count is 0 instead of wrapping around.
    const quint32 first = qMin(*area.nextRecord, end);
    return {first, end - first};
}

void TSimCollectAreas::collected(TSimCollectArea &area, const TSimRecordRange &range)
{
    // Also done for an empty range, so an area polled while there was nothing to take no longer
    // counts as never polled. A range of 10 from 90 gives 100 here and 99 as the position setting
    // below.
    area.nextRecord = range.first + range.count;
    if (range.count == 0)
        return;
    const quint32 last = range.first + range.count - 1;
    if (area.kind == TSimAreaKind::FinalStorage)
        area.settings[A::FsCurrentLoc] = number(last);
    else if (area.kind == TSimAreaKind::Table)
        area.settings[A::TableLastRecNo] = number(last);
}

QMap<QString, TSimAreaMark> TSimCollectAreas::marks() const
{
    QMap<QString, TSimAreaMark> marks;
    for (const TSimCollectArea &area : m_areas) {
        if (area.owner)
            continue;
        // What a rewrite under way took counts only once its file is whole, and then with that
        // file, so that a server stopped before the file took the old one's place puts it
        // there at its next start instead of collecting its records again.
        if (area.rewrite && area.rewrite->completeLength >= 0) {
            marks.insert(area.name,
                {area.nextRecord, area.outputPath(), area.rewrite->completeLength,
                    area.rewrite->file, area.tableOrigin, {}});
            continue;
        }
        // While a rewrite is unfinished, the counter from before it goes with the old file, so a
        // restart at this point collects the rewritten records again.
        const std::optional<quint32> next
            = area.rewrite ? area.rewrite->nextRecordBefore : area.nextRecord;
        std::optional<TSimAreaMark> mark;
        if (next)
            mark = TSimAreaMark {
                next, area.collectedFile, area.collectedLength, {}, area.tableOrigin, {}};
        else if (area.beforeReset)
            mark = area.beforeReset;
        // Entered even for an area that had collected nothing, so that the name of the
        // half-written file is not lost.
        if (area.rewrite) {
            mark = mark.value_or(TSimAreaMark {});
            mark->unfinished = area.rewrite->file;
        }
        if (mark)
            marks.insert(area.name, *mark);
    }
    return marks;
}

void TSimCollectAreas::restoreMarks(const QMap<QString, TSimAreaMark> &marks)
{
    for (TSimCollectArea &area : m_areas) {
        // Matches the name exactly, case included, unlike find(). A mark whose name no longer fits
        // an area is passed over.
        const auto mark = marks.constFind(area.name);
        if (!area.owner && mark != marks.cend())
            restoreMark(area, *mark);
    }
}

void TSimCollectAreas::undoReset(TSimCollectArea &area)
{
    // Once a poll has counted records after the reset, the old progress no longer applies and
    // stays unused.
    if (area.nextRecord || !area.beforeReset)
        return;
    // Copied out first, since clearing beforeReset destroys the mark it holds.
    const TSimAreaMark before = *area.beforeReset;
    area.beforeReset.reset();
    restoreMark(area, before);
}

void TSimCollectAreas::restoreMark(TSimCollectArea &area, const TSimAreaMark &mark)
{
    // The settings that tell the last record collected follow the mark.
    if (mark.nextRecord && *mark.nextRecord > 0)
        collected(area, {*mark.nextRecord - 1, 1});
    // Set again for the marks skipped above: one of 0 or one without a number must still reach the
    // area.
    area.nextRecord = mark.nextRecord;
    area.collectedFile = mark.collectedFile;
    area.collectedLength = mark.collectedLength;
    // A mark without a start time does not wipe out one the area already knows.
    if (mark.tableOrigin)
        area.tableOrigin = mark.tableOrigin;
}

} // namespace commserver
