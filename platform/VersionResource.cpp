/*
 * Reads version details embedded in an ELF file. The identification bytes select the 32-bit or
 * 64-bit layout, the section table leads to the named section, and its NUL-separated name=value
 * entries fill the result. A file that cannot be read this way yields nothing, while a single
 * malformed entry is just skipped.
 */
#include "platform/VersionResource.h"

#include <QFile>
#include <QSysInfo>

#include <elf.h>

#include <cstring>
#include <vector>

namespace {

const QByteArray kSectionName = QByteArrayLiteral("orvane_version");
// Version information is a few hundred bytes; anything much larger is not ours.
constexpr quint64 kMaxSectionSize = 64 * 1024;

bool readAt(QFile &file, quint64 offset, quint64 size, QByteArray *bytes)
{
    // Offsets and sizes come from the file itself. Subtracting instead of adding them keeps a huge
    // value from wrapping round and passing the check.
    if (offset > quint64(file.size()) || size > quint64(file.size()) - offset)
        return false;
    if (!file.seek(qint64(offset)))
        return false;
    *bytes = file.read(qint64(size));
    return quint64(bytes->size()) == size;
}

template<class Header, class SectionHeader> std::optional<QByteArray> findSection(QFile &file)
{
    QByteArray bytes;
    if (!readAt(file, 0, sizeof(Header), &bytes))
        return std::nullopt;
    Header header;
    memcpy(&header, bytes.constData(), sizeof header);
    // The entry size must match because the table is copied straight into an array of
    // SectionHeader. The index check also rejects a table with no entries.
    if (header.e_shentsize != sizeof(SectionHeader) || header.e_shstrndx >= header.e_shnum)
        return std::nullopt;
    if (!readAt(file, header.e_shoff, quint64(header.e_shnum) * sizeof(SectionHeader), &bytes))
        return std::nullopt;
    std::vector<SectionHeader> sections(header.e_shnum);
    memcpy(sections.data(), bytes.constData(), bytes.size());

    const SectionHeader &names = sections[header.e_shstrndx];
    QByteArray nameTable;
    if (!readAt(file, names.sh_offset, names.sh_size, &nameTable))
        return std::nullopt;
    for (const SectionHeader &section : sections) {
        // A SHT_NOBITS section occupies no bytes in the file, so there is nothing to read for it.
        if (section.sh_name >= quint64(nameTable.size()) || section.sh_type == SHT_NOBITS)
            continue;
        // The name is read up to its NUL; QByteArray's own terminator ends a last name that lacks
        // one.
        if (QByteArray(nameTable.constData() + section.sh_name) != kSectionName)
            continue;
        if (section.sh_size > kMaxSectionSize
            || !readAt(file, section.sh_offset, section.sh_size, &bytes))
            return std::nullopt;
        return bytes;
    }
    return std::nullopt;
}

std::optional<QByteArray> versionSection(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray ident = file.read(EI_NIDENT);
    if (ident.size() != EI_NIDENT || !ident.startsWith(ELFMAG))
        return std::nullopt;
    // Header fields are copied without byte swapping, so only files in this machine's byte order
    // can be read.
    const char ownData = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? ELFDATA2LSB : ELFDATA2MSB;
    if (ident[EI_DATA] != ownData)
        return std::nullopt;
    if (ident[EI_CLASS] == ELFCLASS64)
        return findSection<Elf64_Ehdr, Elf64_Shdr>(file);
    if (ident[EI_CLASS] == ELFCLASS32)
        return findSection<Elf32_Ehdr, Elf32_Shdr>(file);
    return std::nullopt;
}

std::optional<std::array<quint16, 4>> parseFixedVersion(const QString &text)
{
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4)
        return std::nullopt;
    std::array<quint16, 4> numbers {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts[i].toUShort(&ok);
        if (!ok)
            return std::nullopt;
    }
    return numbers;
}

} // namespace

std::optional<TVersionResource> readVersionResource(const QString &fileName)
{
    const std::optional<QByteArray> section = versionSection(fileName);
    if (!section)
        return std::nullopt;
    TVersionResource resource;
    for (const QByteArray &entry : section->split('\0')) {
        const qsizetype equals = entry.indexOf('=');
        // Skips the empty piece after a closing NUL and entries without a name. Only the first '='
        // divides, so "a=b=c" gives "a" the value "b=c".
        if (equals <= 0)
            continue;
        const QString name = QString::fromUtf8(entry.left(equals));
        const QString value = QString::fromUtf8(entry.mid(equals + 1));
        if (name == QStringLiteral("FixedFileVersion"))
            resource.fixedFileVersion = parseFixedVersion(value);
        else
            resource.strings.insert(name, value);
    }
    return resource;
}
