// The datalogger setup form against the stand-in server: adding either logger type with its
// default or typed name, editing a logger without changing its type, refusing names the network
// cannot take, and staying open with the error when the server refuses the change.
#include "app/setup/FormOrvaneSetup.h"
#include "client/compath/NetMapManipulator.h"
#include "client/netmap/VmrNetworkMap.h"
#include "client/settings/DeviceSettings.h"
#include "tests/tools/ToolsFixture.h"
#include "tools/LgrBtn.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

#include <functional>
#include <memory>
#include <optional>

namespace {

using commserver::TSimDevice;
using commserver::TSimNetwork;

class SetupFormTest : public ToolsFixture
{
protected:
    void SetUp() override
    {
        ToolsFixture::SetUp();
        form = std::make_unique<TFormOrvaneSetup>();
        form->OnSetupClose = [this](QObject *, const QString &name, TSetupCloseAction action) {
            closes.append(QStringLiteral("%1 %2").arg(name).arg(int(action)));
        };
        connection->Connect();
        ASSERT_TRUE(waitFor([&] { return form->NetworkMap->GetDevice("QL5_Weir"); }, 10000));
    }
    void TearDown() override
    {
        form.reset();
        ToolsFixture::TearDown();
    }

    TLgrBtn *button(int type)
    {
        return form->findChild<TLgrBtn *>(QStringLiteral("LgrBtn%1").arg(type));
    }
    // A port the path can name, whatever serial ports this computer has.
    void choosePort(const QString &port)
    {
        // After the server's list came: the next comes two seconds later.
        runEventsFor(300);
        if (form->cbComports->findText(port) < 0)
            form->cbComports->addItem(port);
        form->cbComports->setCurrentText(port);
    }
    std::optional<TSimDevice> device(const QString &name) { return server.state().device(name); }

    // Another client's batch holds the logger, so the server refuses the form's rename of it:
    // the form stays open and usable with the error.
    static constexpr quint64 HoldingClient = 77;
    void refuseRenameOfHeldLogger()
    {
        server.state().startBatch(HoldingClient);
        ASSERT_EQ(server.state().editNetwork(
                      server.state().network().version(),
                      [](TSimNetwork &network) {
                          return network.renameDevice(1, "QL5_Weir", "QL5_Held");
                      },
                      HoldingClient),
            TSimNetwork::Done);
        ASSERT_TRUE(waitFor([&] { return form->NetworkMap->GetDevice("QL5_Held"); }));
        form->execute("QL5_Held", cpChange);
        form->EditName->setText("QL5_Moved");
        form->BtnOK->click();
        ASSERT_TRUE(waitFor([&] { return form->isEnabled(); }, 10000));
        EXPECT_TRUE(form->isVisible());
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(closes.isEmpty());
        EXPECT_TRUE(device("QL5_Held"));
    }

    std::unique_ptr<TFormOrvaneSetup> form;
    QStringList closes;
};

// A change asked for as the program starts, before the form has its own view of the network,
// opens once that view comes; a station the form does not build stays closed then too.
TEST_F(SetupFormTest, AChangeAskedBeforeTheFormKnowsTheNetworkOpensOnceItDoes)
{
    const QList<QPair<QString, bool>> cases {{"QL5_Weir", true}, {"QL60_Ridge", false}};
    for (const auto &[station, opens] : cases) {
        TFormOrvaneSetup late;
        ASSERT_FALSE(late.NetworkMap->GetDevice(station));
        late.execute(station, cpChange);
        if (opens) {
            EXPECT_TRUE(waitFor([&] { return late.isVisible(); }, 10000)) << station.toStdString();
            EXPECT_EQ(late.EditName->text(), station);
        } else {
            ASSERT_TRUE(waitFor([&] { return late.NetworkMap->GetDevice(station); }, 10000));
            QApplication::processEvents();
            EXPECT_FALSE(late.isVisible()) << station.toStdString();
        }
    }
}

TEST_F(SetupFormTest, AddingTakesTheTypesDefaultNameUntilTheUserTypesOne)
{
    form->execute(QString(), cpAdd);
    EXPECT_TRUE(button(ldiQL40)->isChecked());
    EXPECT_EQ(form->EditName->text(), "Orvane_30");
    button(ldiQL5)->click();
    EXPECT_EQ(form->EditName->text(), "Orvane_20");
    form->EditName->clear();
    QTest::keyClicks(form->EditName, "Creek 2.0/b");
    EXPECT_EQ(form->EditName->text(), "Creek 20b");
    button(ldiQL40)->click();
    button(ldiQL5)->click();
    EXPECT_EQ(form->EditName->text(), "Creek 20b");

    choosePort("ComPort_1");
    form->BtnOK->click();
    EXPECT_FALSE(form->isEnabled());
    ASSERT_TRUE(waitFor([&] { return !form->isVisible(); }, 10000));
    EXPECT_EQ(closes, QStringList {"Creek 20b 2"});
    ASSERT_TRUE(device("Creek 20b"));
    EXPECT_EQ(device("Creek 20b")->type, ldiQL5);
    EXPECT_TRUE(form->isEnabled());
}

TEST_F(SetupFormTest, TheTypeButtonsShowTheirCaptionsAndANewLoggerHasNoSecurityCode)
{
    for (const auto &[type, caption] :
        {std::pair {ldiQL40, "Orvane 3.0"}, std::pair {ldiQL5, "Orvane 2.0"}}) {
        const TLgrBtn *shown = button(type);
        EXPECT_EQ(shown->text(), caption);
        EXPECT_EQ(shown->width(), 90);
        // The picture leaves its caption room on the button.
        EXPECT_LE(shown->sizeHint().height(), shown->height()) << caption;
        EXPECT_LE(shown->sizeHint().width(), shown->width()) << caption;
    }
    // A path read for an edit does not carry over to the next new logger.
    form->execute("QL5_Weir", cpChange);
    form->NetMapManipulator->ComPath().SecurityCode = "4321";
    form->BtnCancel->click();
    form->execute(QString(), cpAdd);
    // After an edit the name stays empty until a type is chosen.
    button(ldiQL40)->click();
    choosePort("ComPort_1");
    form->BtnOK->click();
    ASSERT_TRUE(waitFor([&] { return !form->isVisible(); }, 10000))
        << boxes.join('\n').toStdString();
    // What the settings summary shows, as for every other logger.
    EXPECT_TRUE(waitFor([&] { return form->DeviceSettings->GetSecurityCode("Orvane_30") == "0"; }))
        << form->DeviceSettings->GetSecurityCode("Orvane_30").toStdString();
}

TEST_F(SetupFormTest, AUsedNameGetsASuffixAndATypedUsedNameIsRefused)
{
    ASSERT_EQ(server.state().editNetwork(server.state().network().version(),
                  [](TSimNetwork &network) {
                      return network.addDevice(
                          1, "ComPort_1", TSimNetwork::LastChildOfAnchor, ldiQL40, "Orvane_30");
                  }),
        TSimNetwork::Done);
    ASSERT_TRUE(waitFor([&] { return form->NetworkMap->GetDevice("Orvane_30"); }));
    form->execute(QString(), cpAdd);
    EXPECT_EQ(form->EditName->text(), "Orvane_30_2");

    form->EditName->setText("ql95_field");
    form->BtnOK->click();
    EXPECT_EQ(boxes, QStringList {"The name ql95_field is already in use."});
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->isEnabled());
    form->BtnCancel->click();
    // The name reported is the one the form proposed.
    EXPECT_EQ(closes, QStringList {"Orvane_30_2 1"});
}

// The loggers' settings files lie beside the programs' own and are found without regard to
// letter case: no logger takes the name of one of those, added or changed. One of such a name
// from a stored map keeps it through a change of its path.
// A name that would name a file of the programs' own, or one too long for the files named after
// a logger, is refused at Add and at a change of the name, saying why.
TEST_F(SetupFormTest, ANameOfTheProgramsOwnSettingsFilesOrTooLongIsRefused)
{
    const QString programsOwn
        = "The name %1 is kept for the programs' own settings files "
          "(ORVANE.ini, ZephWizard.ini, OrvaneKZWin.INI). Enter another name.";
    const QString tooLong = "A datalogger name may be at most 60 characters long; this one has %1.";
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8C\xA7");
    const QString flag = QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");
    const struct
    {
        TComPathTask task;
        const char *station;
        QString name;
        QString refused;
    } cases[] = {
        {cpAdd, "", "ORVANE", programsOwn.arg("ORVANE")},
        {cpAdd, "", "orvane", programsOwn.arg("orvane")},
        {cpAdd, "", "zephWIZARD", programsOwn.arg("zephWIZARD")},
        {cpChange, "QL5_Weir", "ORVANE", programsOwn.arg("ORVANE")},
        {cpChange, "QL5_Weir", "orvanekzwin", programsOwn.arg("orvanekzwin")},
        {cpAdd, "", QString(61, 'L'), tooLong.arg(61)},
        {cpAdd, "", QString(250, 'L'), tooLong.arg(250)},
        {cpChange, "QL5_Weir", QString(61, 'L'), tooLong.arg(61)},
        // Counted as the user sees them, not in the units a string holds: each of these is one.
        {cpAdd, "", emoji.repeated(61), tooLong.arg(61)},
        {cpAdd, "", flag.repeated(61), tooLong.arg(61)},
        {cpChange, "QL5_Weir", emoji.repeated(61), tooLong.arg(61)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        boxes.clear();
        form->execute(c.station, c.task);
        form->EditName->setText(c.name);
        if (c.task == cpAdd)
            choosePort("ComPort_1");
        form->BtnOK->click();
        EXPECT_EQ(boxes, QStringList {c.refused});
        EXPECT_TRUE(form->isVisible());
        form->BtnCancel->click();
    }
    EXPECT_TRUE(device("QL5_Weir"));
    EXPECT_FALSE(form->NetworkMap->GetDevice("ORVANE"));

    // As many as the limit are taken, however many bytes each takes.
    const QString decomposed = QString::fromUtf8("A\xCC\x88");
    for (const QString &name :
        {emoji.repeated(30), emoji.repeated(60), flag.repeated(60), decomposed.repeated(60)}) {
        SCOPED_TRACE(name.toStdString());
        boxes.clear();
        form->execute(QString(), cpAdd);
        form->EditName->setText(name);
        choosePort("ComPort_1");
        form->BtnOK->click();
        ASSERT_TRUE(waitFor([&] { return !form->isVisible(); }, 10000))
            << boxes.join('\n').toStdString();
        EXPECT_TRUE(boxes.isEmpty());
        EXPECT_TRUE(device(name));
    }

    ASSERT_EQ(
        server.state().editNetwork(server.state().network().version(),
            [](TSimNetwork &network) { return network.renameDevice(1, "QL5_Weir", "ORVANE"); }),
        TSimNetwork::Done);
    ASSERT_TRUE(waitFor([&] { return form->NetworkMap->GetDevice("ORVANE"); }));
    boxes.clear();
    closes.clear();
    form->execute("ORVANE", cpChange);
    form->BtnOK->click();
    ASSERT_TRUE(waitFor([&] { return !form->isVisible(); }, 10000))
        << boxes.join('\n').toStdString();
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(closes, QStringList {"ORVANE 2"});
    EXPECT_TRUE(device("ORVANE"));
}

TEST_F(SetupFormTest, EditingKeepsTheTypeAndTheName)
{
    form->execute("QL5_Weir", cpChange);
    EXPECT_TRUE(button(ldiQL5)->isChecked());
    EXPECT_TRUE(button(ldiQL5)->isEnabled());
    EXPECT_FALSE(button(ldiQL40)->isEnabled());
    EXPECT_EQ(form->EditName->text(), "QL5_Weir");
    button(ldiQL5)->click();
    EXPECT_EQ(form->EditName->text(), "QL5_Weir");
    form->BtnCancel->click();
    EXPECT_EQ(closes, QStringList {"QL5_Weir 1"});
}

// The form builds its two types on a direct link of their own. Any other station - a type it
// has no button for, behind a packet-network base, on the network - is not opened for a change,
// where its OK would make it one of those and out of reach.
TEST_F(SetupFormTest, OnlyTheStationsTheFormBuildsAreOpenedForAChange)
{
    ASSERT_TRUE(waitFor([&] { return form->NetworkMap->GetDevice("QL1_Orchard"); }));
    const struct
    {
        const char *station;
        bool described;
    } cases[] = {
        {"QL5_Weir", true},
        {"QL40_Meadow", true},
        {"QL1_Orchard", false},
        {"QL60_Ridge", false},
        {"QL95_Field", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TFormOrvaneSetup::describes(*form->NetworkMap, c.station), c.described)
            << c.station;
        form->execute(c.station, cpChange);
        EXPECT_EQ(form->isVisible(), c.described) << c.station;
        form->BtnCancel->click();
    }
    EXPECT_EQ(closes, QStringList({"QL5_Weir 1", "QL40_Meadow 1"}));
}

// The form lays an "Orvane 3.0" out behind a packet-network port of its own; earlier versions put
// it on its COM port itself, which the form reads as the same path. One whose port it shares with
// another logger has no path of the form's.
TEST_F(SetupFormTest, AnOrvane30OnItsPortOrBehindAPacketPortOfItsOwnIsOpenedForAChange)
{
    const struct
    {
        const char *layout;
        std::function<TSimNetwork::Outcome(TSimNetwork &)> edit;
        bool described;
    } steps[] = {
        {"sharing its packet-network port",
            [](TSimNetwork &n) {
                return n.addDevice(
                    1, "ZorvikPort", TSimNetwork::LastChildOfAnchor, ldiQL40, "QL40_Other");
            },
            false},
        {"on its COM port, as earlier versions laid it out",
            [](TSimNetwork &n) {
                n.moveBranch(1, "QL40_Meadow", "ComPort_2", TSimNetwork::LastChildOfAnchor);
                return n.deleteBranch(1, "ZorvikPort");
            },
            true},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.layout);
        commserver::TServerState &state = server.state();
        ASSERT_EQ(state.editNetwork(state.network().version(), step.edit), TSimNetwork::Done);
        ASSERT_TRUE(waitFor(
            [&] { return form->NetworkMap->NetMapVersion() == state.network().version(); }));
        EXPECT_EQ(TFormOrvaneSetup::describes(*form->NetworkMap, "QL40_Meadow"), step.described);
    }
}

TEST_F(SetupFormTest, ARefusedChangeLeavesTheFormOpenWithTheError)
{
    ASSERT_NO_FATAL_FAILURE(refuseRenameOfHeldLogger());
    form->BtnCancel->click();
    EXPECT_EQ(closes, QStringList {"QL5_Moved 1"});
}

TEST_F(SetupFormTest, ASecondOkAfterARefusalAppliesOnceTheLoggerIsFree)
{
    ASSERT_NO_FATAL_FAILURE(refuseRenameOfHeldLogger());
    server.state().stopBatch(HoldingClient);
    form->BtnOK->click();
    ASSERT_TRUE(waitFor([&] { return !form->isVisible(); }, 10000))
        << boxes.join('\n').toStdString();
    EXPECT_EQ(closes, QStringList {"QL5_Moved 2"});
    EXPECT_TRUE(device("QL5_Moved"));
    EXPECT_FALSE(device("QL5_Held"));
    EXPECT_EQ(boxes.size(), 1);
}

} // namespace
