// Table fill times: the interval text, rows from table definitions and from the logger's status
// table, sorting, check marks across refreshes, and table resets with their refusals.
#include "tests/client/StandInFixture.h"

#include "app/status/FormTableFill.h"
#include "controls/StringLoader.h"
#include "platform/MessageBox.h"

#include <QChartView>
#include <QCheckBox>
#include <QGraphicsTextItem>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>

namespace {

struct IntervalCase
{
    double days;
    const char *text;
    QLocale::Language language = QLocale::English;
};

// Each case in its language's texts and locale.
class IntervalToStrTest : public ::testing::TestWithParam<IntervalCase>
{
protected:
    // The language decides two separate things: the default locale gives the decimal mark, and the
    // loader gives the unit words. Both have to be set for a German case to read "20,000 Sek.".
    void SetUp() override
    {
        const bool german = GetParam().language == QLocale::German;
        QLocale::setDefault(german ? QLocale(QLocale::German, QLocale::Germany)
                                   : QLocale(QLocale::English, QLocale::UnitedStates));
        loader = TStringLoader::create();
        loader->setLanguageDir(QCoreApplication::applicationDirPath() + "/languages");
        loader->addProduct("ORVANE", "3.0");
        loader->loadLanguages();
        loader->setLanguage(german ? 1031 : 1033);
    }
    void TearDown() override
    {
        // The default locale belongs to the whole process, so it is put back for the tests that
        // follow.
        loader->release();
        QLocale::setDefault(saved);
    }

    // Filled when the fixture is constructed, which is before SetUp replaces the default locale.
    const QLocale saved;
    TStringLoader *loader = nullptr;
};

TEST_P(IntervalToStrTest, WritesWholeUnitsAndThreeDigitsOfMilliseconds)
{
    EXPECT_EQ(TFormTableFill::IntervalToStr(GetParam().days), GetParam().text);
}

// For 1,000 records at 60 s, 60,000 s is 16 hours (57,600 s) and 40 minutes (2,400 s). Likewise
// 0.116 days is 10,022.4 s, or 2 hours, 47 minutes and 2.4 s. Days are not folded into a larger
// unit, and units of zero are still written, as the 5 ms case shows.
INSTANTIATE_TEST_SUITE_P(Intervals, IntervalToStrTest,
    ::testing::Values(
        // 1,000 records every 60 s; the fraction of the day is rounded to whole milliseconds.
        IntervalCase {1000.0 * 60 / 86400, "0 days 16 hours 40 mins 0.000 secs"},
        IntervalCase {(12 * 1000 + 5) / 86400000.0, "0 days 0 hours 0 mins 12.005 secs"},
        IntervalCase {0.116, "0 days 2 hours 47 mins 2.400 secs"},
        IntervalCase {401.5, "401 days 12 hours 0 mins 0.000 secs"},
        IntervalCase {5 / 86400000.0, "0 days 0 hours 0 mins 0.005 secs"},
        // The seconds take the locale's decimal mark, not to be read as thousands beside the
        // records' "1.000".
        IntervalCase {1000.0 * 20 / 86400, "0 Tage 5 Stunden 33 Min. 20,000 Sek.", QLocale::German},
        IntervalCase {
            (12 * 1000 + 5) / 86400000.0, "0 Tage 0 Stunden 0 Min. 12,005 Sek.", QLocale::German},
        IntervalCase {5 / 86400000.0, "0 Tage 0 Stunden 0 Min. 0,005 Sek.", QLocale::German}));

class TableFillTest : public StandInFixture
{
protected:
    void SetUp() override
    {
        StandInFixture::SetUp();
        startClockAtFixedNoon();
        // The hook reads the answer at the moment a box is raised, so a test can change it between
        // two clicks.
        TMessageBox::AnswerHook = [this](const TMessageBox::Request &request) {
            boxes << request.text;
            return answer;
        };
        connection->Connect();
    }
    void TearDown() override
    {
        // The form holds a pointer to the connection, so it goes before the base fixture is torn
        // down. The hook is static and captures this fixture, so it must not outlive it.
        form.reset();
        TMessageBox::AnswerHook = nullptr;
        StandInFixture::TearDown();
    }

    void execute(const QString &station)
    {
        form.emplace();
        form->Execute(&*connection, station);
    }

    // An unknown table gives a default row instead of a failure, so a wait can call this before
    // the table has arrived.
    TTableFillInfo row(const QString &table) const
    {
        for (const TTableFillInfo &info : form->rows())
            if (info.tableName == table)
                return info;
        return {};
    }

    // Keeps the order of the form's rows, which is what the sorting test compares.
    QStringList names() const
    {
        QStringList found;
        for (const TTableFillInfo &info : form->rows())
            found << info.tableName;
        return found;
    }

    // Looks the table up in the first column. A missing row and an empty cell both give an empty
    // string, so a check for text that is not empty also proves that the row exists.
    QString shown(const QString &table, int column) const
    {
        const QList<QTreeWidgetItem *> items = form->lvTables->findItems(table, Qt::MatchExactly);
        return items.isEmpty() ? QString() : items.first()->text(column);
    }

    // Optional, so that execute() can build a new form and TearDown can destroy it at a chosen
    // moment.
    std::optional<TFormTableFill> form;
    QStringList boxes;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
};

// Definition mode: size times record interval, for every table the logger defines.
TEST_F(TableFillTest, DefinitionsGiveSizeTimesInterval)
{
    // The size is changed before the form opens, so the form meets it in the definitions: 4,000
    // records of 15 s are 60,000 s, or 0.694 days.
    server.state().changeLogger<bool>("QL7XTD_Pump",
        [](commserver::TSimLogger &logger) { return logger.setTableSize("Data15s", 4000); });
    execute("QL7XTD_Pump");
    ASSERT_TRUE(waitFor([&] { return names().contains("Data25s"); }, 15000));
    // The expected text is made with the default locale because the cell carries its digit
    // grouping, "4,000" in US English.
    EXPECT_EQ(shown("Data15s", 1), QLocale().toString(4000.0, 'f', 0));
    EXPECT_EQ(shown("Data15s", 2), "0 days 16 hours 40 mins 0.000 secs");
    EXPECT_NEAR(row("Data15s").fillTime, 0.694, 0.0005);
    EXPECT_FALSE(names().contains("CRD:Data15s"));
    EXPECT_TRUE(form->lvTables->isColumnHidden(3));
    // Neither check marks nor a reset for a logger of the older protocol.
    EXPECT_TRUE(form->ResetButton->isHidden());
    // An invalid variant means the item has no check box at all; an unchecked box would hold
    // Qt::Unchecked.
    EXPECT_EQ(
        form->lvTables->findItems("Data15s", Qt::MatchExactly).first()->data(0, Qt::CheckStateRole),
        QVariant());
    // Without this flag the loop would pass when the chart has no bar for the table.
    bool barFound = false;
    for (const auto &[label, days] : form->bars())
        if (label == "Data15s") {
            barFound = true;
            EXPECT_NEAR(days, 0.694, 0.0005);
        }
    EXPECT_TRUE(barFound);
}

// The chart's axis writes its numbers in the user's locale, as the list beside it does.
TEST_F(TableFillTest, TheChartsNumbersFollowTheLocale)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    execute("QL7XTD_Pump");
    form->show();
    const auto *chart = form->findChild<QChartView *>("TimeChart");
    ASSERT_TRUE(chart);
    // The axis of the days, from 0 to a little over the longest fill time (0.694 days).
    const auto axisNumbers = [&] {
        // Both marks are accepted here, so a label with the wrong one is collected and fails the
        // check below instead of being passed over until the wait runs out.
        QStringList numbers;
        for (const QGraphicsItem *item : chart->scene()->items())
            if (const auto *label = dynamic_cast<const QGraphicsTextItem *>(item);
                label && label->toPlainText().contains(QRegularExpression("^[0-9]+[.,][0-9]+$")))
                numbers << label->toPlainText();
        return numbers;
    };
    // The result is kept and asserted after the locale is restored, because a failing ASSERT
    // leaves the test at once.
    const bool shown = waitFor([&] { return !axisNumbers().isEmpty(); }, 15000);
    QLocale::setDefault(before);
    ASSERT_TRUE(shown);
    for (const QString &number : axisNumbers())
        EXPECT_TRUE(number.contains(',') && !number.contains('.')) << number.toStdString();
}

// Status-table mode: the logger's own arrays, with a row for the card copy of a table that has
// records there.
TEST_F(TableFillTest, StatusArraysGiveRowsWithTheirCardCopies)
{
    // An hour gives 720 records at 5 s, 240 at 15 s and 144 at 25 s.
    server.state().advanceClock(3600 * commserver::TSimClock::Second);
    execute("QL60_Ridge");
    ASSERT_TRUE(waitFor([&] { return names().size() == 4; }, 15000))
        << names().join(",").toStdString();
    // Names sort as text, so "Data15s" comes before "Data5s".
    EXPECT_EQ(names(), QStringList({"CRD:Data5s", "Data15s", "Data25s", "Data5s"}));
    EXPECT_EQ(row("Data5s").numRecs, 720u);
    EXPECT_EQ(shown("Data5s", 1), "720");
    // 2000 records of 5 s, and ten times as many on the card, to the millisecond.
    EXPECT_EQ(shown("Data5s", 2), "0 days 2 hours 46 mins 40.000 secs");
    // 20,000 records of 5 s are 100,000 s: one day (86,400 s), 3 hours (10,800 s), 46 minutes
    // (2,760 s) and 40 s.
    EXPECT_EQ(shown("CRD:Data5s", 2), "1 days 3 hours 46 mins 40.000 secs");
    EXPECT_FALSE(shown("Data5s", 3).isEmpty());
    EXPECT_FALSE(form->lvTables->isColumnHidden(3));
    // The card copy has a bar of its own beside the three tables.
    EXPECT_EQ(form->bars().size(), 4);
}

TEST_F(TableFillTest, SortingAndCheckMarksAcrossRefreshes)
{
    server.state().advanceClock(3600 * commserver::TSimClock::Second);
    execute("QL60_Ridge");
    ASSERT_TRUE(waitFor([&] { return names().size() == 4; }, 15000));
    // 144, 240 and twice 720 records.
    form->sortByColumn(1);
    // Just the first two are compared, since the two rows with 720 records tie and their order is
    // not fixed here.
    EXPECT_EQ(names().mid(0, 2), QStringList({"Data25s", "Data15s"}));
    // A second sort on the same column turns the order round, so the tied rows move to the front
    // and the last two are compared.
    form->sortByColumn(1);
    EXPECT_EQ(names().mid(2), QStringList({"Data15s", "Data25s"}));
    // Another column starts in ascending order again, whatever the direction of the last one was.
    form->sortByColumn(0);
    EXPECT_EQ(names(), QStringList({"CRD:Data5s", "Data15s", "Data25s", "Data5s"}));
    form->sortByColumn(2);
    EXPECT_EQ(names().first(), "Data5s");
    form->cbSelectAll->click();
    // Clearing one row has to clear the "select all" box as well, yet leave the other rows
    // checked, which is tested after the refresh.
    form->setChecked("Data25s", false);
    EXPECT_FALSE(form->cbSelectAll->isChecked());
    const quint32 before = row("Data5s").numRecs;
    server.state().advanceClock(60 * commserver::TSimClock::Second);
    // The count can grow only once the list has been refreshed, by up to 12 records for the 60 s.
    // Without this wait the marks might be read before any refresh had touched them.
    ASSERT_TRUE(waitFor([&] { return row("Data5s").numRecs > before; }));
    EXPECT_EQ(
        form->lvTables->findItems("Data15s", Qt::MatchExactly).first()->checkState(0), Qt::Checked);
    EXPECT_EQ(form->lvTables->findItems("Data25s", Qt::MatchExactly).first()->checkState(0),
        Qt::Unchecked);
}

TEST_F(TableFillTest, ResettingCheckedTablesRestartsTheirRecords)
{
    server.state().advanceClock(3600 * commserver::TSimClock::Second);
    execute("QL60_Ridge");
    ASSERT_TRUE(waitFor([&] { return names().size() == 4; }, 15000));
    // With nothing checked there is a prompt to select tables and no confirmation.
    form->ResetButtonClick();
    EXPECT_EQ(boxes, QStringList({"Please select the table(s) you wish to reset."}));
    boxes.clear();
    form->setChecked("Data15s", true);
    answer = QMessageBox::No;
    form->ResetButtonClick();
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().startsWith("This action will cause all of the data"));
    answer = QMessageBox::Yes;
    form->ResetButtonClick();
    // Looks into the simulated logger itself, fetched anew on each pass, to see that the reset
    // reached it and not just the form.
    ASSERT_TRUE(waitFor([&] {
        const std::shared_ptr<const commserver::TSimLogger> logger
            = server.state().logger("QL60_Ridge");
        return !logger->newestRecord(*logger->table("Data15s"), server.state().clock().now());
    }));
    // One second is shorter than either interval, so Data15s stays without a record and Data5s
    // stays at 720.
    server.state().advanceClock(commserver::TSimClock::Second);
    EXPECT_TRUE(waitFor([&] { return shown("Data15s", 1) == "Unknown"; }));
    EXPECT_EQ(row("Data5s").numRecs, 720u);

    failStation("QL60_Ridge", commserver::TSimFailure::Unreachable);
    boxes.clear();
    form->ResetButtonClick();
    // Data15s is still checked and the answer is still Yes, so the confirmation comes first and
    // the failure second.
    EXPECT_TRUE(waitFor([&] { return boxes.size() == 2; }));
    EXPECT_EQ(boxes.last(),
        "Attempt to reset the table has failed for Data15s. Datalogger communications failed");
}

} // namespace
