#include "stand-ins/commserver/store/StateStore.h"

#include <QDir>
#include <QSaveFile>

namespace commserver {

QString TStateStore::open(const QString &folder)
{
    m_folder = folder;
    if (!m_folder.isEmpty() && !QDir(m_folder).mkpath(QStringLiteral(".")))
        return QStringLiteral("Cannot create the working directory %1").arg(m_folder);
    return {};
}

QString TStateStore::path(const char *fileName) const
{
    return QDir(m_folder).filePath(QLatin1String(fileName));
}

TStateStore::Found TStateStore::openForReading(QFile &file, QString &error) const
{
    if (m_folder.isEmpty() || !file.exists())
        return Found::Missing;
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot read %1: %2").arg(file.fileName(), file.errorString());
        return Found::Unreadable;
    }
    return Found::Contents;
}

bool TStateStore::readLine(QIODevice &file, QByteArray &line, bool &damaged)
{
    if (file.atEnd())
        return false;
    line = file.readLine(MaxLineLength + 1);
    if (line.endsWith('\n'))
        line.chop(1);
    else if (!file.atEnd())
        damaged = true;
    return !damaged;
}

void TStateStore::save(const char *fileName, const QByteArray &contents) const
{
    if (m_folder.isEmpty())
        return;
    QSaveFile file(path(fileName));
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size()
        || !file.commit())
        qWarning("commserver: cannot store %s: %s", qPrintable(file.fileName()),
            qPrintable(file.errorString()));
}

} // namespace commserver
