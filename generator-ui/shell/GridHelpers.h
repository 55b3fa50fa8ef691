#pragma once
// Helpers for the generator's grids: their height and column widths, edit controls placed over a
// cell, the room that a panel's controls take, and the one cell painter all grids share.
#include <QColor>
#include <QRect>
#include <QString>

class QComboBox;
class QLineEdit;
class QPainter;
class QPalette;
class QTableWidget;
class QWidget;

namespace Kzmisc {

// Sets a height of whole rows: the rows the given height shows wholly, the header row, the frame.
void FitGridHeight(QTableWidget *grid, int height);
int ColumnWidth(int clientWidth, int columns, int gridLineWidth);
// Gives the control the grid's parent and the cell's place, visible only while the whole cell is.
void PlaceControlOnCell(QWidget *control, QTableWidget *grid, int column, int row);
// For a column the grid has: the grid's font and the cell's text, set without change events, then
// placed on the cell.
void PlaceComboInGrid(QTableWidget *grid, QComboBox *combo, int column, int row);
void PlaceEditInGrid(QTableWidget *grid, QLineEdit *edit, int column, int row);
// The text with each blank as "_" and without the characters no name may hold.
QString CleanName(const QString &text);
// Typing into a name box: what is typed goes in at the caret as CleanName makes it.
void FilterNameTyping(QLineEdit *edit);
// The largest right and bottom edges of the control's visible children; 0 and 0 without any.
void ControlsExtent(QWidget *control, int &right, int &bottom);

} // namespace Kzmisc

enum class TGridCellState { Normal, Fixed, Selected };

// Fixed cells centred in blue; selected cells in the highlight colours, or in the given colour on
// the button face when the grid has no focus; other cells in the given colour on the window
// colour. The text stands on one line, vertically centred, 2 pixels in from both sides.
void PaintGridCell(QPainter &painter, const QRect &rect, const QString &text, TGridCellState state,
    bool gridFocused, const QColor &textColour, const QPalette &palette);
