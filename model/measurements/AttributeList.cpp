/*
 * Keeps a sensor's attributes in order and owns them; callers work with plain pointers that stay
 * good until the attribute is deleted or the list cleared. Handles are the key: DefineConnection
 * looks one up through FindByHandle and either updates what it finds or appends a new attribute.
 * Loading turns each XML element into an object through CreateByClassName, appends it and lets it
 * read its own properties, the reverse of saving.
 */
#include "model/measurements/AttributeList.h"

#include "model/Kzmisc.h"
#include "model/measurements/ArrayAttribute.h"

#include <functional>

TAttribute *TAttributeList::GetItem(int index) const
{
    return index >= 0 && index < Count() ? m_items[size_t(index)].get() : nullptr;
}

TAttribute *TAttributeList::Add(std::unique_ptr<TAttribute> attribute)
{
    // Growing the vector moves only the owning pointers, so attribute pointers handed out earlier
    // stay valid.
    m_items.push_back(std::move(attribute));
    return m_items.back().get();
}

TAttribute *TAttributeList::Insert(int index, std::unique_ptr<TAttribute> attribute)
{
    const auto at = index >= 0 && index < Count() ? m_items.begin() + index : m_items.end();
    return m_items.insert(at, std::move(attribute))->get();
}

void TAttributeList::Delete(int index)
{
    if (index >= 0 && index < Count())
        m_items.erase(m_items.begin() + index);
}

// Compares identity, not handle or content; -1 when the attribute is not in this list.
int TAttributeList::IndexOf(const TAttribute *attribute) const
{
    for (int index = 0; index < Count(); ++index) {
        if (m_items[size_t(index)].get() == attribute)
            return index;
    }
    return -1;
}

TAttribute *TAttributeList::FindByHandle(const QString &handle) const
{
    // This comparison is exact in case, while the search below ignores case.
    if (handle == TDocumentationAttribute::documentationHandle)
        return nullptr;
    for (const auto &attribute : m_items) {
        if (attribute->Handle.compare(handle, Qt::CaseInsensitive) == 0)
            return attribute.get();
        // The array's own handle is tried first, then its aliases, before the next attribute, so
        // with duplicate handles the earliest place wins.
        if (const auto *array = dynamic_cast<const TArrayAttribute *>(attribute.get())) {
            if (TAliasAttribute *alias = array->FindAliasByHandle(handle))
                return alias;
        }
    }
    return nullptr;
}

int TAttributeList::DefineConnection(const QString &handle, const QString &caption,
    const QString &value, const QString &units, quint8 typeTag, const QString &validOutputs,
    int helpContext)
{
    // The refusal comes before any change, so a result of 8 leaves the list as it was.
    if (!Kzmisc::IsValidHandle(handle) && typeTag != 9)
        return 8;
    QString unitChoices = units;
    // Works on a copy, because TakeMarkedChoice takes the text by reference and the caller's units
    // are constant. Its result is the choice that was marked.
    const int unitsIndex = AttributeTexts::TakeMarkedChoice(unitChoices);
    // The match may be an alias inside an array. An update keeps the attribute's class, handle and
    // type tag; the typeTag passed in counts only for a new one.
    if (TAttribute *attribute = FindByHandle(handle)) {
        attribute->SetValue(value.trimmed());
        attribute->Caption = caption.left(255);
        attribute->SetUnits(unitChoices);
        // Set after the units, so that the index refers to the new choices.
        attribute->SetUnitsIndex(unitsIndex);
        attribute->ValidOutPuts = validOutputs.toUpper().left(255);
        attribute->HelpContext = helpContext;
        return 0;
    }
    TAttribute *made = Add(std::make_unique<TAttribute>(
        handle, caption, value, unitChoices, typeTag, validOutputs, helpContext));
    made->SetUnitsIndex(unitsIndex);
    return 0;
}

void TAttributeList::SaveToXml(QDomElement &attributes) const
{
    for (const auto &attribute : m_items)
        attribute->SaveToXml(attributes);
}

// Appends to what the list already holds; a caller that wants only the stored attributes clears it
// first.
void TAttributeList::LoadFromXml(const QDomElement &attributes)
{
    for (QDomElement element = attributes.firstChildElement(); !element.isNull();
         element = element.nextSiblingElement()) {
        if (auto attribute = CreateByClassName(element.tagName()))
            Add(std::move(attribute))->LoadFromXml(element);
    }
}

namespace {

// Gives every class a creator of one signature, so the table below can hold plain function
// pointers.
template<class T> std::unique_ptr<TAttribute> make()
{
    return std::make_unique<T>();
}

} // namespace

std::unique_ptr<TAttribute> TAttributeList::CreateByClassName(const QString &className)
{
    using Creator = std::unique_ptr<TAttribute> (*)();
    // A class missing here is skipped on loading, even if its element was saved, so a new
    // attribute class needs its entry.
    static const std::pair<const char *, Creator> classes[] = {
        {"TImmutableIntegerAttribute", make<TImmutableIntegerAttribute>},
        {"TImmutableFloatAttribute", make<TImmutableFloatAttribute>},
        {"TImmutableStringAttribute", make<TImmutableStringAttribute>},
        {"TVariableAttribute", make<TVariableAttribute>},
        {"TIntegerAttribute", make<TIntegerAttribute>},
        {"TIntegerAttributeMinMax", make<TIntegerAttributeMinMax>},
        {"TFloatAttribute", make<TFloatAttribute>},
        {"TFloatAttributeMinMax", make<TFloatAttributeMinMax>},
        {"TArrayAttribute", make<TArrayAttribute>},
        {"TRepBlockArrayAttribute", make<TRepBlockArrayAttribute>},
        {"TArrayElementAttribute", make<TArrayElementAttribute>},
        {"TStringAttribute", make<TStringAttribute>},
        {"TScratchInLocAttribute", make<TScratchInLocAttribute>},
        {"TBooleanAttribute", make<TBooleanAttribute>},
        {"TComboAttribute", make<TComboAttribute>},
        {"TRadioAttribute", make<TRadioAttribute>},
        {"TReferenceMemLocAttribute", make<TReferenceMemLocAttribute>},
        {"TDocumentationAttribute", make<TDocumentationAttribute>},
        {"TExpressionAttribute", make<TExpressionAttribute>},
        {"TTextAttribute", make<TTextAttribute>},
        {"TFlagAttribute", make<TFlagAttribute>},
        {"TStar4Attribute", make<TStar4Attribute>},
        {"TRefCountAttribute", make<TRefCountAttribute>},
        {"TAttribute", make<TAttribute>},
    };
    for (const auto &[name, create] : classes) {
        // Whole names are compared, so "TIntegerAttributeMinMax" cannot match "TIntegerAttribute"
        // and the order of the table does not matter.
        if (className.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return create();
    }
    return nullptr;
}
