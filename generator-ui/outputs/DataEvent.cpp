/*
 * Fills two dialogs from a table's stored settings and turns their controls back into those
 * settings after OK. A data event's text is split into the controls by Load and put together again
 * by Description, which must write the fields in the order Load reads them. The conditions on
 * offer depend on the measurement chosen, so Load has to select, rebuild the lists and select
 * again. The options dialog carries plain numbers instead: a list position for the behaviour and a
 * flag number for each of its two flags. Both dialogs grey the controls whose box is unchecked
 * through EnableInColour.
 */
#include "generator-ui/outputs/DataEvent.h"

#include "generator-ui/shell/OvcSimpleFieldX.h"
#include "model/devices/Datalogger.h"

#include "interp/lib/values/FileUt32.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>

#include <algorithm>

namespace {

// FillConditions selects the first entry after each rebuild, so the order here decides the
// default: "=" for a measurement, "high" for a flag.
const QStringList measurementConditions = {QStringLiteral("="), QStringLiteral(">"),
    QStringLiteral("<"), QStringLiteral(">="), QStringLiteral("<="), QStringLiteral("<>")};
const QStringList flagConditions = {QStringLiteral("high"), QStringLiteral("low")};
// The position in this list is the stored behaviour, 0 for ring and 1 for fill and stop, so new
// entries must not move these two.
const QStringList behaviours = {QStringLiteral("Ring (newest overwrites oldest)"),
    QStringLiteral("Fill/Stop (stop when full)")};

// The length goes both to the field's own MaxLength and to setMaxLength; keep the two equal. The
// parent owns the field.
TOvcSimpleFieldX *numberField(QWidget *parent, int kind, int maxLength)
{
    auto *field = new TOvcSimpleFieldX(parent);
    field->FieldKind = kind;
    field->MaxLength = maxLength;
    field->setMaxLength(maxLength);
    return field;
}

// The first item equal to the text without regard to case; the selection stays when none is.
void selectText(QComboBox *box, const QString &text)
{
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
            box->setCurrentIndex(i);
            return;
        }
    }
}

// An empty count shows and counts as 0.
QString countText(const TOvcSimpleFieldX *field)
{
    // UpdateTotals reads an empty text as 0 as well, so the words under the total agree with the
    // sum.
    return field->text().isEmpty() ? QStringLiteral("0") : field->text();
}

} // namespace

namespace kzDataEvent {

QString Field(const QString &description, int n)
{
    // Field 3 of "10,Rain,>,5" is ">".
    return fileUt32::ExtractWord(n, description, QStringLiteral(","));
}

QStringList FlagNames(const TDatalogger &datalogger)
{
    QStringList names;
    // The wording matters beyond display: FillConditions tells a flag by the word "Flag", and a
    // stored description finds its flag again by the whole text.
    for (const auto &flag : datalogger.Flags)
        names << QStringLiteral("Flag %1").arg(flag->FlagNumber);
    return names;
}

void EnableInColour(QWidget *control, bool enabled)
{
    control->setEnabled(enabled);
    QPalette palette = control->palette();
    const QColor colour = enabled ? QColor(Qt::black) : QColor(128, 128, 128);
    // The colour is set for all three groups because Qt draws a disabled control from the Disabled
    // group and one in a window without focus from the Inactive group; with one group left out,
    // the control would show another colour in that state.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Text, colour);
        palette.setColor(group, QPalette::WindowText, colour);
        palette.setColor(group, QPalette::ButtonText, colour);
    }
    control->setPalette(palette);
}

} // namespace kzDataEvent

// The flag names are taken from the datalogger once, here, and the datalogger itself is not kept,
// so flags added later do not appear in an existing dialog. The condition lists stay empty until
// Load or a choice of the user fills them.
TDataEvent::TDataEvent(
    const QStringList &measurements, const TDatalogger &datalogger, QWidget *parent)
    : TButtonDialog(QStringLiteral("DataEvent"), QStringLiteral("Data Event"), 320, parent)
    , Before(numberField(this, TOvcSimpleFieldX::IntegerField, 6))
    , After(numberField(this, TOvcSimpleFieldX::IntegerField, 5))
    , lblTrigger(new QLabel(QStringLiteral("Trigger"), this))
    , TriggerMeasurementField(new QComboBox(this))
    , TriggerConditionField(new QComboBox(this))
    , TriggerValue(numberField(this, TOvcSimpleFieldX::RealField, 6))
    , OptionalStopTrigger(new QCheckBox(QStringLiteral("Optional Stop Trigger"), this))
    , StopMeasurementField(new QComboBox(this))
    , StopConditionField(new QComboBox(this))
    , StopValue(numberField(this, TOvcSimpleFieldX::RealField, 6))
    , lblTotal(new QLabel(this))
    , FeedBack(new QLabel(this))
    , m_measurements(measurements + kzDataEvent::FlagNames(datalogger))
{
    Before->setObjectName(QStringLiteral("Before"));
    After->setObjectName(QStringLiteral("After"));
    TriggerMeasurementField->setObjectName(QStringLiteral("TriggerMeasurementField"));
    TriggerConditionField->setObjectName(QStringLiteral("TriggerConditionField"));
    TriggerValue->setObjectName(QStringLiteral("TriggerValue"));
    OptionalStopTrigger->setObjectName(QStringLiteral("OptionalStopTrigger"));
    StopMeasurementField->setObjectName(QStringLiteral("StopMeasurementField"));
    StopConditionField->setObjectName(QStringLiteral("StopConditionField"));
    StopValue->setObjectName(QStringLiteral("StopValue"));
    TriggerValue->DigitLimit = 5;
    StopValue->DigitLimit = 5;

    // The trigger takes the left two columns and the stop trigger the right two. ArrangeControls
    // relies on lblTrigger and the stop trigger's box sharing row 1, since it draws its rule from
    // the one to the other.
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Records"), this), 0, 0);
    grid->addWidget(Before, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Before"), this), 0, 2);
    grid->addWidget(lblTrigger, 1, 0, 1, 2);
    grid->addWidget(OptionalStopTrigger, 1, 2, 1, 2);
    grid->addWidget(TriggerMeasurementField, 2, 0, 1, 2);
    grid->addWidget(StopMeasurementField, 2, 2, 1, 2);
    auto *triggerRow = new QHBoxLayout;
    triggerRow->addWidget(TriggerConditionField);
    triggerRow->addWidget(TriggerValue);
    auto *stopRow = new QHBoxLayout;
    stopRow->addWidget(StopConditionField);
    stopRow->addWidget(StopValue);
    grid->addLayout(triggerRow, 3, 0, 1, 2);
    grid->addLayout(stopRow, 3, 2, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Records"), this), 4, 0);
    grid->addWidget(After, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("After"), this), 4, 2);
    grid->addWidget(lblTotal, 5, 0, 1, 4);
    grid->addWidget(FeedBack, 6, 0, 1, 4);
    Content->addLayout(grid);

    TriggerMeasurementField->addItems(m_measurements);
    StopMeasurementField->addItems(m_measurements);
    // Only a choice of the user rebuilds a condition list; loading a description rebuilds them
    // in its own order.
    connect(TriggerMeasurementField, &QComboBox::activated, this,
        [this] { FillConditions(TriggerMeasurementField, TriggerConditionField, TriggerValue); });
    connect(StopMeasurementField, &QComboBox::activated, this,
        [this] { FillConditions(StopMeasurementField, StopConditionField, StopValue); });
    // Qt raises clicked for the user's clicks and not for setChecked, so Load has to make these
    // two calls itself.
    connect(OptionalStopTrigger, &QCheckBox::clicked, this, [this] {
        UpdateStopControls();
        UpdateTotals();
    });
    // Unlike clicked, textChanged also comes from setText, so the totals are already recalculated
    // while Load is still filling the dialog; its last call to UpdateTotals settles them.
    connect(Before, &QLineEdit::textChanged, this, &TDataEvent::UpdateTotals);
    connect(After, &QLineEdit::textChanged, this, &TDataEvent::UpdateTotals);
}

bool TDataEvent::Execute(QString &description, int maximumLength)
{
    Load(description);
    if (!ExecuteWithOwnerFont())
        return false;
    description = Description(maximumLength);
    return true;
}

// Fields 1 and 8 are the record counts, 2 to 4 the trigger's measurement, condition and value, 5
// to 7 the same for the stop trigger, and 9 its check box. The measurement must be selected before
// FillConditions runs, because the kind of measurement decides which conditions the list gets. For
// a trigger "Flag 2,low" the first selection finds Flag 2, the rebuild offers "high" and "low"
// with "high" selected, and only the last selection sets "low".
void TDataEvent::Load(const QString &description)
{
    using kzDataEvent::Field;
    Before->setText(Field(description, 1));
    SelectFromDescription(description);
    FillConditions(TriggerMeasurementField, TriggerConditionField, TriggerValue);
    TriggerValue->setText(Field(description, 4));
    SelectFromDescription(description);
    FillConditions(StopMeasurementField, StopConditionField, StopValue);
    StopValue->setText(Field(description, 7));
    After->setText(Field(description, 8));
    // Anything but "1" leaves the stop trigger off.
    OptionalStopTrigger->setChecked(Field(description, 9) == QLatin1String("1"));
    // Now both condition lists hold the conditions the description names.
    SelectFromDescription(description);
    UpdateStopControls();
    UpdateTotals();
}

QString TDataEvent::Description(int maximumLength) const
{
    QString text;
    // The text is cut after every part, so a description that is too long keeps its beginning and
    // loses its last fields first.
    const auto append = [&](const QString &part) { text = (text + part).left(maximumLength); };
    // The fields are read as the words between commas, so an empty one would shift every later
    // field: an empty number is written as 0, an empty list as a new table's "?" and "=".
    const auto shown = [](const QString &part, const char *empty) {
        return part.trimmed().isEmpty() ? QLatin1String(empty) : part;
    };
    // Were an empty count written as nothing, ",Flag 1,high" would be read back with "Flag 1" as
    // the count of records before the trigger.
    append(shown(Before->text(), "0"));
    for (const QString &part : {shown(TriggerMeasurementField->currentText(), "?"),
             shown(TriggerConditionField->currentText(), "="), shown(TriggerValue->text(), "0"),
             shown(StopMeasurementField->currentText(), "?"),
             shown(StopConditionField->currentText(), "="), shown(StopValue->text(), "0"),
             shown(After->text(), "0"),
             QString(OptionalStopTrigger->isChecked() ? QLatin1Char('1') : QLatin1Char('0'))}) {
        append(QStringLiteral(","));
        append(part);
    }
    return text;
}

void TDataEvent::SelectFromDescription(const QString &description)
{
    // selectText leaves the selection alone when it finds no match, so without this reset a name
    // missing from the list would keep the choice of the description loaded before.
    ResetSelections();
    selectText(TriggerMeasurementField, kzDataEvent::Field(description, 2));
    selectText(TriggerConditionField, kzDataEvent::Field(description, 3));
    selectText(StopMeasurementField, kzDataEvent::Field(description, 5));
    selectText(StopConditionField, kzDataEvent::Field(description, 6));
}

void TDataEvent::ResetSelections()
{
    for (QComboBox *box :
        {TriggerMeasurementField, TriggerConditionField, StopMeasurementField, StopConditionField})
        box->setCurrentIndex(box->count() > 0 ? 0 : -1);
}

void TDataEvent::UpdateStopControls()
{
    for (QWidget *control :
        std::initializer_list<QWidget *> {StopMeasurementField, StopConditionField, StopValue})
        kzDataEvent::EnableInColour(control, OptionalStopTrigger->isChecked());
}

void TDataEvent::UpdateTotals()
{
    // An empty or unreadable number counts as 0.
    const int before = Before->text().toInt();
    const int after = After->text().toInt();
    const QString beforeText = countText(Before) + QStringLiteral(" before");
    const QString afterText = countText(After) + QStringLiteral(" after");
    if (OptionalStopTrigger->isChecked()) {
        // The 2 stands for the trigger and stop trigger records: 10 before and 5 after give "17+",
        // the plus sign for the unknown number between the triggers. Without a stop trigger the
        // same counts give exactly 16.
        lblTotal->setText(QStringLiteral("Total Records Stored = %1+").arg(before + after + 2));
        FeedBack->setText(QStringLiteral("(") + beforeText
            + QStringLiteral(" + 1 trigger + ? between triggers + 1 stop trigger + ") + afterText
            + QStringLiteral(")"));
    } else {
        lblTotal->setText(QStringLiteral("Total Records Stored = %1").arg(before + after + 1));
        FeedBack->setText(QStringLiteral("(") + beforeText + QStringLiteral(" + 1 trigger + ")
            + afterText + QStringLiteral(")"));
    }
}

void TDataEvent::FillConditions(
    const QComboBox *measurement, QComboBox *condition, TOvcSimpleFieldX *value)
{
    const bool flag = measurement->currentText().contains(QLatin1String("Flag"));
    // The former condition is lost even when the new list also has it: changing from one
    // measurement to another turns ">" back into "=". This is why Load selects the conditions
    // after its last rebuild.
    condition->clear();
    condition->addItems(flag ? flagConditions : measurementConditions);
    condition->setCurrentIndex(0);
    value->setEnabled(!flag);
}

void TDataEvent::showEvent(QShowEvent *event)
{
    TButtonDialog::showEvent(event);
    // The rule is measured from the positions of laid-out controls, which the constructor does not
    // have yet.
    ArrangeControls();
}

void TDataEvent::ArrangeControls()
{
    // The trigger's caption runs on as a rule up to the stop trigger's box.
    const QFontMetrics metrics(lblTrigger->font());
    // Starting again from the bare word keeps the rule from growing each time the dialog is shown.
    QString rule = QStringLiteral("Trigger");
    const int room = OptionalStopTrigger->x() - 8 - lblTrigger->x();
    // The next dash is measured before it is added, so the caption ends at least 8 pixels short of
    // the box; with too little room it stays "Trigger".
    while (metrics.horizontalAdvance(rule + QLatin1Char('-')) <= room)
        rule += QLatin1Char('-');
    lblTrigger->setText(rule);
}

// The datalogger is kept by reference and its flags are read again on every Execute, so it must
// outlive the dialog.
TTableOptions::TTableOptions(const TDatalogger &datalogger, QWidget *parent)
    : TButtonDialog(QStringLiteral("TableOptions"), QStringLiteral("Options"), 321, parent)
    , lblBehavior(new QLabel(QStringLiteral("Table Behavior"), this))
    , TableBehaviorCombo(new QComboBox(this))
    , StoreFilemarkCheckBox(new QCheckBox(QStringLiteral("Store Filemark"), this))
    , StoreFilemarkCombo(new QComboBox(this))
    , SetCheckBox(new QCheckBox(QStringLiteral("Set"), this))
    , SetCombo(new QComboBox(this))
    , m_datalogger(datalogger)
{
    TableBehaviorCombo->setObjectName(QStringLiteral("TableBehaviorCombo"));
    StoreFilemarkCheckBox->setObjectName(QStringLiteral("StoreFilemarkCheckBox"));
    StoreFilemarkCombo->setObjectName(QStringLiteral("StoreFilemarkCombo"));
    SetCheckBox->setObjectName(QStringLiteral("SetCheckBox"));
    SetCombo->setObjectName(QStringLiteral("SetCombo"));
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->addWidget(lblBehavior, 0, 0);
    grid->addWidget(TableBehaviorCombo, 0, 1);
    grid->addWidget(StoreFilemarkCheckBox, 1, 0);
    grid->addWidget(StoreFilemarkCombo, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("When Table Full"), this), 2, 0);
    grid->addWidget(SetCheckBox, 3, 0);
    grid->addWidget(SetCombo, 3, 1);
    Content->addLayout(grid);
    connect(StoreFilemarkCheckBox, &QCheckBox::clicked, this, &TTableOptions::UpdateControls);
    connect(SetCheckBox, &QCheckBox::clicked, this, &TTableOptions::UpdateControls);
}

bool TTableOptions::Execute(int &behaviour, int &fileMark, int &setFlag)
{
    TableBehaviorCombo->clear();
    TableBehaviorCombo->addItems(behaviours);
    // A behaviour other than 0 or 1 shows as no selection, and is returned as -1 if the user
    // leaves it so.
    TableBehaviorCombo->setCurrentIndex(behaviour >= 0 && behaviour < 2 ? behaviour : -1);
    // The scripts take the stored value for the flag's number; read as a place in the list of
    // free flags it would name another flag as soon as one before it is taken or freed. The flag
    // chosen before stays on offer even while it counts as used.
    const auto load = [&](QCheckBox *box, QComboBox *list, int value) {
        list->clear();
        // With flags 1 to 4 of which 2 is used, a stored 2 offers all four, while a stored 0
        // offers 1, 3 and 4.
        for (const auto &flag : m_datalogger.Flags) {
            if (!flag->Used() || flag->FlagNumber == value)
                list->addItem(QStringLiteral("Flag %1").arg(flag->FlagNumber));
        }
        box->setChecked(value != 0);
        // For 0, or a flag the datalogger does not have, findText gives -1 and the first flag on
        // offer is selected. With 0 the box is unchecked, so that selection is not stored unless
        // the user checks it.
        list->setCurrentIndex(list->count() > 0
                ? std::max(0, list->findText(QStringLiteral("Flag %1").arg(value)))
                : -1);
    };
    load(StoreFilemarkCheckBox, StoreFilemarkCombo, fileMark);
    load(SetCheckBox, SetCombo, setFlag);
    // Filling the boxes by setChecked raises no clicked, so the lists are enabled or greyed here
    // before the dialog appears.
    UpdateControls();
    if (!ExecuteWithOwnerFont())
        return false;
    const int chosen = TableBehaviorCombo->currentIndex();
    behaviour = chosen == 0 || chosen == 1 ? chosen : -1;
    // With no free flag the list has no selection, which stores 0.
    const auto flagOf = [](const QCheckBox *box, const QComboBox *list) {
        // The number is the second word of the entry, so "Flag 3" gives 3; the entries made in
        // load must keep that form. An unchecked box stores 0 whatever its list shows.
        return box->isChecked()
            ? fileUt32::ExtractWord(2, list->currentText(), QStringLiteral(" ")).toInt()
            : 0;
    };
    fileMark = flagOf(StoreFilemarkCheckBox, StoreFilemarkCombo);
    setFlag = flagOf(SetCheckBox, SetCombo);
    return true;
}

void TTableOptions::UpdateControls()
{
    kzDataEvent::EnableInColour(StoreFilemarkCombo, StoreFilemarkCheckBox->isChecked());
    kzDataEvent::EnableInColour(SetCombo, SetCheckBox->isChecked());
}
