// The outputs page, driven through the main window as the hidden step would show it: tables and
// their checks, advanced storage settings, processings that store measurements, the QL1 Series
// limit, label and resolution edits, removal and reordering.
#include "generator-ui/outputs/OutputScreen.h"
#include "controls/LabelTextBox.h"
#include "generator-ui/editor/GenericInputs.h"
#include "generator-ui/outputs/DataEvent.h"
#include "generator-ui/results/DLDForm.h"
#include "generator-ui/shell/InitGrids.h"
#include "generator-ui/shell/OvcSimpleFieldX.h"
#include "model/devices/Datalogger.h"
#include "model/measurements/Output.h"
#include "model/measurements/Sensor.h"
#include "model/measurements/SensorAdding.h"
#include "model/program/Program.h"
#include "model/scriptapi/KzSession.h"
#include "tests/generator-ui/DialogAnswers.h"
#include "tests/generator-ui/MainFixture.h"
#include "tests/support/StallWatchdog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>

namespace {

// Each time the sensor editor shows, it is counted and handed to the action, which ends it.
class EditorAnswers
{
public:
    // Pressing a processing button returns after the editor has closed, so the answer has to come
    // from a timer that fires while the editor is open. The object must therefore exist before the
    // click and live until the click returns.
    EditorAnswers(TGenericInputs *editor, std::function<void(TGenericInputs &)> action)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, editor, action] {
            // A tick that finds the editor hidden ends the current showing, so the next time it
            // appears counts as a new one.
            if (!editor->isVisible()) {
                m_open = false;
                return;
            }
            // The editor may still be open at the next tick, 5 ms later. Without this check the
            // same showing would be counted and answered again.
            if (m_open)
                return;
            // Set before the action runs, so that a later tick treats this showing as answered
            // even when the action leaves the editor open.
            m_open = true;
            ++Shown;
            action(*editor);
        });
        m_timer.start(5);
    }
    // Counts showings, not ticks: a value of 1 after a click on three selected measurements means
    // that one editor served all three.
    int Shown = 0;

private:
    // Being a member, the timer stops with the object, and with it the callback that uses this
    // object and the caller's action.
    QTimer m_timer;
    bool m_open = false;
};

// The editor's box of the maximum's option to store the time it was reached.
QCheckBox *withTime(TGenericInputs &editor)
{
    // The search goes through all levels below the scroll box and compares the whole caption, so a
    // changed wording in the processing's definition ends in the failure below.
    for (QCheckBox *box : editor.ScrollBox->findChildren<QCheckBox *>()) {
        if (box->text() == QLatin1String("Store the time of the maximum"))
            return box;
    }
    // This failure doesn't stop the test. Callers skip the null box and still press a button,
    // because an editor left open would keep the click that opened it from returning.
    ADD_FAILURE() << "no time option in the editor";
    return nullptr;
}

} // namespace

// Tests act on the widgets of the page and then read the program and datalogger behind them. The
// grids carry model objects in their cells: the sensor in column 0 and the measurement in column 1
// of the source grid, the output in column 1 of the destination grid. Helpers find rows by these
// objects, because row numbers shift when outputs are added, moved or removed.
class OutputScreenTest : public MainFixture
{
protected:
    void SetUp() override
    {
        copyShipped({"QL7X.DLF", "QL5TD.DLF", "QL1.DLF", "default.plt", "table.plt", "AVG.OUT",
            "MAX.OUT", "SMP.OUT", "SEVOLT.KZS"});
        create();
        main->resize(1280, 800);
        // This also empties the list of recorded messages. Tests call it again before an action
        // whose complete list of messages they compare.
        answerMessages({});
    }

    // Looked up in the session at each call, since several tests make or open more than one
    // program. A reference held across such a change could belong to the program before it.
    TProgram &program() { return *main->Session().CurrentProgram; }
    TDatalogger &logger() { return *main->Session().CurrentDatalogger; }
    TOutputScreen &page() { return *main->OutputScreen; }

    // A new program of the model, on its outputs page.
    void newProgram(const QString &displayName)
    {
        chooseModel(displayName);
        // A failed assertion in this helper leaves the helper alone, not the test that called it,
        // so a test may run on and report follow-on failures.
        ASSERT_TRUE(main->NewProgram());
        main->GoToPage(TMain::OutputsPage);
        ASSERT_EQ(main->CurrentPage(), TMain::OutputsPage);
    }

    // Returns null when the datalogger takes no such sensor, which callers check where room could
    // run out.
    TSensor *addSensor(const QString &file = QStringLiteral("SEVOLT.KZS"))
    {
        TSensor *sensor = SensorAdding::AddSensorFile(logger(), file, 1, file).sensor;
        // The sensor is added to the model behind the page's back. The refresh brings its
        // measurements into the source grid, where sensorRow looks for them.
        page().RefreshPage();
        return sensor;
    }

    // Selects the grid rows of the sensors' measurements, from the first to the last given.
    void selectSourceRows(int first, int last)
    {
        // Selecting a range adds to what is already selected, so rows left from an earlier step
        // would be processed too.
        page().SourceGrid->clearSelection();
        page().SourceGrid->setRangeSelected(QTableWidgetSelectionRange(first, 0, last, 1), true);
    }

    // The search begins at the row given by the second argument, that row included, and gives -1
    // when nothing is found.
    int sensorRow(const TSensor *sensor, int after = 0)
    {
        // Both cells must hold their object: a row that names the sensor without a measurement
        // beside it is passed over, as there is nothing in it to process.
        for (int row = after; row < page().SourceGrid->rowCount(); ++row) {
            if (kzInitGrids::ObjectAs<TSensor>(page().SourceGrid, row, 0) == sensor
                && kzInitGrids::ObjectAs<TAttribute>(page().SourceGrid, row, 1))
                return row;
        }
        return -1;
    }

    // Finds the button by its exact caption, such as "AVG" or "SMP", and gives null when the page
    // offers no such processing.
    QPushButton *button(const char *shortName)
    {
        for (QPushButton *b : page().ProcessingButtons) {
            if (b->text() == QLatin1String(shortName))
                return b;
        }
        return nullptr;
    }

    // The first grid row of the output, -1 when it is not shown.
    int outputRow(const TOutput *output)
    {
        // An output with two labels fills two rows that both hold the same output, so the search
        // from the top gives the upper one. Callers ask again after a change, since the grid may
        // have been refilled.
        for (int row = 0; row < page().DestinationGrid->rowCount(); ++row) {
            if (kzInitGrids::ObjectAs<TOutput>(page().DestinationGrid, row, 1) == output)
                return row;
        }
        return -1;
    }

    // The captions include the shortcut mark and the table's position before its ID or name, for
    // example "&2 102".
    QStringList tabs()
    {
        QStringList captions;
        for (int i = 0; i < page().TableTabs->count(); ++i)
            captions << page().TableTabs->tabText(i);
        return captions;
    }
};

TEST_F(OutputScreenTest, TablesShowAsTabsWithTheirFields)
{
    newProgram(QStringLiteral("QL7X"));
    // The first model numbers its tables, the second names them. The page shows the matching one
    // of two input fields and changes the caption beside it.
    EXPECT_EQ(tabs(), QStringList({"&1 101", "&2 102"}));
    EXPECT_EQ(page().ArrayIDOrTable->text(), "Array ID");
    // The main window isn't shown in this test, so visibility would be false for both fields. The
    // hidden flag tells what the page chose for each.
    EXPECT_FALSE(page().ArrayID->isHidden());
    EXPECT_TRUE(page().TableName->isHidden());
    EXPECT_EQ(page().ArrayID->text(), "101");
    EXPECT_EQ(page().StorageRate->text(), "60");
    EXPECT_EQ(page().StorageUnit->currentText(), "Minutes");
    // The same fields serve all tables: selecting the second tab replaces 101 and 60 minutes with
    // 102 and 1440.
    page().TableTabs->setCurrentIndex(1);
    EXPECT_EQ(page().ArrayID->text(), "102");
    EXPECT_EQ(page().StorageRate->text(), "1440");

    newProgram(QStringLiteral("QL5TD/QL5ZV"));
    EXPECT_EQ(tabs(), QStringList({"&1 Table1", "&2 Table2"}));
    EXPECT_EQ(page().ArrayIDOrTable->text(), "Table Name");
    EXPECT_EQ(page().TableName->text(), "Table1");
    EXPECT_EQ(page().StorageUnit->currentText(), "Seconds");
    EXPECT_EQ(page().AutoAllocate->text(), "(0=Auto Allocate)");
    // With Table1 and Table2 present the next free name is Table3; asking for it adds no table.
    EXPECT_EQ(page().NextTableName(), "Table3");
}

// Each case goes into the first table of a fresh program and is tried by two ways out: leaving the
// page and changing the tab. An ID that reads as a number other than zero goes into the ArrayID
// field, otherwise the name goes into TableName.
TEST_F(OutputScreenTest, ChecksRefuseATableAndKeepTheUserOnIt)
{
    struct TCase
    {
        const char *model;
        const char *name;
        const char *rate;
        const char *units;
        // Empty when the table is to be accepted.
        QString message;
    };
    // The numbers stand on either side of the limits: 0 and 512 are refused while 1 and 511 pass,
    // and 1441 minutes is one above the most allowed. Sixty seconds is refused because the bound
    // itself is excluded. In the last case "table2" collides with the existing "Table2", so names
    // are compared without regard to case.
    const TCase cases[] = {
        {"QL7X", "0", "60", "Minutes", "Value is not in the required range (1 to 511)"},
        {"QL7X", "512", "60", "Minutes", "Value is not in the required range (1 to 511)"},
        {"QL7X", "", "60", "Minutes", "Input is required in this field"},
        {"QL7X", "1", "60", "Minutes", {}},
        {"QL7X", "511", "60", "Minutes", {}},
        {"QL7X", "101", "1441", "Minutes",
            "The storage rate must be less than or equal to 1440 minutes"},
        {"QL7X", "101", "60", "Seconds", "The storage rate must be less than 60 seconds"},
        {"QL5TD/QL5ZV", "1abc", "60", "Seconds",
            "The first character in a table name must be a letter"},
        {"QL5TD/QL5ZV", "_abc", "60", "Seconds",
            "The first character in a table name must be a letter"},
        {"QL5TD/QL5ZV", "a$b", "60", "Seconds",
            "The table name has one or more illegal characters"},
        {"QL5TD/QL5ZV", "table2", "60", "Seconds", "Table name 'table2' is used more than once'"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.name + " " + c.rate);
        // A new program for each case keeps a refused value, or a unit added to the list, from
        // reaching the program of the next case.
        newProgram(QLatin1String(c.model));
        // A unit the model lacks is offered for the case alone.
        if (page().StorageUnit->findText(QLatin1String(c.units)) < 0)
            page().StorageUnit->addItem(QLatin1String(c.units));
        page().StorageUnit->setCurrentText(QLatin1String(c.units));
        (program().ArrayIDs.first().toInt() ? page().ArrayID : page().TableName)
            ->setText(QLatin1String(c.name));
        page().StorageRate->setText(QLatin1String(c.rate));
        answerMessages({});
        // The check also commits: when it succeeds, the name typed is in the program's list, as
        // the condition below confirms.
        EXPECT_EQ(main->CanLeavePage(), c.message.isEmpty());
        EXPECT_EQ(messages, c.message.isEmpty() ? QStringList() : QStringList {c.message});
        if (c.message.isEmpty()) {
            EXPECT_EQ(program().ArrayIDs.first(), QLatin1String(c.name));
        }
        // A refused tab stays selected.
        answerMessages({});
        // Changing the tab runs the checks again. With a bad table the selection falls back from 1
        // to 0, so the user stays beside the field to correct.
        page().TableTabs->setCurrentIndex(1);
        EXPECT_EQ(page().SelectedTable(), c.message.isEmpty() ? 1 : 0);
    }
}

TEST_F(OutputScreenTest, ARangeOfTheModelBoundsThePlainAndTheAdvancedInterval)
{
    newProgram(QStringLiteral("QL5TD/QL5ZV"));
    logger().ValidOutputIntervals = QStringLiteral("1|60");
    page().RefreshPage();
    page().StorageRate->setText(QStringLiteral("60"));
    EXPECT_FALSE(page().CommitTable());
    EXPECT_EQ(
        messages, QStringList({"With units of Seconds, this field must range from 1 to 60."}));

    // Advanced: the interval may reach the end of the range; the offset stays below it.
    page().AdvOutputsCheckBox->click();
    ASSERT_TRUE(program().Advanced);
    page().Ad_TimeIntervalField->setText(QStringLiteral("60"));
    page().Ad_TimeValueField->setText(QStringLiteral("0"));
    page().RecordCountField->setText(QStringLiteral("0"));
    answerMessages({});
    EXPECT_TRUE(page().CommitTable()) << messages.join('|').toStdString();
    // With an interval of 60 the offset may run from 0 to 59, so an offset equal to the interval
    // is refused although the interval itself is accepted.
    page().Ad_TimeValueField->setText(QStringLiteral("60"));
    EXPECT_FALSE(page().CommitTable());
    EXPECT_EQ(messages.last(),
        "The offset must be less than the interval. This field must range from 0 to 59.");
    // The offset is made valid again, so that the next refusal can come from the missing option
    // alone.
    page().Ad_TimeValueField->setText(QStringLiteral("0"));
    // Time was the one option ticked; this click leaves none, and a table without any condition
    // for storing is refused.
    page().Ad_TimeCheckBox->click();
    answerMessages({});
    EXPECT_FALSE(page().CommitTable());
    EXPECT_EQ(messages, QStringList({"at least one advanced output option must be selected"}));
    // For this model -1 is no valid count and 0 is, the reverse of what the QL1 Series accepts in
    // the next test.
    page().RecordCountField->setText(QStringLiteral("-1"));
    // Time is ticked again so that the record count is the one error left.
    page().Ad_TimeCheckBox->click();
    answerMessages({});
    EXPECT_FALSE(page().CommitTable());
    EXPECT_EQ(messages, QStringList({"The number of records must be >= 0"}));
}

TEST_F(OutputScreenTest, AdvancedSettingsStoreAndResetTheirRecordCounts)
{
    newProgram(QStringLiteral("QL1 Series"));
    page().AdvOutputsCheckBox->click();
    EXPECT_TRUE(program().Advanced);
    EXPECT_TRUE(program().Modified);
    EXPECT_FALSE(page().AdvancedPanel->isHidden());
    EXPECT_EQ(page().StoreBasedOn->text(), "Store Based On: Time");
    // The caption lists the ticked options joined by "And", in the fixed order Time, Flags,
    // Measurement, Event.
    page().Ad_FlagsPortsCheckBox->click();
    page().Ad_MeasurementCheckBox->click();
    page().cbDataEvent->click();
    EXPECT_EQ(
        page().StoreBasedOn->text(), "Store Based On: Time And Flags And Measurement And Event");
    EXPECT_FALSE(page().Ad_FlagsPortsField->isEnabled() == false);
    page().Ad_FlagsPortsField->setCurrentText(QStringLiteral("Flag 3"));
    page().RecordCountField->setText(QStringLiteral("500"));
    // Here 0 is refused, as the counts of this model are -1 or at least 1. The second field is
    // checked by the same rule as the first, which already holds a valid 500.
    page().RecordCountField2->setText(QStringLiteral("0"));
    answerMessages({});
    EXPECT_FALSE(page().CommitTable());
    EXPECT_EQ(messages, QStringList({"The number of records must be -1, or >= 1"}));
    page().RecordCountField2->setText(QStringLiteral("-1"));
    EXPECT_TRUE(page().CommitTable());
    // This refers to the program's own entry and is read again after the next commit, so it relies
    // on a commit changing the entry in place.
    const TAdvancedOutput &first = *program().AdvancedOutputs[0];
    EXPECT_EQ(first.Ad_RecordCount, 500);
    // "Flag 3" is stored as its number, 3, and 0 stands for no flag. The commit also marks the
    // flag as used in the datalogger, which keeps it from being offered as free elsewhere.
    EXPECT_EQ(first.Ad_FlagOrPortIndex, 3);
    EXPECT_TRUE(logger().FindFlag(3)->Used());
    // Unchecked, the flag goes back and every table counts its records afresh.
    page().Ad_FlagsPortsCheckBox->click();
    // Unticking the box changes the page; it is the commit that clears the index and releases the
    // flag.
    EXPECT_TRUE(page().CommitTable());
    EXPECT_EQ(first.Ad_FlagOrPortIndex, 0);
    EXPECT_FALSE(logger().FindFlag(3)->Used());
    page().AdvOutputsCheckBox->click();
    EXPECT_FALSE(program().Advanced);
    // Leaving the advanced mode resets the counts of all tables, not just the selected one: the
    // 500 stored above becomes -1.
    for (const auto &advanced : program().AdvancedOutputs) {
        EXPECT_EQ(advanced->Ad_RecordCount, -1);
        EXPECT_EQ(advanced->Ad_PCCardRecordCount, -1);
    }
    EXPECT_TRUE(page().AdvancedPanel->isHidden());
}

TEST_F(OutputScreenTest, TablesAreAddedUpToTheLimitAndDeletedWithTheirOutputs)
{
    newProgram(QStringLiteral("QL7X"));
    TSensor *sensor = addSensor();
    ASSERT_NE(sensor, nullptr);
    page().ActionAddTable->trigger();
    // The new table gets the next array ID, 103 after 102, and is selected at once.
    EXPECT_EQ(tabs(), QStringList({"&1 101", "&2 102", "&3 103"}));
    EXPECT_EQ(page().SelectedTable(), 2);
    // The new table starts with 60 minutes, not with the 1440 of the table before it.
    EXPECT_EQ(program().StorageRates.last(), "60");
    EXPECT_EQ(program().StorageUnits.last(), "Minutes");
    // An output in each of tables 2 and 3, beside the default output the sensor queues.
    const size_t own = sensor->Outputs.size();
    for (int table : {1, 2}) {
        // A processing stores into the table whose tab is selected, so the tab has to change
        // before the measurement is processed.
        page().TableTabs->setCurrentIndex(table);
        selectSourceRows(sensorRow(sensor), sensorRow(sensor));
        // The click handler takes an index into the list of processings, whose lines start with
        // the short name and a comma. The list search matches whole lines, which is why the
        // pattern goes on to the end of the line.
        page().ProcessingClick(int(page().ProcessingList.indexOf(QRegularExpression("^SMP,.*"))));
    }
    ASSERT_EQ(sensor->Outputs.size(), own + 2);
    page().TableTabs->setCurrentIndex(1);
    answerMessages({QMessageBox::Yes});
    page().ActionDeleteTable->trigger();
    EXPECT_EQ(messages, QStringList({"Delete output table (array ID = 102)?"}));
    EXPECT_EQ(tabs(), QStringList({"&1 101", "&2 103"}));
    EXPECT_EQ(program().ArrayIDs, QStringList({"101", "103"}));
    // The output of the deleted table is gone. The one in table 103 remains and its table number
    // drops from 2 to 1, because table numbers are positions in the list and have to follow when
    // an earlier table is removed.
    ASSERT_EQ(sensor->Outputs.size(), own + 1);
    EXPECT_EQ(sensor->Outputs.back()->TableNumber, 1);
    EXPECT_EQ(program().AdvancedOutputs.size(), 2u);

    // Two tables and ten more requests would make twelve; the page stops at ten and the requests
    // beyond that change nothing.
    for (int i = 0; i < 10; ++i)
        page().ActionAddTable->trigger();
    EXPECT_EQ(page().TableTabs->count(), 10);
    // The tenth tab, at index 9, takes 0 as its shortcut key, since 1 already belongs to the first
    // tab.
    EXPECT_TRUE(page().TableTabs->tabText(9).startsWith("1&0 "));
    EXPECT_FALSE(page().ActionAddTable->isEnabled());

    newProgram(QStringLiteral("QL1 Series"));
    // This model starts with two tables and allows four, so two additions reach its limit.
    page().ActionAddTable->trigger();
    page().ActionAddTable->trigger();
    EXPECT_EQ(page().TableTabs->count(), 4);
    EXPECT_FALSE(page().ActionAddTable->isEnabled());
    // The only table deleted leaves one new table.
    newProgram(QStringLiteral("QL5TD/QL5ZV"));
    // One answer is queued for each deletion, as each asks before it removes the table.
    answerMessages({QMessageBox::Yes, QMessageBox::Yes});
    page().ActionDeleteTable->trigger();
    page().ActionDeleteTable->trigger();
    EXPECT_EQ(page().TableTabs->count(), 1);
    EXPECT_EQ(program().ArrayIDs.size(), 1);
}

TEST_F(OutputScreenTest, AProcessingStoresEachSelectedMeasurementTheFirstEdited)
{
    newProgram(QStringLiteral("QL7X"));
    std::vector<TSensor *> sensors = {addSensor(), addSensor(), addSensor()};
    const int first = sensorRow(sensors[0]);
    const int last = sensorRow(sensors[2]);
    ASSERT_GE(first, 0);
    selectSourceRows(first, last);
    ASSERT_NE(button("AVG"), nullptr);
    EXPECT_TRUE(button("AVG")->isEnabled());
    int edited = 0;
    // Takes the place of the page's editing step: it counts the calls and reports each as
    // accepted.
    page().EditOutputFields = [&edited](TOutput &) { return ++edited, true; };
    program().Modified = false;
    // Counts all outputs of the three sensors, including the default ones they came with, so the
    // difference before and after the click is what the test compares.
    const auto outputs = [&] {
        int count = 0;
        for (TSensor *sensor : sensors)
            count += int(sensor->Outputs.size());
        return count;
    };
    const int before = outputs();
    button("AVG")->click();
    EXPECT_EQ(outputs() - before, 3);
    // The average has nothing to edit, so no editor opens.
    EXPECT_EQ(edited, 0);
    EXPECT_TRUE(program().Modified);
    EXPECT_GE(kzInitGrids::FillOutputGrid(page().DestinationGrid, 0), 3);

    // A label renamed in the grid.
    TOutput *output = sensors[0]->Outputs.back().get();
    // The loop has no upper bound: it relies on the new output being shown in the grid of the
    // selected table.
    int row = 0;
    while (kzInitGrids::ObjectAs<TOutput>(page().DestinationGrid, row, 1) != output)
        ++row;
    // The current cell decides which output the label box writes to, so it is set before the text
    // is committed.
    page().DestinationGrid->setCurrentCell(row, 3);
    page().EditOutputLabel->setText(QStringLiteral("Renamed"));
    page().CommitOutputLabel();
    EXPECT_EQ(output->OutputLabels.value(0), "Renamed");
    // The flag marks the label as chosen by the user. It is saved with the program, as the test of
    // saving and opening shows.
    EXPECT_TRUE(output->FSLabelChanged);

    // Removing it.
    page().DestinationGrid->setCurrentCell(row, 0);
    // Whether an output can be removed depends on the current cell, so the actions are brought up
    // to date before they are asked.
    page().UpdateActions();
    // An output that can't be edited can't be removed either; for such an output the disabled
    // action is the right outcome.
    ASSERT_TRUE(page().ActionRemoveOutput->isEnabled() || !output->CanEdit);
    if (output->CanEdit) {
        page().ActionRemoveOutput->trigger();
        // The output may no longer exist here, so the search compares its address and never looks
        // into it.
        EXPECT_EQ(std::count_if(sensors[0]->Outputs.begin(), sensors[0]->Outputs.end(),
                      [output](const auto &o) { return o.get() == output; }),
            0);
    }
}

TEST_F(OutputScreenTest, AnEditableProcessingOpensTheSensorEditorOnceForTheSelection)
{
    newProgram(QStringLiteral("QL7X"));
    std::vector<TSensor *> sensors = {addSensor(), addSensor(), addSensor()};
    // Collected anew at each call, because outputs come and go between the steps. The order
    // follows the sensors, so the first entry belongs to the first sensor.
    const auto maxima = [&] {
        std::vector<TOutput *> found;
        for (TSensor *sensor : sensors) {
            for (const auto &output : sensor->Outputs) {
                if (output->ShortName == QLatin1String("MAX"))
                    found.push_back(output.get());
            }
        }
        return found;
    };
    const auto cancel = [](TGenericInputs &editor) { editor.BtnCancel->click(); };
    // Builds an editor action that sets the time option to the given state and accepts.
    const auto timeOn = [](bool on) {
        return [on](TGenericInputs &editor) {
            if (QCheckBox *box = withTime(editor))
                box->setChecked(on);
            editor.BtnOK->click();
        };
    };
    selectSourceRows(sensorRow(sensors[0]), sensorRow(sensors[2]));
    {
        // Each set of answers lives in its own block. Two alive at once would both react to the
        // same showing of the editor.
        EditorAnswers editor(main->GenericInputs, cancel);
        button("MAX")->click();
        // Cancelling the editor for the first measurement drops the processing for all three, so
        // the user isn't asked twice more and no half of the selection is stored.
        EXPECT_EQ(editor.Shown, 1);
    }
    EXPECT_TRUE(maxima().empty());
    // What the user chose for the first output holds for the two the editor did not show.
    {
        EditorAnswers editor(main->GenericInputs, timeOn(true));
        button("MAX")->click();
        EXPECT_EQ(editor.Shown, 1);
    }
    ASSERT_EQ(maxima().size(), 3u);
    // The second label is the time of the maximum. Two labels on all three outputs show that the
    // choice was copied to those never edited.
    for (const TOutput *output : maxima())
        EXPECT_EQ(output->OutputLabels.size(), 2) << output->OutputLabels.join(',').toStdString();

    // Edited from the grid: OK relabels the output and keeps its row and column; Cancel keeps it.
    TOutput *first = maxima()[0];
    // Column 2 isn't the first, so the check further down can tell a kept column from one that was
    // reset.
    page().DestinationGrid->setCurrentCell(outputRow(first), 2);
    page().UpdateActions();
    ASSERT_TRUE(page().BtnEditOutput->isEnabled());
    {
        EditorAnswers editor(main->GenericInputs, timeOn(false));
        page().BtnEditOutput->click();
        EXPECT_EQ(editor.Shown, 1);
    }
    // Without the time the output shrinks from two labels to one, and with it from two grid rows
    // to one.
    EXPECT_EQ(first->OutputLabels.size(), 1);
    // The row is looked up again, as the grid has been filled anew after the edit.
    EXPECT_EQ(page().DestinationGrid->currentRow(), outputRow(first));
    EXPECT_EQ(page().DestinationGrid->currentColumn(), 2);
    {
        EditorAnswers editor(main->GenericInputs, [](TGenericInputs &editor) {
            // The option is really changed before Cancel, so a single label afterwards proves that
            // the change was thrown away.
            if (QCheckBox *box = withTime(editor))
                box->setChecked(true);
            editor.BtnCancel->click();
        });
        page().BtnEditOutput->click();
        EXPECT_EQ(editor.Shown, 1);
    }
    EXPECT_EQ(first->OutputLabels.size(), 1);
}

TEST_F(OutputScreenTest, QL1SeriesKeepsATableAtSixteenValues)
{
    newProgram(QStringLiteral("QL1 Series"));
    // Four measurements: the datalogger has no room for many more voltage sensors.
    std::vector<TSensor *> sensors;
    for (int i = 0; i < 4; ++i) {
        sensors.push_back(addSensor());
        ASSERT_NE(sensors.back(), nullptr) << i;
    }
    const int table = page().SelectedTable();
    // The limit applies to values, not outputs: an output with two labels counts as two. Outputs
    // in other tables don't count, but default outputs in this one do.
    const auto values = [&] {
        int count = 0;
        for (TSensor *sensor : sensors) {
            for (const auto &output : sensor->Outputs)
                count += output->TableNumber == table ? int(output->OutputLabels.size()) : 0;
        }
        return count;
    };
    // The table filled to 14 values from one measurement, each processing adding one.
    selectSourceRows(sensorRow(sensors[0]), sensorRow(sensors[0]));
    // The bound of 16 clicks ends the loop even if a click adds nothing; the assertion after it
    // then reports the wrong total.
    for (int i = 0; i < 16 && values() < 14; ++i)
        button("SMP")->click();
    ASSERT_EQ(values(), 14);
    EXPECT_TRUE(messages.isEmpty());
    answerMessages({});
    // Four measurements would make 14 + 4 = 18 values. The whole selection is refused, rather than
    // the two that would still fit being taken.
    selectSourceRows(sensorRow(sensors[0]), sensorRow(sensors[3]));
    button("SMP")->click();
    EXPECT_EQ(values(), 14);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].toStdString(),
        "This operation adds 4 output(s); the QL1 Series has room for 16 outputs in this table; "
        "there are currently 14 outputs in the table.  The output(s) will not be added.");
    // Outputs within the limit are still taken.
    answerMessages({});
    // Two more make 14 + 2 = 16, so reaching the limit exactly is allowed.
    selectSourceRows(sensorRow(sensors[1]), sensorRow(sensors[2]));
    button("SMP")->click();
    EXPECT_EQ(values(), 16);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(OutputScreenTest, DroppingAnOutputMovesItUnlessTheRulesRefuse)
{
    newProgram(QStringLiteral("QL7X"));
    std::vector<TSensor *> sensors = {addSensor(), addSensor(), addSensor()};
    selectSourceRows(sensorRow(sensors[0]), sensorRow(sensors[2]));
    button("SMP")->click();
    // The sample just made is the last output of its sensor, so this lists the place of each
    // sample by sensor, whatever default outputs stand before it.
    const auto order = [&] {
        QList<int> ids;
        for (TSensor *sensor : sensors)
            ids << sensor->Outputs.back()->OutputID;
        return ids;
    };
    const QList<int> before = order();
    // The last onto the first: it takes the first place, the others move down by one.
    EXPECT_TRUE(page().MoveOutput(
        outputRow(sensors[2]->Outputs.back().get()), outputRow(sensors[0]->Outputs.back().get())));
    // With places 5, 6 and 7 before, for example, the samples of the three sensors now stand at 6,
    // 7 and 5.
    EXPECT_EQ(order(), QList<int>({before[0] + 1, before[1] + 1, before[0]}));
    // Onto itself, or onto a default output, nothing moves.
    const QList<int> moved = order();
    const int own = outputRow(sensors[1]->Outputs.back().get());
    EXPECT_FALSE(page().MoveOutput(own, own));
    // Set by hand on an ordinary output, so that nothing but this flag explains why the move that
    // would otherwise work is refused.
    sensors[0]->Outputs.back()->IsDefaultOutput = true;
    EXPECT_FALSE(page().MoveOutput(own, outputRow(sensors[0]->Outputs.back().get())));
    EXPECT_EQ(order(), moved);
}

// The user drags an output down the grid with the mouse. The grid's viewport gets other events
// meanwhile (painting, hovering, the wheel), which are no mouse events: the sanitizer build stops
// at one read as if it were.
TEST_F(OutputScreenTest, DraggingAnOutputWithTheMouseMovesIt)
{
    // The window has to be shown so that the grid is laid out and its rows have real positions to
    // aim at.
    main->show();
    newProgram(QStringLiteral("QL7X"));
    std::vector<TSensor *> sensors = {addSensor(), addSensor(), addSensor()};
    selectSourceRows(sensorRow(sensors[0]), sensorRow(sensors[2]));
    button("SMP")->click();
    std::vector<TOutput *> outputs;
    for (TSensor *sensor : sensors)
        outputs.push_back(sensor->Outputs.back().get());
    QWidget *viewport = page().DestinationGrid->viewport();
    const auto rowCentre = [&](const TOutput *output) {
        return page()
            .DestinationGrid
            ->visualRect(page().DestinationGrid->model()->index(outputRow(output), 1))
            .center();
    };
    const QPoint from = rowCentre(outputs[0]);
    const QPoint to = rowCentre(outputs[2]);
    // Rows that weren't found or laid out would give the same point twice, and the drag would then
    // prove nothing.
    ASSERT_NE(from, to);
    // A move event names no button of its own and carries the one held down, while press and
    // release name the left button. The held state is that after the event, which is why the
    // release passes none.
    const auto mouse = [&](QEvent::Type type, const QPoint &at, Qt::MouseButtons held) {
        QMouseEvent event(type, at, viewport->mapToGlobal(at),
            type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
        // The event is delivered before this call returns, so an event on the stack is enough.
        QApplication::sendEvent(viewport, &event);
    };
    // Sends a hover and a wheel event with the left button held and forces an immediate repaint,
    // so the handler meets all three in the middle of a drag.
    const auto otherEvents = [&](const QPoint &at) {
        QHoverEvent hover(QEvent::HoverMove, at, viewport->mapToGlobal(at), at);
        QApplication::sendEvent(viewport, &hover);
        QWheelEvent wheel(at, viewport->mapToGlobal(at), {}, {0, 0}, Qt::LeftButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
        viewport->repaint();
    };
    // Kept as a number, since the drag changes the ID. From n, n+1 and n+2 the three outputs end
    // at n+2, n and n+1.
    const int first = outputs[0]->OutputID;
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
    otherEvents(from);
    mouse(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    otherEvents((from + to) / 2);
    mouse(QEvent::MouseMove, to, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
    // The first takes the last place, the others move up by one.
    EXPECT_EQ(outputs[0]->OutputID, first + 2);
    EXPECT_EQ(outputs[1]->OutputID, first);
    EXPECT_EQ(outputs[2]->OutputID, first + 1);
}

TEST_F(OutputScreenTest, AnOutputOfSeveralLabelsMakesRoomByOnePlace)
{
    newProgram(QStringLiteral("QL7X"));
    std::vector<TSensor *> sensors = {addSensor(), addSensor(), addSensor(), addSensor()};
    // A, B with two labels (its maximum and the time of it), C, D.
    std::vector<TOutput *> outputs;
    for (TSensor *sensor : sensors) {
        selectSourceRows(sensorRow(sensor), sensorRow(sensor));
        // If a sample opened the editor as well, withTime would report the missing option, so this
        // also guards the case of the plain outputs.
        EditorAnswers editor(main->GenericInputs, [](TGenericInputs &editor) {
            if (QCheckBox *box = withTime(editor))
                box->setChecked(true);
            editor.BtnOK->click();
        });
        // One output made so far means that the second sensor is next, and it gets the maximum.
        button(outputs.size() == 1 ? "MAX" : "SMP")->click();
        outputs.push_back(sensor->Outputs.back().get());
    }
    ASSERT_EQ(outputs[1]->OutputLabels.size(), 2);
    // D is dropped on B and takes its place: from A, B, C, D the order becomes A, D, B, C.
    ASSERT_TRUE(page().MoveOutput(outputRow(outputs[3]), outputRow(outputs[1])));
    std::vector<TOutput *> order = outputs;
    std::sort(order.begin(), order.end(),
        [](const TOutput *a, const TOutput *b) { return a->OutputID < b->OutputID; });
    EXPECT_EQ(order, std::vector<TOutput *>({outputs[0], outputs[3], outputs[1], outputs[2]}));
    // IDs count outputs, not grid rows: B fills two rows, yet C follows it at the very next ID.
    EXPECT_EQ(outputs[2]->OutputID, outputs[1]->OutputID + 1);
}

TEST_F(OutputScreenTest, AdvancedTablesKeepWhatTheirChecksLetBeAndGiveBackTheirFlag)
{
    // Without Time the blank time fields keep the table's interval.
    newProgram(QStringLiteral("QL5TD/QL5ZV"));
    page().AdvOutputsCheckBox->click();
    page().Ad_TimeCheckBox->click();
    // Flags take over from Time, as a table with no option ticked would be refused before its
    // blank fields mattered.
    page().Ad_FlagsPortsCheckBox->click();
    page().Ad_TimeValueField->clear();
    page().Ad_TimeIntervalField->clear();
    ASSERT_TRUE(page().CommitTable()) << messages.join('|').toStdString();
    // The blank fields are neither refused nor read as 0. The interval of 3600 stays in both
    // places that hold it, the plain storage rate and the advanced settings.
    EXPECT_EQ(program().StorageRates.value(0), "3600");
    EXPECT_EQ(program().AdvancedOutputs[0]->Ad_TimeInterval, 3600);

    // A deleted table's flag is free again.
    newProgram(QStringLiteral("QL1 Series"));
    page().TableTabs->setCurrentIndex(1);
    page().AdvOutputsCheckBox->click();
    page().Ad_FlagsPortsCheckBox->click();
    page().Ad_FlagsPortsField->setCurrentText(QStringLiteral("Flag 3"));
    // The flag is taken by the commit, so without this step the deletion would have nothing to
    // give back.
    ASSERT_TRUE(page().CommitTable()) << messages.join('|').toStdString();
    ASSERT_TRUE(logger().FindFlag(3)->Used());
    answerMessages({QMessageBox::Yes});
    page().ActionDeleteTable->trigger();
    EXPECT_EQ(page().TableTabs->count(), 1);
    EXPECT_FALSE(logger().FindFlag(3)->Used());
}

TEST_F(OutputScreenTest, ATableOfThreeHundredRowsNeverHoldsTheWindowUp)
{
    newProgram(QStringLiteral("QL7X"));
    TSensor *sensor = addSensor();
    const int row = sensorRow(sensor);
    TAttribute *measurement = kzInitGrids::ObjectAs<TAttribute>(page().SourceGrid, row, 1);
    ASSERT_NE(measurement, nullptr);
    for (int i = 0; i < 300; ++i) {
        // Added directly to the first table rather than through the button, so the 300 outputs
        // don't each pass through the page's selection and editing.
        ASSERT_NE(
            page().AddOutput(QStringLiteral("SMP.OUT"), 0, logger(), sensor, measurement, false),
            nullptr);
    }
    // Started after the outputs are made, so it measures the page's work on a full table and not
    // the making of it.
    StallWatchdog watchdog;
    // Going to the other table and back makes the page fill the grid with all the rows again.
    page().TableTabs->setCurrentIndex(1);
    page().TableTabs->setCurrentIndex(0);
    // At least 300, since the sensor's own default output may be in the table too.
    EXPECT_GE(page().DestinationGrid->rowCount(), 300);
    selectSourceRows(row, row);
    page().UpdateActions();
    page().DestinationGrid->setCurrentCell(150, 0);
    EXPECT_LT(watchdog.longest(), StallWatchdog::BudgetMs);
}

// For each model the test edits the page, saves, closes, opens the file, compares the page and the
// model with what was entered, then generates the program and looks for the same settings in its
// text.
TEST_F(OutputScreenTest, PageChangesSurviveSaveAndOpenAndReachTheGeneratedProgram)
{
    const struct
    {
        const char *model;
        // Name and rate come back in the generated text: "105" as "2:105" and "15" as "2:15" for
        // the first model, 600 in "84,0,600,0" for the second, and Fast with 30 in DataTable and
        // DataInterval for the third.
        const char *name;
        const char *rate;
        const char *units;
        // Advanced settings with a data event and table options. Their buttons show on Tarbasic
        // dataloggers with a card only; they are pressed here as the hidden page is driven.
        bool advanced;
        // What the generated program holds, in this order.
        QStringList generated;
    } cases[] = {
        {"QL7X", "105", "15", "Minutes", false,
            {"P92\n1:0\n2:15\n3:10\n", "P80\n1:1\n2:105\n", "P73\n1:1\n2:0\n3:2\n",
                "P70\n1:1\n2:1\n"}},
        {"QL5TD/QL5ZV", "Fast", "600", "Seconds", false,
            {";{Fast,SEVolt_AVG,SEVolt_2_AVG,Renamed,SEVolt}", "\n84,0,600,0\n", "\n73,1,0,2\n",
                "\n70,1,1\n"}},
        {"QL1 Series", "Fast", "30", "Minutes", true,
            {"DataTable(Fast,1,-1)\n", "\tDataInterval(0,30,Min,-1)\n",
                "\tMaximum(1,SEVolt_2,FP2,0,0)\n", "\tSample(1,SEVolt,FP2)\n"}},
    };
    // The first grid row of each output, in the grid's order.
    const auto firstRows = [this] {
        QList<int> rows;
        for (int row = 0; row < page().DestinationGrid->rowCount(); ++row) {
            const TOutput *output = kzInitGrids::ObjectAs<TOutput>(page().DestinationGrid, row, 1);
            // A row is kept when it is the first of its output, so an output with several labels
            // is listed once.
            if (output && outputRow(output) == row)
                rows << row;
        }
        return rows;
    };
    const auto shownOrder = [&] {
        QStringList order;
        // The order is noted as short names, because the output objects are made anew when the
        // file is opened and can't be compared by address.
        for (int row : firstRows())
            order << kzInitGrids::ObjectAs<TOutput>(page().DestinationGrid, row, 1)->ShortName;
        return order;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.model);
        newProgram(QLatin1String(c.model));
        TSensor *first = addSensor();
        TSensor *second = addSensor();
        ASSERT_TRUE(first && second);
        TOvcSimpleFieldX *name = page().ArrayID->isHidden() ? page().TableName : page().ArrayID;
        name->setText(QLatin1String(c.name));
        // Setting the text from code doesn't raise the signal that typing raises, so the test
        // sends it to have the page react as it does to the user.
        emit name->textEdited(name->text());
        page().StorageRate->setText(QLatin1String(c.rate));
        page().StorageUnit->setCurrentText(QLatin1String(c.units));
        // A choice set from code doesn't raise this signal either; it stands for the user picking
        // from the list.
        emit page().StorageUnit->activated(page().StorageUnit->currentIndex());
        // A sample of the first sensor's measurement beside its own average, the maximum of the
        // second's moved before it, relabelled and stored in low resolution.
        const auto process = [&](TSensor *sensor, const char *processing) {
            // Selects the one measurement, accepts the editor if the processing opens it, and
            // returns the output that was added last to the sensor.
            selectSourceRows(sensorRow(sensor), sensorRow(sensor));
            EditorAnswers editor(
                main->GenericInputs, [](TGenericInputs &editor) { editor.BtnOK->click(); });
            button(processing)->click();
            return sensor->Outputs.back().get();
        };
        TOutput *earlier = process(first, "SMP");
        TOutput *later = process(second, "MAX");
        // The maximum, made second, is moved in front of the sample. This gives an order that
        // differs from the order of making, so a file that lost it would be noticed.
        ASSERT_TRUE(page().MoveOutput(outputRow(later), outputRow(earlier)));
        // The current cell stays on the moved output for both edits that follow, the label and the
        // resolution.
        page().DestinationGrid->setCurrentCell(outputRow(later), 3);
        page().EditOutputLabel->setText(QStringLiteral("Renamed"));
        page().CommitOutputLabel();
        page().cbResolution->setCurrentIndex(1);
        emit page().cbResolution->activated(1);
        const QStringList order = shownOrder();
        QString event;
        if (c.advanced) {
            page().AdvOutputsCheckBox->click();
            page().cbDataEvent->click();
            const auto modal = [] { return QApplication::activeModalWidget(); };
            {
                // The click below returns after the dialog has closed, so the answers have to be
                // waiting before it. Closing the block ends them before the next dialog is
                // prepared.
                WhenShown dialog(modal, [](QWidget *shown) {
                    auto *dialog = dynamic_cast<TDataEvent *>(shown);
                    // A failure here leaves this callback, not the test; the check on Shown after
                    // the click covers a dialog that never appeared.
                    ASSERT_NE(dialog, nullptr);
                    dialog->Before->setText(QStringLiteral("10"));
                    dialog->TriggerConditionField->setCurrentText(QStringLiteral(">"));
                    dialog->TriggerValue->setText(QStringLiteral("5"));
                    dialog->After->setText(QStringLiteral("20"));
                    dialog->OKBtn->click();
                });
                page().BtnSetDataEvent->click();
                ASSERT_TRUE(dialog.Shown());
            }
            event = page().lblDescription->text();
            // The description joins the condition and the value without a space. The measurement
            // in front of them is whatever the dialog offered, so the end alone is compared here,
            // and the whole text after opening the file.
            EXPECT_TRUE(event.endsWith(QLatin1String(">5"))) << event.toStdString();
            {
                WhenShown dialog(modal, [](QWidget *shown) {
                    auto *dialog = dynamic_cast<TTableOptions *>(shown);
                    ASSERT_NE(dialog, nullptr);
                    // The second entry gives "Fill/Stop", as the text of the options shows after
                    // the file is opened again.
                    dialog->TableBehaviorCombo->setCurrentIndex(1);
                    dialog->StoreFilemarkCheckBox->click();
                    dialog->OKBtn->click();
                });
                page().BtnSetOptions->click();
                ASSERT_TRUE(dialog.Shown());
            }
        }
        // Leaving the page also commits the fields of the selected table; saved without it, the
        // file could miss what was typed last.
        ASSERT_TRUE(main->CanLeavePage()) << messages.join('|').toStdString();

        const QString path = main->Session().WorkingDirectory() + QStringLiteral("Trip.KZW");
        ASSERT_TRUE(main->SaveProgram(path, false));
        // Closing first makes sure that the values compared below come from the file and not from
        // the program still in memory.
        main->CloseProgram();
        ASSERT_TRUE(main->OpenProgramFile(path));
        main->GoToPage(TMain::OutputsPage);
        EXPECT_EQ(page().TableTabs->tabText(0), QStringLiteral("&1 ") + c.name);
        EXPECT_EQ(name->text(), QLatin1String(c.name));
        EXPECT_EQ(shownOrder(), order);
        // The moved output stands last but one.
        const QList<int> rows = firstRows();
        // The next line counts back from the end, so at least two outputs must be there: the moved
        // maximum and the sample behind it.
        ASSERT_GE(rows.size(), 2);
        const int moved = rows[rows.size() - 2];
        const TOutput *output = kzInitGrids::ObjectAs<TOutput>(page().DestinationGrid, moved, 1);
        EXPECT_EQ(output->OutputLabels.value(0), "Renamed");
        EXPECT_TRUE(output->FSLabelChanged);
        EXPECT_EQ(output->Resolution, TOutput::LowResolution);
        EXPECT_EQ(page().AdvOutputsCheckBox->isChecked(), c.advanced);
        if (c.advanced) {
            EXPECT_TRUE(page().cbDataEvent->isChecked());
            EXPECT_EQ(page().lblDescription->text(), event);
            EXPECT_EQ(page().lblConditions->text(), "Options:  Fill/Stop (stop when full)");
            // The first free flag was offered when the box was ticked, so flag 1 is stored.
            EXPECT_EQ(program().AdvancedOutputs[0]->Ad_FileMark, 1);
            // In the advanced mode the rate and unit appear in the advanced fields instead of the
            // plain ones.
            EXPECT_EQ(page().Ad_TimeIntervalField->text(), QLatin1String(c.rate));
            EXPECT_EQ(page().Ad_TimeUnitsField->currentText(), QLatin1String(c.units));
        } else {
            EXPECT_EQ(page().StorageRate->text(), QLatin1String(c.rate));
            EXPECT_EQ(page().StorageUnit->currentText(), QLatin1String(c.units));
        }

        answerMessages({QMessageBox::No});
        main->FinishStep();
        ASSERT_EQ(main->CurrentPage(), TMain::ResultsPage);
        // Finishing the step starts the generation but doesn't wait for it, so the file is read
        // after the form reports that it is done.
        ASSERT_TRUE(waitFor([&] { return !main->DLDForm->Busy(); }));
        QFile file(QFileInfo(path).path() + QStringLiteral("/Trip.DLD"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly))
            << main->DLDForm->ltbResults->getText().toStdString();
        // Carriage returns are removed so that the expected parts can be written with plain line
        // ends on any platform.
        const QString text = QString::fromLatin1(file.readAll()).remove(QLatin1Char('\r'));
        qsizetype at = 0;
        for (const QString &part : c.generated) {
            const qsizetype found = text.indexOf(part, at);
            EXPECT_GE(found, 0) << part.toStdString() << " after " << at << " in\n"
                                << text.toStdString();
            // Each part is searched from where the one before it was found, which checks the order
            // too. A missing part gives -1, and the larger of the two keeps the position, so the
            // parts after it are still tried.
            at = std::max(at, found);
        }
        file.close();
        main->CloseProgram();
        // The next model saves under the same name, so neither the program nor its generated text
        // may be left for it to find.
        QFile::remove(path);
        QFile::remove(file.fileName());
    }
}

TEST_F(OutputScreenTest, InTheSmallestWindowEveryControlStaysInsideItsFrame)
{
    copyShipped({"QLW1.DLF"});
    main->resize(800, 600);
    main->show();
    // Every control the frame shows lies within it.
    const auto within = [](const QWidget *frame) {
        // Direct children alone are compared, because their geometry is given in the frame's own
        // coordinates. That is why the page, the group and the panel inside it are each checked.
        for (const QWidget *control : frame->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            // Controls hidden by the page may keep any geometry. Asking relative to the frame
            // leaves them out without depending on whether the frame itself is shown.
            if (control->isVisibleTo(frame)) {
                EXPECT_TRUE(frame->rect().contains(control->geometry()))
                    << frame->objectName().toStdString() << " "
                    << control->objectName().toStdString();
            }
        }
    };
    // The wireless datalogger, whose advanced panel has the most rows, takes no shipped sensor.
    const struct
    {
        const char *model;
        bool output;
    } cases[] = {{"QL7X", true}, {"QL5TD/QL5ZV", true}, {"QLW1 Wireless", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.model);
        newProgram(QLatin1String(c.model));
        if (c.output) {
            TSensor *sensor = addSensor();
            ASSERT_NE(sensor, nullptr);
            selectSourceRows(sensorRow(sensor), sensorRow(sensor));
            button("SMP")->click();
        }
        // The plain layout comes first; the click then turns the same program to the advanced one,
        // so the panel is checked beside a filled grid.
        for (bool advanced : {false, true}) {
            if (advanced) {
                page().AdvOutputsCheckBox->click();
                // The longest "Store Based On".
                for (QCheckBox *box : {page().Ad_FlagsPortsCheckBox, page().Ad_MeasurementCheckBox,
                         page().cbDataEvent})
                    box->click();
            }
            // Layout changes caused by the clicks are carried out in the event loop, so the
            // positions are read after it has run.
            QApplication::processEvents();
            within(&page());
            within(page().GrpOutputs);
            within(page().AdvancedPanel);
            // The label box in the grid leaves the grid's scroll bar uncovered.
            if (c.output) {
                // The viewport leaves out the scroll bar. Its right edge is mapped into the panel
                // around the grid, whose coordinates the label box uses, so that the two can be
                // compared.
                const QWidget *viewport = page().DestinationGrid->viewport();
                ASSERT_TRUE(page().EditOutputLabel->isVisibleTo(&page()));
                EXPECT_LE(page().EditOutputLabel->geometry().right(),
                    viewport->mapTo(page().PnlOutputsGrid, viewport->rect().bottomRight()).x());
            }
        }
        main->CloseProgram();
    }
}

// The text is made by a static function from the stored description, so no window or program is
// needed.
TEST(OutputScreenTexts, EventDescriptionsInOneLine)
{
    // "?" as the trigger gives no text. The last field decides on the stop condition: with 0 it is
    // left out, with 1 it follows after " ,". A measurement is written with condition and value,
    // "Temp>25.5", a flag with its state alone: "Flag 3,high,0" becomes "Flag 3 high".
    const struct
    {
        const char *description;
        const char *text;
    } cases[] = {
        {"0,?,=,0,?,=,0,0,0", ""},
        {"10,Temp,>,25.5,?,=,0,20,0", "Temp>25.5"},
        {"10,Flag 3,high,0,Temp,<,3,20,1", "Flag 3 high ,Temp<3"},
        {"1,Temp,>=,1,Flag 2,low,0,2,1", "Temp>=1 ,Flag 2 low"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TOutputScreen::EventDescriptionText(QLatin1String(c.description)),
            QLatin1String(c.text))
            << c.description;
}
