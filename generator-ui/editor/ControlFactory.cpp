/*
 * Builds the labels and input widgets of the attribute editors and holds the geometry helpers that
 * line them up, measure them and shift them. A Create method makes its widget without a parent,
 * passes it to Add to be parented, listed and shown, and then sizes it; for input widgets it last
 * connects the change signal if OnChange is set. The static helpers work on a list passed in,
 * their member counterparts on Controls. Since one shared factory serves the process, settings
 * left by one caller are still in force for the next.
 */
#include "generator-ui/editor/ControlFactory.h"

#include "generator-ui/shell/OvcSimpleFieldX.h"
#include "generator-ui/shell/RadioGroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace {

// Empty parts are dropped, so "a,,b" gives two words and an empty text gives none. Item indexes
// therefore count only the words that remain.
QStringList words(const QString &text)
{
    return text.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// The Delphi-sized drop-down list a combo box starts from before it is fitted.
constexpr int initialComboWidth = 145;

} // namespace

TControlFactory &ControlFactory()
{
    static TControlFactory factory;
    return factory;
}

bool TControlFactory::HasLongRealField(const QString &model)
{
    static const QStringList models {
        QStringLiteral("QL7X"), QStringLiteral("QL4"), QStringLiteral("QL9X")};
    // The whole name has to match once outer spaces are cut: " ql4 " does, "QL40" does not.
    return models.contains(model.trimmed(), Qt::CaseInsensitive);
}

void TControlFactory::Add(QWidget *control)
{
    // Taking a parent also brings in its font, which is why the Create methods measure their
    // widgets only after this call.
    control->setParent(Parent);
    if (Controls)
        Controls->append(control);
    // Without a parent a control would show as a window of its own.
    if (Parent)
        control->show();
}

void TControlFactory::Changed() const
{
    if (OnChange)
        OnChange();
}

QLabel *TControlFactory::CreateLabel(const QString &caption)
{
    auto *label = new QLabel(caption);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Add(label);
    label->adjustSize();
    // The right edge is fixed and the left one follows: a label 50 pixels wide starts at x 262.
    label->move(labelRight - label->width(), label->y());
    return label;
}

QLineEdit *TControlFactory::CreateEdit(const QString &text)
{
    auto *edit = new QLineEdit(text);
    edit->setModified(false);
    Add(edit);
    edit->setGeometry(controlLeft, edit->y(), editWidth, edit->sizeHint().height());
    // textEdited reports typing only, so a later setText from code does not call the handler. The
    // handler is copied, so later changes to OnChange do not reach this field.
    if (OnChange)
        QObject::connect(edit, &QLineEdit::textEdited, edit, [handler = OnChange] { handler(); });
    return edit;
}

TOvcSimpleFieldX *TControlFactory::CreateNumberField(int kind, const QString &text)
{
    auto *field = new TOvcSimpleFieldX;
    field->FieldKind = kind;
    field->setText(text);
    switch (kind) {
    case TOvcSimpleFieldX::RealField: {
        // Models in the long list allow 8 characters and 6 digits, the others 7 and 5. LoggerModel
        // must be set before this call, as the limits are not updated afterwards.
        const bool longField = HasLongRealField(LoggerModel);
        field->MaxLength = longField ? 8 : 7;
        field->DigitLimit = longField ? 6 : 5;
        break;
    }
    case TOvcSimpleFieldX::IntegerField:
        field->MaxLength = 5;
        field->DigitLimit = 4;
        break;
    case TOvcSimpleFieldX::NameField:
        field->MaxLength = 9;
        break;
    default:
        break;
    }
    Add(field);
    field->setGeometry(controlLeft, field->y(), numberFieldWidth, field->sizeHint().height());
    if (OnChange)
        QObject::connect(field, &QLineEdit::textEdited, field, [handler = OnChange] { handler(); });
    return field;
}

QComboBox *TControlFactory::CreateComboBox(const QString &items, int index)
{
    auto *combo = new QComboBox;
    combo->addItems(words(items));
    // Set before the signal is connected below, so the initial choice raises no change event.
    combo->setCurrentIndex(index - 1);
    Add(combo);
    // The starting width matters: FitComboBoxWidth moves other controls by the difference from it.
    // With a widest item of 70 pixels the box becomes 164 wide and they move by 19.
    combo->setGeometry(controlLeft, combo->y(), initialComboWidth, combo->sizeHint().height());
    FitComboBoxWidth(combo);
    if (OnChange) {
        QObject::connect(
            combo, &QComboBox::currentIndexChanged, combo, [handler = OnChange] { handler(); });
    }
    return combo;
}

QCheckBox *TControlFactory::CreateCheckBox(const QString &caption, bool state)
{
    auto *box = new QCheckBox(caption);
    box->setChecked(state);
    Add(box);
    const int width = box->fontMetrics().horizontalAdvance(caption) + 20;
    box->setGeometry(controlLeft, box->y(), width, box->sizeHint().height());
    if (OnChange)
        QObject::connect(box, &QCheckBox::toggled, box, [handler = OnChange] { handler(); });
    return box;
}

TRadioGroup *TControlFactory::CreateRadioGroup(
    const QString &caption, const QString &items, int index)
{
    const QStringList choices = words(items);
    auto *group = new TRadioGroup(caption, choices);
    group->SetItemIndex(index - 1);
    Add(group);
    const QFontMetrics metrics = group->fontMetrics();
    // One text line for the caption and one for each choice, later stretched by half for spacing:
    // 3 choices at 16 pixels a line give 64, and so a height of 96.
    int height = metrics.height();
    int width = metrics.horizontalAdvance(caption);
    for (const QString &choice : choices) {
        height += metrics.height();
        width = std::max(width, int(metrics.horizontalAdvance(choice)));
    }
    group->setGeometry(controlLeft, group->y(), width + 36, int(std::lround(height * 1.5)));
    if (OnChange)
        QObject::connect(group, &TRadioGroup::Clicked, group, [handler = OnChange] { handler(); });
    return group;
}

QPushButton *TControlFactory::CreateButton(const QString &caption)
{
    auto *button = new QPushButton(caption);
    Add(button);
    button->setGeometry(controlLeft, button->y(), buttonWidth, button->sizeHint().height());
    if (OnChange)
        QObject::connect(
            button, &QPushButton::clicked, button, [handler = OnChange] { handler(); });
    return button;
}

void TControlFactory::AlignRow(const TControlList *list, int &top)
{
    if (!list)
        return;
    int tallest = 0;
    for (const QWidget *control : *list)
        tallest = std::max(tallest, control->height());
    // Controls share a centre line, with halves rounded down: at top 12, with the tallest 30 high,
    // a control 21 high lands at 12 + 15 - 10 = 17.
    for (QWidget *control : *list)
        control->move(control->x(), top + tallest / 2 - control->height() / 2);
    top += tallest + rowGap;
}

void TControlFactory::AlignLabelAndControl(QWidget *label, QWidget *control, int &top)
{
    // The incoming value of top is discarded: the row starts at the higher of the two widgets, so
    // callers move both to the wanted place first.
    top = std::min(label->y(), control->y());
    const TControlList row {label, control};
    AlignRow(&row, top);
}

TControlFactory::TBounds TControlFactory::GetBounds(const TControlList &list)
{
    TBounds bounds {controlLeft, 0};
    for (const QWidget *control : list) {
        bounds.Left = std::min(bounds.Left, control->x());
        bounds.Right = std::max(bounds.Right, control->x() + control->width());
    }
    return bounds;
}

TControlFactory::TBounds TControlFactory::GetBounds() const
{
    return Controls ? GetBounds(*Controls) : TBounds {controlLeft, 0};
}

void TControlFactory::ShiftAll(const TControlList &list, int dx)
{
    for (QWidget *control : list)
        control->move(control->x() + dx, control->y());
}

void TControlFactory::ShiftAll(int dx)
{
    if (Controls)
        ShiftAll(*Controls, dx);
}

void TControlFactory::ShiftControlsRightOf(const QWidget *control, int dx)
{
    if (!Controls)
        return;
    // Only x is compared, so the list should hold a single row: a control further right moves
    // whatever its y is. Controls starting at the same x stay, and so does the given control
    // itself.
    for (QWidget *other : std::as_const(*Controls)) {
        if (other->x() > control->x())
            other->move(other->x() + dx, other->y());
    }
}

void TControlFactory::FitComboBoxWidth(QComboBox *combo)
{
    const QFontMetrics metrics = combo->fontMetrics();
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i)
        widest = std::max(widest, int(metrics.horizontalAdvance(combo->itemText(i))));
    const int width = 2 * widest + 24;
    // Negative when the box shrinks, which pulls the controls to its right back to the left.
    const int change = width - combo->width();
    combo->resize(width, combo->height());
    ShiftControlsRightOf(combo, change);
}
