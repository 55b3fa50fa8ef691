// The wizard's communication pages against the stand-in: the checks before a page is left, the
// server's defaults filling what the user has not set, and the path the pages make, read back
// from the server as the pages showed it.
#include "tests/tools/WizardFixture.h"

#include "controls/VmrBaudRatePicker.h"
#include "controls/VmrIntervalPicker.h"
#include "controls/VmrNumberEdit.h"
#include "platform/IniFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTextEdit>
#include <gtest/gtest-spi.h>

#include <algorithm>

namespace {

// Walks the wizard's pages as a user would and then compares three things: the page reached, the
// messages shown and the path read back from the server. Most tests begin with newStation, choose
// a connection and wait for the server's defaults, since values set earlier would meet controls
// that are still being filled. Leaving the settings page applies the path, and from then on Finish
// keeps the result and Cancel has to undo it.
class WizardPathPagesTest : public WizardFixture
{
protected:
    // A new station of the type, named, on the connection type page.
    void newStation(TDeviceTypeId type, const QString &name)
    {
        ASSERT_TRUE(start(cpAdd));
        form()->BtnNext->click();
        ASSERT_EQ(form()->activePage(), TFormZephWizard::pgTypeAndName);
        chooseType(type);
        form()->EditName->setText(name);
        // Qt sends textEdited for typing but not for setText. Without the signal the form would
        // take the name as untouched and could replace it with one it proposes itself.
        emit form()->EditName->textEdited(name);
        form()->BtnNext->click();
        ASSERT_EQ(form()->activePage(), TFormZephWizard::pgConnection)
            << boxes.join('\n').toStdString();
    }

    // The settings page's rows are shown once the server's defaults have come in.
    testing::AssertionResult defaultsShown()
    {
        // The baud rate row stands for the whole page. Its visibility is asked relative to the
        // settings group, so the answer is right even while the wizard shows another page.
        return waitFor([&] {
            return form()->VmrBaudRatePicker->parentWidget()->isVisibleTo(form()->GroupBoxSettings);
        });
    }

    void setRepeaters(const QStringList &addresses)
    {
        QTableWidget *grid = form()->StringGridRepeaters;
        // Row 0 is the heading and row 1 the first repeater, so two rows are the least that
        // remains. What an earlier call entered is removed this way.
        while (grid->rowCount() > 2)
            form()->BtnDeleteRepeater->click();
        // The row that remains may still hold an old address, so it is blanked before the new ones
        // are written.
        grid->item(1, 1)->setText(QString());
        // Starts at 1 because the first repeater's row already exists. For 12 and 40 one row is
        // added, and the addresses go into rows 1 and 2.
        for (qsizetype i = 1; i < addresses.size(); ++i)
            form()->BtnAddRepeater->click();
        for (qsizetype i = 0; i < addresses.size(); ++i)
            grid->item(int(i) + 1, 1)->setText(addresses[i]);
    }

    TComPath appliedPath(const QString &station)
    {
        // A path that can't be read comes back with its default values, so callers see a mismatch
        // and not an error.
        TComPath path;
        form()->NetMapManipulator()->getTessaroComPath(station, path);
        return path;
    }
    // The path once the server's settings notifications have caught up with the apply.
    TComPath appliedPath(const QString &station, const QString &securityCode)
    {
        // The security code serves as the mark that the apply has arrived, so a test has to set
        // one that differs from the code before. EXPECT is used because ASSERT cannot stand in a
        // function that returns a value. After a timeout the path is returned as it is and the
        // caller's own checks fail too.
        EXPECT_TRUE(waitFor([&] { return appliedPath(station).SecurityCode == securityCode; }));
        return appliedPath(station);
    }
};

TEST_F(WizardPathPagesTest, NameChecks)
{
    struct Case
    {
        // The name to check, whether it is to count as taken already, and the identifier of the
        // expected message. An empty identifier means that the name is accepted.
        const char *name;
        bool inUse;
        const char *fault;
    };
    // COM followed by a number is refused in capitals or small letters, as in COM7 and com12, but
    // COM alone and COMPASS pass. A space is refused at the start and allowed inside, as in Weir
    // 2. Slashes and backslashes are refused, which keeps a name from leading to another folder
    // where it is used as a file name.
    const Case cases[] = {
        {"", false, "STR_EnterName"},
        {"Weir", true, "STR_NameAlreadyUsed"},
        {" Weir", false, "STR_NameNoSpace"},
        {"COM7", false, "STR_NameNoCOM"},
        {"com12", false, "STR_NameNoCOM"},
        {"COMPASS", false, ""},
        {"COM", false, ""},
        {"Weir 2", false, ""},
        {"../etc/x", false, "STR_NameReserved"},
        {"a\\b", false, "STR_NameReserved"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TFormZephWizard::stationNameFault(QLatin1String(c.name), true, c.inUse).first,
            QLatin1String(c.fault))
            << c.name;
}

TEST_F(WizardPathPagesTest, TheNameFieldRefusesReservedCharactersTypedOrPasted)
{
    newStation(ldiQL5, QStringLiteral("Weir2"));
    QLineEdit *name = form()->EditName;
    name->clear();
    // insert follows the rules set for typed text, which setText would pass by. The text is
    // refused as a whole: the field stays empty and does not keep the characters that would have
    // been allowed.
    name->insert(QStringLiteral("../sys/x"));
    EXPECT_EQ(name->text(), "");
    name->insert(QStringLiteral("North Weir"));
    EXPECT_EQ(name->text(), "North Weir");
}

TEST_F(WizardPathPagesTest, TheTypeAndNamePageSaysWhatIsMissingAndChoosingATypeKeepsATypedName)
{
    ASSERT_TRUE(start(cpAdd));
    form()->SetPageControlIndex(TFormZephWizard::pgTypeAndName);
    // Without a selection Next has to stop at the missing type, before it looks at the name.
    form()->ListBoxLgrType->clearSelection();
    form()->BtnNext->click();
    EXPECT_EQ(boxes.value(0), "Select a datalogger type.");

    // The name has not been edited yet, so choosing a type also fills in a name, that of the type.
    chooseType(ldiQL5);
    EXPECT_EQ(form()->stationName(), TTessaroDevice::GetDeviceTypeName(ldiQL5))
        << "an untouched name is proposed by the map";
    // One name already used by a seeded station, one that looks like a port and one with a leading
    // space. Each has to keep the wizard on the page with exactly one message.
    for (const char *taken : {"QL5_Weir", "COM7", " Weir"}) {
        boxes.clear();
        form()->EditName->setText(QLatin1String(taken));
        emit form()->EditName->textEdited(QLatin1String(taken));
        form()->BtnNext->click();
        EXPECT_EQ(form()->activePage(), TFormZephWizard::pgTypeAndName) << taken;
        EXPECT_EQ(boxes.size(), 1) << taken;
    }
    form()->EditName->setText(QStringLiteral("Pump 3"));
    emit form()->EditName->textEdited(QStringLiteral("Pump 3"));
    // The name now counts as typed, so another type changes the title but leaves Pump 3 alone.
    chooseType(ldiQL95);
    EXPECT_EQ(form()->stationName(), "Pump 3");
    EXPECT_EQ(form()->windowTitle(),
        "ZephSetup Wizard - Pump 3 ( " + TTessaroDevice::GetDeviceTypeName(ldiQL95) + " )");
}

TEST_F(WizardPathPagesTest, RepeaterChecks)
{
    newStation(ldiQL5, QStringLiteral("Hill"));
    struct Case
    {
        QStringList addresses;
        const char *message;
    };
    // A blank last row is passed over, but a blank between two addresses is reported with its
    // position, here 2. A blank in the only row is reported as well, since at least one address is
    // needed. The same address twice is refused because repeaters are told apart by it.
    const Case cases[] = {
        {{"1", "2", ""}, ""},
        {{"1", "", "3"}, "Enter An RF address for RF Remote 2."},
        {{""}, "Enter An RF address for RF Remote 1."},
        {{"4", "4"},
            "Duplicate RF Repeater addresses were entered.\r\n"
            "Modify the RF Repeater addresses so they are all unique."},
    };
    for (const Case &c : cases) {
        setRepeaters(c.addresses);
        boxes.clear();
        // The check is called directly with the page's number, so the wizard need not stand on the
        // repeater page. The second argument allows it to show messages.
        const bool passed = form()->isOkayToLeavePage(TFormZephWizard::pgRW2, true);
        EXPECT_EQ(passed, QLatin1String(c.message).isEmpty())
            << c.addresses.join(',').toStdString();
        EXPECT_EQ(boxes.value(0), QLatin1String(c.message));
    }
    // An address out of range is dealt with as soon as it is entered, not when the page is left:
    // 300 becomes 255, the upper end, and a message says so.
    setRepeaters({"300"});
    EXPECT_EQ(form()->StringGridRepeaters->item(1, 1)->text(), "255");
    EXPECT_EQ(boxes.last(), "RF Addresses must be between 0 and 255.");
    // One repeater is there at the start, so 20 clicks would make 21. The grid stops at 13 rows,
    // the heading and 12 repeaters.
    for (int i = 0; i < 20; ++i)
        form()->BtnAddRepeater->click();
    EXPECT_EQ(form()->StringGridRepeaters->rowCount(), 13);
    EXPECT_EQ(boxes.last(), "A maximum of 12 RF repeaters are allowed");
}

TEST_F(WizardPathPagesTest, ADuplicateAddressIsAskedAboutAndYesStopsAskingForTheStation)
{
    newStation(ldiQL5, QStringLiteral("Mast"));
    chooseConnection(ctMx4);
    const QString mx4 = QStringLiteral("MX4_used");
    // A second map and settings object on the same connection play the part of another user. What
    // they change reaches the wizard by way of the server, as it would in real use.
    TVmrNetworkMap map;
    map.SetImmediateApply(true);
    map.SetServerConnection(&*connection);
    TDeviceSettings settings;
    settings.SetServerConnection(&*connection);
    map.Connect();
    settings.Connect();
    // What may hang below what comes with the relations, which may follow the map.
    ASSERT_TRUE(waitFor([&] { return map.Count() > 0 && map.DeviceRelationMap(); }));
    // The chain is built from the top down, from the port to the base and then to the device with
    // the address. Each one has to be in the map before the next can hang below it, hence the
    // waits in between.
    ASSERT_TRUE(map.AddDevice(QStringLiteral("MX4Base"), 1, QStringLiteral("ComPort_1"), ldiMX4));
    ASSERT_TRUE(waitFor([&] { return map.GetDevice(QStringLiteral("MX4Base"), true); }));
    ASSERT_TRUE(map.AddDevice(mx4, 1, QStringLiteral("MX4Base"), ldiMX4Pass));
    ASSERT_TRUE(waitFor([&] { return settings.IsUpToDate(mx4); }));
    ASSERT_TRUE(settings.SetSwitchId(mx4, 9));
    // The wizard compares with its own copy of the settings. The address 9 has to arrive there
    // first, or the check below would find no duplicate.
    ASSERT_TRUE(waitFor([&] { return form()->DeviceSettings()->GetSwitchId(mx4) == 9; }));

    form()->NumEditMx4Addr->setValue(9);
    refuse = {"MX4 Address"};
    // A silent check treats the duplicate as a fault but asks nothing, since there is no answer to
    // go by yet.
    EXPECT_FALSE(form()->isOkayToLeavePage(TFormZephWizard::pgMX4, false)) << "silently";
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_FALSE(form()->isOkayToLeavePage(TFormZephWizard::pgMX4, true));
    EXPECT_EQ(boxesWith("The MX4 Address specified is already in use."), 1);
    refuse.clear();
    // With refuse emptied the question is answered with Yes. The first call asks and passes, the
    // second passes without asking, so the question has been shown twice in all: once refused and
    // once accepted.
    EXPECT_TRUE(form()->isOkayToLeavePage(TFormZephWizard::pgMX4, true));
    EXPECT_TRUE(form()->isOkayToLeavePage(TFormZephWizard::pgMX4, true));
    EXPECT_EQ(boxesWith("The MX4 Address specified is already in use."), 2)
        << "Yes is kept for the station";
    TIniFile file(home.file("sys/inifiles/Mast.ini"));
    // The default for a missing entry is true, so reading false shows that the answer was really
    // written to the station's file.
    EXPECT_FALSE(file.readBool("ZephWizard", "WarnDuplicateMX4", true));
}

TEST_F(WizardPathPagesTest, AZeroPacketNetworkAddressIsReportedEvenInASilentCheck)
{
    newStation(ldiQL60, QStringLiteral("Ridge2"));
    chooseConnection(ctDirect);
    ASSERT_TRUE(defaultsShown());
    // The address row has to be part of the page for this type of logger, or the check of the
    // address would say nothing about what the user sees.
    ASSERT_TRUE(form()->NumEditZorvikID->parentWidget()->isVisibleTo(form()->GroupBoxSettings));
    form()->NumEditZorvikID->setValue(0);
    // Asked for silently, the check still shows its message for 0. This differs from the duplicate
    // address, which a silent check refuses without a word.
    EXPECT_FALSE(form()->isOkayToLeavePage(TFormZephWizard::pgSettings, false));
    EXPECT_EQ(boxes,
        QStringList {"0 is an invalid Zorvik Address.\r\nEnter the datalogger's "
                     "Zorvik address."});
}

TEST_F(WizardPathPagesTest, DefaultsFillUntouchedControlsAndNarrowTheBaudRates)
{
    newStation(ldiQL95, QStringLiteral("Creek"));
    chooseConnection(ctDirect);
    ASSERT_TRUE(defaultsShown());
    // These two values are the server's defaults for a direct connection: a delay of 2000 ms and
    // 115200 baud. Nothing in this test has set them.
    EXPECT_EQ(form()->intpickDelayComms->getInterval(), 2000);
    EXPECT_EQ(form()->VmrBaudRatePicker->GetBaudRate(), 115200);

    form()->VmrIntPickExtraRespTime->setInterval(3000);
    // Calling the handler marks the interval as set by the user. That mark is what protects the
    // 3000 ms when the connection type changes and new defaults come in.
    form()->VmrIntPickExtraRespTime->OnChange(form()->VmrIntPickExtraRespTime);
    chooseConnection(ctRW2);
    // The rate has to fall from 115200 to 9600 or less, which shows that the radio's defaults have
    // arrived. The 200 ms after it leave time for late ones that might overwrite the user's
    // interval.
    ASSERT_TRUE(waitFor([&] { return form()->VmrBaudRatePicker->GetBaudRate() <= 9600; }));
    runEventsFor(200);
    EXPECT_EQ(form()->VmrBaudRatePicker->findText("19200"), -1) << "the radio narrows the list";
    EXPECT_EQ(form()->VmrIntPickExtraRespTime->getInterval(), 3000) << "set by the user";
}

TEST_F(WizardPathPagesTest, EachConnectionTypeIsAppliedAsThePagesShowIt)
{
    struct Case
    {
        // pages lists the pages that Next leads to, in order, from the connection type page on,
        // and has to end with the settings page. fill enters the values of the case, and check
        // compares them with the path read back.
        TComType type;
        QList<int> pages;
        std::function<void(TFormZephWizard *)> fill;
        std::function<void(const TComPath &)> check;
    };
    const QString port = QStringLiteral("ttyWIZ0");
    const auto comPort = [port](TFormZephWizard *f) { f->cbComports->setEditText(port); };
    // Together the cases cover the different roads through the pages. A direct connection goes by
    // the port page, 3, to the settings, 12. The radio with repeaters has page 9 in between. An IP
    // connection asks for no port and goes by page 8.
    const Case cases[] = {
        {ctDirect, {3, 12}, comPort, [port](const TComPath &p) { EXPECT_EQ(p.ComPort, port); }},
        {ctIP, {8, 12}, [](TFormZephWizard *f) { f->EditIPAddress->setText("192.0.2.7:6785"); },
            [](const TComPath &p) { EXPECT_EQ(p.IPAddress, "192.0.2.7:6785"); }},
        {ctRW2, {3, 9, 12},
            [&](TFormZephWizard *f) {
                comPort(f);
                setRepeaters({"12", "40"});
            },
            [](const TComPath &p) {
                EXPECT_EQ(p.RFRepeaterList, (QStringList {"12", "40"}));
            }},
        {ctRW7, {3, 10, 12},
            [&](TFormZephWizard *f) {
                comPort(f);
                f->NumEditNetworkAddr->setValue(7);
                f->NumEditRadioAddr->setValue(300);
            },
            [](const TComPath &p) {
                EXPECT_EQ(p.RW7NetworkID, 7u);
                EXPECT_EQ(p.RW7RadioID, 300u);
            }},
        {ctPhoneModem, {4, 3, 7, 12},
            [&](TFormZephWizard *f) {
                f->RbVmrModem->setChecked(true);
                comPort(f);
                f->ListBoxModems->setCurrentRow(0);
                f->EditVMRNumber->setText("5550199");
            },
            [](const TComPath &p) {
                EXPECT_EQ(p.PhoneNum, "5550199");
                EXPECT_FALSE(p.Modem.isEmpty());
            }},
        {ctTAPI, {4, 5, 6, 12},
            [](TFormZephWizard *f) {
                f->RBTapi->setChecked(true);
                f->ListBoxTapiLines->setCurrentRow(0);
                f->EditTapiNumber->setText("5550142");
                f->ChkBoxTapiDialing->setChecked(false);
            },
            [](const TComPath &p) {
                EXPECT_EQ(p.PhoneNum, "5550142");
                EXPECT_EQ(p.TapiLine, "Standard 56000 bps Modem");
                EXPECT_FALSE(p.UseTapiDialing);
            }},
        {ctMx4, {3, 11, 12},
            [&](TFormZephWizard *f) {
                comPort(f);
                f->NumEditMx4Addr->setValue(17);
            },
            [](const TComPath &p) { EXPECT_EQ(p.MX4Address, 17u); }},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(ComTypeToStr(c.type).toStdString());
        const QString name = QStringLiteral("Site%1").arg(++n);
        newStation(ldiQL5, name);
        // The connection list has one entry for both kinds of phone link, so TAPI is reached by
        // choosing the phone modem. The radio button set in the case's fill then separates the
        // two.
        chooseConnection(c.type == ctTAPI ? ctPhoneModem : c.type);
        ASSERT_TRUE(defaultsShown());
        for (int page : c.pages) {
            // All values of the case are entered again before each Next, whatever page is shown.
            // This way the page about to be left holds valid values even if reaching it has reset
            // some of them.
            c.fill(form());
            form()->BtnNext->click();
            ASSERT_EQ(form()->activePage(), page) << boxes.join('\n').toStdString();
        }
        c.fill(form());
        form()->NumEditSecurityCode->setText("1234");
        form()->VmrIntPickExtraRespTime->setInterval(4000);
        // The rate depends on the connection and its defaults, so it is read from the page instead
        // of being written into the table. What counts is that the applied path has the rate that
        // was shown.
        const int baud = form()->VmrBaudRatePicker->GetBaudRate();
        form()->BtnNext->click();
        EXPECT_FALSE(form()->isEnabled()) << "waiting for the server";
        ASSERT_TRUE(waitFor([&] { return form()->activePage() == TFormZephWizard::pgSummary; }))
            << boxes.join('\n').toStdString();
        EXPECT_TRUE(form()->isEnabled());
        EXPECT_FALSE(form()->EditName->isEnabled()) << "the name is fixed once applied";
        const TComPath path = appliedPath(name, "1234");
        EXPECT_EQ(path.ComType, c.type);
        EXPECT_EQ(path.SecurityCode, "1234");
        EXPECT_EQ(path.ExtraResponseTime, 4000u);
        EXPECT_EQ(path.BaudRate, quint32(baud));
        // The connection's own devices report their settings after the logger's: wait until the
        // case's checks would pass, then check for real.
        const auto passes = [&](const TComPath &applied) {
            // Collects the failures of a trial run. An EXPECT that fails while values are still
            // coming in would otherwise fail the test for good, even if the next try passed.
            testing::TestPartResultArray results;
            {
                // The reporter catches failures as long as it exists. The block around it ends
                // before the results are counted, so later failures are reported normally again.
                testing::ScopedFakeTestPartResultReporter quiet(
                    testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                    &results);
                c.check(applied);
            }
            return results.size() == 0;
        };
        EXPECT_TRUE(waitFor([&] { return passes(appliedPath(name)); }));
        // The same checks once more with nothing held back, so that a value which never arrived is
        // named in the output.
        c.check(appliedPath(name));
        EXPECT_FALSE(form()->RichEditSummary->toPlainText().isEmpty());
        // Finish keeps the station.
        form()->BtnFinish->click();
        ASSERT_TRUE(waitFor([&] { return !form()->isVisible(); }));
        EXPECT_EQ(closes.last().action, caFinishDisconnected);
        // Looked up through the main dialog, since the wizard is closed. The station has to be
        // there still, unlike after a cancel.
        EXPECT_TRUE(waitFor([&] { return dialog->form()->NetworkMap()->GetDevice(name, true); }));
    }
}

TEST_F(WizardPathPagesTest, CancelAfterApplyRemovesANewStationAndItsFile)
{
    newStation(ldiQL5, QStringLiteral("Temp"));
    chooseConnection(ctIP);
    ASSERT_TRUE(defaultsShown());
    form()->BtnNext->click();
    form()->EditIPAddress->setText("192.0.2.9:6785");
    // This Next leads from the address page to the settings page, and the one after it applies the
    // path, so the server already knows the station when Cancel is pressed.
    form()->BtnNext->click();
    form()->BtnNext->click();
    ASSERT_TRUE(waitFor([&] { return form()->activePage() == TFormZephWizard::pgSummary; }));
    const QString file = home.file("sys/inifiles/Temp.ini");
    // The station's file is made sure to exist before the cancel, so that its absence afterwards
    // means something.
    TIniFile(file).writeString("Main", "ProgName", "x.dld");
    ASSERT_TRUE(QFile::exists(file));
    // Counted after the apply, so it includes both devices that the path has added. Cancel has to
    // bring the number down by 2, the logger and its IP port.
    const int devices = form()->NetworkMap()->Count();
    form()->BtnCancel->click();
    // The file is removed within the click, so it is checked at once. The devices go by way of the
    // server and have to be waited for.
    EXPECT_FALSE(QFile::exists(file));
    ASSERT_TRUE(waitFor([&] { return !form()->NetworkMap()->GetDevice("Temp", true); }));
    EXPECT_TRUE(waitFor([&] { return form()->NetworkMap()->Count() == devices - 2; }))
        << "its IP port goes with it";
    EXPECT_EQ(closes.last().action, caCancel);
}

TEST_F(WizardPathPagesTest, CancelAfterApplyWritesAnEditedPathBack)
{
    ASSERT_TRUE(start(cpChange, QStringLiteral("QL5_Weir")));
    const TComPath before = appliedPath("QL5_Weir");
    form()->JumpToPage(TFormZephWizard::pgSettings, true);
    ASSERT_EQ(form()->activePage(), TFormZephWizard::pgSettings);
    form()->NumEditSecurityCode->setText("4321");
    form()->BtnNext->click();
    ASSERT_TRUE(waitFor([&] { return form()->activePage() == TFormZephWizard::pgSummary; }));
    // Makes sure that the changed code has reached the server. Without this the last check could
    // pass before there was anything to undo.
    ASSERT_EQ(appliedPath("QL5_Weir", "4321").SecurityCode, "4321");
    form()->BtnCancel->click();
    // Read through the main dialog's own manipulator until the code from before the edit is back.
    // The path is a fresh one at each try, so an old value cannot be mistaken for the new state.
    EXPECT_TRUE(waitFor([&] {
        TComPath now;
        dialog->form()->NetMapManipulator()->getTessaroComPath("QL5_Weir", now);
        return now.SecurityCode == before.SecurityCode;
    }));
}

TEST_F(WizardPathPagesTest, TheSettingsPageIsShownWholeInASmallWindowAndALargeOne)
{
    dialog->SetIncludeSchedColl(true);
    newStation(ldiQL60, QStringLiteral("Ridge2"));
    chooseConnection(ctDirect);
    ASSERT_TRUE(defaultsShown());
    form()->cbComports->setEditText("ttyWIZ0");
    form()->JumpToPage(TFormZephWizard::pgSettings, true);
    ASSERT_EQ(form()->activePage(), TFormZephWizard::pgSettings);
    // The rows show as the server's defaults for each device of the path come in.
    QList<QLabel *> helps;
    ASSERT_TRUE(waitFor([&] {
        helps.clear();
        // The help texts are the labels with word wrap, which tells them apart from the plain
        // captions beside the fields. The list is emptied at each try, so no label is counted
        // twice.
        for (QLabel *label : form()->GroupBoxSettings->findChildren<QLabel *>())
            if (label->wordWrap() && label->isVisibleTo(form()))
                helps.append(label);
        return helps.size() >= 4;
    })) << "baud rate, address, security code and response time";
    // Whole: as tall as its text needs at the width it has, and wide enough to be read.
    const auto whole = [](const QLabel *help) {
        return help->width() >= 240 && help->height() >= help->heightForWidth(help->width());
    };
    QList<QLabel *> headings;
    // The arrow that marks the current step is also a label, so it is left out of the headings.
    for (QLabel *heading : form()->GroupBoxProgress->findChildren<QLabel *>())
        if (heading->isVisibleTo(form()) && heading != form()->ImageArrow)
            headings.append(heading);
    ASSERT_EQ(headings.size(), 10);
    const auto inColumn = [&](const QLabel *heading) {
        return heading->geometry().bottom() < form()->GroupBoxProgress->height();
    };
    for (const QSize size : {QSize(640, 480), QSize(1280, 800)}) {
        form()->resize(size);
        // A minimum size larger than 640 by 480 would keep the window from shrinking that far, and
        // the checks below would then test another size than they claim.
        ASSERT_EQ(form()->size(), size);
        // The layout follows the new size some time after the resize, so the wait tests all labels
        // together. The loops below repeat the checks one by one to name the label that does not
        // fit.
        EXPECT_TRUE(waitFor([&] {
            return std::ranges::all_of(helps, whole) && std::ranges::all_of(headings, inColumn);
        })) << size.width()
            << "x" << size.height();
        for (const QLabel *help : helps)
            EXPECT_TRUE(whole(help))
                << help->text().toStdString() << ": " << help->width() << "x" << help->height();
        for (const QLabel *heading : headings)
            EXPECT_TRUE(inColumn(heading)) << heading->text().toStdString();
    }
}

TEST_F(WizardPathPagesTest, AnEditBelowTheNeededAccessLevelCannotChangeThePathShape)
{
    server.state().setAccessLevel(3000);
    // The connection is made anew after the level has been lowered, and the wizard is started when
    // its settings report 3000, since it has to know the level when it opens the station.
    connection->Disconnect();
    connection->Connect();
    ASSERT_TRUE(
        waitFor([&] { return form()->DeviceSettings()->getAccessLevel("QL5_Weir") == 3000; }));
    ASSERT_TRUE(start(cpChange, QStringLiteral("QL5_Weir")));
    // The connection type and the port decide the shape of the path, so both are locked, though
    // the station can still be opened.
    EXPECT_FALSE(form()->ListBoxConnection->isEnabled());
    EXPECT_FALSE(form()->cbComports->isEnabled());
}

} // namespace
