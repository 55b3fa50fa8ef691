#pragma once
// The typed, named parameters of a sensor or an output: wiring connections, values, results with
// their input locations, flags, documentation. Scripts find them by handle and read them by
// property name; the program file stores their published properties.
#include "messaging/core/VmrException.h"
#include "model/Kzmisc.h"
#include "model/program/Properties.h"

#include <QDomElement>

#include <optional>
#include <vector>

// A text that should have been a boolean; the script run that asked fails.
class EConvertError : public EVmrException
{
public:
    using EVmrException::EVmrException;
};

namespace AttributeTexts {

// The 1-based position of the choice marked with "&" in a comma-separated list (1 without a
// mark); every "&" is removed from the text.
int TakeMarkedChoice(QString &text);
// The comma-separated words; empty items do not count.
QStringList Words(const QString &text);
// The property names that ask for an attribute's own value: empty or "VALUE".
bool IsValueName(const QString &name);
// "True"/"False" in any case, or a number (0 is false); anything else raises EConvertError.
bool ReadBoolean(const QString &text);
// The number of the open program's input location of that name; 0 when there is none.
int InLocNumberOf(const QString &name);

} // namespace AttributeTexts

class TAttribute
{
public:
    // Every value initial.
    TAttribute() = default;
    TAttribute(const QString &handle, const QString &caption, const QString &value,
        const QString &units, quint8 typeTag, const QString &validOutputs, int helpContext);
    virtual ~TAttribute() = default;
    TAttribute(const TAttribute &) = delete;
    TAttribute &operator=(const TAttribute &) = delete;

    // The class name, which is also the element name in the program file.
    virtual const char *ClassName() const { return "TAttribute"; }
    virtual const TPropertyTable &Properties() const;

    QString Caption;
    QString Handle;
    int HelpContext = 0;
    int TypeTag = 0;
    QString ValidOutPuts;
    QString Value;
    QString Units;
    int UnitsIndex = 1;
    bool Silent = false;
    bool Enabled = true;
    bool UserHidden = false;

    virtual QString GetProperty(const QString &name);
    // Not a number reads as 0.
    virtual double AsFloat(const QString &name);
    virtual int AsInteger(const QString &name);
    // "True"/"False" in any case or a number; anything else raises EConvertError.
    bool AsBoolean(const QString &name);
    virtual QString DisplayValue() const { return GetValue(); }
    virtual void AddValueTo(QStringList &list) const { list.append(DisplayValue()); }
    virtual void SetEnabled(bool enabled) { Enabled = enabled; }
    virtual bool GetEnabled() const { return Enabled; }
    virtual bool GetSilent() const { return Silent; }
    virtual QString GetValue() const { return Value; }
    virtual void SetValue(const QString &value) { Value = value.left(255); }
    virtual void LoadFromXml(const QDomElement &element);
    // Adds an element named by the class to the parent.
    virtual QDomElement SaveToXml(QDomElement &parent) const;
    // The values a user sensor file keeps.
    virtual void LoadSavedValue(const QDomElement &element) { LoadFromXml(element); }
    QDomElement SaveValue(QDomElement &parent) const { return SaveToXml(parent); }

    // Empty allows every output, "-" none; a word's trailing "+" asks for high resolution.
    bool AllowsOutput(const QString &name) const;
    int UnitsCount() const { return AttributeTexts::Words(Units).size(); }
    bool HasUnits() const { return !Units.isEmpty(); }
    QString GetActiveUnits() const;
    void SetActiveUnits(const QString &units);
    // The choice marked with "&" becomes the chosen one.
    void SetUnits(const QString &units);
    void SetUnitsIndex(int index) { UnitsIndex = index; }

protected:
    static void SetText(QString &field, const QString &text) { field = text.left(255); }
    // While the sensor editor shows an attribute, every property is what its controls show, so
    // that scripts running meanwhile see what the user typed.
    virtual std::optional<QString> ShownProperty(const QString &) { return std::nullopt; }
};

// An attribute that keeps its value as an integer too: it answers its own value by it, and a
// text that is not an integer keeps the stored integer.
template<class Base> class TIntegerValue : public Base
{
public:
    QString GetProperty(const QString &name) override
    {
        if (auto shown = this->ShownProperty(name))
            return *shown;
        return AttributeTexts::IsValueName(name) ? QString::number(m_integer)
                                                 : Base::GetProperty(name);
    }
    int AsInteger(const QString &) override { return m_integer; }
    void SetValue(const QString &value) override
    {
        Base::SetValue(value);
        bool ok = false;
        const int read = value.trimmed().toInt(&ok);
        if (ok)
            m_integer = read;
    }
    void SetInteger(int value)
    {
        m_integer = value;
        SetValue(QString::number(value));
    }

private:
    int m_integer = 0;
};

// The same with a real, shown as the datalogger shows numbers.
template<class Base> class TRealValue : public Base
{
public:
    QString GetProperty(const QString &name) override
    {
        if (auto shown = this->ShownProperty(name))
            return *shown;
        return AttributeTexts::IsValueName(name) ? Kzmisc::FormatLoggerNumber(m_real)
                                                 : Base::GetProperty(name);
    }
    double AsFloat(const QString &) override { return m_real; }
    void SetValue(const QString &value) override
    {
        Base::SetValue(value);
        Properties::ReadReal(value, m_real);
    }
    void SetFloat(double value)
    {
        m_real = value;
        SetValue(Properties::RealText(value));
    }

protected:
    // The value and its text, as made.
    void InitReal(double value)
    {
        m_real = value;
        Base::Value = Kzmisc::FormatLoggerNumber(value);
    }

private:
    double m_real = 0;
};

class TImmutableIntegerAttribute : public TIntegerValue<TAttribute>
{
public:
    TImmutableIntegerAttribute() = default;
    TImmutableIntegerAttribute(const QString &handle, int value);
    const char *ClassName() const override { return "TImmutableIntegerAttribute"; }
};

class TFlagAttribute : public TImmutableIntegerAttribute
{
public:
    TFlagAttribute() = default;
    TFlagAttribute(const QString &handle, const QString &caption, int flagNumber);
    const char *ClassName() const override { return "TFlagAttribute"; }
    // The datalogger's flag follows.
    void SetEnabled(bool enabled) override;
};

class TStar4Attribute : public TFlagAttribute
{
public:
    using TFlagAttribute::TFlagAttribute;
    const char *ClassName() const override { return "TStar4Attribute"; }
};

class TImmutableFloatAttribute : public TRealValue<TAttribute>
{
public:
    TImmutableFloatAttribute() = default;
    TImmutableFloatAttribute(const QString &handle, double value);
    const char *ClassName() const override { return "TImmutableFloatAttribute"; }
};

class TImmutableStringAttribute : public TAttribute
{
public:
    TImmutableStringAttribute() = default;
    TImmutableStringAttribute(const QString &handle, const QString &value);
    const char *ClassName() const override { return "TImmutableStringAttribute"; }
};

// One line "name = formula" of the user calculations.
class TExpressionAttribute : public TImmutableStringAttribute
{
public:
    // The handle of every line the expressions screen makes.
    static inline const QString lineHandle = QStringLiteral("_987654321");

    using TImmutableStringAttribute::TImmutableStringAttribute;
    const char *ClassName() const override { return "TExpressionAttribute"; }
    QString DisplayValue() const override { return GetResultName(); }
    // The line's first result; empty for a line that computes none.
    QString GetResultName() const { return ResultNameOf(Value); }
    static QString ResultNameOf(const QString &line) { return ResultNamesOf(line).value(0); }
    // The name before "=" of each assignment of the line, without blanks: one for an assignment,
    // those after "Then" and "Else" of a condition on one line, none for a remark, a line of a
    // condition block ("If … Then", "ElseIf … Then", "Else", "EndIf") or a line without "=".
    static QStringList ResultNamesOf(const QString &line);
    // The assignments of the line, "name = formula" each, as the datalogger runs them.
    static QStringList AssignmentsOf(const QString &line);

    // A name a calculation uses, with the number of the array's element it names ("Soil(2)"),
    // or 0 when it names no element.
    struct TNameUse
    {
        QString name;
        int element = 0;
    };
    // The name as a calculation uses it: "Soil(2)", blanks left out, is element 2 of Soil.
    static TNameUse NameUseOf(const QString &name);
    // The names the line's formulas and condition read, in order. A number's exponent ("1.5E3")
    // is no name, and nothing in a text in double quotes or in the remark after an apostrophe
    // is read.
    static std::vector<TNameUse> NamesRead(const QString &line);
    // The line with every use of the name (without regard to case) under the new one; a remark
    // and a text in double quotes stay as the user wrote them.
    void RenameName(const QString &oldName, const QString &newName);

    // A calculation as the generator reads the lines: a line ending in "_" goes on in the next
    // (after the last line the calculation ends), the "_" dropped. First is the index of the line
    // it starts on.
    struct TJoined
    {
        QString expression;
        int first;
    };
    static std::vector<TJoined> JoinLines(const QStringList &lines);
    // The indexes of the lines the generator reads: empty and comment lines are passed over, and
    // so is a remark of either kind between a line going on and the line it goes on in.
    static std::vector<int> ReadLines(const QStringList &lines);
    // Whether the character may stand in a name.
    static bool IsNameCharacter(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }
    // Whether the generator passes over the line: an empty or a comment line (";"). A Tarbasic
    // remark ("'") is not passed over but inside a calculation going on (ReadLines): the Tarbasic
    // program keeps it where the user wrote it.
    static bool IsSkipped(const QString &line);
    // Whether the line is a remark, which names no result and reads nothing: a comment line
    // (";"), or a line the Tarbasic language takes as a remark ("'"); the Pelmic translation
    // refuses the latter, so it never stands as a calculation on an array-based model either.
    static bool IsRemark(const QString &line);
    // Whether the line goes on in the next one: it ends in "_".
    static bool GoesOn(const QString &line);
};

class TScratchInLocAttribute : public TAttribute
{
public:
    TScratchInLocAttribute() = default;
    TScratchInLocAttribute(const QString &handle, const QString &inLocName);
    const char *ClassName() const override { return "TScratchInLocAttribute"; }
    QString GetProperty(const QString &name) override;
};

class TDocumentationAttribute : public TAttribute
{
public:
    static inline const QString documentationHandle = QStringLiteral("_987654321");
    enum : quint8 { WrittenOutsideAllocate = 18, WrittenDuringAllocate = 19 };

    TDocumentationAttribute() = default;
    TDocumentationAttribute(const QString &text, quint8 typeTag);
    const char *ClassName() const override { return "TDocumentationAttribute"; }
};

// A reference registered by a script; the script sets its handle.
class TRefCountAttribute : public TAttribute
{
public:
    const char *ClassName() const override { return "TRefCountAttribute"; }
};
