/*
 * Runs each edit of a logger's files on a copy and lets the copy replace the cached files only
 * after it has been written to disk. The cache starts empty after open and fills as change asks
 * for loggers; remove drops one entry and its folder. One mutex covers all three, so edits from
 * several connections follow one another.
 */
#include "stand-ins/commserver/LoggerFiles.h"

#include "stand-ins/commserver/store/StoredFiles.h"

#include <QDir>

namespace commserver {

void TLoggerFiles::open(const QString &workingDirectory)
{
    std::lock_guard lock(m_mutex);
    m_workingDirectory = workingDirectory;
    m_systems.clear();
}

TLoggerFiles::Change TLoggerFiles::change(quint32 deviceId, const QString &program,
    const QByteArray &programText, qint64 now, const std::function<bool(TSimFileSystem &)> &change)
{
    std::lock_guard lock(m_mutex);
    const QString folder = m_workingDirectory.isEmpty()
        ? QString()
        : StoredFiles::folder(m_workingDirectory, deviceId);
    auto system = m_systems.find(deviceId);
    if (system == m_systems.end()) {
        std::optional<TSimFileSystem> kept;
        if (!folder.isEmpty())
            kept = StoredFiles::read(folder);
        if (!kept) {
            kept = TSimFileSystem::withProgram(program, programText, now);
            // Nothing was read for this logger, so the state before this write is an empty file
            // system.
            if (!folder.isEmpty())
                StoredFiles::write(folder, TSimFileSystem(), *kept);
        }
        system = m_systems.emplace(deviceId, std::move(*kept)).first;
    }
    TSimFileSystem changed = system->second;
    if (!change(changed))
        return Change::Unchanged;
    // On a failed write the cached files stay as they were, matching what the caller is told.
    if (!folder.isEmpty() && !StoredFiles::write(folder, system->second, changed))
        return Change::NotStored;
    system->second = std::move(changed);
    return Change::Stored;
}

void TLoggerFiles::remove(quint32 deviceId)
{
    std::lock_guard lock(m_mutex);
    m_systems.erase(deviceId);
    if (!m_workingDirectory.isEmpty())
        QDir(StoredFiles::folder(m_workingDirectory, deviceId)).removeRecursively();
}

} // namespace commserver
