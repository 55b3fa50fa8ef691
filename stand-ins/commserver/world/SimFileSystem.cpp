/*
 * Models a logger's drives in memory, together with the commands that store, run, stop and delete
 * files on them. control() passes each command to one operation, and those that name a file find
 * it through resolve(). Which program runs is recorded only as flags on the files, so running()
 * has to search for it, and starting one program must clear the flag on all others. Pointers to
 * files hold only until a file list changes.
 */
#include "stand-ins/commserver/world/SimFileSystem.h"

#include "messaging/wire/LoggerFileName.h"
#include "stand-ins/commserver/world/SimFieldCal.h"

namespace commserver {

namespace {

struct DeviceKind
{
    const char *name;
    qint64 capacity;
};
// An internal drive, a memory card and a small user drive.
constexpr DeviceKind DeviceKinds[] = {
    {"CPU", 2 * 1024 * 1024},
    {"CRD", 8 * 1024 * 1024},
    {"USR", 256 * 1024},
};

} // namespace

qint64 TSimStorageDevice::freeBytes() const
{
    qint64 used = 0;
    for (const TSimFile &file : files)
        used += file.contents.size();
    // withProgram() adds its files without checking for room, so the sum can exceed the capacity;
    // the result then is 0, not negative.
    return qMax<qint64>(0, capacity - used);
}

// Names match without regard to case. The result is null when there is no such file, and the
// pointer must not be kept across an append or removal.
TSimFile *TSimStorageDevice::find(const QString &fileName)
{
    for (TSimFile &file : files)
        if (file.name.compare(fileName, Qt::CaseInsensitive) == 0)
            return &file;
    return nullptr;
}

const TSimFile *TSimStorageDevice::find(const QString &fileName) const
{
    // The cast lets both overloads share one search, which alters no file.
    return const_cast<TSimStorageDevice *>(this)->find(fileName);
}

TSimFileSystem::TSimFileSystem()
{
    // The order of the table matters: withProgram() puts its program on the first device, the CPU
    // drive.
    for (const DeviceKind &kind : DeviceKinds)
        m_devices.append({QLatin1String(kind.name), kind.capacity, {}});
}

TSimFileSystem TSimFileSystem::withProgram(
    const QString &program, const QByteArray &text, qint64 now)
{
    TSimFileSystem system;
    // An invalid name leaves the drives empty, with no program running.
    if (validFileName(program)) {
        TSimFile file {program, text, true, true, false, false, now};
        system.m_devices.first().files.append(file);
        // The field calibration program keeps its calibrations in a file beside it.
        if (program == TSimFieldCal::ProgramName)
            system.m_devices.first().files.append({TSimFieldCal::CalibrationFileName,
                TSimFieldCal::calibrationFile(), false, false, false, false, now});
    }
    return system;
}

bool TSimFileSystem::validFileName(const QString &name)
{
    return LoggerFileName::isValid(name);
}

bool TSimFileSystem::split(const QString &loggerName, QString &device, QString &fileName) const
{
    // Only the first colon divides: "crd:Log.dat" gives "CRD" and "Log.dat", while "Prog.dld"
    // gives "CPU" and the whole name. Both outputs are filled even when the device turns out not
    // to exist and the result is false.
    const qsizetype colon = loggerName.indexOf(QLatin1Char(':'));
    device = colon < 0 ? QStringLiteral("CPU") : loggerName.left(colon).toUpper();
    fileName = colon < 0 ? loggerName : loggerName.mid(colon + 1);
    return const_cast<TSimFileSystem *>(this)->device(device) != nullptr;
}

TSimStorageDevice *TSimFileSystem::device(const QString &name)
{
    for (TSimStorageDevice &device : m_devices)
        if (device.name.compare(name, Qt::CaseInsensitive) == 0)
            return &device;
    return nullptr;
}

const TSimFile *TSimFileSystem::find(const QString &loggerName) const
{
    QString deviceName, fileName;
    // split() succeeds only for a device that exists, which is why the lookup below can be used
    // without a null test.
    if (!split(loggerName, deviceName, fileName) || !validFileName(fileName))
        return nullptr;
    return const_cast<TSimFileSystem *>(this)->device(deviceName)->find(fileName);
}

TSimFileSystem::StoreOutcome TSimFileSystem::canStore(
    const QString &deviceName, const QString &fileName, qint64 size) const
{
    // The device name must be one that exists, for canStore() and store() alike; split() is the
    // way to make sure.
    const TSimStorageDevice &target = *const_cast<TSimFileSystem *>(this)->device(deviceName);
    const TSimFile *existing = target.find(fileName);
    if (existing && existing->readOnly)
        return ReadOnlyFile;
    // A file replaced gives its room to the new one.
    const qint64 room = target.freeBytes() + (existing ? existing->contents.size() : 0);
    // If one drive has 100 bytes free and the file being replaced holds 50, up to 150 bytes fit. A
    // size equal to the room is still stored.
    return size > room ? NoRoom : Stored;
}

TSimFileSystem::StoreOutcome TSimFileSystem::store(
    const QString &deviceName, const QString &fileName, const QByteArray &contents, qint64 now)
{
    if (const StoreOutcome fits = canStore(deviceName, fileName, contents.size()); fits != Stored)
        return fits;
    TSimStorageDevice &target = *device(deviceName);
    TSimFile *existing = target.find(fileName);
    // A replaced file keeps its flags and the spelling of its old name; only contents and time
    // change.
    if (!existing) {
        target.files.append(TSimFile());
        existing = &target.files.last();
        existing->name = fileName;
    }
    existing->contents = contents;
    existing->lastUpdate = now;
    return Stored;
}

TSimFileSystem::StoreOutcome TSimFileSystem::keepRunningProgram(
    const QString &fileName, const QByteArray &contents, qint64 now)
{
    const StoreOutcome stored = store(QStringLiteral("CPU"), fileName, contents, now);
    if (stored != Stored)
        return stored;
    // Looked up after store(), because appending a file can move the others in memory. The loop
    // below recognises the file by its address and clears the flag on every other drive too, so
    // one program at most is marked as running.
    const TSimFile *kept = device(QStringLiteral("CPU"))->find(fileName);
    for (TSimStorageDevice &each : m_devices)
        for (TSimFile &file : each.files) {
            file.runNow = &file == kept;
            file.paused = false;
        }
    return Stored;
}

// The argument is used only by the commands that name a file or a device; stopping and pausing act
// on whatever program is running.
TSimFileSystem::ControlOutcome TSimFileSystem::control(
    quint32 command, const QString &argument, qint64 now)
{
    switch (command) {
    case RunAlways:
    case RunOnPowerUp:
    case RunNow:
    case Resume:
    case RunAlwaysEraseCard:
    case RunNowEraseCard:
        return runOptions(command, argument, now);
    case Delete:
        return remove(argument);
    case Format:
        return format(argument);
    case Stop:
    case StopAndClear:
        return stop(command, now);
    case Pause:
        return pause(now);
    default:
        return InvalidCommand;
    }
}

TSimFileSystem::ControlOutcome TSimFileSystem::resolve(
    const QString &argument, TSimStorageDevice *&target, TSimFile *&file)
{
    QString deviceName, fileName;
    if (!split(argument, deviceName, fileName) || !validFileName(fileName))
        return BadName;
    // Not null here, since split() has confirmed the device. The file is null when the result is
    // BadName for a missing file.
    target = device(deviceName);
    file = target->find(fileName);
    return file ? Success : BadName;
}

TSimFileSystem::ControlOutcome TSimFileSystem::runOptions(
    quint32 command, const QString &argument, qint64 now)
{
    TSimStorageDevice *target = nullptr;
    TSimFile *chosen = nullptr;
    // Clearing the power-up program and restarting the stopped one name no file.
    const bool named = !argument.isEmpty();
    if (named || (command != RunOnPowerUp && command != Resume)) {
        const ControlOutcome found = resolve(argument, target, chosen);
        if (found != Success)
            return found;
    }
    if (command == Resume) {
        // A paused program goes on whether or not a file is named. If none is paused, Resume needs
        // a named file, which then only becomes the power-up program.
        if (TSimFile *program = running(); program && program->paused) {
            program->paused = false;
            program->lastUpdate = now;
        } else if (!chosen) {
            return InvalidCommand;
        }
    }
    const bool runs = command != RunOnPowerUp && command != Resume;
    // The two flags move independently: RunNow changes the running program and leaves the power-up
    // choice alone, RunOnPowerUp does the reverse, and RunAlways sets both.
    const bool powerUp = command == RunAlways || command == RunOnPowerUp
        || command == RunAlwaysEraseCard || (command == Resume && named);
    // Each file on each drive is visited, because choosing one must unmark the rest. When no file
    // is named nothing matches, which is how RunOnPowerUp with an empty argument clears the
    // power-up program.
    for (TSimStorageDevice &device : m_devices)
        for (TSimFile &file : device.files) {
            const bool isChosen = &file == chosen;
            if (runs) {
                file.runNow = isChosen;
                file.paused = false;
            }
            if (powerUp || (command == RunOnPowerUp && !named))
                file.runOnPowerUp = isChosen;
            if (isChosen)
                file.lastUpdate = now;
        }
    // Done after the flags are set, so that a program just chosen on the card is spared by them.
    if (command == RunAlwaysEraseCard || command == RunNowEraseCard)
        eraseCardData();
    return Success;
}

void TSimFileSystem::eraseCardData()
{
    TSimStorageDevice &card = *device(QStringLiteral("CRD"));
    // The data files programs write on the card; the programs themselves stay.
    card.files.removeIf([](const TSimFile &file) {
        // The extension may stand anywhere in the name, so "Log.dat.old" is erased as well.
        return file.name.contains(QLatin1String(".dat"), Qt::CaseInsensitive) && !file.readOnly
            && !file.runNow && !file.runOnPowerUp;
    });
}

TSimFileSystem::ControlOutcome TSimFileSystem::remove(const QString &argument)
{
    TSimStorageDevice *target = nullptr;
    TSimFile *file = nullptr;
    const ControlOutcome found = resolve(argument, target, file);
    if (found != Success)
        return found;
    // A logger keeps a read-only file and the program it is running.
    if (file->readOnly || (file->runNow && !file->paused))
        return PermissionDenied;
    // The file is matched by address, and its pointer is no longer valid after this.
    target->files.removeIf([file](const TSimFile &f) { return &f == file; });
    return Success;
}

TSimFileSystem::ControlOutcome TSimFileSystem::format(const QString &argument)
{
    // Both "CRD" and "CRD:" are accepted.
    QString deviceName = argument;
    if (deviceName.endsWith(QLatin1Char(':')))
        deviceName.chop(1);
    TSimStorageDevice *target = device(deviceName);
    if (!target)
        return BadName;
    // A logger does not wipe the device its running program lives on.
    for (const TSimFile &file : target->files)
        if (file.runNow && !file.paused)
            return PermissionDenied;
    target->files.clear();
    return Success;
}

// Succeeds even when nothing is running. A paused program still counts as running and is stopped
// too.
TSimFileSystem::ControlOutcome TSimFileSystem::stop(quint32 command, qint64 now)
{
    if (TSimFile *program = running()) {
        program->runNow = false;
        program->paused = false;
        if (command == StopAndClear)
            program->runOnPowerUp = false;
        program->lastUpdate = now;
    }
    return Success;
}

TSimFileSystem::ControlOutcome TSimFileSystem::pause(qint64 now)
{
    TSimFile *program = running();
    if (!program)
        return InvalidCommand;
    // The run flag stays set, so running() still finds the program and Resume can continue it.
    program->paused = true;
    program->lastUpdate = now;
    return Success;
}

bool TSimFileSystem::runsAProgram() const
{
    // True for a paused program as well.
    return const_cast<TSimFileSystem *>(this)->running() != nullptr;
}

TSimFile *TSimFileSystem::running()
{
    for (TSimStorageDevice &device : m_devices)
        for (TSimFile &file : device.files)
            if (file.runNow)
                return &file;
    return nullptr;
}

} // namespace commserver
