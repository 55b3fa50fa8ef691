// The field selection windows: typed input-location lists, and the "Add Selection" window on the
// stand-in's dataloggers with its options, temporary tables and Paste.
#include "tests/client/StandInFixture.h"

#include "app/monitor/AddDialog.h"
#include "app/monitor/FastData.h"
#include "app/monitor/FormAddSelection.h"
#include "app/monitor/FormInLocsSelection.h"
#include "client/areas/CollectAreaManager.h"
#include "platform/MessageBox.h"
#include "tests/client/StandInStations.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

// The array-based logger among the stations used here: its window has the input-locations button
// and lists Input_Locations, neither of which Field shows.
const QString ArrayStation = QStringLiteral("QL5_Weir");

QStringList items(const QListWidget *list)
{
    QStringList names;
    for (int row = 0; row < list->count(); ++row)
        names.append(list->item(row)->text());
    return names;
}

// Runs one TAddDialog on the fixture's connection and turns each selection it hands over into a
// log line such as "Public: BattV,Counter", so a test compares what was pasted or dropped as plain
// text.
class AddSelectionTest : public StandInFixture
{
protected:
    void SetUp() override
    {
        StandInFixture::SetUp();
        dialog.ServerConnection = &*connection;
        dialog.OnSelection = [this](QObject *, const QString &table, const QStringList &fields) {
            log.append(table + ": " + fields.join(","));
        };
        connection->Connect();
    }
    void TearDown() override
    {
        // The dialog holds the address of the fixture's connection, so it is closed before the
        // fixture is torn down.
        dialog.Close();
        StandInFixture::TearDown();
    }

    // Once the window lists that many tables, when some are expected.
    TFormAddSelection *open(const QString &station, int tables)
    {
        dialog.Execute(station, nullptr);
        TFormAddSelection *form = dialog.Form();
        // The ASSERT macros return without a value, so a function that returns the form has to
        // make do with EXPECT.
        EXPECT_TRUE(form);
        // With 0 the wait is skipped and the caller waits for what it needs itself. Otherwise the
        // count has to match exactly, so a table too many fails the wait just as one too few does.
        if (tables > 0) {
            EXPECT_TRUE(waitFor([&] { return form->lbTables->count() == tables; }, 10000));
        }
        return form;
    }

    // Once the window lists the table.
    void choose(TFormAddSelection *form, const QString &table)
    {
        // Without this wait first() below could meet an empty list. A failed ASSERT leaves only
        // this helper; the calling test runs on with the failure recorded.
        ASSERT_TRUE(waitFor(
            [&] { return !form->lbTables->findItems(table, Qt::MatchExactly).isEmpty(); }, 10000));
        // The tests read lbFields straight after this call without waiting, so the change of
        // selection itself has to fill the list.
        form->lbTables->findItems(table, Qt::MatchExactly).first()->setSelected(true);
    }

    TAddDialog dialog;
};

} // namespace

// Checks the three results of ParseSelection together: the return value, the numbers read, and an
// error text that is empty exactly when the return value is true.
TEST(InLocsSelectionTest, TypedListsNameEachNumberOnce)
{
    struct Case
    {
        QString text;
        QStringList numbers;
        bool ok = true;
    };
    // A backwards range such as "15-11" gives only its first bound. Repeats are dropped, and so
    // are 0 and 70000, which lie outside the numbers there are, the last being 65534. An entry
    // without a dash that is no number, the x of "x,4", is passed over without an error, while a
    // bad bound of a range is one.
    const QList<Case> cases {
        {"11-15,25", {"11", "12", "13", "14", "15", "25"}},
        {"15-11", {"11"}},
        {"3,3,0,70000", {"3"}},
        {"", {}},
        {"x,4", {"4"}},
        // A range is held to the numbers there are before it is walked.
        {"65530-4000000000", {"65530", "65531", "65532", "65533", "65534"}},
        // A bound that is no number ends the reading with what was read before it.
        {"a-5", {}, false},
        {"5-", {}, false},
        {"3,a-5,7", {"3"}, false},
        {"2-4,6-x", {"2", "3", "4"}, false},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.text.toStdString());
        QStringList numbers;
        QString error;
        EXPECT_EQ(TFormInLocsSelection::ParseSelection(test.text, numbers, error), test.ok);
        EXPECT_EQ(numbers, test.numbers);
        EXPECT_EQ(error.isEmpty(), test.ok);
    }
}

// A bound that is no number is reported, and OK still closes the window with the numbers read
// before it.
TEST(InLocsSelectionTest, OkWithABadBoundReportsItAndKeepsWhatWasReadBefore)
{
    QStringList boxes;
    // The hook answers in the user's place, so the click on OK gets past the message box with
    // nobody there to press a button.
    TMessageBox::AnswerHook = [&](const TMessageBox::Request &request) {
        boxes << request.text;
        return QMessageBox::Ok;
    };
    TFormInLocsSelection form;
    form.show();
    form.SelectionEdit->setText("3,a-5,7");
    form.OkButton->click();
    // The hook outlives this test but refers to its local list, so it is removed before that list
    // goes out of scope.
    TMessageBox::AnswerHook = nullptr;
    EXPECT_EQ(boxes, QStringList {"'a' is not a valid input location number."});
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.GetInLocsSelection(), QStringList {"3"});
}

// One window is led through its options in turn, and each step builds on the table, the order and
// the log left by the one before.
TEST_F(AddSelectionTest, TablesAndFieldsFollowTheOptionsAndPasteTakesAllWhenNoneIsChosen)
{
    dialog.SetShowStatus(false);
    TFormAddSelection *form = open(Field, 4);
    EXPECT_EQ(items(form->lbTables), QStringList({"Public", "Data5s", "Data15s", "Data25s"}));
    EXPECT_FALSE(form->InLocsButton->isVisible());

    choose(form, "Public");
    EXPECT_EQ(items(form->lbFields),
        QStringList({"RecNum", "TimeStamp", "BattV", "PTemp_C", "AirTC", "RH", "Counter", "Flag(1)",
            "Flag(2)", "Flag(3)", "Flag(4)", "SiteNote", "ProgStart"}));
    // A click toggles the box, so the second one brings back the logger's own order. The Paste
    // text and the row numbers below depend on that order.
    form->cbAlphabetically->click();
    EXPECT_EQ(items(form->lbFields).first(), "AirTC");
    form->cbAlphabetically->click();
    EXPECT_EQ(items(form->lbFields).first(), "RecNum");

    form->PasteButton->click();
    // Asserted, because first() must not be called on an empty log.
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log.first(),
        "Public: RecNum,TimeStamp,BattV,PTemp_C,AirTC,RH,Counter,Flag(1),"
        "Flag(2),Flag(3),Flag(4),SiteNote,ProgStart");
    // Rows count from 0, so 2 and 6 are BattV and Counter. A drop reports through the same
    // OnSelection as Paste.
    form->lbFields->item(2)->setSelected(true);
    form->lbFields->item(6)->setSelected(true);
    dialog.AcceptDrop();
    EXPECT_EQ(log.last(), "Public: BattV,Counter");

    // The option is changed while the window is hidden, and the table is chosen again after
    // Execute.
    dialog.Hide();
    dialog.SetBoolsOnly(true);
    dialog.Execute(Field, nullptr);
    choose(form, "Public");
    EXPECT_EQ(items(form->lbFields), QStringList({"Flag(1)", "Flag(2)", "Flag(3)", "Flag(4)"}));
}

// An absence proves something only once the window could have known of the table, so the test
// first waits until the clone has reached both of the window's sources.
TEST_F(AddSelectionTest, TemporaryTablesAreNotListed)
{
    TCollectAreaManager areas;
    areas.SetMonitorSettings(true);
    areas.OnAreaCloned
        = [this](QObject *, const QString &, const QString &, const QString &clone, qint32 code) {
              log.append(QStringLiteral("cloned %1 %2").arg(clone).arg(code));
          };
    areas.SetServerConnection(&*connection);
    ASSERT_TRUE(waitFor([&] { return areas.LoggerNames().contains(Field); }, 10000));
    // The request is repeated until it is accepted; its outcome comes separately through
    // OnAreaCloned, which the next wait looks for.
    ASSERT_TRUE(
        waitFor([&] { return areas.CloneCollectArea(Field, "Data5s", false, "Data5s_Cloned"); }));
    ASSERT_TRUE(waitForLog("cloned Data5s_Cloned 1"));

    TFormAddSelection *form = open(Field, 0);
    // The table definitions and the area list arrive apart: wait for both.
    ASSERT_TRUE(
        waitFor([&] { return form->FastData->GetTables(Field).contains("Data5s_Cloned"); }, 10000));
    ASSERT_TRUE(waitFor(
        [&] { return form->caManager->ViewPersistence(Field, "Data5s_Cloned") >= 0; }, 10000));
    EXPECT_FALSE(form->GetTables().contains("Data5s_Cloned"));
    // The table the clone was made from is still listed, so the check above did not pass merely
    // because the list was empty.
    EXPECT_TRUE(form->GetTables().contains("Data5s"));
    // The local manager lets go of the connection before it is destroyed, while the connection
    // still exists.
    areas.SetServerConnection(nullptr);
}

TEST_F(AddSelectionTest, ArrayLoggersOfferInputLocations)
{
    TFormAddSelection *form = open(ArrayStation, 4);
    EXPECT_TRUE(form->InLocsButton->isVisible());
    EXPECT_EQ(items(form->lbTables).last(), "Input_Locations");
    choose(form, "Input_Locations");
    // The logger's labels, or the first 28 numbers when it defines none.
    QStringList expected
        = form->caManager->ViewDefinedInLocLabels(ArrayStation).split("\r\n", Qt::SkipEmptyParts);
    // SkipEmptyParts turns an empty text into an empty list, not into a list of one empty name, so
    // isEmpty() tells whether labels are defined.
    if (expected.isEmpty())
        for (int n = 1; n <= 28; ++n)
            expected.append(QStringLiteral("InputLocation_%1").arg(n));
    EXPECT_EQ(items(form->lbFields), QStringList({"RecNum", "TimeStamp"}) + expected);
}
