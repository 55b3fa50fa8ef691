/*
 * Checks the grid helpers on real widgets, reading back geometry, text, caret and signal counts.
 * Tests that need a table share one fixture, which sets the grid off from its panel's corner so
 * that viewport and panel coordinates differ. The painter test samples a pixel of an image, and
 * the typing test sends key and input method events to a line edit.
 */
#include "generator-ui/shell/GridHelpers.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Twenty rows of 20 pixels need 400 in a grid 150 high, so the last rows start out of sight.
struct GridOnPanel
{
    GridOnPanel()
    {
        panel.resize(400, 300);
        grid->setGeometry(10, 20, 300, 150);
        grid->horizontalHeader()->hide();
        grid->verticalHeader()->hide();
        grid->verticalHeader()->setDefaultSectionSize(20);
        for (int row = 0; row < 20; ++row) {
            for (int column = 0; column < 3; ++column)
                grid->setItem(row, column,
                    new QTableWidgetItem(QStringLiteral("r%1c%2").arg(row).arg(column)));
        }
        panel.show();
    }

    QWidget panel;
    // Must stay below panel, whose address it takes while the members are built in order; panel
    // then owns the grid.
    QTableWidget *grid = new QTableWidget(20, 3, &panel);
};

} // namespace

TEST(GridHelpers, ColumnWidths)
{
    EXPECT_EQ(Kzmisc::ColumnWidth(300, 3, 1), 99);
    EXPECT_EQ(Kzmisc::ColumnWidth(100, 3, 0), 33);
    EXPECT_EQ(Kzmisc::ColumnWidth(100, 0, 1), 0);
}

TEST(GridHelpers, GridHeightFitsWholeRows)
{
    GridOnPanel fixture;
    QTableWidget *grid = fixture.grid;
    grid->horizontalHeader()->show();
    // As the sensors page's grid: it never scrolls sideways.
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fixture.panel.setAttribute(Qt::WA_DontShowOnScreen);
    fixture.panel.show();
    const int row = grid->verticalHeader()->defaultSectionSize();
    for (const int room : {200, 200 + row / 2, 200 + row - 1, 200 + row}) {
        SCOPED_TRACE(room);
        Kzmisc::FitGridHeight(grid, room);
        QCoreApplication::processEvents();
        // Together the two bounds ask for the tallest grid that fits: the room left over is too
        // small for another row.
        EXPECT_LE(grid->height(), room);
        EXPECT_LT(room - grid->height(), row);
        // Scrolled to its end, the view still begins with a whole row.
        EXPECT_EQ(grid->viewport()->height() % row, 0);
        grid->scrollToBottom();
        EXPECT_EQ(grid->rowViewportPosition(grid->rowAt(0)), 0);
    }
}

TEST(GridHelpers, EditsArePlacedOnCellsWithoutChangeEvents)
{
    GridOnPanel fixture;
    QTableWidget *grid = fixture.grid;
    // Declared after the fixture so that it is destroyed first; otherwise the panel, by then its
    // parent, would delete an object on the stack.
    QLineEdit edit;
    QSignalSpy edited(&edit, &QLineEdit::textChanged);
    // The column comes before the row here, so 1, 2 reads "r2c1", while index() below takes the
    // row first.
    Kzmisc::PlaceEditInGrid(grid, &edit, 1, 2);
    EXPECT_EQ(edit.parentWidget(), &fixture.panel);
    EXPECT_EQ(edit.text(), "r2c1");
    EXPECT_EQ(edited.count(), 0);
    const QRect cell = grid->visualRect(grid->model()->index(2, 1));
    EXPECT_EQ(edit.geometry().topLeft(), grid->viewport()->mapTo(&fixture.panel, cell.topLeft()));
    EXPECT_EQ(edit.size(), cell.size());
    EXPECT_TRUE(edit.isVisible());

    // A cell below the visible rows hides the control; a column the grid lacks leaves it alone.
    Kzmisc::PlaceEditInGrid(grid, &edit, 0, 19);
    // Row 19 starts 380 pixels down. Its text is loaded all the same, so "r19c0" is what column 3
    // leaves in place.
    EXPECT_FALSE(edit.isVisible());
    Kzmisc::PlaceEditInGrid(grid, &edit, 3, 0);
    EXPECT_EQ(edit.text(), "r19c0");

    QComboBox combo;
    combo.addItems({"r0c0", "r1c2", "other"});
    // Attached after addItems(), which itself moves the index from -1 to 0 and would be counted.
    QSignalSpy chosen(&combo, &QComboBox::currentIndexChanged);
    Kzmisc::PlaceComboInGrid(grid, &combo, 2, 1);
    EXPECT_EQ(combo.currentIndex(), 1);
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_EQ(combo.font(), grid->font());
}

TEST(GridHelpers, ControlsExtentCountsVisibleChildren)
{
    QWidget panel;
    int right = -1;
    int bottom = -1;
    Kzmisc::ControlsExtent(&panel, right, bottom);
    EXPECT_EQ(right, 0);
    EXPECT_EQ(bottom, 0);
    (new QWidget(&panel))->setGeometry(10, 10, 50, 20);
    (new QWidget(&panel))->setGeometry(30, 70, 20, 20);
    auto *hidden = new QWidget(&panel);
    hidden->setGeometry(300, 300, 10, 10);
    // The panel is never shown, so isVisible() is false for the other two children as well; only
    // this explicit hide() sets one apart.
    hidden->hide();
    Kzmisc::ControlsExtent(&panel, right, bottom);
    // The edges are x + width and y + height, from different children: 10 + 50 = 60 and 70 + 20 =
    // 90.
    EXPECT_EQ(right, 60);
    EXPECT_EQ(bottom, 90);
}

TEST(GridHelpers, CellPainterColours)
{
    QPalette palette;
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Button, QColor(200, 200, 200));
    palette.setColor(QPalette::Highlight, QColor(0, 0, 128));
    const auto paint = [&](TGridCellState state, bool focused) {
        QImage image(60, 20, QImage::Format_RGB32);
        QPainter painter(&image);
        PaintGridCell(painter, image.rect(), QStringLiteral("W"), state, focused, Qt::red, palette);
        return QColor(image.pixel(0, 0));
    };
    EXPECT_EQ(paint(TGridCellState::Normal, true), QColor(Qt::white));
    EXPECT_EQ(paint(TGridCellState::Selected, true), QColor(0, 0, 128));
    // Without focus a selected cell takes the Button colour, the same as a fixed one.
    EXPECT_EQ(paint(TGridCellState::Selected, false), QColor(200, 200, 200));
    EXPECT_EQ(paint(TGridCellState::Fixed, true), QColor(200, 200, 200));
}

// A key goes in at the caret as typed, a blank as "_", and a character no name may hold not at
// all; what the box held already stays as it was.
TEST(GridHelpers, TypingIntoANameBox)
{
    // Caret 7 lies just before "(2)". Those brackets stay although typed ones are refused, because
    // only the input is filtered. In "-x." one character survives, so the caret ends at 8.
    const struct
    {
        const char *text;
        int caret;
        const char *typed;
        const char *shown;
        int caretAfter;
    } cases[] = {
        {"SoilVWC(2)", 7, "Deep", "SoilVWCDeep(2)", 11},
        {"SoilVWC(2)", 7, "a b", "SoilVWCa_b(2)", 10},
        {"SoilVWC(2)", 7, "-x.", "SoilVWCx(2)", 8},
        {"", 0, "In V\"'()*-./:<>?[]\\^|olts", "In_Volts", 8},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        QLineEdit edit(QString::fromLatin1(c.text));
        Kzmisc::FilterNameTyping(&edit);
        edit.setCursorPosition(c.caret);
        QTest::keyClicks(&edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit.text().toStdString(), c.shown);
        EXPECT_EQ(edit.cursorPosition(), c.caretAfter);
    }

    // What an input method hands over, a composed character for one, is typed as well.
    QLineEdit edit(QStringLiteral("SoilVWC(2)"));
    Kzmisc::FilterNameTyping(&edit);
    edit.setCursorPosition(7);
    QInputMethodEvent composed;
    // The "^" is dropped and the blank replaced, so three characters go in and the caret moves
    // from 7 to 10.
    composed.setCommitString(QStringLiteral("^a b"));
    QCoreApplication::sendEvent(&edit, &composed);
    EXPECT_EQ(edit.text().toStdString(), "SoilVWCa_b(2)");
    EXPECT_EQ(edit.cursorPosition(), 10);
}
