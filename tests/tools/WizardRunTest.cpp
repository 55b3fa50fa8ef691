// A whole run of the set-up wizard against the stand-in: a new table-based station set up
// through every page and finished, then edited again, with the rest of the network untouched.
#include "tests/tools/WizardFixture.h"

#include "client/areas/CollectAreaManager.h"
#include "client/compath/NetMapManipulator.h"
#include "controls/TimedMessage.h"
#include "controls/VmrBaudRatePicker.h"
#include "controls/VmrIntervalPicker.h"
#include "controls/VmrNumberEdit.h"
#include "platform/CommonDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTextEdit>

namespace {

// Drives the wizard through its own widgets and reads the results elsewhere: from the server's
// map, from the settings and collect areas the form gives access to, and from the closes the
// fixture records.
class WizardRunTest : public WizardFixture
{
protected:
    void TearDown() override
    {
        // The hook is static and the test's answer captures its locals by reference, so it must
        // not stay set once the test body has returned.
        TCommonDialogs::FileAnswerHook = nullptr;
        WizardFixture::TearDown();
    }

    // The devices of the server's map: id, type and name.
    QStringList devices()
    {
        QStringList held;
        const commserver::TSimNetwork network = server.state().network();
        for (const commserver::TSimDevice &device : network.devices())
            held << QStringLiteral("%1 %2 %3").arg(device.id).arg(device.type).arg(device.name);
        return held;
    }

    testing::AssertionResult onPage(int page, int timeoutMs = 5000)
    {
        // The page alone is not enough: the form is disabled while it waits for the server, and a
        // click made then would be lost. On failure the message gives the page actually reached
        // and the boxes shown.
        testing::AssertionResult shown = waitFor(
            [&] { return form()->activePage() == page && form()->isEnabled(); }, timeoutMs);
        return shown << "on page " << form()->activePage() << "; "
                     << boxes.join('\n').toStdString();
    }

    void next(int page, int timeoutMs = 5000)
    {
        form()->BtnNext->click();
        ASSERT_TRUE(onPage(page, timeoutMs));
    }
};

TEST_F(WizardRunTest, ANewTableBasedStationGoesThroughEveryPageAndIsEditedAgain)
{
    const QString name = QStringLiteral("Lake");
    const QString port = QStringLiteral("ttyWIZ4");
    const QString program = local("lake.dld", "BeginProg\nScan(1,Sec)\nNextScan\nEndProg\n");
    // Any request for a file gets the program's path, so choosing the program needs no user.
    TCommonDialogs::FileAnswerHook = [&](const TCommonDialogs::FileRequest &) { return program; };
    const QStringList mapBefore = devices();
    // Without scheduled collection the program page leads straight to pgComplete, and the tables,
    // schedule and retries pages below would not come up.
    dialog->SetIncludeSchedColl(true);
    ASSERT_TRUE(start(cpAdd));

    next(TFormZephWizard::pgTypeAndName);
    chooseType(ldiQL95);
    form()->EditName->setText(name);
    // Qt emits textEdited for typing but not for setText(), so the signal is sent by hand; the
    // same goes for the file name below, and for activated() after setCurrentIndex().
    emit form()->EditName->textEdited(name);
    next(TFormZephWizard::pgConnection);
    chooseConnection(ctDirect);
    // isVisibleTo() asks whether the row would show if the group box did, so the defaults can be
    // awaited while the settings page is still to come.
    ASSERT_TRUE(waitFor([&] {
        return form()->VmrBaudRatePicker->parentWidget()->isVisibleTo(form()->GroupBoxSettings);
    })) << "the server's defaults";
    next(TFormZephWizard::pgComPort);
    form()->cbComports->setEditText(port);
    next(TFormZephWizard::pgSettings);
    form()->NumEditSecurityCode->setText("2468");
    next(TFormZephWizard::pgSummary);
    EXPECT_FALSE(form()->RichEditSummary->toPlainText().isEmpty());

    next(TFormZephWizard::pgConnect);
    next(TFormZephWizard::pgCommTestSucceed, 15000);
    EXPECT_TRUE(form()->connected());
    next(TFormZephWizard::pgClock);
    ASSERT_TRUE(waitFor([&] { return !form()->EditStationTime->text().isEmpty(); }, 3000));

    next(TFormZephWizard::pgProgram);
    form()->BtnSendProgram->click();
    ASSERT_TRUE(waitFor([&] { return boxesWith("successfully sent") == 1; }, 15000))
        << boxes.join('\n').toStdString();
    EXPECT_TRUE(form()->isEnabled());

    next(TFormZephWizard::pgTables);
    ASSERT_TRUE(waitFor([&] { return form()->clbTables->count() > 0; }, 10000));
    form()->clbTables->setCurrentRow(0);
    const QString area = form()->clbTables->currentItem()->text();
    // click() toggles the box and emits clicked(), so it is used just when the table is not yet
    // scheduled; a second toggle would take it out again.
    if (!form()->cbTableScheduled->isChecked())
        form()->cbTableScheduled->click();
    // Entry 1 of the list is reported by the collect area as data file option 2 below: the stored
    // value is one ahead of the index here.
    form()->cbTableOption->setCurrentIndex(1);
    emit form()->cbTableOption->activated(1);
    const QString dataFile = home.file(QStringLiteral("lake.dat"));
    form()->EditTableFile->setText(dataFile);
    emit form()->EditTableFile->textEdited(dataFile);

    next(TFormZephWizard::pgSchedule);
    form()->ChkBoxSchedule->setChecked(true);
    form()->NormalIntervalPicker->setInterval(600000);
    next(TFormZephWizard::pgRetries);
    form()->NumEditRetries->setValue(3);
    next(TFormZephWizard::pgComplete);
    form()->BtnFinish->click();
    ASSERT_TRUE(waitFor([&] { return !form()->isVisible(); }));
    EXPECT_EQ(closes, (QList<Close> {{name, caFinishConnected}}));

    // The station and its port joined the map; nothing else changed there.
    const QStringList mapAfter = devices();
    for (const QString &device : mapBefore)
        EXPECT_TRUE(mapAfter.contains(device)) << device.toStdString();
    // The loop above finds lost or altered devices, the count finds added ones: two are expected,
    // the station Lake and the port ttyWIZ4.
    EXPECT_EQ(mapAfter.size(), mapBefore.size() + 2) << mapAfter.join(", ").toStdString();
    EXPECT_TRUE(waitFor([&] {
        const TGXDPollSched schedule = form()->DeviceSettings()->GetCollectSchedule(name);
        return schedule.pollOn && schedule.pollInt == 600000 && schedule.primMaxRetryCnt == 3;
    }));
    EXPECT_TRUE(waitFor([&] {
        const TCollectAreaManager *areas = form()->CollectAreaManager();
        return areas->GetScheduleEnabled(name, area) && areas->GetDataFileOption(name, area) == 2;
    }));

    // Edited again: the pages show what the first run set, and Finish changes nothing else.
    ASSERT_TRUE(start(cpChange, name));
    EXPECT_EQ(form()->GetGUIComType(), ctDirect);
    EXPECT_EQ(form()->cbComports->currentText(), port);
    form()->JumpToPage(TFormZephWizard::pgSchedule, true);
    ASSERT_TRUE(onPage(TFormZephWizard::pgSchedule));
    EXPECT_TRUE(form()->ChkBoxSchedule->isChecked());
    EXPECT_EQ(form()->NormalIntervalPicker->getInterval(), 600000);
    form()->BtnFinish->click();
    ASSERT_TRUE(waitFor([&] { return !form()->isVisible(); }));
    // This run made no connection, so the same Finish button ends it with caFinishDisconnected
    // instead of caFinishConnected.
    EXPECT_EQ(closes.last(), (Close {name, caFinishDisconnected}));
    EXPECT_EQ(devices(), mapAfter);
}

} // namespace
