/*
 * Shows a field's value in an editor window and hands an applied text to whoever set OnValueSet.
 * Execute gives the form its names and value before showing it, because showEvent fills the title
 * and the box from them. Until the first key or mouse press, new values from SetDataValue replace
 * the shown text; after it the user's text stays. Apply and Cancel both close the window, and its
 * hiding raises OnClosing, on which TViewValueDialog lets go of it.
 */
#include "tools/status/ViewValueDialog.h"

#include "controls/StringLoader.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormViewValue::TFormViewValue(QWidget *owner)
    : TVmrForm(owner, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FormViewValue"));
    setWindowTitle(QStringLiteral("View/Modify The Current Value"));
    GroupBox1 = new QGroupBox(QStringLiteral("Data Value"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    ValueMemo = new QPlainTextEdit(GroupBox1);
    ValueMemo->setObjectName(QStringLiteral("ValueMemo"));
    ValueMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Key presses reach the text box itself but mouse presses reach its viewport, so both are
    // watched.
    ValueMemo->installEventFilter(this);
    ValueMemo->viewport()->installEventFilter(this);
    auto *boxLayout = new QVBoxLayout(GroupBox1);
    boxLayout->addWidget(ValueMemo);
    ApplyButton = new QPushButton(QStringLiteral("Apply"), this);
    ApplyButton->setObjectName(QStringLiteral("ApplyButton"));
    ApplyButton->setDefault(true);
    ApplyButton->setAutoDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ApplyButton);
    buttons->addWidget(CancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1, 1);
    layout->addLayout(buttons);
    resize(474, 184);
    connect(ApplyButton, &QPushButton::clicked, this, &TFormViewValue::Apply);
    connect(CancelButton, &QPushButton::clicked, this, &TFormViewValue::Cancel);
    fillForm(this);
}

// The latest value is stored even during editing, but the box is left alone so that typed text is
// not overwritten.
void TFormViewValue::SetDataValue(const QString &value)
{
    FDataValue = value;
    if (!editing)
        ValueMemo->setPlainText(value);
}

// The box returns its lines separated by LF, so "a", LF, "b" becomes "a", CR LF, "b".
QString TFormViewValue::Value() const
{
    return ValueMemo->toPlainText().split(QLatin1Char('\n')).join(QLatin1String("\r\n"));
}

// Each showing starts in viewing mode: Apply stays disabled until editing begins, and the closing
// event is armed again.
void TFormViewValue::showEvent(QShowEvent *event)
{
    GroupBox1->setTitle(FTableName + QLatin1Char('.') + FFieldName);
    ValueMemo->setPlainText(FDataValue);
    editing = false;
    closingRaised = false;
    ApplyButton->setEnabled(false);
    TVmrForm::showEvent(event);
}

// Only observes; the events go on to the base class. Any key counts, even an arrow key that
// changes no text.
bool TFormViewValue::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == ValueMemo && event->type() == QEvent::KeyPress)
        || (watched == ValueMemo->viewport() && event->type() == QEvent::MouseButtonPress))
        startEditing();
    return TVmrForm::eventFilter(watched, event);
}

void TFormViewValue::startEditing()
{
    editing = true;
    ApplyButton->setEnabled(true);
}

void TFormViewValue::Apply()
{
    // Read before clearAndClose empties the box.
    const QString value = Value();
    if (FmyOwner && FmyOwner->OnValueSet)
        FmyOwner->OnValueSet(this, FTableName, FFieldName, value);
    clearAndClose();
}

void TFormViewValue::Cancel()
{
    clearAndClose();
}

// close() hides the window, which leads to hideEvent and from there to OnClosing.
void TFormViewValue::clearAndClose()
{
    GroupBox1->setTitle(QString());
    ValueMemo->clear();
    close();
}

// A dialog hides on Escape without a close event: every way out raises OnClosing once.
void TFormViewValue::hideEvent(QHideEvent *event)
{
    TVmrForm::hideEvent(event);
    if (!closingRaised) {
        // Set before the call, so a handler that hides the window again does not raise the event
        // twice.
        closingRaised = true;
        if (OnClosing)
            OnClosing(this);
    }
}

TViewValueDialog::TViewValueDialog(QObject *owner)
    : QObject(owner)
{
}

void TViewValueDialog::Execute(
    const QString &table, const QString &field, QWidget *parent, const QString &value)
{
    if (!FViewValueForm) {
        // An owner that is not a widget casts to null, which makes a window without a parent.
        FViewValueForm = new TFormViewValue(qobject_cast<QWidget *>(QObject::parent()));
        FViewValueForm->OnClosing = [this](QObject *sender) { OnUserClosed(sender); };
    }
    if (parent)
        FViewValueForm->setParent(parent, FViewValueForm->windowFlags());
    FViewValueForm->SetMyOwner(this);
    FViewValueForm->SetTableName(table);
    FViewValueForm->SetFieldName(field);
    FViewValueForm->SetDataValue(value);
    FViewValueForm->show();
}

void TViewValueDialog::SetDataValue(const QString &value)
{
    if (FViewValueForm)
        FViewValueForm->SetDataValue(value);
}

// Runs inside the window's own hideEvent, so deletion has to wait for the event loop. A sender
// that is not the current window is ignored.
void TViewValueDialog::OnUserClosed(QObject *sender)
{
    if (sender != FViewValueForm)
        return;
    // A window without a parent has no owner to keep it.
    if (!FViewValueForm->parent())
        FViewValueForm->deleteLater();
    // From here SetDataValue does nothing until Execute creates a new window.
    FViewValueForm = nullptr;
}
