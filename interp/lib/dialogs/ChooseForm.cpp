/*
 * Lays out a fixed-size dialog with a message above a list, and OK and Cancel beside them. The
 * caller sets the items before calling SelectExact, runs the dialog and then reads the selection.
 * OK can be pressed with nothing selected, so the caller has to expect an index of -1 even after
 * acceptance.
 */
#include "interp/lib/dialogs/ChooseForm.h"

#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace interp {

TChooseForm::TChooseForm(QWidget *parent)
    : QDialog(parent)
    , m_message(new QLabel(QStringLiteral("Message"), this))
    , m_options(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("Choose"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(384, 179);
    auto *bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::Box);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(8, 8, 281, 161);
    // The message takes the height its font needs; the list fills the bevel below it.
    const int messageHeight = std::max(13, m_message->fontMetrics().height());
    m_message->setGeometry(16, 16, 265, messageHeight);
    // Keeps a message with angle brackets from being taken as rich text.
    m_message->setTextFormat(Qt::PlainText);
    // With a message 13 high the list starts at 32 and is 129 high. Its bottom stays at 161 for a
    // taller font; only its top moves.
    const int optionsTop = 16 + messageHeight + 3;
    m_options->setGeometry(16, optionsTop, 265, 161 - optionsTop);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setGeometry(300, 8, 75, 25);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setGeometry(300, 38, 75, 25);
    // Otherwise Cancel would become the default button when it gets the focus, and Enter would
    // cancel.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TChooseForm::SetMessage(const QString &message)
{
    m_message->setText(message);
}

void TChooseForm::SetItems(const QStringList &items)
{
    m_options->clear();
    m_options->addItems(items);
}

void TChooseForm::SelectExact(const QString &text)
{
    // Clearing first leaves nothing selected when no item matches.
    m_options->setCurrentRow(-1);
    m_options->clearSelection();
    for (int row = 0; row < m_options->count(); ++row) {
        if (m_options->item(row)->text().compare(text, Qt::CaseInsensitive) == 0) {
            m_options->setCurrentRow(row);
            return;
        }
    }
}

int TChooseForm::SelectedIndex() const
{
    // Asks for the selection, since a list can have a current row that is not selected.
    const QList<QListWidgetItem *> selected = m_options->selectedItems();
    return selected.isEmpty() ? -1 : m_options->row(selected.first());
}

QString TChooseForm::SelectedText() const
{
    const int index = SelectedIndex();
    return index < 0 ? QString() : m_options->item(index)->text();
}

} // namespace interp
