#include "app/collect/DataFileOwners.h"

#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <QCryptographicHash>

namespace {

const QString OwnedPathKey = QStringLiteral("Path");
const QString OwnerKey = QStringLiteral("FilledBy");
const QString OwnersLastFileKey = QStringLiteral("LastFilled");

// One section per file. Its name comes from the path's bytes: the store's keys and sections are
// looked up without regard to letter case, and file names are not.
QString ownedFileSection(const QString &file)
{
    return QStringLiteral("File ")
        + QString::fromLatin1(
            QCryptographicHash::hash(file.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QString ownerSection(quint32 device)
{
    return QStringLiteral("Device ") + QString::number(device);
}

} // namespace

TDataFileOwners::TDataFileOwners(const QString &workDir)
{
    const QString folder = workDir + QStringLiteral("sys/collect/");
    Paths::ensurePrivateFolder(folder);
    m_store = std::make_unique<TIniFile>(
        folder + QStringLiteral("DataFileOwners.ini"), TIniFile::Encoding::Utf8);
}

TDataFileOwners::~TDataFileOwners() = default;

quint32 TDataFileOwners::filler(const QString &file) const
{
    const QString section = ownedFileSection(file);
    if (m_store->readString(section, OwnedPathKey) != file)
        return 0;
    return m_store->readString(section, OwnerKey).toUInt();
}

QString TDataFileOwners::lastFile(quint32 device) const
{
    const QString file = m_store->readString(ownerSection(device), OwnersLastFileKey);
    return !file.isEmpty() && filler(file) == device ? file : QString();
}

bool TDataFileOwners::noteFilled(const QString &file, quint32 device)
{
    // A name the store cannot hold on one line, or with blanks at its end, which a read drops,
    // would be noted for another file.
    if (device == 0 || file.isEmpty() || file.contains(QLatin1Char('\n'))
        || file.contains(QLatin1Char('\r')) || file != file.trimmed())
        return false;
    const QString section = ownedFileSection(file);
    return m_store->update([&] {
        m_store->writeString(section, OwnedPathKey, file);
        m_store->writeString(section, OwnerKey, QString::number(device));
        m_store->writeString(ownerSection(device), OwnersLastFileKey, file);
    });
}
