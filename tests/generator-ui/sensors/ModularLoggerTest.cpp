// A new program of the modular datalogger begins with its cards: the user places them in the
// configuration dialog, the program's datalogger gets them and the settings keep them for the
// next one. Its definition also offers the per-model menus, whose first entries are taken while
// no choice is stored.
#include "generator-ui/sensors/QL95Config.h"
#include "generator-ui/sensors/SensorsScreen.h"
#include "generator-ui/shell/MenuArbitrator.h"
#include "model/Kzmisc.h"
#include "model/devices/Datalogger.h"
#include "model/measurements/Sensor.h"
#include "model/program/Program.h"
#include "model/scriptapi/KzSession.h"
#include "platform/IniFile.h"
#include "tests/generator-ui/DialogAnswers.h"
#include "tests/generator-ui/MainFixture.h"

#include <QMenu>
#include <QTableWidget>
#include <QTreeWidget>

class ModularLogger : public MainFixture
{
protected:
    void SetUp() override
    {
        copyShipped({"QL95X.DLF", "QL7423.CRD", "QL7428.CRD", "QL8463.CRD", "DIFFVOLT.KZS",
            "FLOWPULS.KZS", "LOADCELL.KZS", "AVG.OUT", "default.plt", "table.plt"});
        create();
        answerMessages({});
        // The editor's own tests answer it; here a sensor is taken as its file gives it.
        main->SensorsScreen->EditSensorFields = [](TSensor &) { return true; };
    }

    TIniFile &settings() { return main->Session().IniFile(); }
    int menuChoices = 0;
    TDatalogger &logger() { return *main->Session().CurrentDatalogger; }
    TProgram &program() { return *main->Session().CurrentProgram; }

    // Stored choices for both of the model's menus, so that no choice is asked for.
    void storeChoices(const QString &supports = QStringLiteral("Standard Sensors"))
    {
        settings().writeString("QL95X", "Integration", "Modbus Slave");
        settings().writeString("QL95X", "Supports", supports);
    }

    // New for the modular datalogger: the card dialog, when it shows, gets the work done and
    // the button pressed. The sensors page shows the program, its tree built.
    bool newProgram(const std::function<void(TQL95Config &)> &work,
        QPushButton *TQL95Config::*button = &TQL95Config::BtnOK)
    {
        chooseModel("QL95X Modular");
        // The model's menus ask for a choice while none is stored: the first entry is taken.
        QTimer menuChoice;
        QObject::connect(&menuChoice, &QTimer::timeout, [this] {
            if (main->MenuArbitrator->isVisible()) {
                ++menuChoices;
                main->MenuArbitrator->OKBtn->click();
            }
        });
        menuChoice.start(5);
        TQL95Config *dialog = main->QL95Config;
        WhenShown cards(dialog, [dialog, work, button](QWidget *) {
            work(*dialog);
            (dialog->*button)->click();
        });
        if (!main->NewProgram())
            return false;
        main->ShowSensorsPage();
        return waitFor([&] { return !main->SensorsScreen->TreeBuildPending(); });
    }

    QTreeWidgetItem *leaf(const QString &text) const
    {
        const QList<QTreeWidgetItem *> found = main->SensorsScreen->AvailableSensors->findItems(
            text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.value(0);
    }

    QList<QPair<QString, QString>> storedCards()
    {
        return settings().readSectionValues("QL95Config");
    }
};

TEST_F(ModularLogger, NewPlacesTheCardsAndTheSettingsKeepThem)
{
    storeChoices();
    settings().writeString("QL95Config", "C1", "QL8463,2 Channel Bridge,6,QL8463.CRD");
    // A card file gone since the last program, and a slot the chassis does not have.
    settings().writeString("QL95Config", "C5", "QL7428,Gone,9,QL7499.CRD");
    settings().writeString("QL95Config", "C9", "QL7428,8 Channel Analog HR,13,QL7428.CRD");
    QStringList nodes;
    QString bridge;
    ASSERT_TRUE(newProgram([&](TQL95Config &dialog) {
        for (int node = 0; node < dialog.tvCards->topLevelItemCount(); ++node)
            nodes << dialog.tvCards->topLevelItem(node)->text(0);
        bridge = dialog.CardGrid->item(5, 1)->text();
        place(dialog, "QL7423 8 Channel Analog", 4);
    }));
    EXPECT_EQ(nodes,
        QStringList(
            {"QL7423 8 Channel Analog", "QL7428 8 Channel Analog HR", "QL8463 2 Channel Bridge"}));
    EXPECT_EQ(bridge, "QL8463 2 Channel Bridge");
    // In slot order, each once.
    const QStringList cards
        = {"QL7423,8 Channel Analog,4,QL7423.CRD", "QL8463,2 Channel Bridge,6,QL8463.CRD"};
    EXPECT_EQ(logger().Cards, cards);
    EXPECT_EQ(messages, QStringList({"File not found: " + Kzmisc::DataFilePath("QL7499.CRD")}));
    EXPECT_TRUE(program().Modified);
    EXPECT_EQ(storedCards(), (QList<QPair<QString, QString>> {{"C1", cards[0]}, {"C2", cards[1]}}));

    // The cards' differential inputs are the datalogger's now: the sensor that needs one of the
    // cards is offered and takes a card's input.
    QTreeWidgetItem *differential = leaf("Differential Voltage");
    ASSERT_NE(differential, nullptr);
    main->SensorsScreen->AvailableSensors->setCurrentItem(differential);
    main->SensorsScreen->AddSelectedSensor();
    const TSensor &sensor = *logger().Sensors.back();
    EXPECT_EQ(sensor.ShortName, "DiffVolt");
    EXPECT_TRUE(messages.size() == 1) << messages.join('|').toStdString();
}

// The full-bridge load cell takes its excitation from the bridge card: it is offered where that
// card is placed, and wired to it there.
TEST_F(ModularLogger, TheLoadCellIsOfferedWhereTheBridgeCardIsPlaced)
{
    storeChoices();
    const struct
    {
        const char *card;
        // The terminals of the load cell's excitation and signal, in the order the card lists
        // them; none: not offered.
        QStringList wired;
    } cases[] = {
        {"QL7423 8 Channel Analog", {}},
        {"QL8463 2 Channel Bridge", {"VX1", "1H", "1L"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.card);
        settings().eraseSection("QL95Config");
        ASSERT_TRUE(newProgram([&c](TQL95Config &dialog) {
            place(dialog, QLatin1String(c.card), TQL95Config::firstCardSlot);
        }));
        QTreeWidgetItem *loadCell = leaf("Full Bridge Load Cell");
        ASSERT_EQ(loadCell != nullptr, !c.wired.isEmpty());
        if (loadCell) {
            main->SensorsScreen->AvailableSensors->setCurrentItem(loadCell);
            const TSensor *sensor = main->SensorsScreen->AddSelectedSensor();
            ASSERT_NE(sensor, nullptr) << messages.join('|').toStdString();
            QStringList wired;
            for (const TConnector &terminal : logger().Connectors) {
                for (const TConnectorAttribute &use : terminal.ConnectorAttributes) {
                    if (use.SensorID == sensor->SensorID)
                        wired << terminal.TerminalName;
                }
            }
            EXPECT_EQ(wired.join(" ").toStdString(), c.wired.join(" ").toStdString());
        }
        main->CloseProgram();
    }
}

TEST_F(ModularLogger, WithoutCardsTheProgramIsUnchangedAndCardsComeLaterFromTheMenu)
{
    storeChoices();
    settings().writeString("QL95Config", "C1", "QL8463,2 Channel Bridge,6,QL8463.CRD");
    // Cancel makes no program, and keeps the stored cards.
    EXPECT_FALSE(
        newProgram([](TQL95Config &dialog) { dialog.ClearSlot(6); }, &TQL95Config::BtnCancel));
    EXPECT_FALSE(main->Session().IsProgramOpen());
    EXPECT_EQ(storedCards().size(), 1);

    ASSERT_TRUE(newProgram([](TQL95Config &dialog) { dialog.ClearSlot(6); }));
    EXPECT_TRUE(logger().Cards.isEmpty());
    EXPECT_FALSE(program().Modified);
    EXPECT_TRUE(storedCards().isEmpty());
    EXPECT_EQ(leaf("Differential Voltage"), nullptr);

    // The menu command shows the datalogger's cards as installed and adds the new ones.
    logger().AddCard("QL8463", "2 Channel Bridge", 6, "QL8463.CRD");
    QColor installed;
    WhenShown cards(main->QL95Config, [&](QWidget *) {
        TQL95Config &dialog = *main->QL95Config;
        installed = dialog.CardGrid->item(5, 1)->foreground().color();
        place(dialog, "QL7428 8 Channel Analog HR", 5);
        dialog.BtnOK->click();
    });
    main->ItmQL95Config->trigger();
    EXPECT_EQ(installed, QColor(0, 128, 0));
    EXPECT_EQ(logger().Cards,
        QStringList(
            {"QL8463,2 Channel Bridge,6,QL8463.CRD", "QL7428,8 Channel Analog HR,5,QL7428.CRD"}));
    EXPECT_TRUE(program().Modified);
    EXPECT_EQ(storedCards().size(), 2);
    ASSERT_TRUE(waitFor([&] { return !main->SensorsScreen->TreeBuildPending(); }));
    EXPECT_NE(leaf("Differential Voltage"), nullptr);
}

TEST_F(ModularLogger, TheModelsMenusAskWhileNoChoiceIsStored)
{
    ASSERT_TRUE(newProgram([](TQL95Config &) {}));
    EXPECT_EQ(menuChoices, 2);
    TKzSession &session = main->Session();
    EXPECT_EQ(session.IntegrationChoice, "Stand Alone");
    EXPECT_EQ(session.IntegrationKey, "none");
    EXPECT_EQ(session.SupportsChoice, "Standard Sensors");
    EXPECT_EQ(session.SupportsKey, "standard");
    EXPECT_EQ(settings().readString("QL95X", "Integration"), "Stand Alone");
    EXPECT_EQ(settings().readString("QL95X", "Supports"), "Standard Sensors");
    ASSERT_EQ(main->IntegrationMenus().size(), 2);
    EXPECT_EQ(main->IntegrationMenus()[0]->title(), "Network Integration");
    EXPECT_TRUE(main->IntegrationMenus()[0]->actions()[0]->isChecked());
    EXPECT_EQ(main->IntegrationMenus()[1]->title(), "Sensor Families");
    // A sensor of another family of sensors is not offered.
    EXPECT_EQ(leaf("Pulse Flow Meter"), nullptr);

    // A stored choice that names an entry is taken as it is.
    main->CloseProgram();
    storeChoices("irrigation");
    menuChoices = 0;
    ASSERT_TRUE(newProgram([](TQL95Config &) {}));
    EXPECT_EQ(menuChoices, 0);
    EXPECT_EQ(session.IntegrationKey, "modbus");
    EXPECT_EQ(session.SupportsKey, "irrigation");
    EXPECT_TRUE(main->IntegrationMenus()[1]->actions()[1]->isChecked());
    EXPECT_NE(leaf("Pulse Flow Meter"), nullptr);
}
