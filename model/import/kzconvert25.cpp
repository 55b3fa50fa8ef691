// The conversion of an imported older program into the current model. No definition-file script
// runs: every sensor, output and attribute is rebuilt from what the old records hold.
#include "interp/lib/values/FileUt32.h"
#include "model/Kzmisc.h"
#include "model/devices/Datalogger.h"
#include "model/devices/Multiplexer.h"
#include "model/import/kzimport25.h"
#include "model/measurements/ArrayAttribute.h"
#include "model/measurements/Output.h"
#include "model/measurements/Sensor.h"
#include "model/program/RepetitionCounts.h"
#include "model/scriptapi/KzSession.h"
#include "platform/MessageBox.h"

#include <QFileInfo>
#include <QHash>

using Kzmisc::SameText;

namespace kzimport25 {

namespace {

// Separates the fields of the stored list lines. ExtractWord is asked for fields by number, and
// the first field is number 1.
const QString comma = QStringLiteral(",");

// Older versions read numbers leniently: blanks around them and either decimal separator; an
// empty text, or one that is not a number, reads as 0.
double realOf(const QString &text)
{
    double value = 0;
    Properties::ReadReal(text, value);
    return value;
}

// The whole trimmed text must be a decimal integer that fits an int; otherwise the caller's
// default is returned. " 12 " gives 12, while "7.5" and an empty text give the default. Callers
// choose the default by meaning, so it is not 0 everywhere.
int integerOf(const QString &text, int defaultValue)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}

// Appends to the lists of the target, so it is meant for a device whose wiring is still empty; a
// second call would double the entries. The lengths of the old vectors decide how much is copied,
// not the counts stored beside them.
void convertWiring(const TDatalogger25 &from, TDevice &to)
{
    for (const auto &old : from.Channels) {
        TChannel channel;
        channel.ChannelName = old->ChannelName;
        channel.ChannelType = old->ChannelType;
        for (const auto &oldAttribute : old->ChannelAttributes) {
            TChannelAttribute attribute;
            attribute.ChannelNumber = oldAttribute->ChannelNumber;
            // Each index was stored as an object of its own; only the number inside it is kept, in
            // the stored order.
            for (const auto &index : oldAttribute->Index)
                attribute.Indexes.append(index->value);
            attribute.NumberOfTerminals = oldAttribute->NumberOfTerminals;
            attribute.SensorID = oldAttribute->SensorID;
            attribute.SensorName = oldAttribute->SensorName;
            attribute.SequentialNumber = oldAttribute->SequentialNumber;
            channel.ChannelAttributes.append(attribute);
        }
        to.Channels.append(channel);
    }
    for (const auto &old : from.Connectors) {
        TConnector terminal;
        terminal.Consumed = old->Consumed;
        terminal.NameSpace = old->NameSpace;
        terminal.StripNumber = old->StripNumber;
        terminal.TerminalName = old->TerminalName;
        terminal.UsedFor = old->UsedFor;
        for (const auto &oldUse : old->ConnectorAttributes) {
            TConnectorAttribute use;
            use.CalledBy = oldUse->CalledBy;
            use.ConsumedPercent = oldUse->ConsumedPercent;
            use.GPLabel = oldUse->GPLabel;
            use.Handle = oldUse->Handle;
            use.JumperID = oldUse->JumperID;
            use.SensorID = oldUse->SensorID;
            use.SensorName = oldUse->SensorName;
            use.WireCaption = oldUse->WireCaption;
            use.WireColor = oldUse->WireColor;
            terminal.ConnectorAttributes.append(use);
        }
        to.Connectors.append(terminal);
    }
}

// The imported datalogger, then each device's own logger.
std::vector<const TDatalogger25 *> allLoggers(const TDatalogger25 &imported)
{
    // The imported datalogger must stay first, because TParentIndex keeps this order and its
    // search takes the first match. The pointers are borrowed and hold only while the imported
    // datalogger lives; callers dereference them without a check, so each device must have its
    // logger.
    std::vector<const TDatalogger25 *> loggers {&imported};
    for (const auto &device : imported.Multiplexers)
        loggers.push_back(device->Logger.get());
    return loggers;
}

bool hasSensor(const TDatalogger25 &logger, int sensorId)
{
    return std::any_of(logger.Sensors.begin(), logger.Sensors.end(),
        [sensorId](const auto &sensor) { return sensor->SensorID == sensorId; });
}

// Gives the first array on the device whose value is the name, compared without case, or null. It
// sees only sensors already on the device and attributes already added to them, so the order of
// conversion decides what can be found. The sensor keeps ownership of the result.
TArrayAttribute *findArray(const TDevice &device, const QString &name)
{
    for (const auto &sensor : device.Sensors) {
        for (int i = 0; i < sensor->Attributes.Count(); ++i) {
            // The cast also accepts the repetition block arrays that convertArray makes, since
            // they derive from TArrayAttribute.
            auto *array = dynamic_cast<TArrayAttribute *>(sensor->Attributes.GetItem(i));
            if (array && SameText(array->GetValue(), name))
                return array;
        }
    }
    return nullptr;
}

void addAlias(TArrayAttribute &array, const TSensorAttribute25 &old)
{
    // An alias stored without a handle gets one made from the array's handle and the subscript, so
    // it still has a handle to be known by.
    const QString handle = old.AliasHandle.isEmpty()
        ? TAliasAttribute::DefaultName(array.Handle, old.ArraySubscript)
        : old.AliasHandle;
    auto alias = std::make_unique<TAliasAttribute>(&array, handle, old.ArraySubscript, old.Caption,
        old.Alias, old.OptionList, old.ValidOutPuts, old.HelpContext);
    // The choice of units has to be set before the next line, which hands the alias to the array
    // and leaves this pointer null.
    alias->SetUnitsIndex(old.OptionsIndex);
    array.AddAlias(std::move(alias));
}

// The attribute with subscript 1 creates the array; one with another subscript becomes an element
// that points to it. For a value "Temp" stored with subscripts 1, 2 and 3, the first makes the
// array and the other two find it through findArray. An element whose array is not on the device
// yet gives null.
std::unique_ptr<TAttribute> convertArray(
    const TSensorAttribute25 &old, const TSensor25 &oldSensor, TDevice &device)
{
    if (old.ArraySubscript != 1) {
        TArrayAttribute *base = findArray(device, old.Value);
        if (!base)
            return nullptr;
        // The alias of an element is held by the array, under the element's subscript, and not by
        // the element itself.
        if (!old.Alias.isEmpty())
            addAlias(*base, old);
        return std::make_unique<TArrayElementAttribute>(base, old.ArraySubscript);
    }
    // The dimension comes from the program's location lines: field 2 is the name and field 3 the
    // size, so "5,Temp,3" gives "Temp" the dimension 3. It stays 0 when no line has the name or
    // the field is not a whole number. The program's lines must therefore be converted before any
    // sensor.
    int dimension = 0;
    for (const QString &line :
        std::as_const(TKzSession::Instance().CurrentProgram->InLocStringList)) {
        if (SameText(fileUt32::ExtractWord(2, line, comma), old.Value)) {
            dimension = integerOf(fileUt32::ExtractWord(3, line, comma), 0);
            break;
        }
    }
    // Tells the two kinds of array apart. When the same old sensor also stores an element of this
    // value with subscript 2 or more, the elements have attributes of their own and a plain array
    // is made; otherwise the repetition block kind is used.
    const bool elementsFollow = std::any_of(oldSensor.SensorAttributes.begin(),
        oldSensor.SensorAttributes.end(), [&old](const auto &other) {
            return other.get() != &old && other->Value == old.Value && other->ArraySubscript >= 2;
        });
    std::unique_ptr<TArrayAttribute> array = elementsFollow
        ? std::make_unique<TArrayAttribute>(
            old.Handle, QString(), old.Value, QString(), QString(), dimension, 0)
        : std::make_unique<TRepBlockArrayAttribute>(
            old.Handle, QString(), old.Value, QString(), QString(), dimension, 0);
    if (!old.Alias.isEmpty())
        addAlias(*array, old);
    return array;
}

// TypeTag chooses the class, and for tags 4 and 6 InputTag chooses the kind of value as well. Null
// means that nothing is made for the record. The sensor is null while an output is converted. Only
// what the constructors need is passed here; ConvertAttribute sets the common fields afterwards.
std::unique_ptr<TAttribute> createAttribute(
    const TSensorAttribute25 &old, const TSensor25 &oldSensor, TDevice &device, TSensor *sensor)
{
    const QString &h = old.Handle;
    // One stored limit is enough to choose a class with limits. The absent one then reads as 0: an
    // empty MinValue with a MaxValue of "10" gives the range 0 to 10.
    const bool hasLimits = !old.MinValue.isEmpty() || !old.MaxValue.isEmpty();
    switch (old.TypeTag) {
    // These tags share the plain attribute, made empty here; its caption, handle, value and units
    // all come from ConvertAttribute.
    case 1:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 17:
    case 103:
        return std::make_unique<TAttribute>();
    case 2:
        // This null is expected, and ConvertSensor does not report it as a lost field.
        if (sensor && sensor->IsUserCalculation())
            return nullptr;
        return std::make_unique<TVariableAttribute>(
            h, old.Caption, old.Value, old.OptionList, old.ValidOutPuts, old.HelpContext);
    case 3:
        return std::make_unique<TReferenceMemLocAttribute>(
            h, old.Caption, old.Value, old.HelpContext);
    case 4:
        // The test with limits has to come before the one for InputTag 6 alone, which would
        // otherwise take each of these records and lose their limits. The integer tests below keep
        // the same order.
        if (old.InputTag == 6 && hasLimits)
            return std::make_unique<TFloatAttributeMinMax>(h, old.Caption, realOf(old.Value),
                realOf(old.MinValue), realOf(old.MaxValue), old.HelpContext);
        if (old.InputTag == 6)
            return std::make_unique<TFloatAttribute>(
                h, old.Caption, realOf(old.Value), old.HelpContext);
        if ((old.InputTag == 7 || old.InputTag == 8) && hasLimits)
            return std::make_unique<TIntegerAttributeMinMax>(h, old.Caption,
                integerOf(old.Value, 0), QStringLiteral("4"), integerOf(old.MinValue, 0),
                integerOf(old.MaxValue, 0), old.HelpContext);
        if (old.InputTag == 7 || old.InputTag == 8)
            return std::make_unique<TIntegerAttribute>(
                h, old.Caption, integerOf(old.Value, 0), QStringLiteral("4"), old.HelpContext);
        // MaxValue is not a limit on a number here: it is passed on as an integer, 50 when it is
        // empty or not a whole number, and MinValue is not used.
        if (old.InputTag == 11)
            return std::make_unique<TStringAttribute>(
                h, old.Caption, old.Value, integerOf(old.MaxValue, 50), old.HelpContext);
        return nullptr;
    case 5: {
        auto radio
            = std::make_unique<TRadioAttribute>(h, old.Caption, old.OptionList, old.HelpContext);
        radio->OptionsIndex = old.OptionsIndex;
        return radio;
    }
    case 6:
        if (old.InputTag == 6)
            return std::make_unique<TImmutableFloatAttribute>(h, realOf(old.Value));
        if (old.InputTag == 7)
            return std::make_unique<TImmutableIntegerAttribute>(h, integerOf(old.Value, 0));
        if (old.InputTag == 11)
            return std::make_unique<TImmutableStringAttribute>(h, old.Value);
        return nullptr;
    case 7:
        return std::make_unique<TScratchInLocAttribute>(h, old.Value);
    case 8:
        // A value that is not a whole number gives -1, so that it is not mistaken for the number
        // 0.
        return std::make_unique<TFlagAttribute>(h, old.Caption, integerOf(old.Value, -1));
    case 9:
        return std::make_unique<TStar4Attribute>(h, old.Caption, integerOf(old.Value, 1));
    case 15:
        // An array needs a sensor to belong to, so an output's attribute with this tag is not
        // converted.
        return sensor ? convertArray(old, oldSensor, device) : nullptr;
    case 16:
        return std::make_unique<TExpressionAttribute>(h, old.Value);
    default:
        return nullptr;
    }
}

// The sensors of the datalogger and of each device's logger by the names of their attributes'
// values, in the order the search for an output entry's parent visits them; built once, so that
// each entry's search does not walk every sensor of a large program again.
class TParentIndex
{
public:
    // Names are case folded when stored, and Find folds its own in the same way, which makes the
    // search ignore case. Values of the same name stay in one list in visiting order. The ids and
    // subscripts are copied, so later changes to the old records do not reach the index.
    explicit TParentIndex(const TDatalogger25 &imported)
    {
        for (const TDatalogger25 *logger : allLoggers(imported)) {
            for (const auto &sensor : logger->Sensors) {
                for (const auto &attribute : sensor->SensorAttributes)
                    m_byName[attribute->Value.toCaseFolded()].push_back(
                        {sensor->SensorID, sensor->ConnectedToID, attribute->ArraySubscript});
            }
        }
    }

    // The parent of an output entry: the id of the first sensor, on the datalogger or a device's
    // logger, with a result of the entry's measurement name; none when there is no such sensor.
    std::optional<int> Find(
        const TSensor25 &old, const TDatalogger25 &imported, const TDevice &device) const
    {
        // The value call gives an empty line when the entry has no measurements, where first would
        // not be allowed.
        const QString line = old.SensorMeasurements.value(0);
        const QString name = fileUt32::ExtractWord(1, line, comma);
        const QString indexText = fileUt32::ExtractWord(3, line, comma);
        int index = 0;
        // Subscripts count only with SupportsTarbasic. Field 3 may be in brackets: "Temp,C,(2)"
        // asks for subscript 2 of "Temp". Without that field the index stays 0 and matches only
        // values stored with subscript 0.
        if (imported.SupportsTarbasic && !indexText.isEmpty()) {
            QString bare = indexText;
            if (bare.startsWith(QLatin1Char('(')))
                bare.remove(0, 1);
            if (bare.endsWith(QLatin1Char(')')))
                bare.chop(1);
            index = integerOf(bare, 0);
        }
        const auto found = m_byName.constFind(name.toCaseFolded());
        if (found == m_byName.cend())
            return std::nullopt;
        // A result connected to id 0 fits whichever device is asked about; any other must carry
        // the id of the device being converted. This lets one index serve the datalogger and all
        // its devices.
        for (const TResult &result : *found) {
            if (result.connectedTo != 0 && result.connectedTo != device.DeviceID)
                continue;
            // Without SupportsTarbasic the subscript is ignored and the first result left wins,
            // which is why the order of the list matters.
            if (!imported.SupportsTarbasic || result.subscript == index)
                return result.sensorId;
        }
        return std::nullopt;
    }

private:
    struct TResult
    {
        int sensorId;
        quint16 connectedTo;
        int subscript;
    };
    QHash<QString, std::vector<TResult>> m_byName;
};

// Only these kinds of attribute can have outputs placed under them by name. A null pointer gives
// false, because a dynamic_cast of null is null.
bool placesOutputs(const TAttribute *attribute)
{
    return dynamic_cast<const TVariableAttribute *>(attribute)
        || dynamic_cast<const TArrayAttribute *>(attribute)
        || dynamic_cast<const TExpressionAttribute *>(attribute)
        || dynamic_cast<const TArrayElementAttribute *>(attribute);
}

// Keeps the output's sensor pointer, sensor id and default table mark in step, so both ways of
// placing an output go through here. The attribute may be null when the output belongs to the
// sensor as a whole.
void setParent(TOutput &output, TSensor &sensor, TAttribute *attribute)
{
    output.SetParentSensor(&sensor);
    output.ParentSensorID = sensor.SensorID;
    output.SetParentAttribute(attribute);
    output.IsDefaultOutput = sensor.IsDefaultOutputTable();
}

// Places the output under its sensor on the device; false when it has no place there.
bool placeOutput(std::unique_ptr<TOutput> &output, std::optional<int> parentNumber, int stepFather,
    TDevice &device)
{
    // The measurement name is tried first. When the parent is not on this device, or none of its
    // attributes shows the measurement, control falls through to the step father below instead of
    // failing.
    if (parentNumber) {
        if (TSensor *sensor = device.FindSensor(*parentNumber)) {
            for (int i = 0; i < sensor->Attributes.Count(); ++i) {
                TAttribute *attribute = sensor->Attributes.GetItem(i);
                if (!placesOutputs(attribute)
                    || !SameText(attribute->DisplayValue(), output->Measurement))
                    continue;
                setParent(*output, *sensor, attribute);
                // High resolution is allowed when the attribute's list holds the output's short
                // name followed by a plus sign. With "Avg" the text sought is "AVG+": a list
                // "Avg+,Max" gives high resolution and "Avg,Max" gives low. Both sides are raised
                // to upper case, so case does not matter.
                const QString high = output->ShortName.toUpper() + QLatin1Char('+');
                output->Resolution = attribute->ValidOutPuts.toUpper().contains(high)
                    ? TOutput::HighResolution
                    : TOutput::LowResolution;
                // The move leaves the caller's pointer null, so everything that reads the output
                // has to come before it. When false is returned without a move, the caller still
                // owns the output.
                sensor->Outputs.push_back(std::move(output));
                return true;
            }
        }
    }
    TSensor *sensor = device.FindSensor(stepFather);
    if (!sensor)
        return false;
    setParent(*output, *sensor, nullptr);
    // A sensor with at most one attribute takes the output without comparing the measurement. With
    // more, the measurement has to equal the value of one of them, or be "n/a", which stands for
    // the sensor as a whole and leaves the parent attribute null.
    if (sensor->Attributes.Count() > 1) {
        TAttribute *parent = nullptr;
        for (int i = 0; i < sensor->Attributes.Count() && !parent; ++i) {
            TAttribute *attribute = sensor->Attributes.GetItem(i);
            if (output->Measurement == QLatin1String("n/a"))
                break;
            if (SameText(attribute->GetValue(), output->Measurement))
                parent = attribute;
        }
        // The output already points to the sensor here but is not in its list, so the caller must
        // drop it rather than use it further.
        if (!parent && output->Measurement != QLatin1String("n/a"))
            return false;
        output->SetParentAttribute(parent);
    }
    sensor->Outputs.push_back(std::move(output));
    return true;
}

} // namespace

} // namespace kzimport25

// The intervals and tables change owner while the text lists are copied. The old program gives up
// its objects, so it can be converted only once.
void TTarbasicProgram25::ConvertTo(TTarbasicProgram &program)
{
    for (auto &interval : DataIntervals)
        program.DataIntervals.push_back(std::move(interval));
    // The moves leave null pointers in the vector; clearing it keeps later code from meeting them.
    DataIntervals.clear();
    for (auto &table : DataTables)
        program.DataTables.push_back(std::move(table));
    DataTables.clear();
    program.AliasLines = AliasList;
    program.SetFileName(FileName);
    program.MeasurementInstructions = MeasurementInstructions;
    program.MeasurementLabels = MeasurementLabels;
    program.OutputInstructions = OutputInstructions;
    program.TableCalls = TableCalls;
    program.TablePltToMain = TablePltToMain;
    program.TablePltToMainBeforeScan = TablePltToMainBeforeScan;
}

// Has to run before the sensors are converted: convertArray reads array dimensions from the
// location lines set here. Like the Tarbasic part, the advanced outputs are moved out of the old
// program, not copied.
void TProgram25::ConvertTo(TProgram &program)
{
    program.Advanced = Advanced;
    for (auto &output : AdvancedOutputs) {
        // An index has no meaning while Ad_FlagsPorts is off, so a leftover number is set to 0
        // before the output changes owner.
        if (!output->Ad_FlagsPorts)
            output->Ad_FlagOrPortIndex = 0;
        program.AdvancedOutputs.push_back(std::move(output));
    }
    AdvancedOutputs.clear();
    program.ArrayIDs = ArrayIDs;
    TarbasicProgram.ConvertTo(program.TarbasicProgram);
    program.CreatedByDate = CreatedByDate;
    program.CreatedByVersion = CreatedByVersion;
    program.Filename = Filename;
    program.IntermediateStorage = IntermediateStorage;
    program.InLocStringList = InLocStringList;
    // Must follow the assignment of the lines above and come before any sensor is converted,
    // because results look for the stored locations of their names.
    program.RestoreInLocList();
    program.LoggerID.ID = LoggerID.ID;
    program.Modified = Modified;
    program.PassWords.Lock_1_int = PassWords.Lock_1_int;
    program.PassWords.Lock_2_int = PassWords.Lock_2_int;
    program.PassWords.Lock_3_int = PassWords.Lock_3_int;
    // The texts are cut to four characters: "12345" becomes "1234", and a shorter text stays as it
    // is. The numbers above are copied unchanged.
    program.PassWords.Lock_1 = PassWords.Lock_1.left(4);
    program.PassWords.Lock_2 = PassWords.Lock_2.left(4);
    program.PassWords.Lock_3 = PassWords.Lock_3.left(4);
    program.PowerUpSetting.PowerUp = PowerUpSetting.PowerUp;
    program.StorageRates = StorageRates;
    program.StorageUnits = StorageUnits;
}

namespace kzimport25 {

// Checks the tag, lets createAttribute choose the class, then sets the fields that all classes
// share. Null means the record has no counterpart, and the caller decides whether to report that.
// The old record can be changed on the way, which is why it is not const.
std::unique_ptr<TAttribute> ConvertAttribute(TSensorAttribute25 &old, const TSensor25 &oldSensor,
    const TDatalogger25 &imported, TDevice &device, TSensor *sensor)
{
    if (!((old.TypeTag >= 1 && old.TypeTag <= 21) || old.TypeTag == 103))
        return nullptr;
    // A variable with a subscript is part of an array here, so it is sent to convertArray by
    // changing its tag. "Temp" with subscript 2 becomes element 2 of "Temp". The tag is changed in
    // the record itself, so the new attribute also takes 15 as its TypeTag.
    if (imported.SupportsTarbasic && old.TypeTag == 2 && old.ArraySubscript > 0)
        old.TypeTag = 15;
    std::unique_ptr<TAttribute> attribute = createAttribute(old, oldSensor, device, sensor);
    if (!attribute)
        return nullptr;
    attribute->SetActiveUnits(old.ActiveUnits());
    attribute->Caption = old.Caption;
    attribute->HelpContext = old.HelpContext;
    attribute->TypeTag = old.TypeTag;
    attribute->SetUnits(old.OptionList);
    attribute->SetUnitsIndex(old.OptionsIndex);
    attribute->ValidOutPuts = old.ValidOutPuts;
    attribute->SetValue(old.Value);
    // An element gets its identity from its array and subscript when it is made, so the stored
    // handle must not replace it.
    if (!dynamic_cast<TArrayElementAttribute *>(attribute.get()))
        attribute->Handle = old.Handle;
    // The reference names one element of an array: "Temp" with subscript 3 becomes "Temp(3)",
    // while subscript 0 leaves the bare name. This has to follow the SetValue above, which would
    // overwrite the addition.
    if (dynamic_cast<TReferenceMemLocAttribute *>(attribute.get()) && old.ArraySubscript > 0)
        attribute->SetValue(attribute->GetValue() + QLatin1Char('(')
            + QString::number(old.ArraySubscript) + QLatin1Char(')'));
    return attribute;
}

// The sensor must already be in the device's list, since its array elements search the device for
// their array. Fields that cannot be converted are added to the dropped list; a null list means
// they are passed over without a report.
void ConvertSensor(const TSensor25 &old, const TDatalogger25 &imported, TDevice &device,
    TSensor &sensor, QStringList *dropped)
{
    sensor.Device = &device;
    sensor.CanEdit = old.CanEdit;
    sensor.FileName = old.FileName;
    sensor.FileVersion = old.SensorFileVersion;
    sensor.HelpContext = old.HelpContextNumber;
    sensor.HelpFile = old.HelpFilename;
    sensor.BriskletVersion = old.BriskletVersion;
    sensor.ShortName = old.ShortName;
    sensor.Category = old.Category;
    sensor.SetConnectedToID(old.ConnectedToID);
    sensor.DataLoggers = old.DataLoggers;
    sensor.Duplicate = old.Duplicate;
    sensor.Exclusive = old.Exclusive;
    sensor.MuxFile = old.MuxFile;
    sensor.Reps = old.Reps();
    sensor.SensorID = old.SensorID;
    sensor.SpanCards = old.SpanCards;
    sensor.ImageFilename = old.ImageFilename;
    // Older files relied on the upper-case extension of device wiring sensors.
    sensor.MuxToLogger = QFileInfo(old.FileName).suffix() == QLatin1String("MUX");
    // A measured sensor takes its name from SensorPath, whereas convertOutput uses LongName, of
    // which only the part after the last "\" was kept.
    sensor.SetLongName(old.SensorPath);
    // The stored order must be kept, because an array's first attribute has to be converted before
    // the elements that look for it.
    for (const auto &attribute : old.SensorAttributes) {
        if (auto converted = ConvertAttribute(*attribute, old, imported, device, &sensor))
            sensor.Attributes.Add(std::move(converted));
        // A user calculation's results are made again from its expressions: nothing is lost.
        else if (dropped && !(attribute->TypeTag == 2 && sensor.IsUserCalculation()))
            dropped->append(
                QStringLiteral("%1: the field \"%2\"")
                    .arg(sensor.LeafName(),
                        attribute->Caption.isEmpty() ? attribute->Handle : attribute->Caption));
    }
    // The value -1 means no parent; it stays for each sensor that is not a duplicate and for a
    // duplicate whose original is not found.
    sensor.ParentSensorID = -1;
    // Father is looked up on the logger the duplicate is connected to, as the id has to belong to
    // a sensor there. If no device has the ConnectedToID, the imported datalogger is searched.
    if (old.Duplicate) {
        const TDatalogger25 *home = &imported;
        if (imported.DeviceID != old.ConnectedToID) {
            for (const auto &device25 : imported.Multiplexers) {
                if (device25->Logger->DeviceID == old.ConnectedToID) {
                    home = device25->Logger.get();
                    break;
                }
            }
        }
        if (hasSensor(*home, old.Father))
            sensor.ParentSensorID = old.Father;
    }
}

namespace {

// Returns true only when the output was placed, which lets the caller count what remains. The
// index must be built from the same imported datalogger, and position is the entry's place in that
// datalogger's list.
bool convertOutput(const TSensor25 &old, const TDatalogger25 &imported, const TParentIndex &parents,
    TDevice &device, int position)
{
    QStringList labels = old.OutputLabels;
    if (labels.size() == 1 && SameText(labels.first(), QStringLiteral("no label")))
        labels.clear();
    std::optional<int> parentNumber;
    // A positive Father only tells that the entry has a parent; the parent itself is found by
    // measurement name, not by this number. Without a match the entry is refused. With 0 or less
    // the search is skipped and the step father decides.
    if (old.Father > 0) {
        parentNumber = parents.Find(old, imported, device);
        if (!parentNumber)
            return false;
    }
    auto output = std::make_unique<TOutput>();
    output->CanEdit = old.CanEdit;
    output->FileName = old.FileName;
    output->FileVersion = old.SensorFileVersion;
    output->FSLabelChanged = old.FSLabelChanged;
    output->HelpContext = old.HelpContextNumber;
    output->HelpFile = old.HelpFilename;
    output->SetLongName(old.LongName());
    output->BriskletVersion = old.BriskletVersion;
    output->TableNumber = old.TableNumber;
    output->ShortName
        = old.SensorOutputs.isEmpty() ? QStringLiteral("n/a") : old.SensorOutputs.first();
    output->Automatic = old.IsAutoOutput;
    // With SupportsTarbasic the subscript field is joined to the name, so "Temp,C,(2)" gives
    // "Temp(2)", and a fourth field replaces the whole text. Without it only the first field
    // counts and the result is "Temp". placeOutput compares this text with the attributes.
    if (!old.SensorMeasurements.isEmpty()) {
        const QString line = old.SensorMeasurements.first();
        output->Measurement = fileUt32::ExtractWord(1, line, comma);
        if (imported.SupportsTarbasic) {
            output->Measurement += fileUt32::ExtractWord(3, line, comma);
            const QString replacement = fileUt32::ExtractWord(4, line, comma);
            if (!replacement.isEmpty())
                output->Measurement = replacement;
        }
        output->Measurement = output->Measurement.left(255);
    }
    output->OutputID = position;
    TOrdinalNumber &ids = TKzSession::Instance().CurrentProgram->IDGenerator;
    // The entry's position becomes its id, so the generator is raised to at least that number and
    // is not lowered. From 4, position 9 raises it to 9, and a later position 2 leaves it there.
    // It is raised even when the output finds no place.
    ids.CurrentOrdinalNumber = std::max(ids.CurrentOrdinalNumber, position);
    output->OutputFileVersion = old.SensorFileVersion;
    output->OutputLabels = labels;
    for (const auto &attribute : old.SensorAttributes) {
        // Attributes with this tag are left out of outputs on purpose of the rule here, although
        // createAttribute would make a plain attribute for them.
        if (attribute->TypeTag == 11)
            continue;
        // Outputs have no sensor of their own; the attribute's tag decides alone.
        if (auto converted = ConvertAttribute(*attribute, old, imported, device, nullptr))
            output->Attributes.Add(std::move(converted));
    }
    // Entries of this file count as automatic whatever their stored mark says.
    if (SameText(old.FileName, QStringLiteral("table.plt")))
        output->Automatic = true;
    return placeOutput(output, parentNumber, old.StepFather, device);
}

// The measured sensors and the default table of one logger. Each sensor is on its device before
// its attributes convert, so that an array element finds its array earlier in the same sensor.
void convertSensors(
    const TDatalogger25 &from, const TDatalogger25 &imported, TDevice &to, QStringList &dropped)
{
    for (const auto &old : from.Sensors) {
        // Output entries are passed over without a report here; ConvertDatalogger converts and
        // counts them separately.
        if (!old->IsRealSensor() && !old->IsDefaultTable())
            continue;
        to.Sensors.push_back(std::make_unique<TSensor>());
        ConvertSensor(*old, imported, to, *to.Sensors.back(), &dropped);
    }
}

} // namespace

// Builds a new index for the one entry, which walks the sensors of all loggers. A caller with many
// entries should share one index, as ConvertDatalogger does.
bool ConvertOutput(
    const TSensor25 &old, const TDatalogger25 &imported, TDevice &device, int position)
{
    return convertOutput(old, imported, TParentIndex(imported), device, position);
}

// Converts the datalogger's own sensors before the outputs, then does the same for each device,
// and reports at the end what was lost or changed. The session's current program must be set
// beforehand, as the helpers read it. The old records are changed on the way.
void ConvertDatalogger(TDatalogger25 &imported, TDatalogger &datalogger)
{
    datalogger.SupportsTarbasic = imported.SupportsTarbasic;
    const auto pendingKind = [](const TSensor25 &sensor) {
        return sensor.IsTableEntry() || sensor.IsAutoOutput || sensor.IsOutputSensor();
    };
    // Starts as the number of output entries on all loggers, and each entry placed takes one off.
    // With 5 entries and 4 placed, 1 is left for the report.
    int pending = 0;
    for (const TDatalogger25 *logger : allLoggers(imported))
        pending += int(std::count_if(logger->Sensors.begin(), logger->Sensors.end(),
            [&pendingKind](const auto &sensor) { return pendingKind(*sensor); }));
    datalogger.Cards = imported.Cards;
    convertWiring(imported, datalogger);
    datalogger.TarbasicPreComp = imported.TarbasicPreComp;
    datalogger.DeviceID = imported.DeviceID;
    datalogger.DownloadMsg = imported.DownloadMsg;
    datalogger.PelmicName = imported.PelmicName;
    datalogger.Extension = imported.Extension;
    datalogger.Filename = imported.Filename;
    for (const auto &old : imported.Flags) {
        auto flag = std::make_unique<TFlag>(old->FlagNumber);
        flag->SensorID = old->SensorID;
        flag->Undoable = old->Undoable;
        flag->SetUsed(old->Used);
        datalogger.Flags.push_back(std::move(flag));
    }
    // The model's definition file gives the labels and the name shown, read as for a new
    // program of the model: the stored labels may be stale, and older files kept no name to show.
    const std::optional<QStringList> definition = imported.Filename.isEmpty()
        ? std::nullopt
        : Kzmisc::ReadDefinitionLines(Kzmisc::DataFilePath(imported.Filename));
    // Gives an empty text when there is no definition file or it lacks the key, and cuts longer
    // values to 255 characters.
    const auto definitionText = [&definition](const char *key) {
        return definition
            ? Kzmisc::ReadKeyValue(*definition, QLatin1String(key), QString()).left(255)
            : QString();
    };
    datalogger.HighResolutionLabel = definitionText("HighResolution=");
    datalogger.LowResolutionLabel = definitionText("LowResolution=");
    datalogger.Name = imported.Name;
    datalogger.DisplayName = definitionText("DisplayName=");
    if (datalogger.DisplayName.isEmpty())
        datalogger.DisplayName = datalogger.Name;
    datalogger.NextSensorID = imported.NextSensorID;
    datalogger.OutputIntervalUnits = imported.OutputIntervalUnits;
    datalogger.ScanRate = imported.ScanRate;
    datalogger.ScanUnits = imported.ScanUnits;
    datalogger.ScanUnitsIndex = imported.ScanUnitsIndex;
    // A table entry or automatic output without a step father is given sensor 1. This has to
    // happen before the outputs are converted, since placeOutput uses the number to find their
    // sensor.
    for (const auto &old : imported.Sensors) {
        if ((old->IsTableEntry() || old->IsAutoOutput) && old->StepFather == -1)
            old->StepFather = 1;
    }
    const TParentIndex parents(imported);
    QStringList dropped;
    // The sensors and their attributes have to be on the datalogger before the loop below, which
    // places outputs under them.
    convertSensors(imported, imported, datalogger, dropped);
    // The position counts entries of every kind, not just outputs: in a list of two sensors and
    // one output, the output gets id 2.
    for (qsizetype p = 0; p < qsizetype(imported.Sensors.size()); ++p) {
        const TSensor25 &old = *imported.Sensors[p];
        if (pendingKind(old) && convertOutput(old, imported, parents, datalogger, int(p)))
            --pending;
    }
    datalogger.SupportsSeconds = imported.SupportsSeconds;
    datalogger.SupportsStar4 = imported.SupportsStar4;
    datalogger.TableDriven = imported.TableDriven;
    datalogger.ValidOutputIntervals = imported.ValidOutputIntervals;
    datalogger.ValidScanIntervals = imported.ValidScanIntervals;
    datalogger.Wireless = imported.Wireless;

    for (const auto &old : imported.Multiplexers) {
        auto device = std::make_unique<TMultiplexer>(old->Name);
        convertWiring(*old->Logger, *device);
        device->Connected = old->Connected;
        // The id is taken from the device's own logger and must be set before the outputs below,
        // because the search for a parent compares it with the id each result is connected to.
        device->DeviceID = old->Logger->DeviceID;
        device->Filename = old->FileName;
        device->PlaceHolder = old->PlaceHolder;
        // The sensors come from the device's logger, but the imported datalogger is still passed,
        // as it decides SupportsTarbasic and holds the list of devices.
        convertSensors(*old->Logger, imported, *device, dropped);
        // The outputs of a device's sensors stand in the datalogger's list, so that whole list is
        // tried again for each device.
        for (qsizetype p = 0; p < qsizetype(imported.Sensors.size()); ++p) {
            const TSensor25 &output = *imported.Sensors[p];
            if (output.IsOutputSensor()
                && convertOutput(output, imported, parents, *device, int(p)))
                --pending;
        }
        // The link is made only for a connected device whose wiring sensor is in the old list and
        // was converted. The device merely points to that sensor; the datalogger owns it.
        if (old->Connected && hasSensor(imported, old->SensorID)) {
            if (TSensor *wiring = datalogger.FindSensor(old->SensorID)) {
                device->MuxToLoggerWiring = wiring;
                wiring->MuxToLogger = true;
            }
        }
        datalogger.Multiplexers.push_back(std::move(device));
    }
    if (pending != 0)
        dropped.append(QStringLiteral("%1 stored output(s) whose measurement is not in the program")
                           .arg(pending));
    // Older generators stored a count their groups did not hold; kept, the saved program would
    // not open again.
    const QStringList fitted = RepetitionCounts::FitToGroups(datalogger);
    // What the older file held and the program no longer has, or has otherwise, is said, not
    // lost in silence.
    QStringList report;
    if (!dropped.isEmpty())
        report << QStringLiteral("Parts of the older program file could not be carried over and "
                                 "are left out:")
               << dropped;
    if (!fitted.isEmpty())
        report << QStringLiteral("Repetition counts of the older program file are changed to the "
                                 "sensors their groups hold:")
               << fitted;
    if (!report.isEmpty())
        TKzSession::Instance().ShowMessage(
            report.join(QStringLiteral("\r\n")), TMessageBox::MB_OK | TMessageBox::MB_ICONASTERISK);
}

void ConvertImportedProgram(TImportedProgram &imported, TProgramSaver::TLoadedProgram &converted)
{
    TKzSession &session = TKzSession::Instance();
    converted.program = std::make_unique<TProgram>(imported.program->Filename);
    converted.datalogger = std::make_unique<TDatalogger>();
    // The session borrows these pointers while the converted result owns the objects, so the
    // result has to outlive their use. They are set before the conversion because convertArray and
    // convertOutput reach the program through the session.
    session.CurrentProgram = converted.program.get();
    session.InLocs = &converted.program->InLocs();
    session.CurrentDatalogger = converted.datalogger.get();
    // Results take the stored locations of their names instead of new ones.
    converted.program->Importing = true;
    session.ImportingOldProgram = true;
    struct TClearFlag
    {
        TProgram &program;
        TKzSession &session;
        ~TClearFlag()
        {
            program.Importing = false;
            session.ImportingOldProgram = false;
        }
    } clearFlag {*converted.program, session};
    try {
        // The program comes first, for its location lines are needed by the sensors. The wiring is
        // linked again last, when the datalogger holds all its sensors and devices.
        imported.program->ConvertTo(*converted.program);
        ConvertDatalogger(*imported.datalogger, *converted.datalogger);
        for (const auto &device : converted.datalogger->Multiplexers)
            device->RelinkWiring(*converted.datalogger);
    } catch (...) {
        // Nothing half converted stays open; the sensors give their locations back first.
        session.CurrentDatalogger = nullptr;
        session.CurrentProgram = nullptr;
        session.InLocs = nullptr;
        converted.datalogger.reset();
        converted.program.reset();
        throw;
    }
}

} // namespace kzimport25
