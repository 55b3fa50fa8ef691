/*
 * Shows data values in a grid of cells that the user can select, drag and edit. The cells are
 * stored by row but numbered down the columns, and each carries its number in an "index" property
 * that selection, dragging and the outgoing events rely on. Mouse events reach the grid through
 * callbacks set on each cell, and they move the current cell, which the single shared line editor
 * works on. An entered value goes into the current cell first and is then reported through
 * OnValueSet. Changing the rows or columns keeps the remaining cells, renumbers them and lays them
 * out again.
 */
#include "app/monitor/DataCells.h"

#include "messaging/wire/VmrTypes.h"
#include "platform/ServerTime.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// Pixels by which each row covers the bottom of the row above it.
constexpr int RowOverlap = 3;

} // namespace

TDataCells::TDataCells(QWidget *parent)
    : QWidget(parent)
    , cellEdit(new QLineEdit(this))
{
    resize(154, 300);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    cellEdit->setFrame(false);
    cellEdit->setStyleSheet(QStringLiteral("background: yellow;"));
    cellEdit->hide();
    // Lets eventFilter see Enter, Escape and double clicks before the line editor handles them.
    cellEdit->installEventFilter(this);
    resizeTimer.setSingleShot(true);
    resizeTimer.setInterval(100);
    // Every resize event restarts the timer, so the cells are laid out once, 100 ms after the last
    // one.
    connect(&resizeTimer, &QTimer::timeout, this, [this] {
        CalculateCellSize();
        OnCellsResize(this);
    });
    setFocusTimer.setSingleShot(true);
    setFocusTimer.setInterval(100);
    // The choice is made when the timer fires: an editor closed in the meantime leaves the focus
    // to the grid.
    connect(&setFocusTimer, &QTimer::timeout, this, [this] {
        if (cellEdit->isVisible())
            cellEdit->setFocus();
        else
            setFocus();
    });
    SetCellCount();
}

// Visits the cells in index order, down each column in turn; DataCellDragDrop depends on this
// order for its copies.
template<typename Apply> void TDataCells::forEachCell(Apply apply) const
{
    for (int index = 0; index < CellCount(); ++index)
        apply(GetDataCell(index));
}

void TDataCells::SetNumRows(int value)
{
    // At least one row, as the index arithmetic and the cell height divide by this number.
    FNumRows = qMax(value, 1);
    SetCellCount();
}

void TDataCells::SetNumCols(int value)
{
    FNumCols = qMax(value, 1);
    SetCellCount();
}

void TDataCells::SetCellCount()
{
    // Rows first, then columns; cells that stay keep their contents.
    currCell = nullptr;
    // These pointers may refer to cells deleted below, so they are cleared before any cell goes.
    lastCell = nullptr;
    dragSource = nullptr;
    // New rows first get the old number of columns, so the column loop can treat all rows alike.
    // Going from 2 rows by 3 columns to 4 by 5 adds two rows of 3 cells, then 2 cells to each of
    // the 4 rows.
    const int oldCols = dataCells.empty() ? 0 : int(dataCells.front().size());
    while (int(dataCells.size()) > FNumRows) {
        for (TVmrDataCell *cell : dataCells.back())
            delete cell;
        dataCells.pop_back();
    }
    while (int(dataCells.size()) < FNumRows) {
        std::vector<TVmrDataCell *> row;
        for (int c = 0; c < oldCols; ++c)
            row.push_back(CreateDataCell());
        dataCells.push_back(std::move(row));
    }
    for (std::vector<TVmrDataCell *> &row : dataCells) {
        while (int(row.size()) > FNumCols) {
            delete row.back();
            row.pop_back();
        }
        while (int(row.size()) < FNumCols)
            row.push_back(CreateDataCell());
    }
    // Cells that stay need a new number too, since it depends on the row count: the top cell of
    // the second column is 3 with 3 rows but 4 with 4 rows.
    for (int index = 0; index < CellCount(); ++index)
        GetDataCell(index)->setProperty("index", index);
    CalculateCellSize();
}

TVmrDataCell *TDataCells::CreateDataCell()
{
    auto *cell = new TVmrDataCell(this);
    cell->resize(cell->width(), FCellHeight);
    cell->SetShowHint(FShowHint);
    cell->SetValueDigits(FValueDigits);
    cell->SetValuePrecision(FValuePrecision);
    cell->OnSplitterMoved = [this](TVmrDataCell *moved) { CellsResized(moved); };
    cell->OnMouseDown = [this](TVmrDataCell *pressed, QMouseEvent *event) {
        dragStart = event->globalPosition().toPoint();
        DataCellMouseDown(pressed, event->button(), event->modifiers());
        // Read after DataCellMouseDown, which has made the pressed cell the current one. Other
        // buttons clear the source, so they cannot start a drag.
        dragSource = event->button() == Qt::LeftButton ? currCell : nullptr;
    };
    cell->OnMouseMove
        = [this](TVmrDataCell *moved, QMouseEvent *event) { DataCellMouseMove(moved, event); };
    cell->OnMouseUp
        = [this](TVmrDataCell *released, QMouseEvent *event) { DataCellMouseUp(released, event); };
    cell->OnAlarm = [this](TVmrDataCell *alarmed, TAlarmType state) { OnAlarm(alarmed, state); };
    cell->OnDblClick = [this](TVmrDataCell *clicked) { DataCellDblClick(clicked); };
    cell->show();
    return cell;
}

// Null for an index outside the grid; DataCellDragDrop uses this to stop at the last cell.
TVmrDataCell *TDataCells::GetDataCell(int index) const
{
    if (index < 0 || index >= CellCount() || dataCells.empty())
        return nullptr;
    int row = 0;
    int col = 0;
    GetRowAndCol(index, row, col);
    return dataCells[size_t(row)][size_t(col)];
}

// Numbers run down the columns: with 4 rows, index 6 is column 1 (6 / 4), row 2 (6 - 4).
void TDataCells::GetRowAndCol(int index, int &row, int &col) const
{
    col = index / FNumRows;
    row = index - col * FNumRows;
}

// The current cell need not be selected, as a Ctrl click can take it out of the selection; the
// result is -1 then, as it is without a current cell.
int TDataCells::GetSelectedIndex() const
{
    return currCell && currCell->Selected() ? GetCurrentCellIndex() : -1;
}

int TDataCells::GetCurrentCellIndex() const
{
    return currCell ? currCell->property("index").toInt() : -1;
}

// The same field may stand in several cells, so the search goes on after a match and all of them
// get the value. False means that no cell shows the field.
bool TDataCells::AddDataValue(const QString &table, const QString &field, const QVariant &value)
{
    bool matched = false;
    forEachCell([&](TVmrDataCell *cell) {
        if (cell->TableName == table && cell->Caption() == field) {
            cell->SetDataValue(value);
            matched = true;
        }
    });
    return matched;
}

bool TDataCells::SetDataValue(int row, int col, const QVariant &value)
{
    if (row < 0 || row >= FNumRows || col < 0 || col >= FNumCols)
        return false;
    dataCells[size_t(row)][size_t(col)]->SetDataValue(value);
    return true;
}

void TDataCells::ResetCells()
{
    forEachCell([](TVmrDataCell *cell) { cell->ResetDataCell(); });
}

void TDataCells::DeleteSelected()
{
    bool reset = false;
    forEachCell([&](TVmrDataCell *cell) {
        if (cell->Selected()) {
            cell->ResetDataCell();
            reset = true;
        }
    });
    // The current cell is given up even when nothing was selected, but listeners are told only if
    // a cell was reset.
    currCell = nullptr;
    lastCell = nullptr;
    if (reset)
        OnSelectionChanged(this);
}

// Also forgets the current cell and discards the editor's text, so a caller that still needs a
// current cell must set it again afterwards. Listeners are not told here; that is up to the
// caller.
void TDataCells::UnselectAll()
{
    forEachCell([](TVmrDataCell *cell) { cell->SetSelected(false); });
    cellEdit->clear();
    cellEdit->hide();
    currCell = nullptr;
    lastCell = nullptr;
}

void TDataCells::SelectAll()
{
    forEachCell([](TVmrDataCell *cell) { cell->SetSelected(true); });
}

// Keeps the setting in the grid's own member and then passes it to every present cell through the
// given setter.
template<typename Member, typename Setter>
void TDataCells::applyToCells(Member &member, const Member &value, Setter setter)
{
    member = value;
    forEachCell([&](TVmrDataCell *cell) { (cell->*setter)(member); });
}

void TDataCells::SetValueDigits(int value)
{
    applyToCells(FValueDigits, value, &TVmrDataCell::SetValueDigits);
}

void TDataCells::SetValuePrecision(int value)
{
    applyToCells(FValuePrecision, value, &TVmrDataCell::SetValuePrecision);
}

void TDataCells::SetShowHint(bool value)
{
    applyToCells(FShowHint, value, &TVmrDataCell::SetShowHint);
}

void TDataCells::SetShowMilliseconds(bool value)
{
    applyToCells(FShowMilliseconds, value, &TVmrDataCell::SetShowMilliseconds);
}

void TDataCells::SetShowDates(bool value)
{
    applyToCells(FShowDates, value, &TVmrDataCell::SetShowDates);
}

void TDataCells::SetAlarmsEnabled(bool value)
{
    applyToCells(FAlarmsEnabled, value, &TVmrDataCell::SetAlarmEnabled);
}

void TDataCells::SetBooleanTrueString(const QString &value)
{
    applyToCells(FBooleanTrueString, value, &TVmrDataCell::SetBooleanTrueString);
}

void TDataCells::SetBooleanFalseString(const QString &value)
{
    applyToCells(FBooleanFalseString, value, &TVmrDataCell::SetBooleanFalseString);
}

void TDataCells::SetDataWidth(int value)
{
    applyToCells(FDataWidth, value, &TVmrDataCell::SetDataWidth);
}

void TDataCells::SetAlarmHighFloat(double value)
{
    applyToCells(FAlarmHighFloat, value, &TVmrDataCell::SetAlarmHighFloat);
}

void TDataCells::SetAlarmLowFloat(double value)
{
    applyToCells(FAlarmLowFloat, value, &TVmrDataCell::SetAlarmLowFloat);
}

void TDataCells::SetAlarmHighColor(const QColor &value)
{
    applyToCells(FAlarmHighColor, value, &TVmrDataCell::SetAlarmHighColor);
}

void TDataCells::SetAlarmLowColor(const QColor &value)
{
    applyToCells(FAlarmLowColor, value, &TVmrDataCell::SetAlarmLowColor);
}

// A height the rows have room for is kept, and a larger one becomes the height that fills the
// grid. With 10 rows in 300 pixels, 25 stays 25, while 31 and 50 both become 33 (30 plus the
// overlap).
void TDataCells::SetCellHeight(int value)
{
    FCellHeight = height() / FNumRows < value ? height() / FNumRows + RowOverlap : value;
    layoutCells();
}

// The columns together never get wider than the grid, and the data part takes 40 percent, rounded
// down. With 3 columns in 462 pixels, 200 is cut to 154 and the data part is 61.
void TDataCells::SetCellWidth(int value)
{
    FCellWidth = qMin(value, width() / FNumCols);
    FDataWidth = int(FCellWidth * 0.4);
    layoutCells();
}

// Fills the grid. Integer division may leave a few pixels over: 4 columns in 154 pixels are 38
// wide each, with 2 left at the right.
void TDataCells::CalculateCellSize()
{
    SetCellSizes(width() / FNumCols, height() / FNumRows + RowOverlap);
}

// Applies the limits of SetCellHeight and SetCellWidth together, with a single layout at the end.
void TDataCells::SetCellSizes(int w, int h)
{
    FCellHeight = height() / FNumRows < h ? height() / FNumRows + RowOverlap : h;
    FCellWidth = qMin(w, width() / FNumCols);
    FDataWidth = int(FCellWidth * 0.4);
    layoutCells();
}

void TDataCells::layoutCells()
{
    // Hidden while the cells move, so a window drag does not repaint every step.
    setUpdatesEnabled(false);
    for (int row = 0; row < FNumRows; ++row)
        for (int col = 0; col < FNumCols; ++col) {
            TVmrDataCell *cell = dataCells[size_t(row)][size_t(col)];
            // Rows advance by the height less the overlap: cells 33 high start at 0, 30, 60 and so
            // on.
            cell->setGeometry(
                col * FCellWidth, row * (FCellHeight - RowOverlap), FCellWidth, FCellHeight);
            // Puts all columns back to one data width, replacing a width the user gave a single
            // column with the splitter.
            cell->SetDataWidth(FDataWidth);
        }
    setUpdatesEnabled(true);
}

void TDataCells::resizeEvent(QResizeEvent *)
{
    // The editor is placed over a cell's old position, so it goes before the cells move.
    hideEditor();
    // When buffered, the timer does the layout and tells the owner afterwards. Otherwise the owner
    // is told at every step and no layout is done here.
    if (FBufferResize) {
        resizeTimer.start();
        return;
    }
    OnCellsResize(this);
}

void TDataCells::CellsResized(TVmrDataCell *cell)
{
    // Ten pixels are the least, so the data part cannot be dragged shut. The width then goes to
    // every cell of the moved cell's column, and to no other column.
    FDataWidth = qMax(cell->DataWidth(), 10);
    int row = 0;
    int col = 0;
    GetRowAndCol(cell->property("index").toInt(), row, col);
    for (int r = 0; r < FNumRows; ++r)
        dataCells[size_t(r)][size_t(col)]->SetDataWidth(FDataWidth);
    if (cellEdit->isVisible())
        placeEditor();
}

void TDataCells::DataCellMouseDown(
    TVmrDataCell *cell, Qt::MouseButton button, Qt::KeyboardModifiers shift)
{
    // With every cell selected, as after Ctrl+A, a left press first clears the selection;
    // otherwise the pressed cell would count as selected already and the press would change
    // nothing.
    bool allSelected = true;
    forEachCell([&](TVmrDataCell *each) { allSelected = allSelected && each->Selected(); });
    // Kept aside because UnselectAll clears currCell, and a Shift press needs the earlier cell as
    // its starting point.
    TVmrDataCell *previous = currCell;
    if (allSelected && button == Qt::LeftButton)
        UnselectAll();
    lastCell = previous;
    currCell = cell;
    // Worked out now, since a later UnselectAll clears lastCell.
    const bool changed = currCell != lastCell;
    if (changed)
        hideEditor();
    if (button == Qt::LeftButton) {
        if (!cell->Selected()) {
            // Selects everything between the two cells by index, so the range runs down the
            // columns. With 4 rows, from 2 to 6 takes the last two cells of the first column and
            // the first three of the second.
            if (shift.testFlag(Qt::ShiftModifier) && lastCell) {
                const int last = lastCell->property("index").toInt();
                const int pressed = cell->property("index").toInt();
                const int from = qMin(last, pressed);
                const int to = qMax(last, pressed);
                for (int index = from; index <= to; ++index)
                    GetDataCell(index)->SetSelected(true);
            } else {
                if (!shift.testFlag(Qt::ControlModifier))
                    UnselectAll();
                currCell = cell;
                cell->SetSelected(true);
            }
        } else if (shift.testFlag(Qt::ControlModifier)) {
            // A plain press on a selected cell leaves the selection alone, so a drag can carry
            // several cells; only Ctrl takes the cell out.
            cell->SetSelected(false);
        }
    } else {
        // Another button on a selected cell keeps the whole selection; on an unselected one it
        // selects just that cell.
        if (!cell->Selected()) {
            UnselectAll();
            currCell = cell;
            cell->SetSelected(true);
        }
        dragging = false;
    }
    setFocus();
    if (changed)
        OnSelectionChanged(this);
}

void TDataCells::DataCellMouseMove(TVmrDataCell *, QMouseEvent *event)
{
    if (!dragSource || !(event->buttons() & Qt::LeftButton))
        return;
    // The pointer has to travel the system's drag distance first, so a slightly shaky click does
    // not move cells.
    if (!dragging
        && (event->globalPosition().toPoint() - dragStart).manhattanLength()
            >= QApplication::startDragDistance()) {
        dragging = true;
        dragSource->setCursor(Qt::DragMoveCursor);
    }
}

void TDataCells::DataCellMouseUp(TVmrDataCell *, QMouseEvent *event)
{
    // Both drag states are reset before any return, so no release leaves a drag half open.
    TVmrDataCell *source = std::exchange(dragSource, nullptr);
    if (!std::exchange(dragging, false) || !source)
        return;
    source->setCursor(Qt::ArrowCursor);
    // Qt sends the release to the cell that was pressed, so the target is found from the pointer's
    // position.
    if (TVmrDataCell *target = cellAt(mapFromGlobal(event->globalPosition().toPoint())))
        DataCellDragDrop(target, source);
}

TVmrDataCell *TDataCells::cellAt(const QPoint &gridPosition) const
{
    // Rows overlap: the lower cell, which lies on top, wins.
    for (int index = CellCount() - 1; index >= 0; --index) {
        // With cells 33 high, y = 31 lies in the first row (0 to 32) and in the second (30 to 62);
        // counting down finds the second.
        TVmrDataCell *cell = GetDataCell(index);
        if (cell->geometry().contains(gridPosition))
            return cell;
    }
    return nullptr;
}

// Serves two kinds of drop: with a source, the selected cells move within the grid; with null,
// something from outside was dropped and OnDragDrop handles it.
void TDataCells::DataCellDragDrop(TVmrDataCell *target, TVmrDataCell *source)
{
    currCell = target;
    hideEditor();
    if (target == source)
        return;
    bool changed = false;
    if (source) {
        // All selected cells are copied and reset before any is placed, because the target range
        // may overlap them: cells 2 and 3 dropped on 3 end up in 3 and 4, and 2 is left empty.
        std::vector<std::unique_ptr<TVmrDataCell>> copies;
        forEachCell([&](TVmrDataCell *cell) {
            if (!cell->Selected())
                return;
            auto copy = std::make_unique<TVmrDataCell>();
            copy->resize(cell->size());
            copy->CopyFromCell(*cell);
            copy->setProperty("index", cell->property("index"));
            copies.push_back(std::move(copy));
            cell->ResetDataCell();
        });
        int at = currCell->property("index").toInt();
        // The copies go into consecutive cells from the target on, closing gaps: cells 1 and 4
        // dropped on 6 land in 6 and 7.
        for (const auto &copy : copies) {
            TVmrDataCell *place = GetDataCell(at);
            if (!place)
                break;
            // Raised before the target is overwritten, with the old and the new index.
            OnBeforeDragDrop(this, copy->property("index").toInt(), at);
            place->CopyFromCell(*copy);
            ++at;
        }
        changed = true;
    } else {
        // Asked before the handler runs and before UnselectAll, after which it would be -1.
        changed = GetSelectedIndex() >= 0;
        OnDragDrop(target);
    }
    UnselectAll();
    if (changed)
        OnSelectionChanged(this);
}

void TDataCells::dragEnterEvent(QDragEnterEvent *event)
{
    TVmrDataCell *cell = cellAt(event->position().toPoint());
    if (cell && OnDragOver && OnDragOver(cell, event->source()))
        event->acceptProposedAction();
}

void TDataCells::dragMoveEvent(QDragMoveEvent *event)
{
    TVmrDataCell *cell = cellAt(event->position().toPoint());
    // Asked again at each move, as the answer may differ from cell to cell. Without a handler
    // nothing from outside is accepted.
    if (cell && OnDragOver && OnDragOver(cell, event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TDataCells::dropEvent(QDropEvent *event)
{
    if (TVmrDataCell *cell = cellAt(event->position().toPoint())) {
        event->acceptProposedAction();
        DataCellDragDrop(cell, nullptr);
    }
}

void TDataCells::keyPressEvent(QKeyEvent *event)
{
    OnKeyDown(this, event);
}

void TDataCells::keyReleaseEvent(QKeyEvent *event)
{
    // The grid's own keys act first, so the OnKeyRelease handler finds the selection already
    // changed.
    if (event->key() == Qt::Key_A && event->modifiers().testFlag(Qt::ControlModifier))
        SelectAll();
    else if (event->key() == Qt::Key_Escape)
        UnselectAll();
    OnKeyRelease(this, event);
}

void TDataCells::DataCellDblClick(TVmrDataCell *cell)
{
    currCell = cell;
    EditValue(cell);
}

void TDataCells::EditValue(TVmrDataCell *cell)
{
    // editEntered writes to the current cell, so it must be the one the editor covers.
    currCell = cell;
    QFont editFont(QStringLiteral("Arial"));
    editFont.setPixelSize(cell->font().pixelSize());
    cellEdit->setFont(editFont);
    cellEdit->setText(cell->DataCaption());
    placeEditor();
    cellEdit->show();
    // Cells created after the editor lie above it, so it has to be raised to be seen.
    cellEdit->raise();
    cellEdit->setFocus();
    setFocusTimer.start();
}

void TDataCells::placeEditor()
{
    if (!currCell)
        return;
    const QRect cell = currCell->geometry();
    const int dataWidth = currCell->DataWidth();
    // Covers only the data part at the cell's right: for a cell at 0, 154 wide with a data width
    // of 61, the editor starts at 93 and is 59 wide.
    cellEdit->setGeometry(
        cell.left() + cell.width() - dataWidth, cell.top() + 1, dataWidth - 2, cell.height() - 3);
}

void TDataCells::hideEditor()
{
    // The text stays in the hidden editor, which lets editEntered hide it first and read it
    // afterwards.
    cellEdit->hide();
}

bool TDataCells::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != cellEdit)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            editEntered();
            return true;
        }
        // Escape closes the editor without touching the cell's value.
        if (key == Qt::Key_Escape) {
            hideEditor();
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonDblClick && currCell
        && currCell->DataType() == cvtBoolean) {
        // On a boolean cell a double click in the editor flips the value instead of selecting
        // text.
        editToggled();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TDataCells::editEntered()
{
    hideEditor();
    if (!currCell)
        return;
    const QString text = cellEdit->text();
    QVariant value;
    switch (currCell->DataType()) {
    case cvtSmallInt:
    case cvtInteger:
    case cvtSingle:
    case cvtDouble:
    case cvtShortInt:
    case cvtByte:
    case cvtWord:
    case cvtLongWord: {
        // A text that is no number sets nothing and sends nothing.
        bool number = false;
        const double parsed = vmr_string_to_float(text.toUtf8().constData(), &number);
        if (!number)
            return;
        value = parsed;
        break;
    }
    case cvtDate:
    case cvtInt64: {
        // Tries the locale's short date and time, then the short date with a time including
        // seconds, then ISO. A text that fits none of them sets nothing.
        const QLocale locale;
        QDateTime time = locale.toDateTime(text, QLocale::ShortFormat);
        if (!time.isValid())
            time = locale.toDateTime(
                text, locale.dateFormat(QLocale::ShortFormat) + QStringLiteral(" hh:mm:ss"));
        if (!time.isValid())
            time = QDateTime::fromString(text, Qt::ISODate);
        if (!time.isValid())
            return;
        // Takes the typed clock time as UTC without converting it: 14:30 stays 14:30.
        time.setTimeZone(QTimeZone::utc());
        value
            = currCell->DataType() == cvtInt64 ? QVariant(DateTimeToVmrTime(time)) : QVariant(time);
        break;
    }
    case cvtBoolean:
        // Only the exact true string gives true; any other text counts as false.
        value = text == currCell->BooleanTrueString();
        break;
    default:
        value = text;
        break;
    }
    currCell->SetDataValue(value);
    currCell->SetDataColor(TVmrDataCell::Silver);
    // Reports the value read back from the cell, not the typed text.
    OnValueSet(this, GetCurrentCellIndex(), currCell->DataValue());
}

void TDataCells::editToggled()
{
    // Relies on eventFilter having checked that there is a current cell.
    hideEditor();
    currCell->SetDataValue(!currCell->DataValue().toBool());
    currCell->SetDataColor(TVmrDataCell::Silver);
    OnValueSet(this, GetCurrentCellIndex(), currCell->DataValue());
}
