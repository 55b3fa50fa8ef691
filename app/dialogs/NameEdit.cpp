/*
 * Edits a name in a small frameless window and reports a change through OnRename. showOver places
 * and fills the box, and eventFilter sees its keys before the box does. Enter, Escape and a click
 * elsewhere end in close, where closeEvent decides from the cancel and Closing flags whether to
 * report. Showing the window clears both flags, so one editor serves many edits.
 */
#include "app/dialogs/NameEdit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>

const QString TNameEdit::RefusedCharacters = QStringLiteral("\"*./:<>?\\^|");

TNameEdit::TNameEdit(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
    , EditBox(new QLineEdit(this))
{
    setObjectName(QStringLiteral("NameEdit"));
    setWindowTitle(QStringLiteral("NameEdit"));
    EditBox->setObjectName(QStringLiteral("EditBox"));
    EditBox->setStyleSheet(QStringLiteral("QLineEdit { background: yellow; color: black; }"));
    EditBox->setFixedHeight(qMax(18, EditBox->sizeHint().height()));
    // Typed characters beep below; the validator keeps pasted ones out as well.
    EditBox->setValidator(nameValidator(EditBox));
    EditBox->installEventFilter(this);
    resize(EditBox->width(), EditBox->height());
}

QValidator *TNameEdit::nameValidator(QObject *parent)
{
    // The escape is needed because the refused characters include the backslash and the caret,
    // which have a meaning in a pattern. An empty text passes, since the class may repeat zero
    // times.
    return new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[^") + QRegularExpression::escape(RefusedCharacters)
            + QStringLiteral("]*")),
        parent);
}

void TNameEdit::showOver(QAbstractButton *button, const QString &name)
{
    Currentname = name;
    const int height = EditBox->height();
    const QPoint bottomLeft = button->mapToGlobal(QPoint(0, button->height()));
    // Aligns the bottom edges: with the button's bottom at 300 and a box 20 high, the editor
    // starts at 280.
    setGeometry(bottomLeft.x(), bottomLeft.y() - height, button->width(), height);
    EditBox->setText(button->text());
    EditBox->selectAll();
    show();
    activateWindow();
    EditBox->setFocus();
}

void TNameEdit::showEvent(QShowEvent *event)
{
    cancel = false;
    Closing = false;
    QWidget::showEvent(event);
}

bool TNameEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != EditBox || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    switch (key->key()) {
    case Qt::Key_Escape:
        // Has to be set before close, because closeEvent reads it to tell giving up from
        // committing.
        cancel = true;
        close();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        close();
        return true;
    default:
        break;
    }
    // Keys that produce no text, such as the arrows, skip this loop and reach the box.
    for (QChar c : key->text())
        if (RefusedCharacters.contains(c)) {
            QApplication::beep();
            return true;
        }
    return false;
}

void TNameEdit::changeEvent(QEvent *event)
{
    // Clicking elsewhere commits the name.
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow())
        close();
    QWidget::changeEvent(event);
}

void TNameEdit::closeEvent(QCloseEvent *event)
{
    if (!Closing) {
        // Set before OnRename is raised, so a further close event arriving while its handler runs
        // does not report the rename twice.
        Closing = true;
        if (!cancel && EditBox->text() != Currentname)
            OnRename(Currentname, EditBox->text());
    }
    QWidget::closeEvent(event);
}

void TNameEdit::resizeEvent(QResizeEvent *event)
{
    EditBox->setGeometry(0, 0, width(), EditBox->height());
    QWidget::resizeEvent(event);
}
