/*
 * Builds a program for the current datalogger by running the scripts of its measurements and
 * translating its user calculations. Instructions gather in the open program's list, which
 * WriteInstructions numbers and writes to a TProgramText. StartPelmicRun must come first, because
 * it empties that list; GeneratePelmicCode then handles sensors, calculations and tables in this
 * order and stops at the first result other than 0. The current device, the repetitions and the
 * table index are session state under which the scripts run, so they are set back after use.
 */
#include "model/generate/ProgramGenerator.h"

#include "model/Kzioerr.h"
#include "model/Kzmisc.h"
#include "model/devices/Datalogger.h"
#include "model/devices/Multiplexer.h"
#include "model/generate/GeneratedFiles.h"
#include "model/generate/Kzexpc.h"
#include "model/generate/RepsScope.h"
#include "model/measurements/Attribute.h"
#include "model/measurements/Output.h"
#include "model/measurements/Sensor.h"
#include "model/program/Program.h"
#include "model/program/VersionConflict.h"
#include "model/scriptapi/KzSession.h"
#include "model/scriptapi/KzWindow.h"
#include "model/scriptapi/Kzscript.h"
#include "model/scriptapi/ScriptApiMemory.h"
#include "model/scriptapi/SessionAccess.h"
#include "platform/MessageBox.h"
#include "platform/Windows1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

using kzSession::session;

namespace {

const QString generateProcedure = QStringLiteral("GenerateDLDCode");
const QString cleanUpProcedure = QStringLiteral("CleanUp");
constexpr int maxProgramLineLength = 255;

// Generation runs on the open program, for its datalogger.
TProgram &openProgram()
{
    // Needs an open program; the pointer is followed as it is.
    return *session().CurrentProgram;
}

TDatalogger &openDatalogger()
{
    return *session().CurrentDatalogger;
}

// The calculation's Pelmic math appended to the program's instructions; in check mode only the
// variable it assigns is registered. 0 or the message number of its first error.
int translate(const TSensor &entry, const QString &expression, bool checkMode)
{
    // The place of the error is dropped here; callers get the message number alone.
    int position = 0;
    return kzexpc::TranslateExpression(expression, checkMode, entry.ConnectedToID, entry.SensorID,
        openProgram().InLocs(), openProgram().Instructions, position);
}

// A run without the procedure counts as a run.
int ranOrMissing(int state)
{
    return state == Kzscript::NothingToRun ? Kzscript::Ran : state;
}

// The block of one instruction list line: the prefix through the first "~" and a leading "P"
// are not part of it.
void writeBlock(int number, const QString &line, TProgramText &text)
{
    // Without a "~" this gives an empty text, hence the whole line is taken below. As number 12,
    // "1\4\\~35,7,8,9" is written as "12:P35", "1:7", "2:8", "3:9" and an empty line.
    QString body = line.section(QLatin1Char('~'), 1);
    if (!line.contains(QLatin1Char('~')))
        body = line;
    if (body.startsWith(QLatin1Char('P'), Qt::CaseInsensitive))
        body.remove(0, 1);
    const QStringList fields = body.split(QLatin1Char(','));
    text.Line(QStringLiteral("%1:P%2").arg(number).arg(fields.first()));
    for (qsizetype field = 1; field < fields.size(); ++field)
        text.Line(QStringLiteral("%1:%2").arg(field).arg(fields[field]));
    text.Line();
}

} // namespace

TProgramText::TProgramText()
{
    // Opened once here, so that Line and WriteHeader can write without opening it themselves.
    m_buffer.open(QIODevice::WriteOnly);
}

void TProgramText::Line(const QString &text)
{
    // The line end is CR LF on any platform, since the buffer is not opened in text mode.
    m_buffer.write(Windows1252::fromUnicode(text) + "\r\n");
}

const TDefinitionFileCache::TFile &TDefinitionFileCache::Find(const QString &fileName)
{
    // Missing files are remembered too: one that appears after the first lookup still counts as
    // missing for this cache.
    auto found = m_files.constFind(fileName);
    if (found != m_files.constEnd())
        return *found;
    TFile file;
    file.path = Kzmisc::DataFilePath(fileName);
    file.exists = QFileInfo(file.path).isFile();
    // The version of a missing file is not looked up, so callers must ask whether the file exists
    // before comparing versions.
    if (file.exists)
        file.version = session().FileVersionOf(fileName);
    return *m_files.insert(fileName, file);
}

TProgramGenerator::TProgramGenerator(const QString &fileName)
    : FileName(fileName)
{
}

TProgramGenerator::~TProgramGenerator() = default;

void TProgramGenerator::AddInstruction(QString &text)
{
    // Control characters and blanks go at both ends, then the blanks inside: " P30, 1,0,5" with a
    // line end becomes "P30,1,0,5".
    QString trimmed = text;
    while (!trimmed.isEmpty() && trimmed.front().unicode() < 33)
        trimmed.remove(0, 1);
    while (!trimmed.isEmpty() && trimmed.back().unicode() < 33)
        trimmed.chop(1);
    openProgram().Instructions.append(trimmed.remove(QLatin1Char(' ')));
    // Emptied so that the caller can build its next instruction in the same string.
    text.clear();
}

void TProgramGenerator::WriteHeader(const QString &programFile, TProgramText &text)
{
    text.Device().write(Windows1252::fromUnicode(Kzmisc::PelmicHeader(programFile)));
    text.Line();
    for (const QString &line : std::as_const(openProgram().HeaderLines))
        text.Line(line);
    text.Line();
}

void TProgramGenerator::WriteInstructions(TProgramText &text)
{
    int number = 0;
    for (const QString &line : std::as_const(openProgram().Instructions)) {
        // Empty lines take no number, which keeps the numbering free of gaps.
        if (!line.isEmpty())
            writeBlock(++number, line, text);
    }
}

int TProgramGenerator::CopyVS1File(TProgramText &text) const
{
    const QFileInfo info(FileName);
    // Only the last extension is replaced: "My.Prog.xyz" leads to "My.Prog.VS1".
    const QString path
        = info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".VS1");
    QFile file(path);
    // The file is optional, so its absence counts as success.
    if (!file.exists())
        return 0;
    // Cleared so that an older error is not taken for this one; 100 is used when the failed open
    // sets no errno.
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        const int error = errno;
        kzioerr::ShowIOError(error ? kzioerr::IOErrorCodeOf(error, false) : 100);
        return -1;
    }
    // A file of this kind holds a few settings lines. One far larger is no such file, and
    // copying part of it would leave a program that is not what the file says.
    constexpr qint64 maxVS1Size = 1024 * 1024;
    const auto refuse = [&] {
        TKzSession::Instance().ShowMessage(
            QStringLiteral("The file %1 is larger than %2 bytes, more than a .VS1 file holds. "
                           "Its lines were not added to the program.")
                .arg(QDir::toNativeSeparators(path))
                .arg(maxVS1Size),
            TMessageBox::MB_OK | TMessageBox::MB_ICONHAND);
        return -1;
    };
    if (file.size() > maxVS1Size)
        return refuse();
    // Lines are gathered before the first is written, so a refusal halfway leaves the program text
    // as it was.
    QStringList lines;
    while (!file.atEnd()) {
        // Room for a kept line and its line end; the rest of a longer line is passed over.
        QByteArray line = file.readLine(maxProgramLineLength + 3);
        // Also true for a last line without a line end; getChar then fails at once and the line is
        // kept.
        if (!line.endsWith('\n')) {
            char c = 0;
            while (file.getChar(&c) && c != '\n' && file.pos() <= maxVS1Size) { }
        }
        // The file may have grown since its size was read.
        if (file.pos() > maxVS1Size)
            return refuse();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        // Lines that begin with byte 5 are left out. The cut at 255 counts bytes, before the
        // conversion; in Windows-1252 one byte is one character.
        if (!line.startsWith('\x05'))
            lines << Windows1252::toUnicode(line.left(maxProgramLineLength));
    }
    for (const QString &line : std::as_const(lines))
        text.Line(line);
    return 0;
}

int TProgramGenerator::GenerateSensorsCode()
{
    TDatalogger &logger = openDatalogger();
    logger.NumberSensorInstances();
    int result = 0;
    // Sensors and multiplexers share one run of IDs, so a multiplexer's code lands where its
    // placeholder stands among the sensors. IDs that belong to neither are passed over, and
    // NextSensorID itself is still looked at.
    for (int id = 0; id <= logger.NextSensorID && result == 0; ++id) {
        if (TSensor *sensor = logger.FindSensor(id)) {
            // User calculations and controls wait for GenerateCalculations; device entries and
            // duplicates get no code here.
            if (!sensor->IsDeviceEntry() && !sensor->Duplicate && !sensor->IsUserCalculation()
                && !sensor->IsControl())
                result = GenerateSensorCode(*sensor, logger);
            continue;
        }
        for (const auto &device : logger.Multiplexers) {
            if (device->PlaceHolder == id) {
                result = GenerateDeviceCode(*device);
                break;
            }
        }
    }
    session().KeyWords.SetReps(1);
    return result;
}

int TProgramGenerator::GenerateSensorCode(TSensor &sensor, TDevice &device)
{
    TKeyWords &keyWords = session().KeyWords;
    keyWords.SetReps(sensor.Reps);
    // The order matters: the version is compared only for a file that exists. Either failure gives
    // -1, while a reference problem gives 19 and leaves its text in ScriptApi.
    int result = FileIsMissing(sensor) || VersionConflicts(sensor) ? -1 : 0;
    if (result == 0) {
        const QString problem = openProgram().CheckReferences(sensor);
        if (!problem.isEmpty()) {
            session().ScriptApi.SetMessage(problem);
            result = 19;
        } else {
            result = ranOrMissing(
                Kzscript::RunMeasurementScript(generateProcedure, &device, sensor, true));
        }
    }
    // Reached on failure too, so the repetitions of this sensor do not carry over to the next
    // measurement.
    keyWords.SetReps(1);
    return result;
}

int TProgramGenerator::GenerateDeviceCode(TMultiplexer &device)
{
    TKzSession &state = session();
    TKzHyperTerp &terp = state.Interpreter();
    TDatalogger &logger = openDatalogger();
    // Stays set for the whole run of this device, while the interpreter's own CurrentDevice
    // switches to the multiplexer for its sensors and back to the logger for the clean-up.
    state.CurrentDevice = &device;
    int result = 0;
    // Without wiring the device yields no code, not even for its sensors, and the result is 0.
    if (TSensor *wiring = device.MuxToLoggerWiring) {
        // The wiring sensor has no code without both procedures: unlike a plain sensor, a missing
        // one is a failure.
        result = Kzscript::RunMeasurementScript(generateProcedure, &logger, *wiring, true);
        if (result == 0) {
            terp.CurrentDevice = &device;
            for (const auto &sensor : device.Sensors) {
                if (sensor->Duplicate)
                    continue;
                result = GenerateSensorCode(*sensor, device);
                if (result != 0)
                    break;
            }
        }
        // The clean-up procedure runs only when the sensors before it succeeded.
        if (result == 0) {
            terp.CurrentDevice = &logger;
            result = Kzscript::RunMeasurementScript(cleanUpProcedure, &logger, *wiring, true);
        }
    }
    // Both are set back after a failure as well, since the code that follows works on the logger.
    terp.CurrentDevice = &logger;
    state.CurrentDevice = nullptr;
    return result;
}

int TProgramGenerator::GenerateCalculations(int mode)
{
    int result = 0;
    // The order of the list decides, not the IDs, so calculations and controls come mixed as they
    // stand there. Mode 1 leaves the controls out.
    for (const auto &sensor : openDatalogger().Sensors) {
        if (sensor->IsUserCalculation())
            result = GenerateUserCalculation(*sensor);
        else if (mode != 1 && sensor->IsControl())
            result = GenerateSensorCode(*sensor, openDatalogger());
        if (result != 0)
            break;
    }
    return result;
}

int TProgramGenerator::GenerateUserCalculation(TSensor &entry)
{
    if (!entry.IsUserCalculation())
        return 0;
    const bool tarbasic = session().LoggerSupportsTarbasic();
    for (const auto &joined : TExpressionAttribute::JoinLines(entry.ExpressionLines())) {
        // 255 characters pass, 256 give 52. Instructions of earlier lines stay in the list when a
        // later line fails.
        if (joined.expression.size() > maxProgramLineLength)
            return 52;
        // For "A=B+1" the list gets " ~A=B+1=". The answer of translate is ignored because check
        // mode returns 0 in any case.
        if (tarbasic) {
            // The precompiler checks the line; what it assigns is declared, and a line of a
            // condition block, which assigns nothing, declares nothing.
            for (const QString &assignment : TExpressionAttribute::AssignmentsOf(joined.expression))
                translate(entry, assignment, true);
            // The Tarbasic writer knows a user calculation by its final "=".
            openProgram().Instructions.append(
                QStringLiteral(" ~") + joined.expression + QLatin1Char('='));
        } else if (const int result = translate(entry, joined.expression, false); result != 0) {
            return result;
        }
    }
    return 0;
}

int TProgramGenerator::GenerateTablesCode()
{
    int result = 0;
    for (int table = 0; table < openProgram().StorageRates.size() && result == 0; ++table)
        result = GenerateTableCode(table);
    TKeyWords &keyWords = session().KeyWords;
    // Set back after a failure as well as after the last table.
    keyWords.SetTableIndex(0);
    keyWords.SetReps(1);
    return result;
}

int TProgramGenerator::GenerateTableCode(int table)
{
    TKzSession &state = session();
    TKeyWords &keyWords = state.KeyWords;
    keyWords.SetTableIndex(table);
    // One device with outputs in this table is enough; a table without outputs is skipped as a
    // success.
    bool held = false;
    for (const TDevice *device : Kzmain::DevicesOfOpenProgram())
        held = held || device->TableHasOutputs(table);
    if (!held)
        return 0;
    // Sorting works on what was just collected, so these two calls must keep their order.
    Kzmisc::CollectTableOutputs(table);
    Kzmisc::SortTableOutputs();
    const QString duplicates = openProgram().CheckOutputLabels(table);
    if (!duplicates.isEmpty()) {
        state.ScriptApi.SetMessage(duplicates);
        return 21;
    }
    // The scripts may change the working list; the table's outputs are the ones collected now.
    const std::vector<TOutput *> outputs = openProgram().OutputList;
    for (TOutput *output : outputs) {
        if (!output->IsParentAttributeEnabled())
            continue;
        // A missing output file is only listed; the table goes on without it.
        if (FileIsMissing(*output))
            continue;
        if (VersionConflicts(*output))
            return -1;
        keyWords.SetSource(QString());
        // The lambda ends the life of the reps scope before the result is looked at, so the
        // output's stored repetitions cover just this script run.
        const int ran = [&] {
            const TRepsScope reps(keyWords, output->StoredReps());
            return ranOrMissing(Kzscript::RunMeasurementScript(
                generateProcedure, state.CurrentDatalogger, *output, true));
        }();
        if (ran != 0) {
            // The table index goes back to the first table rather than to the outputs page's.
            keyWords.SetTableIndex(0);
            keyWords.SetReps(1);
            // The script's own result is not passed on: a failed output gives -1, whereas
            // GenerateSensorCode hands its script's result to the caller.
            return -1;
        }
    }
    return 0;
}

int TProgramGenerator::CleanUpDefaultTable()
{
    // No default output sensor is a failure, but a script without the clean-up procedure counts as
    // done.
    TSensor *entry = Kzmain::DefaultOutputSensor();
    if (!entry)
        return -1;
    return ranOrMissing(Kzscript::RunMeasurementScript(
        cleanUpProcedure, session().CurrentDatalogger, *entry, true));
}

bool TProgramGenerator::FileIsMissing(const TMeasurementBase &measurement)
{
    const TDefinitionFileCache::TFile &file = m_definitionFiles.Find(measurement.FileName);
    if (file.exists)
        return false;
    // Asking has an effect: a call for a missing file appends its path, so call this once for each
    // measurement.
    session().MissingFiles.append(file.path);
    return true;
}

bool TProgramGenerator::VersionConflicts(const TMeasurementBase &measurement)
{
    // Only meaningful for an existing file, so FileIsMissing has to be asked first.
    const QString &fileVersion = m_definitionFiles.Find(measurement.FileName).version;
    if (TKzSession::CompareVersions(measurement.FileVersion, fileVersion) == 0)
        return false;
    // Without a window the conflict is returned but not shown. The cast tells sensors from
    // outputs, whose notices are put together by different functions.
    if (TKzWindow *window = session().Window()) {
        const auto *sensor = dynamic_cast<const TSensor *>(&measurement);
        window->ShowVersionConflict(sensor
                ? VersionConflict::SensorLines(*sensor, fileVersion)
                : VersionConflict::OutputLines(measurement, fileVersion));
    }
    return true;
}

QString TProgramGenerator::ProgramFileName() const
{
    return GeneratedFiles::ProgramFile(FileName, &openDatalogger());
}

void TProgramGenerator::StartPelmicRun()
{
    TKzSession &state = session();
    state.Interpreter().CurrentDevice = state.CurrentDatalogger;
    // Generation only appends to this list, so lines of an earlier run would otherwise stand at
    // the front of the new program.
    openProgram().Instructions.clear();
    kzPlugin::ClearStar4Slots();
    openProgram().IntermediateStorage = 0;
}

int TProgramGenerator::GeneratePelmicCode()
{
    int result = GenerateSensorsCode();
    if (result == 0)
        result = GenerateCalculations(0);
    if (result == 0)
        result = GenerateTablesCode();
    return result;
}

int TProgramGenerator::StoreFile(const QString &path, const QByteArray &bytes)
{
    return kzioerr::WriteFileOrShowError(path, bytes) ? 0 : -1;
}

QString TProgramGenerator::ScanRateText()
{
    // The result has four decimals: 0.125 gives "0.1250" and 10 gives "10.0000", as the width of 6
    // is a minimum and cuts nothing off. Using %1 and not %L1 keeps a point as the decimal sign in
    // any locale.
    return QStringLiteral("%1").arg(openDatalogger().ScanRate, 6, 'f', 4);
}
