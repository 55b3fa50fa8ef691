/*
 * Writes simulated loggers as lines of text and reads them back. A "logger" line opens a logger,
 * and the lines after it belong to it until the next one; readLine keeps that link in current from
 * call to call. Values go straight into the map entry and are judged afterwards, because a line
 * answered with false costs the whole logger anyway. Some kinds of line may lack fields at their
 * end, so the shorter forms are read too, while write puts out the longest form.
 */
#include "stand-ins/commserver/store/StoredLoggers.h"

#include "stand-ins/commserver/store/StateStore.h"

#include <QStringList>

#include <cmath>
#include <limits>

namespace commserver {

namespace {

// The text goes out as UTF-8, which fromHexOrDash below expects when it turns the bytes back into
// a string.
QByteArray hexOrDash(const QString &text)
{
    return TStateStore::hexOrDash(text.toUtf8());
}

// A name or path as a line carries it; ok turns false when the field carries none.
QString fromHexOrDash(const QByteArray &field, bool &ok)
{
    const std::optional<QByteArray> bytes = TStateStore::fromHexOrDash(field);
    ok = ok && bytes;
    return QString::fromUtf8(bytes.value_or(QByteArray()));
}

// Enough for every value a program carries; a line that lists more is no run's.
constexpr qsizetype MostCarried = 1 << 16;

// A number as a line carries it, exactly, and back; "nan" for what is not a number.
QByteArray exactly(double value)
{
    // Seventeen significant digits bring any finite double back to the same value: 0.1 is written
    // as 0.10000000000000001 and reads as 0.1 again.
    return std::isnan(value) ? QByteArray("nan") : QByteArray::number(value, 'g', 17);
}

// Like fromHexOrDash, this can turn ok false but never true again, so one flag can cover a whole
// row of fields. The caller must start it as true.
double numberOf(const QByteArray &field, bool &ok)
{
    if (field == "nan")
        return std::numeric_limits<double>::quiet_NaN();
    bool read = false;
    const double value = field.toDouble(&read);
    ok = ok && read;
    return value;
}

// One line of the logger current names, or of the logger it starts.
bool readLine(
    const QList<QByteArray> &fields, TStoredLoggers &loggers, std::optional<quint32> &current)
{
    // A store written before the world's time was kept apart from the loggers' clocks has none
    // of it: the loggers' records were measured at their stamps, and still read so.
    if (fields[0] == "logger") {
        // Flags of required fields start false and are set by the parse; d and e start true
        // because a line of four fields never reaches their parse.
        bool a = false, b = false, c = false, d = true, e = true;
        current = fields.value(1).toUInt(&a);
        // With an unreadable id, current must not go on naming the logger before, or the lines
        // that follow would be added to that one. Once it is reset, they are refused until the
        // next "logger" line.
        if (!a)
            current.reset();
        if (!a || (fields.size() != 4 && fields.size() != 6))
            return false;
        TSimLoggerState &state = loggers[*current].state;
        state.start = fields[2].toLongLong(&b);
        state.seed = fields[3].toULongLong(&c);
        // Without these two fields startWorld stays unset, and write then puts start in its place:
        // a logger with start 5000 is written with 5000 as its world start too.
        if (fields.size() == 6) {
            state.startWorld = fields[4].toLongLong(&d);
            state.worldOffset = fields[5].toLongLong(&e);
        }
        return b && c && d && e;
    }
    // A line ahead of the first readable "logger" line has no owner.
    if (!current)
        return false;
    TStoredLogger &logger = loggers[*current];
    bool hex = true;
    if (fields[0] == "table" && (fields.size() == 3 || fields.size() == 4)) {
        bool a = false, b = true;
        const QString name = fromHexOrDash(fields[1], hex);
        logger.state.tableOrigins.insert(name, fields[2].toLongLong(&a));
        if (fields.size() == 4)
            logger.state.tableOffsets.insert(name, fields[3].toLongLong(&b));
        return a && b && hex;
    }
    if (fields[0] == "break" && (fields.size() == 5 || fields.size() == 6)) {
        TSimClockBreak set;
        bool a = false, b = false, c = false, d = true;
        set.serverTime = fields[2].toLongLong(&a);
        set.after = fields[3].toLongLong(&b);
        set.firstNumber = fields[4].toUInt(&c);
        if (fields.size() == 6)
            set.worldOffset = fields[5].toLongLong(&d);
        // Breaks are appended, so a table's clock sets keep the order of their lines, which is the
        // order write took them from the list.
        logger.state.tableBreaks[fromHexOrDash(fields[1], hex)].append(set);
        return a && b && c && d && hex;
    }
    // Four fixed fields, then one per value: a run with 3 values has 7 fields. The upper bound
    // stops an overlong line before its values are stored.
    if (fields[0] == "run" && fields.size() >= 4 && fields.size() <= 4 + MostCarried) {
        TSimKeptRun run;
        bool a = false, b = false, c = false, d = true;
        run.program = fields[1].toULongLong(&a);
        run.started = fields[2].toLongLong(&b);
        run.state.scans = fields[3].toLongLong(&c);
        // Values carry no names; their position alone identifies them, so the order must stay as
        // written. One bad number turns d false and with it the line.
        for (qsizetype i = 4; i < fields.size(); ++i)
            run.state.values.push_back(numberOf(fields[i], d));
        logger.state.run = std::move(run);
        return a && b && c && d;
    }
    if (fields[0] == "written" && fields.size() == 5) {
        TSimVariableWrite written;
        bool a = false, b = false, c = true;
        written.world = fields[1].toLongLong(&a);
        written.variable = fromHexOrDash(fields[2], hex);
        written.element = fields[3].toInt(&b);
        written.value = numberOf(fields[4], c);
        logger.state.written.append(written);
        return a && b && c && hex;
    }
    // Five fields are the least; the sixth adds the replacement, the seventh the table origin and
    // the eighth the unfinished file. A line of six fields thus leaves tableOrigin and unfinished
    // as a new mark has them.
    if (fields[0] == "area" && fields.size() >= 5 && fields.size() <= 8) {
        TSimAreaMark mark;
        // The flags a and c start true because a "-" skips the parse and leaves the optional
        // number unset, which is a valid state and differs from a stored 0.
        bool a = true, b = false, c = true;
        if (fields[2] != "-")
            mark.nextRecord = fields[2].toUInt(&a);
        mark.collectedFile = fromHexOrDash(fields[3], hex);
        mark.collectedLength = fields[4].toLongLong(&b);
        if (fields.size() >= 6)
            mark.replacement = fromHexOrDash(fields[5], hex);
        if (fields.size() >= 7 && fields[6] != "-")
            mark.tableOrigin = fields[6].toLongLong(&c);
        if (fields.size() == 8)
            mark.unfinished = fromHexOrDash(fields[7], hex);
        logger.areas.insert(fromHexOrDash(fields[1], hex), mark);
        return a && b && c && hex;
    }
    if ((fields[0] == "datafile" || fields[0] == "sessionfile") && fields.size() == 2) {
        const QString area = fromHexOrDash(fields[1], hex);
        // A session file goes into both sets. This keeps sessionFiles a part of dataFiles, which
        // write relies on: it walks dataFiles and only asks sessionFiles which word to use.
        logger.dataFiles.insert(area);
        if (fields[0] == "sessionfile")
            logger.sessionFiles.insert(area);
        return hex;
    }
    // An unknown word or a wrong number of fields ends here and costs the logger, so a new kind of
    // line needs its branch above before write may use it.
    return false;
}

} // namespace

// The field order here must match readLine, which goes by position. The "logger" line has to come
// first, since it names the owner of the lines below it.
QByteArray StoredLoggers::write(const TStoredLoggers &loggers)
{
    QByteArray text;
    for (auto logger = loggers.cbegin(); logger != loggers.cend(); ++logger) {
        const TSimLoggerState &state = logger->state;
        text += "logger " + QByteArray::number(logger.key()) + ' ' + QByteArray::number(state.start)
            + ' ' + QByteArray::number(state.seed) + ' '
            + QByteArray::number(state.startWorld.value_or(state.start)) + ' '
            + QByteArray::number(state.worldOffset) + '\n';
        // The names come from tableOrigins; a table with no entry in tableOffsets gets the offset
        // 0.
        for (auto table = state.tableOrigins.cbegin(); table != state.tableOrigins.cend(); ++table)
            text += "table " + hexOrDash(table.key()) + ' ' + QByteArray::number(*table) + ' '
                + QByteArray::number(state.tableOffsets.value(table.key())) + '\n';
        for (auto table = state.tableBreaks.cbegin(); table != state.tableBreaks.cend(); ++table)
            for (const TSimClockBreak &set : *table)
                text += "break " + hexOrDash(table.key()) + ' ' + QByteArray::number(set.serverTime)
                    + ' ' + QByteArray::number(set.after) + ' '
                    + QByteArray::number(set.firstNumber) + ' '
                    + QByteArray::number(set.worldOffset) + '\n';
        // A logger without a kept run gets no "run" line, and reading then leaves run unset.
        if (state.run) {
            text += "run " + QByteArray::number(state.run->program) + ' '
                + QByteArray::number(state.run->started) + ' '
                + QByteArray::number(state.run->state.scans);
            for (const double value : state.run->state.values)
                text += ' ' + exactly(value);
            text += '\n';
        }
        for (const TSimVariableWrite &written : state.written)
            text += "written " + QByteArray::number(written.world) + ' '
                + hexOrDash(written.variable) + ' ' + QByteArray::number(written.element) + ' '
                + exactly(written.value) + '\n';
        // All eight fields are written even when some hold nothing, because a field left out in
        // the middle would shift those after it.
        for (auto area = logger->areas.cbegin(); area != logger->areas.cend(); ++area)
            text += "area " + hexOrDash(area.key()) + ' '
                + (area->nextRecord ? QByteArray::number(*area->nextRecord) : QByteArray("-")) + ' '
                + hexOrDash(area->collectedFile) + ' ' + QByteArray::number(area->collectedLength)
                + ' ' + hexOrDash(area->replacement) + ' '
                + (area->tableOrigin ? QByteArray::number(*area->tableOrigin) : QByteArray("-"))
                + ' ' + hexOrDash(area->unfinished) + '\n';
        // A QSet has no fixed order. Sorting makes the same loggers give the same text each time.
        QStringList dataFiles = logger->dataFiles.values();
        dataFiles.sort();
        for (const QString &area : std::as_const(dataFiles))
            text += (logger->sessionFiles.contains(area) ? "sessionfile " : "datafile ")
                + hexOrDash(area) + '\n';
    }
    return text;
}

TStoredLoggers StoredLoggers::read(QIODevice &file, TStateStore::TDamage &damage)
{
    // What goes on of a logger is of a piece: a line that cannot be read costs its whole logger.
    return TStateStore::readItems(file, damage, readLine);
}

} // namespace commserver
