#pragma once
// The box in which a script lets the user choose one item of a list.
#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;

namespace interp {

class TChooseForm : public QDialog
{
public:
    explicit TChooseForm(QWidget *parent = nullptr);

    void SetMessage(const QString &message);
    void SetItems(const QStringList &items);
    // Selects the first item that equals the text without regard to case; none when none does.
    void SelectExact(const QString &text);
    // The number of the selected item, -1 when none is.
    int SelectedIndex() const;
    QString SelectedText() const;

private:
    QLabel *m_message;
    QListWidget *m_options;
};

} // namespace interp
