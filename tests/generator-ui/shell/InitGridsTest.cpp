/*
 * Checks the two grid fillers of kzInitGrids against a real program's datalogger. Helpers append
 * sensors, attributes and outputs straight to the model, a test has one table widget filled from
 * it, and the cell texts are then compared with the expected rows. The cells also carry pointers
 * to the model objects they show, so the tests compare those with the objects the helpers
 * returned. A program has to be open before sensors are added.
 */
#include "generator-ui/shell/InitGrids.h"
#include "model/devices/Multiplexer.h"
#include "model/measurements/ArrayAttribute.h"
#include "model/measurements/Output.h"
#include "model/measurements/Sensor.h"
#include "tests/generator-ui/MainFixture.h"

#include <QTableWidget>

class MeasurementGrids : public MainFixture
{
protected:
    void SetUp() override
    {
        create();
        openProgram(QStringLiteral("QL7X.DLF"));
    }

    // A sensor of the datalogger, with the next id, from the file name alone.
    TSensor &addSensor(const QString &shortName, const QString &file = {})
    {
        auto sensor = std::make_unique<TSensor>();
        sensor->ShortName = shortName;
        sensor->FileName = file.isEmpty() ? shortName + QStringLiteral(".KZS") : file;
        // The counter holds the last id given, so it is raised before it is read: at 4, the sensor
        // gets 5 and the counter stays at 5.
        sensor->SensorID = ++datalogger->NextSensorID;
        sensor->Device = datalogger.get();
        datalogger->Sensors.push_back(std::move(sensor));
        // The local pointer is empty after the move, so the sensor is reached through the list.
        // The reference outlives later additions, because the list holds pointers and growing it
        // does not move the sensor itself.
        return *datalogger->Sensors.back();
    }
    template<class T> T &add(TSensor &sensor, std::unique_ptr<T> attribute)
    {
        // The cast back is sound only because the attribute returned is the one just handed over,
        // whose type is T.
        return *static_cast<T *>(sensor.Attributes.Add(std::move(attribute)));
    }
    TVariableAttribute &addResult(TSensor &sensor, const QString &name)
    {
        return add(sensor,
            std::make_unique<TVariableAttribute>(
                name, name, name, QStringLiteral("mV"), QString(), 0));
    }

    // Column texts of the rows above the grid's last, empty one.
    static std::string rows(const QTableWidget &grid)
    {
        QStringList texts;
        // The loop also visits the trailing empty row, which comes out as a bare "|". A cell
        // without an item reads as empty text.
        for (int row = 0; row < grid.rowCount(); ++row) {
            const auto text = [&](int column) {
                return grid.item(row, column) ? grid.item(row, column)->text() : QString();
            };
            texts << text(0) + QLatin1Char('|') + text(1);
        }
        return texts.join(QLatin1Char('\n')).toStdString();
    }

    QTableWidget grid;
};

// Builds one sensor for each listing rule, then compares the whole grid in a single text, so a row
// too many or out of order shows up as well.
TEST_F(MeasurementGrids, SensorsWithTheirMeasurementsInProgramOrder)
{
    // Added first but expected last: the calculations are listed below the other sensors.
    TSensor &calculation = addSensor(QStringLiteral("UsrCalc"), QStringLiteral("usrentrd.kzs"));
    add(calculation, std::make_unique<TExpressionAttribute>("E1", "Sum = A + B"));
    add(calculation, std::make_unique<TExpressionAttribute>("E2", "Sum = A - B"));
    add(calculation, std::make_unique<TExpressionAttribute>("E3", "; a comment"));
    add(calculation, std::make_unique<TExpressionAttribute>("E4", "Diff = A - B"));
    // The trailing underscore carries the expression on past the comment line E6 to E7. The seven
    // expressions therefore give three rows: Sum, Diff and Avg.
    add(calculation, std::make_unique<TExpressionAttribute>("E5", "Avg = (A + _"));
    add(calculation, std::make_unique<TExpressionAttribute>("E6", "; the second half"));
    add(calculation, std::make_unique<TExpressionAttribute>("E7", "B) / 2"));

    TSensor &volts = addSensor(QStringLiteral("SEVolt"));
    addResult(volts, QStringLiteral("Volts"));
    // Of this sensor's four attributes only Volts gets a row; the silent one, the disabled one and
    // the fixed text "Lead" do not.
    addResult(volts, QStringLiteral("Hidden")).Silent = true;
    addResult(volts, QStringLiteral("Off")).SetEnabled(false);
    add(volts, std::make_unique<TImmutableStringAttribute>("Lead", "1H"));

    TSensor &quiet = addSensor(QStringLiteral("Quiet"));
    // A sensor with nothing to show still keeps its own row, with an empty measurement: "Quiet|".
    addResult(quiet, QStringLiteral("Nothing")).Silent = true;

    // No sensor is wired to it, hence "(not wired)" in its row. The pointer is kept for the
    // identity check further down.
    TMultiplexer *device = new TMultiplexer(QStringLiteral("RX16"));
    datalogger->Multiplexers.emplace_back(device);

    for (int rep = 1; rep <= 3; ++rep) {
        TSensor &therm = addSensor(QStringLiteral("Therm"));
        // Only the first of the group carries the count 3; the other two are duplicates with a
        // count of 1. The rows read "1 of 3" to "3 of 3".
        therm.Reps = rep == 1 ? 3 : 1;
        therm.Duplicate = rep > 1;
        addResult(therm, QStringLiteral("T_%1").arg(rep));
    }

    TSensor &profile = addSensor(QStringLiteral("Profile"));
    auto &named = add(profile,
        std::make_unique<TArrayAttribute>("Levels", "Levels", "Lvl", "m", QString(), 3, 0));
    // The alias names index 1 only. The array's own row and element 1 both show "Top", while
    // element 2 falls back to the label and index, "Lvl(2)".
    named.AddAlias(std::make_unique<TAliasAttribute>(
        &named, "Levels_1_Alias", 1, "Level", "Top", "m", QString(), 0));
    add(profile, std::make_unique<TArrayElementAttribute>(&named, 1));
    add(profile, std::make_unique<TArrayElementAttribute>(&named, 2));

    // Two of one file are numbered.
    addResult(addSensor(QStringLiteral("Twin"), QStringLiteral("TWIN.KZS")), QStringLiteral("A"));
    // The file names differ in letter case only and still count as one file, so the rows are
    // numbered 1 and 2.
    addResult(addSensor(QStringLiteral("Twin"), QStringLiteral("twin.kzs")), QStringLiteral("B"));

    const int next = kzInitGrids::FillSensorGrid(&grid);
    // Sensors of one file are numbered, repetitions among them; a comment line of the
    // calculations, a name it already showed and a line going on with the calculation above it
    // take no row.
    EXPECT_EQ(rows(grid),
        QStringList({"SEVolt|Volts", "Quiet|", "RX16 (not wired)|", "1 Therm (1 of 3)|T_1",
                        "2 Therm (2 of 3)|T_2", "3 Therm (3 of 3)|T_3", "Profile|Top", "|Top",
                        "|Lvl(2)", "1 Twin|A", "2 Twin|B", "UsrCalc|Sum", "|Diff", "|Avg", "|"})
            .join(QLatin1Char('\n'))
            .toStdString());
    // The result is the index of the trailing empty row: 14 here, with 15 rows.
    EXPECT_EQ(next, grid.rowCount() - 1);
    EXPECT_EQ(grid.horizontalHeaderItem(0)->text(), "Sensors");
    EXPECT_EQ(grid.horizontalHeaderItem(1)->text(), "Measurements");

    // Rows carry what they show.
    EXPECT_EQ(kzInitGrids::ObjectAs<TSensor>(&grid, 0, 0), &volts);
    EXPECT_EQ(kzInitGrids::ObjectAs<TAttribute>(&grid, 0, 1), volts.Attributes.GetItem(0));
    EXPECT_EQ(kzInitGrids::ObjectAs<TMultiplexer>(&grid, 2, 0), device);
    // The empty measurement cell beside "Quiet" carries no object.
    EXPECT_EQ(kzInitGrids::ObjectAs<TAttribute>(&grid, 1, 1), nullptr);
    kzInitGrids::ShowSensorGridObjects(&grid);
    // The same rows now show the types of the objects they carry; a multiplexer reads "unknown"
    // and a missing object "nil".
    EXPECT_EQ(QString::fromStdString(rows(grid)).split(QLatin1Char('\n')).mid(0, 9),
        (QStringList {"TSensor|TVariableAttribute", "TSensor|nil", "unknown|nil",
            "TSensor|TVariableAttribute", "TSensor|TVariableAttribute",
            "TSensor|TVariableAttribute", "TSensor|TArrayAttribute", "TSensor|TArrayElement",
            "TSensor|TArrayElement"}));
}

TEST_F(MeasurementGrids, WithoutProgramOnlyTheHeaderAndOneEmptyRow)
{
    // Both fillers must cope with no open program: they return 0 and still leave the one empty
    // row.
    closeProgram();
    EXPECT_EQ(kzInitGrids::FillSensorGrid(&grid), 0);
    EXPECT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(kzInitGrids::FillOutputGrid(&grid, 0), 0);
    EXPECT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(grid.columnCount(), 5);
}

TEST_F(MeasurementGrids, OutputsOneRowPerLabel)
{
    copyShipped({QStringLiteral("AVG.OUT"), QStringLiteral("SMP.OUT")});
    TSensor &volts = addSensor(QStringLiteral("SEVolt"));
    TVariableAttribute &result = addResult(volts, QStringLiteral("Volts"));
    const auto output = [&](const char *file, int table, const QStringList &labels) -> TOutput & {
        volts.Outputs.push_back(
            std::make_unique<TOutput>(QLatin1String(file), &volts, &result, table));
        TOutput &made = *volts.Outputs.back();
        // "AVG.OUT" becomes "AVG", the text expected in the third column.
        made.ShortName = QString::fromLatin1(file).section('.', 0, 0);
        made.Measurement = result.DisplayValue();
        made.OutputLabels = labels;
        return made;
    };
    TOutput &second = output("SMP.OUT", 0, {"Volts_SMP"});
    TOutput &first = output("AVG.OUT", 0, {"Volts_AVG", "Volts_AVG2"});
    // Neither of these two reaches the grid: this one belongs to table 1 while table 0 is listed,
    // and the next has no labels.
    output("AVG.OUT", 1, {"Elsewhere"});
    output("table.plt", 0, {});
    // The grid lists by id, whatever the order on the sensor.
    std::swap(first.OutputID, second.OutputID);
    // SMP was made first, so the swap gives AVG the lower id while SMP stays first on the sensor.
    // Without this order the test could not tell sorting by id from the sensor's order.
    ASSERT_LT(first.OutputID, second.OutputID);

    EXPECT_EQ(kzInitGrids::FillOutputGrid(&grid, 0), 3);
    QStringList shown;
    for (int row = 0; row < grid.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < grid.columnCount(); ++column)
            cells << (grid.item(row, column) ? grid.item(row, column)->text() : QString());
        shown << cells.join(QLatin1Char('|'));
    }
    EXPECT_EQ(shown,
        (QStringList {"SEVolt|Volts|AVG|Volts_AVG|mV", "|||Volts_AVG2|",
            "SEVolt|Volts|SMP|Volts_SMP|mV", "||||"}));
    // The second label's row leaves the sensor and output texts blank but still carries both
    // objects.
    EXPECT_EQ(kzInitGrids::ObjectAs<TOutput>(&grid, 1, 1), &first);
    EXPECT_EQ(kzInitGrids::ObjectAs<TSensor>(&grid, 1, 0), &volts);

    // Advanced programs show the resolution where the datalogger names both.
    program->Advanced = true;
    datalogger->HighResolutionLabel = QStringLiteral("High");
    datalogger->LowResolutionLabel = QStringLiteral("Low");
    kzInitGrids::FillOutputGrid(&grid, 0);
    ASSERT_EQ(grid.columnCount(), 6);
    EXPECT_EQ(grid.horizontalHeaderItem(5)->text(), "Resolution");
    // Row 1 is the second label of AVG, so the resolution is repeated there, unlike the sensor and
    // output texts.
    EXPECT_EQ(grid.item(1, 5)->text(), "Low");

    kzInitGrids::ShowOutputGridObjects(&grid);
    EXPECT_EQ(grid.horizontalHeaderItem(2)->text(), "ParentAttribute type");
    EXPECT_EQ(grid.item(0, 0)->text(), "TSensor");
    EXPECT_EQ(grid.item(0, 1)->text(), "TOutput");
    EXPECT_EQ(grid.item(0, 2)->text(), "TVariableAttribute");
    EXPECT_EQ(grid.item(3, 2)->text(), "nil");
}
