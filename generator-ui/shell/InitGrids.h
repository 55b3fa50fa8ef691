#pragma once
// Filling the generator's two measurement grids from the open program: the sensors page's grid of
// sensors and their measurements, and the outputs page's grid of one table's outputs with their
// labels. Every row carries the model objects it shows, so that the pages act on the row. The
// grids' first row is their header; rows are counted below it from 0, and a filled grid always
// ends with one empty row.
#include <QMetaType>

#include <variant>

class QTableWidget;
class TAttribute;
class TMultiplexer;
class TOutput;
class TSensor;

// What one cell of a measurement grid stands for.
using TGridObject
    = std::variant<std::monostate, TSensor *, TMultiplexer *, TAttribute *, TOutput *>;
Q_DECLARE_METATYPE(TGridObject)

namespace kzInitGrids {

void SetObject(QTableWidget *grid, int row, int column, TGridObject object);
TGridObject ObjectAt(const QTableWidget *grid, int row, int column);
// The cell's object when it is of that kind, else none.
template<class T> T *ObjectAs(const QTableWidget *grid, int row, int column)
{
    const TGridObject object = ObjectAt(grid, row, column);
    const auto *held = std::get_if<T *>(&object);
    return held ? *held : nullptr;
}

// Each sensor of the open program with one row per shown measurement (its name alone when it
// shows none), devices not wired yet as one row; the user calculation and control entries last.
// The row after the last one filled comes back.
int FillSensorGrid(QTableWidget *grid);
// The outputs of the table, one row per output label. The row after the last one filled.
int FillOutputGrid(QTableWidget *grid, int tableNumber);

// The test commands: every cell shows the class of its object instead of its text.
void ShowSensorGridObjects(QTableWidget *grid);
void ShowOutputGridObjects(QTableWidget *grid);

} // namespace kzInitGrids
