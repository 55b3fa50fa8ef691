#pragma once
// Everything of a datalogger program that is not a device, sensor or output: its output tables
// with their rates, units and advanced storage settings, the input locations and their text
// form, the Tarbasic part, and the working lists the scripts fill while code is made.
#include "model/devices/KzInLocCollection.h"
#include "model/generate/TarbasicProgram.h"
#include "model/program/OrdinalNumber.h"
#include "model/program/ProgramSettings.h"

#include <QDomElement>
#include <QIODevice>
#include <QStringList>

#include <memory>
#include <vector>

class TOutput;
class TSensor;

// The advanced storage settings of one output table.
class TAdvancedOutput
{
public:
    TAdvancedOutput(const QString &units, const QString &rate);
    static const TPropertyTable &Properties();

    int Ad_RecordCount = 0;
    bool Ad_Time = true;
    int Ad_TimeValue = 0;
    QString Ad_TimeUnits;
    int Ad_TimeInterval = 0;
    bool Ad_FlagsPorts = false;
    int Ad_FlagOrPortIndex = 0;
    int Ad_HighLow = 0;
    bool Ad_Measurements = false;
    QString Ad_InLocName;
    QString Ad_Condition = QStringLiteral("=");
    double Ad_InLocValue = 0.0;
    bool Ad_Event = false;
    int Ad_PCCardRecordCount = -1;
    int Ad_TableBehavior = 0;
    int Ad_FileMark = 0;
    int Ad_TableFlag = 0;
    QString Ad_EventDescription = QStringLiteral("0,?,=,0,?,=,0,0,0");
    bool Ad_UsePCCard = false;
};

class TProgram
{
public:
    // Resets the template keywords first.
    explicit TProgram(const QString &fileName);
    ~TProgram();
    TProgram(const TProgram &) = delete;
    TProgram &operator=(const TProgram &) = delete;

    bool Advanced = false;
    std::vector<std::unique_ptr<TAdvancedOutput>> AdvancedOutputs;
    // Per output table, index for index with the two lists below, the advanced outputs and, for
    // Tarbasic dataloggers, the data tables and intervals.
    QStringList ArrayIDs;
    TTarbasicProgram TarbasicProgram;
    QString CreatedByDate;
    QString CreatedByVersion;
    QString Filename;
    TOrdinalNumber IDGenerator;
    quint16 IntermediateStorage = 0;
    QStringList InLocStringList;
    TProgramID LoggerID;
    bool Modified = false;
    TProgramSecurity PassWords;
    TProgramPowerUp PowerUpSetting;
    QStringList StorageRates;
    QStringList StorageUnits;

    // Not stored: the outputs of the table whose code is made, the instruction and header lines
    // the scripts add, the instruction line being built and whether an older file is imported.
    std::vector<TOutput *> OutputList;
    QStringList Instructions;
    QStringList HeaderLines;
    QString PendingText;
    bool Importing = false;

    TKzInLocCollection &InLocs() { return m_inLocs; }

    static const TPropertyTable &Properties();
    // Adds the "kzprogram" element.
    void SaveToXml(QDomElement &parent) const;
    // False when a group the program needs is missing.
    bool LoadFromXml(const QDomElement &element);

    // Appends output table index to every per-table list, whatever the template does.
    void AddOutputTable(int index, const QString &name, const QString &rate, const QString &units);
    QString GetTableName(int index) const;

    void StoreInLocList();
    // Rebuilds the locations from their text form; their holders' references are counted anew
    // from the sensors of the open program.
    void RestoreInLocList();
    void RecountInLocReferences();

    // The program of the datalogger's family; 0, a message number, or -1 when the failure was
    // shown. A failed generation leaves no program, summary or label file of the program's name
    // behind (unless debugging), so nothing stale can be sent.
    int GeneratePelmicProgram(double &finalStorageEstimate);
    // Mode 1 only checks the user calculations, in a ".TMP" program, and deletes nothing.
    int GenerateTarbasicProgram(
        int mode, int &compileResult, int &exitCode, QString &precompilerPath, int maxPathLength);

    // Raises on a write error.
    void WriteMemoryAllocation(QIODevice &file) const;
    QString CheckOutputLabels(int tableIndex) const;
    QString CheckReferences(const TSensor &sensor) const;

private:
    void AddTarbasicTable(
        int index, const QString &name, const QString &rate, const QString &units);
    void AddDirectTarbasicTable(const QString &name, const QString &rate, const QString &units);
    void AddPelmicTable(int index, const QString &name, const QString &rate, const QString &units);
    // A usable "table.plt" output for table index on the default-output sensor, or none.
    std::unique_ptr<TOutput> TableTemplateOutput(int index, TSensor *&sensor) const;

    TKzInLocCollection m_inLocs;
};

class TDevice;

namespace Kzmain {

// The open program's datalogger, then its attached devices; none without a datalogger.
std::vector<TDevice *> DevicesOfOpenProgram();

// The names of the enabled, not silent results of every sensor of the open program, each once
// (without regard to case); a Tarbasic program's alias lines are rebuilt with them.
QStringList GetVariableNames();
// The datalogger's "default.plt" entry, which takes the output tables' template outputs.
TSensor *DefaultOutputSensor();

} // namespace Kzmain
