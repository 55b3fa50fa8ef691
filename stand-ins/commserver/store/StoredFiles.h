#pragma once
// How the files on a simulated logger's storage devices are kept in the working folder: one
// folder per logger ("LoggerFiles/<device id>"), a subfolder per storage device holding each
// file under its own name, and "Files.txt" with one line per file: device, attributes, last
// change and the name percent-encoded. Every path is built from a name the logger accepted and
// checked to lie inside the logger's folder, so a hostile name can never reach anything else.
#include "stand-ins/commserver/world/SimFileSystem.h"

#include <QString>

#include <optional>

namespace commserver::StoredFiles {

// The folder of a logger's files below the working folder.
QString folder(const QString &workingDirectory, quint32 deviceId);
// The devices whose loggers' files the working folder holds.
QList<quint32> deviceIds(const QString &workingDirectory);
// Where a file lives on disk; empty when the name would lead outside the logger's folder.
QString path(const QString &loggerFolder, const QString &device, const QString &fileName);

// The logger's files as they were kept; none when nothing was kept. A damaged index is set
// aside under a new name (and none returned); a file whose contents are missing or larger than
// its device is left out.
std::optional<TSimFileSystem> read(const QString &loggerFolder);
// Brings the folder from what was kept (before) to what is now (after): contents that changed
// are written to a temporary file and renamed, files that went are removed, then the index is
// replaced. False when something could not be written.
bool write(const QString &loggerFolder, const TSimFileSystem &before, const TSimFileSystem &after);

} // namespace commserver::StoredFiles
