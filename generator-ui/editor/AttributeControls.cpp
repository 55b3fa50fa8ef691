/*
 * Gives the model's attribute rows a widget-backed form, so that they can be read and changed
 * through TEditControl alone. TWidgetControl finds the widget's kind by casts at each call, and a
 * kind that a method does not handle gives an empty result or is passed on to ValueWithoutEvent.
 * TWidgetControlList creates widgets through the one shared factory, which it points at itself
 * before each creation, and wraps each in a control that it owns.
 */
#include "generator-ui/editor/AttributeControls.h"

#include "controls/ValueWithoutEvent.h"
#include "generator-ui/shell/OvcSimpleFieldX.h"
#include "generator-ui/shell/RadioGroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

TWidgetControl::TWidgetControl(QWidget *widget)
    : m_widget(widget)
{
}

QString TWidgetControl::Text() const
{
    if (auto *edit = qobject_cast<QLineEdit *>(m_widget))
        return edit->text();
    if (auto *label = qobject_cast<QLabel *>(m_widget))
        return label->text();
    if (auto *combo = qobject_cast<QComboBox *>(m_widget))
        return combo->currentText();
    // A selected index outside the list, such as -1 for none, gives an empty text.
    if (auto *group = qobject_cast<TRadioGroup *>(m_widget))
        return group->Items().value(group->ItemIndex());
    if (auto *button = qobject_cast<QAbstractButton *>(m_widget))
        return button->text();
    return {};
}

void TWidgetControl::SetText(const QString &text)
{
    if (auto *label = qobject_cast<QLabel *>(m_widget)) {
        label->setText(text);
        // Setting the text does not resize a label that is in no layout, so its bounds are fitted
        // here.
        label->adjustSize();
    } else if (auto *button = qobject_cast<QAbstractButton *>(m_widget)) {
        button->setText(text);
    } else {
        ValueWithoutEvent::setText(m_widget, text);
    }
}

int TWidgetControl::ItemIndex() const
{
    if (auto *combo = qobject_cast<QComboBox *>(m_widget))
        return combo->currentIndex();
    if (auto *group = qobject_cast<TRadioGroup *>(m_widget))
        return group->ItemIndex();
    return -1;
}

void TWidgetControl::SetItemIndex(int index)
{
    if (auto *group = qobject_cast<TRadioGroup *>(m_widget))
        group->SetItemIndex(index);
    else
        ValueWithoutEvent::setItemIndex(m_widget, index);
}

QStringList TWidgetControl::Items() const
{
    QStringList items;
    if (auto *combo = qobject_cast<QComboBox *>(m_widget)) {
        for (int i = 0; i < combo->count(); ++i)
            items.append(combo->itemText(i));
    } else if (auto *group = qobject_cast<TRadioGroup *>(m_widget)) {
        items = group->Items();
    }
    return items;
}

void TWidgetControl::SetItems(const QStringList &items)
{
    if (auto *combo = qobject_cast<QComboBox *>(m_widget)) {
        // Clearing and filling both move the current index, which would otherwise be signalled as
        // a change.
        const QSignalBlocker blocker(combo);
        combo->clear();
        combo->addItems(items);
        // Filling an empty combo box selects its first entry; -1 undoes that, so the caller must
        // choose an index afterwards.
        combo->setCurrentIndex(-1);
    }
}

bool TWidgetControl::Checked() const
{
    // The cast gives null for a freed widget and for one that is no button, and both count as not
    // checked.
    auto *button = qobject_cast<QAbstractButton *>(m_widget);
    return button && button->isChecked();
}

void TWidgetControl::SetChecked(bool checked)
{
    ValueWithoutEvent::setChecked(m_widget, checked);
}

QRect TWidgetControl::Bounds() const
{
    return m_widget ? m_widget->geometry() : QRect();
}

void TWidgetControl::SetLeft(int left)
{
    if (m_widget)
        m_widget->move(left, m_widget->y());
}

void TWidgetControl::SetEnabled(bool enabled)
{
    if (m_widget)
        m_widget->setEnabled(enabled);
}

bool TWidgetControl::Focus()
{
    return ValueWithoutEvent::setFocusToControl(m_widget);
}

void TWidgetControl::SetBold(bool bold)
{
    if (!m_widget)
        return;
    QFont font = m_widget->font();
    font.setBold(bold);
    m_widget->setFont(font);
    // Bold text is wider, so the label is fitted again.
    if (auto *label = qobject_cast<QLabel *>(m_widget))
        label->adjustSize();
}

void TWidgetControl::SetDigitLimit(int digits)
{
    // Other kinds of widget have no such limit and are left alone.
    if (auto *field = qobject_cast<TOvcSimpleFieldX *>(m_widget))
        field->DigitLimit = digits;
}

void TWidgetControl::SetMaxLength(int length)
{
    if (auto *field = qobject_cast<TOvcSimpleFieldX *>(m_widget))
        field->MaxLength = length;
}

TWidgetControlList::TWidgetControlList(QWidget *parent, const QString &loggerModel)
    : m_parent(parent)
    , m_loggerModel(loggerModel)
{
}

TWidgetControlList::~TWidgetControlList()
{
    // The shared factory may still point at this list's m_widgets, which is about to go. It is
    // cleared only in that case, since another list may have taken the factory over.
    if (ControlFactory().Controls == &m_widgets)
        ControlFactory().Controls = nullptr;
    // A widget that the scroll box has already freed reads as null here, and deleting null does
    // nothing.
    for (const auto &control : m_controls)
        delete control->Widget();
}

// Several lists can share the factory, so each creation sets it anew; otherwise a widget could
// land in the list that used it last. A handler given to SetOnChange reaches the factory only at
// the next call of this method.
TControlFactory &TWidgetControlList::Factory()
{
    TControlFactory &factory = ControlFactory();
    factory.Controls = &m_widgets;
    factory.Parent = m_parent;
    factory.OnChange = m_onChange;
    factory.LoggerModel = m_loggerModel;
    return factory;
}

// The control is held by its own pointer, so the returned address stays valid while the vector
// grows, until the list is destroyed.
TEditControl *TWidgetControlList::Keep(QWidget *widget)
{
    m_controls.push_back(std::make_unique<TWidgetControl>(widget));
    return m_controls.back().get();
}

TEditControl *TWidgetControlList::CreateLabel(const QString &caption)
{
    return Keep(Factory().CreateLabel(caption));
}

TEditControl *TWidgetControlList::CreateNumberField(int kind, const QString &text)
{
    return Keep(Factory().CreateNumberField(kind, text));
}

TEditControl *TWidgetControlList::CreateComboBox(const QString &items, int index)
{
    return Keep(Factory().CreateComboBox(items, index));
}

TEditControl *TWidgetControlList::CreateCheckBox(const QString &caption, bool checked)
{
    return Keep(Factory().CreateCheckBox(caption, checked));
}

TEditControl *TWidgetControlList::CreateRadioGroup(
    const QString &caption, const QString &items, int index)
{
    return Keep(Factory().CreateRadioGroup(caption, items, index));
}

TEditControl *TWidgetControlList::CreateButton(const QString &caption)
{
    return Keep(Factory().CreateButton(caption));
}

TEditControl *TWidgetControlList::CreateEdit(const QString &text)
{
    return Keep(Factory().CreateEdit(text));
}

void TWidgetControlList::AlignRow(int &top)
{
    // The row is aligned from the list passed in, so the shared factory need not be set first.
    TControlFactory::AlignRow(&m_widgets, top);
}

void TWidgetControlList::FitComboBoxWidth(TEditControl *combo)
{
    // The static cast is unchecked: the control must come from a TWidgetControlList. One that
    // holds no combo box, or whose widget is gone, is skipped.
    if (auto *box = qobject_cast<QComboBox *>(static_cast<TWidgetControl *>(combo)->Widget()))
        Factory().FitComboBoxWidth(box);
}
