#include "stand-ins/commserver/ServerState.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace commserver {

QString TServerState::open(const QString &workingDirectory, bool seedDefaultNetwork)
{
    std::lock_guard lock(m_mutex);
    m_folder = workingDirectory;
    m_network = seedDefaultNetwork ? TSimNetwork::defaultNetwork() : TSimNetwork();
    m_settings = TSimSettings::defaults();
    if (m_folder.isEmpty())
        return {};
    if (!QDir(m_folder).mkpath(QStringLiteral(".")))
        return QStringLiteral("Cannot create the working directory %1").arg(m_folder);
    const QString error = load(NetworkMapFile, m_network);
    return error.isEmpty() ? load(SettingsFile, m_settings) : error;
}

template<typename Stored> QString TServerState::load(const char *fileName, Stored &stored)
{
    QFile file(QDir(m_folder).filePath(QLatin1String(fileName)));
    if (!file.exists()) {
        store(fileName, stored.serialize());
        return {};
    }
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Cannot read %1: %2").arg(file.fileName(), file.errorString());
    if (!stored.parse(file.readAll()))
        return QStringLiteral("The file %1 is damaged").arg(file.fileName());
    return {};
}

QByteArray TServerState::networkMapNotification() const
{
    std::lock_guard lock(m_mutex);
    return m_network.encodeNotification();
}

std::optional<TSimDevice> TServerState::device(const QString &name) const
{
    std::lock_guard lock(m_mutex);
    const TSimDevice *found = m_network.find(name);
    return found ? std::optional<TSimDevice>(*found) : std::nullopt;
}

TSimNetwork::Outcome TServerState::editNetwork(
    quint32 version, const std::function<TSimNetwork::Outcome(TSimNetwork &)> &edit)
{
    {
        std::lock_guard lock(m_mutex);
        if (version != m_network.version())
            return TSimNetwork::VersionInvalid;
        const TSimNetwork::Outcome outcome = edit(m_network);
        if (outcome != TSimNetwork::Done)
            return outcome;
        store(NetworkMapFile, m_network.serialize());
        ++m_networkGeneration;
    }
    announce();
    return TSimNetwork::Done;
}

QByteArray TServerState::settingsStream() const
{
    std::lock_guard lock(m_mutex);
    return m_settings.encodeStream();
}

QList<QPair<quint32, quint32>> TServerState::applySettings(
    const QList<QPair<quint32, QByteArray>> &settings)
{
    QList<QPair<quint32, quint32>> outcomes;
    bool changed = false;
    {
        std::lock_guard lock(m_mutex);
        for (const auto &[id, value] : settings) {
            const TSimSettings::Outcome outcome = m_settings.set(id, value);
            changed = changed || outcome == TSimSettings::Changed;
            outcomes.append({id, outcome});
        }
        if (changed) {
            store(SettingsFile, m_settings.serialize());
            ++m_settingsGeneration;
        }
    }
    if (changed)
        announce();
    return outcomes;
}

int TServerState::subscribe(std::function<void()> listener)
{
    std::lock_guard lock(m_listenersMutex);
    m_listeners.emplace(++m_nextListener, std::move(listener));
    return m_nextListener;
}

void TServerState::unsubscribe(int key)
{
    std::lock_guard lock(m_listenersMutex);
    m_listeners.erase(key);
}

void TServerState::store(const char *fileName, const QByteArray &contents) const
{
    if (m_folder.isEmpty())
        return;
    QSaveFile file(QDir(m_folder).filePath(QLatin1String(fileName)));
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size()
        || !file.commit())
        qWarning("commserver: cannot store %s: %s", qPrintable(file.fileName()),
            qPrintable(file.errorString()));
}

void TServerState::announce()
{
    std::lock_guard lock(m_listenersMutex);
    for (const auto &[key, listener] : m_listeners)
        listener();
}

} // namespace commserver
