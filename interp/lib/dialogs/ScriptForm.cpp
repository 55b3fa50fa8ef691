/*
 * Builds the window from controls that the Add methods parent to the form, and finds them again by
 * searching its direct children for their id. Signals from the controls lead through
 * controlChanged to run, as the first show does through showEvent. There a handler's exception is
 * stored and the dialog is told to close, and Execute raises the exception again once exec has
 * returned.
 */
#include "interp/lib/dialogs/ScriptForm.h"

#include "interp/parse/BasicParser.h"

namespace interp {

THTRPForm::THTRPForm(QWidget *parent, const std::string &screenName, TBasicParser &engine)
    : QDialog(parent)
    , m_screenName(screenName)
    , m_engine(engine)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

THTRPEdit *THTRPForm::AddEdit(uint16_t id)
{
    auto *edit = new THTRPEdit(this, id);
    // textChanged also fires when code sets the text, so SetEditText with a new text reaches
    // OnControl, unless a control handler is already running.
    connect(edit, &QLineEdit::textChanged, this, [this, id] { controlChanged(id); });
    return edit;
}

THTRPCheckBox *THTRPForm::AddCheckBox(uint16_t id, const QString &caption)
{
    auto *box = new THTRPCheckBox(this, id);
    box->setText(caption);
    // clicked, unlike toggled, is not emitted by setChecked, so SetCheckState never runs
    // OnControl.
    connect(box, &QCheckBox::clicked, this, [this, id] { controlChanged(id); });
    return box;
}

THTRPBitBtn *THTRPForm::AddButton(uint16_t id, const QString &caption)
{
    auto *button = new THTRPBitBtn(this, id);
    button->setText(caption);
    // QDialog makes its push buttons auto-default, and Enter pressed in an edit would then click
    // one of them.
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this, id] { controlChanged(id); });
    return button;
}

THTRPStatic *THTRPForm::AddStatic(uint16_t id, const QString &text)
{
    auto *label = new THTRPStatic(this, id);
    label->setText(text);
    // Keeps Qt from rendering text that looks like markup as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

template<class Control> QList<Control *> THTRPForm::controls(uint16_t id) const
{
    // By the class itself: the controls share their meta-objects with their Qt bases.
    QList<Control *> found;
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (auto *control = dynamic_cast<Control *>(child); control && control->ControlId == id)
            found.append(control);
    }
    return found;
}

void THTRPForm::SetEditText(uint16_t id, const QString &text)
{
    for (THTRPEdit *edit : controls<THTRPEdit>(id))
        edit->setText(text);
}

QString THTRPForm::GetEditText(uint16_t id) const
{
    const QList<THTRPEdit *> edits = controls<THTRPEdit>(id);
    // Ids may repeat: with two edits under id 5, SetEditText changes both, while this reads the
    // last one.
    return edits.isEmpty() ? QString() : edits.last()->text();
}

void THTRPForm::SetCheckState(uint16_t id, bool checked)
{
    for (THTRPCheckBox *box : controls<THTRPCheckBox>(id))
        box->setChecked(checked);
}

bool THTRPForm::GetCheckState(uint16_t id) const
{
    const QList<THTRPCheckBox *> boxes = controls<THTRPCheckBox>(id);
    return !boxes.isEmpty() && boxes.last()->isChecked();
}

QWidget *THTRPForm::FindControl(uint16_t id) const
{
    QWidget *found = nullptr;
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (const auto *control = dynamic_cast<const THTRPControl *>(child);
            control && control->ControlId == id)
            found = child;
    }
    return found;
}

int THTRPForm::Execute()
{
    const int result = exec();
    // The exchange empties m_fault before raising, as run skips every handler while a fault is
    // held.
    if (m_fault)
        std::rethrow_exception(std::exchange(m_fault, nullptr));
    return result;
}

void THTRPForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    // Set before the handler runs, so a further show event raised from within it does not start it
    // again.
    m_shown = true;
    if (OnShow)
        run(OnShow);
}

void THTRPForm::controlChanged(uint16_t id)
{
    if (!OnControl || m_inControlHandler)
        return;
    // The flag covers the whole form: a handler for control 3 that changes the text of edit 4 does
    // not run OnControl for 4. It is reliably cleared afterwards because run lets no exception
    // out.
    m_inControlHandler = true;
    run([this, id] { OnControl(id); });
    m_inControlHandler = false;
}

void THTRPForm::run(const std::function<void()> &handler)
{
    // The close is queued, so further signals can arrive before it; skipping them keeps the first
    // fault.
    if (m_fault)
        return;
    try {
        handler();
    } catch (...) {
        m_fault = std::current_exception();
    }
    // Queued: a handler of the show may run before the modal loop has started.
    if (m_fault || m_engine.RunState() == TBasicInterpreter::Stopped)
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

} // namespace interp
