/*
 * Sizes grids, places edit controls over their cells, cleans names and paints cells. Both placing
 * helpers load the cell's text into the control first and then share one routine for geometry and
 * visibility. CleanName holds the one rule for names, and the typing filter applies it to keys and
 * input method text before the box takes them.
 */
#include "generator-ui/shell/GridHelpers.h"

#include "controls/ValueWithoutEvent.h"

#include <QComboBox>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTableWidget>

#include <algorithm>

namespace Kzmisc {

namespace {

const QString refusedInNames = QStringLiteral("\"'()*-./:<>?[]\\^|");

// Only what is typed goes through the filter, where it is typed: the rest of the box, which may
// hold what no name may, stays as it was.
class TNameTyping : public QObject
{
public:
    // The box is the filter's parent and deletes it, so the pointer kept here needs no guard.
    explicit TNameTyping(QLineEdit *edit)
        : QObject(edit)
        , m_edit(edit)
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::InputMethod) {
            auto *input = static_cast<QInputMethodEvent *>(event);
            // Composed text arrives without key presses, so it is cleaned inside the event; the
            // replacement range is passed on unchanged, as setCommitString would otherwise reset
            // it.
            input->setCommitString(CleanName(input->commitString()), input->replacementStart(),
                input->replacementLength());
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString typed = key->text();
        // The keys the box takes as text, as it tells them from its shortcuts.
        const Qt::KeyboardModifiers held = key->modifiers();
        // Backspace and the like carry no printable text and go to the box. Ctrl+Alt matches
        // neither test, so characters typed with it are still filtered.
        if (typed.isEmpty() || !typed.front().isPrint() || held == Qt::ControlModifier
            || held == (Qt::ControlModifier | Qt::ShiftModifier))
            return false;
        const QString name = CleanName(typed);
        if (name == typed)
            return false;
        // A blank goes in as "_" and the key is swallowed. A colon leaves nothing, and insert is
        // then skipped because even an empty insert would delete the selected text.
        if (!name.isEmpty())
            m_edit->insert(name);
        return true;
    }

private:
    QLineEdit *m_edit;
};

// Takes the column before the row, the reverse of QTableWidget::item. A cell without an item reads
// as empty.
QString cellText(const QTableWidget *grid, int column, int row)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text() : QString();
}

} // namespace

void FitGridHeight(QTableWidget *grid, int height)
{
    // A row's section holds its grid line, and the header is as high as the grid makes it: with
    // a view of whole rows no scroll position shows a row cut through its text at the top.
    const int rowHeight = std::max(1, grid->verticalHeader()->defaultSectionSize());
    const QHeaderView *header = grid->horizontalHeader();
    const int fixedRow
        = header->isHidden() ? 0 : std::max(header->minimumHeight(), header->sizeHint().height());
    const int frame = 2 * grid->frameWidth();
    // With height 200, frame 2, header 24 and rows of 20, 174 / 20 gives 8 rows and a final height
    // of 186. A height too small for any row leaves the frame and header.
    const int rows = std::max(0, (height - frame - fixedRow) / rowHeight);
    grid->resize(grid->width(), frame + fixedRow + rows * rowHeight);
}

int ColumnWidth(int clientWidth, int columns, int gridLineWidth)
{
    // The remainder stays unused: 302 pixels, 4 columns and lines of 1 give 298 / 4 = 74, with 2
    // left over.
    return columns > 0 ? (clientWidth - columns * gridLineWidth) / columns : 0;
}

void PlaceControlOnCell(QWidget *control, QTableWidget *grid, int column, int row)
{
    QWidget *parent = grid->parentWidget();
    // setParent hides the control; the setVisible at the end shows it again.
    if (control->parentWidget() != parent)
        control->setParent(parent);
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    const QRect viewport = grid->viewport()->rect();
    const QRect inGrid(grid->viewport()->mapTo(grid, cell.topLeft()), cell.size());
    // A cell the viewport cuts on the right gets a control cut alike, which leaves the grid's
    // scroll bar and frame uncovered.
    QRect placed(grid->mapTo(parent, inGrid.topLeft()), cell.size());
    // QRect::right() is the last pixel inside, hence the + 1: a cell at 180, 50 wide, in a
    // viewport ending at 199 gets a control 20 wide.
    placed.setWidth(std::min(cell.width(), viewport.right() + 1 - cell.left()));
    control->setGeometry(placed);
    control->setVisible(cell.top() >= viewport.top() && cell.bottom() <= viewport.bottom()
        && cell.left() <= viewport.right());
}

void PlaceComboInGrid(QTableWidget *grid, QComboBox *combo, int column, int row)
{
    if (column < 0 || column >= grid->columnCount())
        return;
    combo->setFont(grid->font());
    // A text the list lacks gives index -1.
    ValueWithoutEvent::setItemIndex(combo, combo->findText(cellText(grid, column, row)));
    PlaceControlOnCell(combo, grid, column, row);
}

void PlaceEditInGrid(QTableWidget *grid, QLineEdit *edit, int column, int row)
{
    if (column < 0 || column >= grid->columnCount())
        return;
    edit->setFont(grid->font());
    ValueWithoutEvent::setText(edit, cellText(grid, column, row));
    PlaceControlOnCell(edit, grid, column, row);
}

// "Air temp (C)" becomes "Air_temp_C". Cleaning a clean name changes nothing, which lets the
// typing filter compare the two to see whether it must step in.
QString CleanName(const QString &text)
{
    QString name;
    for (const QChar c : text) {
        if (c == QLatin1Char(' '))
            name += QLatin1Char('_');
        else if (!refusedInNames.contains(c))
            name += c;
    }
    return name;
}

void FilterNameTyping(QLineEdit *edit)
{
    edit->installEventFilter(new TNameTyping(edit));
}

void ControlsExtent(QWidget *control, int &right, int &bottom)
{
    right = 0;
    bottom = 0;
    for (QWidget *child : control->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // isVisibleTo ignores whether the control itself is shown yet, so the extent can be
        // measured beforehand.
        if (!child->isVisibleTo(control))
            continue;
        right = std::max(right, child->x() + child->width());
        bottom = std::max(bottom, child->y() + child->height());
    }
}

} // namespace Kzmisc

void PaintGridCell(QPainter &painter, const QRect &rect, const QString &text, TGridCellState state,
    bool gridFocused, const QColor &textColour, const QPalette &palette)
{
    QColor background = palette.color(QPalette::Base);
    QColor foreground = textColour;
    Qt::Alignment alignment = Qt::AlignLeft;
    switch (state) {
    case TGridCellState::Fixed:
        background = palette.color(QPalette::Button);
        foreground = Qt::blue;
        alignment = Qt::AlignHCenter;
        break;
    case TGridCellState::Selected:
        background
            = gridFocused ? palette.color(QPalette::Highlight) : palette.color(QPalette::Button);
        foreground = gridFocused ? palette.color(QPalette::HighlightedText) : textColour;
        break;
    case TGridCellState::Normal:
        break;
    }
    painter.fillRect(rect, background);
    painter.setPen(foreground);
    // Only the text is drawn in the narrowed rectangle, which also clips it: a cell 80 wide leaves
    // 76 for text, while the fill covers all 80.
    painter.drawText(
        rect.adjusted(2, 0, -2, 0), int(alignment | Qt::AlignVCenter | Qt::TextSingleLine), text);
}
