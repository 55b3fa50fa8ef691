#include "stand-ins/commserver/datafiles/AreaPolls.h"

#include "stand-ins/commserver/ServerState.h"
#include "stand-ins/commserver/datafiles/AreaDataFile.h"

#include <QFile>
#include <QFileInfo>

namespace commserver {

namespace {

// What stands in the way of reaching the station; Collected when nothing does.
AreaPolls::Outcome reachable(TServerState &state, const QString &station)
{
    TSimFailure failure = TSimFailure::None;
    state.station(station, [&](TSimStation &s, const TSimDevice &) {
        failure = s.failure;
        return false;
    });
    switch (failure) {
    case TSimFailure::Unreachable:
        return AreaPolls::CommunicationFailed;
    case TSimFailure::Busy:
        return AreaPolls::LoggerBusy;
    case TSimFailure::CommunicationDisabled:
        return AreaPolls::CommunicationDisabled;
    default:
        return AreaPolls::Collected;
    }
}

// What the area's file holds once its collected records are in it; what it held before a reset
// no longer counts.
void markCollected(TSimCollectArea &area)
{
    area.collectedFile = area.outputPath();
    area.collectedLength = QFileInfo(area.collectedFile).size();
    area.beforeReset.reset();
}

// A file longer than when its collected records were in it holds part of a poll that never
// ended (the server stopped midway): that part goes, and its records, which never counted as
// collected, are written again whole.
bool cutUnfinishedPoll(const TSimCollectArea &area, QString &error)
{
    if (!area.nextRecord || area.collectedLength < 0 || area.collectedFile != area.outputPath())
        return true;
    QFile file(area.collectedFile);
    if (file.size() <= area.collectedLength || file.resize(area.collectedLength))
        return true;
    error = file.errorString();
    return false;
}

AreaPolls::TAreaRecords pendingOf(
    const TSimCollectAreas &areas, const TSimCollectArea &area, qint64 now)
{
    const TSimRecordRange range = areas.uncollected(area, now);
    quint32 values = 0;
    if (const TSimTable *table = areas.logger()->table(area.table))
        for (const TSimField &field : table->fields)
            values += quint32(field.elementCount());
    return {area.name, area.table, range.first, range.count, values, true};
}

AreaPolls::TAreaPoll poll(
    TServerState &state, const QString &station, const AreaPolls::TAreaRecords &records)
{
    AreaPolls::TAreaPoll done {AreaPolls::Collected, records.area, 0, 0};
    done.valuesExpected = records.count * records.valuesPerRecord;
    done.outcome = AreaPolls::store(state, station, records);
    if (!AreaPolls::endRewrites(
            state, station, {records.area}, done.outcome == AreaPolls::Collected))
        done.outcome = AreaPolls::FileFailure;
    if (done.outcome == AreaPolls::Collected)
        done.valuesStored = done.valuesExpected;
    return done;
}

} // namespace

std::optional<AreaPolls::TAreaRecords> AreaPolls::pending(
    TServerState &state, const QString &station, const QString &name)
{
    std::optional<TAreaRecords> records;
    state.collectAreas(station, [&](TSimCollectAreas &areas) {
        if (const TSimCollectArea *area = areas.findForPoll(name))
            records = pendingOf(areas, *area, state.clock().now());
        return false;
    });
    return records;
}

QList<AreaPolls::TAreaRecords> AreaPolls::pendingForStation(
    TServerState &state, const QString &station)
{
    QList<TAreaRecords> records;
    state.collectAreas(station, [&](TSimCollectAreas &areas) {
        for (const TSimCollectArea &area : areas.areas())
            if (area.boolSetting(TSimCollectArea::ScheduleEnabled))
                records.append(pendingOf(areas, area, state.clock().now()));
        return false;
    });
    return records;
}

AreaPolls::Outcome AreaPolls::store(
    TServerState &state, const QString &station, const TAreaRecords &records)
{
    // The records another poll stored meanwhile are not written again.
    const auto toWrite = [&](const TSimCollectAreas &areas, const TSimCollectArea &area) {
        return areas.stillUncollected(area, {records.first, records.count}, state.clock().now());
    };
    // A poll that replaces the area's file is stored as under way, with the file it writes,
    // before it writes a byte: a server stopped before the poll ends removes that file at its
    // next start, wherever it stands.
    if (records.startsPoll)
        state.collectAreas(station, [&](TSimCollectAreas &areas) {
            TSimCollectArea *area = areas.find(records.area);
            if (!area || (toWrite(areas, *area).count == 0 && records.count > 0))
                return false;
            const bool wasUnderWay = area->rewrite.has_value();
            area->rewrite.reset();
            // Left by a poll that stopped midway before its records counted: nothing takes it.
            QFile::remove(AreaDataFile::rewriteFile(area->outputPath()));
            if (area->replacesFile())
                area->rewrite = TSimCollectArea::TRewrite {
                    AreaDataFile::rewriteFile(area->outputPath()), area->nextRecord};
            return wasUnderWay || area->rewrite.has_value();
        });
    Outcome outcome = NoSuchArea;
    state.collectAreas(station, [&](TSimCollectAreas &areas) {
        TSimCollectArea *area = areas.find(records.area);
        if (!area)
            return false;
        const TSimRecordRange range = toWrite(areas, *area);
        outcome = Collected;
        if (range.count == 0 && records.count > 0)
            return false;
        const QString path = area->rewrite ? area->rewrite->file : area->outputPath();
        QString error;
        if ((!area->rewrite && !cutUnfinishedPoll(*area, error))
            || !AreaDataFile::write(*areas.logger(), *area, range, path,
                records.startsPoll && area->rewrite.has_value(), error)) {
            qWarning("commserver: cannot write %s: %s", qPrintable(path), qPrintable(error));
            outcome = FileFailure;
            return false;
        }
        TSimCollectAreas::collected(*area, range);
        if (!area->rewrite)
            markCollected(*area);
        return true;
    });
    return outcome;
}

bool AreaPolls::endRewrites(
    TServerState &state, const QString &station, const QStringList &names, bool succeeded)
{
    // The records of a whole rewrite are stored as collected, with its file, before the file
    // takes the old one's place: stored after, a server stopped in between would collect them
    // again into the file that holds them; stored before, its next start finishes the move.
    if (succeeded)
        state.collectAreas(station, [&](TSimCollectAreas &areas) {
            bool changed = false;
            for (const QString &name : names) {
                TSimCollectArea *area = areas.find(name);
                if (area && area->rewrite && QFileInfo::exists(area->rewrite->file)) {
                    area->rewrite->completeLength = QFileInfo(area->rewrite->file).size();
                    changed = true;
                }
            }
            return changed;
        });
    bool replaced = true;
    state.collectAreas(station, [&](TSimCollectAreas &areas) {
        bool changed = false;
        for (const QString &name : names) {
            TSimCollectArea *area = areas.find(name);
            if (!area)
                continue;
            if (area->rewrite) {
                const TSimCollectArea::TRewrite rewrite = *area->rewrite;
                area->rewrite.reset();
                changed = true;
                QString error;
                if (succeeded && AreaDataFile::replace(area->outputPath(), rewrite.file, error)) {
                    markCollected(*area);
                    continue;
                }
                if (succeeded) {
                    qWarning("commserver: cannot replace %s: %s", qPrintable(area->outputPath()),
                        qPrintable(error));
                    replaced = false;
                }
                QFile::remove(rewrite.file);
                area->nextRecord = rewrite.nextRecordBefore;
            }
            // A collection of everything again that did not get written leaves the area where
            // its last good collection left it: the next one that adds new data adds just that.
            if (!succeeded || !replaced) {
                const std::optional<quint32> before = area->nextRecord;
                TSimCollectAreas::undoReset(*area);
                changed = changed || area->nextRecord != before;
            }
        }
        return changed;
    });
    return replaced;
}

AreaPolls::TAreaPoll AreaPolls::pollArea(
    TServerState &state, const QString &station, const QString &name)
{
    const std::optional<TAreaRecords> records = pending(state, station, name);
    if (!records)
        return {};
    const Outcome blocked = reachable(state, station);
    if (blocked != Collected)
        return {blocked, records->area, 0, 0};
    return poll(state, station, *records);
}

QList<AreaPolls::TAreaPoll> AreaPolls::pollStation(TServerState &state, const QString &station)
{
    QList<TAreaPoll> polls;
    const Outcome blocked = reachable(state, station);
    for (const TAreaRecords &records : pendingForStation(state, station))
        polls.append(blocked == Collected ? poll(state, station, records)
                                          : TAreaPoll {blocked, records.area, 0, 0});
    return polls;
}

} // namespace commserver
