// The monitor page in the main window's "Monitor Data" tab: a click on the tab while disconnected
// connects and shows the datalogger's live values; the connection's end stops the page, deletes
// its clones and keeps its layout, and the next connection monitors again; a program the
// generator sends shows without the tab being left; Add Selection lists the connected
// datalogger's tables whichever datalogger was renamed.
#include "app/monitor/AddDialog.h"
#include "app/monitor/DataCells.h"
#include "app/monitor/FormAddSelection.h"
#include "app/monitor/FormMonitor.h"
#include "client/areas/CollectAreaManager.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/app/ProgramSend.h"
#include "tests/client/StandInStations.h"
#include "tools/commfailed/CommFailedDialog.h"

#include <QListWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace {

class MonitorPageTest : public MainWindowFixture
{
protected:
    TFormMonitor *page() const { return form->monitorPage(); }

    QString shown(const QString &field) const
    {
        for (int i = 0; i < page()->DataCells->CellCount(); ++i)
            if (page()->DataCells->GetDataCell(i)->Caption() == field)
                return page()->DataCells->GetDataCell(i)->DataCaption();
        return {};
    }

    static QStringList listed(const QListWidget *list)
    {
        QStringList names;
        for (int row = 0; row < list->count(); ++row)
            names.append(list->item(row)->text());
        return names;
    }

    bool cloned() const
    {
        return page()->CaManager->GetCollectAreas(Field).contains("Public_Cloned");
    }
};

} // namespace

TEST_F(MonitorPageTest, TheTabShowsLiveValuesUntilTheConnectionEnds)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(select(Field));
    QTabBar *tabs = form->PageControl->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(TFormMain::pgMonitor).center());
    ASSERT_TRUE(waitFor([&] { return form->ConnState() == csConnected; }, 10000));
    ASSERT_TRUE(
        waitFor([&] { return page()->Monitoring() && !shown("Counter").isEmpty(); }, 15000));
    EXPECT_EQ(form->PageControl->currentIndex(), int(TFormMain::pgMonitor));
    EXPECT_TRUE(page()->isVisible());
    EXPECT_TRUE(waitFor([&] { return cloned(); }));
    const QString counter = shown("Counter");
    EXPECT_TRUE(waitFor([&] { return shown("Counter") != counter; }, 5000));

    // Another tab stops the page; coming back starts it again.
    form->PageControl->setCurrentIndex(TFormMain::pgClockProgram);
    EXPECT_FALSE(page()->Monitoring());
    EXPECT_TRUE(waitFor([&] { return !cloned(); }));
    form->PageControl->setCurrentIndex(TFormMain::pgMonitor);
    EXPECT_TRUE(waitFor([&] { return page()->Monitoring() && cloned(); }));

    form->actConnect->trigger();
    ASSERT_EQ(form->ConnState(), csDisconnected);
    EXPECT_FALSE(page()->Monitoring());
    EXPECT_TRUE(page()->DataCells->GetDataCell(0)->Caption().isEmpty());
    EXPECT_TRUE(waitFor([&] { return !cloned(); }));
    TIniFile settings(Paths::settingsDir(form->WorkDir()) + Field + ".ini");
    EXPECT_EQ(settings.readString("Fields", "Field_0"), "RecNum@");

    // The next connection shows the kept layout once the tab is shown.
    form->actConnect->trigger();
    ASSERT_TRUE(waitFor([&] { return form->ConnState() == csConnected; }, 10000));
    form->PageControl->setCurrentIndex(TFormMain::pgMonitor);
    EXPECT_EQ(page()->DataCells->GetDataCell(0)->Caption(), "RecNum");
    EXPECT_TRUE(waitFor([&] { return !shown("Counter").isEmpty() && cloned(); }, 15000));
    EXPECT_LT(watchdog.longest(), StallWatchdog::BudgetMs);
}

TEST_F(MonitorPageTest, CollectionGivenUpByThePageDisconnectsWithItsTexts)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(select(Field));
    form->actConnect->trigger();
    ASSERT_TRUE(waitFor([&] { return form->ConnState() == csConnected; }, 10000));
    form->PageControl->setCurrentIndex(TFormMain::pgMonitor);
    ASSERT_TRUE(waitFor([&] { return page()->Monitoring(); }));
    page()->OnCollectEvent(page(), Field, TFormMonitor::ceCollectFailed);
    EXPECT_EQ(form->ConnState(), csDisconnected);
    EXPECT_FALSE(page()->Monitoring());
    const auto *failed = form->CommFailedDialog->Form();
    ASSERT_TRUE(failed && failed->isVisible());
    EXPECT_EQ(failed->ErrMsg(),
        "Error collecting data from QL95_Field.\r\nA communication "
        "failure has occurred with the datalogger.");
}

// A rename changes the names the server's map carries, not the stations: the add form goes on
// listing the connected station's tables, whichever station was renamed.
TEST_F(MonitorPageTest, AddSelectionListsTheTablesAfterARename)
{
    const QString meadow = QStringLiteral("QL40_Meadow");
    const QStringList tables {"Public", "Status", "Table5", "Table15", "Table25"};
    const struct
    {
        QString renamed;
        QString to;
        QString connected;
    } cases[] = {
        {Weir, "Weir_Renamed", meadow},
        {meadow, "Meadow_Renamed", "Meadow_Renamed"},
    };
    ASSERT_NO_FATAL_FAILURE(start());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.renamed.toStdString());
        form->RenameStn(c.renamed, c.to);
        ASSERT_TRUE(waitFor([&] { return button(c.to) && !button(c.renamed); }, 10000));
        ASSERT_NO_FATAL_FAILURE(select(c.connected));
        form->connectLogger(false);
        ASSERT_TRUE(waitFor([&] { return form->ConnState() == csConnected; }, 15000));
        form->PageControl->setCurrentIndex(TFormMain::pgMonitor);
        ASSERT_TRUE(waitFor([&] { return page()->Monitoring(); }));
        page()->BtnAdd->click();
        const TFormAddSelection *add = page()->AddDialog->Form();
        ASSERT_TRUE(add);
        EXPECT_TRUE(waitFor([&] { return listed(add->lbTables) == tables; }, 10000))
            << listed(add->lbTables).join(',').toStdString();
        form->actConnect->trigger();
        ASSERT_EQ(form->ConnState(), csDisconnected);
    }
}

// The program generator sends a program to the datalogger the page watches: the page goes on,
// showing the new program's values within two update intervals and marking the locations whose
// labels the program no longer has, as it does once the tab is shown again.
TEST_F(MonitorPageTest, AProgramSentFromElsewhereShowsWithoutLeavingThePage)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(select(Weir));
    form->connectLogger(false);
    ASSERT_TRUE(waitFor([&] { return form->ConnState() == csConnected; }, 15000));
    form->PageControl->setCurrentIndex(TFormMain::pgMonitor);
    // The labels program the window gives a new "Orvane 2.0" names its locations.
    ASSERT_TRUE(
        waitFor([&] { return !shown("Supply_V").isEmpty() && !shown("RecNum").isEmpty(); }, 15000));

    const QString program = ProgramSend::relabelledGolden(
        work.file("Relabelled.DLD"), ":BattV:PanelT:AirT:RH:", ":Batt:Panel:Air:Hum:");
    ASSERT_FALSE(program.isEmpty());
    ASSERT_TRUE(ProgramSend::send(*form->ServerConnection, Weir, program));

    int intervals = 0;
    const QObject counting;
    QObject::connect(&page()->DataTimer, &QTimer::timeout, &counting, [&] { ++intervals; });
    const QString record = shown("RecNum");
    EXPECT_TRUE(waitFor(
        [&] {
            return shown("Supply_V") == "N/A" && shown("Case_C") == "N/A"
                && shown("RecNum") != record;
        },
        15000))
        << shown("Supply_V").toStdString() << " " << shown("RecNum").toStdString();
    EXPECT_LE(intervals, 2);
    EXPECT_TRUE(page()->Monitoring());
    EXPECT_EQ(form->ConnState(), csConnected);
}
