#pragma once
// A fixed grid of data cells, numbered down the columns (index = row + column * NumRows): it lays
// them out, selects them with the mouse and keys, moves the selected ones by dragging them onto
// another cell, edits a value in place and reports the edit, and hands values to the cells by
// table and field name.
#include "app/monitor/VmrDataCell.h"

#include <QTimer>
#include <QWidget>

#include <vector>

class QLineEdit;

class TDataCells : public QWidget
{
    Q_OBJECT
public:
    explicit TDataCells(QWidget *parent = nullptr);

    int NumRows() const { return FNumRows; }
    void SetNumRows(int value);
    int NumCols() const { return FNumCols; }
    void SetNumCols(int value);
    int CellCount() const { return FNumRows * FNumCols; }
    int ValueDigits() const { return FValueDigits; }
    void SetValueDigits(int value);
    int ValuePrecision() const { return FValuePrecision; }
    void SetValuePrecision(int value);
    void SetShowHint(bool value);
    void SetShowMilliseconds(bool value);
    void SetShowDates(bool value);
    void SetAlarmsEnabled(bool value);
    void SetBooleanTrueString(const QString &value);
    void SetBooleanFalseString(const QString &value);
    int DataWidth() const { return FDataWidth; }
    void SetDataWidth(int value);
    int CellWidth() const { return FCellWidth; }
    void SetCellWidth(int value);
    int CellHeight() const { return FCellHeight; }
    void SetCellHeight(int value);
    bool BufferResize() const { return FBufferResize; }
    void SetBufferResize(bool value) { FBufferResize = value; }
    void SetAlarmHighFloat(double value);
    void SetAlarmLowFloat(double value);
    void SetAlarmHighColor(const QColor &value);
    void SetAlarmLowColor(const QColor &value);

    // None below 0 or beyond the last cell.
    TVmrDataCell *GetDataCell(int index) const;
    void GetRowAndCol(int index, int &row, int &col) const;
    int GetSelectedIndex() const;
    int GetCurrentCellIndex() const;
    // Gives the value to every cell of that table and caption; false when none has them.
    bool AddDataValue(const QString &table, const QString &field, const QVariant &value);
    bool SetDataValue(int row, int col, const QVariant &value);
    void ResetCells();
    void DeleteSelected();
    void UnselectAll();
    void SelectAll();
    // The value editor, for a test or a screenshot.
    QLineEdit *ValueEditor() const { return cellEdit; }
    // Opens the value editor over the cell, as a double click does.
    void EditValue(TVmrDataCell *cell);

    TVmrEvent<TDataCells *, int, const QVariant &> OnValueSet;
    TVmrEvent<TDataCells *> OnSelectionChanged;
    TVmrEvent<TDataCells *> OnCellsResize;
    TVmrEvent<TDataCells *, int, int> OnBeforeDragDrop;
    TVmrEvent<TVmrDataCell *, TAlarmType> OnAlarm;
    TVmrEvent<TDataCells *, QKeyEvent *> OnKeyRelease;
    TVmrEvent<TDataCells *, QKeyEvent *> OnKeyDown;
    TVmrEvent<TDataCells *, QMouseEvent *> OnMouseDown;
    // A drag from outside the grid over a cell: accept it or not.
    std::function<bool(TVmrDataCell *, QObject *)> OnDragOver;
    // A drop from outside the grid on a cell.
    TVmrEvent<TVmrDataCell *> OnDragDrop;

    // The drop of a drag on a cell; source is a cell of this grid or none for a drag from outside.
    void DataCellDragDrop(TVmrDataCell *target, TVmrDataCell *source);
    void DataCellMouseDown(TVmrDataCell *cell, Qt::MouseButton button, Qt::KeyboardModifiers shift);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void SetCellCount();
    TVmrDataCell *CreateDataCell();
    void CalculateCellSize();
    void SetCellSizes(int w, int h);
    void layoutCells();
    void CellsResized(TVmrDataCell *cell);
    void DataCellMouseMove(TVmrDataCell *cell, QMouseEvent *event);
    void DataCellMouseUp(TVmrDataCell *cell, QMouseEvent *event);
    void DataCellDblClick(TVmrDataCell *cell);
    void editEntered();
    void editToggled();
    void hideEditor();
    void placeEditor();
    TVmrDataCell *cellAt(const QPoint &gridPosition) const;
    template<typename Apply> void forEachCell(Apply apply) const;
    // Stores the grid's setting and gives it to every cell.
    template<typename Member, typename Setter>
    void applyToCells(Member &member, const Member &value, Setter setter);

    // [row][column]
    std::vector<std::vector<TVmrDataCell *>> dataCells;
    TVmrDataCell *currCell = nullptr;
    TVmrDataCell *lastCell = nullptr;
    TVmrDataCell *dragSource = nullptr;
    QPoint dragStart;
    bool dragging = false;
    QLineEdit *cellEdit;
    QTimer resizeTimer;
    QTimer setFocusTimer;

    int FNumRows = 15;
    int FNumCols = 1;
    int FValueDigits = 2;
    int FValuePrecision = 7;
    bool FShowHint = false;
    bool FShowMilliseconds = false;
    bool FShowDates = true;
    bool FAlarmsEnabled = false;
    QString FBooleanTrueString = QStringLiteral("true");
    QString FBooleanFalseString = QStringLiteral("false");
    int FDataWidth = 60;
    int FCellWidth = 152;
    int FCellHeight = 19;
    bool FBufferResize = true;
    double FAlarmHighFloat = 100.0;
    double FAlarmLowFloat = 0.0;
    QColor FAlarmHighColor = Qt::red;
    QColor FAlarmLowColor = QColor(0, 255, 0);
};
