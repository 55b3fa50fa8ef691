#pragma once
// The storage devices of one simulated logger ("CPU", "CRD", "USR") and the files on them, with
// the run attributes a logger keeps for its programs. Names are checked as a logger checks them:
// a plain file name, never a path. Not thread-safe; TLoggerFiles guards it. No message and no
// file format here.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace commserver {

struct TSimFile
{
    QString name;
    QByteArray contents;
    bool runNow = false;
    bool runOnPowerUp = false;
    bool readOnly = false;
    bool paused = false;
    // Server time of the last change.
    qint64 lastUpdate = 0;
};

struct TSimStorageDevice
{
    QString name;
    qint64 capacity = 0;
    QList<TSimFile> files;

    qint64 freeBytes() const;
    // Names compared without regard to case; none when the device has no such file.
    TSimFile *find(const QString &fileName);
    const TSimFile *find(const QString &fileName) const;
};

class TSimFileSystem
{
public:
    // File-control outcomes, as the acknowledgement carries them.
    enum ControlOutcome : quint32 {
        Success = 1,
        CommunicationFailed = 2,
        CommunicationDisabled = 3,
        PermissionDenied = 4,
        OutOfSpace = 5,
        BadName = 6,
        InvalidCommand = 8,
        DeviceLocked = 9,
        NetworkLocked = 10,
    };
    // File-control commands.
    enum Command : quint32 {
        RunAlways = 1,
        RunOnPowerUp = 2,
        Delete = 4,
        Format = 5,
        Stop = 7,
        StopAndClear = 8,
        RunNow = 10,
        Pause = 11,
        Resume = 12,
        RunAlwaysEraseCard = 13,
        RunNowEraseCard = 14,
    };

    // A logger fresh from the factory, running the program from its CPU.
    static TSimFileSystem withProgram(const QString &program, const QByteArray &text, qint64 now);
    // The three devices, empty.
    TSimFileSystem();

    // Whether a name is one a logger takes for a file (see LoggerFileName): not empty, not too
    // long, no path and no character a logger's file system refuses.
    static bool validFileName(const QString &name);
    // A logger's full name of a file ("CPU:prog.dld") split into its device, in upper case, and
    // its file name; a name without a device is on "CPU". False when the device is unknown.
    bool split(const QString &loggerName, QString &device, QString &fileName) const;

    QList<TSimStorageDevice> &devices() { return m_devices; }
    const QList<TSimStorageDevice> &devices() const { return m_devices; }
    TSimStorageDevice *device(const QString &name);
    const TSimFile *find(const QString &loggerName) const;

    // How storing a file went.
    enum StoreOutcome { Stored, NoRoom, ReadOnlyFile };
    // How storing a file of that size would go, without storing it; on a device split() accepted,
    // with a valid name.
    StoreOutcome canStore(const QString &device, const QString &fileName, qint64 size) const;
    // Stores (or replaces) a file on a device split() accepted, with a valid name.
    StoreOutcome store(
        const QString &device, const QString &fileName, const QByteArray &contents, qint64 now);
    // A program the logger was sent and compiled: stored on "CPU" under the name sent (a file of
    // that name in other case is replaced and keeps its name) and the one program that runs.
    StoreOutcome keepRunningProgram(
        const QString &fileName, const QByteArray &contents, qint64 now);
    // Carries out one file-control command with its argument.
    ControlOutcome control(quint32 command, const QString &argument, qint64 now);
    // Whether a program is set to run now (paused or not).
    bool runsAProgram() const;

private:
    ControlOutcome runOptions(quint32 command, const QString &argument, qint64 now);
    ControlOutcome remove(const QString &argument);
    ControlOutcome format(const QString &argument);
    ControlOutcome stop(quint32 command, qint64 now);
    ControlOutcome pause(qint64 now);
    TSimFile *running();
    // Resolves a device:file argument to a listed file.
    ControlOutcome resolve(const QString &argument, TSimStorageDevice *&device, TSimFile *&file);
    void eraseCardData();

    QList<TSimStorageDevice> m_devices;
};

} // namespace commserver
