/*
 * Models array attributes of a measurement, the single elements taken from them and the aliases
 * that rename an index. An array ties its name to an entry in the session's input location list
 * through InLocAddr, and works without one when no list is open. It owns its aliases, while arrays
 * and elements hold plain pointers to each other that both destructors clear. Names pass through
 * UniqueName before they are taken, except during an import of an older program. Shown texts
 * prefer the alias of an index and fall back to the array's name with the index in brackets.
 */
#include "model/measurements/ArrayAttribute.h"

#include "model/devices/KzInLocCollection.h"
#include "model/program/ProgramSaver.h"
#include "model/scriptapi/KzSession.h"

#include <algorithm>

using Properties::Accessor;
using Properties::Member;

// Parent is a plain pointer back to the owner; AddAlias sets it again when the array takes the
// alias over.
TAliasAttribute::TAliasAttribute(TArrayAttribute *parent, const QString &handle, int arrayIndex,
    const QString &caption, const QString &aliasName, const QString &units,
    const QString &validOutputs, int helpContext)
    : TVariableAttribute(
        TNoLocation {}, handle, caption, aliasName, units, validOutputs, helpContext)
    , ArrayIndex(arrayIndex)
    , Parent(parent)
{
    // Without a location list the name stays as given, even if it is used elsewhere.
    if (const TKzInLocCollection *locations = TKzSession::Instance().InLocs)
        SetText(Value, locations->UniqueName(2, Value));
}

const TPropertyTable &TAliasAttribute::Properties() const
{
    // Built on the first call and shared by all objects; the inherited entries are extended with
    // the array index.
    static const TPropertyTable table = TVariableAttribute::Properties()
        + TPropertyTable {Member("ArrayIndex", &TAliasAttribute::ArrayIndex)};
    return table;
}

// ShownProperty has the first say. An alias answers both the value names and INLOCNAME with its
// own name, where an array tells them apart.
QString TAliasAttribute::GetProperty(const QString &name)
{
    if (auto shown = ShownProperty(name))
        return *shown;
    if (AttributeTexts::IsValueName(name) || name == QLatin1String("INLOCNAME"))
        return Value;
    return TVariableAttribute::GetProperty(name);
}

// An element without a saved name leaves the alias unchanged.
void TAliasAttribute::LoadSavedValue(const QDomElement &element)
{
    if (!ReadSavedName(element))
        return;
    const TKzInLocCollection *locations = TKzSession::Instance().InLocs;
    if (!locations)
        return;
    // Cleared first, so that the stored name is not found taken by this alias itself.
    const QString stored = Value;
    SetValue(QString());
    SetValue(locations->UniqueName(2, stored));
}

// For example, Temp and 3 give Temp_3_Alias.
QString TAliasAttribute::DefaultName(const QString &name, int index)
{
    return name + QLatin1Char('_') + QString::number(index) + QLatin1String("_Alias");
}

TArrayAttribute::TArrayAttribute(const QString &handle, const QString &caption,
    const QString &inLocName, const QString &units, const QString &validOutputs, int dimension,
    int helpContext)
{
    SetText(Handle, handle);
    SetText(Caption, caption);
    SetText(Value, inLocName);
    SetUnits(units);
    SetText(ValidOutPuts, validOutputs);
    HelpContext = helpContext;
    TKzSession &session = TKzSession::Instance();
    if (TKzInLocCollection *locations = session.InLocs; locations && !Value.isEmpty()) {
        // An older program's locations keep their names, so the number is looked up for the name
        // as it stands. Making it unique here would cut the link to the existing location.
        if (session.ImportingOldProgram) {
            InLocAddr = quint16(locations->NumberOf(Value));
        } else {
            // The unique name must be settled before the location is requested under it.
            SetText(Value, locations->UniqueName(2, Value));
            InLocAddr = quint16(locations->RequestInLoc(Value));
        }
    }
    // Comes last, because it passes the dimension on to the location that InLocAddr names.
    SetDimension(dimension);
}

TArrayAttribute::~TArrayAttribute()
{
    // The link is cleared directly: SetBaseArray would erase from the very list this loop walks.
    // Elements that outlive the array fall back to their own Value.
    for (TArrayElementAttribute *element : m_elements)
        element->m_baseArray = nullptr;
}

const TPropertyTable &TArrayAttribute::Properties() const
{
    static const TPropertyTable table = TEditableAttribute::Properties()
        + TPropertyTable {Accessor<TArrayAttribute>(
            "Dimension", TPropertyDescriptor::Integer,
            [](const TArrayAttribute &a) { return QString::number(a.Dimension()); },
            [](TArrayAttribute &a, const QString &text) {
                // Text that is no whole number returns false and keeps the old dimension; blanks
                // around it are accepted, so " 12 " sets 12.
                bool ok = false;
                const int dimension = text.trimmed().toInt(&ok);
                if (ok)
                    a.SetDimension(dimension);
                return ok;
            })};
    return table;
}

// Keeps the location's repetitions equal to the dimension; where no location is found, only the
// attribute changes.
void TArrayAttribute::SetDimension(int dimension)
{
    m_dimension = dimension;
    if (const TKzInLocCollection *locations = TKzSession::Instance().InLocs) {
        if (TInloc *location = locations->Find(InLocAddr))
            location->SetReps(dimension);
    }
}

// Takes ownership. The returned pointer stays valid as more aliases are added, since the list
// moves only the owning pointers.
TAliasAttribute *TArrayAttribute::AddAlias(std::unique_ptr<TAliasAttribute> alias)
{
    alias->Parent = this;
    m_aliases.push_back(std::move(alias));
    return m_aliases.back().get();
}

// For an array named Temp, INLOCNAME gives Temp() and BASENAME gives Temp, while the value names
// give the location number as text.
QString TArrayAttribute::GetProperty(const QString &name)
{
    if (auto shown = ShownProperty(name))
        return *shown;
    if (AttributeTexts::IsValueName(name))
        return InLocNumberText();
    if (name == QLatin1String("INLOCNAME"))
        return Value + QLatin1String("()");
    if (name == QLatin1String("BASENAME"))
        return Value;
    return TEditableAttribute::GetProperty(name);
}

// Index 3 of Temp gives Temp(3), unless an alias holds that index.
QString TArrayAttribute::IndexText(int index) const
{
    if (const TAliasAttribute *alias = AliasAt(index))
        return alias->DisplayValue();
    return Value + QLatin1Char('(') + QString::number(index) + QLatin1Char(')');
}

QString TArrayAttribute::DisplayValue() const
{
    // Indexes start at 1, so the first element stands for the whole array.
    return IndexText(1);
}

// Appends one text per index and keeps what the list already holds. Temp with dimension 3 and an
// alias shown as Top on index 2 adds Temp(1), Top, Temp(3).
void TArrayAttribute::AddValueTo(QStringList &list) const
{
    for (int index = 1; index <= m_dimension; ++index)
        list.append(IndexText(index));
}

void TArrayAttribute::LoadFromXml(const QDomElement &element)
{
    TEditableAttribute::LoadFromXml(element);
    const QDomElement aliases = element.firstChildElement(QStringLiteral("aliaslist"));
    // Each alias joins the array before it loads, so its Parent is already set. Without an
    // aliaslist the loop does not run.
    for (QDomElement item = aliases.firstChildElement(); !item.isNull();
         item = item.nextSiblingElement())
        AddAlias(std::make_unique<TAliasAttribute>())->LoadFromXml(item);
}

QDomElement TArrayAttribute::SaveToXml(QDomElement &parent) const
{
    QDomElement element = TEditableAttribute::SaveToXml(parent);
    // Written even when there are no aliases, leaving an empty aliaslist.
    QDomElement aliases = TProgramSaver::AddChild(element, QStringLiteral("aliaslist"));
    for (const auto &alias : m_aliases)
        alias->SaveToXml(aliases);
    return element;
}

// Applies saved values to an array that already has its aliases: entries are matched by handle,
// and those without a match are skipped rather than added.
void TArrayAttribute::LoadSavedValue(const QDomElement &element)
{
    // Kept before reading, to tell below whether the name changed.
    const QString oldName = Value;
    ReadSavedProperties(element);
    const QDomElement aliases = element.firstChildElement(QStringLiteral("aliaslist"));
    for (QDomElement item = aliases.firstChildElement(); !item.isNull();
         item = item.nextSiblingElement()) {
        const QString handle = item.firstChildElement(QStringLiteral("Handle")).text();
        if (TAliasAttribute *alias = FindAliasByHandle(handle))
            alias->LoadSavedValue(item);
    }
    TKzInLocCollection *locations = TKzSession::Instance().InLocs;
    // An unchanged name must not go through UniqueName, which could find it taken by this array's
    // own location.
    if (Value == oldName || !locations)
        return;
    SetValue(locations->UniqueName(2, Value));
    // The location is renamed in place, so InLocAddr stays the same.
    locations->Rename(InLocAddr, Value);
}

// Gives null for an index without an alias; if several share an index, the first added wins.
TAliasAttribute *TArrayAttribute::AliasAt(int index) const
{
    for (const auto &alias : m_aliases) {
        if (alias->ArrayIndex == index)
            return alias.get();
    }
    return nullptr;
}

// Returns a position in the alias list, not an array index. Position 0 means either the first
// alias or no match, and on no match the name comes back empty.
int TArrayAttribute::FindAlias(int index, QString &name) const
{
    for (size_t position = 0; position < m_aliases.size(); ++position) {
        if (m_aliases[position]->ArrayIndex == index) {
            name = m_aliases[position]->GetValue();
            return int(position);
        }
    }
    name.clear();
    return 0;
}

TAliasAttribute *TArrayAttribute::FindAliasByHandle(const QString &handle) const
{
    for (const auto &alias : m_aliases) {
        if (alias->Handle.compare(handle, Qt::CaseInsensitive) == 0)
            return alias.get();
    }
    return nullptr;
}

// Index is set before the array is joined, because the handle is built from it.
TArrayElementAttribute::TArrayElementAttribute(TArrayAttribute *array, int index)
    : Index(index)
{
    SetBaseArray(array);
}

TArrayElementAttribute::~TArrayElementAttribute()
{
    // Takes the element off the array's list, which would otherwise keep a pointer to a destroyed
    // object.
    SetBaseArray(nullptr);
}

const TPropertyTable &TArrayElementAttribute::Properties() const
{
    static const TPropertyTable table = TAttribute::Properties()
        + TPropertyTable {Member("Index", &TArrayElementAttribute::Index)};
    return table;
}

// Leaves the old array, if there is one, before joining the new, so an element is listed once even
// when the same array is passed again. Null only detaches.
void TArrayElementAttribute::SetBaseArray(TArrayAttribute *array)
{
    if (m_baseArray) {
        auto &elements = m_baseArray->m_elements;
        elements.erase(std::remove(elements.begin(), elements.end(), this), elements.end());
    }
    m_baseArray = array;
    if (!array)
        return;
    array->m_elements.push_back(this);
    // Units, valid outputs and handle are copied at this moment and do not follow later changes of
    // the array, unlike the name, which GetValue builds on each call.
    Units = array->Units;
    UnitsIndex = array->UnitsIndex;
    ValidOutPuts = array->ValidOutPuts;
    // Handle TC with index 2 becomes TC(2).
    SetText(Handle, array->Handle + QLatin1Char('(') + QString::number(Index) + QLatin1Char(')'));
}

// Undoes the handle built in SetBaseArray: TC(2) gives TC, and a handle without a bracket comes
// back whole.
QString TArrayElementAttribute::BaseHandle(const QString &handle)
{
    return handle.section(QLatin1Char('('), 0, 0);
}

QString TArrayElementAttribute::GetProperty(const QString &name)
{
    // Gives the indexed name even when an alias exists; only DisplayValue looks for aliases.
    return name == QLatin1String("INLOCNAME") ? GetValue() : TAttribute::GetProperty(name);
}

QString TArrayElementAttribute::DisplayValue() const
{
    if (const TAliasAttribute *alias = m_baseArray ? m_baseArray->AliasAt(Index) : nullptr)
        return alias->GetValue();
    return GetValue();
}

// An element counts as enabled only if its array is too, so switching off the array covers its
// elements without touching their own flags.
bool TArrayElementAttribute::GetEnabled() const
{
    return Enabled && (!m_baseArray || m_baseArray->GetEnabled());
}

// The reverse of GetEnabled: silence on either side is enough.
bool TArrayElementAttribute::GetSilent() const
{
    return Silent || (m_baseArray && m_baseArray->GetSilent());
}

QString TArrayElementAttribute::GetValue() const
{
    if (!m_baseArray)
        return Value;
    return m_baseArray->GetValue() + QLatin1Char('(') + QString::number(Index) + QLatin1Char(')');
}

// A null attribute gives false, as dynamic_cast passes null through. Derived classes match as
// well, so an alias counts as a variable attribute.
bool IsResult(const TAttribute *attribute)
{
    return dynamic_cast<const TVariableAttribute *>(attribute)
        || dynamic_cast<const TArrayAttribute *>(attribute)
        || dynamic_cast<const TExpressionAttribute *>(attribute)
        || dynamic_cast<const TArrayElementAttribute *>(attribute);
}
