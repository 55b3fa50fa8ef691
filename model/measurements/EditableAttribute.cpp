/*
 * Keeps the state behind the sensor editor's attributes: how they are built, how they answer
 * GetProperty and which fields are stored. Each property table is the base class's table with the
 * class's own fields added, built once on first use, so reading through it covers the whole chain.
 * Result attributes are tied to the input locations of the session: building one can claim a
 * location, and loading a different saved name renames that location. References look a location
 * up by name and claim none. In GetProperty, an answer from ShownProperty goes before the stored
 * values.
 */
#include "model/measurements/EditableAttribute.h"

#include "model/Kzmisc.h"
#include "model/devices/KzInLocCollection.h"
#include "model/devices/Kzinlocs.h"
#include "model/program/ProgramSaver.h"
#include "model/scriptapi/KzSession.h"

#include <algorithm>

using Properties::Accessor;
using Properties::Member;

const TPropertyTable &TEditableAttribute::Properties() const
{
    static const TPropertyTable table = TAttribute::Properties()
        + TPropertyTable {
            Member("InLocAddr", &TEditableAttribute::InLocAddr),
            Member("UserEdited", &TEditableAttribute::UserEdited),
        };
    return table;
}

// Looks the number up from the name at each call and overwrites InLocAddr with it, so reading the
// property also refreshes the stored number.
QString TEditableAttribute::InLocNumberText()
{
    InLocAddr = quint16(AttributeTexts::InLocNumberOf(Value));
    return QString::number(InLocAddr);
}

void TEditableAttribute::ReadSavedProperties(const QDomElement &element)
{
    // Filters a copy: Properties() returns a table shared by the objects of the class, and an
    // entry removed there would be gone for all of them. InLocAddr therefore keeps the number this
    // program gave it, which LoadSavedValue needs to find the location.
    TPropertyTable properties = Properties();
    properties.removeIf([](const TPropertyDescriptor &property) {
        return qstrcmp(property.name, "InLocAddr") == 0;
    });
    TProgramSaver::ReadProperties(this, properties, element);
}

TTextAttribute::TTextAttribute(const QString &handle, const QString &text, int alignment, bool bold)
    : bold(bold)
    , alignment(alignment)
{
    SetText(Handle, handle);
    SetText(Caption, text);
}

const TPropertyTable &TTextAttribute::Properties() const
{
    static const TPropertyTable table = TEditableAttribute::Properties()
        + TPropertyTable {
            Member("bold", &TTextAttribute::bold),
            Member("alignment", &TTextAttribute::alignment),
        };
    return table;
}

// The tag argument picks this overload, which sets the texts without touching the session's
// locations. The public constructor runs it first, and a derived class can use it when no location
// is to be claimed.
TVariableAttribute::TVariableAttribute(TNoLocation, const QString &handle, const QString &caption,
    const QString &name, const QString &units, const QString &validOutputs, int helpContext)
{
    SetText(Handle, handle);
    SetText(Caption, caption);
    SetText(Value, name);
    SetUnits(units);
    SetText(ValidOutPuts, validOutputs);
    HelpContext = helpContext;
}

TVariableAttribute::TVariableAttribute(const QString &handle, const QString &caption,
    const QString &inLocName, const QString &units, const QString &validOutputs, int helpContext)
    : TVariableAttribute(
        TNoLocation {}, handle, caption, inLocName, units, validOutputs, helpContext)
{
    TKzSession &session = TKzSession::Instance();
    TKzInLocCollection *locations = session.InLocs;
    // Without a collection the name stays as given and InLocAddr stays 0.
    if (!locations)
        return;
    // During such an import the name is looked up exactly as given: it is neither made unique nor
    // requested.
    if (session.ImportingOldProgram) {
        InLocAddr = quint16(locations->NumberOf(Value));
        return;
    }
    QString name = Value;
    // The first repetition's name is formed before the uniqueness check, so that the check sees
    // the name that will really be used.
    if (session.KeyWords.Reps > 1 && session.KeyWords.RepsEnabled)
        name = Kzinlocs::RepInLocName(name, 1);
    // The name must be final before the request, because the location is requested under the text
    // held in Value.
    SetText(Value, locations->UniqueName(2, name));
    InLocAddr = quint16(locations->RequestInLoc(Value));
}

// A value name gives the location's number, not its name: for a result at location 12 the answer
// is "12", while INLOCNAME gives the text in Value.
QString TVariableAttribute::GetProperty(const QString &name)
{
    if (auto shown = ShownProperty(name))
        return *shown;
    if (AttributeTexts::IsValueName(name))
        return InLocNumberText();
    if (name == QLatin1String("INLOCNAME"))
        return Value;
    return TEditableAttribute::GetProperty(name);
}

// The comparison is case-sensitive, so a stored name that differs in case alone counts as changed.
bool TVariableAttribute::ReadSavedName(const QDomElement &element)
{
    const QString oldName = Value;
    ReadSavedProperties(element);
    return Value != oldName;
}

void TVariableAttribute::LoadSavedValue(const QDomElement &element)
{
    if (!ReadSavedName(element))
        return;
    TKzInLocCollection *locations = TKzSession::Instance().InLocs;
    if (!locations)
        return;
    const QString stored = Value;
    // Value already holds the stored name here, while the location still carries the old one.
    // Blanking it first keeps the location's own old name from counting as taken when UniqueName
    // looks for a free one.
    locations->Rename(InLocAddr, QString());
    SetValue(locations->UniqueName(2, stored));
    // Takes the name back from Value, so that the location and the attribute end with the same
    // text.
    locations->Rename(InLocAddr, Value);
}

TIntegerAttribute::TIntegerAttribute(const QString &handle, const QString &caption, int value,
    const QString &format, int helpContext)
    : DigitCount(DigitCountOf(format))
{
    SetText(Handle, handle);
    SetText(Caption, caption);
    HelpContext = helpContext;
    SetInteger(value);
}

int TIntegerAttribute::DigitCountOf(const QString &format)
{
    return format.compare(QLatin1String("PRM_2"), Qt::CaseInsensitive) == 0 ? 2 : 4;
}

const TPropertyTable &TIntegerAttribute::Properties() const
{
    static const TPropertyTable table = TEditableAttribute::Properties()
        + TPropertyTable {Member("DigitCount", &TIntegerAttribute::DigitCount)};
    return table;
}

// The starting value is stored as given; the limits are not applied to it here.
TIntegerAttributeMinMax::TIntegerAttributeMinMax(const QString &handle, const QString &caption,
    int value, const QString &format, int minimum, int maximum, int helpContext)
    : TIntegerAttribute(handle, caption, value, format, helpContext)
    , Minimum(minimum)
    , Maximum(maximum)
{
}

const TPropertyTable &TIntegerAttributeMinMax::Properties() const
{
    static const TPropertyTable table = TIntegerAttribute::Properties()
        + TPropertyTable {
            Member("Minimum", &TIntegerAttributeMinMax::Minimum),
            Member("Maximum", &TIntegerAttributeMinMax::Maximum),
        };
    return table;
}

TFloatAttribute::TFloatAttribute(
    const QString &handle, const QString &caption, double value, int helpContext)
{
    SetText(Handle, handle);
    SetText(Caption, caption);
    InitReal(value);
    HelpContext = helpContext;
}

TFloatAttributeMinMax::TFloatAttributeMinMax(const QString &handle, const QString &caption,
    double value, double minimum, double maximum, int helpContext)
    : TFloatAttribute(handle, caption, value, helpContext)
    , Minimum(minimum)
    , Maximum(maximum)
{
}

const TPropertyTable &TFloatAttributeMinMax::Properties() const
{
    static const TPropertyTable table = TFloatAttribute::Properties()
        + TPropertyTable {
            Member("Minimum", &TFloatAttributeMinMax::Minimum),
            Member("Maximum", &TFloatAttributeMinMax::Maximum),
        };
    return table;
}

TStringAttribute::TStringAttribute(const QString &handle, const QString &caption,
    const QString &value, int charCount, int helpContext)
{
    SetText(Handle, handle);
    SetText(Caption, caption);
    SetText(Value, value);
    SetCharCount(charCount);
    HelpContext = helpContext;
}

// The count is private, so it is read and written through functions instead of a plain member
// entry. Text that is no integer is refused and leaves the count as it was.
const TPropertyTable &TStringAttribute::Properties() const
{
    static const TPropertyTable table = TEditableAttribute::Properties()
        + TPropertyTable {Accessor<TStringAttribute>(
            "CharCount", TPropertyDescriptor::Integer,
            [](const TStringAttribute &a) { return QString::number(a.CharCount()); },
            [](TStringAttribute &a, const QString &text) {
                qint64 count = 0;
                if (!Properties::ReadInteger(text, count))
                    return false;
                // Clamps while the number still has 64 bits: 4294967297 becomes 255 here, whereas
                // narrowing it to int first would give 1, which SetCharCount would accept.
                a.SetCharCount(int(std::clamp<qint64>(count, 0, 255)));
                return true;
            })};
    return table;
}

void TStringAttribute::SetCharCount(int count)
{
    m_charCount = qBound(0, count, 255);
}

TBooleanAttribute::TBooleanAttribute(
    const QString &handle, const QString &caption, bool value, int helpContext)
{
    SetText(Handle, handle);
    SetText(Caption, caption);
    HelpContext = helpContext;
    // Called from a constructor, this runs the SetValue of this class even when a derived object
    // is being built.
    SetValue(QLatin1String(value ? "True" : "False"));
}

// Stores one fixed spelling whatever form the text had. The text is read before the assignment, so
// Value is unchanged if reading it throws.
void TBooleanAttribute::SetValue(const QString &value)
{
    Value = QLatin1String(AttributeTexts::ReadBoolean(value) ? "True" : "False");
}

TOptionAttribute::TOptionAttribute(
    const QString &handle, const QString &caption, const QString &options, int helpContext)
{
    SetText(Handle, handle);
    SetText(Caption, caption);
    HelpContext = helpContext;
    // The cut to 255 characters comes first, so a mark beyond it is not seen. TakeMarkedChoice
    // works on this local text, and Options takes what the text is after the call.
    QString text = options.left(255);
    OptionsIndex = AttributeTexts::TakeMarkedChoice(text);
    Options = text;
}

const TPropertyTable &TOptionAttribute::Properties() const
{
    static const TPropertyTable table = TEditableAttribute::Properties()
        + TPropertyTable {
            Member("Options", &TOptionAttribute::Options),
            Member("OptionsIndex", &TOptionAttribute::OptionsIndex),
        };
    return table;
}

QString TOptionAttribute::GetProperty(const QString &name)
{
    if (auto shown = ShownProperty(name))
        return *shown;
    // Counts from 0, while OptionsIndex and AsInteger count from 1: with the third entry chosen
    // this gives "2" and AsInteger gives 3.
    if (name == QLatin1String("OPTION_INDEX"))
        return QString::number(OptionsIndex - 1);
    if (AttributeTexts::IsValueName(name) || name == QLatin1String("OPTION"))
        return GetOptionText();
    return TEditableAttribute::GetProperty(name);
}

// An index outside the list gives an empty text instead of failing: with three options, index 2
// gives the second, and 0 or 4 gives nothing.
QString TOptionAttribute::GetOptionText() const
{
    return AttributeTexts::Words(Options).value(OptionsIndex - 1);
}

// The base gets an empty option list, and the name goes into Value unchanged. It is not made
// unique, since it has to match the result it refers to.
TReferenceMemLocAttribute::TReferenceMemLocAttribute(
    const QString &handle, const QString &caption, const QString &inLocName, int helpContext)
    : TComboAttribute(handle, caption, QString(), helpContext)
{
    SetText(Value, inLocName);
}

QString TReferenceMemLocAttribute::GetProperty(const QString &name)
{
    if (auto shown = ShownProperty(name))
        return *shown;
    // Must be answered before the base class is asked, which would return the text of the chosen
    // option for the same names.
    if (AttributeTexts::IsValueName(name))
        return InLocNumberText();
    if (name == QLatin1String("INLOCNAME"))
        return Value;
    return TComboAttribute::GetProperty(name);
}
