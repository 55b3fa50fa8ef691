/*
 * Turns clicks, keys and drops at one grid position into calls on the owning form, and received
 * values into lamp changes. A click only calls ToggleClick; the lamp itself changes through
 * methods such as ShowPending, ShowValue and Redraw. The label's read-only flag doubles as the
 * editing state: a double click clears it, and losing the focus, be it by Enter, Escape or
 * otherwise, runs endEditing, which reports the new label.
 */
#include "app/ports/BoolDisplay.h"

#include "app/ports/BoolLamps.h"
#include "app/ports/FormBoolDisplay.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>

TBoolDisplay::TBoolDisplay(TFormBoolDisplay *owner, QWidget *parent)
    : QObject(parent)
    , button(new QToolButton(parent))
    , edit(new QLineEdit(parent))
    , myOwner(owner)
{
    button->setFixedSize(25, 25);
    button->setIconSize(QSize(16, 16));
    button->setIcon(BoolLamps::lamp(BoolLamps::Unset));
    button->setFocusPolicy(Qt::StrongFocus);
    edit->setFixedSize(100, 21);
    edit->setReadOnly(true);
    edit->installEventFilter(this);
    connect(button, &QToolButton::clicked, this, [this] { myOwner->ToggleClick(this); });
    connect(edit, &QLineEdit::returnPressed, this, [this] {
        if (!edit->isReadOnly())
            button->setFocus();
    });
    button->show();
    edit->show();
}

// Both widgets are children of the parent widget, not of this object, so they would stay in the
// window if it were deleted without them.
TBoolDisplay::~TBoolDisplay()
{
    delete button;
    delete edit;
}

// Positions are counted down the columns: with 8 rows, row 2 of column 1 is item 10, with its
// button at (164, 68) and its label at (196, 70).
void TBoolDisplay::SetPosition(int row, int column, int rows)
{
    Row = row;
    Column = column;
    ItemIndex = row + column * rows;
    button->move(12 + 152 * column, 12 + 28 * row);
    edit->move(button->x() + 32, button->y() + 2);
    button->setProperty("Tag", ItemIndex);
    edit->setProperty("Tag", ItemIndex);
    updateHint();
}

void TBoolDisplay::ShowValue(bool value)
{
    // The shortcut holds only while valueSet is true. ShowPending clears it, so even an unchanged
    // value replaces the grey lamp.
    if (valueSet && value == BoolValue)
        return;
    BoolValue = value;
    valueSet = true;
    Redraw();
}

void TBoolDisplay::Reset()
{
    BoolValue = false;
    valueSet = false;
    button->setIcon(BoolLamps::lamp(BoolLamps::False));
}

void TBoolDisplay::ShowPending()
{
    button->setIcon(BoolLamps::lamp(BoolLamps::Unset));
    valueSet = false;
}

// Leaves valueSet alone, so after ShowPending the next received value still draws the lamp again.
void TBoolDisplay::Redraw()
{
    button->setIcon(BoolLamps::lamp(BoolValue ? BoolLamps::True : BoolLamps::False));
}

void TBoolDisplay::SetAliasName(const QString &alias)
{
    AliasName = alias;
    edit->setText(alias);
    updateHint();
}

void TBoolDisplay::SetSelected(bool selected)
{
    Selected = selected;
    edit->setBackgroundRole(selected ? QPalette::Highlight : QPalette::Base);
    edit->setForegroundRole(selected ? QPalette::HighlightedText : QPalette::Text);
    QPalette palette = edit->palette();
    palette.setBrush(QPalette::Base,
        selected ? QApplication::palette().highlight() : QApplication::palette().base());
    palette.setBrush(QPalette::Text,
        selected ? QApplication::palette().highlightedText() : QApplication::palette().text());
    edit->setPalette(palette);
}

void TBoolDisplay::SetEnabled(bool enabled)
{
    Enabled = enabled;
    button->setEnabled(enabled);
}

void TBoolDisplay::Clear()
{
    TableName.clear();
    CloneName.clear();
    FieldName.clear();
    SetAliasName(QString());
    Reset();
}

// The names are public fields and reach the hint only through SetAliasName or SetPosition, so they
// have to be set before those calls.
void TBoolDisplay::updateHint()
{
    edit->setToolTip(TableName + QLatin1Char('.') + FieldName);
    button->setToolTip(edit->toolTip());
}

void TBoolDisplay::startEditing()
{
    edit->setReadOnly(false);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, Qt::yellow);
    palette.setBrush(QPalette::Text, QApplication::palette().text());
    edit->setPalette(palette);
    edit->setFocus();
}

// The label leaves editing: its text becomes the position's label.
void TBoolDisplay::endEditing()
{
    // Read-only comes first: if LabelChanged moves the focus, a further FocusOut no longer counts
    // as the end of an edit. SetSelected then removes the yellow of editing.
    edit->setReadOnly(true);
    SetSelected(false);
    AliasName = edit->text();
    myOwner->LabelChanged(this);
}

bool TBoolDisplay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != edit)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (edit->isReadOnly()) {
            if (mouse->button() == Qt::RightButton)
                edit->setFocus();
            SetSelected(true);
            myOwner->FlagSelected(this);
        }
        break;
    }
    case QEvent::MouseButtonDblClick:
        startEditing();
        return true;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Escape && !edit->isReadOnly()) {
            // Escape falls back to FieldName, not to the previous label; the focus change then
            // commits it through endEditing.
            edit->setText(FieldName);
            button->setFocus();
            return true;
        }
        // Insert and Delete reach the owner only while the label is read-only; during an edit they
        // remain text keys.
        if (edit->isReadOnly() && key == Qt::Key_Insert) {
            myOwner->AddClick();
            return true;
        }
        if (edit->isReadOnly() && key == Qt::Key_Delete) {
            myOwner->DeleteClick();
            return true;
        }
        break;
    }
    case QEvent::FocusOut:
        if (!edit->isReadOnly())
            endEditing();
        break;
    // Qt delivers a drop only where the drag was accepted. The drop is consumed as well, so
    // QLineEdit does not insert the dragged text.
    case QEvent::DragEnter:
    case QEvent::DragMove:
        event->accept();
        return true;
    case QEvent::Drop:
        myOwner->SelectForDrop(this);
        event->accept();
        return true;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
