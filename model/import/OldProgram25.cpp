/*
 * Carries the properties of a stream record over into the objects of the old program model.
 * ApplyRecord follows a dotted name from target to target, looks the property up in the table of
 * the object it reached, turns the value into text and passes it to the property's setter. A
 * target joins an object with its table and, where the object contains others, a function that
 * finds them by name; the classes below supply both. Constructors draw fresh ids with the help of
 * the import context, and ids stored in a record then replace them.
 */
#include "model/import/OldProgram25.h"

#include "interp/lib/values/FileUt32.h"
#include "model/Kzmisc.h"
#include "model/import/kzimport25.h"
#include "model/measurements/Attribute.h"


using Kzmisc::SameText;
using Properties::Accessor;
using Properties::Member;

namespace {

// As written: the callers compare it without regard to case. Found in the text, as the file
// information would find it: a program of thousands of sensors asks for it of each.
QString extensionAsWritten(const QString &fileName)
{
    // Without a slash lastIndexOf gives -1 and the name begins at 0. Cutting the folder off first
    // keeps its dots from counting: "a.b/c" has no extension, "a/Temp.KZS" gives "KZS".
    const QStringView name = QStringView(fileName).mid(fileName.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toString();
}

const TPropertyDescriptor *findProperty(const TPropertyTable &table, const QString &name)
{
    // The first match wins. The result points into the table, so the table must outlive it, as the
    // static tables below do.
    for (const TPropertyDescriptor &property : table) {
        // Compared as Latin-1 in place: a text made of each name costs more than the search.
        if (name.compare(QLatin1String(property.name), Qt::CaseInsensitive) == 0)
            return &property;
    }
    return nullptr;
}

[[noreturn]] void refuse(const QString &why)
{
    throw EComponentStreamError(why.toStdString());
}

// The value as the text the property's setter takes; none when it is of another kind.
std::optional<QStringList> textOf(const TPropertyDescriptor &property, const TStreamValue &value)
{
    // A mismatch leaves the switch and gives no text. Two kinds take more than their own: a Real
    // property accepts a whole number, 5 becoming "5", and a Boolean accepts an identifier, whose
    // text the setter has to judge. An Integer property does not accept a Real.
    switch (property.kind) {
    case TPropertyDescriptor::Integer:
        if (value.type == TStreamValue::Integer)
            return QStringList(QString::number(value.integer));
        break;
    case TPropertyDescriptor::Boolean:
        if (value.type == TStreamValue::Boolean)
            return QStringList(QLatin1String(value.boolean ? "True" : "False"));
        if (value.type == TStreamValue::Ident)
            return QStringList(value.text);
        break;
    case TPropertyDescriptor::Real:
        if (value.type == TStreamValue::Real)
            return QStringList(Properties::RealText(value.real));
        if (value.type == TStreamValue::Integer)
            return QStringList(QString::number(value.integer));
        break;
    case TPropertyDescriptor::Text:
        if (value.type == TStreamValue::Text)
            return QStringList(value.text);
        break;
    case TPropertyDescriptor::StringList:
        if (value.type == TStreamValue::TextList)
            return value.lines;
        break;
    }
    return std::nullopt;
}

template<class C> TStreamTarget plainTarget(C &object)
{
    // Without a nested function a path can go no deeper than this object.
    return {&object, &C::Properties(), nullptr};
}

TStreamTarget modelTarget(TDataLoggerModel25 &model)
{
    return plainTarget(model);
}

TPropertyDescriptor integerAccessor(
    const char *name, std::function<int(const TSensor25 &)> get, void (TSensor25::*set)(int))
{
    return Accessor<TSensor25>(
        name, TPropertyDescriptor::Integer,
        [get](const TSensor25 &s) { return QString::number(get(s)); },
        [set](TSensor25 &s, const QString &text) {
            // toInt fails beyond the int range, so a stored 5000000000 leaves the sensor as it was
            // and makes ApplyRecord refuse the record.
            bool ok = false;
            const int value = text.toInt(&ok);
            if (ok)
                (s.*set)(value);
            return ok;
        });
}

} // namespace

namespace ComponentStream {

// Entries are applied in stored order and a bad one is noticed only when it is reached. The
// earlier ones stay set, so after an error the object is partly filled. The root target must have
// a table.
void ApplyRecord(const TStreamRecord &record, const TStreamTarget &root)
{
    for (const TStreamProperty &entry : record.properties) {
        const QStringList parts = entry.name.split(QLatin1Char('.'));
        if (parts.size() < 2 || !SameText(parts.first(), QStringLiteral("Persistent")))
            refuse(QStringLiteral("The record sets an unknown property \"%1\"").arg(entry.name));
        TStreamTarget target = root;
        qsizetype at = 1;
        // Object properties lead to the object whose property is set; a string list is set
        // through its "Strings".
        for (; at < parts.size() - 1; ++at) {
            // For "Persistent.LoggerModel.ModelID" the step at 1 enters the logger model and the
            // loop ends with at on "ModelID". For "Persistent.Expressions.Strings" no object is
            // called Expressions, so the walk stops at 1 and that part is looked up as a property.
            const TStreamTarget next
                = target.nested ? target.nested(target.object, parts[at]) : TStreamTarget {};
            if (!next.object)
                break;
            target = next;
        }
        const TPropertyDescriptor *property = findProperty(*target.properties, parts[at]);
        const bool isList = property && property->kind == TPropertyDescriptor::StringList;
        // The walk must have reached the last part or, for a list, the part before a closing
        // "Strings". This refuses names with parts left over, such as "Persistent.Modified.X", and
        // a list without its "Strings".
        const bool complete = isList ? at == parts.size() - 2 && SameText(parts.last(), "Strings")
                                     : at == parts.size() - 1;
        if (!property || !complete)
            refuse(QStringLiteral("The record sets an unknown property \"%1\"").arg(entry.name));
        const std::optional<QStringList> text = textOf(*property, entry.value);
        if (!text || !property->set(target.object, *text))
            refuse(QStringLiteral("The value of \"%1\" does not fit").arg(entry.name));
    }
}

} // namespace ComponentStream

void TDataLoggerModel25::Select(qsizetype index)
{
    // The id is kept in one byte, hence the limit of 255 besides the length of the list. Anything
    // outside clears id, name and file together, so they do not describe different models. Id 0
    // therefore stands both for the first name and for no model.
    if (index < 0 || index >= m_context->modelNames.size() || index > 255) {
        m_modelId = 0;
        m_name.clear();
        Filename.clear();
        return;
    }
    m_modelId = quint8(index);
    m_name = m_context->modelNames[index];
    Filename = m_context->modelFiles.value(index);
}

void TDataLoggerModel25::SetModelID(int id)
{
    Select(id);
}

// Semicolons and braces are dropped before the search, so "{KZ1;}" looks for "KZ1". An unknown
// name leaves found at -1, which Select takes as no model. After a match the model carries the
// list's spelling, not the caller's.
void TDataLoggerModel25::SetName(const QString &name)
{
    QString bare = name;
    bare.remove(QLatin1Char(';')).remove(QLatin1Char('{')).remove(QLatin1Char('}'));
    qsizetype found = -1;
    for (qsizetype at = 0; at < m_context->modelNames.size() && found < 0; ++at) {
        if (SameText(m_context->modelNames[at], bare))
            found = at;
    }
    Select(found);
}

const TPropertyTable &TDataLoggerModel25::Properties()
{
    // ModelID and Name replace the file name as well, so a stored "Filename" lasts only if it
    // comes after them in the record.
    static const TPropertyTable table = {
        Member("Filename", &TDataLoggerModel25::Filename),
        Accessor<TDataLoggerModel25>(
            "ModelID", TPropertyDescriptor::Integer,
            [](const TDataLoggerModel25 &m) { return QString::number(m.ModelID()); },
            [](TDataLoggerModel25 &m, const QString &text) {
                bool ok = false;
                const int id = text.toInt(&ok);
                // An id outside 0 to 255 is refused. One inside it but past the list is accepted
                // and clears the model: with 40 names, 41 is taken and 300 is not.
                if (ok && id >= 0 && id <= 255)
                    m.SetModelID(id);
                return ok && id >= 0 && id <= 255;
            }),
        Accessor<TDataLoggerModel25>(
            "Name", TPropertyDescriptor::Text, [](const TDataLoggerModel25 &m) { return m.Name(); },
            [](TDataLoggerModel25 &m, const QString &text) {
                // Succeeds even for an unknown name, which clears the model instead of having the
                // record refused.
                m.SetName(text.left(255));
                return true;
            }),
    };
    return table;
}

TStreamTarget TTarbasicProgram25::Target(TTarbasicProgram25 &object)
{
    using T = TTarbasicProgram25;
    // Built on first use and shared by all objects: the entries refer to members of the class,
    // while the object itself travels beside the table in the target.
    static const TPropertyTable table = {
        Member("AliasList", &T::AliasList),
        Member("FileName", &T::FileName),
        Member("MeasurementInstructions", &T::MeasurementInstructions),
        Member("MeasurementLabels", &T::MeasurementLabels),
        Member("OutputInstructions", &T::OutputInstructions),
        Member("TableCalls", &T::TableCalls),
        Member("TablePltToMain", &T::TablePltToMain),
        Member("TablePltToMainBeforeScan", &T::TablePltToMainBeforeScan),
    };
    return {&object, &table, nullptr};
}

// The given name is a starting value; a stored "Filename" writes the same member and replaces it.
TProgram25::TProgram25(const QString &fileName, const TImportContext &context)
    : Filename(fileName)
    , LoggerModel(context)
{
}

TStreamTarget TProgram25::Target(TProgram25 &object)
{
    using T = TProgram25;
    static const TPropertyTable table = {
        Member("Advanced", &T::Advanced),
        Member("AdvancedOutputsCount", &T::AdvancedOutputsCount),
        Member("ArrayIDs", &T::ArrayIDs),
        Member("CreatedByDate", &T::CreatedByDate),
        Member("CreatedByVersion", &T::CreatedByVersion),
        Member("DataIntervalCount", &T::DataIntervalCount),
        Member("DataTableCount", &T::DataTableCount),
        Member("DlfFileName", &T::DlfFileName),
        Member("Expressions", &T::Expressions),
        Member("Filename", &T::Filename),
        Member("IntermediateStorage", &T::IntermediateStorage),
        Member("InLocStringList", &T::InLocStringList),
        Member("Modified", &T::Modified),
        Member("OutputStorageRate", &T::OutputStorageRate),
        Member("OutputStorageUnits", &T::OutputStorageUnits),
        Member("StorageRates", &T::StorageRates),
        Member("StorageUnits", &T::StorageUnits),
        Member("UsePCCard", &T::UsePCCard),
    };
    // The object comes back as an untyped pointer. The cast holds because the target below pairs
    // this function with a TProgram25, so it must not be put beside an object of another class. An
    // unknown name gives an empty target, which ApplyRecord takes as the end of the walk.
    const auto nested = [](void *object, const QString &name) -> TStreamTarget {
        T &program = *static_cast<T *>(object);
        if (SameText(name, QStringLiteral("TarbasicProgram")))
            return TTarbasicProgram25::Target(program.TarbasicProgram);
        if (SameText(name, QStringLiteral("LoggerID")))
            return plainTarget(program.LoggerID);
        if (SameText(name, QStringLiteral("LoggerModel")))
            return modelTarget(program.LoggerModel);
        if (SameText(name, QStringLiteral("PassWords")))
            return plainTarget(program.PassWords);
        if (SameText(name, QStringLiteral("PowerUpSetting")))
            return plainTarget(program.PowerUpSetting);
        return {};
    };
    return {&object, &table, nested};
}

double TProgram25::GetVersionValue() const
{
    bool ok = false;
    const double value = Kzmisc::ExtractVersionNumber(CreatedByVersion).toDouble(&ok);
    // A version text without a readable number counts as 0, which compares below any positive
    // version.
    return ok ? value : 0;
}

const TPropertyTable &TInteger::Properties()
{
    static const TPropertyTable table = {Member("value", &TInteger::value)};
    return table;
}

TSensorAttribute25::TSensorAttribute25(TImportContext &context)
    : AttributeID(kzimport25::NewOldFormatID(context.random, context.attributeIds))
{
}

bool TSensorAttribute25::HasUnits() const
{
    // Either tag will do, but the option list must hold at least one word as well.
    return (InputTag == 9 || TypeTag == 10) && !AttributeTexts::Words(OptionList).isEmpty();
}

QString TSensorAttribute25::ActiveUnits() const
{
    return HasUnits() ? fileUt32::ExtractWord(OptionsIndex, OptionList, QStringLiteral(","))
                      : QString();
}

void TSensorAttribute25::SetActiveUnits(const QString &units)
{
    // Judged by the tags and the option list as they stand now. In a record, "ActiveUnits"
    // therefore takes effect only after them; before, it is passed over without an error.
    if (!HasUnits())
        return;
    const qsizetype at = AttributeTexts::Words(OptionList).indexOf(units);
    // OptionsIndex counts from 1: with the words mV, V and kV, the text "V" is found at 1 and
    // stored as 2. Units that are not in the list keep the old index.
    if (at >= 0)
        OptionsIndex = int(at) + 1;
}

const TPropertyTable &TSensorAttribute25::Properties()
{
    using T = TSensorAttribute25;
    // "Units" and "UnitsIndex" are second names for OptionList and OptionsIndex. When a record
    // holds both names of a pair, the later entry wins.
    static const TPropertyTable table = {
        Member("Alias", &T::Alias),
        Member("AliasHandle", &T::AliasHandle),
        Member("ArrayDimension", &T::ArrayDimension),
        Member("ArraySubscript", &T::ArraySubscript),
        Accessor<T>(
            "ActiveUnits", TPropertyDescriptor::Text, [](const T &a) { return a.ActiveUnits(); },
            [](T &a, const QString &text) {
                a.SetActiveUnits(text);
                return true;
            }),
        Member("Caption", &T::Caption),
        Member("Handle", &T::Handle),
        Member("HelpContext", &T::HelpContext),
        Member("InLocAddr", &T::InLocAddr),
        Member("InputTag", &T::InputTag),
        Member("OptionsIndex", &T::OptionsIndex),
        Member("OptionList", &T::OptionList),
        Member("MaxValue", &T::MaxValue),
        Member("MinValue", &T::MinValue),
        Member("TypeTag", &T::TypeTag),
        Member("Units", &T::OptionList),
        Member("UnitsIndex", &T::OptionsIndex),
        Member("Value", &T::Value),
        Member("ValidOutPuts", &T::ValidOutPuts),
        Member("Enabled", &T::Enabled),
        Member("Silent", &T::Silent),
        Member("AttributeID", &T::AttributeID),
    };
    return table;
}

void TSensor25::SetLongName(const QString &name)
{
    // Only the last part between backslashes is kept: "Weather\Wind" becomes "Wind".
    m_longName = fileUt32::LastWord(name, QStringLiteral("\\"));
}

// An output sensor counts once, whatever number is stored. The file name is looked at on each
// call, so the answer follows a change of FileName while m_reps stays as it is.
int TSensor25::Reps() const
{
    return IsOutputSensor() ? 1 : m_reps;
}

bool TSensor25::IsRealSensor() const
{
    const QString extension = extensionAsWritten(FileName);
    return SameText(extension, QStringLiteral("KZS")) || SameText(extension, QStringLiteral("MUX"));
}

bool TSensor25::IsDefaultTable() const
{
    // Compares the whole file name and not just an extension, so "x/default.plt" does not match.
    return SameText(FileName, QStringLiteral("default.plt"));
}

bool TSensor25::IsTableEntry() const
{
    return SameText(FileName, QStringLiteral("table.plt"));
}

bool TSensor25::IsOutputSensor() const
{
    // Goes by the extension alone, so a folder in front makes no difference, unlike in the two
    // table tests above.
    return SameText(extensionAsWritten(FileName), QStringLiteral("OUT"));
}

const TPropertyTable &TSensor25::Properties()
{
    using T = TSensor25;
    // LongName goes through its setter to be shortened. Reps goes through its two methods, so
    // reading the property from an output sensor gives 1 and not the stored number.
    static const TPropertyTable table = {
        Member("ArrayNumber", &T::ArrayNumber),
        Member("CanEdit", &T::CanEdit),
        Member("Category", &T::Category),
        Member("Children", &T::Children),
        Member("ConnectedToID", &T::ConnectedToID),
        Member("DataLoggers", &T::DataLoggers),
        Member("Duplicate", &T::Duplicate),
        Member("Exclusive", &T::Exclusive),
        Member("Father", &T::Father),
        Member("FileName", &T::FileName),
        Member("FSLabelChanged", &T::FSLabelChanged),
        Member("HelpContextNumber", &T::HelpContextNumber),
        Member("HelpFilename", &T::HelpFilename),
        Member("IsAutoOutput", &T::IsAutoOutput),
        Accessor<T>(
            "LongName", TPropertyDescriptor::Text, [](const T &s) { return s.LongName(); },
            [](T &s, const QString &text) {
                s.SetLongName(text);
                return true;
            }),
        Member("MuxFile", &T::MuxFile),
        Member("OutputCount", &T::OutputCount),
        Member("OutputFileNames", &T::OutputFileNames),
        Member("OutputLabels", &T::OutputLabels),
        integerAccessor("Reps", &T::Reps, &T::SetReps),
        Member("RepsEnabled", &T::RepsEnabled),
        Member("SensorAttributeCount", &T::SensorAttributeCount),
        Member("SensorFileVersion", &T::SensorFileVersion),
        Member("SensorID", &T::SensorID),
        Member("SensorMeasurements", &T::SensorMeasurements),
        Member("SensorOutputs", &T::SensorOutputs),
        Member("SensorPath", &T::SensorPath),
        Member("SensorUnits", &T::SensorUnits),
        Member("BriskletVersion", &T::BriskletVersion),
        Member("ShortName", &T::ShortName),
        Member("SpanCards", &T::SpanCards),
        Member("StepFather", &T::StepFather),
        Member("TableNumber", &T::TableNumber),
        Member("ImageFilename", &T::ImageFilename),
        Member("Resolution", &T::Resolution),
    };
    return table;
}

const TPropertyTable &TConnectorAttribute25::Properties()
{
    using T = TConnectorAttribute25;
    static const TPropertyTable table = {
        Member("CalledBy", &T::CalledBy),
        Member("ConsumedPercent", &T::ConsumedPercent),
        Member("CrossConnection", &T::CrossConnection),
        Member("GPLabel", &T::GPLabel),
        Member("JumperID", &T::JumperID),
        Member("SensorID", &T::SensorID),
        Member("SensorName", &T::SensorName),
        Member("WireCaption", &T::WireCaption),
        Member("WireColor", &T::WireColor),
        Member("Handle", &T::Handle),
    };
    return table;
}

const TPropertyTable &TConnector25::Properties()
{
    using T = TConnector25;
    // ConnectorAttributesCount is just a number to this table. The attributes it counts are not a
    // property, so applying a record creates none of them.
    static const TPropertyTable table = {
        Member("ConnectorAttributesCount", &T::ConnectorAttributesCount),
        Member("Consumed", &T::Consumed),
        Member("NameSpace", &T::NameSpace),
        Member("StripNumber", &T::StripNumber),
        Member("TerminalName", &T::TerminalName),
        Member("UsedFor", &T::UsedFor),
    };
    return table;
}

const TPropertyTable &TChannelAttribute25::Properties()
{
    using T = TChannelAttribute25;
    // SensorID ties the use of a channel to a sensor by number, not by pointer, so it has to
    // change along when that sensor gets another id; ReplaceSensorID does this.
    static const TPropertyTable table = {
        Member("ChannelNumber", &T::ChannelNumber),
        Member("IndexCount", &T::IndexCount),
        Member("NumberOfTerminals", &T::NumberOfTerminals),
        Member("SensorID", &T::SensorID),
        Member("SensorName", &T::SensorName),
        Member("SequentialNumber", &T::SequentialNumber),
    };
    return table;
}

const TPropertyTable &TChannel25::Properties()
{
    using T = TChannel25;
    static const TPropertyTable table = {
        Member("ChannelAttributesCount", &T::ChannelAttributesCount),
        Member("ChannelName", &T::ChannelName),
        Member("ChannelType", &T::ChannelType),
    };
    return table;
}

const TPropertyTable &TFlag25::Properties()
{
    using T = TFlag25;
    static const TPropertyTable table = {
        Member("SensorID", &T::SensorID),
        Member("Undoable", &T::Undoable),
        Member("Used", &T::Used),
        Member("FlagNumber", &T::FlagNumber),
    };
    return table;
}

TDatalogger25::TDatalogger25(TImportContext &context)
    : LoggerModel(context)
{
    static const TOldIdSet none;
    // The context's device ids take part in the draw only when it has a data logger; otherwise an
    // empty set is passed.
    DeviceID = kzimport25::NewOldFormatID(
        context.random, context.haveDatalogger ? context.deviceIds : none);
}

TDatalogger25::~TDatalogger25() = default;

TStreamTarget TDatalogger25::Target(TDatalogger25 &object)
{
    using T = TDatalogger25;
    static const TPropertyTable table = {
        Member("Cards", &T::Cards),
        Member("ChannelCount", &T::ChannelCount),
        Member("ConnectorCount", &T::ConnectorCount),
        Member("TarbasicPreComp", &T::TarbasicPreComp),
        Member("DeviceID", &T::DeviceID),
        Member("DeviceType", &T::DeviceType),
        Member("DownloadMsg", &T::DownloadMsg),
        Member("PelmicName", &T::PelmicName),
        Member("Extension", &T::Extension),
        Member("Filename", &T::Filename),
        Member("FlagCount", &T::FlagCount),
        Member("IsConnected", &T::IsConnected),
        Member("MaxFlags", &T::MaxFlags),
        Member("MuxCount", &T::MuxCount),
        Member("Name", &T::Name),
        Member("NextSensorID", &T::NextSensorID),
        Member("OutputIntervalUnits", &T::OutputIntervalUnits),
        Member("TableDriven", &T::TableDriven),
        Member("ScanRate", &T::ScanRate),
        Member("SensorCount", &T::SensorCount),
        Member("SupportsStar4", &T::SupportsStar4),
        Member("SupportsSeconds", &T::SupportsSeconds),
        Member("SupportsTarbasic", &T::SupportsTarbasic),
        Member("ScanUnits", &T::ScanUnits),
        Member("ScanUnitsIndex", &T::ScanUnitsIndex),
        Member("ValidOutputIntervals", &T::ValidOutputIntervals),
        Member("ValidScanIntervals", &T::ValidScanIntervals),
        Member("Wireless", &T::Wireless),
        Member("HighResolutionLabel", &T::HighResolutionLabel),
        Member("LowResolutionLabel", &T::LowResolutionLabel),
    };
    // A multiplexer's path can lead here too: "Persistent.Logger.LoggerModel.ModelID" passes
    // through TMultiplexer25's function, then this one, and ends in the model's table.
    const auto nested = [](void *object, const QString &name) -> TStreamTarget {
        if (SameText(name, QStringLiteral("LoggerModel")))
            return modelTarget(static_cast<T *>(object)->LoggerModel);
        return {};
    };
    return {&object, &table, nested};
}

// Rewrites the uses in channels and connectors; the SensorID of sensors, flags and multiplexers is
// left to the caller. newId should not be in use yet: if 3 becomes 5 while other uses already hold
// 5, the two groups can no longer be told apart. Swapping two ids thus needs a third one in
// between.
void TDatalogger25::ReplaceSensorID(int oldId, int newId)
{
    for (const auto &channel : Channels) {
        for (const auto &attribute : channel->ChannelAttributes) {
            if (attribute->SensorID == oldId)
                attribute->SensorID = newId;
        }
    }
    for (const auto &terminal : Connectors) {
        for (const auto &use : terminal->ConnectorAttributes) {
            if (use->SensorID == oldId)
                use->SensorID = newId;
        }
    }
}

// The place holder's id comes from NextSensorID of the imported logger, not of the Logger created
// here, which belongs to this multiplexer and is destroyed with it.
TMultiplexer25::TMultiplexer25(TImportContext &context, TDatalogger25 &imported)
    : MuxID(kzimport25::NewOldFormatID(context.random, context.muxIds))
    , Logger(std::make_unique<TDatalogger25>(context))
    , PlaceHolder(RaiseSensorID(imported.NextSensorID))
{
    // The logger keeps this object's address, so the multiplexer has to stay where it was built;
    // moved elsewhere, its logger would still point at the old place.
    Logger->Multiplexer = this;
}

TStreamTarget TMultiplexer25::Target(TMultiplexer25 &object)
{
    using T = TMultiplexer25;
    static const TPropertyTable table = {
        Member("Connected", &T::Connected),
        Member("MuxID", &T::MuxID),
        Member("FileName", &T::FileName),
        Member("MuxFileName", &T::MuxFileName),
        Member("Name", &T::Name),
        Member("SensorID", &T::SensorID),
        Member("PlaceHolder", &T::PlaceHolder),
    };
    // Returns the logger's own target together with its nested function, so a path can go on below
    // "Logger". The dereference relies on the constructor having created the logger.
    const auto nested = [](void *object, const QString &name) -> TStreamTarget {
        if (SameText(name, QStringLiteral("Logger")))
            return TDatalogger25::Target(*static_cast<T *>(object)->Logger);
        return {};
    };
    return {&object, &table, nested};
}
