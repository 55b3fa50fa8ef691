/*
 * Finds out the control's class with qobject_cast and runs the matching setter silently. Standard
 * Qt widgets only need their signals blocked; our own controls also have an OnChange member, which
 * signal blocking does not reach, so detached() takes it away for the duration of the call. The
 * two focus routines at the end are separate from this and change no values.
 */
#include "controls/ValueWithoutEvent.h"

#include "controls/VmrBaudRatePicker.h"
#include "controls/VmrDateTimePicker.h"
#include "controls/VmrIntervalPicker.h"
#include "controls/VmrNumberEdit.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTextEdit>

#include <cmath>

namespace {

// Runs the setter with the handler and the object's signals detached; both come back even when
// the setter throws.
template<typename Handler, typename Setter>
void detached(QObject *object, Handler &handler, Setter setter)
{
    // The blocker puts back the state it found, so a control whose signals were already blocked
    // stays blocked. Being declared first it is destroyed last, after the handler has been
    // restored.
    const QSignalBlocker blocker(object);
    Handler saved = std::move(handler);
    // A moved-from handler is not sure to be empty, so it is emptied explicitly. A handler
    // assigned while the setter runs is lost, since the saved one is written over it.
    handler = nullptr;
    try {
        setter();
    } catch (...) {
        handler = std::move(saved);
        throw;
    }
    handler = std::move(saved);
}

template<typename Setter> void blocked(QObject *object, Setter setter)
{
    // Blocks the signals of this object only; objects inside it or connected with it still send
    // theirs.
    const QSignalBlocker blocker(object);
    setter();
}

} // namespace

namespace ValueWithoutEvent {

void setChecked(QObject *control, bool checked)
{
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        blocked(button, [&] { button->setChecked(checked); });
    else if (auto *action = qobject_cast<QAction *>(control))
        blocked(action, [&] { action->setChecked(checked); });
}

void setItemIndex(QObject *control, int index)
{
    // Our own class is asked for before the Qt one: a picker matched as a plain combo box would
    // have its signals blocked but would still run OnChange. The same order is kept in setText().
    if (auto *baud = qobject_cast<TVmrBaudRatePicker *>(control))
        detached(baud, baud->OnChange, [&] { baud->setCurrentIndex(index); });
    else if (auto *combo = qobject_cast<QComboBox *>(control))
        blocked(combo, [&] { combo->setCurrentIndex(index); });
    else if (auto *list = qobject_cast<QListWidget *>(control))
        blocked(list, [&] { list->setCurrentRow(index); });
}

void setText(QObject *control, const QString &text)
{
    // In a combo box that is not editable, setCurrentText() selects the item with that text and
    // changes nothing when there is none.
    if (auto *number = qobject_cast<TVmrNumberEdit *>(control))
        detached(number, number->OnChange, [&] { number->setText(text); });
    else if (auto *edit = qobject_cast<QLineEdit *>(control))
        blocked(edit, [&] { edit->setText(text); });
    else if (auto *rich = qobject_cast<QTextEdit *>(control))
        blocked(rich, [&] { rich->setPlainText(text); });
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(control))
        blocked(memo, [&] { memo->setPlainText(text); });
    else if (auto *combo = qobject_cast<QComboBox *>(control))
        blocked(combo, [&] { combo->setCurrentText(text); });
    else if (auto *list = qobject_cast<QListWidget *>(control)) {
        list->clear();
        // Splitting an empty string gives one empty item, so empty text is left out and the list
        // stays empty. Empty lines inside a text do count: "a", an empty line and "b" become three
        // items.
        if (!text.isEmpty())
            list->addItems(text.split(u'\n'));
    }
}

void setValue(QObject *control, double value)
{
    // For a spin box halves round away from zero, 2.5 to 3 and -2.5 to -3, and the box then limits
    // the result to its own range.
    if (auto *number = qobject_cast<TVmrNumberEdit *>(control))
        detached(number, number->OnChange, [&] { number->setValue(value); });
    else if (auto *spin = qobject_cast<QSpinBox *>(control))
        blocked(spin, [&] { spin->setValue(static_cast<int>(std::lround(value))); });
}

void setInterval(QObject *picker, qint64 milliseconds)
{
    if (auto *p = qobject_cast<TVmrIntervalPicker *>(picker))
        detached(p, p->OnChange, [&] { p->setInterval(milliseconds); });
}

void setBaudRate(QObject *picker, int rate)
{
    if (auto *p = qobject_cast<TVmrBaudRatePicker *>(picker))
        detached(p, p->OnChange, [&] { p->SetBaudRate(rate); });
}

void setVmrTime(QObject *picker, qint64 time)
{
    if (auto *p = qobject_cast<TVmrMomentPicker *>(picker))
        detached(p, p->OnChange, [&] { p->SetVmrTime(time); });
}

void setDate(QObject *picker, const QDate &date)
{
    if (auto *p = qobject_cast<TVmrMomentPicker *>(picker))
        detached(p, p->OnChange, [&] { p->SetDate(date); });
}

void setTime(QObject *picker, const QTime &time)
{
    if (auto *p = qobject_cast<TVmrMomentPicker *>(picker))
        detached(p, p->OnChange, [&] { p->SetTime(time); });
}

bool setFocusToControl(QWidget *control)
{
    if (!control || !control->isVisible())
        return false;
    // The walk does not stop at the window but goes on to the window's parent, so a control in a
    // dialog is also refused when the window owning that dialog is disabled or hidden, which
    // isVisible() above does not tell.
    for (QWidget *w = control; w; w = w->parentWidget()) {
        if (!w->isEnabled() || w->isHidden())
            return false;
    }
    control->setFocus(Qt::OtherFocusReason);
    return true;
}

bool SetFocusToHighestControl(QGroupBox *groupBox)
{
    if (!groupBox)
        return false;
    QWidget *highest = nullptr;
    const auto children = groupBox->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        // A child placed at 99999 or lower down is passed over as if it were hidden.
        if (child->isHidden() || child->y() >= 99999)
            continue;
        // The strict comparison keeps the first of two children at the same height: with tops at
        // 40, 12 and 12, the second child wins.
        if (!highest || child->y() < highest->y())
            highest = child;
    }
    // There is no second choice: when the highest child is disabled the result is false and the
    // focus stays where it was.
    return highest && setFocusToControl(highest);
}

} // namespace ValueWithoutEvent
