// The monitor page against the stand-in server: default fields fill the grid and follow the
// logger, edited cells set the logger's variables, temporary clones go with what used them,
// failed polls are retried three times before the page gives up, Add Selection offers the
// tables of a program sent to the logger, and a program sent while the page watches shows at once.
#include "tests/client/StandInFixture.h"

#include "app/monitor/AddDialog.h"
#include "app/monitor/DataCells.h"
#include "app/monitor/FormAddSelection.h"
#include "app/monitor/FormMonitor.h"
#include "client/areas/CollectAreaManager.h"
#include "client/collector/DataCollector.h"
#include "controls/TimedMessage.h"
#include "controls/VmrIntervalPicker.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "stand-ins/commserver/protocol/CloneTables.h"
#include "tests/app/ProgramSend.h"
#include "tests/app/TimedMessageText.h"
#include "tests/client/StandInStations.h"
#include "tests/support/OnScreen.h"
#include "tests/support/StallWatchdog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <algorithm>

namespace {

class FormMonitorTest : public StandInFixture
{
protected:
    void SetUp() override
    {
        StandInFixture::SetUp();
        page.emplace();
        page->resize(800, 500);
        page->OnCollectEvent = [this](QObject *, const QString &station, int kind) {
            log.append(QStringLiteral("collect %1 %2").arg(station).arg(kind));
        };
        connection->Connect();
    }
    void TearDown() override
    {
        closeMessages();
        page.reset();
        TMessageBox::AnswerHook = nullptr;
        StandInFixture::TearDown();
    }

    // Monitoring the logger, once its default fields show values.
    void monitor()
    {
        page->Initialize(Field, ldiQL95, work.file("QL95_Field.ini"), "MonInLocs");
        page->ObserverNotify(nullptr, 2, TFormMonitor::PageIndex);
        ASSERT_TRUE(waitFor([&] { return !shown("Counter").isEmpty(); }, 15000));
    }

    int cellOf(const QString &field) const
    {
        for (int i = 0; i < page->DataCells->CellCount(); ++i)
            if (page->DataCells->GetDataCell(i)->Caption() == field)
                return i;
        return -1;
    }

    QString shown(const QString &field) const
    {
        const TVmrDataCell *cell = page->DataCells->GetDataCell(cellOf(field));
        return cell ? cell->DataCaption() : QString();
    }

    void edit(const QString &field, const QString &text)
    {
        page->DataCells->EditValue(page->DataCells->GetDataCell(cellOf(field)));
        page->DataCells->ValueEditor()->setText(text);
        QTest::keyClick(page->DataCells->ValueEditor(), Qt::Key_Return);
    }

    QStringList clones(const QString &station = Field)
    {
        QStringList names;
        for (const commserver::CloneTables::TAreaTable &table :
            commserver::CloneTables::of(server.state(), station))
            names.append(table.name);
        return names;
    }

    static QStringList listed(const QListWidget *list)
    {
        QStringList names;
        for (int row = 0; row < list->count(); ++row)
            names.append(list->item(row)->text());
        return names;
    }

    // Add Selection, opened from the page, once it offers the table.
    TFormAddSelection *openAddSelection(const QString &table)
    {
        page->BtnAdd->click();
        TFormAddSelection *form = page->AddDialog->Form();
        EXPECT_TRUE(form);
        if (!form)
            return nullptr;
        EXPECT_TRUE(waitFor([&] { return listed(form->lbTables).contains(table); }, 15000))
            << listed(form->lbTables).join(',').toStdString();
        return form;
    }

    // Chooses the fields of the table in Add Selection and pastes them into the grid; the page
    // then watches the table.
    void pasteFields(TFormAddSelection *form, const QString &table, const QStringList &fields)
    {
        ASSERT_TRUE(form);
        form->lbTables->clearSelection();
        const QList<QListWidgetItem *> tables = form->lbTables->findItems(table, Qt::MatchExactly);
        ASSERT_FALSE(tables.isEmpty());
        form->lbTables->setCurrentItem(tables.first());
        ASSERT_TRUE(waitFor([&] {
            const QStringList offered = listed(form->lbFields);
            return std::all_of(fields.begin(), fields.end(),
                [&](const QString &field) { return offered.contains(field); });
        })) << listed(form->lbFields).join(',').toStdString()
            << " of " << form->lbTables->selectedItems().size();
        for (const QString &field : fields)
            form->lbFields->findItems(field, Qt::MatchExactly).first()->setSelected(true);
        form->PasteButton->click();
        ASSERT_TRUE(waitFor([&] {
            return std::any_of(page->DataAdviseAreas.cbegin(), page->DataAdviseAreas.cend(),
                [&](const QString &area) { return area.startsWith(table); });
        })) << page->DataAdviseAreas.join(',').toStdString();
        for (const QString &field : fields) {
            ASSERT_GE(cellOf(field), 0) << field.toStdString();
            EXPECT_EQ(
                page->DataCells->GetDataCell(cellOf(field))->TableName.left(table.size()), table);
        }
    }

    // Sends the program file to the station through the station tools, as Send Program does.
    void sendProgram(const QString &station, const QString &file)
    {
        ASSERT_TRUE(ProgramSend::send(*connection, station, file));
    }

    // The generator's program for the QL5TD with one text of it changed, in the work folder;
    // empty when it could not be written.
    QString generatedProgram(const QString &name, const QByteArray &from, const QByteArray &to)
    {
        return ProgramSend::relabelledGolden(work.file(name), from, to);
    }

    static void closeMessages()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->objectName() == "MonitorMessage")
                widget->close();
    }

    QString message() const
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(widget);
                box && box->objectName() == "MonitorMessage" && box->isVisible())
                return box->text();
        return {};
    }

    std::optional<TFormMonitor> page;
};

} // namespace

TEST_F(FormMonitorTest, DefaultFieldsFillTheGridAndFollowTheLogger)
{
    monitor();
    EXPECT_EQ(page->DataCells->GetDataCell(0)->Caption(), "RecNum");
    EXPECT_EQ(page->DataCells->GetDataCell(0)->TableName, "Public");
    EXPECT_EQ(cellOf("FileMark"), -1);
    EXPECT_GE(cellOf("Flag(4)"), 0);
    EXPECT_EQ(clones(), QStringList({"Public_Cloned"}));
    const QString first = shown("Counter");
    EXPECT_TRUE(waitFor([&] { return shown("Counter") != first; }, 5000));
    EXPECT_EQ(shown("SiteNote"), "Field site");

    // The layout is kept for the logger.
    page->finalize();
    TIniFile saved(work.file("QL95_Field.ini"));
    EXPECT_EQ(saved.readString("Fields", "Field_0"), "RecNum@");
    EXPECT_EQ(saved.readString("Tables", "Table_0"), "Public@");
    EXPECT_FALSE(saved.readBool("Monitor", "FirstLoad", true));
    EXPECT_TRUE(waitFor([&] { return clones().isEmpty(); }));
}

TEST_F(FormMonitorTest, EditedCellsSetTheLoggersValues)
{
    monitor();
    edit("BattV", "13.25");
    EXPECT_EQ(page->DataCells->GetDataCell(cellOf("BattV"))->DataColor(), TVmrDataCell::Silver);
    EXPECT_TRUE(waitFor([&] { return shown("BattV") == "13.25"; }, 5000));

    page->DataCells->EditValue(page->DataCells->GetDataCell(cellOf("Flag(2)")));
    QTest::mouseDClick(page->DataCells->ValueEditor(), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return shown("Flag(2)") == "true"; }, 5000));

    edit("SiteNote", "Dam");
    EXPECT_TRUE(waitFor([&] { return shown("SiteNote") == "Dam"; }, 5000));
    // A text keeps its letters; one that needs more bytes than the field holds is refused before
    // it goes, in characters the user can count.
    edit("SiteNote", u"\u0141\u0105ka Caf\u00E9"_qs);
    EXPECT_TRUE(waitFor([&] { return shown("SiteNote") == u"\u0141\u0105ka Caf\u00E9"_qs; }, 5000))
        << shown("SiteNote").toStdString();
    edit("SiteNote", u"\u0141\u0105ka Caf\u00E9 M\u00FCller"_qs);
    EXPECT_TRUE(waitFor([&] {
        return message().startsWith("Unable to set the value.\r\nThe text is too long for "
                                    "SiteNote, which holds 16 characters");
    })) << message().toStdString();
    closeMessages();

    edit("ProgStart", "2026-06-01T12:00:00");
    EXPECT_TRUE(waitFor([&] {
        return message() == "Unable to set the value.\r\nThis field cannot be set.";
    })) << message().toStdString();

    edit("Counter", "abc");
    runEventsFor(100);
    EXPECT_NE(page->DataCells->GetDataCell(cellOf("Counter"))->DataColor(), TVmrDataCell::Silver);
}

// Each answer to a set shows its reason, or nothing: a refused transaction, data type or index
// leaves the edited cell to be replaced by the logger's next value, and out-of-date table
// definitions are the main window's to renew.
TEST_F(FormMonitorTest, EachSetOutcomeShowsItsReasonOrNothing)
{
    const struct
    {
        int code;
        const char *reason;
        bool definitionsRenewed = false;
    } cases[] = {
        {1, nullptr},
        {2, "This field cannot be set."},
        {3, "An invalid table name was specified."},
        {4, "This field cannot be set."},
        {5, "Invalid data or data type specified."},
        {6, "A communication failure occurred."},
        {7, "Communication is disabled."},
        {8, "Invalid Security Code.."},
        {9, nullptr},
        {10, nullptr},
        {11, nullptr},
        {12, nullptr, true},
        {0, "Error code: 0"},
        {13, "Error code: 13"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        log.clear();
        page->DataCollector->OnVariableSet(page->DataCollector, Field, "Public", "BattV", c.code);
        EXPECT_EQ(message(),
            c.reason ? "Unable to set the value.\r\n" + QString::fromUtf8(c.reason) : QString());
        EXPECT_EQ(
            log, c.definitionsRenewed ? QStringList {"collect " + Field + " 4"} : QStringList());
        closeMessages();
    }
}

TEST_F(FormMonitorTest, ClonesGoWithTheLastCellAndWithStop)
{
    monitor();
    ASSERT_EQ(clones(), QStringList({"Public_Cloned"}));
    page->DataCells->SelectAll();
    page->deleteAllSelected();
    EXPECT_TRUE(waitFor([&] { return clones().isEmpty(); }));
    EXPECT_TRUE(page->DataAdviseAreas.isEmpty());

    // A stop before the clone's answer deletes the clone when the answer comes.
    page->PasteSelection("Public", {"Counter"}, true);
    page->ObserverNotify(nullptr, 2, TFormMonitor::PageIndex);
    page->Stop();
    EXPECT_TRUE(waitFor([&] { return clones().isEmpty(); }));
    runEventsFor(200);
    EXPECT_TRUE(clones().isEmpty());

    // Leaving the tab stops the page; showing it again monitors again.
    page->ObserverNotify(nullptr, 2, TFormMonitor::PageIndex);
    EXPECT_TRUE(waitFor([&] { return clones() == QStringList({"Public_Cloned"}); }));
    page->ObserverNotify(nullptr, 2, 0);
    EXPECT_FALSE(page->Monitoring());
    EXPECT_TRUE(waitFor([&] { return clones().isEmpty(); }));
}

TEST_F(FormMonitorTest, FailedPollsAreRetriedThreeTimesThenMonitoringEnds)
{
    monitor();
    QStringList shownRetries;
    QObject::connect(page->TimedMessage, &TTimedMessage::messageShow, [&] {
        const QString text = shownText(page->TimedMessage);
        if (text.contains("Retry"))
            shownRetries.append(text.section("\r\n", 2));
    });
    server.state().injectPollOutcomes(Field, "Public_Cloned", {7, 1, 6, 6, 6, 6});
    ASSERT_TRUE(waitForLog(QStringLiteral("collect %1 3").arg(Field), 20000));
    // A success in between starts the count again.
    EXPECT_EQ(shownRetries,
        QStringList({"Retry 1 of 3...", "Retry 1 of 3...", "Retry 2 of 3...", "Retry 3 of 3..."}));
    EXPECT_FALSE(page->Monitoring());
    EXPECT_TRUE(waitFor([&] { return clones().isEmpty(); }));

    // An outcome the page does not retry ends monitoring at once.
    log.clear();
    page->ObserverNotify(nullptr, 2, TFormMonitor::PageIndex);
    server.state().injectPollOutcomes(Field, "Public_Cloned", {5});
    EXPECT_TRUE(waitForLog(QStringLiteral("collect %1 5").arg(Field), 20000));
}

TEST_F(FormMonitorTest, AnArrayLoggerShowsTheInputLocationsItsCellsName)
{
    const QString weir = QStringLiteral("QL5_Weir");
    // As in the program, the page starts once it knows the logger's areas.
    ASSERT_TRUE(waitFor([&] { return !page->CaManager->GetCollectAreas(weir).isEmpty(); }));
    page->Initialize(weir, ldiQL5, work.file("QL5_Weir.ini"), "MonInLocs");
    page->ObserverNotify(nullptr, 2, TFormMonitor::PageIndex);
    // The logger's labelled locations come first.
    ASSERT_TRUE(
        waitFor([&] { return !shown("AirTC").isEmpty() && !shown("RecNum").isEmpty(); }, 15000));
    for (const QString field : {"RecNum", "TimeStamp", "BattV", "AirTC", "RH"})
        EXPECT_EQ(page->DataCells->GetDataCell(cellOf(field))->TableName, "Input_Locations");
    EXPECT_EQ(cellOf("BattV"), 2);
    EXPECT_EQ(clones(weir), QStringList({"MonInLocs"}));

    edit("BattV", "13.25");
    EXPECT_TRUE(waitFor([&] { return shown("BattV") == "13.25"; }, 5000));

    // A location chosen by number joins the area's list; a flag shows beside them.
    QTest::mouseClick(page->DataCells->GetDataCell(6), Qt::LeftButton);
    page->AddDialog->OnSelection(nullptr, "Input_Locations", {"InputLocation_5"});
    QTest::mouseClick(page->DataCells->GetDataCell(8), Qt::LeftButton);
    page->AddDialog->OnSelection(nullptr, "ports_and_flags", {"flags(2)"});
    // A value, not the mark of a location the program does not have.
    const auto measured = [&](const QString &field) {
        bool number = false;
        QLocale().toDouble(shown(field), &number);
        return number;
    };
    EXPECT_TRUE(
        waitFor([&] { return measured("InputLocation_5") && shown("flags(2)") == "false"; }, 15000))
        << shown("InputLocation_5").toStdString();
    EXPECT_EQ(shown("BattV"), "13.25");
    const QString record = shown("RecNum");
    EXPECT_TRUE(waitFor([&] { return shown("RecNum") != record; }, 5000));
    page->DataCells->EditValue(page->DataCells->GetDataCell(cellOf("flags(2)")));
    QTest::mouseDClick(page->DataCells->ValueEditor(), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return shown("flags(2)") == "true"; }, 5000));

    // The area goes with the connection's end, and the next start makes it again.
    page->finalize();
    EXPECT_TRUE(waitFor([&] { return clones(weir).isEmpty(); }));
    page->Initialize(weir, ldiQL5, work.file("QL5_Weir.ini"), "MonInLocs");
    page->ObserverNotify(nullptr, 2, TFormMonitor::PageIndex);
    EXPECT_EQ(cellOf("InputLocation_5"), 6);
    EXPECT_TRUE(waitFor([&] { return measured("InputLocation_5"); }, 15000))
        << shown("InputLocation_5").toStdString();
}

// A program sent while the page waits on another tab may label none of the locations its cells
// name: the record's number and time still follow the logger, and the cells of labels the program
// no longer has say so.
TEST_F(FormMonitorTest, InputLocationCellsFollowAProgramThatDropsTheirLabels)
{
    startClockAtFixedNoon();
    ASSERT_TRUE(waitFor([&] { return !page->CaManager->GetCollectAreas(Weir).isEmpty(); }));
    page->Initialize(Weir, ldiQL5, work.file("QL5_Weir.ini"), "MonInLocs");
    page->ObserverNotify(nullptr, 2, TFormMonitor::PageIndex);
    server.state().advanceClock(2 * Second);
    ASSERT_TRUE(waitFor([&] { return !shown("AirTC").isEmpty(); }, 15000));
    page->ObserverNotify(nullptr, 2, TFormMonitor::PageIndex + 1);

    const QString program
        = generatedProgram("Relabelled.DLD", ":BattV:PanelT:AirT:RH:", ":Batt:Panel:Air:Hum:");
    ASSERT_FALSE(program.isEmpty());
    ASSERT_NO_FATAL_FAILURE(sendProgram(Weir, program));
    page->ObserverNotify(nullptr, 2, TFormMonitor::PageIndex);

    for (const QString field : {"BattV", "AirTC", "RH"})
        EXPECT_TRUE(waitFor([&] { return shown(field) == "N/A"; }, 15000))
            << field.toStdString() << ": " << shown(field).toStdString();
    server.state().advanceClock(2 * Second);
    ASSERT_TRUE(waitFor([&] { return !shown("RecNum").isEmpty(); }, 15000));
    const QString record = shown("RecNum");
    server.state().advanceClock(2 * Second);
    EXPECT_TRUE(waitFor([&] { return shown("RecNum") != record; }, 15000)) << record.toStdString();
}

// A generated program sent to a logger defines what the page offers: Add Selection lists the
// program's tables and fields, and the fields chosen show each new record of their table as its
// interval passes.
TEST_F(FormMonitorTest, AddSelectionOffersTheSentProgramsTablesAndFollowsTheirRecords)
{
    const QString orchard = QStringLiteral("QL1_Orchard");
    startClockAtFixedNoon();
    // The page knows the logger's areas before the program changes them.
    ASSERT_TRUE(waitFor(
        [&] { return page->CaManager->GetCollectAreas(orchard).contains("Data5s"); }, 15000));
    // The QL1 Series program the generator made of five sensors and a calculation: an hourly
    // Table1.
    ASSERT_NO_FATAL_FAILURE(
        sendProgram(orchard, QStringLiteral(ORVANE_SOURCE_DIR "/tests/library/golden/QL1.DLD")));

    // The areas follow the program's tables; the default fields of the page's first start make
    // way for the user's choice.
    ASSERT_TRUE(waitFor(
        [&] { return page->CaManager->GetCollectAreas(orchard).contains("Table1"); }, 15000))
        << page->CaManager->GetCollectAreas(orchard).toStdString();
    page->Initialize(orchard, ldiQL1, work.file("QL1_Orchard.ini"), "MonInLocs");
    page->ObserverNotify(nullptr, 2, TFormMonitor::PageIndex);
    ASSERT_TRUE(
        waitFor([&] { return page->DataAdviseAreas == QStringList({"Public_Cloned"}); }, 15000))
        << page->DataAdviseAreas.join(',').toStdString();
    page->DataCells->SelectAll();
    page->deleteAllSelected();
    ASSERT_TRUE(waitFor([&] { return clones(orchard).isEmpty(); }))
        << clones(orchard).join(',').toStdString() << " " << page->DataCells->CellCount() << " "
        << page->DataAdviseAreas.join(',').toStdString();
    TFormAddSelection *form = openAddSelection("Table1");
    ASSERT_TRUE(form);
    EXPECT_TRUE(listed(form->lbTables).contains("Public"));
    EXPECT_FALSE(listed(form->lbTables).contains("Data5s"));
    ASSERT_NO_FATAL_FAILURE(pasteFields(form, "Table1",
        {"RecNum", "TimeStamp", "BattV_Min", "AirT_Avg", "WindSpd_Max", "MuxT_Avg(4)"}));

    // The program started at noon: a record each hour from one, and none between.
    constexpr qint64 halfHour = 1800 * commserver::TSimClock::Second;
    for (const char *record : {"0", "1"}) {
        const QString before = shown("RecNum");
        server.state().advanceClock(halfHour);
        runEventsFor(1500);
        EXPECT_EQ(shown("RecNum"), before);
        server.state().advanceClock(halfHour);
        ASSERT_TRUE(waitFor([&] { return shown("RecNum") == QLatin1String(record); }, 15000))
            << record << ": " << shown("RecNum").toStdString();
        EXPECT_FALSE(shown("AirT_Avg").isEmpty());
        EXPECT_FALSE(shown("MuxT_Avg(4)").isEmpty());
    }
}

// On a display under a window manager, as a user works: a program with a table stored every
// minute is sent while the page watches the logger, the table's fields are added before its first
// record, and that record shows as soon as the logger stores it.
TEST_F(FormMonitorTest, ASentProgramsFirstRecordShowsWhenItIsStored)
{
    if (!OnScreen::inside())
        return OnScreen::runCurrentTest();
    startClockAtFixedNoon();
    ASSERT_TRUE(waitFor([&] { return !page->CaManager->GetCollectAreas(Weir).isEmpty(); }));
    page->Initialize(Weir, ldiQL5, work.file("QL5_Weir.ini"), "MonInLocs");
    ASSERT_TRUE(OnScreen::showAndWait(&*page));
    page->ObserverNotify(nullptr, 2, TFormMonitor::PageIndex);
    server.state().advanceClock(2 * Second);
    ASSERT_TRUE(waitFor([&] { return !shown("RecNum").isEmpty(); }, 15000));

    // The generator's program for the logger, its table stored every minute, sent by the
    // generator half a minute past noon while the page goes on: the first record comes at 12:01.
    const QString program = generatedProgram("Minute.DLD", "84,0,3600,0", "84,0,60,0");
    ASSERT_FALSE(program.isEmpty());
    server.state().advanceClock(28 * Second);
    ASSERT_NO_FATAL_FAILURE(sendProgram(Weir, program));
    const QStringList fields {"AirT_AVG", "BattV_MIN"};
    // The fields go where the user clicks: the first free cell.
    int free = 0;
    while (!page->DataCells->GetDataCell(free)->Caption().isEmpty())
        ++free;
    QTest::mouseClick(page->DataCells->GetDataCell(free), Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(
        pasteFields(openAddSelection("final_storage_1"), "final_storage_1", fields));
    for (const QString &field : fields)
        EXPECT_EQ(shown(field), QString()) << field.toStdString();
    // The server reads the logger's table definitions again, as the main window has it do once a
    // poll finds them out of date after the send: every table is told of anew.
    server.state().tablesChanged(Weir);

    server.state().advanceClock(30 * Second);
    for (const QString &field : fields)
        EXPECT_TRUE(waitFor([&] { return !shown(field).isEmpty(); }, 10000)) << field.toStdString();
}

TEST_F(FormMonitorTest, SixtyCellsOfAWideTableUpdateWithoutStallingTheWindow)
{
    server.state().changeLogger<bool>(
        Field, [](commserver::TSimLogger &logger) { return logger.widenTable("Public", 200); });
    server.state().tablesChanged(Field);
    page->show();
    monitor();
    // The default fields of the wide table fill every cell.
    const int last = page->DataCells->CellCount() - 1;
    ASSERT_TRUE(waitFor(
        [&] { return !page->DataCells->GetDataCell(last)->DataCaption().isEmpty(); }, 15000));
    EXPECT_TRUE(page->DataCells->GetDataCell(last)->Caption().startsWith("Value"));
    StallWatchdog watchdog;
    QString counter = shown("Counter");
    for (int second = 0; second < 5; ++second) {
        ASSERT_TRUE(waitFor([&] { return shown("Counter") != counter; }, 5000));
        counter = shown("Counter");
    }
    EXPECT_LT(watchdog.longest(), StallWatchdog::BudgetMs);
}

TEST_F(FormMonitorTest, TheZorvikAddressIsSetOnlyWhenTheUserAgrees)
{
    monitor();
    QTest::mouseClick(page->DataCells->GetDataCell(20), Qt::LeftButton);
    page->AddDialog->OnSelection(nullptr, "Status", {"ZorvikAddress"});
    ASSERT_TRUE(waitFor([&] { return shown("ZorvikAddress") == "1"; }, 15000));
    const auto zorvik = [&] {
        return server.state()
            .logger(Field)
            ->read("Status", "ZorvikAddress", {}, 1, server.state().clock().now())
            .values.value(0);
    };
    QStringList asked;
    QMessageBox::StandardButton answer = QMessageBox::No;
    TMessageBox::AnswerHook = [&](const TMessageBox::Request &request) {
        asked << request.title + ": " + request.text;
        return answer;
    };
    edit("ZorvikAddress", "7");
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith("Confirm Action: Changing the Zorvik address will cause"));
    EXPECT_TRUE(
        asked[0].endsWith("\r\nAre you sure you want to change the value of this address?"));
    // The next set reaches the server after the one declined would have.
    edit("SiteNote", "Dam");
    ASSERT_TRUE(waitFor([&] { return shown("SiteNote") == "Dam"; }, 5000));
    EXPECT_EQ(zorvik(), QVariant(qint64(1)));

    answer = QMessageBox::Yes;
    edit("ZorvikAddress", "7");
    EXPECT_TRUE(waitFor([&] { return zorvik() == QVariant(qint64(7)); }, 5000));
}

TEST_F(FormMonitorTest, CancelOnTheRetryMessageEndsMonitoring)
{
    startClockAtFixedNoon();
    page->Initialize(Field, ldiQL95, work.file("QL95_Field.ini"), "MonInLocs");
    page->ObserverNotify(nullptr, 2, TFormMonitor::PageIndex);
    ASSERT_TRUE(waitFor(
        [&] {
            server.state().advanceClock(commserver::TSimClock::Second / 2);
            return !shown("Counter").isEmpty();
        },
        15000));
    // The poll under way ends as the clock moves on; the next fails, and its retry waits for
    // the clock.
    server.state().injectPollOutcomes(Field, "Public_Cloned", {7});
    ASSERT_TRUE(waitFor(
        [&] {
            if (!page->TimedMessage->getShowing())
                server.state().advanceClock(commserver::TSimClock::Second / 10);
            return page->TimedMessage->getShowing();
        },
        15000));
    auto *buttons = page->TimedMessage->dialog()->findChild<QDialogButtonBox *>();
    ASSERT_TRUE(buttons);
    buttons->button(QDialogButtonBox::Cancel)->click();
    EXPECT_TRUE(waitForLog(QStringLiteral("collect %1 3").arg(Field)));
    EXPECT_FALSE(page->Monitoring());
    EXPECT_FALSE(page->TimedMessage->getShowing());
    EXPECT_TRUE(waitFor([&] { return clones().isEmpty(); }));
}

TEST_F(FormMonitorTest, DigitsIntervalAndWidthsAreKeptPerLogger)
{
    // A logger the server does not know: no default fields come to fill the grid.
    const QString logger = QStringLiteral("Elsewhere");
    const QString file = work.file("Elsewhere.ini");
    page->Initialize(logger, ldiQL95, file, "MonInLocs");
    page->PasteSelection("Public", {"BattV", "Counter"}, true);
    page->show();
    ASSERT_TRUE(waitFor([&] { return page->DataCells->GetDataCell(1)->width() > 100; }));
    page->SpinEditPlaces->setValue(4);
    page->IntervalPicker->setInterval(5000);
    page->IntervalPicker->OnChange(page->IntervalPicker);
    page->DataCells->GetDataCell(1)->SetDataWidth(90);
    page->finalize();
    TIniFile saved(file);
    EXPECT_EQ(saved.readInteger("Monitor", "Digits"), 4);
    EXPECT_EQ(saved.readInteger("Monitor", "PollInterval"), 5000);
    EXPECT_EQ(saved.readInteger("DataWidths", "Cell_1"), 90);

    page->Initialize(logger, ldiQL95, file, "MonInLocs");
    EXPECT_EQ(page->SpinEditPlaces->value(), 4);
    EXPECT_EQ(page->DataCells->ValueDigits(), 4);
    EXPECT_EQ(page->DataTimer.interval(), 5000);
    EXPECT_EQ(page->DataCells->GetDataCell(1)->Caption(), "Counter");
    EXPECT_TRUE(waitFor([&] { return page->DataCells->GetDataCell(1)->DataWidth() == 90; }));
    EXPECT_EQ(page->DataCells->GetDataCell(1)->toolTip(), "Public.Counter");

    // A hand-edited file: keys go by their number whatever their order, and a value without
    // the closing "@" keeps its last letter.
    QFile edited(work.file("Edited.ini"));
    ASSERT_TRUE(edited.open(QIODevice::WriteOnly));
    edited.write("[Monitor]\nFirstLoad=0\n[Tables]\nTable_1=Public@\nTable_0=Public\n"
                 "[Fields]\nField_1=BattV@\nField_0=Counter\n");
    edited.close();
    page->Initialize(logger, ldiQL95, edited.fileName(), "MonInLocs");
    EXPECT_EQ(page->DataCells->GetDataCell(0)->Caption(), "Counter");
    EXPECT_EQ(page->DataCells->GetDataCell(0)->TableName, "Public");
    EXPECT_EQ(page->DataCells->GetDataCell(1)->Caption(), "BattV");
}

// A program sent by another client while the page watches the logger: within two update
// intervals of the logger running it, the page shows the new program's records and marks the
// cells of fields it no longer has, without the tab being left.
TEST_F(FormMonitorTest, AProgramSentWhileThePageWatchesShowsWithinTwoIntervals)
{
    const QString relabelled
        = generatedProgram("Relabelled.DLD", ":BattV:PanelT:AirT:RH:", ":Batt:Panel:Air:Hum:");
    ASSERT_FALSE(relabelled.isEmpty());
    const struct
    {
        QString station;
        TDeviceTypeId type;
        QString program;
        QString gone;
    } cases[] = {
        {Weir, ldiQL5, relabelled, "BattV"},
        {"QL1_Orchard", ldiQL1, ORVANE_SOURCE_DIR "/tests/library/golden/QL1.DLD", "Counter"},
    };
    startClockAtFixedNoon();
    int intervals = 0;
    const QObject counting;
    QObject::connect(&page->DataTimer, &QTimer::timeout, &counting, [&] { ++intervals; });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.station.toStdString());
        ASSERT_TRUE(
            waitFor([&] { return !page->CaManager->GetCollectAreas(c.station).isEmpty(); }));
        page->Initialize(c.station, c.type, work.file(c.station + ".ini"), "MonInLocs");
        page->ObserverNotify(nullptr, 2, TFormMonitor::PageIndex);
        ASSERT_TRUE(waitFor(
            [&] {
                server.state().advanceClock(Second / 2);
                return !shown(c.gone).isEmpty() && !shown("RecNum").isEmpty();
            },
            15000));

        log.clear();
        ASSERT_NO_FATAL_FAILURE(sendProgram(c.station, c.program));
        const QString before = shown("RecNum");
        // Past the new program's first scan.
        server.state().advanceClock(6 * Second);
        intervals = 0;
        EXPECT_TRUE(
            waitFor([&] { return shown("RecNum") != before && shown(c.gone) == "N/A"; }, 15000))
            << before.toStdString() << " " << shown("RecNum").toStdString() << " "
            << shown(c.gone).toStdString();
        EXPECT_LE(intervals, 2);
        page->finalize();
    }
}
