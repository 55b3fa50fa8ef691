/*
 * Gives the named parameters of sensors and outputs their shared behaviour: reading by property
 * name, choosing among listed units, storing through a table of published properties, and taking
 * user calculation lines apart. GetProperty is the centre of reading, and the base conversions to
 * real, integer and boolean work on whatever it returns, so an override of it reaches them too.
 * Loading and saving walk the property table, whose entries call virtual getters and setters where
 * a derived class may differ. For calculations, ReadLines picks the lines that count, JoinLines
 * merges continued ones, and the name functions work on the parts CalculationStatement delivers.
 * Flags and input locations are looked up in the current session.
 */
#include "model/measurements/Attribute.h"

#include "model/measurements/CalculationStatement.h"

#include "model/devices/Datalogger.h"
#include "model/devices/KzInLocCollection.h"
#include "model/program/ProgramSaver.h"
#include "model/scriptapi/KzSession.h"

using Properties::Accessor;
using Properties::Member;

namespace AttributeTexts {

// The commas before the mark give the position: "mV,&V,kV" has one, so the answer is 2 and the
// text becomes "mV,V,kV". With several marks the first one decides.
int TakeMarkedChoice(QString &text)
{
    const int mark = text.indexOf(QLatin1Char('&'));
    const int index = mark < 0 ? 1 : 1 + int(text.left(mark).count(QLatin1Char(',')));
    text.remove(QLatin1Char('&'));
    return index;
}

QStringList Words(const QString &text)
{
    return text.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

bool IsValueName(const QString &name)
{
    return name.isEmpty() || name == QLatin1String("VALUE");
}

bool ReadBoolean(const QString &text)
{
    bool value = false;
    // The words are tried first and a number second, so "2.5" reads as true; only a text that is
    // neither raises the error.
    if (Properties::ReadBoolean(text.trimmed(), value))
        return value;
    double number = 0;
    if (Properties::ReadReal(text, number))
        return number != 0;
    throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(text));
}

int InLocNumberOf(const QString &name)
{
    const TKzInLocCollection *locations = TKzSession::Instance().InLocs;
    return locations ? locations->NumberOf(name) : 0;
}

} // namespace AttributeTexts

TAttribute::TAttribute(const QString &handle, const QString &caption, const QString &value,
    const QString &units, quint8 typeTag, const QString &validOutputs, int helpContext)
    : HelpContext(helpContext)
    , TypeTag(typeTag)
{
    // Each text is cut to 255 characters. Units are stored as given, not through SetUnits, so a
    // "&" stays in the text and UnitsIndex keeps its initial 1.
    SetText(Handle, handle);
    SetText(Caption, caption);
    SetText(Value, value);
    SetText(Units, units);
    SetText(ValidOutPuts, validOutputs);
}

const TPropertyTable &TAttribute::Properties() const
{
    using Kind = TPropertyDescriptor;
    // Built once and shared by every attribute that does not override Properties, so the entries
    // must hold no state of a single object.
    static const TPropertyTable table = {
        Member("Caption", &TAttribute::Caption),
        Member("Handle", &TAttribute::Handle),
        Member("HelpContext", &TAttribute::HelpContext),
        Member("TypeTag", &TAttribute::TypeTag),
        Member("ValidOutPuts", &TAttribute::ValidOutPuts),
        Accessor<TAttribute>(
            "Value", Kind::Text, [](const TAttribute &a) { return a.GetValue(); },
            [](TAttribute &a, const QString &text) {
                // A stored value of the wrong kind is ignored like any other.
                try {
                    a.SetValue(text);
                } catch (const EConvertError &) {
                    return false;
                }
                return true;
            }),
        Accessor<TAttribute>(
            "Units", Kind::Text, [](const TAttribute &a) { return a.Units; },
            [](TAttribute &a, const QString &text) {
                // Setting the units also resets UnitsIndex to the marked choice, or to 1. A stored
                // UnitsIndex or ActiveUnits therefore has to be applied after Units, which is the
                // order of the table.
                a.SetUnits(text);
                return true;
            }),
        Member("UnitsIndex", &TAttribute::UnitsIndex),
        Accessor<TAttribute>(
            "ActiveUnits", Kind::Text, [](const TAttribute &a) { return a.GetActiveUnits(); },
            [](TAttribute &a, const QString &text) {
                // Units that are not in the list leave the choice as it was, and the property
                // still counts as read.
                a.SetActiveUnits(text);
                return true;
            }),
        Accessor<TAttribute>(
            "Silent", Kind::Boolean,
            [](const TAttribute &a) {
                return QString::fromLatin1(a.GetSilent() ? "True" : "False");
            },
            [](TAttribute &a, const QString &text) {
                return Properties::ReadBoolean(text, a.Silent);
            }),
        Accessor<TAttribute>(
            "Enabled", Kind::Boolean,
            [](const TAttribute &a) {
                return QString::fromLatin1(a.GetEnabled() ? "True" : "False");
            },
            [](TAttribute &a, const QString &text) {
                bool enabled = true;
                if (!Properties::ReadBoolean(text, enabled))
                    return false;
                // Goes through the virtual setter so that a TFlagAttribute passes the state on to
                // the datalogger's flag. That flag is found by the attribute's number, so Value
                // has to be set before Enabled.
                a.SetEnabled(enabled);
                return true;
            }),
        Member("UserHidden", &TAttribute::UserHidden),
    };
    return table;
}

// Names are matched exactly, in capitals. A name not known here does not fail: it falls through to
// the attribute's value, as an empty name does.
QString TAttribute::GetProperty(const QString &name)
{
    if (name == QLatin1String("CAPTION"))
        return Caption;
    if (name == QLatin1String("UNITS"))
        return GetActiveUnits();
    bool isNumber = false;
    const int number = Value.trimmed().toInt(&isNumber);
    const bool channel = TypeTag == 1 && isNumber;
    // Each differential channel covers two consecutive leads: channel 3 answers 5 for LEAD1 and 6
    // for LEAD2. An attribute that is no channel answers an empty text, which AsInteger turns into
    // 0.
    if (name == QLatin1String("LEAD1") || name == QLatin1String("LEAD2")) {
        if (!channel)
            return {};
        return QString::number(name == QLatin1String("LEAD1") ? 2 * number - 1 : 2 * number);
    }
    // A channel is read by the number the datalogger gives it: a modular datalogger numbers its
    // cards' channels after its own, and its instructions name no card, so a number counted on
    // the card would read another terminal (the chassis's first input and a card's first are
    // both 1 counted that way).
    if (channel)
        return QString::number(number);
    return GetValue();
}

double TAttribute::AsFloat(const QString &name)
{
    double value = 0;
    return Properties::ReadReal(GetProperty(name), value) ? value : 0;
}

// The whole text must be an integer: "2.5" gives 0, not 2. A caller cannot tell a stored 0 from an
// unreadable text.
int TAttribute::AsInteger(const QString &name)
{
    bool ok = false;
    const int value = GetProperty(name).trimmed().toInt(&ok);
    return ok ? value : 0;
}

bool TAttribute::AsBoolean(const QString &name)
{
    return AttributeTexts::ReadBoolean(GetProperty(name));
}

void TAttribute::LoadFromXml(const QDomElement &element)
{
    TProgramSaver::ReadProperties(this, Properties(), element);
}

// ClassName and Properties are virtual, so a derived attribute is written under its own element
// name and with its own table without overriding this.
QDomElement TAttribute::SaveToXml(QDomElement &parent) const
{
    QDomElement element = TProgramSaver::AddChild(parent, QLatin1String(ClassName()));
    TProgramSaver::WriteProperties(this, Properties(), element);
    return element;
}

// With "Average, Sample+" the name "sample" is allowed: blanks around a word, its trailing "+" and
// the case are ignored. The "-" forbids every output only when it is the entire text.
bool TAttribute::AllowsOutput(const QString &name) const
{
    if (ValidOutPuts.isEmpty())
        return true;
    if (ValidOutPuts == QLatin1String("-"))
        return false;
    const QString wanted = name.trimmed();
    for (QString word : ValidOutPuts.split(QLatin1Char(','))) {
        word = word.trimmed();
        if (word.endsWith(QLatin1Char('+')))
            word.chop(1);
        if (word.compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// UnitsIndex counts from 1, so "mV,V" with index 2 gives "V". An index outside the list gives an
// empty text instead of failing. The marks "&" and "@" are stripped from the answer only; Units
// keeps them.
QString TAttribute::GetActiveUnits() const
{
    QString word = AttributeTexts::Words(Units).value(UnitsIndex - 1);
    word.remove(QLatin1Char('&'));
    word.remove(QLatin1Char('@'));
    return word;
}

void TAttribute::SetActiveUnits(const QString &units)
{
    const int position = AttributeTexts::Words(Units).indexOf(units);
    if (position >= 0)
        UnitsIndex = position + 1;
}

void TAttribute::SetUnits(const QString &units)
{
    // The cut to 255 characters comes before the mark is read, so a mark beyond it has no effect
    // and the choice falls back to 1.
    QString text = units.left(255);
    UnitsIndex = AttributeTexts::TakeMarkedChoice(text);
    Units = text;
}

TImmutableIntegerAttribute::TImmutableIntegerAttribute(const QString &handle, int value)
{
    SetText(Handle, handle);
    // SetInteger keeps the integer and its text in step; setting Value alone would leave the
    // integer at 0.
    SetInteger(value);
}

TFlagAttribute::TFlagAttribute(const QString &handle, const QString &caption, int flagNumber)
    : TImmutableIntegerAttribute(handle, flagNumber)
{
    SetText(Caption, caption);
}

// The attribute changes first, then the flag whose number is the attribute's stored integer.
// Without a current datalogger, or without a flag of that number, only the attribute changes.
void TFlagAttribute::SetEnabled(bool enabled)
{
    TAttribute::SetEnabled(enabled);
    const TDatalogger *datalogger = TKzSession::Instance().CurrentDatalogger;
    if (TFlag *flag = datalogger ? datalogger->FindFlag(AsInteger({})) : nullptr)
        flag->Enabled = enabled;
}

TImmutableFloatAttribute::TImmutableFloatAttribute(const QString &handle, double value)
{
    SetText(Handle, handle);
    // InitReal writes the text in the datalogger's number format, whereas a later SetFloat writes
    // it with Properties::RealText.
    InitReal(value);
}

TImmutableStringAttribute::TImmutableStringAttribute(const QString &handle, const QString &value)
{
    SetText(Handle, handle);
    SetText(Value, value);
}

// Takes what stands before the "=" of each assignment and drops the blanks, so "Soil (2) = A * B"
// gives "Soil(2)", element number included.
QStringList TExpressionAttribute::ResultNamesOf(const QString &line)
{
    QStringList results;
    for (const QString &assignment : AssignmentsOf(line)) {
        QString result = assignment.split(QLatin1Char('='), Qt::SkipEmptyParts).value(0);
        result.remove(QLatin1Char(' '));
        if (!result.isEmpty())
            results << result;
    }
    return results;
}

QStringList TExpressionAttribute::AssignmentsOf(const QString &line)
{
    return CalculationStatement::Of(line).assignments;
}

namespace {

bool isCommentLine(const QString &line)
{
    return line.trimmed().startsWith(QLatin1Char(';'));
}

// A name starts after anything but a name character or a decimal point, so the exponent of
// "1.5E3" is no name.
bool startsName(const QString &line, qsizetype at)
{
    return at == 0
        || (!TExpressionAttribute::IsNameCharacter(line[at - 1])
            && line[at - 1] != QLatin1Char('.'));
}

// Whether the line uses the name at the place, without regard to case.
bool usesNameAt(const QString &line, const QString &name, qsizetype at)
{
    // Both neighbours are checked so that part of a longer name is no use: "Temp" is found neither
    // in "AirTemp" nor in "Temp2". The test on the end comes first because a name may close the
    // line.
    const qsizetype end = at + name.size();
    return startsName(line, at)
        && QStringView(line).mid(at, name.size()).compare(name, Qt::CaseInsensitive) == 0
        && (end >= line.size() || !TExpressionAttribute::IsNameCharacter(line[end]));
}

// The number of the array's element that the text names from the place on, "(2)" with blanks
// anywhere; 0 when it names none.
int elementAt(const QString &text, qsizetype at)
{
    // From the place after "Soil" in "Soil (2)" this gives 2. An index that is not a plain
    // positive number, such as "(i)" or "(0)", and a bracket that is never closed give 0.
    while (at < text.size() && text[at] == QLatin1Char(' '))
        ++at;
    if (at == text.size() || text[at] != QLatin1Char('('))
        return 0;
    const qsizetype close = text.indexOf(QLatin1Char(')'), at);
    bool number = false;
    const int element = close < 0 ? 0 : text.mid(at + 1, close - at - 1).trimmed().toInt(&number);
    return number && element > 0 ? element : 0;
}

} // namespace

TExpressionAttribute::TNameUse TExpressionAttribute::NameUseOf(const QString &name)
{
    // "Soil (2)" becomes Soil with element 2. When the brackets hold no element number, as in
    // "Soil(x)", the whole text stays the name, with element 0.
    QString text = name;
    text.remove(QLatin1Char(' '));
    const qsizetype open = text.indexOf(QLatin1Char('('));
    const int element = open > 0 && text.endsWith(QLatin1Char(')')) ? elementAt(text, open) : 0;
    return element > 0 ? TNameUse {text.left(open), element} : TNameUse {text, 0};
}

std::vector<TExpressionAttribute::TNameUse> TExpressionAttribute::NamesRead(const QString &line)
{
    std::vector<TNameUse> read;
    for (const QString &text : CalculationStatement::Of(line).reads) {
        for (qsizetype at = 0; at < text.size();) {
            const QChar c = text[at];
            if (c == QLatin1Char('"')) {
                at = text.indexOf(QLatin1Char('"'), at + 1);
                // A quote that is never closed hides the rest of this text; the scan goes on with
                // the next one.
                if (at < 0)
                    break;
                ++at;
                continue;
            }
            if (!IsNameCharacter(c)) {
                ++at;
                continue;
            }
            const qsizetype start = at;
            while (at < text.size() && IsNameCharacter(text[at]))
                ++at;
            // The run of name characters is consumed whole even when it is rejected, so the "E3"
            // of "1.5E3" is not tried again as a name. The scan resumes right behind a name, so in
            // "Soil(i)" the index i is read as a name of its own.
            if (startsName(text, start) && !text[start].isDigit())
                read.push_back({text.mid(start, at - start), elementAt(text, at)});
        }
    }
    return read;
}

void TExpressionAttribute::RenameName(const QString &oldName, const QString &newName)
{
    // An empty name would match without moving the place forward, and the loop below would not
    // end.
    if (oldName.isEmpty() || IsRemark(Value))
        return;
    // A text in double quotes and the remark after an apostrophe name nothing.
    QString renamed;
    bool quoted = false;
    for (qsizetype at = 0; at < Value.size();) {
        const QChar c = Value[at];
        if (!quoted && c == QLatin1Char('\'')) {
            renamed += QStringView(Value).mid(at);
            break;
        }
        // Renaming "Temp" to "Air" turns "Temp2 = temp * 2 ' Temp" into "Temp2 = Air * 2 ' Temp".
        // The new name is not scanned again, so it may contain the old one.
        if (!quoted && usesNameAt(Value, oldName, at)) {
            renamed += newName;
            at += oldName.size();
            continue;
        }
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        renamed += c;
        ++at;
    }
    // A line that grows beyond 255 characters through the new name is cut there.
    SetText(Value, renamed);
}

// The lines "A = B + _", "; note" and "C" become the one calculation "A = B + C" with first 0.
// Lines are trimmed before joining, but the blank before the "_" stays and keeps the parts
// separate.
std::vector<TExpressionAttribute::TJoined> TExpressionAttribute::JoinLines(const QStringList &lines)
{
    std::vector<TJoined> joined;
    bool pending = false;
    for (const int index : ReadLines(lines)) {
        QString line = lines[index].trimmed();
        const bool continued = GoesOn(line);
        if (continued)
            line.chop(1);
        // A line can only be pending after an earlier one was added, so there is always a last
        // entry to extend.
        if (pending)
            joined.back().expression += line;
        else
            joined.push_back({line, index});
        pending = continued;
    }
    return joined;
}

std::vector<int> TExpressionAttribute::ReadLines(const QStringList &lines)
{
    std::vector<int> read;
    bool pending = false;
    for (int index = 0; index < lines.size(); ++index) {
        // Passing over a line leaves pending as it is, so a remark or an empty line does not end
        // the calculation around it.
        if (IsSkipped(lines[index]) || (pending && IsRemark(lines[index])))
            continue;
        read.push_back(index);
        pending = GoesOn(lines[index]);
    }
    return read;
}

bool TExpressionAttribute::IsSkipped(const QString &line)
{
    return line.trimmed().isEmpty() || isCommentLine(line);
}

bool TExpressionAttribute::IsRemark(const QString &line)
{
    const QString text = line.trimmed();
    return text.startsWith(QLatin1Char(';')) || text.startsWith(QLatin1Char('\''));
}

bool TExpressionAttribute::GoesOn(const QString &line)
{
    // Blanks after the "_" do not matter. A name that itself ends in "_" at the end of the line
    // counts as going on too.
    return line.trimmed().endsWith(QLatin1Char('_'));
}

TScratchInLocAttribute::TScratchInLocAttribute(const QString &handle, const QString &inLocName)
{
    SetText(Handle, handle);
    SetText(Value, inLocName);
}

// The value kept is the location's name, and its number is looked up at each reading, so the
// answer follows the open program's current numbering. It is 0 when no location has that name;
// INLOCNAME answers the name itself.
QString TScratchInLocAttribute::GetProperty(const QString &name)
{
    if (AttributeTexts::IsValueName(name))
        return QString::number(AttributeTexts::InLocNumberOf(Value));
    if (name == QLatin1String("INLOCNAME"))
        return Value;
    return TAttribute::GetProperty(name);
}

TDocumentationAttribute::TDocumentationAttribute(const QString &text, quint8 typeTag)
{
    // Every documentation attribute made here shares this handle, and
    // TExpressionAttribute::lineHandle has the same text, so the handle alone identifies neither
    // one attribute nor its kind. The type tag says whether the text was written during or outside
    // allocation.
    Handle = documentationHandle;
    SetText(Value, text);
    TypeTag = typeTag;
}
