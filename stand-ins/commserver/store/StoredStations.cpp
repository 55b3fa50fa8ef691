/*
 * Writes stations as lines of text, reads them back, and names and lists the separate files that
 * hold program texts. A "station" line opens a station and the lines after it fill in that
 * station; readLine tracks it through current, and read hands each finished station to
 * TSimStations::restore. The main text carries just a program's name, so its contents have to be
 * read through readProgram as a second step.
 */
#include "stand-ins/commserver/store/StoredStations.h"

#include "stand-ins/commserver/store/StateStore.h"

#include <QDateTime>
#include <QDir>

namespace commserver::StoredStations {

QByteArray write(const TSimStations &stations)
{
    QByteArray text;
    auto line = [&text](std::initializer_list<QByteArray> fields) {
        for (const QByteArray &field : fields) {
            // Compares addresses, not contents, so only the very first field goes without a space
            // before it, even if a later one holds the same bytes.
            if (&field != fields.begin())
                text += ' ';
            text += field;
        }
        text += '\n';
    };
    for (auto it = stations.stations().cbegin(); it != stations.stations().cend(); ++it) {
        const TSimStation &s = it.value();
        line({"station", QByteArray::number(it.key()), QByteArray::number(s.clock.offsetMs()),
            QByteArray::number(s.clock.driftPpm()),
            s.clock.reference().isValid()
                ? QByteArray::number(s.clock.reference().toMSecsSinceEpoch())
                : QByteArray("-")});
        for (auto setting = s.settings.cbegin(); setting != s.settings.cend(); ++setting)
            line({"setting", QByteArray::number(setting.key()), TStateStore::hexOrDash(*setting)});
        line({"program", TStateStore::hexOrDash(s.program.name.toUtf8())});
        // Address 0 is expressed by leaving the line out; on reading, such a station keeps the
        // address a new TSimStation has.
        if (s.address != 0)
            line({"address", QByteArray::number(s.address)});
    }
    return text;
}

namespace {

// One line of the station current names, or of the station it starts.
bool readLine(const QList<QByteArray> &fields, QMap<quint32, TSimStation> &stations,
    std::optional<quint32> &current)
{
    bool ok = true;
    if (fields[0] == "station") {
        bool a = false, b = false, c = false, d = false;
        current = fields.value(1).toUInt(&a);
        // Without a readable id, the lines that follow must not fall to the station before; they
        // are refused until the next "station" line.
        if (!a)
            current.reset();
        if (!a || fields.size() != 5)
            return false;
        const qint64 offset = fields[2].toLongLong(&b);
        const qint64 drift = fields[3].toLongLong(&c);
        // A clock never set has no reference.
        const bool set = fields[4] != "-";
        // The reference is in milliseconds since 1970 in UTC. For "-" nothing is parsed and d
        // stays false, which is why the return accepts d or a clock that was not set.
        const qint64 reference = set ? fields[4].toLongLong(&d) : 0;
        stations[*current].clock = TSimLoggerClock(
            offset, drift, set ? QDateTime::fromMSecsSinceEpoch(reference, Qt::UTC) : QDateTime());
        return b && c && (d || !set);
    }
    if (!current)
        return false;
    TSimStation &station = stations[*current];
    // The station goes with a line that cannot be read, so what such a line set is never seen.
    if (fields[0] == "setting" && fields.size() == 3) {
        const std::optional<QByteArray> value = TStateStore::fromHexOrDash(fields[2]);
        station.settings[fields[1].toUInt(&ok)] = value.value_or(QByteArray());
        ok = ok && value;
    } else if (fields[0] == "address" && fields.size() == 2) {
        // toUShort refuses numbers above 65535, so "65536" makes the line fail instead of wrapping
        // round to 0.
        station.address = fields[1].toUShort(&ok);
    } else if (fields[0] == "program" && fields.size() == 2) {
        const std::optional<QByteArray> name = TStateStore::fromHexOrDash(fields[1]);
        station.program.name = QString::fromUtf8(name.value_or(QByteArray()));
        ok = name.has_value();
    } else {
        ok = false;
    }
    return ok;
}

} // namespace

TSimStations read(QIODevice &file, TStateStore::TDamage &damage)
{
    const QMap<quint32, TSimStation> read = TStateStore::readItems(file, damage, readLine);
    TSimStations stations;
    for (auto station = read.cbegin(); station != read.cend(); ++station)
        stations.restore(station.key(), *station);
    return stations;
}

// programIds takes this name apart by fixed lengths, so the two must change together.
QByteArray programFile(quint32 deviceId)
{
    return "Program_" + QByteArray::number(deviceId) + ".dld";
}

QList<quint32> programIds(const QString &folder)
{
    QList<quint32> ids;
    for (const QString &name :
        QDir(folder).entryList({QStringLiteral("Program_*.dld")}, QDir::Files)) {
        bool ok = false;
        // The 12 characters taken off are the 8 of "Program_" and the 4 of ".dld":
        // "Program_12.dld" has 14, which leaves 2 from position 8, "12". A name such as
        // "Program_old.dld" fits the pattern but gives no number and is skipped.
        const quint32 id = name.mid(8, name.size() - 12).toUInt(&ok);
        if (ok)
            ids.append(id);
    }
    return ids;
}

std::optional<QByteArray> readProgram(QIODevice &file)
{
    return file.readAll();
}

// The text passes through unchanged, as in readProgram, so line ends and bytes that are not text
// survive.
QByteArray writeProgram(const QByteArray &text)
{
    return text;
}

} // namespace commserver::StoredStations
