/*
 * Keeps one station per device: its settings as encoded bytes and, for a logger, a clock and a
 * program. A station comes into being on the first call of station(), filled with defaults chosen
 * by device type; find() only looks. A value from outside is judged by checkSetting against a
 * table of formats, and storing it is left to the caller. Loading, associating or stopping a
 * program changes the station's program and the settings that report it together, which keeps the
 * two in step.
 */
#include "stand-ins/commserver/world/SimStations.h"

#include "messaging/wire/VmrStream.h"
#include "messaging/wire/VmrTypes.h"
#include "stand-ins/commserver/world/SimCompiler.h"
#include "stand-ins/commserver/world/SimFieldCal.h"
#include "stand-ins/commserver/world/SimModels.h"
#include "stand-ins/commserver/world/SimProgramTables.h"
#include "stand-ins/commserver/world/SimValues.h"

#include <QStringList>

namespace commserver {

namespace {

// The shape a setting's bytes must have. Byte and Bool are checked alike, as one byte of any
// value. Structured goes unread; both settings of that kind, 13 and 38, are read-only, so
// checkSetting turns them away earlier.
enum class StationSettingKind {
    UInt4,
    UInt2,
    Byte,
    Bool,
    ClockSchedule,
    CollectSchedule,
    Ascii,
    Unicode,
    DialList,
    Country,
    Structured
};

struct StationSettingFormat
{
    StationSettingKind kind;
    bool readOnly = false;
};

const QMap<quint32, StationSettingFormat> &stationSettingFormats()
{
    // Ids absent here are refused as unknown, so each id that defaultSettings fills has a row too.
    // A row without a second value is writable.
    static const QMap<quint32, StationSettingFormat> table = {
        {1, {StationSettingKind::ClockSchedule}},
        {2, {StationSettingKind::UInt4}},
        {3, {StationSettingKind::UInt4}},
        {4, {StationSettingKind::UInt4}},
        {5, {StationSettingKind::CollectSchedule}},
        {6, {StationSettingKind::Ascii}},
        {10, {StationSettingKind::Bool}},
        {11, {StationSettingKind::UInt4}},
        {12, {StationSettingKind::Byte}},
        {13, {StationSettingKind::Structured, true}},
        {15, {StationSettingKind::Ascii}},
        {18, {StationSettingKind::Bool}},
        {20, {StationSettingKind::UInt4}},
        {21, {StationSettingKind::UInt4}},
        {22, {StationSettingKind::Bool}},
        {24, {StationSettingKind::DialList}},
        {25, {StationSettingKind::Unicode}},
        {28, {StationSettingKind::Bool}},
        {34, {StationSettingKind::UInt4, true}},
        {35, {StationSettingKind::UInt4}},
        {36, {StationSettingKind::Bool}},
        {37, {StationSettingKind::UInt4}},
        {38, {StationSettingKind::Structured, true}},
        {39, {StationSettingKind::Bool}},
        {40, {StationSettingKind::Bool}},
        {41, {StationSettingKind::Bool}},
        {55, {StationSettingKind::UInt2}},
        {56, {StationSettingKind::Bool}},
        {57, {StationSettingKind::Bool}},
        {58, {StationSettingKind::UInt4}},
        {59, {StationSettingKind::Ascii}},
        {60, {StationSettingKind::UInt4}},
        {61, {StationSettingKind::UInt4}},
        {62, {StationSettingKind::UInt4}},
        {63, {StationSettingKind::Bool}},
        {64, {StationSettingKind::Country}},
        {65, {StationSettingKind::Ascii}},
        {66, {StationSettingKind::Ascii}},
        {67, {StationSettingKind::Bool}},
        {68, {StationSettingKind::Bool}},
        {70, {StationSettingKind::UInt4}},
        {71, {StationSettingKind::UInt2}},
        {72, {StationSettingKind::Bool}},
        {73, {StationSettingKind::Byte}},
        {74, {StationSettingKind::UInt2}},
        {75, {StationSettingKind::Byte}},
        {78, {StationSettingKind::UInt4}},
        {79, {StationSettingKind::UInt2}},
        {81, {StationSettingKind::UInt4}},
        {83, {StationSettingKind::UInt4}},
        {84, {StationSettingKind::Bool}},
        {85, {StationSettingKind::UInt4}},
        {86, {StationSettingKind::Unicode, true}},
        {88, {StationSettingKind::Bool}},
        {89, {StationSettingKind::Ascii, true}},
        {91, {StationSettingKind::UInt4}},
        {92, {StationSettingKind::Bool}},
    };
    return table;
}

using namespace SimValues;

QByteArray loggerProgram(qint32 outcome, const QString &name, qint64 when, const QString &results)
{
    return encode([&](TVmrStream &s) {
        s.appendInt4(outcome);
        s.appendAsciiString(name);
        s.appendInt8(when);
        s.appendAsciiString(results);
    });
}

// Whether the value reads exactly as its kind.
bool wellFormed(StationSettingKind kind, const QByteArray &value)
{
    // The value is read as its kind and must then be used up: a UInt4 of five bytes leaves one
    // unread and fails.
    TVmrStream s(value);
    switch (kind) {
    case StationSettingKind::UInt4:
        s.readUInt4();
        break;
    case StationSettingKind::UInt2:
        s.readUint2();
        break;
    case StationSettingKind::Byte:
    case StationSettingKind::Bool:
        s.readByte();
        break;
    case StationSettingKind::ClockSchedule:
        // Seventeen bytes are what defaultSettings writes for setting 1: a bool (1), an Int8 (8)
        // and two UInt4 (4 each).
        s.readRaw(17);
        break;
    case StationSettingKind::CollectSchedule:
        // Likewise for setting 5: 1 + 8 + 4 * 4 = 25. What the fields hold is not checked.
        s.readRaw(25);
        break;
    case StationSettingKind::Ascii:
        s.readByteArray();
        break;
    case StationSettingKind::Unicode:
        s.readUnicodeString();
        break;
    case StationSettingKind::DialList:
        // The count comes from the value itself, so the loop also ends once a read runs past the
        // data. A count of zero or less reads no entries.
        for (qint32 n = s.readInt4(); n > 0 && !s.overrun(); --n) {
            s.readInt4();
            s.readByteArray();
        }
        break;
    case StationSettingKind::Country:
        s.readUInt4();
        s.readByteArray();
        break;
    case StationSettingKind::Structured:
        return true;
    }
    return s.allRead();
}

const QString DefaultProgramName = QLatin1String(TSimLogger::DefaultProgram);

QByteArray defaultProgram(const QString &station)
{
    return QStringLiteral("; Program of %1\r\nBEGIN\r\n  SCAN 60\r\n  LOG BATTERY\r\nEND\r\n")
        .arg(station)
        .toLatin1();
}

// What the compile results say of a program refused: its first errors, each with its line, so
// that the results stay well within what a setting holds.
QString compileFailure(const QList<SimCompiler::TError> &errors)
{
    // Ten errors of about 200 characters stay far below MaxSettingSize. With 12 errors the text
    // holds the first ten, then "12 errors in all".
    constexpr qsizetype MostErrorsTold = 10;
    constexpr qsizetype LongestErrorTold = 200;
    if (errors.isEmpty())
        return {};
    QStringList told;
    for (const SimCompiler::TError &error : errors.mid(0, MostErrorsTold)) {
        const QString text = error.text.size() > LongestErrorTold
            ? error.text.left(LongestErrorTold) + QLatin1String("...")
            : error.text;
        // The line number goes in first and the error's text last, so that a percent sign with a
        // digit in the text is not taken for a place marker.
        told.append(QStringLiteral("line %1: %2").arg(error.line).arg(text));
    }
    if (errors.size() > MostErrorsTold)
        told.append(QStringLiteral("%1 errors in all").arg(errors.size()));
    return QStringLiteral("Compile failed: ") + told.join(QLatin1String("\r\n"));
}

} // namespace

TSimStation &TSimStations::station(const TSimDevice &device)
{
    // The reference points into m_stations and ends when forget drops the device. A station
    // already there is returned without a look at the device's present type.
    auto found = m_stations.find(device.id);
    if (found != m_stations.end())
        return *found;
    TSimStation made;
    made.settings = defaultSettings(device.type, device.id);
    // Each logger stands a little off the server's clock, and runs a little fast once set.
    made.clock = defaultClock(device);
    if (TTessaroDevice::IsALogger(device.type)) {
        made.program = initialProgram(device);
        made.settings[CurrentProgram] = ascii(QStringLiteral("CPU:") + made.program.name);
    }
    return *m_stations.insert(device.id, made);
}

TSimLoggerClock TSimStations::defaultClock(const TSimDevice &device)
{
    // Both figures come from the id alone, so a device gets the same clock each time. The offset
    // runs from 5000 to 94000, the second figure from 20 to 49. For id 3: 3 * 7919 = 23757, the
    // remainder by 90 is 87, plus 5 gives 92, so 92000 and 23.
    return TSimLoggerClock(qint64((device.id * 7919) % 90 + 5) * 1000, 20 + device.id % 30);
}

TSimProgram TSimStations::initialProgram(const TSimDevice &device)
{
    if (!TTessaroDevice::IsALogger(device.type))
        return {};
    return device.type == ldiQL60
        ? TSimProgram {TSimFieldCal::ProgramName, TSimFieldCal::programText()}
        : TSimProgram {DefaultProgramName, defaultProgram(device.name)};
}

const TSimStation *TSimStations::find(quint32 deviceId) const
{
    const auto found = m_stations.constFind(deviceId);
    // Null means that no station was made yet, not that the network lacks the device.
    return found == m_stations.cend() ? nullptr : &*found;
}

void TSimStations::forget(const QList<quint32> &deviceIds)
{
    for (const quint32 id : deviceIds)
        m_stations.remove(id);
}

QMap<quint32, QByteArray> TSimStations::defaultSettings(TDeviceTypeId type, quint32 deviceId)
{
    // The settings are laid down in layers: a common base, then the logger's values, then those of
    // single types. A later layer overwrites an earlier one, as MaxTimeOnLine goes from 0 to
    // 600000 for a logger.
    QMap<quint32, QByteArray> settings;
    settings[MaxTimeOnLine] = uint4(0);
    settings[4] = uint4(0);
    settings[CommEnabled] = boolean(true);
    if (TTessaroDevice::IsALogger(type)) {
        settings[1] = encode([](TVmrStream &s) {
            s.appendBool(true);
            s.appendInt8(0);
            s.appendUInt4(86400000);
            s.appendUInt4(5000);
        });
        settings[MaxTimeOnLine] = uint4(600000);
        settings[3] = uint4(998);
        settings[5] = encode([](TVmrStream &s) {
            s.appendBool(false);
            s.appendInt8(0);
            s.appendUInt4(3600000);
            s.appendUInt4(600000);
            s.appendUInt4(3);
            s.appendUInt4(86400000);
        });
        // No security: the code a logger leaves the factory with.
        settings[6] = ascii(QStringLiteral("0"));
        settings[DoHoleCollect] = boolean(true);
        settings[LoggerProgram] = loggerProgram(0, QString(), 0, QString());
        settings[20] = uint4(0);
        settings[21] = uint4(2);
        settings[28] = boolean(true);
        settings[34] = uint4(deviceId);
        settings[35] = uint4(100);
        settings[78] = uint4(1);
        settings[84] = boolean(false);
        // The rate of the logger's serial port, which its status table reports too.
        settings[MaxBaudRate] = uint4(115200);
        if (TTessaroDevice::IsZorvikLogger(type))
            settings[55] = uint2(quint16(100 + deviceId));
        // The labels an array-based logger's program gives its first input locations.
        if (TTessaroDevice::IsArrayBased(type))
            settings[InputLocationLabels] = inputLocationLabels({{1, QStringLiteral("BattV")},
                {2, QStringLiteral("AirTC")}, {3, QStringLiteral("RH")}});
    }
    switch (type) {
    case ldiComPort:
        settings[11] = uint4(9600);
        settings[15] = ascii(QStringLiteral("ttyS0"));
        settings[70] = uint4(115200);
        break;
    case ldiIPComPort:
        settings[15] = ascii(QStringLiteral("192.0.2.10:6785"));
        settings[88] = boolean(false);
        break;
    case ldiPHModem:
        settings[25] = unicode(QStringLiteral("Standard 56000 bps Modem"));
        settings[24] = encode([](TVmrStream &s) { s.appendInt4(0); });
        break;
    case ldiZorvikPort:
    case ldiZorvikPortHD:
        settings[55] = uint2(1);
        settings[72] = boolean(false);
        // The base's link, which the summary of a packet-network logger's path reports.
        settings[MaxBaudRate] = uint4(115200);
        break;
    case ldiTapiRemote:
        settings[63] = boolean(true);
        settings[64] = encode([](TVmrStream &s) {
            s.appendUInt4(1);
            s.appendAsciiString(QStringLiteral("United States"));
        });
        settings[65] = ascii(QStringLiteral("435"));
        settings[66] = ascii(QStringLiteral("5550100"));
        break;
    default:
        break;
    }
    return settings;
}

TSimStations::SetOutcome TSimStations::checkSetting(quint32 id, const QByteArray &value)
{
    // The id is judged before the bytes, so a read-only setting answers ReadOnly whatever the
    // value is. Changed means here that the value may be stored.
    const auto format = stationSettingFormats().constFind(id);
    if (format == stationSettingFormats().cend())
        return UnknownSetting;
    if (format->readOnly)
        return ReadOnly;
    // No setting of a real logger comes near this; a stored line must hold any value kept.
    if (value.size() > MaxSettingSize)
        return InvalidValue;
    return wellFormed(format->kind, value) ? Changed : InvalidValue;
}

bool TSimStations::canOverride(quint32 id)
{
    return id == MaxTimeOnLine || id == DoHoleCollect || id == CommEnabled;
}

QMap<quint32, QByteArray> TSimStations::effectiveSettings(const TSimStation &station)
{
    // Working on a copy leaves the stored settings ready for when the override ends. With 600000
    // stored for MaxTimeOnLine and 0 overriding it, the client reads 0.
    QMap<quint32, QByteArray> settings = station.settings;
    settings.insert(station.overridden);
    return settings;
}

qint64 TSimStations::baudRate(const QMap<quint32, QByteArray> &settings)
{
    // A missing setting comes back as an empty array, so the size test covers both a missing and a
    // cut-off value.
    const QByteArray value = settings.value(MaxBaudRate);
    return value.size() < 4 ? 0 : qint64(TVmrStream(value).readUInt4());
}

void TSimStations::setBaudRate(TSimStation &station, qint64 rate)
{
    station.settings[MaxBaudRate] = uint4(quint32(rate));
}

qint32 TSimStations::timeZoneDiff(const QMap<quint32, QByteArray> &settings)
{
    // The format table lists this setting as UInt4, which checks its four bytes and not their
    // sign. Here they are read as signed: 4291367296 means -3600000, an hour behind the server.
    const QByteArray value = settings.value(TimeZoneDiff);
    if (value.size() < 4)
        return 0;
    TVmrStream stream(value);
    return stream.readInt4();
}

quint16 TSimStations::packetAddress(const QMap<quint32, QByteArray> &settings)
{
    const QByteArray value = settings.value(PacketAddress);
    if (value.size() < 2)
        return 0;
    TVmrStream stream(value);
    return stream.readUint2();
}

quint16 TSimStations::loggerAddress(const QMap<quint32, QByteArray> &settings, quint16 written)
{
    // Zero stands for no address at both steps. With nothing written and 107 on the path the
    // result is 107; with neither it is 1.
    if (written != 0)
        return written;
    const quint16 path = packetAddress(settings);
    return path != 0 ? path : 1;
}

quint16 TSimStations::answeringAddress(const TSimStation &station)
{
    // Unlike loggerAddress, this can return 0: a path that names no address gets no factory
    // address in its place.
    if (station.failure == TSimFailure::OtherLogger && station.foundAddress != 0)
        return station.foundAddress;
    return station.address != 0 ? station.address : packetAddress(station.settings);
}

TSimFailure TSimStations::failureOnPath(const TSimStation &station, TDeviceTypeId type)
{
    // The found logger counts as reached once type and setting 55 both match it. Found at 120 with
    // 107 on the path, OtherLogger stays; with 120 in the setting the link works.
    const bool reached = station.failure == TSimFailure::OtherLogger && station.foundAddress != 0
        && station.foundModel == type && packetAddress(station.settings) == station.foundAddress;
    if (reached)
        return TSimFailure::None;
    // A logger given another address answers only a path that names it.
    if (station.failure == TSimFailure::None && station.address != 0
        && packetAddress(station.settings) != station.address)
        return TSimFailure::Unreachable;
    // A failure set on the station comes through unchanged and outranks the address check above,
    // which applies only under None.
    return station.failure;
}

TSimCompileResult TSimStations::loadProgram(TSimStation &station, TDeviceTypeId type,
    const QString &name, const QByteArray &text, const QDateTime &now)
{
    // An empty result.text means that nothing has refused the program so far. The checks run from
    // model to compiler to the failure set on the station, and each is skipped once a reason is
    // there.
    TSimCompileResult result;
    const QString model = SimModels::programModel(text);
    if (!SimModels::runs(type, model))
        result.text
            = QStringLiteral("Compile failed: line 1: the program was made for the %1, which this "
                             "logger does not run")
                  .arg(model);
    if (result.text.isEmpty())
        result.text = compileFailure(SimCompiler::compile(text));
    // The set failure comes last, so real compile errors are reported in its place.
    if (result.text.isEmpty() && station.failure == TSimFailure::CompileError)
        result.text = QStringLiteral("Compile failed: line 1: the logger refused the program");
    // The verdict has to be taken before the success message fills the text.
    result.compiled = result.text.isEmpty();
    if (result.compiled) {
        result.text = QStringLiteral("%1 compiled: %2 lines, %3 bytes")
                          .arg(name)
                          .arg(text.count('\n'))
                          .arg(text.size());
        associateProgram(station, name, text);
    }
    station.settings[LoggerProgram]
        = loggerProgram(result.compiled ? 0 : 2, name, DateTimeToVmrTime(now), result.text);
    return result;
}

void TSimStations::stopProgram(TSimStation &station)
{
    // LoggerProgram is left alone, so compileResults still tells of the last compile after a stop.
    // The current program becomes an empty text, without the "CPU:" in front.
    station.program = {};
    station.settings[CurrentProgram] = ascii(QString());
}

QString TSimStations::compileResults(const QMap<quint32, QByteArray> &settings)
{
    // The first three fields are read only to get past them, in the order loggerProgram wrote
    // them; the two must change together. Without the setting the stream is empty, the reads
    // overrun and the result is an empty text.
    TVmrStream s(settings.value(LoggerProgram));
    s.readInt4();
    s.readAsciiString();
    s.readInt8();
    const QString results = s.readAsciiString();
    return s.overrun() ? QString() : results;
}

void TSimStations::associateProgram(
    TSimStation &station, const QString &name, const QByteArray &text)
{
    station.program = {name, text};
    station.settings[CurrentProgram] = ascii(QStringLiteral("CPU:") + name);
    // A program that names the locations it measures labels them for every window.
    const std::optional<TSimProgramData> listed = SimProgramTables::read(text);
    // Only a station that already has the labels setting gets new ones; among the defaults,
    // array-based loggers have it. A program that lists no locations leaves the old labels in
    // place.
    if (listed && !listed->locations.isEmpty() && station.settings.contains(InputLocationLabels))
        station.settings[InputLocationLabels] = inputLocationLabels(listed->locations);
}

QByteArray TSimStations::inputLocationLabels(const QList<TSimInputLocation> &locations)
{
    return encode([&](TVmrStream &s) {
        s.appendInt4(qint32(locations.size()));
        for (const TSimInputLocation &location : locations) {
            s.appendUint2(location.id);
            s.appendUnicodeString(location.label);
        }
    });
}

} // namespace commserver
