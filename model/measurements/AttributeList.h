#pragma once
// The attributes of one sensor or output, which the list owns, and their "attributes" element
// in the program file.
#include "model/measurements/Attribute.h"

#include <memory>
#include <vector>

class TAttributeList
{
public:
    int Count() const { return int(m_items.size()); }
    // Nothing beyond the end.
    TAttribute *GetItem(int index) const;
    TAttribute *Add(std::unique_ptr<TAttribute> attribute);
    // At the 0-based position, or at the end for a position outside the list.
    TAttribute *Insert(int index, std::unique_ptr<TAttribute> attribute);
    void Delete(int index);
    void Clear() { m_items.clear(); }
    int IndexOf(const TAttribute *attribute) const;

    // Without regard to case; an array's aliases are searched right after the array. The
    // documentation handle finds nothing.
    TAttribute *FindByHandle(const QString &handle) const;
    // Records or updates a connection of the running sensor: 0, or 8 for a handle that is not
    // valid (type tag 9 takes any handle).
    int DefineConnection(const QString &handle, const QString &caption, const QString &value,
        const QString &units, quint8 typeTag, const QString &validOutputs, int helpContext);

    // One element per attribute, named by its class.
    void SaveToXml(QDomElement &attributes) const;
    // Each child element's name picks the class without regard to case; an element that names
    // no attribute class is skipped. Properties are read as stored: no input location is taken.
    void LoadFromXml(const QDomElement &attributes);
    // An attribute of that class name with every value initial; none for an unknown name.
    static std::unique_ptr<TAttribute> CreateByClassName(const QString &className);

private:
    std::vector<std::unique_ptr<TAttribute>> m_items;
};
