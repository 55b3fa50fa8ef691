// Sensors and devices added through the main window as a user adds them, from the shipped
// definition files: the tree, the repetitions, the sensor editor and the device choice, then
// Finish, which saves, generates and (on the QL1 Series) runs the precompiler.
#include "controls/LabelTextBox.h"
#include "generator-ui/editor/GenericInputs.h"
#include "generator-ui/results/DLDForm.h"
#include "generator-ui/sensors/GetReps.h"
#include "generator-ui/sensors/MuxSelection.h"
#include "generator-ui/sensors/SensorsScreen.h"
#include "generator-ui/wiring/FormWiring.h"
#include "generator-ui/wiring/WiringText.h"
#include "model/Kzmisc.h"
#include "model/devices/Multiplexer.h"
#include "model/measurements/Output.h"
#include "model/measurements/Sensor.h"
#include "tests/generator-ui/MainFixture.h"
#include "tests/generator-ui/editor/EditorSession.h"

#include <QComboBox>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabBar>

class AddingInTheWindow : public MainFixture
{
protected:
    void SetUp() override
    {
        // What the build ships, not the tests' fixtures of the same names.
        for (const QString file :
            {"QL7X.DLF", "QL1.DLF", "default.plt", "table.plt", "AVG.OUT", "SMP.OUT", "MAX.OUT",
                "MIN.OUT", "THERMPRB.KZS", "RX16.MUX", "RX16THRM.KZS", "ql1comp1"}) {
            ASSERT_TRUE(QFile::copy(
                qEnvironmentVariable("ORVANE_BIN_DIR") + '/' + file, dir.file("bin/" + file)))
                << file.toStdString();
        }
        create();
        main->Session().SendProgramOnFinish = false;
        answerMessages({});
    }

    void newProgram(const QString &model)
    {
        chooseModel(model);
        ASSERT_TRUE(main->NewProgram(QStringLiteral("Field.KZW")));
        main->ShowSensorsPage();
    }

    TSensorsScreen &page() { return *main->SensorsScreen; }

    // The leaf of that name in the tree of the page's current device, selected.
    void select(const QString &leaf)
    {
        page().RefreshSensorTree(true);
        ASSERT_TRUE(waitFor([&] { return !page().TreeBuildPending(); }));
        const auto found = page().AvailableSensors->findItems(leaf, Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1) << leaf.toStdString();
        page().AvailableSensors->setCurrentItem(found[0]);
    }

    // The next repetitions dialog takes the count.
    void repetitions(int count)
    {
        whenShown<TGetReps>([count] {
            auto *reps = static_cast<TGetReps *>(QApplication::activeModalWidget());
            reps->SpinEdit->setValue(count);
            reps->OKBtn->click();
        });
    }

    QWidget &editorRows() const { return *main->GenericInputs->ScrollBox->widget(); }

    // The next sensor editor takes the name and the unit for its row of that caption.
    void nameInEditor(const QString &caption, const QString &name, const QString &unit)
    {
        whenShown<TGenericInputs>([this, caption, name, unit] {
            typeInRow(editorRows(), caption, name);
            auto *units = rowControl<QComboBox>(editorRows(), caption);
            ASSERT_NE(units, nullptr);
            units->setCurrentIndex(units->findText(unit));
            main->GenericInputs->BtnOK->click();
        });
    }

    // Finish; the generated program's text, empty when no program was generated.
    QString finish()
    {
        main->FinishStep();
        const QString results = main->DLDForm->ltbResults->getText();
        EXPECT_TRUE(results.contains("Datalogger Program Successfully Generated!"))
            << results.toStdString() << "\n"
            << messages.join('|').toStdString();
        QFile generated(main->DLDForm->GeneratedProgram());
        return generated.open(QIODevice::ReadOnly) ? QString::fromLatin1(generated.readAll())
                                                   : QString();
    }
};

TEST_F(AddingInTheWindow, ANameTypedWhenAddingReachesTheOutputs)
{
    // The array-based program names no result; its labels come from the outputs.
    const struct
    {
        const char *model;
        QStringList generated;
    } cases[] = {
        {"QL1 Series", {"Public PlainT", "Therm107(1,1,PlainT,1,1.8,32"}},
        {"QL7X", {"1:P11\r\n", "5:1.8\r\n6:32.0\r\n"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.model);
        newProgram(c.model);
        select("Thermistor Probe");
        repetitions(1);
        nameInEditor("Temperature", "PlainT", "Deg F");
        TSensor *added = page().AddSelectedSensor();
        ASSERT_NE(added, nullptr) << messages.join('|').toStdString();
        ASSERT_EQ(added->Outputs.size(), 1u);
        EXPECT_EQ(added->Outputs.front()->Measurement, "PlainT");
        EXPECT_EQ(added->Outputs.front()->OutputLabels, QStringList({"PlainT_AVG"}));
        const QString program = finish();
        for (const QString &part : c.generated)
            EXPECT_TRUE(program.contains(part)) << part.toStdString() << " in\n"
                                                << program.toStdString();
        EXPECT_FALSE(program.contains("ThermT")) << program.toStdString();
    }
}

TEST_F(AddingInTheWindow, ACustomSensorAddsWithTheUnitItWasSavedWith)
{
    main->Session().AllowSensorEditing = true;
    QDir().mkpath(Kzmisc::UserSensorFolder());
    newProgram("QL1 Series");
    // Designed from the shipped probe: a name of its own, Deg F.
    select("Thermistor Probe");
    answerFiles({Kzmisc::UserSensorFolder() + "SOIL.KZU"});
    whenShown<TGenericInputs>([this] {
        main->GenericInputs->EditLongName->setText("Temperature\\Soil Probe");
        typeInRow(editorRows(), "Temperature", "SoilT");
        auto *units = rowControl<QComboBox>(editorRows(), "Temperature");
        ASSERT_NE(units, nullptr);
        units->setCurrentIndex(units->findText("Deg F"));
        main->GenericInputs->BtnSaveAs->click();
    });
    page().CreateCustomSensor();
    ASSERT_TRUE(QFileInfo::exists(Kzmisc::UserSensorFolder() + "SOIL.KZU"));

    select("Soil Probe");
    repetitions(1);
    whenShown<TGenericInputs>([this] { main->GenericInputs->BtnOK->click(); });
    ASSERT_NE(page().AddSelectedSensor(), nullptr) << messages.join('|').toStdString();

    // Cut short, the file no longer holds what was saved: it is named, and nothing of it added.
    const QString path = Kzmisc::UserSensorFolder() + "SOIL.KZU";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    file.close();
    const auto overwrite = [&file](const QByteArray &bytes) {
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
    };
    const TDatalogger &logger = *main->Session().CurrentDatalogger;
    const size_t sensors = logger.Sensors.size();
    for (const QByteArray &cut : {whole.left(whole.size() / 2),
             whole.left(whole.indexOf("<sensor>")), whole.left(whole.size() - 40)}) {
        SCOPED_TRACE(cut.right(30).toStdString());
        overwrite(cut);
        messages.clear();
        select("Soil Probe");
        repetitions(1);
        EXPECT_EQ(page().AddSelectedSensor(), nullptr);
        ASSERT_EQ(messages.size(), 1) << messages.join('|').toStdString();
        EXPECT_TRUE(messages[0].startsWith(path + ": the ")) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains("damaged")) << messages[0].toStdString();
        EXPECT_EQ(logger.Sensors.size(), sensors);
    }
    overwrite(whole);
    const QString program = finish();
    EXPECT_TRUE(program.contains("Therm107(1,1,SoilT,1,1.8,32")) << program.toStdString();
}

TEST_F(AddingInTheWindow, FourThermistorsOnTheRelayMultiplexer)
{
    const struct
    {
        const char *model;
        QString measurement;
        QString stored;
    } cases[] = {
        {"QL7X", ":P11\r\n", ":P71\r\n1:4\r\n2:1\r\n"},
        {"QL1 Series", "Therm107(1,1,MuxT(", "Average(4,MuxT,"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.model);
        newProgram(c.model);
        TDatalogger &logger = *main->Session().CurrentDatalogger;
        // The page offers the device where it offers sensors.
        ASSERT_TRUE(page().BtnAddDevice->isVisibleTo(&page()));
        whenShown<TMuxSelection>([] {
            auto *choice = static_cast<TMuxSelection *>(QApplication::activeModalWidget());
            choice->Multiplexers->setCurrentIndex(choice->Multiplexers->findText("RX16"));
            choice->OKBtn->click();
        });
        page().BtnAddDevice->click();
        ASSERT_EQ(logger.Multiplexers.size(), 1u);
        TMultiplexer &device = *logger.Multiplexers.front();
        ASSERT_EQ(page().GetCurrentDevice(), &device);

        select("Multiplexed Thermistors");
        repetitions(4);
        whenShown<TGenericInputs>([this] { main->GenericInputs->BtnOK->click(); });
        ASSERT_NE(page().AddSelectedSensor(), nullptr) << messages.join('|').toStdString();
        EXPECT_TRUE(device.Connected);
        ASSERT_EQ(device.Sensors.size(), 4u);

        // The wiring pages show the device on a tab of its own, its four pairs taken.
        main->ShowPage(TMain::TextPage);
        main->FormWiring->tcWiring->setCurrentIndex(1);
        EXPECT_EQ(main->FormWiring->CurrentDevice(), &device);
        const auto view = TWiring::CreateForScreen<TWiringText>(
            &device, nullptr, QStringLiteral("DejaVu Sans"), QStringLiteral("Field.KZW"));
        view->Draw();
        int probeWires = 0;
        for (const TWiringItem &item : view->Pages().first())
            probeWires += item.kind == TWiringItem::Text && item.text.startsWith("MuxTherm (");
        EXPECT_EQ(probeWires, 8) << "a signal and a ground wire for each probe";

        const QString program = finish();
        // Each probe measured on its own pair, and the group's default output stores all four.
        EXPECT_EQ(program.count(c.measurement), 4) << program.toStdString();
        EXPECT_TRUE(program.contains(c.stored)) << program.toStdString();
    }
}

// A new program made while the sensors page shows the last one, whether or not the new model
// takes devices: the tree stands below the tab of the new program's datalogger, as on a page
// shown afresh.
TEST_F(AddingInTheWindow, TheTreeStandsBelowTheDeviceTabsAfterANewProgram)
{
    copyShipped({"QL95X.DLF", "QL7423.CRD"});
    main->show();
    const std::pair<const char *, std::function<void()>> programs[] = {
        {"QL7X", [this] { newProgram("QL7X"); }},
        {"QL95X Modular",
            [this] {
                ASSERT_TRUE(newModularProgram(QStringLiteral("Modular.KZW")));
                main->ShowSensorsPage();
            }},
        {"QL1 Series", [this] { newProgram("QL1 Series"); }},
    };
    for (const auto &[model, make] : programs) {
        SCOPED_TRACE(model);
        make();
        ASSERT_EQ(page().OutLineNoteBook->count(), 1);
        EXPECT_EQ(
            page().OutLineNoteBook->tabText(0), main->Session().CurrentDatalogger->DisplayName);
        EXPECT_GT(page().OutLineNoteBook->height(), 0);
        EXPECT_GT(page().AvailableSensors->y(), page().OutLineNoteBook->geometry().bottom());
    }
}
