#pragma once
// A captioned group of exclusive choices whose selection can also be none, as an option
// attribute's radio group shows before the user picks.
#include <QGroupBox>

class QButtonGroup;
class QRadioButton;

class TRadioGroup : public QGroupBox
{
    Q_OBJECT

public:
    TRadioGroup(const QString &caption, const QStringList &items, QWidget *parent = nullptr);

    QStringList Items() const;
    // From 0; -1 when none is selected.
    int ItemIndex() const;
    // -1 clears the selection. Fires nothing.
    void SetItemIndex(int index);
    // Places the buttons evenly under the caption, for the group's current size.
    void LayoutButtons();

signals:
    // The user picked an item.
    void Clicked();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QButtonGroup *m_buttons;
    QList<QRadioButton *> m_items;
};
