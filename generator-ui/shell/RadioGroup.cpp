/*
 * Shows a column of radio buttons whose ids in the button group are their positions in the list,
 * so the group's checked id serves directly as the item index. User clicks are passed on as
 * Clicked, while SetItemIndex changes the selection silently.
 */
#include "generator-ui/shell/RadioGroup.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QSignalBlocker>

TRadioGroup::TRadioGroup(const QString &caption, const QStringList &items, QWidget *parent)
    : QGroupBox(caption, parent)
    , m_buttons(new QButtonGroup(this))
{
    for (const QString &item : items) {
        auto *button = new QRadioButton(item, this);
        m_buttons->addButton(button, int(m_items.size()));
        m_items.append(button);
    }
    connect(m_buttons, &QButtonGroup::idClicked, this, &TRadioGroup::Clicked);
}

QStringList TRadioGroup::Items() const
{
    QStringList items;
    for (const QRadioButton *button : m_items)
        items.append(button->text());
    return items;
}

int TRadioGroup::ItemIndex() const
{
    return m_buttons->checkedId();
}

void TRadioGroup::SetItemIndex(int index)
{
    // Blocks the group's signals, and below each button's, so that setting the index from code
    // looks like no user action.
    const QSignalBlocker blocker(m_buttons);
    // An exclusive group cannot uncheck its last checked button.
    m_buttons->setExclusive(false);
    // Every button is compared with the index, so any index without a button clears the selection,
    // not only -1.
    for (int i = 0; i < m_items.size(); ++i) {
        const QSignalBlocker buttonBlocker(m_items[i]);
        m_items[i]->setChecked(i == index);
    }
    m_buttons->setExclusive(true);
}

void TRadioGroup::LayoutButtons()
{
    if (m_items.isEmpty())
        return;
    // Below the caption, wherever the style draws it.
    const QRect room = contentsRect();
    // The division drops the remainder: 4 buttons in 90 pixels get 22 each and 2 stay free at the
    // bottom. The empty case has returned above, as it would divide by zero.
    const int step = std::max(1, room.height() / int(m_items.size()));
    for (int i = 0; i < m_items.size(); ++i)
        m_items[i]->setGeometry(room.left() + 4, room.top() + i * step, room.width() - 4, step);
}

void TRadioGroup::resizeEvent(QResizeEvent *event)
{
    QGroupBox::resizeEvent(event);
    LayoutButtons();
}
