/*
 * Drives a sensors page with real focus, clicks and keys, and checks what its commands leave in
 * the datalogger, the program and the page's own tree and grid. Tests either write small
 * definition files and wait for the tree built from them, or put sensors straight into the
 * datalogger and call ResetPage so that the grid shows them. Tree and grid are flattened to text,
 * so one comparison covers order, nesting and empty cells. A modal dialog is answered by a
 * callback queued before the click that opens it. Grid commands need the focus on the right
 * control and a current row before they are called.
 */
#include "generator-ui/sensors/GetReps.h"
#include "generator-ui/sensors/MuxSelection.h"
#include "generator-ui/sensors/SensorsScreen.h"
#include "generator-ui/shell/ImageComboBox.h"
#include "generator-ui/shell/InitGrids.h"
#include "model/devices/KzInLocCollection.h"
#include "model/devices/Multiplexer.h"
#include "model/measurements/ArrayAttribute.h"
#include "model/measurements/Sensor.h"
#include "tests/generator-ui/MainFixture.h"
#include "tests/support/WaitFor.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

// The page under test is built here and stands apart from main->SensorsScreen, the window's own
// page. Both work on the same main window, but a test has to choose which of the two it resets,
// focuses and reads.
class SensorsPage : public MainFixture
{
protected:
    // The order matters: the page is built on the main window, so create() comes first, and the
    // program is open before the page looks at it.
    void SetUp() override
    {
        create();
        openProgram(QStringLiteral("QL7X.DLF"));
        recordMessages();
        page = std::make_unique<TSensorsScreen>(*main);
        // A shown page of a fixed size has cells with real rectangles to click and controls that
        // can hold the focus; a hidden control can't.
        page->resize(760, 480);
        page->show();
    }

    // Focus decides what the page's commands act on; a dialog that was shown took the window's.
    void focus(QWidget *control)
    {
        // setFocus on a control of a window that isn't active only marks it as the one to get the
        // focus later, so the window is made active first.
        QApplication::setActiveWindow(page.get());
        control->setFocus();
    }
    // Destroys the page before the members that MainFixture holds. A test may have reset main by
    // this time.
    void TearDown() override { page.reset(); }

    // A sensor definition file: header lines after the section, the lines of its allocate.
    void writeSensor(const QString &folder, const QString &name, const QStringList &header,
        const QString &section = QStringLiteral("SensorFile"), const QStringList &allocate = {})
    {
        // Makes the folder with its missing parents, as for data/SENSORS; a folder that is there
        // already is no error.
        QDir().mkpath(dir.file(folder));
        QFile file(dir.file(folder + QLatin1Char('/') + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The first of two keys counts: the header given may set its own version.
        const QStringList lines = QStringList {"[" + section + "]"} + header
            + QStringList {"BriskletVersion=2.0", "comments", "About " + name, "EndComments",
                "PROCEDURE allocate"}
            + allocate + QStringList {"ENDPROC"};
        // Each line ends in CR LF, the last one too.
        file.write(lines.join("\r\n").toLatin1() + "\r\n");
    }

    // RefreshSensorTree only starts the build, which goes on after the call returns. Tests may
    // read tree() or look up a node() only once TreeBuildPending is false, so they come through
    // here after writing files.
    void buildTree()
    {
        page->RefreshSensorTree(true);
        ASSERT_TRUE(waitFor([&] { return !page->TreeBuildPending(); }));
    }

    // The tree as indented lines.
    std::string tree() const
    {
        QStringList lines;
        // The lambda calls itself, so it needs a declared type; with auto it couldn't name itself.
        // Parents come before their children, two blanks further in per level: Rain, three levels
        // below QL7X, gets six blanks.
        const std::function<void(QTreeWidgetItem *, int)> walk
            = [&](QTreeWidgetItem *node, int depth) {
                  lines << QString(depth * 2, QLatin1Char(' ')) + node->text(0);
                  for (int child = 0; child < node->childCount(); ++child)
                      walk(node->child(child), depth + 1);
              };
        for (int top = 0; top < page->AvailableSensors->topLevelItemCount(); ++top)
            walk(page->AvailableSensors->topLevelItem(top), 0);
        return lines.join(QLatin1Char('\n')).toStdString();
    }

    // Finds a node by the texts on the way to it, starting below the root, which carries the
    // device's name and is left out of the path. Texts are compared exactly, letter case included,
    // and the first match wins.
    QTreeWidgetItem *node(const QStringList &path) const
    {
        QTreeWidgetItem *at = page->AvailableSensors->topLevelItem(0);
        for (const QString &text : path) {
            QTreeWidgetItem *next = nullptr;
            for (int child = 0; at && child < at->childCount() && !next; ++child) {
                if (at->child(child)->text(0) == text)
                    next = at->child(child);
            }
            // A text that isn't found makes this null, and the test of "at" in the inner loop then
            // skips the rest of the path, so the caller gets null.
            at = next;
        }
        return at;
    }

    // One line per row: the sensor's cell, a bar, the measurement's cell. A sensor's further
    // measurements have an empty first cell, as in "|Amps", and the lone "|" that ends the
    // expected texts is the blank row at the bottom of the grid.
    std::string grid() const
    {
        QStringList rows;
        const QTableWidget *cells = page->SourceGrid;
        for (int row = 0; row < cells->rowCount(); ++row) {
            // A table cell that was never filled has no item at all, so it's read as empty text.
            const auto text = [&](int column) {
                return cells->item(row, column) ? cells->item(row, column)->text() : QString();
            };
            rows << text(0) + QLatin1Char('|') + text(1);
        }
        return rows.join(QLatin1Char('\n')).toStdString();
    }

    // Puts a sensor on the datalogger without a definition file, wiring or the page's knowledge;
    // the grid shows it after ResetPage. The reference stays good when more sensors are added,
    // because the list holds pointers and the sensor itself doesn't move.
    TSensor &sensorOnLogger(const QString &shortName)
    {
        auto sensor = std::make_unique<TSensor>();
        sensor->ShortName = shortName;
        sensor->FileName = shortName + QStringLiteral(".KZS");
        // The counter holds the last number given out, so it's raised first and the new sensor
        // gets a number of its own.
        sensor->SensorID = ++datalogger->NextSensorID;
        sensor->Device = datalogger.get();
        sensor->CanEdit = true;
        datalogger->Sensors.push_back(std::move(sensor));
        // The local pointer is empty after the move, so the sensor is reached through the list.
        return *datalogger->Sensors.back();
    }

    // A sensor with the names Volts and Amps in the grid, the first row current, and a real click
    // on Amps.
    void clickTheSecondOfTwoNames(TVariableAttribute *&result, TVariableAttribute *&current)
    {
        TSensor &volts = sensorOnLogger("SEVolt");
        // Add takes over the attribute and returns it as the base type; the cast goes back to the
        // type just made. The sensor owns it, so the callers' pointers last as long as the sensor
        // does.
        result = static_cast<TVariableAttribute *>(volts.Attributes.Add(
            std::make_unique<TVariableAttribute>("Result", "Voltage", "Volts", "mV", "AVG", 0)));
        current = static_cast<TVariableAttribute *>(volts.Attributes.Add(
            std::make_unique<TVariableAttribute>("Current", "Current", "Amps", "mA", "AVG", 0)));
        page->ResetPage();
        ASSERT_EQ(grid(), "SEVolt|Volts\n|Amps\n|");
        focus(page->SourceGrid);
        // With row 0 current, the click on row 1 has to change the row and reach the name in one
        // go.
        page->SourceGrid->setCurrentCell(0, 0);
        // visualRect gives viewport coordinates, which is why the click goes to the viewport and
        // not to the table.
        const QRect name = page->SourceGrid->visualRect(page->SourceGrid->model()->index(1, 1));
        QTest::mouseClick(page->SourceGrid->viewport(), Qt::LeftButton, {}, name.center());
    }

    // Empty until SetUp has a main window to build it on.
    std::unique_ptr<TSensorsScreen> page;
};

// Ten files give six leaves: E, F and G don't suit the QL7X, and C shares the leaf of A.
TEST_F(SensorsPage, TreeOfTheFilesThatSuitTheDevice)
{
    writeSensor("bin", "A.KZS", {"LongName=\\Analog\\Voltage\\Single Ended"});
    // Without the leading backslash and with a small v, it still lands in the Voltage folder that
    // A.KZS spelled.
    writeSensor("bin", "B.KZS", {"LongName=Analog\\voltage\\Differential"});
    // Same path as A.KZS but for letter case: no second leaf appears, and the leaf keeps the
    // spelling of A.KZS.
    writeSensor("bin", "C.KZS", {"LongName=\\Analog\\Voltage\\single ended", "DataLoggers="});
    writeSensor("bin", "D.KZS", {"LongName=\\Weather\\Rain", "DataLoggers=QL7X,QL95X"});
    writeSensor("bin", "E.KZS", {"LongName=\\Weather\\Elsewhere", "DataLoggers=QL1 Series"});
    // This version comes ahead of the 2.0 that writeSensor adds, so the file counts as version 99
    // and is left out.
    writeSensor("bin", "F.KZS", {"LongName=\\Weather\\Later", "BriskletVersion=99"});
    writeSensor("bin", "G.KZS", {"LongName=\\Mux\\Only", "MuxOnly=True", "Device=RX16"});
    // Sorting by character code puts the small a after the W of Weather.
    writeSensor("bin", "H.KZS", {"LongName=aqua\\Lower"});
    // The section name decides the branch: CalcFile goes under "Calculations & Control".
    writeSensor("bin", "CALC.KZS", {"LongName=\\Math\\Sum"}, "CalcFile");
    // A file from the user's folder joins the Analog folder made by the files in bin.
    writeSensor("data/SENSORS", "MINE.KZU", {"LongName=\\Analog\\Mine"});
    buildTree();
    // "Sensors" first, then case-sensitive order; one leaf for two spellings of a path.
    EXPECT_EQ(tree(),
        "QL7X\n"
        "  Sensors\n"
        "    Analog\n"
        "      Mine\n"
        "      Voltage\n"
        "        Differential\n"
        "        Single Ended\n"
        "    Weather\n"
        "      Rain\n"
        "    aqua\n"
        "      Lower\n"
        "  Calculations & Control\n"
        "    Math\n"
        "      Sum");
    // The first file whose path is spelled like the leaf.
    page->AvailableSensors->setCurrentItem(node({"Sensors", "Analog", "Voltage", "Single Ended"}));
    EXPECT_TRUE(page->SelectedSensorFile().endsWith("/A.KZS"));
    page->AvailableSensors->setCurrentItem(node({"Sensors", "Analog", "Mine"}));
    EXPECT_TRUE(page->SelectedSensorFile().endsWith("SENSORS/MINE.KZU"));
    EXPECT_TRUE(page->ActionAddSensor->isEnabled());
    // A folder stands for no file: the file name is empty and the action goes off, though it was
    // on for Mine just before.
    page->AvailableSensors->setCurrentItem(node({"Sensors", "Analog"}));
    EXPECT_EQ(page->SelectedSensorFile(), "");
    EXPECT_FALSE(page->ActionAddSensor->isEnabled());

    // An exclusive sensor on the datalogger leaves nothing to add.
    sensorOnLogger("Vane").Exclusive = true;
    // The sensor went straight into the datalogger, so the tree has to be asked for again and
    // waited for.
    page->RefreshSensorTree(false);
    ASSERT_TRUE(waitFor([&] { return !page->TreeBuildPending(); }));
    EXPECT_EQ(tree(), "No more sensors can be added.");
    EXPECT_FALSE(page->ActionAddSensor->isEnabled());
}

TEST_F(SensorsPage, RepetitionsAddAGroupAndRemoveItWhole)
{
    writeSensor("bin", "THERM.KZS",
        {"LongName=\\Temperature\\Probe", "ShortName=Therm", "Reps=4", "UserRepsEnabled=1"});
    // Without UserRepsEnabled the sensor is added with no question asked, so no answer is queued
    // for it below.
    writeSensor("bin", "ONCE.KZS", {"LongName=\\Temperature\\Once", "ShortName=Once"});
    buildTree();
    page->AvailableSensors->setCurrentItem(node({"Sensors", "Temperature", "Probe"}));
    QString prompt;
    // Queued before the click, because the click doesn't return until the dialog is closed. The
    // timer fires in the dialog's own event loop, when the dialog is the active modal widget.
    QTimer::singleShot(0, qApp, [&] {
        auto *dialog = static_cast<TGetReps *>(QApplication::activeModalWidget());
        prompt = dialog->Prompt->text();
        dialog->SpinEdit->setValue(3);
        dialog->OKBtn->click();
    });
    page->BtnAddSensor->click();
    // The question uses the leaf's text, Probe, while the grid shows the short name, Therm.
    EXPECT_EQ(prompt, "How many Probe sensors do you want to add?");
    page->AvailableSensors->setCurrentItem(node({"Sensors", "Temperature", "Once"}));
    page->AddSelectedSensor();
    EXPECT_EQ(grid(), "1 Therm (1 of 3)|\n2 Therm (2 of 3)|\n3 Therm (3 of 3)|\nOnce|\n|");
    ASSERT_EQ(datalogger->Sensors.size(), 4u);
    // The first copy holds the size of the group, and a later copy points back to it through
    // ParentSensorID.
    EXPECT_EQ(datalogger->Sensors[0]->Reps, 3);
    EXPECT_EQ(datalogger->Sensors[2]->ParentSensorID, datalogger->Sensors[0]->SensorID);
    EXPECT_TRUE(program->Modified);

    // A stored group may claim more than it holds: only its own copies go with it.
    datalogger->Sensors[0]->Reps = 5;
    focus(page->SourceGrid);
    // Row 1 is the second copy, so the whole group has to go from a member that isn't its first.
    // Counting five sensors from the first would take Once as well and run past the four that
    // exist.
    page->SourceGrid->setCurrentCell(1, 0);
    ASSERT_TRUE(page->ActionRemoveSensor->isEnabled());
    page->BtnRemove->click();
    EXPECT_EQ(grid(), "Once|\n|");
}

// With every channel the sensor asks for taken, no copy of it is offered, and OK adds none.
TEST_F(SensorsPage, NoRoomLeftOffersNoRepetitions)
{
    writeSensor("bin", "FLOW.KZS",
        {"LongName=\\Flow\\Meter", "ShortName=Flow", "Reps=4", "UserRepsEnabled=1"}, "SensorFile",
        {"  ReqConnection('PULSE', 'Pulse', 'White')"});
    const int pulse = datalogger->FindChannelIndex("PULSE");
    // Takes channels 1 and 2, which leaves the QL7X no free PULSE input for the meter.
    for (const int channel : {1, 2})
        ASSERT_TRUE(datalogger->Connect(pulse, channel, "Rain", {"White"}, 100, QString(), 0, 1));
    buildTree();
    page->AvailableSensors->setCurrentItem(node({"Sensors", "Flow", "Meter"}));
    struct
    {
        // The fields start at a value the dialog isn't expected to offer: if the callback never
        // ran, the checks for 0 would fail.
        int minimum = -1;
        int maximum = -1;
        int value = -1;
        QString assist;
    } offered;
    // The values are copied out while the dialog is open, so the checks after the click don't need
    // the dialog any more.
    whenShown<TGetReps>([&offered] {
        auto *dialog = static_cast<TGetReps *>(QApplication::activeModalWidget());
        offered = {dialog->SpinEdit->minimum(), dialog->SpinEdit->maximum(),
            dialog->SpinEdit->value(), dialog->Assist->text()};
        dialog->OKBtn->click();
    });
    page->BtnAddSensor->click();
    // The minimum has to drop to 0 too; with a minimum of 1, OK would ask for a sensor that has no
    // room.
    EXPECT_EQ(offered.minimum, 0);
    EXPECT_EQ(offered.maximum, 0);
    EXPECT_EQ(offered.value, 0);
    EXPECT_EQ(offered.assist.toStdString(), "(There is room for 0 adjacent sensors.)");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_TRUE(datalogger->Sensors.empty());
}

TEST_F(SensorsPage, MeasurementsRenamedInTheGrid)
{
    TSensor &volts = sensorOnLogger("SEVolt");
    auto *result = static_cast<TVariableAttribute *>(volts.Attributes.Add(
        std::make_unique<TVariableAttribute>("Result", "Voltage", "Volts", "mV", "AVG", 0)));
    auto *levels = static_cast<TArrayAttribute *>(volts.Attributes.Add(
        std::make_unique<TArrayAttribute>("Levels", "Levels", "Lvl", "m", QString(), 3, 0)));
    // The array's own row shows Lvl(1). Element 2 has an attribute of its own and so a row of its
    // own.
    volts.Attributes.Add(std::make_unique<TArrayElementAttribute>(levels, 2));
    TSensor &pump = sensorOnLogger("Pump");
    auto *source = static_cast<TReferenceMemLocAttribute *>(
        pump.Attributes.Add(std::make_unique<TReferenceMemLocAttribute>()));
    // Pump refers to the measurement by name and shows none of its own in the grid, so the rename
    // below has to reach a sensor that isn't being edited.
    source->SetValue("Volts");
    page->ResetPage();
    ASSERT_EQ(grid(), "SEVolt|Volts\n|Lvl(1)\n|Lvl(2)\nPump|\n|");

    // Typing: a blank becomes "_", characters no name may hold are dropped.
    focus(page->SourceGrid);
    page->SourceGrid->setCurrentCell(0, 0);
    ASSERT_TRUE(page->EditMeasurement->isVisible());
    focus(page->EditMeasurement);
    page->EditMeasurement->selectAll();
    // Thirteen keys leave eight characters: the blank turns into "_" and the five signs - . ( ) /
    // are dropped as they are typed.
    QTest::keyClicks(page->EditMeasurement, "In V-o.l(t)s/");
    EXPECT_EQ(page->EditMeasurement->text(), "In_Volts");
    QTest::keyClick(page->EditMeasurement, Qt::Key_Return);
    EXPECT_EQ(result->GetValue(), "In_Volts");
    EXPECT_TRUE(result->UserEdited);
    // The name is kept in several places that must agree: the attribute, the program's location at
    // InLocAddr, the reference in Pump and the grid's cell.
    EXPECT_EQ(program->InLocs().NameOf(result->InLocAddr), "In_Volts");
    EXPECT_EQ(source->GetValue(), "In_Volts");
    EXPECT_EQ(page->SourceGrid->item(0, 1)->text(), "In_Volts");
    // Enter went on to the next row's name.
    EXPECT_EQ(page->SourceGrid->currentRow(), 1);

    // The same name in other letters changes nothing.
    page->SourceGrid->setCurrentCell(0, 0);
    focus(page->EditMeasurement);
    page->EditMeasurement->setText("IN_VOLTS");
    QTest::keyClick(page->EditMeasurement, Qt::Key_Return);
    EXPECT_EQ(result->GetValue(), "In_Volts");

    // An array element is renamed through its alias, made on first use.
    page->RenameMeasurement(volts.Attributes.GetItem(2), "Deep");
    // The 2 passed to AliasAt is the element's number in the array; the 2 passed to GetItem is the
    // attribute's place in the sensor, after Volts and Levels. They only happen to be equal.
    ASSERT_NE(levels->AliasAt(2), nullptr);
    EXPECT_EQ(levels->AliasAt(2)->GetValue(), "Deep");
    EXPECT_EQ(levels->AliasAt(2)->Handle, TAliasAttribute::DefaultName("Levels", 2));
    page->RenameMeasurement(volts.Attributes.GetItem(2), "Deeper");
    // The second rename changes the alias that the first one made; a second alias for the same
    // element would make this 2.
    EXPECT_EQ(levels->AliasList().size(), 1u);
    EXPECT_EQ(levels->AliasAt(2)->GetValue(), "Deeper");
}

// A click on the name of another row than the current one: the keys that follow are the name's.
TEST_F(SensorsPage, OneClickOnANameThenTypingRenamesIt)
{
    TVariableAttribute *result = nullptr;
    TVariableAttribute *current = nullptr;
    // An ASSERT that fails in a helper leaves only the helper. This wrapper ends the test as well,
    // before it uses pointers that may still be null.
    ASSERT_NO_FATAL_FAILURE(clickTheSecondOfTwoNames(result, current));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    // The keys go to whatever holds the focus, not to the edit box by name, so the test also
    // proves that the click brought the focus there.
    QTest::keyClicks(QApplication::focusWidget(), "In");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

    // The typed text follows the old name: the click leaves the caret at the end with nothing
    // selected.
    EXPECT_EQ(current->GetValue().toStdString(), "AmpsIn");
    EXPECT_EQ(result->GetValue().toStdString(), "Volts");
    EXPECT_EQ(page->SourceGrid->item(1, 1)->text().toStdString(), "AmpsIn");
}

// Escape takes back what was typed in a name and gives the keys to the grid again.
TEST_F(SensorsPage, EscapeInANameGivesBackTheOldName)
{
    TVariableAttribute *result = nullptr;
    TVariableAttribute *current = nullptr;
    ASSERT_NO_FATAL_FAILURE(clickTheSecondOfTwoNames(result, current));
    ASSERT_EQ(QApplication::focusWidget(), page->EditMeasurement);
    QTest::keyClicks(page->EditMeasurement, "In");
    QTest::keyClick(page->EditMeasurement, Qt::Key_Escape);

    EXPECT_EQ(QApplication::focusWidget(), page->SourceGrid);
    EXPECT_EQ(page->EditMeasurement->text().toStdString(), "Amps");
    // Nothing typed is left to be taken when the focus moves on.
    focus(page->AvailableSensors);
    EXPECT_EQ(current->GetValue().toStdString(), "Amps");
    EXPECT_EQ(page->SourceGrid->item(1, 1)->text().toStdString(), "Amps");
    // Typing alone doesn't mark the program as changed; only a name that is taken does.
    EXPECT_FALSE(program->Modified);
}

// The main window closed while a control of its sensors page holds the focus: the page goes with
// the window, its controls one after the other, and the focus each gives up reaches no page whose
// controls are gone.
TEST_F(SensorsPage, TheWindowGoesWithTheFocusOnItsSensorsPage)
{
    // This test uses the window's own page. The fixture's page stays up meanwhile and is deleted
    // in TearDown.
    main->show();
    main->ShowSensorsPage();
    QApplication::setActiveWindow(main.get());
    main->SensorsScreen->memoComments->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), main->SensorsScreen->memoComments);
    main.reset();
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
}

TEST_F(SensorsPage, ARenameReachesTheCalculationsThatUseTheName)
{
    TSensor &panel = sensorOnLogger("Panel");
    panel.Attributes.Add(
        std::make_unique<TVariableAttribute>("Result", "Voltage", "PanelV", "V", "AVG", 0));
    auto calculation = std::make_unique<TSensor>("usrentrd.kzs", ++datalogger->NextSensorID);
    // Only the first line uses the measurement. In the second the name stands in a comment after
    // ";", and PanelV2 in the third is a different name that merely begins the same way, so a
    // plain text replacement would spoil both.
    for (const char *line : {"Watts = PanelV * 2", "; PanelV from the panel", "Low = PanelV2"})
        calculation->Attributes.Add(std::make_unique<TExpressionAttribute>("expr", line));
    // Taken before the pointer is moved into the list; the sensor stays where it is in memory, so
    // the reference holds.
    TSensor &calculations = *calculation;
    datalogger->Sensors.push_back(std::move(calculation));
    page->ResetPage();

    focus(page->SourceGrid);
    page->SourceGrid->setCurrentCell(0, 0);
    focus(page->EditMeasurement);
    page->EditMeasurement->setText("Battery");
    QTest::keyClick(page->EditMeasurement, Qt::Key_Return);
    QStringList lines;
    for (int index = 0; index < calculations.Attributes.Count(); ++index)
        lines << calculations.Attributes.GetItem(index)->GetValue();
    EXPECT_EQ(
        lines, QStringList({"Watts = Battery * 2", "; PanelV from the panel", "Low = PanelV2"}));
}

TEST_F(SensorsPage, DevicesAddedAndRemovedWithTheirTabs)
{
    writeSensor("bin", "PLAIN.KZS", {"LongName=\\Plain", "ShortName=Plain"});
    buildTree();
    sensorOnLogger("First");
    page->AddMultiplexer("RX16");
    page->AddMultiplexer("RX16");
    // Devices of the same kind are numbered only while there are several: once one is removed, the
    // other reads plain "RX16 (not wired)".
    EXPECT_EQ(grid(), "First|\n1 RX16 (not wired)|\n2 RX16 (not wired)|\n|");
    ASSERT_EQ(page->OutLineNoteBook->count(), 3);
    EXPECT_EQ(page->OutLineNoteBook->tabText(0), "QL7X");
    EXPECT_EQ(page->OutLineNoteBook->tabText(2), "2  RX16");
    // A device just added becomes the current one, and the grid moves to its row.
    EXPECT_EQ(page->GetCurrentDevice(), datalogger->Multiplexers[1].get());
    EXPECT_EQ(page->SourceGrid->currentRow(), 2);

    page->OutLineNoteBook->setCurrentIndex(0);
    EXPECT_EQ(page->GetCurrentDevice(), datalogger.get());
    focus(page->SourceGrid);
    // Row 1 is the first RX16. The datalogger's tab is in front by now, so a device can be removed
    // while another tab is shown.
    page->SourceGrid->setCurrentCell(1, 0);
    ASSERT_TRUE(page->ActionRemoveSensor->isEnabled());
    EXPECT_FALSE(page->ActionEditSensor->isEnabled());
    page->RemoveCurrentRow();
    EXPECT_EQ(grid(), "First|\nRX16 (not wired)|\n|");
    EXPECT_EQ(page->OutLineNoteBook->count(), 2);
    EXPECT_EQ(datalogger->Multiplexers.size(), 1u);
}

TEST_F(SensorsPage, CustomSensorDeletedToTheTrashAfterYes)
{
    // On Linux the trash lies under XDG_DATA_HOME, so the deleted file goes to the test's folder
    // and not to the user's trash.
    qputenv("XDG_DATA_HOME", dir.file("trash-home").toUtf8());
    writeSensor("data/SENSORS", "MINE.KZU", {"LongName=\\Mine"});
    const QString file = dir.file("data/SENSORS/MINE.KZU");
    buildTree();
    page->AvailableSensors->setCurrentItem(node({"Sensors", "Mine"}));
    recordMessages(QMessageBox::No);
    page->DeleteCustomSensor();
    EXPECT_TRUE(QFile::exists(file));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0],
        "Are you sure you wish to delete this sensor?\r\n" + file + " will be deleted.");
    recordMessages(QMessageBox::Yes);
    page->DeleteCustomSensor();
    EXPECT_FALSE(QFile::exists(file));
    // Deleting the file starts a new build of the tree by itself; the test only waits for it.
    ASSERT_TRUE(waitFor([&] { return !page->TreeBuildPending(); }));
    // With its only file gone, the Sensors branch goes too and just the device's root is left.
    EXPECT_EQ(tree(), "QL7X");
    // The environment belongs to the whole process and would carry over into later tests.
    qunsetenv("XDG_DATA_HOME");
}

TEST_F(SensorsPage, WiredDeviceLosingItsLastSensorStaysInPlaceUnwired)
{
    sensorOnLogger("First");
    page->AddMultiplexer("RX16");
    TMultiplexer *device = datalogger->Multiplexers.back().get();
    const int place = device->PlaceHolder;
    // The wiring is a sensor in the datalogger's list whose Device is the multiplexer. The link is
    // made in both directions, here and through MuxToLoggerWiring, together with the Connected
    // flag.
    TSensor &wiring = sensorOnLogger("RX16");
    wiring.FileName = "RX16.MUX";
    wiring.MuxToLogger = true;
    wiring.Device = device;
    device->MuxToLoggerWiring = &wiring;
    device->Connected = true;
    auto probe = std::make_unique<TSensor>();
    probe->ShortName = "Probe";
    probe->SensorID = ++datalogger->NextSensorID;
    probe->Device = device;
    device->Sensors.push_back(std::move(probe));
    sensorOnLogger("Last");
    page->ResetPage();
    // The wiring's place in the datalogger's list decides where the device stands, and the
    // device's own sensors follow it directly, ahead of Last.
    ASSERT_EQ(grid(), "First|\nRX16|\nProbe|\nLast|\n|");
    // Red marks the wired device, blue a sensor on it, and black a sensor on the datalogger
    // itself.
    EXPECT_EQ(page->SourceGrid->item(1, 0)->foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(page->SourceGrid->item(2, 0)->foreground().color(), QColor(0, 0, 255));
    EXPECT_EQ(page->SourceGrid->item(3, 0)->foreground().color(), QColor(Qt::black));

    focus(page->SourceGrid);
    page->SourceGrid->setCurrentCell(2, 0);
    page->RemoveCurrentRow();
    EXPECT_EQ(grid(), "First|\nRX16 (not wired)|\nLast|\n|");
    ASSERT_EQ(datalogger->Multiplexers.size(), 1u);
    EXPECT_EQ(datalogger->Multiplexers[0]->PlaceHolder, place);
    EXPECT_FALSE(datalogger->Multiplexers[0]->Connected);
    // First, the wiring and Last made three; the wiring has gone. Probe was in the device's own
    // list and never counted here.
    EXPECT_EQ(datalogger->Sensors.size(), 2u);

    // A wired device's own row takes the device, its sensors and its wiring.
    page->SourceGrid->setCurrentCell(1, 0);
    page->RemoveCurrentRow();
    EXPECT_EQ(grid(), "First|\nLast|\n|");
    // Row 1 read "RX16 (not wired)" by this time, so removing it empties the device list and
    // leaves First and Last alone.
    EXPECT_TRUE(datalogger->Multiplexers.empty());
}

TEST_F(SensorsPage, ADeviceAddedAndWiredByItsFirstSensor)
{
    // Shipped files this time, because adding the sensor goes through the real definitions of the
    // device and its wiring.
    copyShipped({"RX16.MUX", "RX16THRM.KZS"});
    buildTree();
    sensorOnLogger("First");
    // Add Device offers the device files that suit the datalogger.
    QStringList offered;
    QTimer::singleShot(0, qApp, [&] {
        auto *dialog = dynamic_cast<TMuxSelection *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        for (int item = 0; item < dialog->Multiplexers->count(); ++item)
            offered << dialog->Multiplexers->itemText(item);
        dialog->OKBtn->click();
    });
    ASSERT_TRUE(page->ActionAddDevice->isEnabled());
    page->ActionAddDevice->trigger();
    EXPECT_EQ(offered, QStringList({"RX16"}));
    ASSERT_EQ(datalogger->Multiplexers.size(), 1u);
    TMultiplexer *device = datalogger->Multiplexers[0].get();
    EXPECT_EQ(page->GetCurrentDevice(), device);
    // The new device is the current one, so this builds its tree and not the datalogger's.
    buildTree();
    EXPECT_EQ(tree(), "RX16\n  Sensors\n    Temperature\n      Multiplexed Thermistor");

    // The first sensor wires the device to the datalogger, then sits on the device.
    page->AvailableSensors->setCurrentItem(
        node({"Sensors", "Temperature", "Multiplexed Thermistor"}));
    // One call does two things: it adds the wiring to the datalogger's sensors and MuxTherm to the
    // device's.
    page->AddSelectedSensor();
    ASSERT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_TRUE(device->Connected);
    EXPECT_EQ(device->Filename, "RX16.MUX");
    ASSERT_EQ(device->Sensors.size(), 1u);
    EXPECT_EQ(device->Sensors[0]->ShortName, "MuxTherm");
    const TSensor *wiring = datalogger->Sensors.back().get();
    EXPECT_TRUE(wiring->MuxToLogger);
    EXPECT_EQ(wiring->Device, device);
    EXPECT_EQ(grid(), "First|\nRX16|\nMuxTherm|MuxT\n|");
    // The wired device's tree is built from the files of its own wiring.
    ASSERT_TRUE(waitFor([&] { return !page->TreeBuildPending(); }));
    EXPECT_NE(node({"Sensors", "Temperature", "Multiplexed Thermistor"}), nullptr);

    // Its last sensor gone, the device stays at its place, unwired, and its wiring is gone.
    focus(page->SourceGrid);
    // Row 2 is MuxTherm, the device's only sensor.
    page->SourceGrid->setCurrentCell(2, 0);
    ASSERT_TRUE(page->ActionRemoveSensor->isEnabled());
    page->BtnRemove->click();
    EXPECT_EQ(grid(), "First|\nRX16 (not wired)|\n|");
    ASSERT_EQ(datalogger->Multiplexers.size(), 1u);
    EXPECT_FALSE(datalogger->Multiplexers[0]->Connected);
    EXPECT_EQ(datalogger->Sensors.size(), 1u);
    // The datalogger's inputs were given back: the device can be wired again.
    page->SetCurrentDevice(datalogger->Multiplexers[0].get());
    buildTree();
    page->AvailableSensors->setCurrentItem(
        node({"Sensors", "Temperature", "Multiplexed Thermistor"}));
    page->AddSelectedSensor();
    // The same rows as after the first time: had the inputs stayed taken, the wiring would have
    // found none.
    EXPECT_EQ(grid(), "First|\nRX16|\nMuxTherm|MuxT\n|");
}

TEST_F(SensorsPage, NamesCheckedBeforeThePageIsLeft)
{
    TSensor &volts = sensorOnLogger("SEVolt");
    auto *result = static_cast<TVariableAttribute *>(volts.Attributes.Add(
        std::make_unique<TVariableAttribute>("Result", "Voltage", "Volts", "mV", "AVG", 0)));
    auto *levels = static_cast<TArrayAttribute *>(volts.Attributes.Add(
        std::make_unique<TArrayAttribute>("Levels", "Levels", "Lvl", "m", QString(), 3, 0)));
    TAttribute *element = volts.Attributes.Add(std::make_unique<TArrayElementAttribute>(levels, 2));
    TSensor &other = sensorOnLogger("Other");
    other.Attributes.Add(
        std::make_unique<TVariableAttribute>("Result", "Voltage", "Other", "mV", "AVG", 0));
    // CanLeavePage below asks the page that the main window is showing, so that has to be its
    // sensors page.
    main->ShowPage(TMain::SensorsPage);
    page->ResetPage();
    ASSERT_EQ(grid(), "SEVolt|Volts\n|Lvl(1)\n|Lvl(2)\nOther|Other\n|");
    EXPECT_TRUE(page->CheckNames());

    const struct
    {
        TAttribute *attribute;
        const char *name;
        // The row that the failed check makes current; -1 goes with a null message, for a name
        // that passes.
        int row;
        const char *message;
    } cases[] = {
        {result, "", 0, "Input is required in this field"},
        {result, "Volts_In_V", 0,
            "The measurement name 'Volts_In_V' has illegal characters or it has more than 9 "
            "characters"},
        {result, "9Volts", 0,
            "The measurement name '9Volts' has illegal characters or it has more than 9 "
            "characters"},
        // Checked from the bottom up: the other sensor's name is found first.
        {result, "Other", 3, "The measurement name 'Other' has been used more than once"},
        // An array element is named by its alias, which may be longer.
        {element, "Deepest_Level_16", -1, nullptr},
        {element, "Deepest_Level_17x", 2,
            "The alias name 'Deepest_Level_17x' has illegal characters or it has more than 16 "
            "characters"},
        {element, "Deep", -1, nullptr},
    };
    // An alias set by one case is still there in the next, and the last case leaves a valid one
    // behind for the checks after the loop. The lengths sit on the limits: Volts_In_V has 10
    // characters against 9, Deepest_Level_16 just 16, Deepest_Level_17x 17.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Gives the measurement a good name again, so that a bad one from the case before isn't
        // found in its place.
        page->RenameMeasurement(result, "Volts");
        // As a program file may hold the name: the page itself takes none that is taken.
        if (auto *variable = dynamic_cast<TVariableAttribute *>(c.attribute))
            variable->SetValue(QLatin1String(c.name));
        else
            page->RenameMeasurement(c.attribute, QLatin1String(c.name));
        // SetValue is called on the attribute directly, so the program's location is renamed here
        // to match it.
        program->InLocs().Rename(result->InLocAddr, result->GetValue());
        page->ResetPage();
        messages.clear();
        EXPECT_EQ(page->CheckNames(), c.message == nullptr);
        if (c.message) {
            EXPECT_EQ(messages.value(0), QLatin1String(c.message));
            EXPECT_EQ(page->SourceGrid->currentRow(), c.row);
            EXPECT_EQ(page->SourceGrid->currentColumn(), 1);
        } else {
            EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        }
    }
    // A name still being typed is taken before the check.
    focus(page->SourceGrid);
    page->SourceGrid->setCurrentCell(0, 0);
    focus(page->EditMeasurement);
    page->EditMeasurement->setText("Volts_Long");
    messages.clear();
    EXPECT_FALSE(page->CheckNames());
    // The ten-character name was taken first and refused afterwards: a failed check doesn't bring
    // the old name back.
    EXPECT_EQ(result->GetValue(), "Volts_Long");
    // The main window asks its sensors page before the page is left; other pages have nothing
    // to check.
    main->SensorsScreen->ResetPage();
    EXPECT_FALSE(main->CanLeavePage());
    // ShowPage changes the page in spite of the bad name; the question is asked by CanLeavePage
    // alone.
    main->ShowPage(TMain::HomePage);
    EXPECT_TRUE(main->CanLeavePage());
}

// The box starts with the cell's name, here an array element's with its parentheses: the keys go
// in where they are typed, and the name committed holds none of the characters no name may hold.
TEST_F(SensorsPage, KeysTypedInsideANameWithParenthesesLandAtTheCaret)
{
    TSensor &probe = sensorOnLogger("Probe");
    auto *depths = static_cast<TArrayAttribute *>(probe.Attributes.Add(
        std::make_unique<TArrayAttribute>("Depths", "Depths", "SoilVWC", "%", QString(), 3, 0)));
    probe.Attributes.Add(std::make_unique<TArrayElementAttribute>(depths, 2));
    page->ResetPage();
    ASSERT_EQ(grid(), "Probe|SoilVWC(1)\n|SoilVWC(2)\n|");
    focus(page->SourceGrid);
    page->SourceGrid->setCurrentCell(1, 0);
    focus(page->EditMeasurement);
    // Position 7 is just behind SoilVWC and before the parenthesis.
    page->EditMeasurement->setCursorPosition(7);
    QTest::keyClicks(page->EditMeasurement, "Deep");
    EXPECT_EQ(page->EditMeasurement->text().toStdString(), "SoilVWCDeep(2)");

    QTest::keyClick(page->EditMeasurement, Qt::Key_Return);
    ASSERT_NE(depths->AliasAt(2), nullptr);
    // Twelve characters are too many for a measurement but fit the 16 of an alias, so CheckNames
    // passes.
    EXPECT_EQ(depths->AliasAt(2)->GetValue().toStdString(), "SoilVWCDeep2");
    EXPECT_EQ(page->SourceGrid->item(1, 1)->text().toStdString(), "SoilVWCDeep2");
    EXPECT_TRUE(page->CheckNames()) << messages.join('|').toStdString();
}

// A name pasted whole is committed, when the box loses the focus, without the characters no
// name may hold; one of nothing else renames nothing.
TEST_F(SensorsPage, APastedNameIsCommittedWithoutWhatNoNameMayHold)
{
    TVariableAttribute *result = nullptr;
    TVariableAttribute *current = nullptr;
    ASSERT_NO_FATAL_FAILURE(clickTheSecondOfTwoNames(result, current));
    const struct
    {
        const char *pasted;
        const char *committed;
    } cases[] = {
        {"Deep Soil(1)", "Deep_Soil1"},
        {"A.m:p<s>", "Amps"},
        {"(-)", "Amps"},
    };
    // The cases build on each other: the third leaves nothing usable, so it keeps the Amps that
    // the second one committed.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pasted);
        page->SourceGrid->setCurrentCell(1, 0);
        focus(page->EditMeasurement);
        page->EditMeasurement->selectAll();
        QApplication::clipboard()->setText(QLatin1String(c.pasted));
        QTest::keyClick(page->EditMeasurement, Qt::Key_V, Qt::ControlModifier);
        // Pasted text enters the box as it is, unlike typed keys, which are filtered one by one;
        // it's cleaned when the name is committed.
        ASSERT_EQ(page->EditMeasurement->text().toStdString(), c.pasted);
        // Moving the focus to the grid commits the name; no Enter is pressed.
        focus(page->SourceGrid);
        EXPECT_EQ(current->GetValue().toStdString(), c.committed);
        EXPECT_EQ(page->SourceGrid->item(1, 1)->text().toStdString(), c.committed);
        EXPECT_EQ(page->EditMeasurement->text().toStdString(), c.committed);
    }
}
