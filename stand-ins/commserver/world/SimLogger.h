#pragma once
// The tables of one simulated datalogger and the records that accrue in them as simulated time
// passes. A record is never stored: its values follow from the logger's seed, its table and its
// time, so any record the table still holds can be produced again, the same every time.
// Table-based loggers hold "Public", "Status" and three data tables; array-based loggers hold
// their final-storage areas and "ports_and_flags". QL60 loggers run the field calibration program,
// whose variables are in their "Public" table. Knows nothing of messages or files.
#include "messaging/wire/TessaroDevice.h"
#include "stand-ins/commserver/world/SimFieldCal.h"
#include "stand-ins/commserver/world/SimLoggerClock.h"
#include "stand-ins/commserver/world/SimProgramRun.h"
#include "stand-ins/commserver/world/SimValueSource.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <map>
#include <optional>
#include <tuple>

namespace commserver {

// What a field shows; the logger computes each element's value from it.
enum class TSimSignal {
    // A measurement of a program's: what it measures and how it is processed follow from the
    // field's name, units, process and instruction (see TSimValueSource).
    Measured,
    AirTemperature,
    AirTemperatureAverage,
    AirTemperatureMax,
    AirTemperatureMaxTime,
    AirTemperatureMin,
    AirTemperatureMinTime,
    PanelTemperature,
    Humidity,
    Battery,
    ScanCounter,
    ArrayId,
    Port,
    Flag,
    StationName,
    ProgramName,
    CompileResults,
    CardBytesFree,
    CardStatus,
    CPUDriveFree,
    USRDriveFree,
    MemoryFree,
    StartTime,
    DataTableName,
    DataRecordSize,
    DataFillDays,
    ZorvikAddress,
    SecurityCode,
    Baudrate,
    USRDriveSize,
    LowPowerMode,
    // A text the program keeps in its public table for the user to change.
    SiteNote,
    // One of the logger's input locations, shown by an input-locations area.
    InputLocation,
    // Counters of trouble the program met, which the user may set back.
    WatchdogErrors,
    SkippedScan,
    SkippedRecord,
    // A variable of the field calibration program (see TSimFieldCal).
    FieldCal,
    // The time of an array's record as the logger writes it: its year, day of the year, hour
    // and minute (hhmm, midnight 2400 of the day before) and seconds.
    Year,
    DayOfYear,
    HourMinute,
    Seconds,
};

struct TSimField
{
    QString name;
    quint32 dataType = 0;
    QString units;
    QString process;
    // Size of each dimension; none for a scalar. For a character field the last one is the
    // character position.
    QList<qint32> dimensions;
    TSimSignal signal = TSimSignal::AirTemperature;
    QString description;
    // The instruction that measures the field, as the program names it; empty when unknown.
    QString instruction;
    // How the program computes the field from others, where it does.
    TSimCalculation::Ptr calculation = nullptr;
    // The multiplier, offset and configuration of the instruction that measures it.
    TSimReading reading = {};
    // Where its elements hold what others show (an output that starts at an alias or at an
    // element of an array, an array whose parts different measurements fill), what each element
    // reads; none for an element that reads as the field says.
    QList<TSimCalculation::Ptr> elementCalculations = {};

    // Elements the field holds (1 for a scalar), the last dimension running fastest.
    qint32 elementCount() const;
};

// One output of a program: an array an array-based logger writes to final storage, or a data
// table of a logger that keeps tables. Its array id (0 when the program gives none), its name
// (empty when the program gives none), the time between its records (nanoseconds), the records
// it keeps (0 when the program leaves that to the logger) and its values. A value that measures
// something has the signal of the measurement and processes it over the record's interval as its
// process says ("Avg", "Max", "Min", "Tot", "TMx" and "TMn" the time of the extreme, else the
// sample at the record's time); times have the time signals.
struct TSimArray
{
    quint32 id = 0;
    qint64 interval = 0;
    QList<TSimField> fields;
    QString name;
    quint32 size = 0;
};

// One input location of the logger, by its number, as an input-locations area lists it.
struct TSimInputLocation
{
    quint16 id = 0;
    QString label;
    bool operator==(const TSimInputLocation &) const = default;
};

// What a program tells of the logger's data: how often it measures, what it measures (its
// public variables or the input locations it uses, as fields) and the outputs it fills.
struct TSimProgramData
{
    // Time between its scans, nanoseconds: each scan measures anew and every table processes it.
    qint64 scan = 0;
    QList<TSimArray> arrays;
    // The input locations it measures, named by its labels.
    QList<TSimInputLocation> locations;
    // Its public variables, or where it lists input locations and says how each is measured,
    // one per location in that order.
    QList<TSimField> variables;
    // Whether the program's records carry their time stamps themselves (a program that declares
    // tables) rather than through the time values of its arrays.
    bool stampsRecords = false;
    // What it carries from one scan to the next (a value it reads before its scan computes it, a
    // port it sets where a condition holds); none where it carries nothing.
    std::shared_ptr<const TSimCarried> carried = nullptr;
    // What each control port it sets (numbered from 1) holds at the end of a scan: on where not 0.
    QMap<qint32, TSimCalculation::Ptr> ports = {};
    // What each flag it sets (numbered from 1) holds at the end of a scan: set where not 0.
    QMap<qint32, TSimCalculation::Ptr> flags = {};
    // The carried slot of each element of a public variable that the program reads before its scan
    // computes it, or never computes (a set point), by the variable's name in lower case and the
    // element: a value a user writes there is what the program's next scan reads.
    QMap<QString, QMap<qint32, qint32>> carriedSlots = {};
    // Tells the program's text from another's, the same in every run of the server.
    quint64 fingerprint = 0;
};

// Where the logger's clock was set while a table logged: from the server's time on, the table's
// records go on, numbered from firstNumber, at the times of its grid after the logger's time
// after. A clock set back repeats times, one set forward leaves a gap; numbers keep rising. The
// records after it were measured worldOffset later than their stamps say, so that the world's
// time goes on across the set as the server's does.
struct TSimClockBreak
{
    qint64 serverTime = 0;
    qint64 after = 0;
    quint32 firstNumber = 0;
    qint64 worldOffset = 0;
    bool operator==(const TSimClockBreak &) const = default;
};

struct TSimTable
{
    QString name;
    // Time between records, in nanoseconds.
    qint64 interval = 0;
    // Records the table keeps; older ones are overwritten.
    quint32 size = 0;
    QList<TSimField> fields;
    // Time stamp of record 0 (the logger's time, as every time of a table).
    qint64 firstRecordTime = 0;
    // The clock sets since record 0, oldest first.
    QList<TSimClockBreak> breaks;
    // How far the world's time was ahead of the logger's clock when the table started: its
    // records before the first break were measured that much after their stamps.
    qint64 worldOffset = 0;
    // Final storage written by a program that lists its arrays: the arrays take turns in time
    // order (at a time several arrays share, in the program's order), each at the multiples of
    // its interval from firstRecordTime on, and interval is the shortest of theirs. fields are
    // then the array id and as many values as the widest array has; a record holds its own
    // array's values. Empty for every other table.
    QList<TSimArray> arrays;
    // Time between the measurements a record processes; 0 for a second.
    qint64 scan = 0;
};

// A value a user wrote to a public variable of the program, at the world's time.
struct TSimVariableWrite
{
    qint64 world = 0;
    QString variable;
    qint32 element = 0;
    double value = 0;
    bool operator==(const TSimVariableWrite &) const = default;
};

// How far the program of the fingerprint, started at the world's time started, had run.
struct TSimKeptRun
{
    quint64 program = 0;
    qint64 started = 0;
    TSimRunState state;
    bool operator==(const TSimKeptRun &) const = default;
};

// What of a logger goes on across restarts of the server: when its program started (by its clock
// and by the world's), the seed its values follow from, how far the world's time is ahead of its
// clock, and for each of its own tables (by name) when it had its record 0, how far the world was
// ahead then and where the clock was set since. Its records follow, numbered on. Where its program
// carries values from scan to scan, how far the run had got and the values users wrote into it,
// so that it goes on from there rather than from its start.
struct TSimLoggerState
{
    qint64 start = 0;
    quint64 seed = 0;
    QMap<QString, qint64> tableOrigins;
    QMap<QString, QList<TSimClockBreak>> tableBreaks;
    QMap<QString, qint64> tableOffsets;
    std::optional<qint64> startWorld;
    qint64 worldOffset = 0;
    // Each of its own tables' interval, known of a logger in memory (a stored state names none):
    // a table of the name that records at another interval is another table, which the origin
    // and clock sets of this one do not concern.
    QMap<QString, qint64> tableIntervals;
    std::optional<TSimKeptRun> run;
    QList<TSimVariableWrite> written;
};

// When a record was made: the time the logger stamped it with, and the world's time then, at which
// what it holds was measured. The world's time is the logger's until its clock is first set; a set
// moves the clock, never the world, so the two part then.
struct TSimInstant
{
    qint64 stamp = 0;
    qint64 world = 0;
};

struct TSimRecord
{
    quint32 number = 0;
    quint32 fileMark = 0;
    qint64 timeStamp = 0;
    // Per field of the table, its elements in order: doubles for floating-point fields, qint64
    // for integers and times, bool, and the byte of each character.
    QList<QVariantList> values;
    // The fields, from the first, that are the record's own (an array's record of a table of
    // arrays); the others hold no value. -1 for all.
    qsizetype ownFields = -1;
};

// The table an input-locations area shows: its name and the locations it lists, in order.
struct TSimInputLocationTable
{
    QString name;
    QList<TSimInputLocation> locations;
    bool operator==(const TSimInputLocationTable &) const = default;
};

// How writing or reading a variable went, numbered as the server's acknowledgements carry it.
enum class TSimVariableOutcome : quint32 {
    Done = 1,
    ReadOnly = 2,
    NoTable = 3,
    NoField = 4,
    DoesNotFit = 5,
    PermissionDenied = 8,
    WrongType = 10,
    BadIndex = 11,
};

// What a status value written takes with it beyond itself.
enum class TSimStatusEffect {
    None,
    // The logger answers at another packet-network address (the station's to keep): a path that
    // names the old one no longer reaches it.
    AddressChanged,
    // The program was compiled again: every data table starts afresh.
    Recompiled,
    // The serial port runs at another rate: the station's setting of it follows.
    BaudRateChanged,
};

// The values a variable read found, or why it found none.
struct TSimVariableRead
{
    TSimVariableOutcome outcome = TSimVariableOutcome::Done;
    quint32 dataType = 0;
    QVariantList values;
};

// Every time a logger takes is the server's (its "now"), every time it gives is its own clock's:
// its records, their numbers and its status follow the clock it is told (setClock).
class TSimLogger
{
public:
    // The program a logger runs until another is sent; QL60 loggers run the field calibration
    // program instead.
    static constexpr const char *DefaultProgram = "Default.dld";

    // The logger's program started at startTime (the logger's time); each table's first record
    // falls on the first multiple of its interval that covers no time before it.
    // A program that tells of its data defines the logger's tables: the final storage of an
    // array-based logger holds its outputs as arrays (and nothing else); a logger that keeps
    // tables has its "Public" table of what the program measures and a table per output. What it
    // measures follows from the seed and the name it is made with.
    TSimLogger(const QString &name, TDeviceTypeId type, quint64 seed, qint64 startTime,
        const std::optional<TSimProgramData> &program = std::nullopt);

    const QString &name() const { return m_name; }
    TSimLoggerState state() const;
    // The logger goes on as it was when its state was taken; tables the state does not name keep
    // their own origin. Tables that hold the newest values go on numbering their records too.
    void restore(const TSimLoggerState &state);
    // A logger whose device was given a new name; the status table shows it.
    void setName(const QString &name) { m_name = name; }
    TDeviceTypeId type() const { return m_type; }
    // None while no program runs.
    const QList<TSimTable> &tables() const;
    // The table of that name, compared without regard to case; none when there is none.
    const TSimTable *table(const QString &name) const;
    // The table keeps that many records from now on (at least one); false when there is no
    // such table. For runs that collect more than a logger of the field holds.
    bool setTableSize(const QString &table, quint32 size);
    // The table gets floats named "Value" + their number after its fields until it has count
    // fields; false when there is no such table. For runs that watch wider tables than a
    // logger of the field has.
    bool widenTable(const QString &table, qsizetype count);

    // The clock the logger keeps; it starts off without an offset.
    const TSimLoggerClock &clock() const { return m_clock; }
    // The logger keeps the clock from now on, as it was all along.
    void setClock(const TSimLoggerClock &clock) { m_clock = clock; }
    // The logger's clock was set at the server's time now, from before to after: its tables go on
    // from the records they made by then.
    void clockWasSet(const TSimLoggerClock &before, const TSimLoggerClock &after, qint64 now);
    qint64 loggerTime(qint64 now) const { return m_clock.loggerTime(now); }

    // The number of the newest record stored at the server's time now; none before the first.
    std::optional<quint32> newestRecord(const TSimTable &table, qint64 now) const;
    // The oldest record the table still holds when newest is the newest.
    static quint32 oldestRecord(const TSimTable &table, quint32 newest);
    static qint64 recordTime(const TSimTable &table, quint32 number);
    // The record's stamp and the world's time when it was made.
    static TSimInstant recordInstant(const TSimTable &table, quint32 number);
    // The first record, in the order of their numbers, stamped at or after the logger's time.
    static quint32 firstRecordFrom(const TSimTable &table, qint64 time);
    // Record number's values. The caller asks only for records the table holds.
    TSimRecord record(const TSimTable &table, quint32 number) const;

    // Writes a variable of a table that holds the logger's current values (one record): value
    // (a double, qint64 or bool, or a QByteArray of characters for a character field) goes to
    // the element the subscripts name, missing trailing subscripts counting as 1. Characters
    // fill the named string from there to its end. Data tables keep a history that no one
    // rewrites, and the status values are the logger's own, except its settings: the station's
    // name, its packet-network address, its security code, its serial port's baud rate (one of
    // the standard rates), the size of its USR drive and its low-power mode. While the security
    // code is not 0 only the code itself may be written. effect tells what a write took with it.
    TSimVariableOutcome write(const QString &table, const QString &field,
        const QList<quint32> &subscripts, const QVariant &value, qint64 now,
        TSimStatusEffect *effect = nullptr);
    // Reads count values of a variable at the time, starting at the element the subscripts name;
    // for a character field count counts strings and each character is a value. Fewer values
    // when the field ends before.
    TSimVariableRead read(const QString &table, const QString &field,
        const QList<quint32> &subscripts, quint32 count, qint64 now) const;
    // The table's records restart: the first comes at the first interval boundary after now,
    // numbered 0. False when the logger has no such table.
    bool resetTable(const QString &table, qint64 now);

    // The tables of the input-locations areas made on the logger, after its own tables: each
    // has a field per listed location, named by its label, that holds the location's current
    // value. A value written to a location holds in every table that shows it. Returns whether
    // the tables changed.
    bool setInputLocationTables(const QList<TSimInputLocationTable> &tables);
    const QList<TSimInputLocationTable> &inputLocationTables() const { return m_inputLocations; }
    bool isInputLocationTable(const QString &name) const;

    // The program the logger runs and what compiling it said, as its status table reports them.
    // It starts at now, as a program just compiled does: its data tables start afresh, without
    // the records of the program before or of a time when none ran.
    void setProgram(const QString &program, const QString &compileResults, qint64 now);
    const QString &program() const { return m_program; }
    // What the station holds of its own and the status table shows: the program it runs, what
    // its last compile said and its serial port's baud rate. Without a program the logger holds
    // no tables, and so makes no records, until a program runs again. False when the logger
    // already had them so.
    bool followStation(const QString &program, const QString &compileResults, qint64 baudRate);
    const QString &compileResults() const { return m_compileResults; }
    qint64 baudRate() const { return m_baudRate; }
    bool running() const { return m_running; }
    // Free bytes of a storage device ("CPU", "CRD", "USR") as its files leave them, which the
    // status table reports for the card; false when the logger already had them so.
    bool setFreeBytes(const QString &device, qint64 bytes);
    // The size of a storage device, which the status table reports for the USR drive.
    void setDriveSize(const QString &device, qint64 bytes);
    // 0 for a device the logger does not have.
    qint64 driveSize(const QString &device) const;
    // The packet-network address the logger answers at, which its status table reports; the
    // station keeps it. False when the logger already had it.
    bool setAddress(quint16 address);
    quint16 address() const { return m_address; }
    // Free bytes of the device as last known; -1 when the logger has no such device.
    qint64 freeBytes(const QString &device) const;
    // What the logger tells a terminal of itself: its name, program, the free bytes of each of
    // its storage devices, its baud rate and its site note, one "name: value" line each.
    QByteArray statusReport(qint64 now) const;

private:
    // The element the subscripts name; none when one is out of range or there are too many.
    static std::optional<qint32> element(const TSimField &field, const QList<quint32> &subscripts);
    static bool writable(const TSimTable &table, const TSimField &field);
    const TSimField *findField(const TSimTable &table, const QString &name) const;
    QVariant value(const TSimTable &table, const TSimField &field, qint32 element,
        const TSimInstant &at) const;
    QVariant elementValue(const TSimTable &table, const TSimField &field, qint32 element,
        const TSimInstant &at) const;
    QVariant statusValue(const TSimField &field, qint32 element, qint64 time) const;
    // What a measuring field's element is to the value source.
    TSimMeasured measured(const TSimField &field, qint32 element = 0) const;
    // The measurement's value in a record of the table made then, processed over interval: the
    // world is measured at its own time, whatever the logger's clock says.
    QVariant measurement(const TSimTable &table, const TSimField &field, qint32 element,
        qint64 interval, const TSimInstant &at) const;
    // A value of a record made then: a part of its stamp, or a measurement processed over the
    // interval at the table's scan.
    QVariant processed(const TSimTable &table, qint64 interval, const TSimField &field,
        qint32 element, const TSimInstant &at) const;
    // The instant of the table's latest scan at the server's time now, whether or not its
    // record is kept yet.
    TSimInstant latestScan(const TSimTable &table, qint64 now) const;

    // The array and time of the grid's index-th record in a table of arrays.
    static std::pair<const TSimArray *, qint64> arrayRecord(const TSimTable &table, qint64 index);
    // Records of a table of arrays stamped at or before the time.
    static qint64 arrayRecordsUntil(const TSimTable &table, qint64 time);
    // The times a table's records may have, from its record 0 on (its grid): how many lie at or
    // before the time, and the index-th of them.
    static qint64 gridCount(const TSimTable &table, qint64 time);
    static qint64 gridTime(const TSimTable &table, qint64 index);
    // The index on the grid of the record with the number.
    static qint64 gridIndex(const TSimTable &table, quint32 number);
    // The newest record when the server's clock shows now and the logger's loggerNow.
    static std::optional<quint32> newestAt(const TSimTable &table, qint64 now, qint64 loggerNow);
    // A table started at the logger's time, the world's worldOffset ahead of it: its first
    // record comes at the first interval boundary after the start, over what it measured since.
    static void startTable(TSimTable &table, qint64 start, qint64 worldOffset);
    void addArrays(const TSimProgramData &program);
    void addProgramTables(const TSimProgramData &program);
    void addPortsAndFlags(TDeviceTypeId type);
    void addTable(const QString &name, qint64 interval, quint32 size, QList<TSimField> fields);
    // The tables whose records the status table reports on.
    QList<const TSimTable *> dataTables() const;

    QString m_name;
    TDeviceTypeId m_type;
    quint64 m_seed;
    qint64 m_startTime;
    // The world's time when the program started, from which its scans are counted.
    qint64 m_startWorld;
    // Time between the program's own scans, at which what it measures is new.
    qint64 m_ownScan;
    // How far the world's time is ahead of the logger's clock: nothing until the clock is first
    // set, when the logger's own time stands for the world's.
    qint64 m_worldOffset = 0;
    TSimLoggerClock m_clock;
    QList<TSimTable> m_tables;
    // The logger's own tables come first in m_tables, the input-locations tables after them.
    qsizetype m_ownTables = 0;
    QList<TSimInputLocationTable> m_inputLocations;
    // Values written to input locations, by location number.
    std::map<quint16, QVariant> m_locationsWritten;
    // What the program measures or computes in each input location, where it says so.
    std::map<quint16, TSimField> m_locationFields;
    // The location a field of an input-locations table shows; none for the logger's own tables.
    std::optional<quint16> locationOf(const TSimTable &table, const TSimField &field) const;
    // Recompiling the program starts every data table afresh.
    void recompile(qint64 now);
    // A table of the logger's own that records every second, whose numbering and clock sets a
    // new input-locations table takes on; none when it has none.
    const TSimTable *secondsTable() const;
    qint64 writtenInteger(TSimSignal signal, qint64 otherwise) const;

    // Values written to variables, by table, field and element index; they hold from then on.
    // A program's public variables are not among them: see m_runWrites.
    std::map<std::tuple<qsizetype, qsizetype, qint32>, QVariant> m_written;
    // Values written to the public variables the station's default program measures or counts,
    // with the world's time of the scan they were written at: a measurement is measured again at
    // the next scan, and the counter counts on from the value written. The status values keep
    // what is written to them.
    std::map<std::tuple<qsizetype, qsizetype, qint32>, std::pair<QVariant, qint64>> m_scanWritten;
    static bool measuredEachScan(TSimSignal signal);
    // Values written to the program's public variables, oldest first. Each shows until the
    // program's next scan; one the program carries goes into its run.
    QList<TSimVariableWrite> m_runWrites;
    QMap<QString, QMap<qint32, qint32>> m_slots;
    quint64 m_fingerprint = 0;
    // The scans of the program that ended by the world's time.
    qint64 scansBy(qint64 world) const;
    // The carried slot of the variable's element; none where the program carries none there.
    std::optional<qint32> slotOf(const QString &variable, qint32 element) const;
    // What a user wrote to the field's element and shows at the scan of the instant; none where
    // nothing was written since that scan began.
    std::optional<QVariant> writtenAtScan(
        const TSimField &field, qint32 element, const TSimInstant &at) const;
    // Whether the table is the public table of the program the logger runs.
    bool holdsProgramVariables(const TSimTable &table) const;
    // A value written to a public variable of the program is an event of its run at its scan.
    void writeToRun(const TSimField &field, qint32 element, const QVariant &value, qint64 now);
    bool m_running = true;
    QString m_program;
    QString m_compileResults;
    qint64 m_baudRate = 115200;
    // The note the program starts with: where the station stands, after its name.
    QString m_siteNote;
    // By upper-case device name.
    std::map<QString, qint64> m_freeBytes;
    std::map<QString, qint64> m_driveSizes;
    quint16 m_address = 1;
    // The field calibration of the program, for loggers that run it.
    std::optional<TSimFieldCal> m_fieldCal;
    // Whether the logger was made with what its program tells of its data.
    bool m_declared = false;
    // What the program carries from one scan to the next, and the ports it sets.
    std::shared_ptr<const TSimCarried> m_carried;
    QMap<qint32, TSimCalculation::Ptr> m_ports;
    QMap<qint32, TSimCalculation::Ptr> m_flags;
    // The program as it runs from its start, where it carries anything; copies of the logger
    // share it, as they share the start it runs from.
    std::shared_ptr<const TSimProgramRun> m_run;
    // The program runs again from its start as the logger now holds it, with the writes made to
    // it, or from the state kept of it.
    void startRun(const std::optional<TSimRunState> &kept = std::nullopt);
    // Whether the logger runs the default program, whose pump drives port 1.
    bool runsDefaultProgram() const;
    // Whether the logger has a card ("CRD"), onto which it copies its first data table.
    bool hasCard() const;
};

} // namespace commserver
