#include "stand-ins/commserver/ServerState.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {

// Reads a whole file; a missing file reads as not found, an unreadable one as an error.
enum class ReadResult { Found, Missing, Failed };

ReadResult readFile(const QString &path, QByteArray &contents)
{
    QFile file(path);
    if (!file.exists())
        return ReadResult::Missing;
    if (!file.open(QIODevice::ReadOnly))
        return ReadResult::Failed;
    contents = file.readAll();
    return ReadResult::Found;
}

} // namespace

QString TServerState::open(const QString &workingDirectory, bool seedDefaultNetwork)
{
    std::lock_guard lock(m_mutex);
    m_folder = workingDirectory;
    m_network = TSimNetwork();
    m_settings = TSimSettings::defaults();
    if (m_folder.isEmpty()) {
        if (seedDefaultNetwork)
            m_network = TSimNetwork::defaultNetwork();
        return {};
    }
    QDir folder(m_folder);
    if (!folder.mkpath(QStringLiteral(".")))
        return QStringLiteral("Cannot create the working directory %1").arg(m_folder);

    QByteArray contents;
    switch (readFile(folder.filePath(QLatin1String(NetworkMapFile)), contents)) {
    case ReadResult::Found:
        if (!m_network.parse(contents))
            return QStringLiteral("The network map file %1 is damaged")
                .arg(folder.filePath(QLatin1String(NetworkMapFile)));
        break;
    case ReadResult::Missing:
        if (seedDefaultNetwork)
            m_network = TSimNetwork::defaultNetwork();
        store(NetworkMapFile, m_network.serialize());
        break;
    case ReadResult::Failed:
        return QStringLiteral("Cannot read %1").arg(folder.filePath(QLatin1String(NetworkMapFile)));
    }

    switch (readFile(folder.filePath(QLatin1String(SettingsFile)), contents)) {
    case ReadResult::Found:
        if (!m_settings.parse(contents))
            return QStringLiteral("The settings file %1 is damaged")
                .arg(folder.filePath(QLatin1String(SettingsFile)));
        break;
    case ReadResult::Missing:
        store(SettingsFile, m_settings.serialize());
        break;
    case ReadResult::Failed:
        return QStringLiteral("Cannot read %1").arg(folder.filePath(QLatin1String(SettingsFile)));
    }
    return {};
}

QByteArray TServerState::networkMapNotification() const
{
    std::lock_guard lock(m_mutex);
    return m_network.encodeNotification();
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
