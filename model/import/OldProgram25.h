#pragma once
// The classes that older program files were written from. A file is read into them first, with
// the effects their setters had, and then converted into the current model (model/import/kzimport25.h).
// Each class describes its published properties once, in declaration order; properties that
// were computed and never stored are left out, so a file that carries one is refused.
#include "model/import/ComponentStream.h"
#include "model/program/Program.h"

#include <QRandomGenerator>
#include <QStringList>

#include <bitset>
#include <memory>
#include <vector>

class TDatalogger;
class TDevice;
class TSensor;
class TAttribute;

// Where a record's properties go: an object, its property table and its object properties.
struct TStreamTarget
{
    void *object = nullptr;
    const TPropertyTable *properties = nullptr;
    // The object property of that name (compared without case); an empty target when none.
    TStreamTarget (*nested)(void *object, const QString &name) = nullptr;
};

namespace ComponentStream {

// Applies the record's "Persistent." entries through the target's setters, in file order; raises
// EComponentStreamError for a name the class does not publish or a value that does not fit.
void ApplyRecord(const TStreamRecord &record, const TStreamTarget &target);

} // namespace ComponentStream

// The ids an older file's devices and attributes hold while it is read.
using TOldIdSet = std::bitset<65536>;

// The next sensor id; a stored count at the top of the range wraps as it did in older versions.
inline int RaiseSensorID(int &next)
{
    next = int(quint32(next) + 1);
    return next;
}

// What the objects of one import share: the datalogger models and the ids drawn so far.
struct TImportContext
{
    // The datalogger models beside the program, as the model list numbers them.
    QStringList modelNames;
    QStringList modelFiles;
    QRandomGenerator random {QRandomGenerator::securelySeeded()};
    // Filled as records are read: the imported datalogger's and its devices' ids, the devices'
    // own ids and every attribute's id.
    TOldIdSet deviceIds;
    TOldIdSet muxIds;
    TOldIdSet attributeIds;
    bool haveDatalogger = false;
};

class TDataLoggerModel25
{
public:
    explicit TDataLoggerModel25(const TImportContext &context)
        : m_context(&context)
    {
    }
    static const TPropertyTable &Properties();

    QString Filename;
    int ModelID() const { return m_modelId; }
    // A position outside the model list leaves no model.
    void SetModelID(int id);
    QString Name() const { return m_name; }
    // ";", "{" and "}" are dropped; a name no model has leaves no model.
    void SetName(const QString &name);

private:
    void Select(qsizetype index);
    const TImportContext *m_context;
    quint8 m_modelId = 0;
    QString m_name;
};

class TTarbasicProgram25
{
public:
    static TStreamTarget Target(TTarbasicProgram25 &object);

    std::vector<std::unique_ptr<TTarbasicDataInterval>> DataIntervals;
    std::vector<std::unique_ptr<TTarbasicDataTable>> DataTables;
    QStringList AliasList;
    QString FileName;
    QStringList MeasurementInstructions;
    QStringList MeasurementLabels;
    QStringList OutputInstructions;
    QStringList TableCalls;
    QStringList TablePltToMain;
    QStringList TablePltToMainBeforeScan;

    void ConvertTo(TTarbasicProgram &program);
};

class TProgram25
{
public:
    TProgram25(const QString &fileName, const TImportContext &context);
    static TStreamTarget Target(TProgram25 &object);

    bool Advanced = false;
    std::vector<std::unique_ptr<TAdvancedOutput>> AdvancedOutputs;
    int AdvancedOutputsCount = 0;
    QStringList ArrayIDs;
    TTarbasicProgram25 TarbasicProgram;
    QString CreatedByDate;
    QString CreatedByVersion;
    int DataIntervalCount = 0;
    int DataTableCount = 0;
    QString DlfFileName;
    QStringList Expressions;
    QString Filename;
    quint16 IntermediateStorage = 0;
    QStringList InLocStringList;
    TProgramID LoggerID;
    TDataLoggerModel25 LoggerModel;
    bool Modified = false;
    TProgramSecurity PassWords;
    TProgramPowerUp PowerUpSetting;
    int OutputStorageRate = 0;
    int OutputStorageUnits = 0;
    QStringList StorageRates;
    QStringList StorageUnits;
    bool UsePCCard = false;

    // The number in CreatedByVersion; 0 when it is not one.
    double GetVersionValue() const;
    void ConvertTo(TProgram &program);
};

// An integer held as an object, as the channel indexes were stored.
struct TInteger
{
    static const TPropertyTable &Properties();
    int value = 0;
};

class TSensorAttribute25
{
public:
    explicit TSensorAttribute25(TImportContext &context);
    static const TPropertyTable &Properties();

    QString Alias;
    QString AliasHandle;
    int ArrayDimension = 0;
    int ArraySubscript = 0;
    QString Caption;
    QString Handle;
    int HelpContext = 0;
    quint16 InLocAddr = 0;
    quint8 InputTag = 0;
    // One text for options and units, one number for their choice: an attribute has either.
    QString OptionList;
    int OptionsIndex = 1;
    QString MaxValue;
    QString MinValue;
    quint8 TypeTag = 0;
    QString Value;
    QString ValidOutPuts;
    bool Enabled = true;
    bool Silent = false;
    quint16 AttributeID = 0;

    bool HasUnits() const;
    // Entry OptionsIndex of the units; empty without units.
    QString ActiveUnits() const;
    // The entry's position becomes the choice; nothing without units or when it is not there.
    void SetActiveUnits(const QString &units);
};

class TSensor25
{
public:
    TSensor25() = default;
    static const TPropertyTable &Properties();

    int ArrayNumber = -1;
    bool CanEdit = true;
    int Category = 0;
    // The SensorIDs of its output sensors.
    QStringList Children;
    quint16 ConnectedToID = 0;
    QString DataLoggers;
    bool Duplicate = false;
    bool Exclusive = false;
    int Father = -1;
    QString FileName;
    bool FSLabelChanged = false;
    int HelpContextNumber = 0;
    QString HelpFilename;
    bool IsAutoOutput = false;
    QString MuxFile;
    int OutputCount = 0;
    QStringList OutputFileNames;
    QStringList OutputLabels;
    bool RepsEnabled = false;
    int SensorAttributeCount = 0;
    std::vector<std::unique_ptr<TSensorAttribute25>> SensorAttributes;
    QString SensorFileVersion;
    int SensorID = 0;
    QStringList SensorMeasurements;
    QStringList SensorOutputs;
    QString SensorPath;
    QStringList SensorUnits;
    QString BriskletVersion;
    QString ShortName = QStringLiteral("User Entered Calculation");
    bool SpanCards = false;
    int StepFather = -1;
    int TableNumber = -1;
    QString ImageFilename;
    int Resolution = 45;

    QString LongName() const { return m_longName; }
    // Keeps the part after the last "\".
    void SetLongName(const QString &name);
    // An output sensor has one.
    int Reps() const;
    void SetReps(int reps) { m_reps = reps; }

    // The kinds of entry, by file name without case.
    bool IsRealSensor() const;
    bool IsDefaultTable() const;
    bool IsTableEntry() const;
    bool IsOutputSensor() const;

private:
    QString m_longName = QStringLiteral("User Entered Calculation");
    int m_reps = 1;
};

class TConnectorAttribute25
{
public:
    static const TPropertyTable &Properties();

    int CalledBy = 100;
    int ConsumedPercent = 0;
    bool CrossConnection = false;
    QString GPLabel;
    int JumperID = 0;
    int SensorID = 0;
    QString SensorName;
    QString WireCaption;
    QString WireColor;
    QString Handle;
};

class TConnector25
{
public:
    static const TPropertyTable &Properties();

    int ConnectorAttributesCount = 0;
    std::vector<std::unique_ptr<TConnectorAttribute25>> ConnectorAttributes;
    double Consumed = 0;
    QString NameSpace;
    int StripNumber = 99;
    QString TerminalName;
    int UsedFor = 0;
};

class TChannelAttribute25
{
public:
    static const TPropertyTable &Properties();

    int ChannelNumber = 0;
    std::vector<std::unique_ptr<TInteger>> Index;
    int IndexCount = 0;
    int NumberOfTerminals = 0;
    int SensorID = 0;
    QString SensorName;
    int SequentialNumber = 0;
};

class TChannel25
{
public:
    static const TPropertyTable &Properties();

    std::vector<std::unique_ptr<TChannelAttribute25>> ChannelAttributes;
    int ChannelAttributesCount = 0;
    QString ChannelName;
    int ChannelType = 0;
};

class TFlag25
{
public:
    explicit TFlag25(int number)
        : FlagNumber(number)
    {
    }
    static const TPropertyTable &Properties();

    int SensorID = 0;
    bool Undoable = false;
    bool Used = false;
    int FlagNumber;
};

class TMultiplexer25;

class TDatalogger25
{
public:
    // Draws its id among those the context holds.
    explicit TDatalogger25(TImportContext &context);
    ~TDatalogger25();
    static TStreamTarget Target(TDatalogger25 &object);

    QStringList Cards;
    std::vector<std::unique_ptr<TChannel25>> Channels;
    int ChannelCount = 0;
    std::vector<std::unique_ptr<TConnector25>> Connectors;
    int ConnectorCount = 0;
    QString TarbasicPreComp;
    quint16 DeviceID = 0;
    int DeviceType = 1;
    QString DownloadMsg;
    QString PelmicName;
    QString Extension = QStringLiteral(".DLD");
    QString Filename;
    std::vector<std::unique_ptr<TFlag25>> Flags;
    int FlagCount = 0;
    bool IsConnected = false;
    TDataLoggerModel25 LoggerModel;
    int MaxFlags = 0;
    std::vector<std::unique_ptr<TMultiplexer25>> Multiplexers;
    int MuxCount = 0;
    QString Name;
    int NextSensorID = 0;
    QString OutputIntervalUnits;
    bool TableDriven = false;
    double ScanRate = 0;
    std::vector<std::unique_ptr<TSensor25>> Sensors;
    int SensorCount = 0;
    bool SupportsStar4 = false;
    bool SupportsSeconds = true;
    bool SupportsTarbasic = false;
    QString ScanUnits = QStringLiteral("Seconds");
    int ScanUnitsIndex = 0;
    QString ValidOutputIntervals;
    QString ValidScanIntervals;
    bool Wireless = false;
    QString HighResolutionLabel;
    QString LowResolutionLabel;
    // The device a multiplexer's own logger belongs to.
    TMultiplexer25 *Multiplexer = nullptr;

    // In its channel and terminal uses.
    void ReplaceSensorID(int oldId, int newId);
};

class TMultiplexer25
{
public:
    // Takes a sensor id of the imported datalogger, as the device did when it was made.
    TMultiplexer25(TImportContext &context, TDatalogger25 &imported);
    static TStreamTarget Target(TMultiplexer25 &object);

    bool Connected = false;
    quint16 MuxID = 0;
    QString FileName;
    QString MuxFileName;
    QString Name;
    int SensorID = 0;
    std::unique_ptr<TDatalogger25> Logger;
    int PlaceHolder = 0;
};
