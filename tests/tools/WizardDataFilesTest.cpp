// The wizard's data file pages against the stand-in: the table page's entries as they are drawn
// and marked, and a run cancelled after its data files and schedule were changed.
#include "tests/tools/WizardFixture.h"

#include "controls/VmrIntervalPicker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>

namespace {

// Gives the tests both sides to compare: the table page as the wizard shows it, and the collect
// areas and schedule as the server holds them.
class WizardDataFilesTest : public WizardFixture
{
protected:
    // An edit of the station on the table page, its areas listed.
    void onTablePage(const QString &station)
    {
        dialog->SetIncludeSchedColl(true);
        ASSERT_TRUE(start(cpChange, station));
        // Goes straight to the table page instead of stepping through the ones before it. If the
        // page does not come up, the failure prints the message boxes answered so far.
        form()->JumpToPage(TFormZephWizard::pgTables, true);
        ASSERT_TRUE(waitFor([&] { return form()->activePage() == TFormZephWizard::pgTables; }))
            << boxes.join('\n').toStdString();
        // The entries come in after the page shows. The tests use rows 0 and 1, so at least two
        // are needed.
        ASSERT_TRUE(waitFor([&] { return form()->clbTables->count() >= 2; }, 10000));
    }

    // How many pixels of the entry's row are drawn in the highlight colour.
    qsizetype highlighted(int row)
    {
        QListWidget *list = form()->clbTables;
        // visualItemRect gives viewport coordinates, so the viewport is grabbed and not the whole
        // list with its frame. Image and rectangle then match pixel for pixel at a device pixel
        // ratio of 1.
        const QImage image = list->viewport()->grab().toImage();
        const QRect rect = list->visualItemRect(list->item(row));
        // Which of the two colours is drawn depends on whether the window is active, and a test
        // window may not be, so both count.
        const QList<QRgb> highlights {
            list->palette().color(QPalette::Active, QPalette::Highlight).rgb(),
            list->palette().color(QPalette::Inactive, QPalette::Highlight).rgb()};
        qsizetype count = 0;
        // bottom() and right() of a QRect are the last row and column inside it, hence the
        // inclusive ends.
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                count += highlights.contains(image.pixel(x, y)) ? 1 : 0;
        return count;
    }

    // What the server holds of the station's collect areas and its schedule.
    QMap<QString, QMap<quint32, QByteArray>> serverAreas(const QString &station)
    {
        // The settings are copied out inside the callback, so a result taken before a run can be
        // compared with one taken after it.
        QMap<QString, QMap<quint32, QByteArray>> held;
        server.state().collectAreas(station, [&](commserver::TSimCollectAreas &areas) {
            for (const commserver::TSimCollectArea &area : areas.areas())
                held.insert(area.name, area.settings);
            return false;
        });
        return held;
    }
    QByteArray serverSchedule(const QString &station)
    {
        // Stays empty if the callback does not run.
        QByteArray schedule;
        server.state().station(
            station, [&](commserver::TSimStation &s, const commserver::TSimDevice &) {
                schedule = s.settings.value(5);
                return false;
            });
        return schedule;
    }
};

TEST_F(WizardDataFilesTest, TheTableEntriesShowTheirMarksInNameOrderAndTheSelectionHighlighted)
{
    onTablePage(QStringLiteral("QL95_Field"));
    QListWidget *list = form()->clbTables;
    QStringList names;
    for (int row = 0; row < list->count(); ++row) {
        names << list->item(row)->text();
        EXPECT_EQ(list->item(row)->checkState() == Qt::Checked,
            form()->Areas.value(names.last()).scheduled)
            << names.last().toStdString();
    }
    // sort() compares case-sensitively by default, so the page has to list capitals before small
    // letters.
    QStringList sorted = names;
    sorted.sort();
    EXPECT_EQ(names, sorted);
    ASSERT_EQ(list->currentRow(), 0);
    EXPECT_GT(highlighted(0), 0) << "the selected entry";
    EXPECT_EQ(highlighted(1), 0) << "an entry not selected";

    struct Case
    {
        const char *name;
        std::function<void(QListWidgetItem *)> act;
        bool scheduled;
    };
    // Four ways to change the same mark, run in this order on one entry. The double click and the
    // click on the box toggle, so each expected value rests on the case before: true, false, true,
    // false.
    const Case cases[] = {
        {"check mark set", [](QListWidgetItem *item) { item->setCheckState(Qt::Checked); }, true},
        {"double click", [&](QListWidgetItem *item) { emit list->itemDoubleClicked(item); }, false},
        {"box clicked", [&](QListWidgetItem *) { form()->cbTableScheduled->click(); }, true},
        {"check mark cleared", [](QListWidgetItem *item) { item->setCheckState(Qt::Unchecked); },
            false},
    };
    // The box beside the list works on the current entry, so row 1 is selected before the cases
    // run.
    list->setCurrentRow(1);
    EXPECT_GT(highlighted(1), 0) << "the selection follows";
    EXPECT_EQ(highlighted(0), 0);
    QListWidgetItem *item = list->item(1);
    for (const Case &c : cases) {
        c.act(item);
        // After each change the stored area, the mark in the list and the box have to agree, and
        // the option list can be used only while the table is scheduled.
        EXPECT_EQ(form()->Areas.value(item->text()).scheduled, c.scheduled) << c.name;
        EXPECT_EQ(item->checkState() == Qt::Checked, c.scheduled) << c.name;
        EXPECT_EQ(form()->cbTableScheduled->isChecked(), c.scheduled) << c.name;
        EXPECT_EQ(form()->cbTableOption->isEnabled(), c.scheduled) << c.name;
    }
}

TEST_F(WizardDataFilesTest, CancelLeavesTheDataFilesAndTheScheduleAsTheyWere)
{
    const QString station = QStringLiteral("QL95_Field");
    const auto areasBefore = serverAreas(station);
    const QByteArray scheduleBefore = serverSchedule(station);
    // Two empty maps would compare equal at the end and prove nothing.
    ASSERT_FALSE(areasBefore.isEmpty());
    onTablePage(station);

    QListWidget *list = form()->clbTables;
    for (int row = 0; row < list->count(); ++row) {
        // Selecting the row brings its entry into the controls beside the list, so the edits that
        // follow go to that entry. Every table is changed in turn.
        list->setCurrentRow(row);
        // A click toggles, so it is given only where the table is not yet scheduled.
        if (!form()->cbTableScheduled->isChecked())
            form()->cbTableScheduled->click();
        form()->cbTableOption->setCurrentIndex(2);
        // Setting the index from code does not emit activated, which Qt sends only for a user's
        // choice, so the test emits it. The same goes for textEdited and setText below.
        emit form()->cbTableOption->activated(2);
        form()->EditTableFile->setText(home.file(QStringLiteral("cancelled.dat")));
        emit form()->EditTableFile->textEdited(form()->EditTableFile->text());
    }
    // Moves on with the table edits made, so that the cancel comes after changes on both pages.
    form()->BtnNext->click();
    ASSERT_EQ(form()->activePage(), TFormZephWizard::pgSchedule);
    // Turned to the opposite of what it was, so this is a change whichever way the station's
    // schedule was set.
    form()->ChkBoxSchedule->setChecked(!form()->ChkBoxSchedule->isChecked());
    form()->NormalIntervalPicker->setInterval(3600000);

    form()->BtnCancel->click();
    ASSERT_FALSE(form()->isVisible());
    // Gives a late write time to reach the server; comparing at once could miss it.
    runEventsFor(300);
    EXPECT_EQ(serverAreas(station), areasBefore);
    EXPECT_EQ(serverSchedule(station), scheduleBefore);
    EXPECT_EQ(closes.value(0).action, caCancel);
}

} // namespace
