/*
 * Shows modal message boxes and translates between Windows flag numbers and Qt's buttons and
 * icons. The four titled functions and messageBox each fill a Request and hand it to show, which
 * either lets AnswerHook answer or builds the box. messageBox also decodes its flags before that
 * call and turns the button chosen into an ID... value after it.
 */
#include "platform/MessageBox.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QList>

namespace {

// The buttons of each Windows button set, in the order the default-button flags count them.
QList<QMessageBox::StandardButton> buttonsOf(unsigned flags)
{
    // The low four bits select the set. MB_OK is 0 and takes the default branch, as does a number
    // without a set of its own, so the list is never empty and messageBox can take its first
    // element.
    switch (flags & 0xF) {
    case TMessageBox::MB_OKCANCEL:
        return {QMessageBox::Ok, QMessageBox::Cancel};
    case TMessageBox::MB_ABORTRETRYIGNORE:
        return {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore};
    case TMessageBox::MB_YESNOCANCEL:
        return {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    case TMessageBox::MB_YESNO:
        return {QMessageBox::Yes, QMessageBox::No};
    case TMessageBox::MB_RETRYCANCEL:
        return {QMessageBox::Retry, QMessageBox::Cancel};
    default:
        return {QMessageBox::Ok};
    }
}

QMessageBox::Icon iconOf(unsigned flags)
{
    switch (flags & 0xF0) {
    case TMessageBox::MB_ICONHAND:
        return QMessageBox::Critical;
    case TMessageBox::MB_ICONQUESTION:
        return QMessageBox::Question;
    case TMessageBox::MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case TMessageBox::MB_ICONASTERISK:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// A narrow box has the window manager cut its title short ("Briskl...vane"): the box is made
// as wide as its title needs beside the title bar's icon and buttons.
void fitTitle(QMessageBox &box)
{
    constexpr int titleBarExtras = 160;
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid || box.windowTitle().isEmpty())
        return;
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const int width = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + titleBarExtras;
    // QMessageBox sizes itself from its layout, so the width is asked for there: a spacer of no
    // height in a new last row, across all columns. The layout takes ownership of the item.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
        grid->rowCount(), 0, 1, grid->columnCount());
}

int resultOf(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Ok:
        return TMessageBox::IDOK;
    case QMessageBox::Abort:
        return TMessageBox::IDABORT;
    case QMessageBox::Retry:
        return TMessageBox::IDRETRY;
    case QMessageBox::Ignore:
        return TMessageBox::IDIGNORE;
    case QMessageBox::Yes:
        return TMessageBox::IDYES;
    case QMessageBox::No:
        return TMessageBox::IDNO;
    default:
        return TMessageBox::IDCANCEL;
    }
}

} // namespace

QMessageBox::StandardButton TMessageBox::show(QWidget *parent, const Request &request)
{
    // The hook is asked before any widget exists, which is what lets it work without a display.
    if (AnswerHook)
        return AnswerHook(request);
    QMessageBox box(request.icon, request.title, request.text, request.buttons, parent);
    if (request.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(request.defaultButton);
    // The title and the button grid must be in place before the width is measured, and the spacer
    // before exec lays the box out.
    fitTitle(box);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QMessageBox::StandardButton TMessageBox::information(QWidget *parent, const QString &title,
    const QString &text, QMessageBox::StandardButtons buttons)
{
    return show(parent, {QMessageBox::Information, title, text, buttons});
}

QMessageBox::StandardButton TMessageBox::warning(QWidget *parent, const QString &title,
    const QString &text, QMessageBox::StandardButtons buttons)
{
    return show(parent, {QMessageBox::Warning, title, text, buttons});
}

QMessageBox::StandardButton TMessageBox::critical(QWidget *parent, const QString &title,
    const QString &text, QMessageBox::StandardButtons buttons)
{
    return show(parent, {QMessageBox::Critical, title, text, buttons});
}

QMessageBox::StandardButton TMessageBox::question(QWidget *parent, const QString &title,
    const QString &text, QMessageBox::StandardButtons buttons)
{
    return show(parent, {QMessageBox::Question, title, text, buttons});
}

int TMessageBox::messageBox(
    QWidget *parent, const QString &text, const QString &caption, unsigned flags)
{
    const QList<QMessageBox::StandardButton> buttons = buttonsOf(flags);
    // The explicit empty set replaces the Ok that a Request starts with; otherwise a Yes/No box
    // would show an OK button too.
    Request request {iconOf(flags), caption, text, {}, buttons.first()};
    for (QMessageBox::StandardButton button : buttons)
        request.buttons |= button;
    // Flags 0x124 give set 4 (Yes, No), icon 0x20 (question) and index 1, so No is the default and
    // pressing it returns 7. An index past the end of the set, such as 2 here, leaves the first
    // button as the default.
    const qsizetype defaultIndex = (flags & 0xF00) >> 8;
    if (defaultIndex < buttons.size())
        request.defaultButton = buttons[defaultIndex];
    return resultOf(show(parent, request));
}
