/*
 * Builds the whole program text in memory and stores it as the last step. The code is generated
 * before the header is written; then come the three modes, the memory allocation and the settings
 * the model has. Any early return leaves before the file is stored.
 */
#include "model/generate/ArrayBasedCodeGenerator.h"

#include "model/devices/Datalogger.h"
#include "model/devices/DeviceModel.h"
#include "model/program/Program.h"
#include "model/scriptapi/KzSession.h"
#include "model/scriptapi/ScriptApiMemory.h"

int TArrayBasedCodeGenerator::Generate()
{
    TKzSession &session = TKzSession::Instance();
    // A datalogger and a program must both be open before this is called.
    TDatalogger &datalogger = *session.CurrentDatalogger;
    TProgram &program = *session.CurrentProgram;
    // Tested before the run starts, so without sensors the program's header lines and instructions
    // are left alone.
    if (!datalogger.HasSensors())
        return 54;
    StartPelmicRun();
    program.HeaderLines.clear();
    if (const int result = GeneratePelmicCode(); result != 0)
        return result;

    const QString programFile = ProgramFileName();
    TProgramText text;
    WriteHeader(programFile, text);
    text.Line(QStringLiteral("MODE 1"));
    // "@0" marks the star-4 table in use: written while its first slot is taken, also when every
    // slot is.
    const bool star4 = datalogger.SupportsStar4 && kzPlugin::FindFreeStar4Slot() != 1;
    text.Line(
        QStringLiteral("SCAN RATE ") + ScanRateText() + (star4 ? QStringLiteral("@0") : QString()));
    text.Line();
    WriteInstructions(text);
    text.Line(QStringLiteral("MODE 2"));
    text.Line(QStringLiteral("SCAN RATE 10.0000"));
    // Empties the list so that MODE 2 gets just the one instruction added below.
    program.Instructions.clear();
    const bool ql2x
        = session.DeviceModels().CurrentName.compare(QLatin1String("QL2X"), Qt::CaseInsensitive)
        == 0;
    QString instruction = ql2x ? QStringLiteral("96,30") : QStringLiteral("96,71");
    AddInstruction(instruction);
    WriteInstructions(text);
    text.Line();
    text.Line(QStringLiteral("MODE 3"));
    text.Line();
    // From here the parts write directly to the text's device, so the order of the calls is their
    // order in the program.
    program.WriteMemoryAllocation(text.Device());
    TDeviceModel &model = session.DeviceModels();
    if (TDeviceModel::HasSecurityCodes())
        program.PassWords.WriteCode(text.Device(), false);
    if (model.HasLoggerID())
        program.LoggerID.WriteArrayBasedCode(text.Device());
    if (model.HasPowerUpSetting())
        program.PowerUpSetting.WriteArrayBasedCode(text.Device());
    if (model.AppendsVS1Lines() && CopyVS1File(text) != 0)
        return -1;
    return StoreFile(programFile, text.Bytes());
}
