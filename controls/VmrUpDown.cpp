/*
 * Steps a bounded integer from mouse presses, a held button and the arrow keys, which all end in
 * Click. Click works out the target, asks OnChanging, calls OnClick and only then stores the value
 * through SetPosition, which also writes it to the buddy when that is a line edit. The button
 * remembered at the press drives both the sunken drawing and the repeat timer until the release.
 * Text flows one way, from the position to the buddy.
 */
#include "controls/VmrUpDown.h"

#include "messaging/core/VmrException.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

TVmrUpDown::TVmrUpDown(QWidget *parent)
    : QWidget(parent)
{
    const int width = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    resize(width, width * 3 / 2);
    setFocusPolicy(Qt::NoFocus);
    connect(&repeat, &QTimer::timeout, this, [this] {
        // The press starts the timer with 400 ms; from the first tick on, a held button steps
        // every 100 ms.
        repeat.setInterval(100);
        if (pressed)
            Click(*pressed);
    });
}

void TVmrUpDown::SetMin(qint16 value)
{
    FMin = value;
}

void TVmrUpDown::SetMax(qint16 value)
{
    FMax = value;
}

void TVmrUpDown::SetIncrement(int value)
{
    FIncrement = value;
}

void TVmrUpDown::SetPosition(qint16 value)
{
    // Stored as given: the range is applied in Click.
    FPosition = value;
    showInBuddy();
}

void TVmrUpDown::SetWrap(bool value)
{
    FWrap = value;
}

void TVmrUpDown::SetArrowKeys(bool value)
{
    FArrowKeys = value;
}

void TVmrUpDown::SetThousands(bool value)
{
    FThousands = value;
    showInBuddy();
}

void TVmrUpDown::SetOrientation(TUDOrientation value)
{
    if (value == FOrientation)
        return;
    FOrientation = value;
    // Swapping the sides turns the control with its buttons. The early return above matters here,
    // since setting the same orientation again would swap them back.
    resize(height(), width());
    update();
}

void TVmrUpDown::SetAlignButton(TUDAlignButton value)
{
    FAlignButton = value;
}

void TVmrUpDown::SetAssociate(QWidget *control)
{
    // This check comes before the old buddy is released, so a throw leaves the present association
    // intact.
    if (control && parentWidget()) {
        const auto siblings
            = parentWidget()->findChildren<TVmrUpDown *>(Qt::FindDirectChildrenOnly);
        for (const TVmrUpDown *other : siblings) {
            if (other != this && other->Associate() == control)
                throw EVmrException(QStringLiteral("sUDAssociated"));
        }
    }
    if (FAssociate)
        FAssociate->removeEventFilter(this);
    FAssociate = nullptr;
    // A control that fails this test, or null, leaves the up-down with no buddy, as the old one is
    // already detached.
    const bool attachable = control && control->parentWidget() == parentWidget()
        && !qobject_cast<TVmrUpDown *>(control) && !qobject_cast<QAbstractItemView *>(control);
    if (!attachable)
        return;
    FAssociate = control;
    control->installEventFilter(this);
    showInBuddy();
}

bool TVmrUpDown::CanChange()
{
    bool allow = true;
    if (OnChanging)
        OnChanging(this, allow);
    return allow;
}

void TVmrUpDown::Click(TUDBtnType button)
{
    const int step = button == btNext ? FIncrement : -FIncrement;
    // Worked out as int, so a step past the qint16 range is still seen as out of range: 32767 plus
    // 1 gives 32768, not a negative number.
    int next = FPosition + step;
    // With a range of 0 to 100, position 98 and increment 5, next is 103 and becomes 100, or 0
    // when wrapping; the excess is not carried over.
    if (next > FMax)
        next = FWrap ? FMin : FMax;
    else if (next < FMin)
        next = FWrap ? FMax : FMin;
    // At a limit without wrapping nothing would change, so neither handler is called.
    if (next == FPosition || !CanChange())
        return;
    // Inside this handler GetPosition still returns the old value.
    if (OnClick)
        OnClick(this, button);
    SetPosition(static_cast<qint16>(next));
}

void TVmrUpDown::showInBuddy()
{
    auto *edit = qobject_cast<QLineEdit *>(FAssociate.data());
    if (!edit)
        return;
    // The C locale leaves out group separators unless told otherwise, so the option is set both
    // ways: 1234 shows as 1,234 or 1234.
    QLocale locale = QLocale::c();
    locale.setNumberOptions(
        FThousands ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
    edit->setText(locale.toString(FPosition));
}

QRect TVmrUpDown::buttonRect(TUDBtnType button) const
{
    const QRect all = rect();
    if (FOrientation == udVertical) {
        // The second button takes the odd pixel, so no gap is left: a height of 25 splits into 12
        // and 13.
        const int half = all.height() / 2;
        return button == btNext ? QRect(0, 0, all.width(), half)
                                : QRect(0, half, all.width(), all.height() - half);
    }
    const int half = all.width() / 2;
    return button == btNext ? QRect(half, 0, all.width() - half, all.height())
                            : QRect(0, 0, half, all.height());
}

std::optional<TUDBtnType> TVmrUpDown::buttonAt(const QPoint &point) const
{
    for (TUDBtnType button : {btNext, btPrev}) {
        if (buttonRect(button).contains(point))
            return button;
    }
    return std::nullopt;
}

void TVmrUpDown::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    for (TUDBtnType button : {btNext, btPrev}) {
        QStyleOptionButton panel;
        panel.initFrom(this);
        panel.rect = buttonRect(button);
        // An empty pressed equals neither button, so both are drawn raised.
        panel.state |= pressed == button ? QStyle::State_Sunken : QStyle::State_Raised;
        style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &panel, &painter, this);
        QStyleOption arrow;
        arrow.initFrom(this);
        arrow.rect = panel.rect.adjusted(2, 1, -2, -1);
        const QStyle::PrimitiveElement element = FOrientation == udVertical
            ? (button == btNext ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown)
            : (button == btNext ? QStyle::PE_IndicatorArrowRight : QStyle::PE_IndicatorArrowLeft);
        style()->drawPrimitive(element, &arrow, &painter, this);
    }
}

void TVmrUpDown::mousePressEvent(QMouseEvent *event)
{
    pressed = buttonAt(event->position().toPoint());
    if (!pressed)
        return;
    update();
    Click(*pressed);
    // Starting with 400 also undoes the 100 ms interval left by an earlier hold.
    repeat.start(400);
}

void TVmrUpDown::mouseReleaseEvent(QMouseEvent *)
{
    pressed.reset();
    repeat.stop();
    update();
}

bool TVmrUpDown::handleKey(int key)
{
    if (!FArrowKeys)
        return false;
    const bool vertical = FOrientation == udVertical;
    if (key == (vertical ? Qt::Key_Up : Qt::Key_Right))
        Click(btNext);
    else if (key == (vertical ? Qt::Key_Down : Qt::Key_Left))
        Click(btPrev);
    else
        return false;
    return true;
}

void TVmrUpDown::keyPressEvent(QKeyEvent *event)
{
    if (!handleKey(event->key()))
        QWidget::keyPressEvent(event);
}

bool TVmrUpDown::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true keeps a handled arrow key from the buddy; other keys, or all keys with
    // FArrowKeys off, reach it as usual.
    if (watched == FAssociate && event->type() == QEvent::KeyPress)
        return handleKey(static_cast<QKeyEvent *>(event)->key());
    return QWidget::eventFilter(watched, event);
}

QSize TVmrUpDown::sizeHint() const
{
    return size();
}
