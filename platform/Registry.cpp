/*
 * Keeps registry values in two INI files, with keys as sections. Reads open the store directly,
 * while writes and deletions go through locked, which makes the folder, waits for its turn, and
 * runs the change on a newly opened store. Keys pass through normalKey before a lookup or a
 * change, so different spellings of the backslashes reach the same section.
 */
#include "platform/Registry.h"

#include "platform/FileWrites.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <functional>

#include <cerrno>
#include <sys/file.h>
#include <unistd.h>

namespace {

QString &configuredRoot()
{
    // Being local to the function, the string is constructed on first use, even when that comes
    // during the start-up of other static objects.
    static QString folder;
    return folder;
}

// "\Software\Velmorr\\X\" and "SOFTWARE\Velmorr\X" name the same key.
QString normalKey(const QString &key)
{
    return key.split(u'\\', Qt::SkipEmptyParts).join(u'\\');
}

TIniFile store(Registry::Root root)
{
    return TIniFile(Registry::storeFile(root));
}

// Writers of a store, in this process or another, take turns through a lock of the kernel's on a
// file beside it. The file stays: taking a turn writes nothing to the disc (values are written
// from the window's thread), and a writer that ends, even by a crash, gives its turn back.
bool locked(Registry::Root root, const std::function<bool(TIniFile &)> &change)
{
    // The lock file lies in this folder, so the folder must exist first; this also means that the
    // first write creates it.
    if (!Paths::ensurePrivateFolder(Registry::rootFolder()))
        return false;
    const int lock = FileWrites::OpenPrivate(Registry::storeFile(root) + QStringLiteral(".lock"));
    if (lock < 0)
        return false;
    const QDeadlineTimer deadline(5000);
    bool taken = false;
    // Retries every 5 ms for up to 5 seconds while another holder has the lock; any other error
    // ends the wait at once. Without a turn the change is not run and the caller gets false.
    while (!(taken = ::flock(lock, LOCK_EX | LOCK_NB) == 0) && errno == EWOULDBLOCK
        && !deadline.hasExpired())
        QThread::msleep(5);
    bool changed = false;
    if (taken) {
        // Opened after the lock is taken and destroyed before close releases it, so the store
        // object lives entirely within this writer's turn.
        TIniFile ini = store(root);
        changed = change(ini);
    }
    ::close(lock);
    return changed;
}

} // namespace

namespace Registry {

void setRootFolder(const QString &folder)
{
    configuredRoot() = folder;
}

QString rootFolder()
{
    if (!configuredRoot().isEmpty())
        return configuredRoot();
    // The folder is worked out on each call, so a new root applies from the next access on. A
    // variable that is set but empty counts as not set.
    const QString fromEnvironment = qEnvironmentVariable("ORVANE_REGISTRY_DIR");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Velmorr/registry");
}

QString storeFile(Root root)
{
    return rootFolder()
        + (root == LocalMachine ? QStringLiteral("/machine.ini") : QStringLiteral("/user.ini"));
}

bool keyExists(Root root, const QString &key)
{
    const QString wanted = normalKey(key);
    if (wanted.isEmpty())
        return false;
    // The closing backslash makes only true subkeys match: "A\B" is a parent of "A\B\C" but not of
    // "A\BC".
    const QString parent = wanted + u'\\';
    const QStringList keys = store(root).readSections();
    return std::any_of(keys.begin(), keys.end(), [&](const QString &section) {
        const QString name = normalKey(section);
        return name.compare(wanted, Qt::CaseInsensitive) == 0
            || name.startsWith(parent, Qt::CaseInsensitive);
    });
}

bool valueExists(Root root, const QString &key, const QString &name)
{
    return store(root).valueExists(normalKey(key), name);
}

QString readString(Root root, const QString &key, const QString &name, const QString &defaultValue)
{
    return store(root).readString(normalKey(key), name, defaultValue);
}

int readInteger(Root root, const QString &key, const QString &name, int defaultValue)
{
    bool ok = false;
    // A missing value reads as an empty string, which fails to convert just as "0x10" or a number
    // too large for int does, so all of them give the default.
    const int value = readString(root, key, name).toInt(&ok);
    return ok ? value : defaultValue;
}

bool writeString(Root root, const QString &key, const QString &name, const QString &value)
{
    return locked(
        root, [&](TIniFile &ini) { return ini.writeString(normalKey(key), name, value); });
}

bool writeInteger(Root root, const QString &key, const QString &name, int value)
{
    return writeString(root, key, name, QString::number(value));
}

bool deleteValue(Root root, const QString &key, const QString &name)
{
    // A value that is not there needs no lock, and no folder is created for it.
    if (!valueExists(root, key, name))
        return true;
    return locked(root, [&](TIniFile &ini) { return ini.deleteKey(normalKey(key), name); });
}

} // namespace Registry
