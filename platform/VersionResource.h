#pragma once
// Version information of program files, the counterpart of a Windows version resource. Our
// programs carry it in the ELF section "orvane_version", written at build time by the CMake
// function orvane_version_info (platform/VersionResource.cmake): a run of "Name=Value" texts in
// UTF-8, each ended by a NUL byte. The names are those of a version resource's string table
// ("CompanyName", "FileVersion", ...), and "FixedFileVersion" holds the four numbers of its fixed
// file information as "major.minor.release.build".
#include <QHash>
#include <QString>

#include <array>
#include <optional>

struct TVersionResource
{
    QHash<QString, QString> strings;
    // The four numbers, when the file gives them.
    std::optional<std::array<quint16, 4>> fixedFileVersion;
};

// Nothing for a file that does not exist, is no ELF file of this machine, or has no version
// information.
std::optional<TVersionResource> readVersionResource(const QString &fileName);
