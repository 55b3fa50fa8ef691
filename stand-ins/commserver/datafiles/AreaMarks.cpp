#include "stand-ins/commserver/datafiles/AreaMarks.h"

#include <QtEndian>

namespace commserver {

namespace {

// The area has collected up to the record (none when it is 0, as after a reset). What its file
// held when the records counted is no longer known: the client that puts a mark back has the
// records itself, and the file is rewritten from there.
void putBack(TSimCollectArea &area, const QByteArray &value)
{
    const quint32 last = qFromBigEndian<quint32>(value.constData());
    area.beforeReset.reset();
    area.collectedFile.clear();
    area.collectedLength = -1;
    area.settings[TSimCollectArea::TableLastRecNo] = value;
    if (last == 0)
        area.nextRecord.reset();
    else
        area.nextRecord = last + 1;
}

} // namespace

TSimCollectAreas::SetOutcome AreaMarks::changeSetting(
    TSimCollectAreas &areas, TSimCollectArea &area, quint32 id, const QByteArray &value)
{
    // Only a logger's own table areas keep a mark for a client to put back; a poll rewriting the
    // area's file owns its mark until it ends.
    if (id == TSimCollectArea::TableLastRecNo && area.kind == TSimAreaKind::Table && !area.owner
        && !area.rewrite) {
        if (value.size() != 4)
            return TSimCollectAreas::InvalidValue;
        putBack(area, value);
        return TSimCollectAreas::SettingSet;
    }
    const TSimCollectAreas::SetOutcome outcome = areas.set(area, id, value);
    if (outcome == TSimCollectAreas::SettingSet && id == TSimCollectArea::DataFileOption
        && area.numberSetting(id) == TSimCollectArea::AppendNewData)
        TSimCollectAreas::undoReset(area);
    return outcome;
}

} // namespace commserver
