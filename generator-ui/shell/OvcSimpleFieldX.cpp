/*
 * Filters typed keys for a line edit according to the field's kind and limits. A key press first
 * goes to WMKeyDown, which judges the character as Taken would enter it; a refused key ends there,
 * and an accepted one goes on to the line edit, with its text replaced where Taken changed it. The
 * modified flag of the line edit tells an untouched field from an edited one.
 */
#include "generator-ui/shell/OvcSimpleFieldX.h"

#include <QKeyEvent>

#include <algorithm>

namespace {

bool isPrintable(QChar ch)
{
    return ch >= QLatin1Char(' ') && ch <= QLatin1Char('~');
}

bool isAsciiDigit(QChar ch)
{
    return ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
}

} // namespace

TOvcSimpleFieldX::TOvcSimpleFieldX(QWidget *parent)
    : QLineEdit(parent)
{
}

QChar TOvcSimpleFieldX::Taken(QChar typed) const
{
    // Dropping the user's own decimal separator would turn "2,5" into 25.
    if (FieldKind == RealField && locale().decimalPoint() == typed)
        return u'.';
    return typed;
}

// Judges the character alone; the rules that depend on the caret, the selection or the present
// text are in WMKeyDown. A kind outside the enum takes any printable character here.
bool TOvcSimpleFieldX::Accepts(QChar ch) const
{
    switch (FieldKind) {
    case RealField:
        return isAsciiDigit(ch) || ch == u' ' || ch == u'-' || ch == u'.';
    case IntegerField:
        return isAsciiDigit(ch) || ch == u' ' || ch == u'-';
    case NameField:
        return isAsciiDigit(ch) || (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z')
            || ch == u'_';
    default:
        return isPrintable(ch);
    }
}

int TOvcSimpleFieldX::SelectedLength() const
{
    return int(selectedText().size());
}

// The checks run in order, since clearing an untouched field changes the text that the point,
// length and digit checks look at. A minus does not clear it, so typing "-" before an untouched
// "5" gives "-5".
bool TOvcSimpleFieldX::WMKeyDown(QKeyEvent *event)
{
    const QString typed = event->text();
    if (typed.size() != 1)
        return true;
    const QChar ch = Taken(typed.front());
    // Editing keys and shortcuts have no printable text and go on unfiltered.
    if (!isPrintable(ch))
        return true;
    const bool atStart = cursorPosition() == 0;
    const bool selected = hasSelectedText();
    // A kind outside the enum counts as a number too, but without a sign.
    const bool number = FieldKind != NameField && FieldKind != FreeTextField;
    if (number) {
        const bool signable = FieldKind == RealField || FieldKind == IntegerField;
        if (ch == u'-' && !(signable && (atStart || selected)))
            return false;
        if (ch == u' ')
            return false;
    }
    if (FieldKind == NameField && isAsciiDigit(ch) && atStart)
        return false;
    // The first key into an untouched field replaces the value the model wrote there.
    if (atStart && !isModified() && ch != u'-')
        setText(QString());
    // A second point only in number fields: free texts such as "v1.2.3" stay typable.
    if (ch == u'.' && number && text().contains(u'.'))
        return false;
    if (!Accepts(ch))
        return false;
    // Selected characters do not count, as the key replaces them: 15 characters with 3 selected
    // leave 12, so another fits a limit of 15.
    if (text().size() - SelectedLength() >= MaxLength)
        return false;
    // Only digits count, not the point or sign: with a limit of 4, "12.5" takes one more digit and
    // "12.34" takes none.
    if (number && isAsciiDigit(ch) && DigitLimit != noDigitLimit && !selected) {
        const QString current = text();
        return std::count_if(current.cbegin(), current.cend(), isAsciiDigit) < DigitLimit;
    }
    return true;
}

void TOvcSimpleFieldX::keyPressEvent(QKeyEvent *event)
{
    if (!WMKeyDown(event)) {
        // Accepting the refused key keeps it from being passed on to the parent widget.
        event->accept();
        return;
    }
    const QString typed = event->text();
    const QString taken = typed.size() == 1 ? QString(Taken(typed.front())) : typed;
    if (taken != typed) {
        QKeyEvent asTaken(event->type(), event->key(), event->modifiers(), taken,
            event->isAutoRepeat(), event->count());
        QLineEdit::keyPressEvent(&asTaken);
        return;
    }
    QLineEdit::keyPressEvent(event);
}
