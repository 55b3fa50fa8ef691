// The ports-and-flags window: its grid and default fields by datalogger model, and against the
// stand-in server lamps that follow the datalogger, switches made there or refused, labels kept
// in the datalogger's settings file, and the clones it works on given back.
#include "app/ports/BoolDisplay.h"
#include "app/ports/BoolLayout.h"
#include "app/ports/BooleanDialog.h"
#include "app/ports/FormBoolDisplay.h"
#include "platform/IniFile.h"
#include "stand-ins/commserver/world/SimCollectAreas.h"
#include "tests/support/StallWatchdog.h"
#include "tests/tools/ToolsFixture.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// Element names as a logger with the given array sizes would expand them.
TExpandField elements(const QMap<QString, int> &sizes)
{
    // The sizes are captured by value, so the returned function stays valid after the caller's
    // temporary map is gone. A field missing from the map counts as size 0 and gives an empty
    // list: with "ports_and_flags.ports" at 4 the names run from ports(1) to ports(4).
    return [sizes](const QString &table, const QString &field) {
        QStringList names;
        for (int i = 1; i <= sizes.value(table + "." + field); ++i)
            names.append(QStringLiteral("%1(%2)").arg(field).arg(i));
        return names;
    };
}

} // namespace

TEST(BoolLayoutTest, EachModelHasItsGridAndDefaultFields)
{
    struct Case
    {
        const char *name;
        int type;
        QMap<QString, int> sizes;
        int rows, cols;
        // Item index and field of a few positions; an empty field leaves the position empty.
        QList<std::pair<int, QString>> positions;
        // Counts empty positions too: four ports and eight flags give 16, because the flags start
        // at index 8, in the second column. It need not equal rows times cols: twenty flags leave
        // four of the 24 cells over, and forty flags exceed the grid.
        qsizetype count;
        bool userPlaced;
    };
    const Case cases[] = {
        {"array logger with four ports", 1,
            {{"ports_and_flags.ports", 4}, {"ports_and_flags.flags", 8}}, 8, 2,
            {{0, "ports_and_flags.ports(1)"}, {3, "ports_and_flags.ports(4)"}, {4, ""}, {7, ""},
                {8, "ports_and_flags.flags(1)"}},
            16, false},
        {"table logger without flags", 7, {}, 8, 1, {}, 0, false},
        {"table logger with eight flags", 7, {{"Public.Flag", 8}}, 8, 1, {{7, "Public.Flag(8)"}}, 8,
            false},
        {"table logger with twenty flags", 7, {{"Public.Flag", 20}}, 8, 3,
            {{19, "Public.Flag(20)"}}, 20, false},
        {"table logger with forty flags", 43, {{"Public.Flag", 40}}, 8, 3, {}, 40, false},
        {"newer table logger", 8, {{"Status.PortStatus", 8}, {"Public.Flag", 4}}, 8, 3,
            {{7, "Status.PortStatus(8)"}, {11, "Public.Flag(4)"}, {12, ""}}, 12, true},
        {"newer table logger", 44, {{"Status.PortStatus", 8}, {"Public.Flag", 4}}, 8, 3,
            {{0, "Status.PortStatus(1)"}, {8, "Public.Flag(1)"}}, 12, true},
        {"input locations with two ports", 19, {{"Inlocs.Flags", 8}}, 8, 2,
            {{0, "Inlocs.Port1"}, {1, "Inlocs.Port2"}, {2, ""}, {8, "Inlocs.Flags(1)"}}, 16, false},
        {"two flag arrays", 21, {{"Inlocs.ports", 8}, {"Inlocs.FlagsA", 8}, {"Inlocs.FlagsB", 8}},
            8, 3, {{8, "Inlocs.FlagsA(1)"}, {16, "Inlocs.FlagsB(1)"}}, 24, false},
    };
    for (const Case &c : cases) {
        const std::optional<TBoolLayout> layout
            = BoolLayoutFor(TDeviceTypeId(c.type), elements(c.sizes));
        // Must be an ASSERT, since the checks below dereference the optional.
        ASSERT_TRUE(layout) << c.name;
        EXPECT_EQ(layout->rows, c.rows) << c.name;
        EXPECT_EQ(layout->cols, c.cols) << c.name;
        EXPECT_EQ(layout->fields.size(), c.count) << c.name;
        EXPECT_EQ(layout->userPlaced, c.userPlaced) << c.name;
        // An index past the end also reads as an empty field, as index 12 does in the newer table
        // logger's list of 12, so an empty expectation says nothing about the length; the count
        // check above does.
        for (const auto &[index, field] : c.positions)
            EXPECT_EQ(layout->fields.value(index), field) << c.name << " at " << index;
    }
    EXPECT_FALSE(BoolLayoutFor(ldiMX4, elements({}))) << "a multiplexer has no ports and flags";

    // The two flag arrays share one run of aliases, and the offset of the second depends on the
    // model: for type 42 FlagsB(2) becomes Flags(12), ten further on. Ports keep their name, and
    // so does FlagsB on type 7.
    for (const auto &[type, field, alias] :
        {std::tuple {21, "FlagsA(3)", "Flags(3)"}, {42, "FlagsB(2)", "Flags(12)"},
            {21, "ports(2)", "ports(2)"}, {7, "FlagsB(2)", "FlagsB(2)"}})
        EXPECT_EQ(DefaultBoolAlias(TDeviceTypeId(type), field), alias) << type << " " << field;
}

namespace {

class PortsFlagsTest : public ToolsFixture
{
protected:
    void SetUp() override
    {
        ToolsFixture::SetUp();
        // The dialog gets its connection before Connect, so that it is already attached when the
        // logon and the first network map arrive.
        dialog.SetServerConn(&*connection);
        dialog.SetCloneTables(true);
        dialog.SetPaused(false);
        connection->Connect();
    }
    // Opens the window for the station; true once it shows its grid. The definitions are
    // asked for again with each network map until the connection has logged on.
    testing::AssertionResult open(const QString &station, int rows, int cols)
    {
        // The grid fills only as the server answers, so the wait is for the expected size and not
        // just for a visible window.
        dialog.Execute(station, &settings);
        return waitFor([&] {
            return dialog.Visible() && form()->NumRows() == rows && form()->NumCols() == cols;
        });
    }
    TFormBoolDisplay *form() { return dialog.BoolDisplay(); }
    TBoolDisplay *at(int index)
    {
        // Positions run down the columns: with eight rows, index 9 is row 1 of column 1. The grid
        // must already have rows, so call this only after open has succeeded.
        return form()->Display(index % form()->NumRows(), index / form()->NumRows());
    }
    QStringList areas(const QString &station)
    {
        QStringList names;
        server.state().collectAreas(station, [&](commserver::TSimCollectAreas &list) {
            for (const commserver::TSimCollectArea &area : list.areas())
                names.append(area.name);
            return false;
        });
        return names;
    }
    testing::AssertionResult noClonesOf(const QString &station)
    {
        return waitFor([&] { return areas(station).filter("_Bool").isEmpty(); });
    }

    // Declared before the dialog, which is handed its address, so that it is destroyed after the
    // dialog.
    TIniFile settings {work.file("station.ini")};
    TBooleanDialog dialog;
};

TEST_F(PortsFlagsTest, LampsFollowTheLoggerAndAClickSwitchesTheValueThere)
{
    ASSERT_TRUE(open("QL95_Field", 8, 1));
    EXPECT_EQ(at(1)->TableName, "Public");
    EXPECT_EQ(at(1)->FieldName, "Flag(2)");
    EXPECT_EQ(at(1)->edit->text(), "Flag(2)");
    // Indexes start at 0, so four flags fill positions 0 to 3 and this is the first one without a
    // field.
    EXPECT_TRUE(at(4)->FieldName.isEmpty()) << "four flags";
    ASSERT_TRUE(waitFor([&] { return at(1)->valueSet; }));
    EXPECT_FALSE(at(1)->BoolValue);
    // Started once the window is open, so the time taken to open it does not count against the
    // budget.
    StallWatchdog watchdog;
    EXPECT_EQ(areas("QL95_Field").filter("_Bool"), QStringList {"Public_Bool"});

    at(1)->button->click();
    ASSERT_TRUE(waitFor([&] { return at(1)->valueSet && at(1)->BoolValue; }))
        << "the new value comes back from the logger";
    at(1)->button->click();
    // Asking for valueSet as well keeps a lamp that has no value from passing as one switched off.
    ASSERT_TRUE(waitFor([&] { return at(1)->valueSet && !at(1)->BoolValue; }));
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_LT(watchdog.longest(), StallWatchdog::BudgetMs) << "milliseconds without the user-interface thread";

    form()->close();
    EXPECT_TRUE(noClonesOf("QL95_Field"));
}

TEST_F(PortsFlagsTest, TheClonesGoWithTheConnectionOfAProgramThatEndsWithoutClosing)
{
    ASSERT_TRUE(open("QL95_Field", 8, 1));
    // Waits until a clone exists; otherwise the check after the disconnect could pass because none
    // had been made yet.
    ASSERT_TRUE(waitFor([&] { return !areas("QL95_Field").filter("_Bool").isEmpty(); }));
    // A program killed leaves its connection to the server closed and nothing else.
    connection->Disconnect();
    EXPECT_TRUE(noClonesOf("QL95_Field"));
}

TEST_F(PortsFlagsTest, ARefusedSwitchSaysWhyAndTheLampShowsItsValueAgain)
{
    // Written before the window opens, which takes its fields from these settings. Only position 0
    // is given, so the others keep their defaults, as the checks on positions 1 and 8 show.
    settings.writeString("BoolDisplay", "BoolTable_0", "Status");
    settings.writeString("BoolDisplay", "BoolField_0", "CardBytesFree");
    ASSERT_TRUE(open("QL60_Ridge", 8, 3));
    ASSERT_EQ(at(0)->FieldName, "CardBytesFree");
    EXPECT_EQ(at(1)->FieldName, "PortStatus(2)");
    EXPECT_EQ(at(8)->FieldName, "Flag(1)");
    at(0)->button->click();
    ASSERT_TRUE(waitFor([&] { return !boxes.isEmpty(); }));
    EXPECT_EQ(boxes, QStringList {"Failed to toggle the boolean. The field is read only."});

    // A server that takes the switch and never answers it.
    ASSERT_TRUE(waitFor([&] { return at(8)->valueSet; }));
    server.state().setUnanswered({276});
    // Shortens the wait for an answer, so that the message comes well within the test's own wait.
    form()->ToggleLimitMs = 300;
    // Without this the message of the first refusal would end the wait below at once.
    boxes.clear();
    at(8)->button->click();
    ASSERT_TRUE(waitFor([&] { return !boxes.isEmpty(); }));
    EXPECT_EQ(boxes, QStringList {"Failed to toggle the boolean. The server did not answer."});
    server.state().setUnanswered({});
}

TEST_F(PortsFlagsTest, RenamedLabelsAndPlacedFieldsSurviveAReopenUntilDefaultsRestoreThem)
{
    ASSERT_TRUE(open("QL60_Ridge", 8, 3));
    QLineEdit *label = at(9)->edit;
    QTest::mouseDClick(label, Qt::LeftButton);
    EXPECT_FALSE(label->isReadOnly());
    label->setText("Pump");
    // Sent straight to the label, so that leaving it does not depend on which window has the real
    // keyboard focus. sendEvent returns after delivery, so the checks that follow need no wait.
    QFocusEvent leave(QEvent::FocusOut);
    QApplication::sendEvent(label, &leave);
    EXPECT_TRUE(label->isReadOnly());
    EXPECT_EQ(settings.readString("BoolDisplay", "BoolAlias_9"), "Pump");
    QTest::mouseClick(at(10)->edit, Qt::LeftButton);
    QTest::keyClick(at(10)->edit, Qt::Key_Delete);
    EXPECT_TRUE(at(10)->FieldName.isEmpty());

    form()->close();
    // The old clones must be gone first, so that the second opening starts without them.
    EXPECT_TRUE(noClonesOf("QL60_Ridge"));
    ASSERT_TRUE(open("QL60_Ridge", 8, 3));
    EXPECT_EQ(at(9)->edit->text(), "Pump");
    EXPECT_EQ(at(9)->FieldName, "Flag(2)");
    EXPECT_TRUE(at(10)->FieldName.isEmpty()) << "the deleted position stays empty";
    // Position 9 in a grid of eight rows is column 1, row 1; the default of -1 tells a missing
    // entry from a stored one.
    EXPECT_EQ(settings.readInteger("BoolDisplay", "BoolColumn_9", -1), 1);
    EXPECT_EQ(settings.readInteger("BoolDisplay", "BoolRow_9", -1), 1);

    form()->OptionsButton->click();
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.value(0).startsWith("This action will replace the current fields"));
    EXPECT_EQ(at(9)->edit->text(), "Flag(2)");
    EXPECT_EQ(at(10)->FieldName, "Flag(3)");
    // The default label is written back to the file as well, so "Pump" would not return at the
    // next opening.
    EXPECT_EQ(settings.readString("BoolDisplay", "BoolAlias_9"), "Flag(2)");
}

} // namespace
