#pragma once
// Results that stand for a run of input locations: the array with its alias names, the array
// of a repeated block, and the elements that point into an array.
#include "model/measurements/EditableAttribute.h"

#include <memory>
#include <vector>

class TArrayAttribute;
class TArrayElementAttribute;

// The name of one element of an array; it takes no input location of its own.
class TAliasAttribute : public TVariableAttribute
{
public:
    TAliasAttribute() = default;
    TAliasAttribute(TArrayAttribute *parent, const QString &handle, int arrayIndex,
        const QString &caption, const QString &aliasName, const QString &units,
        const QString &validOutputs, int helpContext);
    const char *ClassName() const override { return "TAliasAttribute"; }
    const TPropertyTable &Properties() const override;

    int ArrayIndex = 0;
    TArrayAttribute *Parent = nullptr;

    QString GetProperty(const QString &name) override;
    // A changed name is made unique; no location is renamed.
    void LoadSavedValue(const QDomElement &element) override;

    static QString DefaultName(const QString &name, int index);
};

class TArrayAttribute : public TEditableAttribute
{
public:
    TArrayAttribute() = default;
    // A non-empty name takes its input location, made unique, with the dimension as its
    // repetition count.
    TArrayAttribute(const QString &handle, const QString &caption, const QString &inLocName,
        const QString &units, const QString &validOutputs, int dimension, int helpContext);
    ~TArrayAttribute() override;
    const char *ClassName() const override { return "TArrayAttribute"; }
    const TPropertyTable &Properties() const override;

    int Dimension() const { return m_dimension; }
    // The location's repetition count follows.
    void SetDimension(int dimension);
    const std::vector<std::unique_ptr<TAliasAttribute>> &AliasList() const { return m_aliases; }
    TAliasAttribute *AddAlias(std::unique_ptr<TAliasAttribute> alias);

    QString GetProperty(const QString &name) override;
    QString DisplayValue() const override;
    void AddValueTo(QStringList &list) const override;
    void LoadFromXml(const QDomElement &element) override;
    QDomElement SaveToXml(QDomElement &parent) const override;
    void LoadSavedValue(const QDomElement &element) override;

    // The array shows no controls of its own: each alias shows its row.
    void CreateControls(TEditorHost &parent) override;
    void DestroyControls() override;
    void PlaceControls(int &top) override;
    void GetControlBounds(TControlBounds &bounds) const override;
    void ShiftControls(int distance) override;
    void StoreFromControls() override;
    QString ReadControl(const QString &name) override;
    bool Validate(QString &message, int maximumLength) override;
    void AddTypedNames(std::vector<TTypedName> &names) override;

    TAliasAttribute *AliasAt(int index) const;
    // The alias's position in the list (0 when there is none) and its name (empty).
    int FindAlias(int index, QString &name) const;
    TAliasAttribute *FindAliasByHandle(const QString &handle) const;

private:
    friend class TArrayElementAttribute;

    // The element or alias text of an index.
    QString IndexText(int index) const;

    int m_dimension = 0;
    std::vector<std::unique_ptr<TAliasAttribute>> m_aliases;
    // Elements that point here forget the array when it goes.
    std::vector<TArrayElementAttribute *> m_elements;
};

// Edited like a variable: one name row of its own instead of its aliases' rows.
class TRepBlockArrayAttribute : public TArrayAttribute
{
public:
    using TArrayAttribute::TArrayAttribute;
    const char *ClassName() const override { return "TRepBlockArrayAttribute"; }

    void CreateControls(TEditorHost &parent) override;
    void DestroyControls() override { TEditableAttribute::DestroyControls(); }
    void PlaceControls(int &top) override { TEditableAttribute::PlaceControls(top); }
    void GetControlBounds(TControlBounds &bounds) const override;
    void ShiftControls(int distance) override { TEditableAttribute::ShiftControls(distance); }
    void StoreFromControls() override { StoreNameRow(); }
    QString ReadControl(const QString &name) override { return ReadNameRow(name); }
    bool Validate(QString &message, int maximumLength) override
    {
        return ValidateNameRow(message, maximumLength);
    }
    void AddTypedNames(std::vector<TTypedName> &names) override
    {
        TEditableAttribute::AddTypedNames(names);
    }
    QString GetEditText() const { return UnitEditText(); }

protected:
    QString HiddenText() const override { return NameRowHiddenText(); }
};

class TArrayElementAttribute : public TAttribute
{
public:
    TArrayElementAttribute() = default;
    TArrayElementAttribute(TArrayAttribute *array, int index);
    ~TArrayElementAttribute() override;
    const char *ClassName() const override { return "TArrayElementAttribute"; }
    const TPropertyTable &Properties() const override;

    int Index = 0;
    TArrayAttribute *BaseArray() const { return m_baseArray; }
    // Takes the array's units and valid outputs; the handle becomes the array's with the index.
    void SetBaseArray(TArrayAttribute *array);
    // The array's handle within an element's handle.
    static QString BaseHandle(const QString &handle);

    QString GetProperty(const QString &name) override;
    QString DisplayValue() const override;
    bool GetEnabled() const override;
    bool GetSilent() const override;
    QString GetValue() const override;

private:
    friend class TArrayAttribute;
    TArrayAttribute *m_baseArray = nullptr;
};

// The results a sensor offers to outputs and references.
bool IsResult(const TAttribute *attribute);
