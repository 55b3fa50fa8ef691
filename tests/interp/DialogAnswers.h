#pragma once
// Answers the modal dialogs a script opens, in the order they open: each action runs once its
// dialog's modal loop runs, as a user would act on it. A dialog still open after its action, or
// one without an action left, is cancelled, so no test waits for a user.
#include <QDialog>
#include <QObject>

#include <deque>
#include <functional>

namespace interp::test {

class TDialogAnswers : public QObject
{
public:
    using TAction = std::function<void(QDialog &)>;

    explicit TDialogAnswers(std::initializer_list<TAction> actions);
    ~TDialogAnswers() override;

    // Dialogs that opened when no action was left.
    int Unanswered() const { return m_unanswered; }
    // Actions no dialog took.
    int Left() const { return int(m_actions.size()); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::deque<TAction> m_actions;
    int m_unanswered = 0;
};

// The dialog's child of the class whose text is the text given; null when there is none.
template<class Widget> Widget *childWithText(QDialog &dialog, const QString &text)
{
    for (Widget *child : dialog.findChildren<Widget *>()) {
        if (child->text() == text)
            return child;
    }
    return nullptr;
}

// Clicks the dialog's button of the caption; fails the test when it has none.
void press(QDialog &dialog, const char *caption);

} // namespace interp::test
