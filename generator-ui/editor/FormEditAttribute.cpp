/*
 * Runs a modal dialog whose rows are built afresh from the class of the attribute it is given.
 * Execute builds the rows, sizes and centres the window, waits for the user, and copies the fields
 * back only after OK, which CheckValues must first let through. The row pointers double as state:
 * a null one means the attribute has no such row, and the checking and storing steps rely on that.
 * m_top is the running position that AddRow and AddBlock advance as rows are added from top to
 * bottom.
 */
#include "generator-ui/editor/FormEditAttribute.h"

#include "generator-ui/editor/AttributeControls.h"
#include "generator-ui/editor/RowsBox.h"
#include "generator-ui/shell/GridHelpers.h"
#include "model/Kzmsg.h"
#include "model/measurements/ArrayAttribute.h"
#include "platform/MessageBox.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int rowGap = 8;
constexpr int buttonGap = 8;

QWidget *widgetOf(TEditControl *control)
{
    // The cast is not checked at run time, so the control must really be a TWidgetControl.
    return static_cast<TWidgetControl *>(control)->Widget();
}

void moveTop(TEditControl *control, int top)
{
    QWidget *widget = widgetOf(control);
    widget->move(widget->x(), top);
}

// Tells by class whether a typed value field is offered; classes derived from these count too.
// Choice and tick-box attributes get their own kind of row in BuildRows instead.
bool hasValueRow(const TEditableAttribute *attribute)
{
    return dynamic_cast<const TVariableAttribute *>(attribute)
        || dynamic_cast<const TIntegerAttribute *>(attribute)
        || dynamic_cast<const TFloatAttribute *>(attribute)
        || dynamic_cast<const TStringAttribute *>(attribute)
        || dynamic_cast<const TRepBlockArrayAttribute *>(attribute);
}

} // namespace

TFormEditAttribute::TFormEditAttribute(QWidget *parent)
    : TVmrForm(parent)
    , ScrollBox(new QScrollArea(this))
    , PnlBackBottom(new QWidget(this))
    , OKBtn(new QPushButton(tr("OK"), PnlBackBottom))
    , CancelBtn(new QPushButton(tr("Cancel"), PnlBackBottom))
    , HelpBtn(new QPushButton(tr("Help"), PnlBackBottom))
    , m_rows(new QWidget)
{
    setObjectName(QStringLiteral("FormEditAttribute"));
    setWindowTitle(tr("Edit Sensor Attribute"));
    // The scroll area takes ownership of m_rows, which was created without a parent. As it is not
    // resizable by the area, LayoutForm has to give it its size.
    ScrollBox->setWidget(m_rows);
    ScrollBox->setWidgetResizable(false);
    ScrollBox->setFrameShape(QFrame::NoFrame);
    ScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    PnlBackBottom->setFixedHeight(buttonPanelHeight);
    auto *buttons = new QHBoxLayout(PnlBackBottom);
    buttons->setContentsMargins(buttonGap, 0, buttonGap, 0);
    buttons->setSpacing(buttonGap);
    buttons->addStretch();
    for (QPushButton *button : {OKBtn, CancelBtn, HelpBtn})
        buttons->addWidget(button);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ScrollBox, 1);
    layout->addWidget(PnlBackBottom);
    OKBtn->setDefault(true);
    // The dialog closes only when the values pass; otherwise it stays open with what the user
    // typed.
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        if (CheckValues())
            accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, &TFormEditAttribute::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] {
        if (m_attribute)
            HelpShowContext(m_attribute->HelpContext);
    });
}

TFormEditAttribute::~TFormEditAttribute() = default;

bool TFormEditAttribute::Execute(TEditableAttribute *attribute)
{
    m_attribute = attribute;
    // The font is taken over before the rows are built, because their widths are measured from it.
    if (QWidget *owner = parentWidget())
        setFont(owner->window()->font());
    setWindowTitle(QLatin1String("Options for ") + attribute->Handle);
    BuildRows();
    LayoutForm();
    // The fields must be read before FreeControls drops them, and m_attribute has to stay set
    // until StoreValues is done.
    const bool ok = exec() == QDialog::Accepted;
    if (ok)
        StoreValues();
    FreeControls();
    m_attribute = nullptr;
    return ok;
}

TEditControl *TFormEditAttribute::AddRow(
    const QString &caption, const std::function<TEditControl *()> &create)
{
    TEditControl *label = m_controls->CreateLabel(caption);
    TEditControl *control = create();
    // With a label ending at x 312 the control starts at 312 + 8 = 320.
    control->SetLeft(label->Bounds().x() + label->Bounds().width() + rowGap);
    // Both widgets go to the running top first, since the alignment starts from the higher of the
    // two. At m_top 12, a label 16 high and an edit 24 high end at y 16 and y 12, and m_top
    // becomes 12 + 24 + 8 = 44.
    moveTop(label, m_top);
    moveTop(control, m_top);
    TControlFactory::AlignLabelAndControl(widgetOf(label), widgetOf(control), m_top);
    return control;
}

TEditControl *TFormEditAttribute::AddBlock(TEditControl *control)
{
    moveTop(control, m_top);
    // The lowest edge is sought among all widgets so far, not just the new one, so the next row
    // cannot overlap an earlier one.
    int bottom = 0;
    for (QWidget *widget : m_controls->Widgets())
        bottom = std::max(bottom, widget->y() + widget->height());
    m_top = bottom + rowGap;
    return control;
}

void TFormEditAttribute::BuildRows()
{
    FreeControls();
    m_controls = std::make_unique<TWidgetControlList>(m_rows, QString());
    // No change handler is needed, as the fields are read only when OK is clicked.
    m_controls->SetOnChange(nullptr);
    m_top = firstTop;
    TEditableAttribute *a = m_attribute;
    CaptionEdit = AddRow(tr("Caption"), [&] { return m_controls->CreateEdit(a->Caption); });
    if (hasValueRow(a)) {
        ValueField = AddRow(tr("Value"),
            [&] { return m_controls->CreateNumberField(a->FieldKind(), a->GetValue()); });
    }
    // The first matching class wins, so an attribute gets at most one of these choice rows. A
    // reference fills its list itself, so its box starts out empty.
    if (auto *reference = dynamic_cast<TReferenceMemLocAttribute *>(a)) {
        OptionCombo = AddRow(tr("Options"), [&] {
            TEditControl *combo = m_controls->CreateComboBox(QString(), 0);
            reference->FillCombo(*m_controls, combo);
            return combo;
        });
    } else if (auto *combo = dynamic_cast<TComboAttribute *>(a)) {
        OptionCombo = AddRow(tr("Options"),
            [&] { return m_controls->CreateComboBox(combo->Options, combo->OptionsIndex); });
    } else if (auto *radio = dynamic_cast<TRadioAttribute *>(a)) {
        OptionRadio = AddBlock(
            m_controls->CreateRadioGroup(tr("Options"), radio->Options, radio->OptionsIndex));
    } else if (dynamic_cast<TBooleanAttribute *>(a)) {
        CheckedBox = AddBlock(m_controls->CreateCheckBox(
            tr("Checked"), TEditableAttribute::ReadsAsTrue(a->GetValue())));
    }
    if (a->HasUnits()) {
        // Two or more units give a list to choose from. A single unit marked with "@" becomes an
        // editable field shown without the mark, which StoreValues puts back; any other unit is a
        // plain label and cannot be changed here.
        AddRow(tr("Units"), [&]() -> TEditControl * {
            if (a->UnitsCount() >= 2)
                return UnitsCombo = m_controls->CreateComboBox(a->Units, a->UnitsIndex);
            if (a->Units.startsWith(QLatin1Char('@')))
                return UnitsField = m_controls->CreateNumberField(11, a->Units.mid(1));
            return UnitsText = m_controls->CreateLabel(a->Units);
        });
    }
    if (!dynamic_cast<TReferenceMemLocAttribute *>(a))
        VisibleBox = AddBlock(m_controls->CreateCheckBox(tr("Visible to User"), !a->UserHidden));
}

void TFormEditAttribute::LayoutForm()
{
    int width = 0;
    int height = 0;
    Kzmisc::ControlsExtent(m_rows, width, height);
    // The window keeps a minimum size for small attributes: an extent of 400 gives 424 and is
    // raised to 480, while 620 gives 644.
    width = std::max(width + 24, 480);
    height = std::max(height, 100);
    const TRowsBoxSize size = FitRowsBox(
        *ScrollBox, m_controls->Widgets(), width, height + firstTop, buttonPanelHeight);
    const auto bounds = TControlFactory::GetBounds(m_controls->Widgets());
    // The rows are centred in the width left beside the vertical scroll bar, so this has to follow
    // FitRowsBox.
    TControlFactory::ShiftAll(m_controls->Widgets(),
        CentringShift(size.clientWidth - size.verticalBar, bounds.Left, bounds.Right, firstTop));
    m_rows->resize(width, height + firstTop);
    resize(size.clientWidth, size.clientHeight);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    move(screen.center() - rect().center());
}

bool TFormEditAttribute::CheckValues()
{
    QString problem;
    TEditControl *failing = nullptr;
    const int kind = m_attribute ? m_attribute->FieldKind() : 0;
    // Kind 7 must read as a whole number and kind 6 as a real one; values of other kinds are not
    // checked here.
    if (ValueField && (kind == 6 || kind == 7)) {
        const QString text = ValueField->Text();
        failing = ValueField;
        if (text.trimmed().isEmpty())
            problem = kzmsg::LoadMessage(173);
        else if (!(kind == 7 ? TEditableAttribute::IsIntegerText(text)
                             : TEditableAttribute::IsRealText(text)))
            problem = kzmsg::LoadMessage(6);
    }
    // The unit is looked at only when the value passed, so the user sees one message at a time.
    if (problem.isEmpty() && UnitsField && TEditableAttribute::HasUnitMarks(UnitsField->Text())) {
        failing = UnitsField;
        problem = TEditableAttribute::unitMarksMessage;
    }
    if (problem.isEmpty())
        return true;
    TMessageBox::critical(this, windowTitle(), problem);
    failing->Focus();
    return false;
}

void TFormEditAttribute::StoreValues()
{
    TEditableAttribute *a = m_attribute;
    a->Caption = CaptionEdit->Text().left(255);
    if (ValueField) {
        // A field of kind 9 goes through RenameResult instead of SetValue.
        if (a->FieldKind() == 9)
            a->RenameResult(ValueField->Text());
        else
            a->SetValue(ValueField->Text());
    }
    auto *option = dynamic_cast<TOptionAttribute *>(a);
    if (option && OptionCombo) {
        // Stored indexes count from 1: the third item, row 2, is stored as 3, and no selection,
        // -1, becomes 0.
        option->OptionsIndex = OptionCombo->ItemIndex() + 1;
        a->SetValue(OptionCombo->Text());
    }
    // With no button chosen, the stored option and value stay as they were.
    if (option && OptionRadio && OptionRadio->ItemIndex() >= 0) {
        option->OptionsIndex = OptionRadio->ItemIndex() + 1;
        a->SetValue(OptionRadio->Text());
    }
    if (CheckedBox)
        a->SetValue(QLatin1String(CheckedBox->Checked() ? "-1" : "0"));
    if (UnitsCombo)
        a->SetUnitsIndex(UnitsCombo->ItemIndex() + 1);
    else if (UnitsField)
        a->SetUnits(QLatin1Char('@') + UnitsField->Text());
    // Without a visibility box, as for a reference, the attribute is stored as not hidden.
    a->UserHidden = VisibleBox && !VisibleBox->Checked();
}

void TFormEditAttribute::FreeControls()
{
    m_controls.reset();
    // The pointers are cleared together with the list their controls came from, so that a row
    // missing from the next attribute reads as null.
    CaptionEdit = ValueField = OptionCombo = OptionRadio = CheckedBox = UnitsField = UnitsCombo
        = UnitsText = VisibleBox = nullptr;
}
