/*
 * Holds the open program's data and carries it through its life: it adds output tables, saves and
 * loads the program as XML, keeps the input locations and starts the code generators. Adding a
 * table extends StorageRates, StorageUnits, ArrayIDs and AdvancedOutputs by one entry each, so
 * that one index means the same table in all of them. The input locations travel in the XML as
 * text lines: StoreInLocList must run before a save, and RestoreInLocList after a load, once the
 * sensors are in place. Much of the work goes through the shared session, whose current datalogger
 * and keywords steer the scripts.
 */
#include "model/program/Program.h"

#include "messaging/core/VmrException.h"
#include "model/Kzmisc.h"
#include "model/devices/Datalogger.h"
#include "model/devices/DeviceModel.h"
#include "model/devices/Multiplexer.h"
#include "model/generate/GeneratedFiles.h"
#include "model/generate/TableBasedCodeGenerator.h"
#include "model/generate/TarbasicCodeGenerator.h"
#include "model/measurements/ArrayAttribute.h"
#include "model/measurements/EditableAttribute.h"
#include "model/measurements/Output.h"
#include "model/measurements/Sensor.h"
#include "model/program/ProgramSaver.h"
#include "model/scriptapi/KzSession.h"
#include "model/scriptapi/Kzscript.h"

#include <map>
#include <optional>

using Properties::Member;

namespace {

// Definition file behind the automatic output of a new table. When it does not validate, a
// Tarbasic table is built directly, while a Pelmic table gets its list entries only.
const QString tableTemplate = QStringLiteral("table.plt");

// Map order that ignores case, so "Temp" and "TEMP" are one key where CheckOutputLabels looks for
// duplicates.
struct TNoCase
{
    bool operator()(const QString &a, const QString &b) const
    {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    }
};

// Plain decimal digits with blanks around them, unlike a definition file's numbers.
int decimalOr(const QString &text, int fallback)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // " 15 " gives 15; empty text, "1.5" and a number too large for an int fail the conversion and
    // give the fallback.
    return ok ? value : fallback;
}

} // namespace

// A rate that is not a whole decimal number becomes interval 0 instead of failing; units keep at
// most 255 characters.
TAdvancedOutput::TAdvancedOutput(const QString &units, const QString &rate)
    : Ad_TimeUnits(units.left(255))
    , Ad_TimeInterval(decimalOr(rate, 0))
{
}

// Saving and loading pass this same table, so a member left out of it is neither written nor read.
// The strings belong to the saved form: changing one cuts the tie to programs saved earlier.
const TPropertyTable &TAdvancedOutput::Properties()
{
    static const TPropertyTable table = {
        Member("Ad_RecordCount", &TAdvancedOutput::Ad_RecordCount),
        Member("Ad_Time", &TAdvancedOutput::Ad_Time),
        Member("Ad_TimeValue", &TAdvancedOutput::Ad_TimeValue),
        Member("Ad_TimeUnits", &TAdvancedOutput::Ad_TimeUnits),
        Member("Ad_TimeInterval", &TAdvancedOutput::Ad_TimeInterval),
        Member("Ad_FlagsPorts", &TAdvancedOutput::Ad_FlagsPorts),
        Member("Ad_FlagOrPortIndex", &TAdvancedOutput::Ad_FlagOrPortIndex),
        Member("Ad_HighLow", &TAdvancedOutput::Ad_HighLow),
        Member("Ad_Measurements", &TAdvancedOutput::Ad_Measurements),
        Member("Ad_InLocName", &TAdvancedOutput::Ad_InLocName),
        Member("Ad_Condition", &TAdvancedOutput::Ad_Condition),
        Member("Ad_InLocValue", &TAdvancedOutput::Ad_InLocValue),
        Member("Ad_Event", &TAdvancedOutput::Ad_Event),
        Member("Ad_PCCardRecordCount", &TAdvancedOutput::Ad_PCCardRecordCount),
        Member("Ad_TableBehavior", &TAdvancedOutput::Ad_TableBehavior),
        Member("Ad_FileMark", &TAdvancedOutput::Ad_FileMark),
        Member("Ad_TableFlag", &TAdvancedOutput::Ad_TableFlag),
        Member("Ad_EventDescription", &TAdvancedOutput::Ad_EventDescription),
        Member("Ad_UsePCCard", &TAdvancedOutput::Ad_UsePCCard),
    };
    return table;
}

// Holds the plain values only. Advanced outputs, the Tarbasic program and the settings objects
// have elements of their own, and the input locations appear here as InLocStringList, not as the
// collection itself.
const TPropertyTable &TProgram::Properties()
{
    static const TPropertyTable table = {
        Member("Advanced", &TProgram::Advanced),
        Member("ArrayIDs", &TProgram::ArrayIDs),
        Member("CreatedByDate", &TProgram::CreatedByDate),
        Member("CreatedByVersion", &TProgram::CreatedByVersion),
        Member("Filename", &TProgram::Filename),
        Member("IntermediateStorage", &TProgram::IntermediateStorage),
        Member("InLocStringList", &TProgram::InLocStringList),
        Member("Modified", &TProgram::Modified),
        Member("StorageRates", &TProgram::StorageRates),
        Member("StorageUnits", &TProgram::StorageUnits),
    };
    return table;
}

namespace {

const TPropertyTable &ordinalNumberProperties()
{
    static const TPropertyTable table
        = {Member("CurrentOrdinalNumber", &TOrdinalNumber::CurrentOrdinalNumber)};
    return table;
}

// The settings objects, each in its own element; reading them is optional.
template<class P, class F> void forEachSettingsElement(P &program, F &&visit)
{
    // P is a const program when saving and a mutable one when loading, so the visitor gets a
    // pointer of matching constness. One list for both directions keeps the element names from
    // drifting apart.
    visit(QStringLiteral("idgenerator"), &program.IDGenerator, ordinalNumberProperties());
    visit(QStringLiteral("loggerid"), &program.LoggerID, TProgramID::Properties());
    visit(QStringLiteral("passwords"), &program.PassWords, TProgramSecurity::Properties());
    visit(QStringLiteral("powerupsetting"), &program.PowerUpSetting, TProgramPowerUp::Properties());
}

} // namespace

// InLocStringList is written as it stands, so it must have been refreshed from the input locations
// beforehand.
void TProgram::SaveToXml(QDomElement &parent) const
{
    QDomElement element = TProgramSaver::AddChild(parent, QStringLiteral("kzprogram"));
    TProgramSaver::WriteProperties(this, Properties(), element);
    // Created even when there are no advanced outputs, because LoadFromXml rejects a program
    // without this element.
    QDomElement advanced = TProgramSaver::AddChild(element, QStringLiteral("advancedoutputs"));
    for (const auto &output : AdvancedOutputs) {
        QDomElement item = TProgramSaver::AddChild(advanced, QStringLiteral("advancedoutput"));
        TProgramSaver::WriteProperties(output.get(), TAdvancedOutput::Properties(), item);
    }
    TarbasicProgram.SaveToXml(element);
    forEachSettingsElement(
        *this, [&](const QString &name, const void *object, const TPropertyTable &properties) {
            TProgramSaver::SaveChildObject(object, properties, element, name);
        });
}

// Takes the "kzprogram" element itself, not its parent. Advanced outputs are appended, so the
// program should start without any. After false the object is partly filled: the plain properties
// have been read before the first check.
bool TProgram::LoadFromXml(const QDomElement &element)
{
    TProgramSaver::ReadProperties(this, Properties(), element);
    const QDomElement advanced = element.firstChildElement(QStringLiteral("advancedoutputs"));
    const QDomElement tarbasic = element.firstChildElement(QStringLiteral("tarbasicprogram"));
    if (advanced.isNull() || tarbasic.isNull())
        return false;
    // Each child element counts as an advanced output, whatever its tag. Empty constructor texts
    // give interval 0, which the properties read next may replace.
    for (QDomElement item = advanced.firstChildElement(); !item.isNull();
         item = item.nextSiblingElement()) {
        auto output = std::make_unique<TAdvancedOutput>(QString(), QString());
        TProgramSaver::ReadProperties(output.get(), TAdvancedOutput::Properties(), item);
        AdvancedOutputs.push_back(std::move(output));
    }
    if (!TarbasicProgram.LoadFromXml(tarbasic))
        return false;
    forEachSettingsElement(
        *this, [&](const QString &name, void *object, const TPropertyTable &properties) {
            TProgramSaver::LoadChildObject(object, properties, element, name);
        });
    return true;
}

// Creating a program also resets the session's keywords, which are shared state: do not create a
// second one while a script depends on them.
TProgram::TProgram(const QString &fileName)
    : Filename(fileName)
{
    TKzSession::Instance().KeyWords.Reset();
}

TProgram::~TProgram() = default;

// Adds one table by the route the logger supports, then derives its advanced output from the list
// entries that route appended. The index should be the position the new table will take.
void TProgram::AddOutputTable(
    int index, const QString &name, const QString &rate, const QString &units)
{
    TKeyWords &keyWords = TKzSession::Instance().KeyWords;
    // The keywords carry the new table's index and interval while the template's output is added.
    // They are switched off again at the end, so that later script runs do not inherit them.
    keyWords.IntervalOverride = true;
    keyWords.TableIndex = index;
    keyWords.OverrideInterval = rate.left(255);
    if (TKzSession::Instance().LoggerSupportsTarbasic())
        AddTarbasicTable(index, name, rate, units);
    else
        AddPelmicTable(index, name, rate, units);
    // The last entries are the ones just appended, so this must follow the branch above. On the
    // Pelmic route a rate of "15" gives interval 15, while "1.5" gives 0.
    auto advanced = std::make_unique<TAdvancedOutput>(
        StorageUnits.isEmpty() ? QString() : StorageUnits.last(),
        StorageRates.isEmpty() ? QString() : StorageRates.last());
    // The record count comes from the table as the template or the direct route made it; an index
    // outside the list leaves the default.
    if (TKzSession::Instance().LoggerSupportsTarbasic() && index >= 0
        && size_t(index) < TarbasicProgram.DataTables.size())
        advanced->Ad_RecordCount = TarbasicProgram.DataTables[size_t(index)]->TableSize;
    AdvancedOutputs.push_back(std::move(advanced));
    Modified = true;
    keyWords.IntervalOverride = false;
    keyWords.TableIndex = -1;
}

// Prepares the template's output without attaching it: the caller owns the result and passes it on
// to Kzscript::AddOutput. The sensor stays owned by the datalogger and may be set even when the
// result is none, so test the result, not the sensor.
std::unique_ptr<TOutput> TProgram::TableTemplateOutput(int index, TSensor *&sensor) const
{
    TKzSession &session = TKzSession::Instance();
    sensor = Kzmain::DefaultOutputSensor();
    if (!sensor || !session.CurrentDatalogger
        || session.ValidateDefinitionFile(*session.CurrentDatalogger, tableTemplate) != 0)
        return nullptr;
    auto output = std::make_unique<TOutput>(tableTemplate, sensor, nullptr, index);
    output->Automatic = true;
    return output;
}

// Builds the table and its interval without any script, as the fallback of AddTarbasicTable.
void TProgram::AddDirectTarbasicTable(
    const QString &name, const QString &rate, const QString &units)
{
    auto table = std::make_unique<TTarbasicDataTable>(name, -1, 1);
    auto interval = std::make_unique<TTarbasicDataInterval>(0, decimalOr(rate, 0), units, -1);
    // The lists take the interval's own text and units instead of the raw arguments. They must be
    // read before the moves below, which leave both local pointers empty.
    StorageRates.append(interval->GetIntervalText());
    StorageUnits.append(interval->Units);
    ArrayIDs.append(table->TableName);
    TarbasicProgram.DataTables.push_back(std::move(table));
    TarbasicProgram.DataIntervals.push_back(std::move(interval));
}

// Lets the template's script declare the table and judges the outcome by how far the two lists
// grew; anything but one table with one interval is undone and replaced by a direct table.
void TProgram::AddTarbasicTable(
    int index, const QString &name, const QString &rate, const QString &units)
{
    TSensor *sensor = nullptr;
    std::unique_ptr<TOutput> output = TableTemplateOutput(index, sensor);
    if (!output) {
        AddDirectTarbasicTable(name, rate, units);
        return;
    }
    auto &tables = TarbasicProgram.DataTables;
    auto &intervals = TarbasicProgram.DataIntervals;
    // Taken before the script runs: these sizes are both the measure of success and the point to
    // cut back to.
    const size_t tablesBefore = tables.size();
    const size_t intervalsBefore = intervals.size();
    TOutput *added = Kzscript::AddOutput(*sensor, std::move(output));
    // From 2 tables and 2 intervals, only 3 and 3 is accepted. The back entries are then the new
    // ones, and their texts go into the per-table lists.
    if (added && tables.size() == tablesBefore + 1 && intervals.size() == intervalsBefore + 1) {
        StorageRates.append(intervals.back()->GetIntervalText());
        StorageUnits.append(intervals.back()->Units);
        ArrayIDs.append(tables.back()->TableName);
        return;
    }
    // The template declared no table or more than one: what it added goes, and the table is
    // made directly, so every per-table list still gains exactly one entry.
    if (tables.size() > tablesBefore)
        tables.resize(tablesBefore);
    // Cut on its own, since the script may have added a different number of intervals than tables.
    // From 2 before to 4 after, the last 2 go.
    if (intervals.size() > intervalsBefore)
        intervals.resize(intervalsBefore);
    // The sensor owns the output by now, so erasing it there destroys it and the pointer must not
    // be used afterwards.
    if (added) {
        auto &outputs = sensor->Outputs;
        std::erase_if(outputs, [added](const auto &held) { return held.get() == added; });
    }
    AddDirectTarbasicTable(name, rate, units);
}

void TProgram::AddPelmicTable(
    int index, const QString &name, const QString &rate, const QString &units)
{
    // Appended before the template is tried, so the table has its entries even when there is no
    // template output.
    StorageRates.append(rate.left(255));
    StorageUnits.append(units.left(255));
    ArrayIDs.append(name.left(255));
    TSensor *sensor = nullptr;
    std::unique_ptr<TOutput> output = TableTemplateOutput(index, sensor);
    if (!output)
        return;
    Kzscript::AddOutput(*sensor, std::move(output));
    // Runs over the sensor's earlier outputs too, not just the new one: each is marked automatic
    // and has its labels built again.
    for (const auto &held : sensor->Outputs) {
        held->Automatic = true;
        held->BuildFinalStorageLabels();
    }
}

// Tarbasic loggers are answered from the table objects, others from ArrayIDs. An index out of
// range, negative ones included, gives an empty name on both routes.
QString TProgram::GetTableName(int index) const
{
    if (TKzSession::Instance().LoggerSupportsTarbasic()) {
        const auto &tables = TarbasicProgram.DataTables;
        return index >= 0 && size_t(index) < tables.size() ? tables[size_t(index)]->TableName
                                                           : QString();
    }
    return ArrayIDs.value(index);
}

// Rebuilds the text form from scratch. Location 5 named Temp_C with 3 repetitions and flags 0x101
// becomes "5,Temp_C,3,1", as only the low eight bits of the flags are kept.
void TProgram::StoreInLocList()
{
    InLocStringList.clear();
    for (const auto &entry : m_inLocs.Entries()) {
        InLocStringList.append(QStringLiteral("%1,%2,%3,%4")
                                   .arg(entry->Number())
                                   .arg(entry->GetName())
                                   .arg(entry->Reps)
                                   .arg(entry->Flags & 0xFF));
    }
}

// Turns the stored lines back into input locations. The sensors must be loaded first, because the
// closing recount reads their attributes.
void TProgram::RestoreInLocList()
{
    for (const QString &line : std::as_const(InLocStringList)) {
        // Every comma separates, so an empty name keeps the count and flags in their places.
        const QStringList fields = line.split(QLatin1Char(','));
        bool ok = false;
        const int number = fields.value(0).trimmed().toInt(&ok);
        // A line whose first field is not a number is passed over, and the rest are still read.
        if (!ok)
            continue;
        const QString name = fields.value(1).left(255);
        // A number already in use is no failure: the existing location takes the stored name. Any
        // other refusal drops the line.
        const auto inserted = m_inLocs.Insert(number, name);
        if (inserted == TInLocCollection::NumberTaken)
            m_inLocs.Rename(number, name);
        else if (inserted != TInLocCollection::Added)
            continue;
        TInloc *entry = m_inLocs.Find(number);
        if (!entry)
            continue;
        // A line that ends after the name leaves the location's count as it is; a count that
        // cannot be read becomes 1.
        if (fields.size() > 2)
            entry->SetReps(decimalOr(fields[2], 1));
        // Masked as in StoreInLocList: "300" gives 44, and unreadable text gives 0.
        if (fields.size() > 3)
            entry->Flags = unsigned(decimalOr(fields[3], 0)) & 0xFFu;
    }
    // The lines carry no reference counts, so these are derived from the sensors once all
    // locations exist.
    RecountInLocReferences();
}

// Sets the counts to zero first, then adds one for each attribute whose value names a location, so
// it can be repeated without counting twice. Two attributes naming the same location give it two
// references.
void TProgram::RecountInLocReferences()
{
    for (const auto &entry : m_inLocs.Entries()) {
        entry->ReferenceCount = 0;
        entry->RunReferences = 0;
    }
    for (const TDevice *device : Kzmain::DevicesOfOpenProgram()) {
        for (const auto &sensor : device->Sensors) {
            for (int index = 0; index < sensor->Attributes.Count(); ++index) {
                const TAttribute *attribute = sensor->Attributes.GetItem(index);
                // Arrays and variables hold a location. An alias is a variable by type but is left
                // out, so it does not add to the count.
                const bool holder = dynamic_cast<const TArrayAttribute *>(attribute)
                    || (dynamic_cast<const TVariableAttribute *>(attribute)
                        && !dynamic_cast<const TAliasAttribute *>(attribute));
                if (!holder || attribute->GetValue().isEmpty())
                    continue;
                // Zero means that no location has this name, in which case there is nothing to
                // count.
                if (const int number = m_inLocs.NumberOf(attribute->GetValue()))
                    m_inLocs.AddRef(number);
            }
        }
    }
}

// Returns 0 on success. Needs a current datalogger; one without sensors generates nothing, keeps
// the starting result of 54 and an estimate of 0, and is treated as a failure.
int TProgram::GeneratePelmicProgram(double &finalStorageEstimate)
{
    TKzSession &session = TKzSession::Instance();
    finalStorageEstimate = 0;
    // The names this run writes to: a box shown while it runs may let the program's name change.
    const QStringList written = GeneratedFiles::All(Filename, session.CurrentDatalogger);
    int result = 54;
    if (session.CurrentDatalogger->HasSensors()) {
        std::unique_ptr<TProgramGenerator> generator;
        if (session.LoggerIsTableDriven())
            generator = std::make_unique<TTableBasedCodeGenerator>(Filename);
        else
            generator = std::make_unique<TArrayBasedCodeGenerator>(Filename);
        result = generator->Generate();
        finalStorageEstimate = generator->FinalStorageEstimate;
    }
    // A failed run leaves no partial output behind, except in debug mode, where the files stay for
    // inspection.
    if (result != 0 && !session.DebugMode())
        GeneratedFiles::Remove(written);
    return result;
}

// The reference parameters are cleared first, so they hold no values from an earlier run when
// nothing is generated. An expression check differs from a full run in two ways: it runs without
// sensors, and its failure removes no files.
int TProgram::GenerateTarbasicProgram(
    int mode, int &compileResult, int &exitCode, QString &precompilerPath, int maxPathLength)
{
    TKzSession &session = TKzSession::Instance();
    compileResult = 0;
    exitCode = 0;
    precompilerPath.clear();
    TDatalogger &datalogger = *session.CurrentDatalogger;
    // Done before the generator is created, so that it works with the pruned flags.
    datalogger.PruneFlags();
    const bool checking = mode == TTarbasicCodeGenerator::ExpressionCheck;
    const QStringList written = GeneratedFiles::All(Filename, &datalogger);
    int result = 54;
    if (checking || datalogger.HasSensors()) {
        TTarbasicCodeGenerator generator(Filename, mode);
        result = generator.Generate();
        compileResult = generator.CompileResult;
        exitCode = generator.ExitCode;
        precompilerPath = generator.PrecompilerPath.left(maxPathLength);
    }
    if (result != 0 && !checking && !session.DebugMode())
        GeneratedFiles::Remove(written);
    return result;
}

void TProgram::WriteMemoryAllocation(QIODevice &file) const
{
    TKzSession &session = TKzSession::Instance();
    // Never below 28: a highest location number of 12 gives 28, while 40 gives 40.
    const int highest = std::max(28, m_inLocs.HighestNumber());
    const bool thirdArea = session.DeviceModels().HasThirdMemoryArea();
    QString text;
    if (session.LoggerIsTableDriven()) {
        // With 28 locations and 64 intermediate ones the line is "*A28,64", or "*A28,64,0" with a
        // third memory area.
        text = QStringLiteral("*A%1,%2%3\r\n")
                   .arg(highest)
                   .arg(IntermediateStorage)
                   .arg(thirdArea ? QStringLiteral(",0") : QString());
    } else {
        // The same values on numbered lines: "1:28", "2:64" and, with a third area, "3:0". The
        // text ends with an empty line either way.
        text = QStringLiteral("MODE 10\r\n1:%1\r\n2:%2\r\n%3\r\n")
                   .arg(highest)
                   .arg(IntermediateStorage)
                   .arg(thirdArea ? QStringLiteral("3:0\r\n") : QString());
    }
    const QByteArray bytes = text.toLatin1();
    // A short write counts as a failure too, since a truncated allocation must not pass as
    // complete.
    if (file.write(bytes) != bytes.size())
        throw EVmrException(file.errorString());
}

// Returns an empty text when no label repeats. Every output in OutputList is compared, whatever
// its table; the index only supplies the name in the message, so the list must hold that table's
// outputs when this is called.
QString TProgram::CheckOutputLabels(int tableIndex) const
{
    std::map<QString, QString, TNoCase> labels;
    std::map<QString, QString, TNoCase> duplicates;
    for (const TOutput *output : OutputList) {
        for (const QString &label : output->OutputLabels) {
            // The insertion fails from the second occurrence on. "Temp", "TEMP" and "temp" are
            // reported once, spelled "TEMP", as the second map keeps the first repeat it meets.
            if (!labels.emplace(label, label).second)
                duplicates.emplace(label, label);
        }
    }
    const QString table = GetTableName(tableIndex);
    QString message;
    for (const auto &[key, label] : duplicates) {
        message += QStringLiteral("Duplicate Output Label \"%1\" in Data Table \"%2\".\r\n")
                       .arg(label, table);
    }
    if (!message.isEmpty()) {
        message += QStringLiteral(
            "Edit Data Table \"%1\" and remove or rename any duplicate Output Labels.")
                       .arg(table);
    }
    // With many duplicates the closing advice may be cut off by this limit.
    return message.left(255);
}

// Reports the first reference whose measurement is missing and stops there; an empty text means
// that all were found.
QString TProgram::CheckReferences(const TSensor &sensor) const
{
    // The program's names are gathered only for a sensor that references one: a generation
    // asks every sensor, and most reference none.
    std::optional<QStringList> names;
    for (int index = 0; index < sensor.Attributes.Count(); ++index) {
        const TAttribute *attribute = sensor.Attributes.GetItem(index);
        if (!dynamic_cast<const TReferenceMemLocAttribute *>(attribute))
            continue;
        if (!names)
            names = Kzmain::GetVariableNames();
        // Names match without regard to case, in line with how GetVariableNames merges them.
        if (names->contains(attribute->GetValue(), Qt::CaseInsensitive))
            continue;
        const QString suffix = sensor.GetInstanceSuffix();
        return (sensor.LeafName() + suffix + QStringLiteral(" references ") + attribute->GetValue()
            + QStringLiteral(", but the reference measurement does not exist.\r\nEdit ")
            + sensor.LongName() + suffix + QStringLiteral(" and select a valid measurement."))
            .left(255);
    }
    return {};
}

namespace Kzmain {

// The datalogger comes first, then its attached devices in their order; the list is empty without
// a datalogger. The pointers do not own the devices, so do not keep the list across a removal.
std::vector<TDevice *> DevicesOfOpenProgram()
{
    std::vector<TDevice *> devices;
    if (TDatalogger *datalogger = TKzSession::Instance().CurrentDatalogger) {
        devices.push_back(datalogger);
        for (const auto &device : datalogger->Multiplexers)
            devices.push_back(device.get());
    }
    return devices;
}

// Collects the result names of all devices, leaving out silent and disabled ones. Names that
// differ only in case are merged, and the spelling met first stays.
QStringList GetVariableNames()
{
    QStringList names;
    for (const TDevice *device : Kzmain::DevicesOfOpenProgram()) {
        for (const auto &sensor : device->Sensors) {
            QStringList results;
            sensor->AddResultNames(results, false, false);
            for (const QString &name : std::as_const(results)) {
                if (!names.contains(name, Qt::CaseInsensitive))
                    names.append(name);
            }
        }
    }
    TKzSession &session = TKzSession::Instance();
    // More than a query: on a Tarbasic logger it also brings the program's aliases up to date.
    if (session.LoggerSupportsTarbasic() && session.CurrentProgram)
        session.CurrentProgram->TarbasicProgram.UpdateAliases();
    return names;
}

// The first match in the datalogger's order, or none. The sensor stays owned by the datalogger.
TSensor *DefaultOutputSensor()
{
    if (const TDatalogger *datalogger = TKzSession::Instance().CurrentDatalogger) {
        for (const auto &sensor : datalogger->Sensors) {
            if (sensor->IsDefaultOutputTable())
                return sensor.get();
        }
    }
    return nullptr;
}

} // namespace Kzmain
