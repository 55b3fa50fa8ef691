// The monitor page against the stand-in server: default fields fill the grid and follow the
// logger, edited cells set the logger's variables, temporary clones go with what used them, and
// failed polls are retried three times before the page gives up.
#include "tests/client/StandInFixture.h"

#include "app/monitor/DataCells.h"
#include "app/monitor/FormMonitor.h"
#include "controls/TimedMessage.h"
#include "platform/IniFile.h"
#include "stand-ins/commserver/protocol/CloneTables.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

using namespace commserver;

namespace {

const QString Station = QStringLiteral("QL95_Field");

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
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->objectName() == "MonitorMessage")
                widget->close();
        page.reset();
        StandInFixture::TearDown();
    }

    // Monitoring the logger, once its default fields show values.
    void monitor()
    {
        page->Initialize(Station, ldiQL95, work.file("QL95_Field.ini"), "MonInLocs");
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

    QStringList clones()
    {
        QStringList names;
        for (const auto &[clone, table] : CloneTables::of(server.state(), Station))
            names.append(clone);
        return names;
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
    EXPECT_EQ(shown("SiteNote"), "Weir site");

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

    edit("ProgStart", "2026-06-01T12:00:00");
    EXPECT_TRUE(waitFor([&] {
        return message() == "Unable to set the value.\r\nThis field cannot be set.";
    })) << message().toStdString();

    edit("Counter", "abc");
    runEventsFor(100);
    EXPECT_NE(page->DataCells->GetDataCell(cellOf("Counter"))->DataColor(), TVmrDataCell::Silver);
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
        for (const QLabel *label : page->TimedMessage->dialog()->findChildren<QLabel *>())
            if (label->text().contains("Retry"))
                shownRetries.append(label->text().section("\r\n", 2));
    });
    server.state().injectPollOutcomes(Station, "Public_Cloned", {7, 1, 6, 6, 6, 6});
    ASSERT_TRUE(waitForLog(QStringLiteral("collect %1 3").arg(Station), 20000));
    // A success in between starts the count again.
    EXPECT_EQ(shownRetries,
        QStringList({"Retry 1 of 3...", "Retry 1 of 3...", "Retry 2 of 3...", "Retry 3 of 3..."}));
    EXPECT_FALSE(page->Monitoring());
    EXPECT_TRUE(waitFor([&] { return clones().isEmpty(); }));

    // An outcome the page does not retry ends monitoring at once.
    log.clear();
    page->ObserverNotify(nullptr, 2, TFormMonitor::PageIndex);
    server.state().injectPollOutcomes(Station, "Public_Cloned", {5});
    EXPECT_TRUE(waitForLog(QStringLiteral("collect %1 5").arg(Station), 20000));
}
