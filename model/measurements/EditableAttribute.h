#pragma once
// Attributes the user may edit in the sensor editor: texts, numbers, choices and the results
// that name an input location.
#include "model/measurements/Attribute.h"
#include "model/measurements/EditControls.h"

#include <vector>

class TEditableAttribute : public TAttribute
{
public:
    const TPropertyTable &Properties() const override;

    quint16 InLocAddr = 0;
    bool UserEdited = false;

    // The sensor editor's row of controls (EditControls.h). The events pass the attribute: the
    // user changed a value, changed the unit, pressed "Edit...".
    using TAttributeEvent = std::function<void(TEditableAttribute *)>;
    TAttributeEvent OnValueChange;
    TAttributeEvent OnUnitsChange;
    TAttributeEvent OnEditClick;

    virtual void CreateControls(TEditorHost &parent);
    virtual void AddEditButton(TEditorHost &parent);
    virtual void DestroyControls();
    virtual void PlaceControls(int &top);
    virtual void GetControlBounds(TControlBounds &bounds) const;
    virtual void ShiftControls(int distance);
    // Takes what the user edited into the attribute; text that does not fit is not taken.
    virtual void StoreFromControls() { }
    // A property as the controls show it; empty for names the class does not show.
    virtual QString ReadControl(const QString &name);
    // Shows the value in the value control unless the user changed it; fires nothing.
    virtual void WriteControl(const QString &name, const QString &value);
    // False with a message, cut to the length, and the failing control focused.
    virtual bool Validate(QString &message, int maximumLength);
    virtual bool GetUserEdited() const { return UserEdited; }

    bool HasControls() const { return m_controls != nullptr; }

    // Text checks of the editor's fields: numbers read with "." whatever the locale; a lone sign
    // or point, inner blanks and letters are not numbers.
    static bool IsIntegerText(const QString &text);
    static bool IsRealText(const QString &text);
    // "," "&" "@" in a typed unit would read as separators or marks.
    static bool HasUnitMarks(const QString &unit);
    static const QString unitMarksMessage;
    // A text that does not read as a boolean is false.
    static bool ReadsAsTrue(const QString &text);
    // A result takes the name; unless it is an alias, the location of its old name takes it
    // too, made unique so that it cannot take another result's location name.
    void RenameResult(const QString &name);
    // The entry field kind of the value: 9 name, 7 integer, 6 real, 11 any other text.
    int FieldKind() const;
    // A result's name as the editor's row shows it, before it is stored.
    struct TTypedName
    {
        TEditableAttribute *attribute;
        QString name;
    };
    // The names the rows of the attribute would store, each with the result it names; nothing
    // without rows.
    virtual void AddTypedNames(std::vector<TTypedName> &names);

    QString GetProperty(const QString &name) override;
    void SetEnabled(bool enabled) override;
    void SetValue(const QString &value) override;

protected:
    TEditableAttribute() = default;

    std::optional<QString> ShownProperty(const QString &name) override;
    // What a hidden attribute's label shows before " (hidden)".
    virtual QString HiddenText() const { return Caption; }
    // The first step of every CreateControls: a new list on the parent whose controls call
    // ControlChanged.
    void CreateControlList(TEditorHost &parent);
    // A hidden attribute shows only a label; true when it is hidden.
    bool CreateHiddenLabel();
    void ControlChanged();
    void UnitsChanged();
    void EditButtonClick();
    // The message cut to the length and the control focused; false.
    static bool Fail(
        TEditControl *control, QString &message, int maximumLength, const QString &text);
    // A value field's check: empty fails with "A value is required", text that accepts refuses
    // with the refusal.
    bool ValidateNumber(QString &message, int maximumLength,
        const std::function<bool(const QString &)> &accepts, const QString &refusal);

    // The row of a result name: caption, name field and unit control, used by variables and
    // repeated-block arrays alike.
    void CreateNameRow();
    QString ReadNameRow(const QString &name);
    void StoreNameRow();
    bool ValidateNameRow(QString &message, int maximumLength);
    QString NameRowHiddenText() const;
    // The unit control's text: the unit list's, else the free unit field's, else empty.
    QString UnitEditText() const;

    std::unique_ptr<TEditControlList> m_controls;
    // The caption label, or the check box or radio group where there is no separate label.
    TEditControl *m_mainControl = nullptr;
    // The control that holds the value: entry field, drop-down list, check box, radio group.
    TEditControl *m_valueControl = nullptr;
    TEditControl *m_unitLabel = nullptr;
    TEditControl *m_unitCombo = nullptr;
    TEditControl *m_freeUnitField = nullptr;
    TEditControl *m_editButton = nullptr;

    // The number of the input location named Value, kept in InLocAddr.
    QString InLocNumberText();
    // A user sensor file's stored properties, except the location number: that one belongs to
    // the program the file was saved from.
    void ReadSavedProperties(const QDomElement &element);
};

class TTextAttribute : public TEditableAttribute
{
public:
    TTextAttribute() = default;
    TTextAttribute(const QString &handle, const QString &text, int alignment, bool bold);
    const char *ClassName() const override { return "TTextAttribute"; }
    const TPropertyTable &Properties() const override;

    bool bold = false;
    int alignment = 0;

    void CreateControls(TEditorHost &parent) override;
    QString ReadControl(const QString &name) override;
};

class TVariableAttribute : public TEditableAttribute
{
public:
    TVariableAttribute() = default;
    // Takes the input location of the name, made unique (and a repetition's name while
    // repetitions are added).
    TVariableAttribute(const QString &handle, const QString &caption, const QString &inLocName,
        const QString &units, const QString &validOutputs, int helpContext);
    const char *ClassName() const override { return "TVariableAttribute"; }

    QString GetProperty(const QString &name) override;
    // A stored name that differs renames the location, made unique.
    void LoadSavedValue(const QDomElement &element) override;

    void CreateControls(TEditorHost &parent) override;
    void StoreFromControls() override { StoreNameRow(); }
    QString ReadControl(const QString &name) override { return ReadNameRow(name); }
    bool Validate(QString &message, int maximumLength) override;
    QString GetEditText() const { return UnitEditText(); }

protected:
    QString HiddenText() const override { return NameRowHiddenText(); }

    struct TNoLocation
    {
    };
    TVariableAttribute(TNoLocation, const QString &handle, const QString &caption,
        const QString &name, const QString &units, const QString &validOutputs, int helpContext);
    // The stored properties; true when the name changed.
    bool ReadSavedName(const QDomElement &element);
};

class TIntegerAttribute : public TIntegerValue<TEditableAttribute>
{
public:
    TIntegerAttribute() = default;
    TIntegerAttribute(const QString &handle, const QString &caption, int value,
        const QString &format, int helpContext);
    const char *ClassName() const override { return "TIntegerAttribute"; }
    const TPropertyTable &Properties() const override;

    // "PRM_2" in any case asks for two digits, any other format for four.
    static int DigitCountOf(const QString &format);

    int DigitCount = 4;

    void CreateControls(TEditorHost &parent) override;
    void StoreFromControls() override;
    bool Validate(QString &message, int maximumLength) override;

protected:
    QString HiddenText() const override;
};

class TIntegerAttributeMinMax : public TIntegerAttribute
{
public:
    TIntegerAttributeMinMax() = default;
    TIntegerAttributeMinMax(const QString &handle, const QString &caption, int value,
        const QString &format, int minimum, int maximum, int helpContext);
    const char *ClassName() const override { return "TIntegerAttributeMinMax"; }
    const TPropertyTable &Properties() const override;

    int Minimum = 0;
    int Maximum = 0;

    bool Validate(QString &message, int maximumLength) override;
};

class TFloatAttribute : public TRealValue<TEditableAttribute>
{
public:
    TFloatAttribute() = default;
    TFloatAttribute(const QString &handle, const QString &caption, double value, int helpContext);
    const char *ClassName() const override { return "TFloatAttribute"; }

    void CreateControls(TEditorHost &parent) override;
    void StoreFromControls() override;
    bool Validate(QString &message, int maximumLength) override;

protected:
    QString HiddenText() const override;
};

class TFloatAttributeMinMax : public TFloatAttribute
{
public:
    TFloatAttributeMinMax() = default;
    TFloatAttributeMinMax(const QString &handle, const QString &caption, double value,
        double minimum, double maximum, int helpContext);
    const char *ClassName() const override { return "TFloatAttributeMinMax"; }
    const TPropertyTable &Properties() const override;

    double Minimum = 0;
    double Maximum = 0;

    bool Validate(QString &message, int maximumLength) override;
};

class TStringAttribute : public TEditableAttribute
{
public:
    TStringAttribute() = default;
    TStringAttribute(const QString &handle, const QString &caption, const QString &value,
        int charCount, int helpContext);
    const char *ClassName() const override { return "TStringAttribute"; }
    const TPropertyTable &Properties() const override;

    int CharCount() const { return m_charCount; }
    // Kept within 0 to 255.
    void SetCharCount(int count);

    void CreateControls(TEditorHost &parent) override;
    void StoreFromControls() override;

protected:
    QString HiddenText() const override;

private:
    int m_charCount = 0;
};

class TBooleanAttribute : public TEditableAttribute
{
public:
    TBooleanAttribute() = default;
    TBooleanAttribute(const QString &handle, const QString &caption, bool value, int helpContext);
    const char *ClassName() const override { return "TBooleanAttribute"; }
    // "True" or "False"; a text that reads as neither raises EConvertError. The check box is
    // left alone.
    void SetValue(const QString &value) override;

    void CreateControls(TEditorHost &parent) override;
    void StoreFromControls() override;
    QString ReadControl(const QString &name) override;
    void WriteControl(const QString &name, const QString &value) override;

protected:
    QString HiddenText() const override;
};

class TOptionAttribute : public TEditableAttribute
{
public:
    TOptionAttribute() = default;
    TOptionAttribute(
        const QString &handle, const QString &caption, const QString &options, int helpContext);
    const char *ClassName() const override { return "TOptionAttribute"; }
    const TPropertyTable &Properties() const override;

    QString Options;
    // From 1.
    int OptionsIndex = 1;

    QString GetProperty(const QString &name) override;
    int AsInteger(const QString &) override { return OptionsIndex; }
    QString GetOptionText() const;

    // Drop-down lists and radio groups read, store, write and check their choice alike.
    void StoreFromControls() override;
    QString ReadControl(const QString &name) override;
    void WriteControl(const QString &name, const QString &value) override;
    bool Validate(QString &message, int maximumLength) override;
};

class TComboAttribute : public TOptionAttribute
{
public:
    using TOptionAttribute::TOptionAttribute;
    const char *ClassName() const override { return "TComboAttribute"; }
    void CreateControls(TEditorHost &parent) override;

protected:
    QString HiddenText() const override;
    // The caption label and the list, before the row's edit button.
    void CreateOptionRow();
};

class TRadioAttribute : public TOptionAttribute
{
public:
    using TOptionAttribute::TOptionAttribute;
    const char *ClassName() const override { return "TRadioAttribute"; }
    void CreateControls(TEditorHost &parent) override;

protected:
    QString HiddenText() const override;
};

// Names another sensor's result.
class TReferenceMemLocAttribute : public TComboAttribute
{
public:
    TReferenceMemLocAttribute() = default;
    TReferenceMemLocAttribute(
        const QString &handle, const QString &caption, const QString &inLocName, int helpContext);
    const char *ClassName() const override { return "TReferenceMemLocAttribute"; }
    QString GetProperty(const QString &name) override;

    void CreateControls(TEditorHost &parent) override;
    bool Validate(QString &message, int maximumLength) override;
    // Fills the list with the results the program offers, selecting Value.
    void FillCombo(TEditControlList &list, TEditControl *combo);
    void RefreshCombo();
};
