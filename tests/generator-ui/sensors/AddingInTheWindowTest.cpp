// Sensors and devices added through the main window as a user adds them, from the shipped
// definition files: the tree, the repetitions, the sensor editor and the device choice, then
// Finish, which saves, generates and (on the QL1 Series) runs the precompiler.
#include "controls/LabelTextBox.h"
#include "generator-ui/editor/GenericInputs.h"
#include "generator-ui/editor/MathScreen.h"
#include "generator-ui/results/DLDForm.h"
#include "generator-ui/sensors/GetReps.h"
#include "generator-ui/sensors/MuxSelection.h"
#include "generator-ui/sensors/SensorsScreen.h"
#include "generator-ui/shell/InitGrids.h"
#include "generator-ui/shell/StepPanel.h"
#include "generator-ui/wiring/FormWiring.h"
#include "generator-ui/wiring/WiringText.h"
#include "model/Kzmisc.h"
#include "model/devices/KzInLocCollection.h"
#include "model/devices/Multiplexer.h"
#include "model/measurements/ArrayAttribute.h"
#include "model/measurements/Output.h"
#include "model/measurements/Sensor.h"
#include "model/program/Program.h"
#include "tests/generator-ui/MainFixture.h"
#include "tests/generator-ui/editor/EditorSession.h"
#include "tests/model/import/OldProgramWriter.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>

#include <array>

class AddingInTheWindow : public MainFixture
{
protected:
    void SetUp() override
    {
        // What the build ships, not the tests' fixtures of the same names.
        for (const QString file : {"QL7X.DLF", "QL5TD.DLF", "QL1.DLF", "QL95X.DLF", "QLW1.DLF",
                 "QL7423.CRD", "default.plt", "table.plt", "AVG.OUT", "SMP.OUT", "MAX.OUT",
                 "MIN.OUT", "THERMPRB.KZS", "SOILVWC.KZS", "RX16.MUX", "RX16THRM.KZS",
                 "usrentrd.kzs", "ql1comp1"}) {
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
        // The modular datalogger measures on its cards: an analog card takes the probes.
        if (model == "QL95X Modular") {
            ASSERT_TRUE(newModularProgram(QStringLiteral("Field.KZW"), "QL7423 8 Channel Analog"));
        } else {
            chooseModel(model);
            ASSERT_TRUE(main->NewProgram(QStringLiteral("Field.KZW")));
        }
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

    // Three soil water content probes, added as one group; its first sensor.
    TSensor *addThreeProbes()
    {
        select("Soil Water Content");
        repetitions(3);
        whenShown<TGenericInputs>([this] { main->GenericInputs->BtnOK->click(); });
        TSensor *first = page().AddSelectedSensor();
        EXPECT_NE(first, nullptr) << messages.join('|').toStdString();
        return first;
    }

    // The group's repetition of that number, from 2.
    static const TSensor *repetitionOf(const TSensor &first, int number)
    {
        for (const auto &sensor : first.Device->Sensors) {
            if (sensor->ParentSensorID == first.SensorID && --number == 1)
                return sensor.get();
        }
        return nullptr;
    }
    static const TSensor *secondOf(const TSensor &first) { return repetitionOf(first, 2); }

    // The labels of the group's default output, which stores every sensor of the group.
    static std::string groupLabels(const TSensor &first)
    {
        return first.Outputs.size() == 1
            ? first.Outputs.front()->OutputLabels.join(',').toStdString()
            : "<not one output>";
    }

    // The grid's row of the sensor; -1 when it has none.
    int rowOf(const TSensor *sensor)
    {
        QTableWidget &grid = *page().SourceGrid;
        int row = grid.rowCount() - 1;
        while (row >= 0 && kzInitGrids::ObjectAs<TSensor>(&grid, row, 0) != sensor)
            --row;
        return row;
    }

    // The measurement of the sensor's row takes the name, typed into the grid's name box.
    void renameInGrid(const TSensor *sensor, const QString &name)
    {
        renameRow(rowOf(sensor), name);
    }

    // The measurement of the row takes the name, typed into the grid's name box.
    void renameRow(int row, const QString &name)
    {
        QTableWidget &grid = *page().SourceGrid;
        ASSERT_GE(row, 0) << name.toStdString();
        QApplication::setActiveWindow(main.get());
        grid.setFocus();
        grid.setCurrentCell(row, 0);
        ASSERT_TRUE(page().EditMeasurement->isVisible()) << name.toStdString();
        page().EditMeasurement->setFocus();
        page().EditMeasurement->setText(name);
        QTest::keyClick(page().EditMeasurement, Qt::Key_Return);
    }

    // The sensor editor, opened from the probe's row, takes the name typed for the probes' result
    // (none: OK without a change); a refused name is given up with Cancel.
    void renameInEditor(const TSensor *probe, const char *typed)
    {
        whenShown<TGenericInputs>([this, typed] {
            if (typed)
                typeInRow(editorRows(), "Volumetric water content", typed);
            main->GenericInputs->BtnOK->click();
            if (main->GenericInputs->isVisible())
                main->GenericInputs->BtnCancel->click();
        });
        QApplication::setActiveWindow(main.get());
        page().SourceGrid->setFocus();
        page().SourceGrid->setCurrentCell(rowOf(probe), 0);
        ASSERT_TRUE(page().BtnEdit->isEnabled());
        page().BtnEdit->click();
    }

    // A user calculation of the lines ("\n" between them) on the datalogger, as the expressions
    // screen leaves it; its first line.
    TAttribute *addCalculation(const QString &lines)
    {
        TDatalogger &logger = *main->Session().CurrentDatalogger;
        auto entry = std::make_unique<TSensor>("usrentrd.kzs", ++logger.NextSensorID);
        entry->Device = &logger;
        entry->CanEdit = true;
        entry->SetExpressionLines(lines.split('\n'));
        TAttribute *first = entry->Attributes.GetItem(0);
        logger.Sensors.push_back(std::move(entry));
        page().ResetPage();
        return first;
    }

    static QString taken(const QString &name)
    {
        return "The measurement name '" + name + "' has been used more than once";
    }

    // The refusal of a calculation line that writes into the measurement (its array's aliases
    // after it) without reading it.
    static QString writesOver(
        const QString &measurement, const QString &aliases, const QString &line)
    {
        return "The calculation writes its result into '" + measurement + "'" + aliases
            + ", which it does not read: give the result its own name in '" + line + "'";
    }

    // The grid's first row of a calculation's result, of that result when one is given; -1 when
    // it shows none.
    int calculationRow(const QString &result = {})
    {
        QTableWidget &grid = *page().SourceGrid;
        for (int row = 0; row < grid.rowCount(); ++row) {
            if (dynamic_cast<TExpressionAttribute *>(
                    kzInitGrids::ObjectAs<TAttribute>(&grid, row, 1))
                && (result.isEmpty() || grid.item(row, 1)->text() == result))
                return row;
        }
        return -1;
    }

    // A new program for the model with a thermistor probe named T, added through the page; none
    // when it was not added.
    const TSensor *newProgramWithProbeT(const char *model)
    {
        newProgram(model);
        select("Thermistor Probe");
        repetitions(1);
        nameInEditor("Temperature", "T", "Deg C");
        const TSensor *probe = page().AddSelectedSensor();
        EXPECT_NE(probe, nullptr) << messages.join('|').toStdString();
        return probe;
    }

    // The calculations' results as the sensors page's rows, the outputs page's rows and the
    // Expressions window's measurements show them: "|" between names, "; " between places. The
    // sensors page shows after.
    std::string resultsShown(TSensor &entry)
    {
        const auto calculationRows = [](QTableWidget *grid) {
            QStringList shown;
            for (int row = 0; row < grid->rowCount(); ++row) {
                if (dynamic_cast<TExpressionAttribute *>(
                        kzInitGrids::ObjectAs<TAttribute>(grid, row, 1)))
                    shown << grid->item(row, 1)->text();
            }
            return shown.join('|');
        };
        QStringList places {calculationRows(page().SourceGrid)};
        main->GoToPage(TMain::OutputsPage);
        places << calculationRows(main->OutputScreen->SourceGrid);
        whenShown<TMathScreen>([&] {
            places << main->MathScreen->InLocList->toPlainText().split('\n').join('|');
            main->MathScreen->CancelBtn->click();
        });
        main->MathScreen->Execute(entry);
        main->ShowSensorsPage();
        return places.join("; ").toStdString();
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

    // A group of three probes: its first sensor and its repetitions.
    using TProbes = std::array<const TSensor *, 3>;
    // A new program for the model with three probes added as one group; null where the group
    // has fewer.
    TProbes newProgramWithThreeProbes(const char *model)
    {
        newProgram(model);
        return addProbeGroup();
    }
    // Three probes added to the open program as one group; null where the group has fewer.
    TProbes addProbeGroup()
    {
        const TSensor *first = addThreeProbes();
        if (!first)
            return {};
        return {first, secondOf(*first), repetitionOf(*first, 3)};
    }
    // The group added to the program and named Soil10, Soil30 and Soil60 in the grid.
    TProbes addNamedProbes()
    {
        const TProbes probes = addProbeGroup();
        for (int probe = 0; probes[2] && probe < 3; ++probe)
            renameInGrid(probes[probe], QStringList({"Soil10", "Soil30", "Soil60"})[probe]);
        return probes;
    }

    // Where a probe's name is edited: in the grid's name box or in the sensor editor.
    enum Where { Grid, Editor };
    struct Step
    {
        Where where;
        int probe;
        // None: the editor's OK without a change.
        const char *typed;
        bool refused;
    };

    // The step's probe, from 1, takes the name typed where the step says; a refusal is said.
    void rename(const TProbes &probes, const Step &step)
    {
        SCOPED_TRACE(step.typed ? step.typed : "unchanged");
        messages.clear();
        if (step.where == Grid)
            renameInGrid(probes[step.probe - 1], step.typed);
        else
            renameInEditor(probes[step.probe - 1], step.typed);
        EXPECT_EQ(messages, step.refused ? QStringList(taken(step.typed)) : QStringList());
    }

    // Where a model's program names each probe of a calculation's average, with %1, %2 and %3
    // standing for the probes: the Tarbasic program by name (the calculation and the aliases of
    // the probes' array), the array-based one by input location (the additions of the average).
    struct TAveraging
    {
        const char *model;
        bool byName;
        QStringList averaged;
    };
    static const std::vector<TAveraging> &averagings()
    {
        static const std::vector<TAveraging> models {
            {"QL5TD/QL5ZV", false, {"\r\n33,%2,%1,", "\r\n33,%3,"}},
            {"QL7X", false, {":P33\r\n1:%2\r\n2:%1\r\n", ":P33\r\n1:%3\r\n"}},
            {"QL1 Series", true,
                {"\t\tSoilAvg = (%1 + %2 + %3) / 3\r\n", "(1)=%1\r\n", "(2)=%2\r\n", "(3)=%3\r\n"}},
            {"QL95X Modular", true,
                {"\t\tSoilAvg = (%1 + %2 + %3) / 3\r\n", "(1)=%1\r\n", "(2)=%2\r\n", "(3)=%3\r\n"}},
        };
        return models;
    }

    // The grid shows the three probes under the names and the calculation averages them under
    // those names; the names pass the check, and the program generated averages each probe once.
    void expectAveraged(const TAveraging &model, const TProbes &probes, const QStringList &names,
        const TAttribute &line)
    {
        QStringList shown;
        for (const TSensor *probe : probes)
            shown << page().SourceGrid->item(rowOf(probe), 1)->text();
        EXPECT_EQ(shown.join(' ').toStdString(), names.join(' ').toStdString());
        EXPECT_EQ(line.GetValue().toStdString(),
            QString("SoilAvg = (%1 + %2 + %3) / 3")
                .arg(names[0], names[1], names[2])
                .toStdString());
        EXPECT_TRUE(page().CheckNames()) << messages.join('|').toStdString();
        const QString program = finish();
        QStringList probed;
        for (const TSensor *probe : probes) {
            const auto *result
                = dynamic_cast<const TEditableAttribute *>(probe->Attributes.FindByHandle("VWC"));
            probed << (model.byName || !result ? names[probed.size()]
                                               : QString::number(result->InLocAddr));
        }
        for (const QString &part : model.averaged) {
            QString expected = part;
            for (int probe = 0; probe < 3; ++probe)
                expected.replace("%" + QString::number(probe + 1), probed[probe]);
            EXPECT_TRUE(program.contains(expected)) << expected.toStdString() << " in\n"
                                                    << program.toStdString();
        }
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

// A group's default outputs, on its first sensor, store every probe of the group: the second probe
// renamed in the grid is stored under its new name (on a Tarbasic datalogger its alias names it),
// and the names stored do not depend on which probe is renamed first.
TEST_F(AddingInTheWindow, ARenamedRepetitionIsStoredUnderItsNewName)
{
    const struct
    {
        const char *model;
        const char *labelsAfterSecond;
        QStringList generated;
    } cases[] = {
        {"QL7X", "SoilVWC_1_AVG,Soil30_AVG,SoilVWC_3_AVG", {}},
        {"QL5TD/QL5ZV", "SoilVWC_1_AVG,Soil30_AVG,SoilVWC_3_AVG",
            {";:Soil10:Soil30:SoilVWC_3\r\n", ";{Table1,Soil10_AVG,Soil30_AVG,SoilVWC_3_AVG}\r\n"}},
        {"QL1 Series", "SoilVWC_AVG",
            {"Alias SoilVWC(1)=Soil10\r\nAlias SoilVWC(2)=Soil30\r\n", "Units Soil30=m3/m3\r\n",
                "Average(3,SoilVWC,FP2,0)"}},
    };
    main->show();
    for (const auto &c : cases) {
        std::string labels[2];
        QString programs[2];
        for (const bool secondFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.model) + (secondFirst ? ", second first" : ", first first"));
            newProgram(c.model);
            TSensor *first = addThreeProbes();
            ASSERT_NE(first, nullptr);
            const TSensor *second = secondOf(*first);
            ASSERT_NE(second, nullptr);
            if (secondFirst) {
                renameInGrid(second, "Soil30");
                EXPECT_EQ(groupLabels(*first), c.labelsAfterSecond);
            }
            renameInGrid(first, "Soil10");
            if (!secondFirst)
                renameInGrid(second, "Soil30");
            labels[secondFirst] = groupLabels(*first);
            programs[secondFirst] = finish();
            for (const QString &part : c.generated)
                EXPECT_TRUE(programs[secondFirst].contains(part))
                    << part.toStdString() << " in\n"
                    << programs[secondFirst].toStdString();
        }
        SCOPED_TRACE(c.model);
        EXPECT_EQ(labels[true], labels[false]);
        EXPECT_EQ(programs[true].toStdString(), programs[false].toStdString());
    }
}

// A new name given to a group's first probe in the sensor editor names its repetitions too, and
// the group's default output stores them under their new names.
TEST_F(AddingInTheWindow, AGroupRenamedInTheEditorIsStoredUnderItsNewNames)
{
    main->show();
    newProgram("QL5TD/QL5ZV");
    TSensor *first = addThreeProbes();
    ASSERT_NE(first, nullptr);
    whenShown<TGenericInputs>([this] {
        typeInRow(editorRows(), "Volumetric water content", "Deep");
        main->GenericInputs->BtnOK->click();
    });
    QApplication::setActiveWindow(main.get());
    page().SourceGrid->setFocus();
    page().SourceGrid->setCurrentCell(1, 0);
    page().BtnEdit->click();
    EXPECT_EQ(groupLabels(*first), "Deep_AVG,Deep_2_AVG,Deep_3_AVG");
    const QString program = finish();
    EXPECT_TRUE(program.contains(";{Table1,Deep_AVG,Deep_2_AVG,Deep_3_AVG}\r\n"))
        << program.toStdString();
}

// A calculation names, after any renames in the grid, the probes it named: a name that another
// measurement holds, in whatever letters' case, is refused at once and the old name stays, for
// two of one name could no longer be told apart when references are renamed.
TEST_F(AddingInTheWindow, ARenameNeverRewiresACalculation)
{
    const QString calculation = "SoilAvg = (Soil10 + Soil30 + Soil60) / 3";
    const struct
    {
        const char *typed;
        bool refused;
        const char *name;
        const char *calculation;
    } renames[] = {
        // A slip: the first probe's name.
        {"Soil10", true, "Soil30", nullptr},
        {"SOIL60", true, "Soil30", nullptr},
        {"SoilAvg", true, "Soil30", nullptr},
        // Its own name in other letters changes nothing and is no fault.
        {"soil30", false, "Soil30", nullptr},
        {"Soil20", false, "Soil20", "SoilAvg = (Soil10 + Soil20 + Soil60) / 3"},
        {"Soil30", false, "Soil30", nullptr},
    };
    // The Tarbasic program names what the calculation names; the array-based one numbers it.
    const std::pair<const char *, bool> models[] = {{"QL1 Series", true}, {"QL7X", false}};
    main->show();
    for (const auto &[model, named] : models) {
        SCOPED_TRACE(model);
        newProgram(model);
        const auto [first, second, third] = addNamedProbes();
        ASSERT_NE(third, nullptr);
        const TAttribute *line = addCalculation(calculation);

        QTableWidget &grid = *page().SourceGrid;
        for (const auto &rename : renames) {
            SCOPED_TRACE(rename.typed);
            messages.clear();
            renameInGrid(second, rename.typed);
            EXPECT_EQ(messages, rename.refused ? QStringList(taken(rename.typed)) : QStringList());
            EXPECT_EQ(grid.item(rowOf(second), 1)->text(), rename.name);
            // A refused name keeps the row, the name kept in the box; Enter goes on otherwise.
            EXPECT_EQ(grid.currentRow(), rowOf(rename.refused ? second : third));
            if (rename.refused) {
                EXPECT_EQ(page().EditMeasurement->text(), rename.name);
            }
            EXPECT_EQ(line->GetValue(), rename.calculation ? rename.calculation : calculation);
        }
        EXPECT_TRUE(page().CheckNames()) << messages.join('|').toStdString();
        const QString program = finish();
        EXPECT_EQ(program.contains("\t\t" + calculation + "\r\n"), named) << program.toStdString();
    }
}

// Three probes named Soil10, Soil30 and Soil60 in the grid and averaged by a calculation: after
// any edits of their names, in the grid and in the sensor editor, no two measurements share a
// name and the calculation averages the three probes. The editor renames a repetition the user
// named only while it holds the name the group gave it; on a Tarbasic datalogger it renames the
// probes' array, whose aliases name them.
TEST_F(AddingInTheWindow, NoEditOfNamesMakesACalculationAverageTheWrongProbes)
{
    const struct
    {
        const char *what;
        std::vector<Step> steps;
        QStringList arrayBased;
        QStringList tarbasic;
    } sequences[] = {
        {"OK without a change, from the first probe's row and a repetition's",
            {{Editor, 1, nullptr, false}, {Editor, 3, nullptr, false}},
            {"Soil10", "Soil30", "Soil60"}, {"Soil10", "Soil30", "Soil60"}},
        {"the first probe renamed in the editor", {{Editor, 1, "Moist", false}},
            {"Moist", "Soil30", "Soil60"}, {"Soil10", "Soil30", "Soil60"}},
        {"a name another probe holds, typed in the editor",
            {{Editor, 2, "Soil30", true}, {Editor, 1, "soil60", true}},
            {"Soil10", "Soil30", "Soil60"}, {"Soil10", "Soil30", "Soil60"}},
        {"the calculation's result typed in the editor", {{Editor, 1, "SoilAvg", true}},
            {"Soil10", "Soil30", "Soil60"}, {"Soil10", "Soil30", "Soil60"}},
        {"a name another probe holds, typed in the grid, then a free one",
            {{Grid, 2, "Soil10", true}, {Grid, 2, "Deep", false}}, {"Soil10", "Deep", "Soil60"},
            {"Soil10", "Deep", "Soil60"}},
        {"renames back and forth",
            {{Grid, 2, "Mid", false}, {Editor, 1, "Top", false}, {Grid, 2, "Soil30", false},
                {Editor, 1, "Moist", false}, {Grid, 1, "Soil10", false}, {Grid, 3, "Top", false},
                {Grid, 3, "Soil60", false}},
            {"Soil10", "Soil30", "Soil60"}, {"Soil10", "Soil30", "Soil60"}},
        {"a repetition that holds the name the group gives it follows",
            {{Grid, 2, "Soil10_2", false}, {Editor, 1, "Moist", false}},
            {"Moist", "Moist_2", "Soil60"}, {"Soil10", "Soil10_2", "Soil60"}},
    };
    main->show();
    for (const TAveraging &model : averagings()) {
        for (const auto &sequence : sequences) {
            SCOPED_TRACE(std::string(model.model) + ": " + sequence.what);
            newProgram(model.model);
            const TProbes probes = addNamedProbes();
            ASSERT_NE(probes[2], nullptr);
            const TAttribute *line = addCalculation("SoilAvg = (Soil10 + Soil30 + Soil60) / 3");

            for (const Step &step : sequence.steps)
                rename(probes, step);

            expectAveraged(
                model, probes, model.byName ? sequence.tarbasic : sequence.arrayBased, *line);
        }
    }
}

// After the group's first probe was renamed in the grid, a new name the sensor editor gives it
// moves each repetition the user never named to that name with its number, where no other
// measurement holds it, and the calculation that averages the three probes follows them. On a
// Tarbasic datalogger the probes are the elements of one array, which the editor renames whole.
TEST_F(AddingInTheWindow, RepetitionsTheUserNeverNamedFollowTheirGroupsNewName)
{
    // %2 and %3 stand for the names the group gave its repetitions.
    const struct
    {
        const char *what;
        std::vector<Step> steps;
        QStringList names;
    } sequences[] = {
        {"the first probe renamed in the editor", {{Editor, 1, "Deep", false}},
            {"Deep", "Deep_2", "Deep_3"}},
        {"OK without a change, from the first probe's row and a repetition's",
            {{Editor, 1, nullptr, false}, {Editor, 2, nullptr, false}}, {"Top", "%2", "%3"}},
        {"a repetition named in the grid keeps its name",
            {{Grid, 3, "Low", false}, {Editor, 1, "Deep", false}}, {"Deep", "Deep_2", "Low"}},
        {"a name another measurement holds is not taken",
            {{Grid, 2, "Deep_3", false}, {Editor, 1, "Deep", false}}, {"Deep", "Deep_3", "%3"}},
        {"renamed again, from a repetition's row",
            {{Editor, 1, "Deep", false}, {Editor, 3, "Wet", false}}, {"Wet", "Wet_2", "Wet_3"}},
    };
    main->show();
    for (const TAveraging &model : averagings()) {
        if (model.byName)
            continue;
        for (const auto &sequence : sequences) {
            SCOPED_TRACE(std::string(model.model) + ": " + sequence.what);
            const TProbes probes = newProgramWithThreeProbes(model.model);
            ASSERT_NE(probes[2], nullptr);
            QStringList given;
            for (const TSensor *probe : probes)
                given << page().SourceGrid->item(rowOf(probe), 1)->text();
            renameInGrid(probes[0], "Top");
            const TAttribute *line
                = addCalculation(QString("SoilAvg = (Top + %1 + %2) / 3").arg(given[1], given[2]));

            for (const Step &step : sequence.steps)
                rename(probes, step);

            QStringList names = sequence.names;
            names.replaceInStrings("%2", given[1]).replaceInStrings("%3", given[2]);
            expectAveraged(model, probes, names, *line);
        }
    }
}

// A calculation writes its result into no probe it does not read: a probe's name that a
// calculation's result holds is refused in the sensor editor, and at Finish, at the calculation's
// row, when a program file brought it.
TEST_F(AddingInTheWindow, ACalculationNeverWritesIntoAProbe)
{
    main->show();
    for (const char *model : {"QL1 Series", "QL7X"}) {
        SCOPED_TRACE(model);
        newProgram(model);
        select("Soil Water Content");
        repetitions(1);
        whenShown<TGenericInputs>([this] { main->GenericInputs->BtnOK->click(); });
        TSensor *probe = page().AddSelectedSensor();
        ASSERT_NE(probe, nullptr) << messages.join('|').toStdString();
        auto *result = dynamic_cast<TEditableAttribute *>(probe->Attributes.FindByHandle("VWC"));
        ASSERT_NE(result, nullptr);
        const QString name = result->GetValue();
        addCalculation("SoilAvg = " + name + " * 100");

        for (const char *typed : {"SoilAvg", "SOILAVG"}) {
            messages.clear();
            renameInEditor(probe, typed);
            EXPECT_EQ(messages, QStringList(taken(typed)));
            EXPECT_EQ(result->GetValue(), name);
        }

        // As a program file may hold it.
        result->SetValue("SoilAvg");
        if (result->InLocAddr != 0)
            main->Session().InLocs->Rename(result->InLocAddr, "SoilAvg");
        page().ResetPage();
        messages.clear();
        main->FinishStep();
        EXPECT_EQ(messages, QStringList(writesOver("SoilAvg", "", "SoilAvg = " + name + " * 100")));
        EXPECT_EQ(main->CurrentPage(), TMain::SensorsPage);
        EXPECT_EQ(page().SourceGrid->currentRow(), calculationRow());
    }
}

// A calculation may write its result into a measurement only to convert it in place: its formula
// reads the measurement by the name it writes. One that writes into a probe, an alias or the
// array behind aliases without reading it would store what it computes in place of what was
// measured: Finish and Save refuse it on any page, the sensors page showing the calculation's row,
// and Check Expressions says the same. Close saves the one and keeps the other open.
TEST_F(AddingInTheWindow, ACalculationWritesIntoAMeasurementOnlyInPlace)
{
    const QString arrayAliases = " (Soil10, Soil30, Soil60)";
    const QString longSum
        = "SoilVWC = (" + QString("Soil10 + Soil30 + Soil60 + ").repeated(6) + "Soil10) / 19";
    const struct
    {
        const char *model;
        // The calculation's lines, "\n" between them.
        QString line;
        // The measurement refused and its array's aliases; none: the line passes, and the program
        // holds the part.
        const char *refused;
        QString aliases;
        QString generated;
        // The calculation as the refusal names it, when not the line.
        QString shown = {};
    } cases[] = {
        // T at input location 1, the accumulator at 5, the scratch location at 6.
        {"QL7X", "T = T * 1.8 + 32", nullptr, {},
            ":P36\r\n1:5\r\n2:6\r\n3:6\r\n\r\n6:P30\r\n1:32\r\n2:0\r\n3:5\r\n\r\n7:P33\r\n1:5\r\n2:"
            "6\r\n3:1\r\n"},
        {"QL7X", "T = Soil10 * 100", "T", {}, {}},
        {"QL5TD/QL5ZV", "Soil30 = soil30 * 100", nullptr, {},
            "\n31,3,6\r\n30,100,0,5\r\n36,5,6,3\r\n"},
        {"QL5TD/QL5ZV", "Soil30 = Soil10 * 100", "Soil30", {}, {}},
        {"QL1 Series", "Soil60 = Soil60 * 100", nullptr, {}, "\t\tSoil60 = Soil60 * 100\r\n"},
        {"QL1 Series", "T = T * 1.8 + 32", nullptr, {}, "\t\tT = T * 1.8 + 32\r\n"},
        {"QL1 Series", "SoilVWC = (Soil10 + Soil30 + Soil60) / 3", "SoilVWC", arrayAliases, {}},
        {"QL95X Modular", "Soil30 = Soil30 * 100", nullptr, {}, "\t\tSoil30 = Soil30 * 100\r\n"},
        {"QL95X Modular", "SoilVWC = (Soil10 + Soil30 + Soil60) / 3", "SoilVWC", arrayAliases, {}},
        {"QL95X Modular", "Soil10 = Soil30 * 100", "Soil10", {}, {}},
        // Read through a result the calculations computed from it before.
        // TF at input location 6, copied into T at 1.
        {"QL7X", "TF = T * 1.8 + 32\nT = TF", nullptr, {},
            "7:P33\r\n1:5\r\n2:7\r\n3:6\r\n\r\n8:P31\r\n1:6\r\n2:1\r\n"},
        {"QL7X", "TF = T * 1.8 + 32\nTF = 0\nT = TF", "T", {}, {}, "T = TF"},
        {"QL1 Series", "TF = T * 1.8 + 32\nT = TF", nullptr, {},
            "\t\tTF = T * 1.8 + 32\r\n\t\t'User Entered Calculation\r\n\t\tT = TF\r\n"},
        // One calculation on two lines.
        {"QL7X", "T = T * 1.8 _\n+ 32", nullptr, {},
            ":P36\r\n1:5\r\n2:6\r\n3:6\r\n\r\n6:P30\r\n1:32\r\n2:0\r\n3:5\r\n\r\n7:P33\r\n1:5\r\n2:"
            "6\r\n3:1\r\n"},
        // A remark reads nothing.
        {"QL1 Series", "Soil10 = T * 2 ' Soil10", "Soil10", {}, {}},
        // An element of the array behind aliases is the measurement its alias names.
        {"QL1 Series", "SoilVWC(2) = Soil10 * 2", "SoilVWC(2)", " (Soil30)", {}},
        {"QL95X Modular", "Soil10 = SoilVWC(1) * 100", nullptr, {},
            "\t\tSoil10 = SoilVWC(1) * 100\r\n"},
        // A long line is cut between two names.
        {"QL1 Series", longSum, "SoilVWC", arrayAliases, {},
            "SoilVWC = (" + QString("Soil10 + Soil30 + Soil60 + ").repeated(4) + "\u2026"},
    };
    main->show();
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.model) + ": " + c.line.toStdString());
        newProgram(c.model);
        // The modular datalogger's analog card excites no thermistor.
        if (QString(c.model) != "QL95X Modular") {
            select("Thermistor Probe");
            repetitions(1);
            nameInEditor("Temperature", "T", "Deg C");
            ASSERT_NE(page().AddSelectedSensor(), nullptr) << messages.join('|').toStdString();
        }
        ASSERT_NE(addNamedProbes()[2], nullptr);
        addCalculation(c.line);
        TSensor &entry = *main->Session().CurrentDatalogger->Sensors.back();
        TProgram &program = *main->Session().CurrentProgram;
        const QStringList refusal = c.refused
            ? QStringList(writesOver(c.refused, c.aliases, c.shown.isEmpty() ? c.line : c.shown))
            : QStringList();

        messages.clear();
        whenShown<TMathScreen>([this] {
            main->MathScreen->Check->click();
            main->MathScreen->CancelBtn->click();
        });
        main->MathScreen->Execute(entry);
        EXPECT_EQ(messages, c.refused ? refusal : QStringList("No errors detected"));

        const struct
        {
            const char *what;
            int page;
            QAction *save; // none: Finish
        } commands[] = {
            {"Finish on the sensors page", TMain::SensorsPage, nullptr},
            {"Finish on the home page", TMain::HomePage, nullptr},
            {"Save on the sensors page", TMain::SensorsPage, main->ItmSave},
            {"Save on the home page", TMain::HomePage, main->ItmSave},
            {"Save on the wiring text page", TMain::TextPage, main->ItmSave},
        };
        for (const auto &command : commands) {
            SCOPED_TRACE(command.what);
            if (command.page == TMain::SensorsPage) {
                main->ShowSensorsPage();
            } else if (command.page == TMain::TextPage) {
                // The wiring pages are no steps: the user reaches them by their labels.
                main->GoToPage(TMain::HomePage);
                main->PnlLeft->OnStepClicked(command.page);
                ASSERT_EQ(main->CurrentPage(), command.page);
            } else {
                main->GoToPage(command.page);
            }
            program.Modified = true;
            QFile::remove(main->DLDForm->GeneratedProgram());
            messages.clear();
            if (command.save)
                command.save->trigger();
            else
                main->FinishStep();
            EXPECT_EQ(messages, refusal);
            if (c.refused) {
                EXPECT_TRUE(program.Modified);
                EXPECT_EQ(main->CurrentPage(), command.page);
                if (command.page == TMain::SensorsPage) {
                    EXPECT_EQ(page().SourceGrid->currentRow(), calculationRow(c.refused));
                }
                EXPECT_FALSE(QFileInfo::exists(main->DLDForm->GeneratedProgram()));
                continue;
            }
            EXPECT_FALSE(program.Modified);
            EXPECT_EQ(main->CurrentPage(), TMain::ResultsPage);
            QFile generated(main->DLDForm->GeneratedProgram());
            ASSERT_TRUE(generated.open(QIODevice::ReadOnly));
            const QString text = QString::fromLatin1(generated.readAll());
            EXPECT_TRUE(text.contains(c.generated)) << text.toStdString();
        }

        // Close asks to save the changes; the refused line keeps the program open.
        program.Modified = true;
        main->ShowSensorsPage();
        answerMessages({QMessageBox::Yes});
        main->ItmClose->trigger();
        EXPECT_EQ(main->Session().IsProgramOpen(), bool(c.refused));
        if (c.refused) {
            EXPECT_EQ(messages, refusal);
            main->GoToPage(TMain::HomePage);
            answerMessages({QMessageBox::Yes});
            main->ItmClose->trigger();
            EXPECT_TRUE(main->Session().IsProgramOpen());
            ASSERT_EQ(messages.size(), 2);
            EXPECT_EQ(messages[1], refusal[0]);
        } else {
            EXPECT_EQ(messages.size(), 1);
        }
        answerMessages({});
    }
}

// A probe renamed in the grid takes the calculations that convert it in place along, and the
// calculation's row shows at once the result the program now holds.
TEST_F(AddingInTheWindow, TheCalculationsRowFollowsARenamedProbe)
{
    const std::pair<const char *, const char *> models[]
        = {{"QL7X", nullptr}, {"QL1 Series", "\t\tTC = TC * 1.8 + 32\r\n"}};
    main->show();
    for (const auto &[model, generated] : models) {
        SCOPED_TRACE(model);
        newProgram(model);
        select("Thermistor Probe");
        repetitions(1);
        nameInEditor("Temperature", "T", "Deg C");
        const TSensor *probe = page().AddSelectedSensor();
        ASSERT_NE(probe, nullptr) << messages.join('|').toStdString();
        const TAttribute *line = addCalculation("T = T * 1.8 + 32");
        ASSERT_EQ(page().SourceGrid->item(calculationRow(), 1)->text(), "T");

        renameInGrid(probe, "TC");
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        EXPECT_EQ(line->GetValue(), "TC = TC * 1.8 + 32");
        EXPECT_EQ(page().SourceGrid->item(calculationRow(), 1)->text(), "TC");
        const QString program = finish();
        if (generated) {
            EXPECT_TRUE(program.contains(generated)) << program.toStdString();
        }
    }
}

// A calculation converting a probe in place shows the probe's name in its row: renamed there, the
// probe takes the name, as in its own row, and the calculation goes on converting it in place.
TEST_F(AddingInTheWindow, ARenameInTheRowOfAConversionInPlaceRenamesTheProbe)
{
    main->show();
    for (const char *model : {"QL1 Series", "QL7X"}) {
        SCOPED_TRACE(model);
        messages.clear();
        const TSensor *probe = newProgramWithProbeT(model);
        ASSERT_NE(probe, nullptr);
        const TAttribute *line = addCalculation("T = T * 1.8 + 32");

        renameRow(calculationRow("T"), "TF");
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        EXPECT_EQ(line->GetValue(), "TF = TF * 1.8 + 32");
        EXPECT_EQ(page().SourceGrid->item(rowOf(probe), 1)->text().toStdString(), "TF");
        EXPECT_EQ(page().SourceGrid->item(calculationRow(), 1)->text().toStdString(), "TF");
        EXPECT_EQ(main->Session().InLocs->NumberOf("T"), 0);
        EXPECT_NE(main->Session().InLocs->NumberOf("TF"), 0);
        main->Session().CurrentProgram->Modified = false;
    }
}

// A remark among the calculations (";" on every model, "'" on the Tarbasic ones) is no
// measurement: the sensors and outputs pages show no row of it, the Expressions window lists no
// measurement of it, a rename leaves it as the user wrote it, and the Tarbasic program keeps a
// "'" remark where the user wrote it.
TEST_F(AddingInTheWindow, ARemarkAmongTheCalculationsIsNoMeasurement)
{
    const struct
    {
        const char *model;
        const char *remark;
        // What the program holds of the calculation; none: Finish is not tried.
        const char *generated;
    } cases[] = {
        {"QL1 Series", "' convert T to deg F",
            "\t\t'User Entered Calculation\r\n\t\t' convert T to deg F\r\n"
            "\t\t'User Entered Calculation\r\n\t\tTC = TC * 1.8 + 32\r\n"},
        {"QL1 Series", "; convert T to deg F", "\t\tTC = TC * 1.8 + 32\r\n"},
        {"QL7X", "; convert T to deg F", nullptr},
    };
    main->show();
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.model) + ": " + c.remark);
        const TSensor *probe = newProgramWithProbeT(c.model);
        ASSERT_NE(probe, nullptr);
        addCalculation(QString(c.remark) + "\nT = T * 1.8 + 32");
        TSensor &entry = *main->Session().CurrentDatalogger->Sensors.back();
        EXPECT_EQ(resultsShown(entry), "T; T; T");

        renameInGrid(probe, "TC");
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        EXPECT_EQ(entry.ExpressionLines().join('\n').toStdString(),
            std::string(c.remark) + "\nTC = TC * 1.8 + 32");
        if (c.generated) {
            const QString program = finish();
            EXPECT_TRUE(program.contains(c.generated)) << program.toStdString();
        }
        main->Session().CurrentProgram->Modified = false;
    }
}

// The lines of a condition block on the QL1 Series are no measurements: the sensors and outputs
// pages and the Expressions window show the results of the assignments only, and the program
// declares those results and nothing of the block's lines.
TEST_F(AddingInTheWindow, AConditionBlockShowsOnlyItsResults)
{
    main->show();
    ASSERT_NE(newProgramWithProbeT("QL1 Series"), nullptr);
    const QString block = "If T > 5 And T < 30 Then\n"
                          "  Stage = 1\n"
                          "ElseIf Not T >= 30 Then\n"
                          "  Stage = 0 ' cold\n"
                          "Else\n"
                          "  Stage = 2\n"
                          "EndIf\n"
                          "If T > 40 Then Hot = 1";
    addCalculation(block);
    TSensor &entry = *main->Session().CurrentDatalogger->Sensors.back();
    EXPECT_EQ(resultsShown(entry), "Stage|Hot; Stage|Hot; T|Stage|Hot");

    const QString program = finish();
    EXPECT_TRUE(program.contains("Public Stage\r\nPublic Hot\r\n")) << program.toStdString();
    for (const QString word : {"If", "Else", "End", "Not"})
        EXPECT_FALSE(program.contains("Public " + word)) << word.toStdString();
    EXPECT_TRUE(program.contains("\t\tElseIf Not T >= 30 Then\r\n")) << program.toStdString();
}

// A calculation's row renamed in the grid renames that one result, wherever the program uses it
// as a name and nowhere else (neither another result of the line nor a remark or a text), and the
// old name's location goes: the program declares and keeps the new names only.
TEST_F(AddingInTheWindow, ARenameInTheGridChangesTheNameOfItsRowOnly)
{
    const QString condition = "T = 20\nIf T > 40 Then Hot = 1 Else Cold = 1";
    const QString remarks = "T = 20\nS = T * 3 ' it's 5\"\nX = S * 2 ' S \"Then\"";
    const QString plain = "T = 20\nS = T * 3\nX = S * 2";
    const struct
    {
        const char *model;
        QString lines;
        const char *result;
        const char *name;
        QString renamed;
    } cases[] = {
        {"QL1 Series", condition, "Cold", "Chilly",
            "T = 20\nIf T > 40 Then Hot = 1 Else Chilly = 1"},
        {"QL1 Series", condition, "Hot", "Warm", "T = 20\nIf T > 40 Then Warm = 1 Else Cold = 1"},
        {"QL1 Series", remarks, "S", "Sx",
            "T = 20\nSx = T * 3 ' it's 5\"\nX = Sx * 2 ' S \"Then\""},
        {"QL1 Series", remarks, "X", "Dbl",
            "T = 20\nS = T * 3 ' it's 5\"\nDbl = S * 2 ' S \"Then\""},
        {"QLW1 Wireless", condition, "Cold", "Chilly",
            "T = 20\nIf T > 40 Then Hot = 1 Else Chilly = 1"},
        {"QLW1 Wireless", remarks, "S", "Sx",
            "T = 20\nSx = T * 3 ' it's 5\"\nX = Sx * 2 ' S \"Then\""},
        {"QL7X", plain, "S", "Sx", "T = 20\nSx = T * 3\nX = Sx * 2"},
        {"QL5TD/QL5ZV", plain, "X", "Dbl", "T = 20\nS = T * 3\nDbl = S * 2"},
    };
    main->show();
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.model) + ": " + c.result + " to " + c.name);
        messages.clear();
        newProgram(c.model);
        addCalculation(c.lines);
        TSensor &entry = *main->Session().CurrentDatalogger->Sensors.back();
        // Generated once, each result has its location.
        finish();
        main->ShowSensorsPage();
        TKzInLocCollection &locations = *main->Session().InLocs;
        ASSERT_NE(locations.NumberOf(c.result), 0);

        renameRow(calculationRow(c.result), c.name);
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        EXPECT_EQ(entry.ExpressionLines().join('\n').toStdString(), c.renamed.toStdString());
        EXPECT_GE(calculationRow(c.name), 0);
        EXPECT_EQ(calculationRow(c.result), -1);
        EXPECT_EQ(locations.NumberOf(c.result), 0);
        const QString program = finish();
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        EXPECT_EQ(locations.NumberOf(c.result), 0);
        EXPECT_NE(locations.NumberOf(c.name), 0);
        if (main->Session().LoggerSupportsTarbasic()) {
            EXPECT_TRUE(program.contains(QString("Public %1\r\n").arg(c.name)))
                << program.toStdString();
            EXPECT_FALSE(program.contains(QString("Public %1\r\n").arg(c.result)))
                << program.toStdString();
        }
        main->ShowSensorsPage();
        main->Session().CurrentProgram->Modified = false;
    }
}

namespace {

// A model as an older program file stores it, with the probe the file measures on input 1: its
// result is either a variable or, on a Tarbasic datalogger, an array whose elements go by the
// aliases.
struct TOlderModel
{
    QByteArray model;
    QByteArray definition;
    bool tarbasic;
    bool tableDriven;
    QByteArray sensorFile;
    QList<QByteArray> results;
};

// An older program file of the model: the default output-table entry, the probe and the user
// calculation of the lines ("\n" between them).
QByteArray olderProgram(const TOlderModel &m, const QByteArray &lines)
{
    using W = TOldProgramWriter;
    W w;
    const QByteArray result = m.tarbasic ? "SoilVWC" : m.results[0];
    QList<QByteArray> aliasLines;
    for (qsizetype at = 0; m.tarbasic && at < m.results.size(); ++at)
        aliasLines << "Alias SoilVWC(" + QByteArray::number(at + 1) + ")=" + m.results[at]
                + ",m3/m3";
    w.Begin()
        .Text("CreatedByVersion", "Version 2.5")
        .Integer("DataIntervalCount", 1)
        .Integer("DataTableCount", 1)
        .Integer("AdvancedOutputsCount", 0)
        .Lines("InLocStringList",
            {"1," + result + "," + QByteArray::number(m.tarbasic ? m.results.size() : 1)})
        .Lines("TarbasicProgram.AliasList", aliasLines)
        .End();
    w.Begin().Integer("TimeToInt", 0).Integer("Interval", 60).Text("Units", "Min").End();
    w.Begin().Text("TableName", "Table1").Integer("TableSize", 100).End();
    w.Begin()
        .Text("Filename", m.definition)
        .Text("LoggerModel.Name", "{" + m.model + "}")
        .Text("Name", m.model)
        .Integer("NextSensorID", 10)
        .Real("ScanRate", 10)
        .Integer("SensorCount", 3)
        .Integer("ConnectorCount", 0)
        .Integer("ChannelCount", 0)
        .Integer("FlagCount", 0)
        .Integer("MuxCount", 0)
        .Boolean("SupportsTarbasic", m.tarbasic)
        .Boolean("TableDriven", m.tableDriven)
        .Text("TarbasicPreComp", m.tarbasic ? "QL1COMP1.EXE" : "")
        .End();
    const int resultCount = m.tarbasic ? int(m.results.size()) : 1;
    const std::pair<QByteArray, int> sensors[] = {{"default.plt", 0},
        {m.sensorFile, 4 + resultCount}, {"usrentrd.kzs", int(lines.count('\n')) + 1}};
    for (int id = 1; const auto &[file, attributes] : sensors)
        w.Begin()
            .Text("FileName", file)
            .Integer("SensorID", id++)
            .Integer("SensorAttributeCount", attributes)
            .End();
    for (const QByteArray handle : {"Signal", "Excite"})
        w.Begin().Integer("TypeTag", 1).Text("Handle", handle).Text("Value", "1").End();
    for (int at = 0; at < resultCount; ++at) {
        w.Begin()
            .Integer("TypeTag", 2)
            .Integer("InputTag", 9)
            .Text("Handle", m.tarbasic ? "VWC" : "Temp")
            .Text("Value", result)
            .Text("Units", m.tarbasic ? "m3/m3,vol%" : "Deg C,Deg F")
            .Text("ValidOutPuts", "AVG,SMP");
        if (m.tarbasic)
            w.Integer("ArraySubscript", at + 1).Text("Alias", m.results[at]);
        w.End();
    }
    for (const QByteArray handle : {"Mult", "Offset"})
        w.Begin()
            .Integer("TypeTag", 4)
            .Integer("InputTag", 6)
            .Text("Handle", handle)
            .Text("Value", handle == "Mult" ? "1" : "0")
            .End();
    for (const QByteArray &line : lines.split('\n'))
        w.Begin().Integer("TypeTag", 16).Text("Handle", "_987654321").Text("Value", line).End();
    return w.bytes;
}

} // namespace

// A calculation line of an older program file survives the conversion as it was: converting a
// probe in place, it passes Finish on any page, Save and Close and is generated; writing into a
// probe, an alias or the array behind the aliases without reading it, it is refused on any page,
// and Save and Close keep the program as it was.
TEST_F(AddingInTheWindow, AnOlderProgramsCalculationIsCheckedAsANewOnesIs)
{
    const QList<QByteArray> probes = {"Soil10", "Soil30", "Soil60"};
    const TOlderModel ql7x = {"QL7X", "QL7X.DLF", false, false, "THERMPRB.KZS", {"T"}};
    const TOlderModel ql5td = {"QL5TD/QL5ZV", "QL5TD.DLF", false, true, "THERMPRB.KZS", {"T"}};
    const TOlderModel ql1 = {"QL1 Series", "QL1.DLF", true, false, "SOILVWC.KZS", probes};
    const TOlderModel ql95x = {"QL95X", "QL95X.DLF", true, false, "SOILVWC.KZS", probes};
    const struct
    {
        const TOlderModel &model;
        const char *line;
        // The measurement refused and its array's aliases; none: the line passes, and the program
        // holds the part.
        const char *refused;
        QString aliases;
        QString generated;
    } cases[] = {
        // T at input location 1, the accumulator at 2, the scratch location at 3.
        {ql7x, "T = T * 1.8 + 32", nullptr, {},
            "2:P31\r\n1:1\r\n2:3\r\n\r\n3:P30\r\n1:1.8\r\n2:0\r\n3:2\r\n\r\n"
            "4:P36\r\n1:2\r\n2:3\r\n3:3\r\n\r\n5:P30\r\n1:32\r\n2:0\r\n3:2\r\n\r\n"
            "6:P33\r\n1:2\r\n2:3\r\n3:1\r\n"},
        {ql7x, "T = 1.8 * 32", "T", {}, {}},
        // T read through the result computed from it, TF at input location 3.
        {ql7x, "TF = T * 1.8 + 32\nT = TF", nullptr, {},
            "6:P33\r\n1:2\r\n2:4\r\n3:3\r\n\r\n7:P31\r\n1:3\r\n2:1\r\n"},
        {ql5td, "T = t * 1.8 + 32", nullptr, {},
            "\n31,1,3\r\n30,1.8,0,2\r\n36,2,3,3\r\n30,32,0,2\r\n33,2,3,1\r\n"},
        {ql5td, "T = 1.8 * 32", "T", {}, {}},
        {ql1, "Soil60 = Soil60 * 100", nullptr, {}, "\t\tSoil60 = Soil60 * 100\r\n"},
        {ql1, "TF = Soil10 * 100\nSoil10 = TF", nullptr, {}, "\t\tSoil10 = TF\r\n"},
        {ql1, "SoilVWC = (Soil10 + Soil30 + Soil60) / 3", "SoilVWC", " (Soil10, Soil30, Soil60)",
            {}},
        {ql95x, "Soil30 = Soil30 * 100", nullptr, {}, "\t\tSoil30 = Soil30 * 100\r\n"},
        {ql95x, "Soil10 = Soil30 * 100", "Soil10", {}, {}},
    };
    main->show();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.model.model.toStdString() + ": " + c.line);
        const QString path = main->Session().WorkingDirectory() + "Older.KZW";
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(olderProgram(c.model, c.line));
        file.close();
        messages.clear();
        ASSERT_TRUE(main->OpenProgramFile(path)) << messages.join('|').toStdString();
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        const TSensor &entry = *main->Session().CurrentDatalogger->Sensors.back();
        EXPECT_EQ(entry.ExpressionLines(), QString(c.line).split('\n'));
        TProgram &program = *main->Session().CurrentProgram;
        const QStringList refusal
            = c.refused ? QStringList(writesOver(c.refused, c.aliases, c.line)) : QStringList();
        for (const int page : {int(TMain::SensorsPage), int(TMain::HomePage)}) {
            SCOPED_TRACE(page);
            if (page == TMain::SensorsPage)
                main->ShowSensorsPage();
            else
                main->GoToPage(page);
            program.Modified = true;
            QFile::remove(main->DLDForm->GeneratedProgram());
            messages.clear();
            main->FinishStep();
            EXPECT_EQ(messages, refusal);
            if (c.refused) {
                EXPECT_EQ(main->CurrentPage(), page);
                EXPECT_FALSE(QFileInfo::exists(main->DLDForm->GeneratedProgram()));
                continue;
            }
            QFile generated(main->DLDForm->GeneratedProgram());
            if (!generated.open(QIODevice::ReadOnly)) {
                ADD_FAILURE() << main->DLDForm->ltbResults->getText().toStdString();
                continue;
            }
            const QString text = QString::fromLatin1(generated.readAll());
            EXPECT_TRUE(text.contains(c.generated)) << text.toStdString();
        }
        main->ShowSensorsPage();
        program.Modified = true;
        messages.clear();
        main->ItmSave->trigger();
        EXPECT_EQ(messages, refusal);
        EXPECT_EQ(program.Modified, bool(c.refused));
        // Close asks to save the changes; the refused line keeps the program open.
        program.Modified = true;
        answerMessages({QMessageBox::Yes});
        main->ItmClose->trigger();
        EXPECT_EQ(main->Session().IsProgramOpen(), bool(c.refused));
        // The sensors page refuses before it asks.
        EXPECT_EQ(messages, c.refused ? refusal : QStringList(path + " has been changed. Save?"));
        if (main->Session().IsProgramOpen())
            main->CloseProgram();
        answerMessages({});
    }
}
