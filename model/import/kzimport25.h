#pragma once
// Older program files: a binary stream of records (model/import/ComponentStream.h) read into the older
// format's classes (model/import/OldProgram25.h) and then converted into a new program and datalogger,
// which a later save writes as an XML program file.
#include "model/import/OldProgram25.h"
#include "model/program/ProgramSaver.h"

#include <functional>

namespace kzimport25 {

// What an import holds between reading and conversion; the caller owns it.
struct TImportedProgram
{
    std::unique_ptr<TProgram25> program;
    std::unique_ptr<TDatalogger25> datalogger;
    // The version text of the file's CreatedByVersion, once it was read.
    QString version;
    // Why reading failed.
    QString error;
};

// No older file is larger: the bound keeps a damaged or hostile file from taking the memory.
constexpr qint64 maxFileSize = 4 * 1024 * 1024;
// Nor holds more records.
constexpr int maxRecords = 100000;

enum TImportResult { Imported = 0, Missing = 1, UnsupportedVersion = 2, ReadFailed = 3 };

// A number from 0 to 65534 that the set does not hold; raises when it holds them all.
quint16 NewOldFormatID(QRandomGenerator &random, const TOldIdSet &used);

// The records of an older file into the imported objects, the models and ids coming from the
// context; versionSupported decides on the file's version once the program record is read.
// Does not renumber. Damaged or foreign bytes give ReadFailed with the reason, never a crash.
TImportResult ReadOldProgram(const QByteArray &bytes, const QString &fileName,
    TImportContext &context, const std::function<bool(const QString &)> &versionSupported,
    TImportedProgram &imported);

// The sensors of a file from before version 1.2 move their output entries to the datalogger.
void RenumberOldMultiplexerSensors(TDatalogger25 &datalogger);

// How the reading part of an import runs; it touches no session, so it may run on another thread.
using TRunner = std::function<void(const std::function<void()> &)>;

// Runs the work on a worker thread while the calling thread goes on with its events, the user's
// input to the windows held back and no window closing meanwhile (model/InputBlocker.h), with
// the session's window showing the hourglass. What the work raises is raised again here.
void RunAside(const std::function<void()> &work);

// Reads the file for the open session: the template keywords are reset, the version is checked
// against the generator's, older files are renumbered, and the datalogger's model is selected in
// the session's model list and gives the datalogger its name. The reading of the file runs
// through run (RunAside for a window that must stay live), in place without one.
TImportResult ImportOldProgram(
    const QString &fileName, TImportedProgram &imported, const TRunner &run = {});

// Converts the imported objects into a new program for the file's path and a new datalogger,
// which become the session's open ones; the caller owns them. Raises on a conversion fault,
// leaving neither converted nor open.
void ConvertImportedProgram(TImportedProgram &imported, TProgramSaver::TLoadedProgram &converted);

// Resets the template keywords and frees the imported objects.
void FreeImportedObjects(TImportedProgram &imported);

// The conversion steps, for tests: each uses the session's open program and datalogger.
void ConvertDatalogger(TDatalogger25 &imported, TDatalogger &datalogger);
// An attribute that cannot be converted is left out; with a list given, it is named there.
void ConvertSensor(const TSensor25 &old, const TDatalogger25 &imported, TDevice &device,
    TSensor &sensor, QStringList *dropped = nullptr);
bool ConvertOutput(
    const TSensor25 &old, const TDatalogger25 &imported, TDevice &device, int position);
std::unique_ptr<TAttribute> ConvertAttribute(TSensorAttribute25 &old, const TSensor25 &oldSensor,
    const TDatalogger25 &imported, TDevice &device, TSensor *sensor);

} // namespace kzimport25
