// The forms of the main window as the user reaches them: the set-up form behind Add and Edit,
// the name editor behind Rename, the maximum-time notice, the options and paths dialogs, the
// collection page in its tab and the close of the station wizard.
#include "app/collect/FormOrvaneCollect.h"
#include "app/dialogs/FormMaxTime.h"
#include "app/dialogs/FormOptions.h"
#include "app/dialogs/FormPaths.h"
#include "app/dialogs/NameEdit.h"
#include "app/setup/FormOrvaneSetup.h"
#include "client/settings/DeviceSettings.h"
#include "platform/IniFile.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/client/StandInStations.h"
#include "tools/wizard/ZephWizardDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

class MainWindowFormsTest : public MainWindowFixture
{
protected:
    QString settingsFolder() const { return work.path() + "/sys/inifiles/"; }
    TIniFile appSettings() const { return TIniFile(settingsFolder() + "ORVANE.ini"); }

    // Once a modal dialog of the class shows, acts on it (its own event loop runs then).
    template<class Dialog> static void whenModal(const std::function<void(Dialog *)> &act)
    {
        auto *timer = new QTimer;
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [timer, act] {
            auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            timer->stop();
            timer->deleteLater();
            act(dialog);
        });
        timer->start();
    }

    static void press(QDialog *dialog, QDialogButtonBox::StandardButton which)
    {
        dialog->findChild<QDialogButtonBox *>()->button(which)->click();
    }

    bool connected(int timeoutMs = 10000)
    {
        return waitFor([&] { return form->ConnState() == csConnected; }, timeoutMs);
    }
};

// What the map holds, in its order: each device's place, name and type, and the version the
// server gave the map.
QStringList layoutOf(const TVmrNetworkMap &map)
{
    QStringList layout {QStringLiteral("version %1").arg(map.NetMapVersion())};
    for (int i = 0; i < map.Count(); ++i) {
        const TNetMapDevice *device = map.GetItem(i);
        layout << QStringLiteral("%1%2 %3")
                      .arg(QString(device->Level, QLatin1Char(' ')), device->name)
                      .arg(int(device->DeviceType));
    }
    return layout;
}

} // namespace

TEST_F(MainWindowFormsTest, AddOpensTheSetupFormAndTheNewDataloggerIsSelectedInTheBar)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(form->actAdd->isEnabled());
    // Each datalogger shows the picture of its type.
    EXPECT_FALSE(button(Weir)->icon().isNull());

    form->actAdd->trigger();
    TFormOrvaneSetup *setup = form->FormOrvaneSetup;
    ASSERT_TRUE(setup->isVisible());
    EXPECT_EQ(setup->EditName->text(), "Orvane_30");
    setup->EditName->setText("Creek_30");
    // A port the path can name, whatever serial ports this computer has.
    runEventsFor(300);
    if (setup->cbComports->findText("ComPort_1") < 0)
        setup->cbComports->addItem("ComPort_1");
    setup->cbComports->setCurrentText("ComPort_1");
    setup->BtnOK->click();
    ASSERT_TRUE(waitFor([&] { return !setup->isVisible(); }, 10000))
        << boxes.join('\n').toStdString();
    ASSERT_TRUE(waitFor([&] { return button("Creek_30"); }, 10000));
    EXPECT_TRUE(waitFor([&] { return form->CurrLgr() == "Creek_30"; }));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

TEST_F(MainWindowFormsTest, EditOpensTheSetupFormForTheCurrentDataloggerAndCancelKeepsTheBar)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(select(Weir));
    const qsizetype count = form->loggerButtons().size();
    form->actEdit->trigger();
    TFormOrvaneSetup *setup = form->FormOrvaneSetup;
    // The form opens once its own view of the network, which may follow the main window's,
    // names the datalogger.
    ASSERT_TRUE(waitFor([&] { return setup->isVisible(); }, 10000));
    EXPECT_EQ(setup->EditName->text(), Weir);
    setup->BtnCancel->click();
    runEventsFor(200);
    EXPECT_EQ(form->loggerButtons().size(), count);
    EXPECT_EQ(form->CurrLgr(), Weir);

    // While connected the datalogger's set-up cannot change.
    form->connectLogger(false);
    ASSERT_TRUE(connected());
    EXPECT_FALSE(form->actEdit->isEnabled());
    EXPECT_FALSE(form->actAdd->isEnabled());
    EXPECT_FALSE(form->actRename->isEnabled());
}

// Edit is offered for the dataloggers the set-up form builds, and for no other, which its OK
// would rebuild as one of those and leave out of reach.
TEST_F(MainWindowFormsTest, EditIsOfferedOnlyForTheDataloggersTheSetupFormBuilds)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const QList<QPair<QString, bool>> cases {
        {"QL60_Ridge", false}, {Weir, true}, {"QL1_Orchard", false}, {"QL40_Meadow", true}};
    // The form reads the network through a session of its own, which may come after the main
    // window's.
    const TVmrNetworkMap &formsMap = *form->FormOrvaneSetup->NetworkMap;
    for (const auto &[station, offered] : cases) {
        ASSERT_NO_FATAL_FAILURE(select(station));
        ASSERT_TRUE(waitFor([&] { return formsMap.GetDevice(station); }, 10000))
            << station.toStdString();
        EXPECT_EQ(form->actEdit->isEnabled(), offered) << station.toStdString();
        form->actEdit->trigger();
        EXPECT_EQ(form->FormOrvaneSetup->isVisible(), offered) << station.toStdString();
        form->FormOrvaneSetup->BtnCancel->click();
    }
}

// A user adds one datalogger of each type the set-up form offers: Edit is offered for both, and
// Edit then OK without a change leaves the server's network as it was, for them and for the
// product's own dataloggers of the network a first start creates.
TEST_F(MainWindowFormsTest, EditThenOkWithoutAChangeLeavesTheNetworkAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(start());
    TFormOrvaneSetup *setup = form->FormOrvaneSetup;
    const TVmrNetworkMap &formsMap = *setup->NetworkMap;
    const auto closed = [&] { return !setup->isVisible() && setup->isEnabled(); };
    for (const int type : {int(ldiQL40), int(ldiQL5)}) {
        form->actAdd->trigger();
        ASSERT_TRUE(setup->isVisible());
        setup->findChild<TLgrBtn *>(QStringLiteral("LgrBtn%1").arg(type))->click();
        // The ports the server lists, its network's among them.
        ASSERT_TRUE(waitFor([&] { return setup->cbComports->count() > 0; }, 10000));
        setup->BtnOK->click();
        ASSERT_TRUE(waitFor(closed, 10000)) << boxes.join('\n').toStdString();
    }
    ASSERT_TRUE(waitFor([&] { return button("Orvane_30") && button("Orvane_20"); }, 10000));

    for (const QString station : {"Orvane_30", "Orvane_20", "QL40_Meadow", "QL5_Weir"}) {
        SCOPED_TRACE(station.toStdString());
        ASSERT_NO_FATAL_FAILURE(select(station));
        ASSERT_TRUE(waitFor([&] { return formsMap.GetDevice(station); }, 10000));
        EXPECT_TRUE(form->actEdit->isEnabled());
        const QStringList before = layoutOf(formsMap);
        form->actEdit->trigger();
        ASSERT_TRUE(waitFor([&] { return setup->isVisible(); }, 10000));
        setup->BtnOK->click();
        ASSERT_TRUE(waitFor(closed, 10000)) << boxes.join('\n').toStdString();
        EXPECT_EQ(layoutOf(formsMap), before);
        EXPECT_TRUE(form->actEdit->isEnabled());
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

TEST_F(MainWindowFormsTest, RenameEditsTheNameOverItsButton)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(select(Field));
    ASSERT_TRUE(form->actRename->isEnabled());
    form->actRename->trigger();
    TNameEdit *editor = form->NameEdit;
    ASSERT_TRUE(editor->isVisible());
    TLgrBtn *shown = button(Field);
    const QRect over(shown->mapToGlobal(QPoint(0, 0)), shown->size());
    EXPECT_EQ(editor->geometry().left(), over.left());
    EXPECT_EQ(editor->geometry().width(), over.width());
    EXPECT_EQ(editor->geometry().bottom(), over.bottom());
    EXPECT_EQ(editor->EditBox->selectedText(), Field);

    QTest::keyClicks(editor->EditBox, "Upper/Field");
    QTest::keyClick(editor->EditBox, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return button("UpperField"); }, 10000));
    EXPECT_FALSE(button(Field));
    EXPECT_EQ(form->CurrLgr(), "UpperField");
}

TEST_F(MainWindowFormsTest, RenameAfterACollectionAsksFirstAndCancelEditsNothing)
{
    QDir().mkpath(settingsFolder());
    TIniFile(settingsFolder() + Field + ".ini").writeBool("DataCollection", "DataCollected", true);
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(select(Field));
    answer = [](const TMessageBox::Request &) { return QMessageBox::Cancel; };
    form->actRename->trigger();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().startsWith("You have collected data from this datalogger."));
    EXPECT_FALSE(form->NameEdit->isVisible());

    answer = [](const TMessageBox::Request &) { return QMessageBox::Yes; };
    form->actRename->trigger();
    EXPECT_TRUE(form->NameEdit->isVisible());
}

// The window keeps the datalogger's maximum time online itself: the notice offers to stay, which
// moves the limit on by one maximum time, or to disconnect.
TEST_F(MainWindowFormsTest, TheMaximumTimeOnlineShowsTheNoticeThatCanExtendOrDisconnect)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(select(Field));
    ASSERT_TRUE(form->DeviceSettings->SetMaxTimeOnLine(Field, 2000, false));
    ASSERT_TRUE(waitFor([&] { return form->DeviceSettings->GetMaxTimeOnLine(Field) == 2000; }));
    form->connectLogger(false);
    ASSERT_TRUE(connected());
    TFormMaxTime *notice = form->FormMaxTime;
    ASSERT_TRUE(waitFor([&] { return notice->isVisible(); }, 5000));
    EXPECT_EQ(notice->MaxTimeOnline(), 2u);
    EXPECT_GE(form->ConnectTime(), 2u);

    notice->BtnStayConnected->click();
    EXPECT_FALSE(notice->isVisible());
    ASSERT_TRUE(waitFor([&] { return notice->isVisible(); }, 5000));
    EXPECT_EQ(notice->MaxTimeOnline(), 4u);
    EXPECT_EQ(form->ConnState(), csConnected);

    notice->BtnDisconnect->click();
    EXPECT_EQ(form->ConnState(), csDisconnected);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

TEST_F(MainWindowFormsTest, OptionsTakenOnOkAreSavedAndCancelChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(start());
    QAction *options = form->findChild<QAction *>("miOptions");
    ASSERT_TRUE(options->isEnabled());
    whenModal<TFormOptions>([](TFormOptions *dialog) {
        dialog->cbConnection->setChecked(true);
        dialog->SetStatusOnInterval(true);
        dialog->SetStatusInterval(120000);
        press(dialog, QDialogButtonBox::Ok);
    });
    options->trigger();
    whenModal<TFormOptions>([](TFormOptions *dialog) {
        EXPECT_TRUE(dialog->getStatusOnConnect());
        EXPECT_EQ(dialog->getStatusInterval(), 120000u);
        dialog->cbProgramSend->setChecked(true);
        press(dialog, QDialogButtonBox::Cancel);
    });
    options->trigger();

    form->close();
    ASSERT_TRUE(waitFor([&] { return form->isHidden(); }, 15000));
    const TIniFile settings = appSettings();
    EXPECT_TRUE(settings.readBool("Options", "StatusOnConnect", false));
    EXPECT_FALSE(settings.readBool("Options", "StatusOnProgram", true));
    EXPECT_TRUE(settings.readBool("Options", "StatusOnInterval", false));
    EXPECT_EQ(settings.readInteger("Options", "StatusInterval"), 120000);
}

TEST_F(MainWindowFormsTest, PathsTakenOnOkAreStoredAtOnceAndOfferedNextTime)
{
    ASSERT_NO_FATAL_FAILURE(start());
    QAction *paths = form->findChild<QAction *>("miPaths");
    ASSERT_TRUE(paths->isEnabled());
    whenModal<TFormPaths>([](TFormPaths *dialog) {
        dialog->EditGlassine->setText("/opt/glassine/Glassine");
        press(dialog, QDialogButtonBox::Ok);
    });
    paths->trigger();
    EXPECT_EQ(appSettings().readString("Paths", "Glassine"), "/opt/glassine/Glassine");

    QString offered;
    whenModal<TFormPaths>([&](TFormPaths *dialog) {
        offered = dialog->EditGlassine->text();
        dialog->EditGlassine->setText("/elsewhere");
        press(dialog, QDialogButtonBox::Cancel);
    });
    paths->trigger();
    EXPECT_EQ(offered, "/opt/glassine/Glassine");
    EXPECT_EQ(appSettings().readString("Paths", "Glassine"), "/opt/glassine/Glassine");
}

// The collection page lives in the "Data Download" tab: a connect hands it the datalogger, a
// collection holds the window on that page, and a disconnect stores its choices.
TEST_F(MainWindowFormsTest, TheCollectionPageCollectsTheConnectedDataloggerInItsTab)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(select(Weir));
    TFormOrvaneCollect *page = form->FormOrvaneCollect;
    ASSERT_TRUE(page);
    EXPECT_TRUE(form->collectSheet()->isAncestorOf(page));
    EXPECT_FALSE(form->PageControl->isTabEnabled(TFormMain::pgCollect));

    form->connectLogger(false);
    ASSERT_TRUE(connected());
    EXPECT_EQ(page->CurrentLogger(), Weir);
    form->PageControl->setCurrentIndex(TFormMain::pgCollect);
    EXPECT_EQ(form->currentPage(), int(TFormMain::pgCollect));
    EXPECT_TRUE(page->isVisible());

    const QString target = work.path() + "/weir.dat";
    page->EditFilename->setText(target);
    page->rbAllData->setChecked(true);
    page->BtnCollect->click();
    ASSERT_TRUE(page->CollectingData());
    // No other page while the collection runs.
    EXPECT_FALSE(form->PageControl->isTabEnabled(TFormMain::pgClockProgram));
    form->PageControl->setCurrentIndex(TFormMain::pgMonitor);
    EXPECT_EQ(form->currentPage(), int(TFormMain::pgCollect));
    EXPECT_EQ(
        boxes, QStringList {"You must stop data collection before changing to a different tab"});
    ASSERT_TRUE(waitFor([&] { return !page->CollectingData(); }, 20000))
        << boxes.join('\n').toStdString();
    // What the collection holds is the page's own affair; here it ended as a collection ends.
    EXPECT_TRUE(boxes.last().startsWith("Collection complete.")) << boxes.join('\n').toStdString();
    EXPECT_TRUE(form->PageControl->isTabEnabled(TFormMain::pgClockProgram));

    form->actConnect->trigger();
    EXPECT_EQ(form->ConnState(), csDisconnected);
    EXPECT_EQ(form->currentPage(), int(TFormMain::pgClockProgram));
    EXPECT_EQ(TIniFile(settingsFolder() + Weir + ".ini").readString("DataCollection", "Filename"),
        target);
}

TEST_F(MainWindowFormsTest, AWizardThatEndsConnectedAsksWhetherToStayConnected)
{
    ASSERT_NO_FATAL_FAILURE(start());
    for (const bool stay : {false, true}) {
        boxes.clear();
        answer = [stay](const TMessageBox::Request &) {
            return stay ? QMessageBox::Yes : QMessageBox::No;
        };
        form->ZephWizardDialog->OnWizardClose(form->ZephWizardDialog, Field, caFinishConnected);
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes.first(),
            "You are currently connected to QL95_Field.\r\nDo you wish to stay connected?");
        EXPECT_EQ(form->CurrLgr(), Field);
        if (stay)
            EXPECT_TRUE(connected()) << stay;
        else
            EXPECT_EQ(form->ConnState(), csDisconnected);
    }
}
