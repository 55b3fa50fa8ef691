/*
 * Turns each item into one call of the shared cell painter, with text and colour from the model
 * and the selection from the style option.
 */
#include "generator-ui/shell/GridCellDelegate.h"

#include "generator-ui/shell/GridHelpers.h"

#include <QAbstractItemView>
#include <QPainter>

TGridCellDelegate::TGridCellDelegate(QObject *parent, QWidget *alsoFocused)
    : QStyledItemDelegate(parent)
    , m_alsoFocused(alsoFocused)
{
}

// The base class's paint is not called, so an item's icon, check box or own font has no effect
// here.
void TGridCellDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    // The control is not owned and must outlive the painting.
    const bool focused = (view && view->hasFocus()) || (m_alsoFocused && m_alsoFocused->hasFocus());
    const QVariant colour = index.data(Qt::ForegroundRole);
    PaintGridCell(*painter, option.rect, index.data(Qt::DisplayRole).toString(),
        option.state.testFlag(QStyle::State_Selected) ? TGridCellState::Selected
                                                      : TGridCellState::Normal,
        focused, colour.isValid() ? colour.value<QBrush>().color() : QColor(Qt::black),
        option.palette);
}
