#include "app/collect/DataFileOwners.h"

#include "messaging/core/Trace.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/SetAside.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>

namespace {

const QString OwnedPathKey = QStringLiteral("Path");
const QString OwnerKey = QStringLiteral("FilledBy");
const QString OwnersLastFileKey = QStringLiteral("LastFilled");
const QString FileSectionStart = QStringLiteral("File ");
const QString DeviceSectionStart = QStringLiteral("Device ");
// Far more files than anyone collects into; a bigger store is none the program wrote.
constexpr qint64 MaxStoreSize = 64 * 1024 * 1024;

// One section per file. Its name comes from the path's bytes: the store's keys and sections are
// looked up without regard to letter case, and file names are not.
QString ownedFileSection(const QString &file)
{
    return FileSectionStart
        + QString::fromLatin1(
            QCryptographicHash::hash(file.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QString ownerSection(quint32 device)
{
    return DeviceSectionStart + QString::number(device);
}

// A device id as the store writes it; 0 for anything else.
quint32 deviceNumber(const QString &text)
{
    bool isNumber = false;
    const quint32 device = text.toUInt(&isNumber);
    return isNumber ? device : 0;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A section of the store as read, with its keys in order.
struct TStoreSection
{
    QString name;
    QList<QPair<QString, QString>> keys;

    // The first key of the name wins, as for the store's own reads.
    QString value(const QString &key) const
    {
        for (const auto &[name, value] : keys)
            if (sameName(name, key))
                return value;
        return {};
    }
    // Whether the section is an entry the store wrote whole: a file with the path its section is
    // named after and the device that filled it, or a device with the file it filled last.
    bool whole() const
    {
        if (name.startsWith(FileSectionStart, Qt::CaseInsensitive))
            return sameName(ownedFileSection(value(OwnedPathKey)), name)
                && deviceNumber(value(OwnerKey)) != 0;
        return name.startsWith(DeviceSectionStart, Qt::CaseInsensitive)
            && deviceNumber(name.mid(DeviceSectionStart.size())) != 0
            && !value(OwnersLastFileKey).isEmpty();
    }
};

// The store's entries that were written whole. Every line the store writes is a section's
// header, a key with its value, or blank, and ends with its line end: anything else, or a last
// line cut short, is damage, and so is an entry missing what the store writes of it.
QList<TStoreSection> wholeEntries(const QByteArray &bytes, bool &damaged)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    damaged = utf8.hasError();
    if (!text.isEmpty() && !text.endsWith(u'\n')) {
        damaged = true;
        text.truncate(text.lastIndexOf(u'\n') + 1);
    }
    QList<TStoreSection> sections;
    for (QString line : text.split(u'\n', Qt::SkipEmptyParts)) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (line.startsWith(u'[') && line.endsWith(u']'))
            sections.append({line.mid(1, line.size() - 2).trimmed(), {}});
        else if (equals > 0 && !sections.isEmpty())
            sections.last().keys.append(
                {line.left(equals).trimmed(), line.mid(equals + 1).trimmed()});
        else
            damaged = true;
    }
    QList<TStoreSection> whole;
    for (const TStoreSection &section : std::as_const(sections)) {
        // A second section of one name is never read.
        const bool first = std::none_of(whole.cbegin(), whole.cend(),
            [&](const TStoreSection &kept) { return sameName(kept.name, section.name); });
        if (first && section.whole())
            whole.append(section);
        else
            damaged = true;
    }
    return whole;
}

} // namespace

TDataFileOwners::TDataFileOwners(const QString &workDir)
    : m_folder(workDir + QStringLiteral("sys/collect"))
{
    Paths::ensurePrivateFolder(m_folder);
    const QString path = m_folder + u'/' + fileName();
    QList<TStoreSection> whole;
    if (QFile stored(path); stored.open(QIODevice::ReadOnly)) {
        bool damaged = stored.size() > MaxStoreSize;
        if (!damaged)
            whole = wholeEntries(stored.read(MaxStoreSize), damaged);
        stored.close();
        QString error;
        if (damaged && (m_setAsideAs = StoredFile::SetAside(path, &error)).isEmpty()) {
            // Written over, it would lose what it still holds; unread, it names no wrong filler.
            trace(QStringLiteral("%1 is damaged and cannot be set aside: %2").arg(path, error));
            return;
        }
    }
    m_store = std::make_unique<TIniFile>(path);
    if (!m_setAsideAs.isEmpty() && !m_store->update([&] {
            for (const TStoreSection &section : std::as_const(whole))
                for (const auto &[key, value] : section.keys)
                    m_store->writeString(section.name, key, value);
        }))
        trace(
            QStringLiteral("%1 was set aside, and its whole entries could not be kept").arg(path));
}

TDataFileOwners::~TDataFileOwners() = default;

QString TDataFileOwners::fileName()
{
    return QStringLiteral("DataFileOwners.ini");
}

quint32 TDataFileOwners::filler(const QString &file) const
{
    const QString section = ownedFileSection(file);
    if (!m_store || m_store->readString(section, OwnedPathKey) != file)
        return 0;
    return m_store->readString(section, OwnerKey).toUInt();
}

QString TDataFileOwners::lastFile(quint32 device) const
{
    const QString file
        = m_store ? m_store->readString(ownerSection(device), OwnersLastFileKey) : QString();
    return !file.isEmpty() && filler(file) == device ? file : QString();
}

bool TDataFileOwners::noteFilled(const QString &file, quint32 device)
{
    // A name the store cannot hold on one line, or with blanks at its end, which a read drops,
    // would be noted for another file.
    if (!m_store || device == 0 || file.isEmpty() || file.contains(QLatin1Char('\n'))
        || file.contains(QLatin1Char('\r')) || file != file.trimmed())
        return false;
    const QString section = ownedFileSection(file);
    return m_store->update([&] {
        m_store->writeString(section, OwnedPathKey, file);
        m_store->writeString(section, OwnerKey, QString::number(device));
        m_store->writeString(ownerSection(device), OwnersLastFileKey, file);
    });
}
