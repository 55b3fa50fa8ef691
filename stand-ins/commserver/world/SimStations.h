#pragma once
// The devices of the simulated network as a datalogger network behaves: each device's settings
// (with believable defaults by type), and for dataloggers their clock and the program they run.
// Tests make a station fail through its failure. Not thread-safe; the server state guards it.
#include "stand-ins/commserver/world/SimLogger.h"
#include "stand-ins/commserver/world/SimLoggerClock.h"
#include "stand-ins/commserver/world/SimNetwork.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>

namespace commserver {

// What goes wrong when the server talks to a station.
enum class TSimFailure : quint32 {
    None = 0,
    Unreachable = 1,
    Busy = 2,
    CommunicationDisabled = 3,
    CompileError = 4,
    // The logger that answers is not the one the path describes (see foundModel): links fail
    // when the logger is checked, and identification reports what is there. A packet-network
    // logger found at another address answers once the path names its model and that address.
    OtherLogger = 5,
    // The logger refuses the path's security code.
    WrongSecurityCode = 6,
    // The link opens, but the logger never finishes long work: table definition reads and
    // program sends stay unanswered.
    Silent = 7,
};

struct TSimProgram
{
    QString name;
    QByteArray text;
};

struct TSimStation
{
    // Each setting's encoded value, as it travels in the settings stream.
    QMap<quint32, QByteArray> settings;
    // Values of the running override; they stand in for the settings while it runs.
    QMap<quint32, QByteArray> overridden;
    TSimLoggerClock clock;
    TSimProgram program;
    // The packet-network address written to the logger; 0 while it answers at its path's.
    quint16 address = 0;
    TSimFailure failure = TSimFailure::None;
    // With OtherLogger: the model and packet-network address of the logger that answers.
    TDeviceTypeId foundModel = ldiNull;
    quint16 foundAddress = 0;
    // Outcomes tests give the station's answers in place of its own (0: none): opening the link
    // to it (and the clock checks that prove the link), and reading its table definitions.
    quint32 connectOutcome = 0;
    quint32 tableDefinitionsOutcome = 0;
    // The outcome each file-control command (by its code) answers with instead of being carried
    // out; a command not listed is carried out.
    QMap<quint32, quint32> fileControlOutcomes;
};

// How a program compiled.
struct TSimCompileResult
{
    bool compiled = false;
    QString text;
};

class TSimStations
{
public:
    // Outcomes of changing one setting, as the set-settings acknowledgement carries them.
    enum SetOutcome : quint32 { Changed = 0, UnknownSetting = 1, InvalidValue = 2, ReadOnly = 3 };
    // The settings the server itself fills or reads, by id.
    enum Setting : quint32 {
        MaxTimeOnLine = 2,
        DoHoleCollect = 10,
        LoggerProgram = 13,
        ComPortId = 15,
        TimeZoneDiff = 20,
        CommEnabled = 22,
        InputLocationLabels = 38,
        PacketAddress = 55,
        MaxBaudRate = 70,
        CurrentProgram = 89,
    };
    static constexpr qsizetype MaxSettingSize = 16 * 1024;

    // The station of a device, made with its type's defaults when the world has none yet.
    TSimStation &station(const TSimDevice &device);
    const TSimStation *find(quint32 deviceId) const;
    // Drops the stations of the devices deleted.
    void forget(const QList<quint32> &deviceIds);

    static QMap<quint32, QByteArray> defaultSettings(TDeviceTypeId type, quint32 deviceId);
    // The clock a logger leaves the factory with: off the server's by a few seconds of its own.
    static TSimLoggerClock defaultClock(const TSimDevice &device);
    // The program a logger leaves the factory with; none for a device that is no logger.
    static TSimProgram initialProgram(const TSimDevice &device);
    // Checks one setting's value without storing it.
    static SetOutcome checkSetting(quint32 id, const QByteArray &value);
    static bool canOverride(quint32 id);

    // The settings a client reads: the stored ones with the running override's values over them.
    static QMap<quint32, QByteArray> effectiveSettings(const TSimStation &station);
    // The packet-network address the settings name (setting 55), 0 without one.
    static quint16 packetAddress(const QMap<quint32, QByteArray> &settings);
    // The fastest rate of the device's link (setting 70): a logger's serial port rate. 0 when
    // the settings name none.
    static qint64 baudRate(const QMap<quint32, QByteArray> &settings);
    static void setBaudRate(TSimStation &station, qint64 rate);
    // How far the logger's time zone is ahead of the server's (setting 20), in milliseconds.
    static qint32 timeZoneDiff(const QMap<quint32, QByteArray> &settings);
    // The packet-network address the logger answers at and reports: the one written to it, else
    // its path's, else the one it leaves the factory with (1).
    static quint16 loggerAddress(const QMap<quint32, QByteArray> &settings, quint16 written);
    // Where a packet-network logger answers on its port's line: at the address of the logger
    // found in its place, else at its own.
    static quint16 answeringAddress(const TSimStation &station);
    // The failure a link along the path of a station of this type meets.
    static TSimFailure failureOnPath(const TSimStation &station, TDeviceTypeId type);

    // Compiles the program on a logger of the type as SimCompiler reads it; on success it becomes
    // the running program, else the one that ran runs on. The logger program setting then holds
    // the outcome (0 compiled, 2 not) and the results (a refusal's errors with their lines), the
    // current program setting the running program. A program made for a model the type does not
    // run fails on its first line.
    static TSimCompileResult loadProgram(TSimStation &station, TDeviceTypeId type,
        const QString &name, const QByteArray &text, const QDateTime &now);
    // The running program was stopped: the logger runs nothing until a program runs again.
    static void stopProgram(TSimStation &station);
    // What the logger's last compile said (nothing when it never compiled or said nothing).
    static QString compileResults(const QMap<quint32, QByteArray> &settings);
    // The program file that describes the logger's data, as a client associates it: it becomes
    // the station's program without being compiled.
    static void associateProgram(TSimStation &station, const QString &name, const QByteArray &text);
    // The labels of input locations as the setting carries them.
    static QByteArray inputLocationLabels(const QList<TSimInputLocation> &locations);

    const QMap<quint32, TSimStation> &stations() const { return m_stations; }
    // For the stored form: a station put back as it was stored.
    void restore(quint32 deviceId, const TSimStation &station)
    {
        m_stations.insert(deviceId, station);
    }

private:
    QMap<quint32, TSimStation> m_stations;
};

} // namespace commserver
