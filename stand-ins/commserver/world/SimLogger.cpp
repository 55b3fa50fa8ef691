/*
 * Works out what a simulated logger holds at a given time instead of storing its records. A table
 * has a start, an interval and a list of clock breaks, from which record numbers, stamps and
 * values are computed on request. Stamps follow the logger's clock, while measurements follow a
 * world time that clock sets leave alone; offsets join the two. The constructor lays out the
 * tables, value() puts written values before computed ones, and elementValue() and its helpers
 * compute the rest. Tables and fields are located by address, so references must point into
 * m_tables, not to copies.
 */
#include "stand-ins/commserver/world/SimLogger.h"

#include "messaging/wire/VmrTypes.h"
#include "platform/CodePage.h"
#include "platform/Windows1252.h"
#include "stand-ins/commserver/world/SimClock.h"
#include "stand-ins/commserver/world/SimDataTypes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace commserver {

namespace {

constexpr qint64 Second = TSimClock::Second;
constexpr qint64 Day = 86400 * Second;
constexpr qint32 TableNameLength = 24;
// Bytes of the simulated card and of the memory the program leaves free.
constexpr qint64 MemoryBytes = 4000000;
constexpr qsizetype SiteNoteLength = 16;
constexpr qsizetype MostClockBreaks = 64;
constexpr qint64 MostPacketAddress = 4094;

// Where a station stands, as its name says after its model ("QL95_Field": "Field site").
QString siteNoteOf(const QString &station)
{
    // Without an underscore lastIndexOf() gives -1, so mid(0) takes the whole name. The result is
    // cut to the length of the SiteNote field it fills.
    const QString place = station.mid(station.lastIndexOf(QLatin1Char('_')) + 1);
    return (place + QStringLiteral(" site")).left(SiteNoteLength);
}

// The latest multiple of step at or before time.
qint64 floorTo(qint64 time, qint64 step)
{
    // Integer division rounds toward zero, so a negative time with a remainder needs one step
    // more: -7 with step 5 has quotient -1 and remainder -2, which gives -10 and not -5. The step
    // must be positive.
    const qint64 quotient = time / step;
    return (quotient - (time % step < 0 ? 1 : 0)) * step;
}

// The latest scan at or before the instant: a logger scans at the multiples of its scan by its
// own clock, and measures the world as it was then.
TSimInstant latestScanAt(const TSimInstant &at, qint64 scan)
{
    // Both times move back by the same amount, which keeps the offset between clock and world:
    // stamp 17 and world 20 with a scan of 5 become 15 and 18.
    const qint64 stamp = floorTo(at.stamp, scan);
    return {stamp, at.world - (at.stamp - stamp)};
}

TSimField scalar(const QString &name, quint32 type, const QString &units, const QString &process,
    TSimSignal signal)
{
    return TSimField {name, type, units, process, {}, signal, {}, {}};
}

TSimField array(const QString &name, quint32 type, QList<qint32> dimensions, TSimSignal signal)
{
    return TSimField {name, type, {}, {}, std::move(dimensions), signal, {}, {}};
}

TSimField timeField(const QString &name, TSimSignal signal)
{
    return scalar(name, SimDataTypes::Float4, {}, {}, signal);
}

// What the default programs sample at each scan.
TSimField batterySample()
{
    return scalar(QStringLiteral("BattV"), SimDataTypes::Float4, QStringLiteral("Volts"),
        QStringLiteral("Smp"), TSimSignal::Battery);
}

TSimField airTemperatureSample()
{
    return scalar(QStringLiteral("AirTC"), SimDataTypes::Float4, QStringLiteral("Deg C"),
        QStringLiteral("Smp"), TSimSignal::AirTemperature);
}

TSimField humiditySample()
{
    return scalar(QStringLiteral("RH"), SimDataTypes::Float4, QStringLiteral("%"),
        QStringLiteral("Smp"), TSimSignal::Humidity);
}

QList<TSimField> measurementFields()
{
    using S = TSimSignal;
    using namespace SimDataTypes;
    const QString degrees = QStringLiteral("Deg C");
    return {
        batterySample(),
        scalar(QStringLiteral("AirTC_Avg"), Float4, degrees, QStringLiteral("Avg"),
            S::AirTemperatureAverage),
        humiditySample(),
        scalar(QStringLiteral("Counter"), Int4, {}, QStringLiteral("Smp"), S::ScanCounter),
        scalar(QStringLiteral("AirTC_Max"), Float4, degrees, QStringLiteral("Max"),
            S::AirTemperatureMax),
        scalar(
            QStringLiteral("AirTC_TMx"), Time, {}, QStringLiteral("TMx"), S::AirTemperatureMaxTime),
        scalar(QStringLiteral("AirTC_Min"), Float4, degrees, QStringLiteral("Min"),
            S::AirTemperatureMin),
        scalar(
            QStringLiteral("AirTC_TMn"), Time, {}, QStringLiteral("TMn"), S::AirTemperatureMinTime),
    };
}

// Where a program runs from; nothing when none runs.
QString onCpu(const QString &program)
{
    return program.isEmpty() ? QString() : QStringLiteral("CPU:") + program;
}

} // namespace

qint32 TSimField::elementCount() const
{
    // A scalar has no dimensions and counts as one element; dimensions of 3 and 24 give 72.
    qint32 count = 1;
    for (qint32 size : dimensions)
        count *= size;
    return count;
}

// The seed is mixed with the station's name, so stations given the same seed still measure
// different values. A program without a scan of its own is run at one scan a second. The table
// layout depends on the model's family and on whether a program is given; without one the built-in
// default tables are made.
TSimLogger::TSimLogger(const QString &name, TDeviceTypeId type, quint64 seed, qint64 startTime,
    const std::optional<TSimProgramData> &program)
    : m_name(name)
    , m_type(type)
    , m_seed(mixBits(seed ^ nameHash(name)))
    , m_startTime(floorTo(startTime, Second))
    , m_startWorld(m_startTime)
    , m_ownScan(program && program->scan > 0 ? program->scan : Second)
    , m_siteNote(siteNoteOf(name))
    , m_declared(program.has_value())
    , m_carried(program ? program->carried : nullptr)
    , m_ports(program ? program->ports : QMap<qint32, TSimCalculation::Ptr>())
    , m_flags(program ? program->flags : QMap<qint32, TSimCalculation::Ptr>())
{
    using S = TSimSignal;
    using namespace SimDataTypes;
    if (program) {
        m_slots = program->carriedSlots;
        m_fingerprint = program->fingerprint;
    }
    // No writes exist yet, so the run starts with none. Without a carried program this leaves
    // m_run null, which the rest of the class has to allow for.
    startRun();
    const QString degrees = QStringLiteral("Deg C");
    const QString sample = QStringLiteral("Smp");
    if (TTessaroDevice::IsArrayBased(type)) {
        const TSimField arrayId = scalar(QStringLiteral("ArrayID"), UInt2, {}, sample, S::ArrayId);
        if (program) {
            addArrays(*program);
            // Locations and variables are paired by position, so the pairing is made just when the
            // two lists are equally long. Otherwise the locations stay without a field, and
            // value() reads them as 0.0.
            if (program->variables.size() == program->locations.size())
                for (qsizetype i = 0; i < program->locations.size(); ++i)
                    m_locationFields[program->locations[i].id] = program->variables[i];
        } else {
            // The array id reported for a default table is 101 plus its position in m_tables, so
            // these two must be added first, in this order, to be arrays 101 and 102.
            addTable(QStringLiteral("final_storage_1"), 15 * Second, 1000,
                {arrayId, batterySample(),
                    scalar(QStringLiteral("AirTC_Avg"), Float4, degrees, QStringLiteral("Avg"),
                        S::AirTemperatureAverage),
                    humiditySample()});
            addTable(QStringLiteral("final_storage_2"), 60 * Second, 500,
                {arrayId,
                    scalar(QStringLiteral("AirTC_Max"), Float4, degrees, QStringLiteral("Max"),
                        S::AirTemperatureMax),
                    scalar(QStringLiteral("AirTC_Min"), Float4, degrees, QStringLiteral("Min"),
                        S::AirTemperatureMin)});
            // The default program measures its battery, the air and its humidity there.
            m_locationFields
                = {{1, batterySample()}, {2, airTemperatureSample()}, {3, humiditySample()}};
        }
        // With one record and a one-second interval this table also serves secondsTable(), from
        // which the input location tables take their numbering. An array-based logger gets neither
        // a Public nor a Status table, so the constructor ends here.
        addTable(QStringLiteral("ports_and_flags"), Second, 1,
            {array(QStringLiteral("ports"), Bool, {8}, S::Port),
                array(QStringLiteral("flags"), Bool, {8}, S::Flag)});
        return;
    }
    if (program && !program->variables.isEmpty()) {
        // What the program measures is new at each of its scans.
        addTable(QStringLiteral("Public"), m_ownScan, 1, program->variables);
        // addTable() leaves the scan at 0, which measurement() reads as one second; the program's
        // own scan has to be set afterwards.
        m_tables.last().scan = m_ownScan;
    } else if (!program) {
        addTable(QStringLiteral("Public"), Second, 1,
            {batterySample(),
                scalar(QStringLiteral("PTemp_C"), Float4, degrees, sample, S::PanelTemperature),
                airTemperatureSample(), humiditySample(),
                scalar(QStringLiteral("Counter"), Int4, {}, sample, S::ScanCounter),
                array(QStringLiteral("Flag"), Bool, {4}, S::Flag),
                array(QStringLiteral("SiteNote"), Character, {SiteNoteLength}, S::SiteNote),
                scalar(QStringLiteral("ProgStart"), Time, {}, {}, S::StartTime)});
        if (type == ldiQL60) {
            // These fields are appended behind the default ones, so the positions of the fields
            // before them do not change. Having m_fieldCal also makes runsDefaultProgram() false,
            // which keeps the default program's pump off port 1.
            m_fieldCal.emplace();
            for (const TSimFieldCal::TVariable &variable : TSimFieldCal::variables())
                m_tables.last().fields.append(array(variable.name, variable.isFloat ? Float4 : Int4,
                    variable.size > 1 ? QList<qint32> {variable.size} : QList<qint32> {},
                    S::FieldCal));
        }
    }
    addPortsAndFlags(type);
    // The status table reports on the data tables, which are added after it.
    const qint32 dataTableCount = program ? qint32(program->arrays.size()) : 3;
    // The product's own table-based logger keeps no copy of its tables on a card: its status
    // has one record count and one fill time per table.
    const QList<qint32> perTable
        = type == ldiQL40 ? QList<qint32> {dataTableCount} : QList<qint32> {dataTableCount, 2};
    // Its per-table arrays get their dimensions here, before the data tables exist, so
    // dataTableCount must equal the number of tables added below. With three tables and a card
    // column, DataRecordSize has six elements, and element 3 is the card value of the second table
    // (3 / 2 = 1, 3 % 2 = 1).
    addTable(QStringLiteral("Status"), Second, 1,
        {array(QStringLiteral("StationName"), Character, {32}, S::StationName),
            array(QStringLiteral("ProgName"), Character, {64}, S::ProgramName),
            array(QStringLiteral("CompileResults"), Character, {64}, S::CompileResults),
            scalar(QStringLiteral("StartTime"), Time, {}, {}, S::StartTime),
            scalar(QStringLiteral("CardBytesFree"), Int4, {}, {}, S::CardBytesFree),
            array(QStringLiteral("CardStatus"), Character, {32}, S::CardStatus),
            scalar(QStringLiteral("MemoryFree"), Int4, {}, {}, S::MemoryFree),
            array(QStringLiteral("DataTableName"), Character, {dataTableCount, TableNameLength},
                S::DataTableName),
            array(QStringLiteral("DataRecordSize"), Int4, perTable, S::DataRecordSize),
            // To the millisecond over years of records: a float would miss by seconds.
            array(QStringLiteral("DataFillDays"), Float8, perTable, S::DataFillDays),
            scalar(QStringLiteral("ZorvikAddress"), UInt2, {}, {}, S::ZorvikAddress),
            scalar(QStringLiteral("SecurityCode"), UInt2, {}, {}, S::SecurityCode),
            scalar(QStringLiteral("RS232Baudrate"), Int4, {}, {}, S::Baudrate),
            scalar(QStringLiteral("USRDriveSize"), Int4, {}, {}, S::USRDriveSize),
            scalar(QStringLiteral("LowPowerMode"), Bool, {}, {}, S::LowPowerMode),
            scalar(QStringLiteral("Battery"), Float4, {}, {}, S::Battery),
            scalar(QStringLiteral("WatchdogErrors"), Int4, {}, {}, S::WatchdogErrors),
            scalar(QStringLiteral("SkippedScan"), Int4, {}, {}, S::SkippedScan),
            array(QStringLiteral("SkippedRecord"), Int4, {dataTableCount}, S::SkippedRecord)});
    // The newer table-based models report their control ports among their status.
    if (type == 8 || type == 43 || type == 44 || (type >= 52 && type <= 54))
        m_tables.last().fields.append(array(QStringLiteral("PortStatus"), Bool, {8}, S::Port));
    // The models with a file system report the free bytes of their drives beside the card's.
    if (TTessaroDevice::supportsFileSystem(type))
        m_tables.last().fields.append(
            {scalar(QStringLiteral("CPUDriveFree"), Int4, {}, {}, S::CPUDriveFree),
                scalar(QStringLiteral("USRDriveFree"), Int4, {}, {}, S::USRDriveFree)});
    // A given program brings its own data tables; the three default ones below are what the count
    // of 3 used for the status dimensions stands for.
    if (program) {
        addProgramTables(*program);
        return;
    }
    // The product's own table-based logger names its data tables by their interval alone.
    const bool product = type == ldiQL40;
    addTable(product ? QStringLiteral("Table5") : QStringLiteral("Data5s"), 5 * Second, 2000,
        measurementFields());
    addTable(product ? QStringLiteral("Table15") : QStringLiteral("Data15s"), 15 * Second, 1000,
        measurementFields());
    addTable(product ? QStringLiteral("Table25") : QStringLiteral("Data25s"), 25 * Second, 500,
        measurementFields());
}

TSimLoggerState TSimLogger::state() const
{
    // The seed is saved as it stands, already mixed with the name, and restore() takes it over
    // unchanged. Mixing it a second time would give the logger other measurements after a restart.
    TSimLoggerState state {
        m_startTime, m_seed, {}, {}, {}, m_startWorld, m_worldOffset, {}, {}, m_runWrites};
    if (m_run)
        state.run = TSimKeptRun {m_fingerprint, m_startWorld, m_run->latest()};
    // Tables of input locations lie behind m_ownTables and are left out, since
    // setInputLocationTables() builds them again from their definitions. Empty breaks and zero
    // offsets are left out too, because restore() reads a missing entry as empty or zero.
    for (qsizetype i = 0; i < m_ownTables; ++i) {
        const TSimTable &table = m_tables[i];
        state.tableOrigins.insert(table.name, table.firstRecordTime);
        state.tableIntervals.insert(table.name, table.interval);
        if (!table.breaks.isEmpty())
            state.tableBreaks.insert(table.name, table.breaks);
        if (table.worldOffset != 0)
            state.tableOffsets.insert(table.name, table.worldOffset);
    }
    return state;
}

void TSimLogger::restore(const TSimLoggerState &state)
{
    // The start, its world time and the seed must be in place before startRun(), which builds the
    // run from them, and before a table is restarted below.
    m_startTime = state.start;
    m_startWorld = state.startWorld.value_or(state.start);
    m_worldOffset = state.worldOffset;
    m_seed = state.seed;
    // What was written into a run, and how far it got, belong to that run: to its program and its
    // start.
    const bool sameRun
        = state.run && state.run->program == m_fingerprint && state.run->started == m_startWorld;
    // Writes of another run would land on the wrong variables or scans, so they are dropped along
    // with its kept state, and the program then runs afresh from the restored start.
    m_runWrites = sameRun ? state.written : QList<TSimVariableWrite>();
    startRun(sameRun ? std::optional<TSimRunState>(state.run->state) : std::nullopt);
    for (qsizetype i = 0; i < m_ownTables; ++i) {
        TSimTable &table = m_tables[i];
        const auto origin = state.tableOrigins.constFind(table.name);
        // A table the saved state does not know keeps the start the constructor gave it.
        if (origin == state.tableOrigins.cend())
            continue;
        // A program that lists other arrays under the name (a labels program associated with a
        // logger already logging) makes a table that starts with the logger, as if it had run
        // that program from its start: no record before it.
        if (state.tableIntervals.value(table.name, table.interval) != table.interval) {
            startTable(table, m_startTime, m_startWorld - m_startTime);
            continue;
        }
        table.firstRecordTime = *origin;
        table.breaks = state.tableBreaks.value(table.name);
        table.worldOffset = state.tableOffsets.value(table.name);
    }
}

// Puts the program's arrays into one final storage table whose records come from the arrays in
// turn. The program must have at least one array, since the first is read without a check. The
// table's interval is the shortest among the arrays, which arrayRecord() relies on to bound its
// search.
void TSimLogger::addArrays(const TSimProgramData &program)
{
    QList<TSimArray> arrays = program.arrays;
    qint64 shortest = arrays.first().interval;
    qsizetype widest = 0;
    for (qsizetype i = 0; i < arrays.size(); ++i) {
        TSimArray &array = arrays[i];
        // Outputs that are tables of their program become arrays numbered from 101, each
        // record with the time its table would have stamped it with.
        if (array.id == 0)
            array.id = quint32(101 + i);
        // The time fields go in before the widest array is measured, so the table gets columns for
        // them as well.
        if (program.stampsRecords)
            array.fields = QList<TSimField> {timeField(QStringLiteral("Year"), TSimSignal::Year),
                               timeField(QStringLiteral("Day"), TSimSignal::DayOfYear),
                               timeField(QStringLiteral("Hour_Minute"), TSimSignal::HourMinute)}
                + array.fields;
        shortest = qMin(shortest, array.interval);
        widest = qMax(widest, array.fields.size());
    }
    QList<TSimField> fields {scalar(QStringLiteral("ArrayID"), SimDataTypes::UInt2, {},
        QStringLiteral("Smp"), TSimSignal::ArrayId)};
    // With one array the table's fields are its values, named as the program names them.
    if (arrays.size() == 1)
        fields.append(arrays.first().fields);
    // Column 0 is the array id. Arrays of 3 and 5 fields give Value1 to Value5, six columns in
    // all, and record() fills what a shorter array lacks with NaN. With a single array its own
    // fields already go past the widest count, so the loop adds nothing.
    for (qsizetype i = fields.size(); i <= widest; ++i)
        fields.append(scalar(QStringLiteral("Value%1").arg(i), SimDataTypes::Float4, {},
            QStringLiteral("Smp"), TSimSignal::AirTemperature));
    addTable(QStringLiteral("final_storage_1"), shortest, 1000, std::move(fields));
    // The arrays are what switches gridCount(), gridTime() and record() from one regular interval
    // to the merged sequence of several.
    m_tables.last().arrays = std::move(arrays);
    m_tables.last().scan = program.scan;
}

void TSimLogger::addProgramTables(const TSimProgramData &program)
{
    // Tables whose program leaves their size to the logger share its memory.
    qsizetype sized = 0;
    for (const TSimArray &output : program.arrays)
        sized += output.size > 0 ? 1 : 0;
    const qsizetype shared = qMax<qsizetype>(1, program.arrays.size() - sized);
    for (qsizetype i = 0; i < program.arrays.size(); ++i) {
        const TSimArray &output = program.arrays[i];
        // A table stamps its records with their time; the time values of an array are no fields.
        QList<TSimField> fields;
        // A field without a process is dropped here, so value() sends the fields that remain
        // through processed().
        for (const TSimField &field : output.fields)
            if (!field.process.isEmpty())
                fields.append(field);
        // The size is an estimate of 12 bytes a record plus 4 for each element, whatever its type.
        // Two unsized tables of three scalars take 24 bytes a record, so each gets 4000000 / 2 /
        // 24 = 83333 records.
        qint64 bytes = 12;
        for (const TSimField &field : fields)
            bytes += 4 * field.elementCount();
        // The lower bound of 2 matters: a table of size 1 counts as one of newest values, which
        // clients may write and dataTables() skips. The upper bound is 1048576 records.
        const quint32 size = output.size > 0
            ? output.size
            : quint32(qBound(qint64(2), MemoryBytes / shared / bytes, qint64(1) << 20));
        addTable(output.name.isEmpty() ? QStringLiteral("Table%1").arg(i + 1) : output.name,
            output.interval, size, std::move(fields));
        // A scan above 0 is part of what makes value() process a record over its whole interval
        // instead of sampling it.
        m_tables.last().scan = program.scan;
    }
}

void TSimLogger::addPortsAndFlags(TDeviceTypeId type)
{
    using S = TSimSignal;
    using SimDataTypes::Bool;
    // Each variant has one record and a one-second interval, so these tables hold newest values
    // and pass the size check in writable().
    const QString inlocs = QStringLiteral("Inlocs");
    // The models of the oldest table-based family keep their ports and flags among the input
    // locations, each family naming them its own way.
    switch (type) {
    case 6:
    case 22:
    case 40:
        addTable(inlocs, Second, 1,
            {array(QStringLiteral("Ports"), Bool, {8}, S::Port),
                array(QStringLiteral("Flags"), Bool, {8}, S::Flag)});
        break;
    case 19:
    case 41:
        addTable(inlocs, Second, 1,
            {scalar(QStringLiteral("Port1"), Bool, {}, {}, S::Port),
                scalar(QStringLiteral("Port2"), Bool, {}, {}, S::Flag),
                array(QStringLiteral("Flags"), Bool, {8}, S::Flag)});
        break;
    case 21:
    case 42:
        addTable(inlocs, Second, 1,
            {array(QStringLiteral("ports"), Bool, {8}, S::Port),
                array(QStringLiteral("FlagsA"), Bool, {8}, S::Flag),
                array(QStringLiteral("FlagsB"), Bool, {8}, S::Flag)});
        break;
    default:
        break;
    }
}

// Changes the first table of that name and refuses a size of 0. Record numbers and stamps stay as
// they are; a smaller size just moves the oldest record forward. Going from 1 to more, or back,
// also changes whether the table counts as a data table and whether its fields can be written.
bool TSimLogger::setTableSize(const QString &name, quint32 size)
{
    for (TSimTable &table : m_tables)
        if (table.name.compare(name, Qt::CaseInsensitive) == 0 && size > 0) {
            table.size = size;
            return true;
        }
    return false;
}

// Fields are added at the end, so written values, which are keyed by field position, still belong
// to the same fields. A table of 3 fields widened to 5 gets Value4 and Value5; one already wide
// enough is left alone and still counts as found. Adding fields may move the list, so field
// pointers taken earlier must not be used afterwards.
bool TSimLogger::widenTable(const QString &name, qsizetype count)
{
    for (TSimTable &table : m_tables)
        if (table.name.compare(name, Qt::CaseInsensitive) == 0) {
            while (table.fields.size() < count)
                table.fields.append(scalar(QStringLiteral("Value%1").arg(table.fields.size() + 1),
                    SimDataTypes::Float4, {}, QStringLiteral("Smp"), TSimSignal::AirTemperature));
            return true;
        }
    return false;
}

void TSimLogger::addTable(
    const QString &name, qint64 interval, quint32 size, QList<TSimField> fields)
{
    m_tables.append({name, interval, size, std::move(fields), 0, {}, 0, {}, 0});
    startTable(m_tables.last(), m_startTime, m_startWorld - m_startTime);
    // Counts every table present as the logger's own, so addTable() has to run before
    // setInputLocationTables() appends the others.
    m_ownTables = m_tables.size();
}

// A logger stores at the first boundary after its program starts, over what it measured since:
// no record covers time before the program ran, and none waits a whole interval more.
void TSimLogger::startTable(TSimTable &table, qint64 start, qint64 worldOffset)
{
    // The first record is at the next boundary strictly after the start: with an interval of 15, a
    // start at 17 gives 30, and a start at exactly 30 gives 45. Clearing the breaks makes the
    // numbering begin at 0 again.
    table.firstRecordTime = floorTo(start, table.interval) + table.interval;
    table.breaks.clear();
    table.worldOffset = worldOffset;
}

const TSimTable *TSimLogger::secondsTable() const
{
    for (qsizetype i = 0; i < m_ownTables; ++i)
        if (m_tables[i].size == 1 && m_tables[i].interval == Second)
            return &m_tables[i];
    return nullptr;
}

// Replaces the tables clients define over input locations and tells whether anything changed.
// Values written to locations are kept by location id, not by table, so they outlast the
// replacement. Table pointers obtained before a change may dangle after it.
bool TSimLogger::setInputLocationTables(const QList<TSimInputLocationTable> &tables)
{
    if (tables == m_inputLocations)
        return false;
    m_inputLocations = tables;
    // Cuts off the previous input location tables. The new ones follow in the order of
    // m_inputLocations, which locationOf() needs to get from a table's position back to its
    // definition.
    m_tables.resize(m_ownTables);
    for (const TSimInputLocationTable &table : tables) {
        QList<TSimField> fields;
        for (const TSimInputLocation &location : table.locations)
            fields.append(scalar(location.label, SimDataTypes::Float4, {}, QStringLiteral("Smp"),
                TSimSignal::InputLocation));
        // The table is appended before secondsTable() is asked, because appending may move the
        // list and would leave a pointer taken earlier dangling.
        m_tables.append({table.name, Second, 1, fields, 0, {}, 0, {}, 0});
        // Numbered as the logger's other tables of the newest values, across its clock sets.
        if (const TSimTable *seconds = secondsTable()) {
            m_tables.last().firstRecordTime = seconds->firstRecordTime;
            m_tables.last().breaks = seconds->breaks;
            m_tables.last().worldOffset = seconds->worldOffset;
        } else {
            startTable(m_tables.last(), m_startTime, m_startWorld - m_startTime);
        }
    }
    return true;
}

bool TSimLogger::isInputLocationTable(const QString &name) const
{
    return std::any_of(
        m_inputLocations.begin(), m_inputLocations.end(), [&](const TSimInputLocationTable &table) {
            return table.name.compare(name, Qt::CaseInsensitive) == 0;
        });
}

std::optional<quint16> TSimLogger::locationOf(const TSimTable &table, const TSimField &field) const
{
    // The position comes from the table's address, so it must be an element of m_tables. With 2
    // own tables, the table at position 3 belongs to input location table 1; an own table gives a
    // negative index and has no location.
    const qsizetype index = &table - m_tables.constData() - m_ownTables;
    if (index < 0 || index >= m_inputLocations.size())
        return std::nullopt;
    return m_inputLocations[index].locations.value(&field - table.fields.constData()).id;
}

const QList<TSimTable> &TSimLogger::tables() const
{
    static const QList<TSimTable> none;
    // With no program running the logger shows no tables, so table() finds none, and read() and
    // write() answer that there is no such table. The tables themselves stay in m_tables for when
    // a program runs again.
    return m_running ? m_tables : none;
}

// The pointer leads into m_tables, as locationOf() and the keys of written values need. It holds
// until tables are added or replaced.
const TSimTable *TSimLogger::table(const QString &name) const
{
    for (const TSimTable &table : tables())
        if (table.name.compare(name, Qt::CaseInsensitive) == 0)
            return &table;
    return nullptr;
}

QList<const TSimTable *> TSimLogger::dataTables() const
{
    QList<const TSimTable *> tables;
    // Looks at m_tables directly, so data tables are listed even while no program runs. More than
    // one record is what marks a data table.
    for (const TSimTable &table : m_tables)
        if (table.size > 1)
            tables.append(&table);
    return tables;
}

// The grid runs on before record 0 as after it (counting below zero there), since a clock set back
// before the table's start goes on at the times the grid has there.
qint64 TSimLogger::gridCount(const TSimTable &table, qint64 time)
{
    if (!table.arrays.isEmpty())
        return arrayRecordsUntil(table, time);
    // Counts the boundaries up to and including the time, with the first record as 1. For a first
    // record at 30 and an interval of 15, time 44 gives 1, 45 gives 2, 29 gives 0 and 14 gives -1.
    return floorTo(time - table.firstRecordTime, table.interval) / table.interval + 1;
}

// Indexes far beyond any table's life give the latest time there is, never an overflow.
qint64 TSimLogger::gridTime(const TSimTable &table, qint64 index)
{
    // The limit is checked by division before anything is multiplied, since the product itself
    // could overflow.
    if (index > (std::numeric_limits<qint64>::max() - table.firstRecordTime) / table.interval - 1)
        return std::numeric_limits<qint64>::max();
    if (!table.arrays.isEmpty())
        return arrayRecord(table, index).second;
    return table.firstRecordTime + index * table.interval;
}

// Translates a record number into its place on the table's time grid, which differ once the clock
// has been set. The last break that starts at or before the number decides. With a first record at
// 15, an interval of 15 and a break that restarts at 20 with number 7, gridCount(20) is 1, so
// record 7 has index 1 and the stamp 30.
qint64 TSimLogger::gridIndex(const TSimTable &table, quint32 number)
{
    const TSimClockBreak *in = nullptr;
    for (const TSimClockBreak &clockBreak : table.breaks)
        if (clockBreak.firstNumber <= number)
            in = &clockBreak;
    if (!in)
        return number;
    return gridCount(table, in->after) + qint64(number - in->firstNumber);
}

// Finds the newest record from the server's time, which picks the break in force, and the logger's
// time, which counts the boundaries passed since. With a first record at 15, an interval of 15 and
// a break restarting at 20 with number 7, a logger time of 50 gives 3 - 1 = 2 records, so the
// newest is 8. Both times must mean the same moment.
std::optional<quint32> TSimLogger::newestAt(const TSimTable &table, qint64 now, qint64 loggerNow)
{
    const TSimClockBreak *in = nullptr;
    for (const TSimClockBreak &clockBreak : table.breaks)
        if (clockBreak.serverTime <= now)
            in = &clockBreak;
    const qint64 first = in ? in->firstNumber : 0;
    // Before a break the count is held at 0, since the grid counts below zero for times ahead of
    // the first record.
    const qint64 made = in ? gridCount(table, loggerNow) - gridCount(table, in->after)
                           : qMax<qint64>(0, gridCount(table, loggerNow));
    if (made > 0)
        return quint32(qMin<qint64>(first + made - 1, std::numeric_limits<quint32>::max()));
    // Nothing was stored since the clock was set, so the newest record is the last one made before
    // it.
    if (first > 0)
        return quint32(first - 1);
    return std::nullopt;
}

std::optional<quint32> TSimLogger::newestRecord(const TSimTable &table, qint64 now) const
{
    return newestAt(table, now, loggerTime(now));
}

// Begins a new stretch of numbering in every table, so that records made under the old clock keep
// their numbers and stamps. The next record takes the number after the newest one, wherever the
// new clock puts it in time.
void TSimLogger::clockWasSet(
    const TSimLoggerClock &before, const TSimLoggerClock &after, qint64 now)
{
    const qint64 end = before.loggerTime(now);
    // Adding the difference keeps logger time plus offset unchanged: a clock moved from 100 to 70
    // adds 30, and 70 + 30 is the world time 100 it had.
    const qint64 restart = after.loggerTime(now);
    // The world's time goes on where it was, whatever the clock now says.
    m_worldOffset += end - restart;
    for (TSimTable &table : m_tables) {
        // The newest record must be found with the old clock's time and before the new break is
        // appended, or the records made up to now would be counted by the wrong stretch.
        const std::optional<quint32> newest = newestAt(table, now, end);
        table.breaks.append({now, restart, newest ? *newest + 1 : 0, m_worldOffset});
        // The oldest breaks only place records the table has long overwritten.
        if (table.breaks.size() > MostClockBreaks)
            table.breaks.removeFirst();
    }
    m_clock = after;
}

// Sums over the arrays how many records each has made up to and including the time. With the
// table's first record at 15 and arrays of 15 and 60, the first records come at 15 and 60. Time 60
// gives 4 + 1 = 5, and time 45 gives 3 + 0 = 3.
qint64 TSimLogger::arrayRecordsUntil(const TSimTable &table, qint64 time)
{
    qint64 records = 0;
    for (const TSimArray &array : table.arrays) {
        // Each array's first record comes at its first boundary after the table's start (within
        // the shortest interval before the table's first record); before it the count goes below
        // zero.
        const qint64 first
            = floorTo(table.firstRecordTime - table.interval, array.interval) + array.interval;
        records += (floorTo(time, array.interval) - first) / array.interval + 1;
    }
    return records;
}

// Finds which array made the record at an index, and when. Several arrays can store at the same
// moment, so the search first finds the time and then the turn within it; arrays due together
// store in the order of the list.
std::pair<const TSimArray *, qint64> TSimLogger::arrayRecord(const TSimTable &table, qint64 index)
{
    // The first time by which the tables hold more records than the index; the shortest array
    // alone gives one each interval, and before record 0 none gives more.
    qint64 low = table.firstRecordTime + (qMin<qint64>(index, 0) - 1) * table.interval;
    qint64 high = table.firstRecordTime + table.interval;
    // An index whose upper bound cannot be expressed gets no array and the latest time there is;
    // record() then reports array id 0 and NaN values.
    if (index >= 0
        && (__builtin_mul_overflow(index + 1, table.interval, &high)
            || __builtin_add_overflow(high, table.firstRecordTime, &high)))
        return {nullptr, std::numeric_limits<qint64>::max()};
    // A binary search works because the count does not fall as time goes on. It ends at the
    // earliest time with more than index records, which is the moment the wanted record was
    // stored.
    while (low < high) {
        const qint64 middle = low + (high - low) / 2;
        if (arrayRecordsUntil(table, middle) > index)
            high = middle;
        else
            low = middle + 1;
    }
    // Records up to just before that moment are taken off, which leaves the position among the
    // arrays storing then. With arrays of 15 and 60 starting at 15 and 60, index 4 is found at
    // time 60, where 3 records came earlier. The turn is 1, so it belongs to the array of 60.
    qint64 turn = index - arrayRecordsUntil(table, low - 1);
    // The turn is counted down just for arrays due at this time, because the second condition is
    // not evaluated for the others.
    for (const TSimArray &array : table.arrays)
        if (low % array.interval == 0 && turn-- == 0)
            return {&array, low};
    return {nullptr, low};
}

quint32 TSimLogger::oldestRecord(const TSimTable &table, quint32 newest)
{
    // With a size of 1000, record 999 still leaves record 0 in place, while 1200 leaves 201 as the
    // oldest. The comparison comes first because the unsigned subtraction would otherwise wrap.
    return newest >= table.size ? newest - table.size + 1 : 0;
}

qint64 TSimLogger::recordTime(const TSimTable &table, quint32 number)
{
    return gridTime(table, gridIndex(table, number));
}

TSimInstant TSimLogger::recordInstant(const TSimTable &table, quint32 number)
{
    qint64 offset = table.worldOffset;
    // Clock sets with no record between them share a first number, and the later one wins here, as
    // it does in gridIndex().
    for (const TSimClockBreak &clockBreak : table.breaks)
        if (clockBreak.firstNumber <= number)
            offset = clockBreak.worldOffset;
    const qint64 stamp = recordTime(table, number);
    qint64 world = stamp;
    // Stamps beyond any logger's life stay where they are.
    if (__builtin_add_overflow(stamp, offset, &world))
        world = stamp;
    return {stamp, world};
}

// Gives the lowest record number whose stamp is at or after the time. With a first record at 30
// and an interval of 15, time 50 has two records before it, so the answer is 2, stamped 60. For a
// time later than the newest record it gives a number not yet stored, which the caller has to
// check.
quint32 TSimLogger::firstRecordFrom(const TSimTable &table, qint64 time)
{
    if (time <= table.firstRecordTime)
        return 0;
    // The grid's records before the time.
    const qint64 before = gridCount(table, time - 1);
    // Segment -1 is the stretch before the first clock break. After a clock was set back the same
    // stamp can occur in more than one stretch, and the earliest stretch that reaches the time
    // wins. A number at or past the next break's first number was not made in this stretch, so the
    // search moves on.
    for (qsizetype segment = -1; segment < table.breaks.size(); ++segment) {
        const qint64 start = segment < 0 ? 0 : gridCount(table, table.breaks[segment].after);
        const qint64 first = segment < 0 ? 0 : table.breaks[segment].firstNumber;
        const qint64 number = first + qMax<qint64>(0, before - start);
        if (segment + 1 == table.breaks.size() || number < table.breaks[segment + 1].firstNumber)
            return quint32(qMin<qint64>(number, std::numeric_limits<quint32>::max()));
    }
    return 0;
}

// Computes a whole record from its number without checking that the table still holds it or has
// made it yet; newestRecord() and oldestRecord() give that range.
TSimRecord TSimLogger::record(const TSimTable &table, quint32 number) const
{
    TSimRecord record;
    record.number = number;
    const TSimInstant made = recordInstant(table, number);
    record.timeStamp = made.stamp;
    if (!table.arrays.isEmpty()) {
        const TSimArray *array = arrayRecord(table, gridIndex(table, number)).first;
        record.values.append(QVariantList {qint64(array ? array->id : 0)});
        // Column 0 is the array id, so column f takes field f - 1 of the array. A record of 3
        // fields in a table of 6 columns has two NaN values at the end, and ownFields is 4.
        for (qsizetype f = 1; f < table.fields.size(); ++f)
            record.values.append(QVariantList {array && f <= array->fields.size()
                    ? processed(table, array->interval, array->fields[f - 1], 0, made)
                    : QVariant(std::numeric_limits<double>::quiet_NaN())});
        record.ownFields = array ? array->fields.size() + 1 : 1;
        return record;
    }
    for (const TSimField &field : table.fields) {
        QVariantList elements;
        const qint32 count = field.elementCount();
        elements.reserve(count);
        for (qint32 element = 0; element < count; ++element)
            elements.append(value(table, field, element, made));
        record.values.append(elements);
    }
    return record;
}

// Decides which source an element's value comes from, and the order matters. Input locations are
// settled first, then processed data tables, then writes into the program's run, a calibration in
// progress, writes that last for one scan and writes that stay. What none of these answers is
// computed by elementValue().
QVariant TSimLogger::value(
    const TSimTable &table, const TSimField &field, qint32 element, const TSimInstant &at) const
{
    if (const std::optional<quint16> location = locationOf(table, field)) {
        const auto written = m_locationsWritten.find(*location);
        if (written != m_locationsWritten.end())
            return written->second;
        // A location holds what the program measured or computed there at its latest scan,
        // whatever a client calls it; one the program leaves alone holds nothing.
        const auto programs = m_locationFields.find(*location);
        if (programs == m_locationFields.end())
            return 0.0;
        const TSimInstant scan = latestScanAt(at, m_ownScan);
        // A write into the run covers the location for the scan it was made in; after that the
        // computed value below shows again.
        if (!m_runWrites.isEmpty())
            if (std::optional<QVariant> written = writtenAtScan(programs->second, 0, scan))
                return *written;
        return elementValue(table, programs->second, element, scan);
    }
    // A data table of a program processes its measurements over each record's interval.
    if (table.scan > 0 && table.size > 1 && table.arrays.isEmpty() && !field.process.isEmpty())
        return processed(table, table.interval, field, element, at);
    if (!m_runWrites.isEmpty() && holdsProgramVariables(table))
        if (std::optional<QVariant> written = writtenAtScan(field, element, at))
            return *written;
    if (m_fieldCal && field.signal == TSimSignal::FieldCal)
        if (std::optional<QVariant> calibrating = m_fieldCal->value(field.name, element, at.stamp))
            return *calibrating;
    // A written measurement lasts until the next scan replaces it, while a written counter goes on
    // counting from the value written.
    if (!m_scanWritten.empty()) {
        const auto written = m_scanWritten.find(
            {&table - m_tables.constData(), &field - table.fields.constData(), element});
        if (written != m_scanWritten.end()) {
            const auto &[value, scan] = written->second;
            // Both times are first turned into scans since the start and then subtracted, so what
            // counts is the scans passed and not the time elapsed. A counter set to 100 reads 103
            // three scans later.
            const qint64 scansSince
                = (at.world - m_startWorld) / Second - (scan - m_startWorld) / Second;
            if (field.signal == TSimSignal::ScanCounter)
                return value.toLongLong() + scansSince;
            if (scansSince == 0)
                return value;
        }
    }
    if (!m_written.empty()) {
        const auto written = m_written.find(
            {&table - m_tables.constData(), &field - table.fields.constData(), element});
        if (written != m_written.end())
            return written->second;
    }
    return elementValue(table, field, element, at);
}

// The result points into the table's own list, from which locationOf() and write() derive the
// field's position. It must not be used after the table's fields change.
const TSimField *TSimLogger::findField(const TSimTable &table, const QString &name) const
{
    for (const TSimField &field : table.fields)
        if (field.name.compare(name, Qt::CaseInsensitive) == 0)
            return &field;
    return nullptr;
}

// Turns subscripts counted from 1 into a position counted from 0, with the last dimension running
// fastest. For dimensions 3 and 24, subscripts 2 and 5 give 1 * 24 + 4 = 28. Missing subscripts
// count as 1, a scalar without subscripts is element 0, and more subscripts than dimensions are
// refused.
std::optional<qint32> TSimLogger::element(const TSimField &field, const QList<quint32> &subscripts)
{
    if (subscripts.size() > field.dimensions.size())
        return std::nullopt;
    qint32 element = 0;
    for (qsizetype i = 0; i < field.dimensions.size(); ++i) {
        const quint32 subscript = i < subscripts.size() ? subscripts[i] : 1;
        if (subscript < 1 || subscript > quint32(field.dimensions[i]))
            return std::nullopt;
        element = element * field.dimensions[i] + qint32(subscript - 1);
    }
    return element;
}

bool TSimLogger::writable(const TSimTable &table, const TSimField &field)
{
    if (table.size > 1)
        return false;
    using S = TSimSignal;
    // Lists what the logger itself reports. The default is writable, so a new signal that clients
    // must not change has to be added here.
    switch (field.signal) {
    case S::ProgramName:
    case S::CompileResults:
    case S::CardBytesFree:
    case S::CardStatus:
    case S::CPUDriveFree:
    case S::USRDriveFree:
    case S::MemoryFree:
    case S::StartTime:
    case S::DataTableName:
    case S::DataRecordSize:
    case S::DataFillDays:
        return false;
    default:
        return true;
    }
}

// Names the signals that a running program overwrites at its next scan. write() uses this to keep
// such a value with its scan instead of for good.
bool TSimLogger::measuredEachScan(TSimSignal signal)
{
    using S = TSimSignal;
    switch (signal) {
    case S::Battery:
    case S::PanelTemperature:
    case S::AirTemperature:
    case S::Humidity:
    case S::ScanCounter:
        return true;
    default:
        return false;
    }
}

qint64 TSimLogger::writtenInteger(TSimSignal signal, qint64 otherwise) const
{
    // The stored key holds the table's and the field's position, which leads back to the field and
    // its signal. The fallback is returned when nobody has written such a field.
    for (const auto &[key, value] : m_written) {
        const TSimTable &table = m_tables[std::get<0>(key)];
        if (table.fields[std::get<1>(key)].signal == signal)
            return value.toLongLong();
    }
    return otherwise;
}

// Restarts the program at the present second of the logger's clock. The new start has to be set
// before the run and the tables are started from it. Data tables begin again at record 0, while
// tables of newest values keep their numbering, and values in m_written stay.
void TSimLogger::recompile(qint64 now)
{
    m_startTime = floorTo(loggerTime(now), Second);
    m_startWorld = m_startTime + m_worldOffset;
    m_runWrites.clear();
    startRun();
    for (TSimTable &table : m_tables)
        if (table.size > 1)
            startTable(table, m_startTime, m_worldOffset);
}

void TSimLogger::startRun(const std::optional<TSimRunState> &kept)
{
    if (!m_carried) {
        m_run = nullptr;
        return;
    }
    std::vector<TSimSlotWrite> writes;
    // A write to a variable the carried program has no slot for is left out of the run; it still
    // shows through writtenAtScan() during the scan it was made in.
    for (const TSimVariableWrite &written : std::as_const(m_runWrites))
        if (const std::optional<qint32> slot = slotOf(written.variable, written.element))
            writes.push_back({scansBy(written.world), *slot, written.value});
    // The scan grid is laid out on the logger's clock and then shifted to world time. With a start
    // at 17, a scan of 5 and an offset of 3, it begins at 15 + 3 = 18, the same origin scansBy()
    // uses; the two must agree, or writes would fall into the wrong scan.
    m_run = std::make_shared<const TSimProgramRun>(m_carried, m_seed, m_startWorld,
        floorTo(m_startTime, m_ownScan) + (m_startWorld - m_startTime), m_ownScan,
        std::move(writes), kept);
}

qint64 TSimLogger::scansBy(qint64 world) const
{
    // Its scans end at the multiples of its scan by the logger's clock, the first after its start.
    const qint64 origin = floorTo(m_startTime, m_ownScan) + (m_startWorld - m_startTime);
    // With an origin of 18 and a scan of 5, world time 22 is still 0 scans and 23 is 1. Times
    // before the start count as 0 and never go negative.
    return world <= origin ? 0 : (world - origin) / m_ownScan;
}

std::optional<qint32> TSimLogger::slotOf(const QString &variable, qint32 element) const
{
    // Slots are looked up by lower-case name and then by element. Callers must allow for no slot,
    // which means the program does not carry that element.
    const auto found = m_slots.constFind(variable.toLower());
    if (found == m_slots.cend() || !found->contains(element))
        return std::nullopt;
    return found->value(element);
}

bool TSimLogger::holdsProgramVariables(const TSimTable &table) const
{
    // The position check keeps out an input location table that a client happened to name Public.
    return m_declared && table.size == 1 && &table - m_tables.constData() < m_ownTables
        && table.name == QLatin1String("Public");
}

std::optional<QVariant> TSimLogger::writtenAtScan(
    const TSimField &field, qint32 element, const TSimInstant &at) const
{
    const qint64 scans = scansBy(at.world);
    // Runs from the newest write back, so the last of several writes in one scan wins. Stopping at
    // the first older scan relies on the writes being in order of world time, which clock sets do
    // not disturb. Writes made after the scan asked for are passed over.
    for (auto written = m_runWrites.crbegin(); written != m_runWrites.crend(); ++written) {
        const qint64 writtenAt = scansBy(written->world);
        if (writtenAt < scans)
            break;
        if (writtenAt == scans && written->element == element
            && written->variable.compare(field.name, Qt::CaseInsensitive) == 0)
            return field.dataType == SimDataTypes::Bool ? QVariant(written->value != 0)
                                                        : QVariant(written->value);
    }
    return std::nullopt;
}

TSimInstant TSimLogger::latestScan(const TSimTable &table, qint64 now) const
{
    // Tables without a record yet still need an instant to compute values for, so the logger's
    // present time is taken back to the table's interval instead.
    if (const std::optional<quint32> newest = newestRecord(table, now))
        return recordInstant(table, *newest);
    const qint64 loggerNow = loggerTime(now);
    return latestScanAt({loggerNow, loggerNow + m_worldOffset}, table.interval);
}

// Checks the target from the outside in and stops at the first thing that fails, so the outcome
// names the first obstacle: table, field, write access, security code, subscripts, type and then
// range. The effect is cleared at the start, so a refused write reports none.
TSimVariableOutcome TSimLogger::write(const QString &tableName, const QString &fieldName,
    const QList<quint32> &subscripts, const QVariant &written, qint64 now, TSimStatusEffect *effect)
{
    using O = TSimVariableOutcome;
    if (effect)
        *effect = TSimStatusEffect::None;
    const TSimTable *table = this->table(tableName);
    if (!table)
        return O::NoTable;
    const TSimField *field = findField(*table, fieldName);
    if (!field)
        return O::NoField;
    if (!writable(*table, *field))
        return O::ReadOnly;
    // Once a code other than 0 has been written, the remaining fields are closed to writes. The
    // code itself stays writable, so setting it back to 0 opens them again.
    if (field->signal != TSimSignal::SecurityCode && writtenInteger(TSimSignal::SecurityCode, 0))
        return O::PermissionDenied;
    const std::optional<qint32> first = element(*field, subscripts);
    if (!first)
        return O::BadIndex;
    const bool characters = field->dataType == SimDataTypes::Character;
    // Text goes to character fields and to no others, so a number for a character field is
    // refused, as is text for a number.
    if (characters != (written.typeId() == QMetaType::QByteArray))
        return O::WrongType;
    // The same three positions are looked up in value(); table and field must therefore be the
    // elements themselves.
    const auto key = [&](qint32 element) {
        return std::make_tuple(
            table - m_tables.constData(), field - table->fields.constData(), element);
    };
    if (!characters) {
        const std::optional<QVariant> value = SimDataTypes::converted(field->dataType, written);
        if (!value)
            return O::DoesNotFit;
        static const QList<qint64> rates {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
        if (field->signal == TSimSignal::Baudrate) {
            if (!rates.contains(value->toLongLong()))
                return O::DoesNotFit;
            // The rate is the station's: it is kept with its settings, not as a written value.
            if (effect && value->toLongLong() != m_baudRate)
                *effect = TSimStatusEffect::BaudRateChanged;
            m_baudRate = value->toLongLong();
            return O::Done;
        }
        if (field->signal == TSimSignal::ZorvikAddress) {
            // So is its address, kept with the station across restarts as its program is.
            const qint64 address = value->toLongLong();
            if (address < 1 || address > MostPacketAddress)
                return O::DoesNotFit;
            if (effect && setAddress(quint16(address)))
                *effect = TSimStatusEffect::AddressChanged;
            return O::Done;
        }
        // What the program's variables and the input locations it uses hold is its run's.
        const std::optional<quint16> location = locationOf(*table, *field);
        // The location counts as the run's just when a program was given; with the default program
        // its value is kept in m_locationsWritten and stays.
        const auto programs
            = location && m_declared ? m_locationFields.find(*location) : m_locationFields.end();
        if (holdsProgramVariables(*table) || programs != m_locationFields.end()) {
            writeToRun(programs != m_locationFields.end() ? programs->second : *field, *first,
                *value, now);
            return O::Done;
        }
        // The old value has to be read before the new one is stored, or nothing would ever count
        // as changed.
        const bool changed = this->value(*table, *field, *first, latestScan(*table, now)) != *value;
        if (location)
            m_locationsWritten[*location] = *value;
        else if (measuredEachScan(field->signal)
            && table->name.compare(QLatin1String("Public"), Qt::CaseInsensitive) == 0)
            m_scanWritten[key(*first)] = {*value, latestScan(*table, now).world};
        else
            m_written[key(*first)] = *value;
        TSimStatusEffect made = TSimStatusEffect::None;
        // Rewriting the same drive size does not restart the program. The value is stored before
        // the restart, which leaves m_written alone, so the new size is still there afterwards.
        if (changed && field->signal == TSimSignal::USRDriveSize) {
            recompile(now);
            made = TSimStatusEffect::Recompiled;
        }
        if (m_fieldCal && field->signal == TSimSignal::FieldCal)
            m_fieldCal->written(field->name, *first, *value, loggerTime(now));
        if (effect)
            *effect = made;
        return O::Done;
    }
    // A string runs to the end of the last dimension; what the text leaves is cleared.
    const QByteArray text = written.toByteArray();
    const qint32 length = field->dimensions.isEmpty() ? 1 : field->dimensions.last();
    // Text written at subscript 5 of a 16-character field starts at element 4 and has room for 12
    // characters. Longer text is refused as a whole, not cut.
    const qint32 room = length - *first % length;
    if (text.size() > room)
        return O::DoesNotFit;
    // The elements behind the text are set to 0, so that the rest of a longer earlier text does
    // not show.
    for (qint32 i = 0; i < room; ++i)
        m_written[key(*first + i)] = qint64(i < text.size() ? quint8(text[i]) : 0);
    return O::Done;
}

void TSimLogger::writeToRun(
    const TSimField &field, qint32 element, const QVariant &value, qint64 now)
{
    // A logger keeps true as -1.
    const double number
        = value.typeId() == QMetaType::Bool ? (value.toBool() ? -1 : 0) : value.toDouble();
    // The write is kept by world time, so a later clock set does not move it to another scan.
    const TSimVariableWrite written {loggerTime(now) + m_worldOffset, field.name, element, number};
    // The list serves writtenAtScan() and is saved by state(), and startRun() can rebuild the run
    // from it. The run needs the write as well, so that later scans are computed from it.
    m_runWrites.append(written);
    // withWrite() gives a new run, which takes the place of the old one; the run itself is held as
    // const and is not altered.
    if (const std::optional<qint32> slot = slotOf(field.name, element); slot && m_run)
        m_run = m_run->withWrite({scansBy(written.world), *slot, number});
}

TSimVariableRead TSimLogger::read(const QString &tableName, const QString &fieldName,
    const QList<quint32> &subscripts, quint32 count, qint64 now) const
{
    using O = TSimVariableOutcome;
    const TSimTable *table = this->table(tableName);
    if (!table)
        return {O::NoTable, 0, {}};
    const TSimField *field = findField(*table, fieldName);
    if (!field)
        return {O::NoField, 0, {}};
    const std::optional<qint32> first = element(*field, subscripts);
    if (!first)
        return {O::BadIndex, 0, {}};
    // Added in 64 bits, since a 32-bit count near its limit would overflow. The loop below stops
    // at the end of the field, so asking for too many elements returns the ones there are, and a
    // count of 0 returns none.
    qint64 last = *first + qint64(count);
    if (field->dataType == SimDataTypes::Character && !field->dimensions.isEmpty()) {
        // Whole strings: from the first character to the end of the count-th string.
        const qint32 length = field->dimensions.last();
        // With strings of 24 characters, starting at element 30 with a count of 1 gives an end of
        // (1 + 1) * 24 = 48, so elements 30 to 47 are read.
        last = count == 0 ? *first : (*first / length + qint64(count)) * length;
    }
    // One instant is taken for the whole read, so the elements of an array all belong to the same
    // scan.
    const TSimInstant scan = latestScan(*table, now);
    TSimVariableRead read {O::Done, field->dataType, {}};
    for (qint32 element = *first; element < qMin<qint64>(last, field->elementCount()); ++element)
        read.values.append(value(*table, *field, element, scan));
    return read;
}

bool TSimLogger::resetTable(const QString &name, qint64 now)
{
    for (TSimTable &table : m_tables)
        if (table.name.compare(name, Qt::CaseInsensitive) == 0) {
            // The table begins again at record 0 with the next boundary after the present time.
            // Its breaks go with the old records, and the current offset takes their place.
            startTable(table, loggerTime(now), m_worldOffset);
            return true;
        }
    return false;
}

// Takes a newly sent program and restarts the logger with it. The table layout is not rebuilt
// here; it stays as the constructor made it.
void TSimLogger::setProgram(const QString &program, const QString &compileResults, qint64 now)
{
    m_running = true;
    m_program = program;
    m_compileResults = compileResults;
    recompile(now);
}

// Takes over what the station says without restarting anything, unlike setProgram(), so tables and
// start time stay. An empty program name means none runs, which makes tables() empty. The result
// tells whether anything differed.
bool TSimLogger::followStation(
    const QString &program, const QString &compileResults, qint64 baudRate)
{
    const bool running = !program.isEmpty();
    if (running == m_running && program == m_program && compileResults == m_compileResults
        && baudRate == m_baudRate)
        return false;
    m_running = running;
    m_program = program;
    m_compileResults = compileResults;
    m_baudRate = baudRate;
    return true;
}

bool TSimLogger::runsDefaultProgram() const
{
    // A logger not told its program yet runs the one it was made with.
    return !m_declared && !m_fieldCal
        && (m_program.isEmpty() || m_program == QLatin1String(DefaultProgram));
}

bool TSimLogger::hasCard() const
{
    // A full card still counts as a card, since 0 bytes free differs from the -1 of a device not
    // reported.
    return freeBytes(QStringLiteral("CRD")) >= 0;
}

qint64 TSimLogger::freeBytes(const QString &device) const
{
    const auto found = m_freeBytes.find(device.toUpper());
    return found == m_freeBytes.end() ? -1 : found->second;
}

QByteArray TSimLogger::statusReport(qint64 now) const
{
    QByteArray siteNote;
    // For a character field a count of 1 means one whole string. Cleared characters are skipped,
    // and without a Public table the list is empty.
    for (const QVariant &character :
        read(QStringLiteral("Public"), QStringLiteral("SiteNote"), {}, 1, now).values)
        if (const char c = char(character.toLongLong()))
            siteNote += c;
    // The terminal speaks Windows-1252.
    const auto terminal = [](const QString &text) { return Windows1252::fromUnicode(text); };
    QList<QByteArray> lines {
        "Station: " + terminal(m_name), "Program: " + terminal(onCpu(m_program))};
    for (const auto &[device, bytes] : m_freeBytes)
        lines.append(device.toLatin1() + " bytes free: " + QByteArray::number(bytes));
    lines.append("Baud rate: " + QByteArray::number(m_baudRate));
    if (table(QStringLiteral("Public")))
        lines.append("Site note: " + terminal(CodePage::toUnicode(siteNote)));
    return lines.join("\r\n") + "\r\n";
}

void TSimLogger::setDriveSize(const QString &device, qint64 bytes)
{
    m_driveSizes[device.toUpper()] = bytes;
}

qint64 TSimLogger::driveSize(const QString &device) const
{
    const auto found = m_driveSizes.find(device.toUpper());
    // An unknown drive has size 0 here, while freeBytes() answers -1 for one; the USRDriveFree
    // calculation tests the free bytes for that reason.
    return found == m_driveSizes.end() ? 0 : found->second;
}

bool TSimLogger::setAddress(quint16 address)
{
    if (address == m_address)
        return false;
    m_address = address;
    return true;
}

bool TSimLogger::setFreeBytes(const QString &device, qint64 bytes)
{
    // A device reported for the first time counts as a change whatever its bytes, because its mere
    // presence changes what hasCard() and the status say.
    const auto [slot, added] = m_freeBytes.try_emplace(device.toUpper(), bytes);
    if (added)
        return true;
    if (slot->second == bytes)
        return false;
    slot->second = bytes;
    return true;
}

TSimMeasured TSimLogger::measured(const TSimField &field, qint32 element) const
{
    using S = TSimSignal;
    using Q = TSimQuantity;
    // A calculation of the element's own goes before the one the whole field shares.
    const TSimCalculation::Ptr own = field.elementCalculations.value(element);
    TSimMeasured what {field.name, field.units, field.process, field.instruction, std::nullopt,
        own ? own : field.calculation, field.reading, element, m_run};
    switch (field.signal) {
    case S::AirTemperature:
    case S::AirTemperatureAverage:
    case S::AirTemperatureMax:
    case S::AirTemperatureMaxTime:
    case S::AirTemperatureMin:
    case S::AirTemperatureMinTime:
        // Average, extremes and their times share one quantity, so they describe the same air; the
        // field's process says what is made of it. Signals not listed leave the quantity unset.
        what.quantity = Q::AirTemperature;
        break;
    case S::PanelTemperature:
        what.quantity = Q::PanelTemperature;
        break;
    case S::Humidity:
        what.quantity = Q::Humidity;
        break;
    case S::Battery:
        what.quantity = Q::Battery;
        break;
    default:
        break;
    }
    return what;
}

// Computes a measured value for the instant and interval given. The world time picks what is
// measured and the stamp dates an extreme, so a clock that is wrong changes the times in a record
// but not its measurements.
QVariant TSimLogger::measurement(const TSimTable &table, const TSimField &field, qint32 element,
    qint64 interval, const TSimInstant &at) const
{
    const qint64 scan = table.scan > 0 ? table.scan : Second;
    // A record processes what the program measured since it started, never what came before
    // (the first record after a start covers less than its interval).
    const qint64 running = at.world - m_startWorld;
    // The world is measured at its own time; the time of an extreme is stamped by the logger's
    // clock, as the record is.
    const QVariant value = TSimValueSource(m_seed, TSimValueSource::KeepsSensors)
                               .recorded(measured(field, element), at.world, at.stamp,
                                   running > 0 ? qMin(interval, running) : interval, scan);
    // A Boolean is true or false, whatever number the program gives it.
    return field.dataType == SimDataTypes::Bool ? QVariant(value.toDouble() != 0) : value;
}

// The interval is passed separately because an array of a shared table has its own, longer or
// equal to the table's. Time signals are answered from the stamp, and everything else goes to
// measurement().
QVariant TSimLogger::processed(const TSimTable &table, qint64 interval, const TSimField &field,
    qint32 element, const TSimInstant &at) const
{
    const qint64 time = at.stamp;
    using S = TSimSignal;
    // A record at midnight closes the day before: 2400 of that day.
    const auto hourMinute = [](qint64 when) {
        // 14:05 gives 1405. At midnight one second is taken off, which puts the date into the day
        // before, and the hour and minute are given as 2400.
        const bool midnight = floorTo(when, Day) == when;
        const QTime clock = VmrTimetoDateTime(midnight ? when - Second : when).time();
        return midnight ? 2400.0 : double(clock.hour() * 100 + clock.minute());
    };
    const bool midnight = floorTo(time, Day) == time;
    const QDateTime stamp = VmrTimetoDateTime(midnight ? time - Second : time);
    switch (field.signal) {
    case S::Year:
        return double(stamp.date().year());
    case S::DayOfYear:
        return double(stamp.date().dayOfYear());
    case S::HourMinute:
        return hourMinute(time);
    case S::Seconds:
        return midnight ? 0.0 : double(stamp.time().second());
    default:
        break;
    }
    const QVariant value = measurement(table, field, element, interval, at);
    // An array keeps the time of an extreme as its hour and minute.
    if (field.dataType != SimDataTypes::Time && value.typeId() == QMetaType::LongLong)
        return hourMinute(value.toLongLong());
    return value;
}

// Computes an element as if no client had written to it; value() checks the written values first.
// Signals without a case here are passed to statusValue().
QVariant TSimLogger::elementValue(
    const TSimTable &table, const TSimField &field, qint32 element, const TSimInstant &at) const
{
    const qint64 time = at.stamp;
    const qint64 second = time / Second;
    using S = TSimSignal;
    switch (field.signal) {
    case S::Measured:
    case S::AirTemperature:
    case S::AirTemperatureAverage:
    case S::AirTemperatureMax:
    case S::AirTemperatureMaxTime:
    case S::AirTemperatureMin:
    case S::AirTemperatureMinTime:
    case S::PanelTemperature:
    case S::Humidity:
    case S::Battery:
        return measurement(table, field, element, table.interval, at);
    case S::ScanCounter:
        // The scans go on whatever the clock says.
        return qint64((at.world - m_startWorld) / Second);
    case S::ArrayId:
        // Counts from the table's position, so the first table is array 101 and the second 102.
        // Arrays that a program defines carry their own ids, which record() uses instead.
        return qint64(101 + (&table - m_tables.constData()));
    case S::Port:
    case S::Flag:
        // A port or flag the program sets holds what its latest scan left there; the default
        // program runs a pump on port 1 ten seconds in every minute; any other program leaves
        // the ports and flags as they are, off until a client switches one.
        if (const TSimCalculation::Ptr set
            = (field.signal == S::Port ? m_ports : m_flags).value(element + 1)) {
            // The calculation is wrapped in a field of its own so that it can be sampled like a
            // measurement. Ports and flags are numbered from 1 in the program and from 0 as
            // elements, hence the element + 1 in the lookup.
            const TSimField driven {field.name, SimDataTypes::Bool, {}, QStringLiteral("Smp"), {},
                S::Measured, {}, {}, set};
            return TSimValueSource(m_seed).sample(
                       measured(driven), latestScanAt(at, m_ownScan).world, m_ownScan)
                != 0;
        }
        // On from second 0 to second 9 of each minute by the logger's clock.
        return field.signal == S::Port && element == 0 && runsDefaultProgram() && second % 60 < 10;
    case S::FieldCal:
        return field.dataType == SimDataTypes::Float4 ? QVariant(0.0) : QVariant(qint64(0));
    default:
        return statusValue(field, element, time);
    }
}

QVariant TSimLogger::statusValue(const TSimField &field, qint32 element, qint64 time) const
{
    using S = TSimSignal;
    // The logger keeps its texts as a client writes them, cut before a letter that would not fit.
    const auto character = [&](const QString &text, qint32 position) {
        // The text is encoded to fit the field's last dimension, and positions behind its end read
        // as 0.
        const QByteArray bytes
            = CodePage::fromUnicode(text, field.dimensions.isEmpty() ? 1 : field.dimensions.last());
        return qint64(position < bytes.size() ? quint8(bytes[position]) : 0);
    };
    const QList<const TSimTable *> data = dataTables();
    // Status arrays of a logger with a card hold a memory and a card value per table.
    const qint32 perTable = field.dimensions.size() > 1 ? field.dimensions.last() : 1;
    const auto stored = [&](const TSimTable &table) {
        // The time is the logger's (a record's).
        const std::optional<quint32> newest = newestAt(table, m_clock.serverTime(time), time);
        return newest ? *newest - oldestRecord(table, *newest) + 1 : 0;
    };
    switch (field.signal) {
    case S::StationName:
        return character(m_name, element);
    case S::SiteNote:
        return character(m_siteNote, element);
    case S::ProgramName:
        return character(onCpu(m_program), element);
    case S::CompileResults:
        return character(m_compileResults.isEmpty() ? QStringLiteral("Compiled without errors.")
                                                    : m_compileResults,
            element);
    case S::StartTime:
        return m_startTime;
    case S::CardBytesFree:
        return freeBytes(QStringLiteral("CRD"));
    case S::CardStatus:
        return character(
            hasCard() ? QStringLiteral("Card OK.") : QStringLiteral("No card present."), element);
    case S::CPUDriveFree:
        return freeBytes(QStringLiteral("CPU"));
    case S::USRDriveFree: {
        // A size written to the drive holds what its files take, the rest is free.
        const qint64 free = freeBytes(QStringLiteral("USR"));
        // With a drive of 1000 bytes and 700 free, the files take 300. A written size of 500 then
        // leaves 200 free, and one of 200 leaves 0 and not a negative number. With no size written
        // the result is the free bytes as reported.
        const qint64 used = driveSize(QStringLiteral("USR")) - free;
        return free < 0 ? free
                        : qMax<qint64>(0, writtenInteger(S::USRDriveSize, used + free) - used);
    }
    case S::MemoryFree:
        return MemoryBytes;
    case S::ZorvikAddress:
        return qint64(m_address);
    case S::USRDriveSize:
        return driveSize(QStringLiteral("USR"));
    case S::SecurityCode:
        // The value until a client writes a code; a written one is found by value() before this is
        // reached.
        return qint64(0);
    case S::Baudrate:
        return m_baudRate;
    case S::LowPowerMode:
        return false;
    // The logger runs without trouble until a test writes what went wrong.
    case S::WatchdogErrors:
    case S::SkippedScan:
    case S::SkippedRecord:
        return qint64(0);
    case S::DataTableName: {
        // The names lie one after the other in pieces of 24 characters: element 50 is character 2
        // of the third table's name. Tables beyond the list read as 0.
        const qint32 table = element / TableNameLength;
        return table < data.size() ? character(data[table]->name, element % TableNameLength)
                                   : qint64(0);
    }
    case S::DataRecordSize: {
        // Only the first data table is copied to the card, where a logger has one.
        const qint32 table = element / perTable;
        // The remainder is 1 for the card column and 0 for memory; where there is one value per
        // table it is 0 throughout, so the card is not asked for.
        const bool card = element % perTable;
        if (table >= data.size() || (card && (table > 0 || !hasCard())))
            return qint64(0);
        return qint64(stored(*data[table]));
    }
    case S::DataFillDays: {
        const qint32 table = element / perTable;
        if (table >= data.size() || (element % perTable && !hasCard()))
            return 0.0;
        // The card keeps ten times the records the memory keeps.
        const double records = double(data[table]->size) * (element % perTable ? 10 : 1);
        // Records times interval, in days: 2000 records at 5 seconds are 10000 seconds, about
        // 0.116 days in memory and 1.16 on the card.
        return records * double(data[table]->interval) / double(Day);
    }
    default:
        return {};
    }
}

} // namespace commserver
