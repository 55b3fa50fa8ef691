/*
 * Builds a sensor from its definition file or from program XML, answers questions about it by
 * scanning its attributes' types and tags, and keeps outputs and input locations in step when
 * names or calculation lines change. Each calculation line is an attribute of its own, but several
 * may join into one calculation, so result names are looked up through CalculationResultsAt, which
 * works on the joined text. Outputs point at the sensor and its attributes, so they are loaded
 * after the attributes and destroyed before them.
 */
#include "model/measurements/Sensor.h"

#include "model/Kzmisc.h"
#include "model/devices/Device.h"
#include "model/devices/KzInLocCollection.h"
#include "model/measurements/ArrayAttribute.h"
#include "model/measurements/EditableAttribute.h"
#include "model/measurements/Output.h"
#include "model/measurements/ResultLocations.h"
#include "model/program/Program.h"
#include "model/program/ProgramSaver.h"
#include "model/scriptapi/KzSession.h"
#include "model/scriptapi/Kzscript.h"
#include "platform/IniFile.h"

#include <QFileInfo>

using Kzmisc::SameText;
using Properties::Member;

namespace {

bool isTrue(const QString &text)
{
    // Blanks around the word are ignored; other text, the empty string included, counts as false.
    return SameText(text.trimmed(), QStringLiteral("true"));
}

QString upperExtension(const QString &fileName)
{
    return QFileInfo(fileName).suffix().toUpper();
}

// The name an output stores its attribute under. One that stores a whole block of repetitions
// names the block, as the sensor's script did: the aliases a rename gives name its elements one
// by one.
QString storedName(const TOutput &output, const TAttribute &parent)
{
    // StoredReps exceeds 1 only for an automatic output of a sensor with several repetitions, so
    // any other output takes the display value even from a block.
    if (output.StoredReps() > 1 && dynamic_cast<const TRepBlockArrayAttribute *>(&parent))
        return parent.GetValue();
    return parent.DisplayValue();
}

// The versions a definition file records for itself, by kind.
QString fileVersionKey(const QString &fileName)
{
    // The two .plt files are told apart by their whole name, since they share an extension. Any
    // other file gives an empty key, and the constructor then leaves FileVersion alone.
    const QString extension = upperExtension(fileName);
    if (extension == QLatin1String("KZS") || extension == QLatin1String("KZU")
        || SameText(fileName, QStringLiteral("default.plt")))
        return QStringLiteral("SensorFileVersion");
    if (extension == QLatin1String("OUT") || SameText(fileName, QStringLiteral("table.plt")))
        return QStringLiteral("OutputFileVersion");
    return {};
}

template<class T> bool anyAttribute(const TAttributeList &list, T predicate)
{
    // Stops at the first match; an empty list gives false.
    for (int index = 0; index < list.Count(); ++index) {
        if (predicate(list.GetItem(index)))
            return true;
    }
    return false;
}

} // namespace

TSensor::TSensor() = default;

TSensor::TSensor(const QString &fileName, int sensorId)
{
    // A folder in the argument is dropped, and the path is worked out again from the bare name.
    FileName = QFileInfo(fileName).fileName();
    const QString path = Kzmisc::DataFilePath(FileName);
    if (QFileInfo(path).isFile()) {
        const TIniFile file(path);
        const QString section = Kzmisc::HeaderSectionOf(FileName);
        const auto read = [&](const char *key, const QString &defaultValue = {}) {
            return file.readString(section, QLatin1String(key), defaultValue).left(255);
        };
        BriskletVersion = read("BriskletVersion");
        DataLoggers = read("DataLoggers");
        if (const QString key = fileVersionKey(FileName); !key.isEmpty())
            FileVersion = file.readString(section, key).left(255);
        SetLongName(read("LongName"));
        // "\Group\Probe" becomes "Group\Probe". A leading separator would make the first part
        // empty, and IsControl goes by that part. A lone "\" is left as it is.
        if (LongName().size() >= 2 && LongName().startsWith(QLatin1Char('\\')))
            SetLongName(LongName().mid(1));
        ShortName = read("ShortName");
        CanEdit = isTrue(read("CanEdit", QStringLiteral("true")));
        UserRepsEnabled = file.readBool(section, QStringLiteral("UserRepsEnabled"), true);
        // A count of 0 or less in the file becomes 1.
        Reps = std::max(1, file.readInteger(section, QStringLiteral("Reps"), 1));
        HelpFile = read("HelpFile");
        HelpContext = file.readInteger(section, QStringLiteral("HelpContext"), 0);
        Exclusive = isTrue(read("Exclusive", QStringLiteral("false")));
        MuxFile = read("Multiplexer");
        SpanCards = isTrue(read("Span", QStringLiteral("true")));
        if (const QString image = read("ImageFile"); !image.isEmpty())
            ImageFilename = Kzmisc::ImageFilePath(FileName, image);
    } else {
        // A definition file that is not found gives an editable calculation, not an error;
        // FileName keeps the name asked for.
        ShortName = QStringLiteral("User Entered Calculation");
        SetLongName(ShortName);
        CanEdit = true;
    }
    SensorID = sensorId;
}

TSensor::~TSensor()
{
    // Outputs go first: they point at the attributes.
    for (auto &output : Outputs)
        output.reset();
    Outputs.clear();
}

const TPropertyTable &TSensor::Properties() const
{
    static const TPropertyTable table = [this] {
        TPropertyTable made = TMeasurementBase::Properties();
        made += {
            Member("Category", &TSensor::Category),
            Member("ConnectedToID", &TSensor::ConnectedToID),
            Member("Duplicate", &TSensor::Duplicate),
            Member("Exclusive", &TSensor::Exclusive),
            Member("MuxFile", &TSensor::MuxFile),
            Member("MuxToLogger", &TSensor::MuxToLogger),
            Member("Reps", &TSensor::Reps),
            Member("SensorID", &TSensor::SensorID),
            Member("SpanCards", &TSensor::SpanCards),
            Member("ParentSensorID", &TSensor::ParentSensorID),
        };
        return made;
    }();
    return table;
}

bool TSensor::HasTypeTag(int tag) const
{
    return anyAttribute(Attributes, [tag](const TAttribute *a) { return a->TypeTag == tag; });
}

bool TSensor::HasConnections() const
{
    return HasTypeTag(1) || HasTypeTag(12) || HasTypeTag(13);
}

bool TSensor::HasParentConnection() const
{
    return HasTypeTag(13);
}

int TSensor::CountWires() const
{
    // Only the type tag counts: attributes tagged 1, 12 and 103 give 1 + 2 + 1 = 4, and a tag not
    // listed adds nothing.
    int wires = 0;
    for (int index = 0; index < Attributes.Count(); ++index) {
        switch (Attributes.GetItem(index)->TypeTag) {
        case 1:
        case 11:
        case 13:
        case 14:
        case 103:
            wires += 1;
            break;
        case 12:
            wires += 2;
            break;
        default:
            break;
        }
    }
    return wires;
}

bool TSensor::UsesFlags() const
{
    return anyAttribute(Attributes, [](const TAttribute *a) {
        // Star-4 attributes are left out here and have their own test in HasStar4, which does not
        // look at whether they are enabled.
        return dynamic_cast<const TFlagAttribute *>(a) && !dynamic_cast<const TStar4Attribute *>(a)
            && a->GetEnabled();
    });
}

bool TSensor::HasStar4() const
{
    return anyAttribute(
        Attributes, [](const TAttribute *a) { return dynamic_cast<const TStar4Attribute *>(a); });
}

bool TSensor::HasResults() const
{
    return anyAttribute(Attributes, [](const TAttribute *a) { return IsResult(a); });
}

// A calculation spread over three line attributes adds its names at the first, because
// CalculationResultsAt gives an empty list for the other two. The silent and disabled filters
// apply to each attribute by itself, so for such a calculation the state of the first line
// decides.
void TSensor::AddResultNames(QStringList &list, bool withSilent, bool withDisabled) const
{
    for (int index = 0; index < Attributes.Count(); ++index) {
        const TAttribute *attribute = Attributes.GetItem(index);
        if (!IsResult(attribute) || (!withSilent && attribute->GetSilent())
            || (!withDisabled && !attribute->GetEnabled()))
            continue;
        // A calculation names its result once, on the line it starts on.
        if (dynamic_cast<const TExpressionAttribute *>(attribute))
            list += CalculationResultsAt(index);
        else
            attribute->AddValueTo(list);
    }
}

bool TSensor::HasVisibleFields() const
{
    return anyAttribute(Attributes, [](const TAttribute *a) {
        // One alias that is not hidden is enough. When all are hidden, or there are none, the
        // array still goes through the general test below.
        if (const auto *array = dynamic_cast<const TArrayAttribute *>(a)) {
            for (const auto &alias : array->AliasList()) {
                if (!alias->UserHidden)
                    return true;
            }
        }
        return (dynamic_cast<const TEditableAttribute *>(a)
                   || dynamic_cast<const TArrayElementAttribute *>(a))
            && !a->UserHidden;
    });
}

void TSensor::RenameReference(const QString &oldName, const QString &newName)
{
    for (int index = 0; index < Attributes.Count(); ++index) {
        TAttribute *attribute = Attributes.GetItem(index);
        // A reference must equal the old name exactly, case included, and is replaced whole; a
        // calculation has the name replaced within its text.
        if (dynamic_cast<TReferenceMemLocAttribute *>(attribute)
            && attribute->GetValue() == oldName)
            attribute->SetValue(newName);
        else if (auto *expression = dynamic_cast<TExpressionAttribute *>(attribute))
            expression->RenameName(oldName, newName);
    }
}

bool TSensor::IsDefaultOutputTable() const
{
    return SameText(QFileInfo(FileName).fileName(), QStringLiteral("default.plt"));
}

bool TSensor::IsOutputTable() const
{
    return SameText(QFileInfo(FileName).fileName(), QStringLiteral("table.plt"));
}

bool TSensor::IsUserCalculation() const
{
    return SameText(FileName, QStringLiteral("usrentrd.kzs"));
}

bool TSensor::IsControl() const
{
    // The first part of the long name decides: "Control\Timer" gives "Control".
    return SameText(LongName().section(QLatin1Char('\\'), 0, 0), QStringLiteral("control"));
}

bool TSensor::IsDeviceEntry() const
{
    return upperExtension(FileName) == QLatin1String("MUX");
}

QString TSensor::GetInstanceText() const
{
    return InstanceNumber > 0 ? QString::number(InstanceNumber) : QString();
}

QString TSensor::GetInstanceSuffix() const
{
    // Instance 2 gives " (2)"; 0 or less gives no suffix.
    return InstanceNumber > 0 ? QStringLiteral(" (%1)").arg(InstanceNumber) : QString();
}

void TSensor::ReleaseInputLocations()
{
    TKzInLocCollection *locations = TKzSession::Instance().InLocs;
    if (!locations)
        return;
    const auto release = [&](const QString &name) {
        // Looked up by name on each call, so a name whose location has already gone is passed
        // over.
        const int number = locations->NumberOf(name);
        if (number == 0)
            return;
        // The locations of a user calculation go at once, whatever their reference count.
        if (IsUserCalculation()) {
            locations->Delete(number);
            return;
        }
        // The sensor's own hold is given up before the count is read, so a location that others
        // still refer to stays.
        locations->Release(number);
        if (locations->RefCount(number) == 0)
            locations->Delete(number);
    };
    for (int index = 0; index < Attributes.Count(); ++index) {
        const TAttribute *attribute = Attributes.GetItem(index);
        // Names are released by kind: a calculation's results, an array's own name and each alias,
        // or a single variable or scratch location. Attributes of other kinds, such as plain
        // references, release nothing.
        if (dynamic_cast<const TExpressionAttribute *>(attribute)) {
            for (const QString &result : CalculationResultsAt(index))
                release(result);
        } else if (const auto *array = dynamic_cast<const TArrayAttribute *>(attribute)) {
            release(array->GetValue());
            for (const auto &alias : array->AliasList())
                release(alias->GetValue());
        } else if (dynamic_cast<const TVariableAttribute *>(attribute)
            || dynamic_cast<const TScratchInLocAttribute *>(attribute)) {
            release(attribute->GetValue());
        }
    }
}

void TSensor::SetExpressionLines(const QStringList &lines)
{
    QStringList results;
    // Runs backwards so that a deletion does not shift the attributes still to be visited. The
    // result names are collected before the line goes, because CalculationResultsAt reads them
    // from the attribute list.
    for (int index = Attributes.Count() - 1; index >= 0; --index) {
        if (dynamic_cast<const TExpressionAttribute *>(Attributes.GetItem(index))) {
            results += CalculationResultsAt(index);
            Attributes.Delete(index);
        }
    }
    // The new lines go in before DropUnkept searches the program, so a result that both the old
    // and the new text assign can keep its location. Only trailing blanks are cut, so indentation
    // stays; blank lines are dropped.
    for (QString line : lines) {
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        if (!line.trimmed().isEmpty())
            Attributes.Add(
                std::make_unique<TExpressionAttribute>(TExpressionAttribute::lineHandle, line));
    }
    // A check or a generation gave the result of every line a location: a line the user took
    // away must not leave one behind, declared in the program and kept in its file.
    ResultLocations::DropUnkept(results);
    // The temporaries are cleared even when no result name was dropped.
    if (TKzInLocCollection *locations = TKzSession::Instance().InLocs)
        locations->RemoveExpressionTemporaries();
}

QStringList TSensor::ExpressionLines() const
{
    QStringList lines;
    for (int index = 0; index < Attributes.Count(); ++index) {
        const TAttribute *attribute = Attributes.GetItem(index);
        if (dynamic_cast<const TExpressionAttribute *>(attribute))
            lines << attribute->GetValue();
    }
    return lines;
}

QStringList TSensor::CalculationResultsAt(int index) const
{
    if (!dynamic_cast<const TExpressionAttribute *>(Attributes.GetItem(index)))
        return {};
    int line = 0;
    for (int before = 0; before < index; ++before) {
        if (dynamic_cast<const TExpressionAttribute *>(Attributes.GetItem(before)))
            ++line;
    }
    for (const auto &joined : TExpressionAttribute::JoinLines(ExpressionLines())) {
        if (joined.first == line)
            return TExpressionAttribute::ResultNamesOf(joined.expression);
    }
    return {};
}

TSensor *TSensor::AddRepetition()
{
    TKeyWords &keyWords = TKzSession::Instance().KeyWords;
    // The flag is up while AddSensor runs and is lowered below whether or not a copy came back. An
    // early return added in between would leave it set.
    keyWords.Duplicating = true;
    TSensor *copy = Device ? Kzscript::AddSensor(*Device, FileName) : nullptr;
    if (copy) {
        if (TProgram *program = TKzSession::Instance().CurrentProgram)
            program->Modified = true;
        // The copy is tied to this sensor by ID and stands for a single repetition. With Reps at
        // 1, an automatic output on it would store one result, not the whole group's.
        copy->ParentSensorID = SensorID;
        copy->CanEdit = CanEdit;
        copy->Duplicate = true;
        copy->Reps = 1;
    }
    keyWords.Duplicating = false;
    return copy;
}

void TSensor::RefreshOutputs(bool groupRenamed)
{
    for (const auto &output : Outputs) {
        const TAttribute *parent = output->ParentAttribute();
        if (!parent)
            continue;
        // Cut to the same 255 characters as in the output's constructor, so that a long name does
        // not look changed.
        const QString name = storedName(*output, *parent).left(255);
        // An output that stores a whole block may carry the block's name, which stays the same
        // when only its elements are renamed. The groupRenamed flag makes its labels anew in that
        // case.
        if (output->Measurement != name || (groupRenamed && output->StoredReps() > 1)) {
            output->Measurement = name;
            output->BuildFinalStorageLabels();
        }
    }
}

void TSensor::LoadFromXml(const QDomElement &element)
{
    // The attributes have to be in place first, because each output looks for its parent attribute
    // among them.
    TMeasurementBase::LoadFromXml(element);
    const QDomElement outputs = element.firstChildElement(QStringLiteral("outputs"));
    // Without an "outputs" element the first child is null and the loop does not run. Outputs read
    // here are added after those already held.
    for (QDomElement item = outputs.firstChildElement(); !item.isNull();
         item = item.nextSiblingElement()) {
        auto output = std::make_unique<TOutput>();
        // Must come before LoadFromXml, which searches this sensor for the handle and would
        // otherwise end with no parent attribute.
        output->SetParentSensor(this);
        output->LoadFromXml(item);
        Outputs.push_back(std::move(output));
    }
}

QDomElement TSensor::SaveSensorXml(QDomElement &parent) const
{
    QDomElement element = TProgramSaver::AddChild(parent, QStringLiteral("sensor"));
    SaveToXml(element);
    // Written even when there are no outputs. LoadFromXml looks for this element by the same name,
    // so the two must change together.
    QDomElement outputs = TProgramSaver::AddChild(element, QStringLiteral("outputs"));
    for (const auto &output : Outputs)
        output->SaveOutputXml(outputs);
    return element;
}
