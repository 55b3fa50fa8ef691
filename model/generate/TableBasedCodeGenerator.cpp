/*
 * Generates the program file of a table-based datalogger and then its summary. The scripts first
 * fill the program's instruction list; Generate then lays out the file in memory, from the input
 * locations through the instructions to the settings. The table labels are known only once the
 * instructions have been written, yet belong above them, so they are collected on the way and
 * inserted into the finished bytes.
 */
#include "model/generate/TableBasedCodeGenerator.h"

#include "model/devices/Datalogger.h"
#include "model/devices/DeviceModel.h"
#include "model/generate/QL7TLabels.h"
#include "model/generate/Summary.h"
#include "model/program/Program.h"
#include "model/scriptapi/KzSession.h"
#include "platform/Windows1252.h"

namespace {

// The instruction that starts a data table.
constexpr int dataTableInstruction = 84;

} // namespace

int TTableBasedCodeGenerator::Generate()
{
    TKzSession &session = TKzSession::Instance();
    TProgram &program = *session.CurrentProgram;
    m_p84Counter = QLatin1Char('1');
    // This return comes before StartPelmicRun, so the instruction list of an earlier run is still
    // untouched.
    if (!session.CurrentDatalogger->HasSensors())
        return 54;
    StartPelmicRun();
    if (const int result = GeneratePelmicCode(); result != 0)
        return result;

    const QString programFile = ProgramFileName();
    TProgramText text;
    text.Device().write(Windows1252::fromUnicode(program.InLocs().SectionText(programFile)));
    // No final-storage label file is made for table-driven dataloggers.
    FinalStorageEstimate = 0;
    TQL7T_Labels labels;
    labels.Init();
    text.Line(QStringLiteral(";Final Storage Labels"));
    text.Line(QStringLiteral("*1,") + ScanRateText());
    WriteTableInstructions(text, labels);
    text.Line(QStringLiteral("*2,0.0000"));
    text.Line(QStringLiteral("*3"));
    program.WriteMemoryAllocation(text.Device());
    TDeviceModel &model = session.DeviceModels();
    if (TDeviceModel::HasSecurityCodes())
        program.PassWords.WriteCode(text.Device(), true);
    if (model.HasLoggerID())
        program.LoggerID.WriteTableBasedCode(text.Device());
    if (model.HasPowerUpSetting())
        program.PowerUpSetting.WriteTableBasedCode(text.Device());
    text.Line(QStringLiteral("\x05\x05"));
    // The last table's line is still open at this point; inserted without this call, the labels
    // would lack it.
    labels.FinishTables();
    QByteArray bytes = text.Bytes();
    labels.InsertIntoProgram(bytes);
    if (StoreFile(programFile, bytes) != 0)
        return -1;
    // Reached only with the program file stored. A failed summary also gives -1, but the new
    // program file stays.
    return TSummary().WriteFile(FileName);
}

void TTableBasedCodeGenerator::WriteTableInstructions(TProgramText &text, TQL7T_Labels &labels)
{
    TProgram &program = *TKzSession::Instance().CurrentProgram;
    bool tableOpen = false;
    QString name;
    for (const QString &line : std::as_const(program.Instructions)) {
        if (line.isEmpty())
            continue;
        // The part before the first "~" tells which output made the line and is not written to the
        // file: "12\3\17~P70,1" becomes "70,1". The labels still get the whole line, as they need
        // that part.
        QString body = line.contains(QLatin1Char('~')) ? line.section(QLatin1Char('~'), 1) : line;
        if (body.startsWith(QLatin1Char('P'), Qt::CaseInsensitive))
            body.remove(0, 1);
        if (body.section(QLatin1Char(','), 0, 0).toInt() != dataTableInstruction) {
            if (tableOpen)
                labels.AddInstruction(line);
            text.Line(body);
            continue;
        }
        if (body.endsWith(QLatin1Char(',')))
            body.chop(1);
        QStringList fields = body.split(QLatin1Char(','));
        // "84,0,1,60,2" names its table by the second array ID and is written as "84,0,1,60". An
        // ID out of range gives an empty name, which StartTable replaces.
        if (fields.size() == 5) {
            // The fourth parameter names the table by its array id; it is not part of the
            // instruction.
            name = program.ArrayIDs.value(fields[4].toInt() - 1);
            fields.removeAt(4);
            tableOpen = true;
        } else if (fields.size() == 4) {
            // A negative last field leaves no table open, so the outputs after it add no labels
            // until the next table starts.
            tableOpen = fields[3].toInt() >= 0;
            name.clear();
            if (tableOpen) {
                name = QStringLiteral("P84_") + m_p84Counter;
                m_p84Counter = QChar(m_p84Counter.unicode() + 1);
            }
        }
        if (tableOpen)
            labels.StartTable(name);
        text.Line(fields.join(QLatin1Char(',')));
    }
}
