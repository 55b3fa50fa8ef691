/*
 * Filters the application's events for modal dialogs being shown and queues one answer for each
 * showing, which ends the dialog's modal loop from inside.
 */
#include "DialogAnswers.h"

#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace interp::test {

TDialogAnswers::TDialogAnswers(std::initializer_list<TAction> actions)
    : m_actions(actions)
{
    qApp->installEventFilter(this);
}

TDialogAnswers::~TDialogAnswers()
{
    qApp->removeEventFilter(this);
}

bool TDialogAnswers::eventFilter(QObject *watched, QEvent *event)
{
    auto *dialog = qobject_cast<QDialog *>(watched);
    if (event->type() != QEvent::Show || !dialog || !dialog->testAttribute(Qt::WA_ShowModal))
        return false;
    TAction action;
    if (m_actions.empty()) {
        ++m_unanswered;
    } else {
        action = std::move(m_actions.front());
        m_actions.pop_front();
    }
    // Show arrives before the dialog's own loop runs, so the answer waits on a zero timer. With
    // the dialog as context, Qt drops the call if the dialog is destroyed first.
    QTimer::singleShot(0, dialog, [dialog, action] {
        if (action)
            action(*dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    return false;
}

void press(QDialog &dialog, const char *caption)
{
    QPushButton *button = childWithText<QPushButton>(dialog, caption);
    ASSERT_NE(button, nullptr) << caption;
    button->click();
}

} // namespace interp::test
