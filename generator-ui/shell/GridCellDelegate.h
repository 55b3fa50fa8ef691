#pragma once
// Paints a grid's cells with the generator's one cell painter (PaintGridCell): each cell in the
// colour its item's foreground holds (black without one), the row selected while the grid, or
// the given control (an edit box over a cell), has the focus.
#include <QStyledItemDelegate>

class TGridCellDelegate : public QStyledItemDelegate
{
public:
    explicit TGridCellDelegate(QObject *parent, QWidget *alsoFocused = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;

private:
    QWidget *m_alsoFocused;
};
