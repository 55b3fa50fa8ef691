#include "model/scriptapi/ScriptApiText.h"

#include "model/Kzmisc.h"
#include "model/Kzmsg.h"
#include "model/devices/Datalogger.h"
#include "model/measurements/ArrayAttribute.h"
#include "model/measurements/EditableAttribute.h"
#include "model/measurements/Output.h"
#include "model/measurements/Sensor.h"
#include "model/program/Program.h"
#include "model/scriptapi/KzPlugin.h"
#include "model/scriptapi/KzSession.h"
#include "model/scriptapi/ScriptApi.h"
#include "model/scriptapi/ScriptApiCall.h"
#include "model/scriptapi/SessionAccess.h"

#include <QFileInfo>

using kzSession::duplicating;
using kzSession::program;
using kzSession::session;

namespace {

// Program lines come from the code procedures only: the same routines in "allocate" or an
// editor procedure must leave the program alone.
bool makingCode()
{
    const QString &procedure = session().Interpreter().CurrentProcedure;
    return !duplicating()
        && (procedure.compare(QLatin1String("GenerateDLDCode"), Qt::CaseInsensitive) == 0
            || procedure.compare(QLatin1String("CleanUp"), Qt::CaseInsensitive) == 0);
}

// Ends the run: a program line that does not fit would be cut, and the program would be wrong.
void failLineTooLong()
{
    TKzSession &kz = session();
    kzApi::SetStatus(kzPlugin::programLineTooLong,
        QStringLiteral(
            "A program line made by the procedure %1 of %2 is longer than %3 characters.")
            .arg(kz.Interpreter().CurrentProcedure, kz.ScriptApi.CurrentFile)
            .arg(kzPlugin::maxProgramLine));
    kzPlugin::CheckStatus();
}

bool appendByLineRule(QStringList &lines, const QString &text)
{
    const bool newLine = lines.isEmpty() || lines.last().endsWith(QLatin1Char('\n'));
    if ((newLine ? 0 : lines.last().size()) + text.size() > kzPlugin::maxProgramLine)
        return false;
    if (newLine)
        lines.append(text);
    else
        lines.last() += text;
    return true;
}

using TAppend = bool (*)(const QString &);

void emitTarbasic(interp::TProcParms &parms, TAppend append, bool anyProcedure, bool endLine)
{
    kzApi::ClearStatus();
    if (!(anyProcedure ? !duplicating() : makingCode()))
        return;
    QString text = kzApi::TextArgument(parms, 1);
    if (endLine)
        text += QLatin1Char('\n');
    if (!append(text))
        failLineTooLong();
}

// The device, sensor and output the line belongs to: "1\12\\~" for sensor 12 on device 1.
QString ownerPrefix()
{
    const TKzHyperTerp &terp = session().Interpreter();
    const auto id = [](const auto *owner, auto field) {
        return owner ? QString::number(owner->*field) : QString();
    };
    return id(terp.CurrentDevice, &TDevice::DeviceID) + QLatin1Char('\\')
        + id(terp.CurrentSensor, &TSensor::SensorID) + QLatin1Char('\\')
        + id(terp.CurrentOutput, &TOutput::OutputID) + QStringLiteral("\\~");
}

// Adds s to the pending text; false, with the run failed, when it no longer fits on a line.
bool addToPending(interp::TProcParms &parms)
{
    QString &pending = program()->PendingText;
    const QString text = kzApi::TextArgument(parms, 1);
    if (pending.size() + text.size() > kzPlugin::maxProgramLine) {
        failLineTooLong();
        return false;
    }
    pending += text;
    return true;
}

// A result is a variable, or on Tarbasic dataloggers the array that holds the results of a group
// of repetitions: its default outputs store the whole group.
TEditableAttribute *resultNamed(const TSensor *sensor, const QString &name)
{
    if (!sensor)
        return nullptr;
    for (int index = 0; index < sensor->Attributes.Count(); ++index) {
        TAttribute *attribute = sensor->Attributes.GetItem(index);
        auto *result = dynamic_cast<TVariableAttribute *>(attribute);
        auto *group = dynamic_cast<TRepBlockArrayAttribute *>(attribute);
        if (result && result->Value.compare(name, Qt::CaseInsensitive) == 0)
            return result;
        if (group && group->Value.compare(name, Qt::CaseInsensitive) == 0)
            return group;
    }
    return nullptr;
}

// Queues the output for the result in location handle; the status tells how it went.
void queueDefaultOutput(const QString &handle, const QString &processing)
{
    TKzSession &kz = session();
    const QString file = Kzmisc::FindOutputFile(processing);
    const int table = kz.KeyWords.GetTableIndex();
    if (file.isEmpty() || !QFileInfo(Kzmisc::DataFilePath(file)).isFile()) {
        kzApi::SetStatus(13, kzmsg::LoadMessage(76) + processing);
        return;
    }
    if (!kz.InLocs || !kz.InLocs->FindByName(handle)) {
        kzApi::SetStatus(12, kzmsg::LoadMessage(75) + handle);
        return;
    }
    kz.KeyWords.SetSource(handle);
    TSensor *sensor = kz.Interpreter().CurrentSensor;
    TEditableAttribute *result = resultNamed(sensor, handle);
    // An output that does not suit the datalogger, a location of another sensor, or a run that
    // adds nothing (no queue) leave the sensor without the output, and the script goes on.
    if (!kz.CurrentDatalogger || kz.ValidateDefinitionFile(*kz.CurrentDatalogger, file) != 0
        || !result || !kz.OutputQueue) {
        kzApi::SetStatus(-1, QString());
        return;
    }
    auto output = std::make_unique<TOutput>(file, sensor, result, table);
    output->Measurement = handle.left(255);
    kz.OutputQueue->push_back(std::move(output));
    kzApi::ClearStatus();
}

} // namespace

namespace kzPlugin {

bool AppendMainText(const QString &text)
{
    return !program() || appendByLineRule(program()->TarbasicProgram.TablePltToMain, text);
}

bool AppendMainBeforeScanText(const QString &text)
{
    return !program()
        || appendByLineRule(program()->TarbasicProgram.TablePltToMainBeforeScan, text);
}

bool AppendTableSectionText(const QString &text)
{
    return !program() || appendByLineRule(program()->TarbasicProgram.TableSectionStrings, text);
}

} // namespace kzPlugin

namespace kzApi {

void Emit(TBasicParser &, TProcParms &parms)
{
    ClearStatus();
    if (makingCode() && program())
        addToPending(parms);
}

void Emitln(TBasicParser &, TProcParms &parms)
{
    ClearStatus();
    if (!makingCode() || !program() || !addToPending(parms))
        return;
    program()->Instructions.append(ownerPrefix() + program()->PendingText);
    program()->PendingText.clear();
}

void EmitMain(TBasicParser &, TProcParms &parms)
{
    emitTarbasic(parms, kzPlugin::AppendMainText, false, false);
}

void EmitlnMain(TBasicParser &, TProcParms &parms)
{
    emitTarbasic(parms, kzPlugin::AppendMainText, false, true);
}

void EmitMainBeforeScan(TBasicParser &, TProcParms &parms)
{
    emitTarbasic(parms, kzPlugin::AppendMainBeforeScanText, false, false);
}

void EmitlnMainBeforeScan(TBasicParser &, TProcParms &parms)
{
    emitTarbasic(parms, kzPlugin::AppendMainBeforeScanText, false, true);
}

void EmitInTableSection(TBasicParser &, TProcParms &parms)
{
    emitTarbasic(parms, kzPlugin::AppendTableSectionText, true, false);
}

void EmitlnInTableSection(TBasicParser &, TProcParms &parms)
{
    emitTarbasic(parms, kzPlugin::AppendTableSectionText, true, true);
}

void addHeaderText(TBasicParser &, TProcParms &parms)
{
    if (program())
        program()->HeaderLines.append(TextArgument(parms, 1));
}

void DataTable(TBasicParser &, TProcParms &parms)
{
    ClearStatus();
    if (!session().LoggerSupportsTarbasic() || !program())
        return;
    program()->TarbasicProgram.DataTables.push_back(
        std::make_unique<TTarbasicDataTable>(TextArgument(parms, 1),
            parms.GetParameter(3).GetAsInteger(), parms.GetParameter(2).GetAsInteger()));
}

void DataInterval(TBasicParser &, TProcParms &parms)
{
    ClearStatus();
    if (!session().LoggerSupportsTarbasic() || !program())
        return;
    program()->TarbasicProgram.DataIntervals.push_back(std::make_unique<TTarbasicDataInterval>(
        parms.GetParameter(1).GetAsInteger(), parms.GetParameter(2).GetAsInteger(),
        TextArgument(parms, 3), parms.GetParameter(4).GetAsInteger()));
}

void UpdateIntermediateStorage(TBasicParser &, TProcParms &parms)
{
    ClearStatus();
    const int added = parms.GetParameter(1).GetAsInteger();
    // The counter is 16 bits wide in the program file: it wraps as it always has.
    const quint16 total = program() ? quint16(program()->IntermediateStorage + added) : 0;
    if (program())
        program()->IntermediateStorage = total;
    parms.Result().SetAsInteger(total);
}

void CommitOutputLabel(TBasicParser &, TProcParms &parms)
{
    ClearStatus();
    if (TOutput *output = session().Interpreter().CurrentOutput)
        output->OutputLabels.append(TextArgument(parms, 1));
}

void GetFSLabels(TBasicParser &, TProcParms &parms)
{
    ClearStatus();
    const TOutput *output = session().Interpreter().CurrentOutput;
    SetTextResult(parms, output ? output->OutputLabels.join(QLatin1Char(',')) : QString());
}

void FSLabelChanged(TBasicParser &, TProcParms &parms)
{
    ClearStatus();
    // A sensor's own script has no labels to have changed.
    const TOutput *output = session().Interpreter().CurrentOutput;
    parms.Result().SetAsBoolean(output && output->FSLabelChanged);
}

void AutoOutput(TBasicParser &, TProcParms &parms)
{
    if (duplicating()) {
        ClearStatus();
        return;
    }
    queueDefaultOutput(TextArgument(parms, 1), TextArgument(parms, 2));
    kzPlugin::CheckStatus();
}

} // namespace kzApi
