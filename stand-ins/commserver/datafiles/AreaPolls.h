#pragma once
// What a poll of collect areas does: the records an area has not collected yet go to its output
// file (AreaDataFile), and once written they count as collected. A poll handler that collects a
// step at a time asks what is pending and stores each step's records; pollArea and pollStation do
// both at once.
#include "stand-ins/commserver/world/SimPoll.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace commserver {

class TServerState;

namespace AreaPolls {

// Outcomes as the poll acknowledgements carry them.
enum Outcome : quint32 {
    Collected = 1,
    NoSuchArea = 3,
    CommunicationDisabled = 5,
    CommunicationFailed = 6,
    LoggerBusy = 10,
    FileFailure = 11,
};

// Records of an area's table: the first and how many.
using TAreaRecords = TSimPolledRecords;

// What a poll of the station's area of that name (else of the area that writes the table of that
// name) collects now; none when there is no such area.
std::optional<TAreaRecords> pending(
    TServerState &state, const QString &station, const QString &name);
// What a poll of the whole station collects now: the pending records of every area whose
// schedule is enabled, in the area list's order.
QList<TAreaRecords> pendingForStation(TServerState &state, const QString &station);
// Writes the records to the area's output file, but none that another poll stored meanwhile;
// then they count as collected. Collected, FileFailure, or NoSuchArea when the area is gone.
Outcome store(TServerState &state, const QString &station, const TAreaRecords &records);

// A poll of the areas ended: a file each of them rewrote takes the place of its old file when
// the poll succeeded, else it goes and what the poll took of the area counts as not collected.
// False when a rewrite could not take its file's place (it is gone then, the old file kept).
bool endRewrites(
    TServerState &state, const QString &station, const QStringList &areas, bool succeeded);

struct TAreaPoll
{
    quint32 outcome = NoSuchArea;
    QString area;
    quint32 valuesExpected = 0;
    quint32 valuesStored = 0;
};

// Collects what is pending of one area, or of every scheduled area of the station, in one go;
// a station the server cannot reach collects nothing.
TAreaPoll pollArea(TServerState &state, const QString &station, const QString &name);
QList<TAreaPoll> pollStation(TServerState &state, const QString &station);

} // namespace AreaPolls

} // namespace commserver
