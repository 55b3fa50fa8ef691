// The grid of data cells: its size and layout, selection by mouse and keys, moving selected cells
// onto another, and in-place edits that set and report a value or nothing at all.
#include "app/monitor/DataCells.h"
#include "platform/ServerTime.h"
#include "tests/support/WaitFor.h"

#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Clicks and drops call the grid's handlers directly, with no mouse position, while keys go
// through QTest to the grid or its editor.
class DataCellsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The default locale belongs to the whole process, so TearDown must put it back or later
        // tests would format their numbers by this one.
        saved = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // With the 15 rows the grid starts with, 4 columns give 60 cells, indexes 0 to 59. The
        // size fits them exactly: 600 / 4 is 150 pixels a column, and 15 rows of 19 pixels that
        // overlap by 3 need 14 * 16 + 19 = 243.
        grid.SetNumCols(4);
        grid.resize(600, 243);
        grid.show();
        grid.OnValueSet = [this](TDataCells *, int index, const QVariant &value) {
            sets.append(QStringLiteral("%1=%2").arg(index).arg(value.toString()));
        };
    }
    void TearDown() override { QLocale::setDefault(saved); }

    void name(int index, const QString &field)
    {
        TVmrDataCell *cell = grid.GetDataCell(index);
        cell->TableName = "Public";
        cell->FieldName = field;
        cell->SetCaption(field);
    }

    QList<int> selected() const
    {
        QList<int> indexes;
        for (int i = 0; i < grid.CellCount(); ++i)
            if (grid.GetDataCell(i)->Selected())
                indexes.append(i);
        return indexes;
    }

    void click(int index, Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        grid.DataCellMouseDown(grid.GetDataCell(index), Qt::LeftButton, keys);
    }

    // Types the text into the cell's editor and presses Enter.
    void edit(int index, const QString &text)
    {
        grid.EditValue(grid.GetDataCell(index));
        grid.ValueEditor()->setText(text);
        QTest::keyClick(grid.ValueEditor(), Qt::Key_Return);
    }

    QLocale saved;
    TDataCells grid;
    QStringList sets;
};

} // namespace

TEST_F(DataCellsTest, CellsRunDownTheColumnsAndKeepTheirContentsWhenTheGridGrows)
{
    TDataCells small;
    // A row count of 0 is raised to 1, so the grid still has a cell.
    small.SetNumRows(0);
    EXPECT_EQ(small.NumRows(), 1);
    EXPECT_EQ(small.CellCount(), 1);
    // An index outside the grid gives null, on either side of the range.
    EXPECT_FALSE(small.GetDataCell(1));
    EXPECT_FALSE(small.GetDataCell(-1));

    TDataCells growing;
    // Indexes run down the columns, so new columns only add indexes at the end: cell 3 stays the
    // same cell as the grid goes from 15 cells to 60.
    growing.GetDataCell(3)->SetCaption("kept");
    growing.SetNumCols(4);
    EXPECT_EQ(growing.CellCount(), 60);
    EXPECT_EQ(growing.GetDataCell(3)->Caption(), "kept");
    int row = -1;
    int col = -1;
    // With 15 rows, index 15 is row 15 % 15 = 0 of column 15 / 15 = 1.
    growing.GetRowAndCol(15, row, col);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(col, 1);
    // Row 15 is refused, not carried over into the next column, although 15 is a valid index. Row
    // 0 of column 1 is the way to reach that cell.
    EXPECT_FALSE(growing.SetDataValue(15, 0, 1));
    EXPECT_TRUE(growing.SetDataValue(0, 1, 7));
    EXPECT_EQ(growing.GetDataCell(15)->DataCaption(), "7");
}

TEST_F(DataCellsTest, RowsOverlapByThreePixelsAndResizesAreCoalesced)
{
    // The resizes of showing the grid and two more before the event loop runs are handled
    // together, once 100 ms have passed after the last.
    int resizes = 0;
    grid.OnCellsResize = [&](TDataCells *) { ++resizes; };
    grid.resize(500, 200);
    grid.resize(600, 243);
    ASSERT_TRUE(waitFor([&] { return resizes > 0; }));
    EXPECT_EQ(resizes, 1);
    EXPECT_EQ(grid.CellHeight(), 19);
    EXPECT_EQ(grid.GetDataCell(1)->geometry().top(), 16);
    EXPECT_EQ(grid.GetDataCell(14)->geometry().top(), 14 * 16);
    EXPECT_EQ(grid.GetDataCell(15)->geometry().left(), 150);
    EXPECT_EQ(grid.GetDataCell(0)->DataWidth(), 60);
}

TEST_F(DataCellsTest, SelectionFollowsClicksWithShiftAndCtrl)
{
    // Everything starts out selected, so that the plain click is seen to drop all but its own
    // cell.
    grid.SelectAll();
    click(5);
    EXPECT_EQ(selected(), QList<int>({5}));
    // Shift selects from the cell clicked before, 5, through 8. Ctrl then turns one cell over and
    // leaves the others alone.
    click(8, Qt::ShiftModifier);
    EXPECT_EQ(selected(), QList<int>({5, 6, 7, 8}));
    click(6, Qt::ControlModifier);
    EXPECT_EQ(selected(), QList<int>({5, 7, 8}));
    click(20, Qt::ControlModifier);
    EXPECT_EQ(selected(), QList<int>({5, 7, 8, 20}));
    // The selected index is that of the cell clicked last, not the lowest one selected.
    EXPECT_EQ(grid.GetSelectedIndex(), 20);

    QTest::keyClick(&grid, Qt::Key_Escape);
    EXPECT_TRUE(selected().isEmpty());
    EXPECT_EQ(grid.GetCurrentCellIndex(), -1);
    QTest::keyClick(&grid, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(selected().size(), 60);
}

TEST_F(DataCellsTest, CellsMovedPastTheLastCellAreDropped)
{
    for (int i : {0, 1, 2})
        name(i, QStringLiteral("F%1").arg(i));
    grid.GetDataCell(1)->SetDataValue(12.5);
    click(0);
    click(2, Qt::ShiftModifier);
    QStringList moves;
    grid.OnBeforeDragDrop = [&](TDataCells *, int from, int to) {
        moves.append(QStringLiteral("%1>%2").arg(from).arg(to));
    };
    // The target comes first, the source second. Dropping cell 0 on 58 shifts the whole selection
    // by 58: 0 goes to 58, 1 to 59, and 2 would go to 60, past the last cell, so no move is
    // reported for it.
    grid.DataCellDragDrop(grid.GetDataCell(58), grid.GetDataCell(0));
    EXPECT_EQ(moves, QStringList({"0>58", "1>59"}));
    EXPECT_EQ(grid.GetDataCell(58)->Caption(), "F0");
    EXPECT_EQ(grid.GetDataCell(59)->Caption(), "F1");
    EXPECT_EQ(grid.GetDataCell(59)->DataCaption(), "12.50");
    EXPECT_EQ(grid.GetDataCell(59)->TableName, "Public");
    // The sources are emptied even where nothing took their contents: F2 is gone from the grid.
    for (int i : {0, 1, 2})
        EXPECT_EQ(grid.GetDataCell(i)->Caption(), "") << i;
    EXPECT_TRUE(selected().isEmpty());
}

TEST_F(DataCellsTest, AnEditSetsAndReportsAValueOnlyWhenItsTextConverts)
{
    qint64 time = 0;
    vmrSetTimeComponents(&time, 2026, 6, 1, 12, 0, 0, 0);
    grid.GetDataCell(0)->SetDataValue(5.0);
    grid.GetDataCell(1)->SetDataValue(true);
    grid.GetDataCell(2)->SetDataValue(QVariant::fromValue(time));
    grid.GetDataCell(3)->SetDataValue(QStringLiteral("old"));
    struct Case
    {
        int index;
        QString text;
        QStringList sets;
    };
    // The cases run in order on the same cells. Text that is no number or no time sets and reports
    // nothing. A Boolean cell minds the case of its text: "True" is reported as false, and only
    // "true" as true.
    const QList<Case> cases {
        {0, "abc", {}},
        {0, "12.5", {"0=12.5"}},
        {1, "True", {"1=false"}},
        {1, "true", {"1=true"}},
        {2, "not a time", {}},
        {3, "new\ttext", {"3=new\ttext"}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.text.toStdString());
        sets.clear();
        edit(test.index, test.text);
        EXPECT_EQ(sets, test.sets);
        EXPECT_FALSE(grid.ValueEditor()->isVisible());
    }
    EXPECT_EQ(grid.GetDataCell(0)->DataColor(), TVmrDataCell::Silver);
    // The refused text has not turned the time into a string.
    EXPECT_EQ(grid.GetDataCell(2)->DataType(), cvtInt64);

    // A double click in a Boolean cell's editor turns its value over.
    sets.clear();
    // The last Boolean case left this cell true, so turning it over reports false, with no Enter
    // pressed.
    grid.EditValue(grid.GetDataCell(1));
    QTest::mouseDClick(grid.ValueEditor(), Qt::LeftButton);
    EXPECT_EQ(sets, QStringList({"1=false"}));
}
