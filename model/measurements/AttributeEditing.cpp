// The sensor editor's slots of the editable attributes: each class builds, reads, writes, checks
// and stores its own row of controls.
#include "model/ExactDecimal.h"
#include "model/Kzmisc.h"
#include "model/Kzmsg.h"
#include "model/devices/KzInLocCollection.h"
#include "model/measurements/ArrayAttribute.h"
#include "model/measurements/EditableAttribute.h"
#include "model/program/Program.h"
#include "model/scriptapi/KzSession.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// Value fields and bounds are measured against this x position. TTextAttribute centres on it or
// starts at it, and the left bound never starts beyond it.
constexpr int controlLeft = 320;
constexpr int rowGap = 8;
const QString hiddenSuffix = QStringLiteral(" (hidden)");
const QString editCaption = QStringLiteral("Edit...");
// SetUnits reads "," as a separator and "&" as the default mark; "@" marks the free unit itself.
const QString unitMarks = QStringLiteral(",&@");

// Numbers passed to kzmsg::LoadMessage. The texts of rangeError and referenceRequired are
// beginnings: the limits or the caption are appended to them.
enum Message {
    rangeError = 4,
    numberFormat = 6,
    valueRequired = 173,
    selectionRequired = 174,
    referenceRequired = 175
};

// One past the last pixel, unlike QRect::right(): x 320 and width 100 give 420, where right()
// gives 419. Adding rowGap to it therefore leaves exactly that many free pixels.
int rightEdge(const QRect &r)
{
    return r.x() + r.width();
}

bool readsAsInteger(const QString &text, int &value)
{
    // The pattern narrows what toInt alone would take: "+5" is refused, while blanks around the
    // number are allowed. Digits too many for an int pass the pattern, but toInt then clears ok,
    // so overflow reads as no integer.
    static const QRegularExpression pattern(QStringLiteral("^\\s*-?\\d+\\s*$"));
    bool ok = false;
    if (pattern.match(text).hasMatch())
        value = text.trimmed().toInt(&ok);
    return ok;
}

bool readsAsReal(const QString &text)
{
    // Accepts "5", "5.", ".5" and "-0.25". A sign "+", an exponent such as "1e3" and a decimal
    // comma are refused.
    static const QRegularExpression pattern(QStringLiteral("^\\s*-?(\\d+(\\.\\d*)?|\\.\\d+)\\s*$"));
    return pattern.match(text).hasMatch();
}

// The limit as the decimal number it was written as, so that a typed 0.1 meets a limit of 0.1.
std::optional<TExactDecimal> exactLimit(double limit)
{
    // Fifteen significant digits drop the binary tail, so 0.1 becomes "0.1". Very small or large
    // limits come out with an exponent, as 0.00001 gives "1e-05"; those are written again in fixed
    // notation, here "0.000010000000000".
    QString text = QString::number(limit, 'g', 15);
    if (text.contains(QLatin1Char('e')))
        text = QString::number(limit, 'f', 15);
    return TExactDecimal::FromText(text);
}

// Compared as exact decimals: binary rounding must not move a typed limit value outside.
bool withinLimits(const QString &text, double minimum, double maximum)
{
    const auto read = readsAsReal(text) ? TExactDecimal::FromText(text) : std::nullopt;
    if (!read)
        return false;
    const TExactDecimal value = *read;
    // Both limits are inclusive, and a limit that yields no exact decimal does not restrict the
    // value. With limits 0.1 and 5, "0.1" and "5.0" pass while "5.01" fails.
    if (const auto low = exactLimit(minimum); low && value < *low)
        return false;
    const auto high = exactLimit(maximum);
    return !high || !(*high < value);
}

QString rangeMessage(const QString &minimum, const QString &maximum)
{
    return kzmsg::LoadMessage(rangeError) + minimum + QLatin1String(" to ") + maximum;
}

} // namespace

const QString TEditableAttribute::unitMarksMessage
    = QStringLiteral("A unit may not hold \",\", \"&\" or \"@\"");

bool TEditableAttribute::IsIntegerText(const QString &text)
{
    int value = 0;
    return readsAsInteger(text, value);
}

bool TEditableAttribute::IsRealText(const QString &text)
{
    return readsAsReal(text);
}

// Units with these marks must be kept out of the free unit field, because StoreNameRow hands its
// text to SetUnits, which would take "a,b" as two units instead of one.
bool TEditableAttribute::HasUnitMarks(const QString &unit)
{
    return std::any_of(
        unitMarks.cbegin(), unitMarks.cend(), [&](QChar mark) { return unit.contains(mark); });
}

// Text that cannot be read as a boolean counts as false, so a check box built from it starts
// unchecked instead of the exception reaching the editor.
bool TEditableAttribute::ReadsAsTrue(const QString &text)
{
    try {
        return AttributeTexts::ReadBoolean(text);
    } catch (const EConvertError &) {
        return false;
    }
}

// Stores a typed name and renames the input location that carried the old one, so the two stay
// together. An alias changes only its own value.
void TEditableAttribute::RenameResult(const QString &typed)
{
    const bool alias = dynamic_cast<const TAliasAttribute *>(this) != nullptr;
    TKzInLocCollection *locations = TKzSession::Instance().InLocs;
    // The lookup needs the old name, so it has to come before SetValue replaces Value.
    TInloc *location = !alias && locations ? locations->FindByName(Value) : nullptr;
    QString name = typed.trimmed();
    // A change of case alone, "temp" to "Temp", keeps the name as typed; asking for a unique name
    // there could collide with the location's own present name.
    if (location && name.compare(Value, Qt::CaseInsensitive) != 0)
        name = locations->UniqueName(2, name);
    SetValue(name);
    // The location takes Value as it was stored, not the typed text, so both hold the same name
    // after the trimming and any change made for uniqueness.
    if (location)
        location->SetName(Value);
}

// --- TEditableAttribute ---

int TEditableAttribute::FieldKind() const
{
    if (dynamic_cast<const TVariableAttribute *>(this)
        || dynamic_cast<const TRepBlockArrayAttribute *>(this))
        return 9;
    if (dynamic_cast<const TIntegerAttribute *>(this))
        return 7;
    if (dynamic_cast<const TFloatAttribute *>(this))
        return 6;
    return 11;
}

// Reports the name now in the field, not the stored Value. A hidden or silent row has no value
// control and adds nothing.
void TEditableAttribute::AddTypedNames(std::vector<TTypedName> &names)
{
    // As StoreNameRow takes it.
    if (m_controls && m_valueControl && FieldKind() == 9)
        names.push_back({this, m_valueControl->Text().trimmed()});
}

void TEditableAttribute::CreateControlList(TEditorHost &parent)
{
    // Any earlier row goes first, so that building twice leaves one set of controls and no pointer
    // into the old list.
    DestroyControls();
    m_controls = parent.NewControlList();
    m_controls->SetOnChange([this] { ControlChanged(); });
}

void TEditableAttribute::CreateControls(TEditorHost &parent)
{
    CreateControlList(parent);
}

// Returns true when the label stands in for the whole row, and the caller then builds no fields.
// The value control stays null, which is how the storing methods know to leave the attribute
// alone. Needs the list made by CreateControlList.
bool TEditableAttribute::CreateHiddenLabel()
{
    if (!UserHidden)
        return false;
    m_mainControl = m_controls->CreateLabel(HiddenText() + hiddenSuffix);
    return true;
}

// Has to come after the other controls of the row, because the button is placed to the right of
// the widest extent found so far: controls ending at 450 put it at 458.
void TEditableAttribute::AddEditButton(TEditorHost &parent)
{
    if (!m_controls || !parent.CustomSensorMode())
        return;
    TControlBounds bounds {controlLeft, 0, 0, 0};
    GetControlBounds(bounds);
    // The list's handler is swapped just for the button and put back afterwards, so a click asks
    // for the edit and does not mark the value as edited.
    m_controls->SetOnChange([this] { EditButtonClick(); });
    m_editButton = m_controls->CreateButton(editCaption);
    m_editButton->SetLeft(bounds.Right + rowGap);
    m_controls->SetOnChange([this] { ControlChanged(); });
}

// The member pointers refer to controls of the list and are cleared along with it; the other
// methods test them for null to learn whether a row exists.
void TEditableAttribute::DestroyControls()
{
    m_controls.reset();
    m_mainControl = m_valueControl = m_unitLabel = m_unitCombo = m_freeUnitField = m_editButton
        = nullptr;
}

void TEditableAttribute::PlaceControls(int &top)
{
    if (m_controls)
        m_controls->AlignRow(top);
}

// Left and Right are set afresh, but Top and Bottom only widen what the caller passed in. A caller
// that needs them must start with a large Top and a Bottom of 0, as the array classes do; with a
// Top of 0, rows at positive positions would never show in it.
void TEditableAttribute::GetControlBounds(TControlBounds &bounds) const
{
    bounds.Left = controlLeft;
    bounds.Right = 0;
    if (!m_controls)
        return;
    for (int i = 0; i < m_controls->Count(); ++i) {
        const QRect r = m_controls->At(i)->Bounds();
        bounds.Left = std::min(bounds.Left, r.x());
        bounds.Top = std::min(bounds.Top, r.y());
        bounds.Right = std::max(bounds.Right, rightEdge(r));
        bounds.Bottom = std::max(bounds.Bottom, r.y() + r.height());
    }
}

void TEditableAttribute::ShiftControls(int distance)
{
    if (!m_controls)
        return;
    // The distance is relative, and a negative one moves the row to the left.
    for (int i = 0; i < m_controls->Count(); ++i) {
        TEditControl *control = m_controls->At(i);
        control->SetLeft(control->Bounds().x() + distance);
    }
}

QString TEditableAttribute::ReadControl(const QString &name)
{
    if (AttributeTexts::IsValueName(name) && m_valueControl)
        return m_valueControl->Text();
    return {};
}

// Text the user has already edited is not overwritten by a value that arrives from elsewhere.
void TEditableAttribute::WriteControl(const QString &, const QString &value)
{
    if (m_controls && m_valueControl && !UserEdited)
        m_valueControl->SetText(value);
}

bool TEditableAttribute::Validate(QString &, int)
{
    return true;
}

// No result means that no controls exist and the stored property applies. Once they exist, even an
// empty answer from ReadControl is final, and GetProperty does not fall back to the stored one.
std::optional<QString> TEditableAttribute::ShownProperty(const QString &name)
{
    if (!m_controls)
        return std::nullopt;
    return ReadControl(name);
}

QString TEditableAttribute::GetProperty(const QString &name)
{
    if (auto shown = ShownProperty(name))
        return *shown;
    return TAttribute::GetProperty(name);
}

// The stored state changes even without controls; those that exist follow it, labels and button
// included.
void TEditableAttribute::SetEnabled(bool enabled)
{
    TAttribute::SetEnabled(enabled);
    if (!m_controls)
        return;
    for (int i = 0; i < m_controls->Count(); ++i)
        m_controls->At(i)->SetEnabled(enabled);
}

void TEditableAttribute::SetValue(const QString &value)
{
    // The value is stored first and then shown; whether the control accepts it is left to the
    // class's WriteControl.
    TAttribute::SetValue(value);
    if (m_controls)
        WriteControl(QString(), value);
}

void TEditableAttribute::ControlChanged()
{
    // The mark is set before the callback runs, so a handler that sets the value again cannot
    // replace the typed text through the base WriteControl.
    UserEdited = true;
    if (OnValueChange)
        OnValueChange(this);
}

void TEditableAttribute::UnitsChanged()
{
    if (OnUnitsChange)
        OnUnitsChange(this);
}

void TEditableAttribute::EditButtonClick()
{
    if (OnEditClick)
        OnEditClick(this);
}

// Returns false in every case, so that a check can report, move the focus and end in one return
// statement. The text is cut to the length the caller allows.
bool TEditableAttribute::Fail(
    TEditControl *control, QString &message, int maximumLength, const QString &text)
{
    message = text.left(maximumLength);
    if (control)
        control->Focus();
    return false;
}

// Common path of the number checks: a row without a field passes, a blank field asks for a value,
// and text that accepts turns down gets the refusal. Blank is tested first because the number
// patterns refuse it too and would give the wrong message.
bool TEditableAttribute::ValidateNumber(QString &message, int maximumLength,
    const std::function<bool(const QString &)> &accepts, const QString &refusal)
{
    if (!m_valueControl)
        return true;
    const QString text = m_valueControl->Text();
    if (text.trimmed().isEmpty())
        return Fail(m_valueControl, message, maximumLength, kzmsg::LoadMessage(valueRequired));
    if (!accepts(text))
        return Fail(m_valueControl, message, maximumLength, refusal);
    return true;
}

// The form of Units decides what follows the name field: nothing when empty, a plain label for a
// single fixed unit, a text field for a free unit such as "@mm", shown as "mm", and a combo box
// for two or more choices.
void TEditableAttribute::CreateNameRow()
{
    m_mainControl = m_controls->CreateLabel(Caption);
    m_valueControl = m_controls->CreateNumberField(FieldKind(), Value);
    if (Units.isEmpty())
        return;
    const int left = rightEdge(m_valueControl->Bounds()) + rowGap;
    TEditControl *unitControl = nullptr;
    if (UnitsCount() < 2 && !Units.startsWith(QLatin1Char('@'))) {
        unitControl = m_unitLabel = m_controls->CreateLabel(Units);
    } else {
        // The unit control reports through UnitsChanged, so a change of unit does not set
        // UserEdited. The usual handler is put back for controls made later.
        m_controls->SetOnChange([this] { UnitsChanged(); });
        if (UnitsCount() < 2)
            unitControl = m_freeUnitField = m_controls->CreateNumberField(11, Units.mid(1));
        else
            unitControl = m_unitCombo = m_controls->CreateComboBox(Units, UnitsIndex);
        m_controls->SetOnChange([this] { ControlChanged(); });
    }
    unitControl->SetLeft(left);
}

QString TEditableAttribute::ReadNameRow(const QString &name)
{
    // An editable unit answers with what is on screen; a fixed unit has only a label, so the
    // stored Units is given.
    if (name == QLatin1String("UNITS"))
        return m_unitCombo || m_freeUnitField ? UnitEditText() : Units;
    if (AttributeTexts::IsValueName(name) || name == QLatin1String("INLOCNAME"))
        return m_valueControl ? m_valueControl->Text() : QString();
    return {};
}

void TEditableAttribute::StoreNameRow()
{
    if (!m_controls)
        return;
    // The name goes through RenameResult instead of SetValue so that the input location is renamed
    // with it.
    if (m_valueControl)
        RenameResult(m_valueControl->Text());
    // UnitsIndex counts from 1 and the combo box from 0, so the first choice is stored as 1.
    if (m_unitCombo)
        UnitsIndex = m_unitCombo->ItemIndex() + 1;
    else if (m_freeUnitField)
        SetUnits(QLatin1Char('@') + m_freeUnitField->Text());
}

bool TEditableAttribute::ValidateNameRow(QString &message, int maximumLength)
{
    if (!m_controls)
        return true;
    // The name is checked before the unit, so when both are wrong the message and the focus belong
    // to the name. A name of blanks alone counts as empty.
    if (ReadNameRow(QString()).trimmed().isEmpty())
        return Fail(m_valueControl, message, maximumLength, kzmsg::LoadMessage(valueRequired));
    if (m_freeUnitField && HasUnitMarks(m_freeUnitField->Text()))
        return Fail(m_freeUnitField, message, maximumLength, unitMarksMessage);
    return true;
}

// Gives texts such as "Caption, Value=Temp, Units=mm". From several choices only the active unit
// is named, and a free unit loses its "@".
QString TEditableAttribute::NameRowHiddenText() const
{
    QString text = Caption + QLatin1String(", Value=") + Value;
    if (Units.isEmpty())
        return text;
    QString units = Units;
    if (UnitsCount() >= 2)
        units = GetActiveUnits();
    else if (units.startsWith(QLatin1Char('@')))
        units.remove(0, 1);
    return text + QLatin1String(", Units=") + units;
}

QString TEditableAttribute::UnitEditText() const
{
    if (m_unitCombo)
        return m_unitCombo->Text();
    return m_freeUnitField ? m_freeUnitField->Text() : QString();
}

// --- The classes ---

void TTextAttribute::CreateControls(TEditorHost &parent)
{
    CreateControlList(parent);
    if (!CreateHiddenLabel()) {
        m_mainControl = m_controls->CreateLabel(Caption);
        m_mainControl->SetBold(bold);
        // Alignment 2 centres the label on x 320, so a width of 100 puts its left edge at 270; 3
        // starts it at 320. Any other value leaves it where the list placed it.
        if (alignment == 2)
            m_mainControl->SetLeft(controlLeft - m_mainControl->Bounds().width() / 2);
        else if (alignment == 3)
            m_mainControl->SetLeft(controlLeft);
    }
    AddEditButton(parent);
}

// The name is ignored: while the label is shown, each property asked for gives the caption.
QString TTextAttribute::ReadControl(const QString &)
{
    return Caption;
}

void TVariableAttribute::CreateControls(TEditorHost &parent)
{
    CreateControlList(parent);
    // A silent attribute keeps an empty control list: it has neither label nor button, yet counts
    // as having controls in ShownProperty.
    if (Silent)
        return;
    if (!CreateHiddenLabel())
        CreateNameRow();
    AddEditButton(parent);
}

bool TVariableAttribute::Validate(QString &message, int maximumLength)
{
    return ValidateNameRow(message, maximumLength);
}

void TIntegerAttribute::CreateControls(TEditorHost &parent)
{
    CreateControlList(parent);
    if (!CreateHiddenLabel()) {
        m_mainControl = m_controls->CreateLabel(Caption);
        // The field starts with the value read as an integer, whereas the hidden label shows the
        // stored text.
        m_valueControl = m_controls->CreateNumberField(FieldKind(), QString::number(AsInteger({})));
        m_valueControl->SetDigitLimit(DigitCount);
    }
    AddEditButton(parent);
}

// Text that does not read as an integer leaves the old value in place. What is stored is the typed
// text without outer blanks, so " 007" becomes "007" and not "7".
void TIntegerAttribute::StoreFromControls()
{
    int value = 0;
    if (m_valueControl && readsAsInteger(m_valueControl->Text(), value))
        SetValue(m_valueControl->Text().trimmed());
}

bool TIntegerAttribute::Validate(QString &message, int maximumLength)
{
    return ValidateNumber(message, maximumLength, IsIntegerText, kzmsg::LoadMessage(numberFormat));
}

QString TIntegerAttribute::HiddenText() const
{
    return Caption + QLatin1String(", Value=") + Value;
}

bool TIntegerAttributeMinMax::Validate(QString &message, int maximumLength)
{
    // Both limits belong to the range. Text that is no integer, or too large for an int, also
    // fails here and gets the range message instead of the format message.
    const auto inRange = [this](const QString &text) {
        int value = 0;
        return readsAsInteger(text, value) && value >= Minimum && value <= Maximum;
    };
    return ValidateNumber(message, maximumLength, inRange,
        rangeMessage(QString::number(Minimum), QString::number(Maximum)));
}

void TFloatAttribute::CreateControls(TEditorHost &parent)
{
    CreateControlList(parent);
    if (!CreateHiddenLabel()) {
        m_mainControl = m_controls->CreateLabel(Caption);
        // The shortest form that still reads back as the same double, so 0.1 appears as 0.1 and
        // not with its binary tail.
        m_valueControl = m_controls->CreateNumberField(
            FieldKind(), QString::number(AsFloat({}), 'g', QLocale::FloatingPointShortest));
    }
    AddEditButton(parent);
}

// Refused text leaves the old value in place, as for integers.
void TFloatAttribute::StoreFromControls()
{
    if (m_valueControl && readsAsReal(m_valueControl->Text()))
        SetValue(m_valueControl->Text().trimmed());
}

bool TFloatAttribute::Validate(QString &message, int maximumLength)
{
    return ValidateNumber(message, maximumLength, IsRealText, kzmsg::LoadMessage(numberFormat));
}

QString TFloatAttribute::HiddenText() const
{
    return Caption + QLatin1String(", value=") + Value;
}

bool TFloatAttributeMinMax::Validate(QString &message, int maximumLength)
{
    // The typed text itself goes to withinLimits, not a double made from it, so the comparison
    // stays exact at the limits.
    return ValidateNumber(
        message, maximumLength,
        [this](const QString &text) { return withinLimits(text, Minimum, Maximum); },
        rangeMessage(Kzmisc::FormatLoggerNumber(Minimum), Kzmisc::FormatLoggerNumber(Maximum)));
}

void TStringAttribute::CreateControls(TEditorHost &parent)
{
    CreateControlList(parent);
    if (!CreateHiddenLabel()) {
        m_mainControl = m_controls->CreateLabel(Caption);
        m_valueControl = m_controls->CreateNumberField(FieldKind(), Value);
        // No count keeps the field's own limit rather than refusing every key.
        if (CharCount() > 0)
            m_valueControl->SetMaxLength(CharCount());
    }
    AddEditButton(parent);
}

// Unlike the numbers, the text is stored untrimmed, because blanks may belong to it.
void TStringAttribute::StoreFromControls()
{
    if (m_valueControl)
        SetValue(m_valueControl->Text());
}

QString TStringAttribute::HiddenText() const
{
    return Caption + QLatin1String(", value=") + Value;
}

void TBooleanAttribute::CreateControls(TEditorHost &parent)
{
    CreateControlList(parent);
    // The check box carries the caption itself, so one control serves as both label and value.
    if (!CreateHiddenLabel())
        m_mainControl = m_valueControl = m_controls->CreateCheckBox(Caption, ReadsAsTrue(Value));
    AddEditButton(parent);
}

void TBooleanAttribute::StoreFromControls()
{
    if (m_valueControl)
        SetValue(QLatin1String(m_valueControl->Checked() ? "True" : "False"));
}

// A check box's own text is its caption, so the state is put into words here, the same words
// StoreFromControls stores.
QString TBooleanAttribute::ReadControl(const QString &name)
{
    if (AttributeTexts::IsValueName(name) && m_valueControl)
        return QLatin1String(m_valueControl->Checked() ? "True" : "False");
    return {};
}

void TBooleanAttribute::WriteControl(const QString &name, const QString &value)
{
    if (AttributeTexts::IsValueName(name) && m_valueControl)
        m_valueControl->SetChecked(ReadsAsTrue(value));
}

QString TBooleanAttribute::HiddenText() const
{
    return Caption + QLatin1String(", value=") + Value;
}

void TOptionAttribute::StoreFromControls()
{
    if (!m_valueControl)
        return;
    SetText(Value, m_valueControl->Text());
    // OptionsIndex counts from 1, while the property OPTION_INDEX gives the control's own index
    // from 0: the second option is stored as 2 and read there as 1.
    OptionsIndex = m_valueControl->ItemIndex() + 1;
}

QString TOptionAttribute::ReadControl(const QString &name)
{
    if (!m_valueControl)
        return {};
    if (name == QLatin1String("OPTION_INDEX"))
        return QString::number(m_valueControl->ItemIndex());
    if (AttributeTexts::IsValueName(name) || name == QLatin1String("OPTION"))
        return m_valueControl->Text();
    return {};
}

void TOptionAttribute::WriteControl(const QString &, const QString &value)
{
    // The search is exact in case, and a value that is not among the items sets the index to -1. A
    // choice the user has made is left alone.
    if (m_controls && m_valueControl && !UserEdited)
        m_valueControl->SetItemIndex(int(m_valueControl->Items().indexOf(value)));
}

bool TOptionAttribute::Validate(QString &message, int maximumLength)
{
    if (m_valueControl && m_valueControl->Text().isEmpty())
        return Fail(m_valueControl, message, maximumLength, kzmsg::LoadMessage(selectionRequired));
    return true;
}

void TComboAttribute::CreateOptionRow()
{
    m_mainControl = m_controls->CreateLabel(Caption);
    m_valueControl = m_controls->CreateComboBox(Options, OptionsIndex);
}

void TComboAttribute::CreateControls(TEditorHost &parent)
{
    CreateControlList(parent);
    if (!CreateHiddenLabel())
        CreateOptionRow();
    AddEditButton(parent);
}

QString TComboAttribute::HiddenText() const
{
    return Caption + QLatin1String(", option=") + GetOptionText();
}

void TRadioAttribute::CreateControls(TEditorHost &parent)
{
    CreateControlList(parent);
    if (!CreateHiddenLabel()) {
        m_mainControl = m_valueControl
            = m_controls->CreateRadioGroup(Caption, Options, OptionsIndex);
    }
    AddEditButton(parent);
}

QString TRadioAttribute::HiddenText() const
{
    return Caption + QLatin1String(", Option=") + GetOptionText();
}

void TReferenceMemLocAttribute::CreateControls(TEditorHost &parent)
{
    CreateControlList(parent);
    if (!CreateHiddenLabel()) {
        CreateOptionRow();
        // The row is built like any combo row, and its items are then replaced by the variable
        // names the program has at this moment.
        FillCombo(*m_controls, m_valueControl);
    }
    AddEditButton(parent);
}

// The items go in first because both the index and the width depend on them. A Value that names no
// present variable gives the index -1.
void TReferenceMemLocAttribute::FillCombo(TEditControlList &list, TEditControl *combo)
{
    const QStringList names = Kzmain::GetVariableNames();
    combo->SetItems(names);
    combo->SetItemIndex(int(names.indexOf(Value)));
    list.FitComboBoxWidth(combo);
}

// For use when the variables change while the editor is open; the selection is taken again from
// the stored Value. Without a row it does nothing.
void TReferenceMemLocAttribute::RefreshCombo()
{
    if (m_controls && m_valueControl)
        FillCombo(*m_controls, m_valueControl);
}

bool TReferenceMemLocAttribute::Validate(QString &message, int maximumLength)
{
    if (m_valueControl && m_valueControl->Text().isEmpty()) {
        return Fail(m_valueControl, message, maximumLength,
            kzmsg::LoadMessage(referenceRequired) + Caption);
    }
    return true;
}

// --- Arrays ---

void TArrayAttribute::CreateControls(TEditorHost &parent)
{
    // The array's own list stays empty. It marks the array as shown, so that properties are read
    // through ReadControl, while each alias builds its row in a list of its own.
    CreateControlList(parent);
    for (const auto &alias : m_aliases) {
        // Hidden aliases get a row only in custom sensor mode, where AddEditButton lets them be
        // edited.
        if (!alias->UserHidden || parent.CustomSensorMode())
            alias->CreateControls(parent);
    }
}

void TArrayAttribute::DestroyControls()
{
    for (const auto &alias : m_aliases)
        alias->DestroyControls();
    TEditableAttribute::DestroyControls();
}

void TArrayAttribute::PlaceControls(int &top)
{
    // The same top runs through the aliases in order, so a change one row makes to it carries over
    // to the next.
    for (const auto &alias : m_aliases)
        alias->PlaceControls(top);
}

void TArrayAttribute::GetControlBounds(TControlBounds &bounds) const
{
    bounds = {controlLeft, 99999, 0, 0};
    for (const auto &alias : m_aliases) {
        // Each alias gets fresh bounds, since the base method only widens Top and Bottom. Rows at
        // 10 to 30 and 40 to 60 join to 10 to 60; an alias without controls adds nothing.
        TControlBounds own {controlLeft, 99999, 0, 0};
        alias->GetControlBounds(own);
        bounds.Left = std::min(bounds.Left, own.Left);
        bounds.Top = std::min(bounds.Top, own.Top);
        bounds.Right = std::max(bounds.Right, own.Right);
        bounds.Bottom = std::max(bounds.Bottom, own.Bottom);
    }
}

void TArrayAttribute::ShiftControls(int distance)
{
    for (const auto &alias : m_aliases)
        alias->ShiftControls(distance);
}

void TArrayAttribute::StoreFromControls()
{
    for (const auto &alias : m_aliases) {
        // A hidden alias keeps its stored value even when custom sensor mode shows its label.
        if (!alias->UserHidden)
            alias->StoreFromControls();
    }
}

QString TArrayAttribute::ReadControl(const QString &name)
{
    if (!AttributeTexts::IsValueName(name) && name != QLatin1String("INLOCNAME"))
        return {};
    QString text;
    // Each alias adds a blank and its text, so "a" and "b" give " a b", with the blank in front.
    for (const auto &alias : m_aliases)
        text += QLatin1Char(' ') + alias->ReadControl(name);
    return text;
}

void TArrayAttribute::AddTypedNames(std::vector<TTypedName> &names)
{
    for (const auto &alias : m_aliases) {
        if (!alias->UserHidden)
            alias->AddTypedNames(names);
    }
}

bool TArrayAttribute::Validate(QString &message, int maximumLength)
{
    // Stops at the first alias that fails, so the message and the focus belong to that one. An
    // array without aliases passes.
    return std::all_of(m_aliases.cbegin(), m_aliases.cend(),
        [&](const auto &alias) { return alias->Validate(message, maximumLength); });
}

// Shown as a single name row for the whole array, in place of the row for each alias that
// TArrayAttribute builds.
void TRepBlockArrayAttribute::CreateControls(TEditorHost &parent)
{
    CreateControlList(parent);
    if (!CreateHiddenLabel())
        CreateNameRow();
    AddEditButton(parent);
}

void TRepBlockArrayAttribute::GetControlBounds(TControlBounds &bounds) const
{
    // Sets the starting values that the base method leaves to its caller, and then measures this
    // class's single row instead of the aliases.
    bounds.Top = 99999;
    bounds.Bottom = 0;
    TEditableAttribute::GetControlBounds(bounds);
}
