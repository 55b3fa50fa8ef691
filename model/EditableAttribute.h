#pragma once
// Attributes the user may edit in the sensor editor: texts, numbers, choices and the results
// that name an input location.
#include "model/Attribute.h"

class TEditableAttribute : public TAttribute
{
public:
    const TPropertyTable &Properties() const override;

    quint16 InLocAddr = 0;
    bool UserEdited = false;

protected:
    TEditableAttribute() = default;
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

protected:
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

    int DigitCount = 4;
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
};

class TFloatAttribute : public TRealValue<TEditableAttribute>
{
public:
    TFloatAttribute() = default;
    TFloatAttribute(const QString &handle, const QString &caption, double value, int helpContext);
    const char *ClassName() const override { return "TFloatAttribute"; }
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

private:
    int m_charCount = 0;
};

class TBooleanAttribute : public TEditableAttribute
{
public:
    TBooleanAttribute() = default;
    TBooleanAttribute(const QString &handle, const QString &caption, bool value, int helpContext);
    const char *ClassName() const override { return "TBooleanAttribute"; }
    // "True" or "False"; a text that reads as neither raises EConvertError.
    void SetValue(const QString &value) override;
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
};

class TComboAttribute : public TOptionAttribute
{
public:
    using TOptionAttribute::TOptionAttribute;
    const char *ClassName() const override { return "TComboAttribute"; }
};

class TRadioAttribute : public TOptionAttribute
{
public:
    using TOptionAttribute::TOptionAttribute;
    const char *ClassName() const override { return "TRadioAttribute"; }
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
};
