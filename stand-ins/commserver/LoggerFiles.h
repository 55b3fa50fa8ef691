#pragma once
// The files on the storage devices of every simulated logger, shared by all connections and
// kept in the working folder (see StoredFiles). A logger's files are read or seeded with its
// running program when first asked for; a change counts only once it is stored.
#include "stand-ins/commserver/world/SimFileSystem.h"

#include <QString>

#include <functional>
#include <map>
#include <mutex>

namespace commserver {

class TLoggerFiles
{
public:
    // An empty folder keeps everything in memory.
    void open(const QString &workingDirectory);

    // How a change went: made and stored, kept as it was (the change made none), or not made
    // because it could not be stored.
    enum class Change { Stored, Unchanged, NotStored };
    // Runs change on the logger's files under the lock; the program seeds a logger seen for the
    // first time. A change that returns true is stored, else it is dropped.
    Change change(quint32 deviceId, const QString &program, const QByteArray &programText,
        qint64 now, const std::function<bool(TSimFileSystem &)> &change);

    // Forgets the logger's files and removes the folder that keeps them: the logger left the
    // network.
    void remove(quint32 deviceId);

private:
    std::mutex m_mutex;
    QString m_workingDirectory;
    std::map<quint32, TSimFileSystem> m_systems;
};

} // namespace commserver
