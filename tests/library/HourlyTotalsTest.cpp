// The program the generator makes for a station with a rain gauge and a wind sensor, as it makes
// it on each family (its hourly table on a QL1 Series, a QL7X and a QL5), run by the stand-in's
// station of that model: each value of an hourly record is what its processing makes of every
// scan of the hour as the station showed it, a total their sum, an extreme theirs, the wind's
// direction the mean of theirs.
#include "tests/library/LibraryFixture.h"

#include "stand-ins/commserver/world/SimProgramTables.h"
#include "tests/stand-ins/RecordScans.h"
#include "tests/stand-ins/StandInClock.h"

namespace library {
namespace {

using namespace recordscans;

struct THourlyProgram
{
    const char *model;
    const char *station;
    TDeviceTypeId type;
    // The table, and for an array-based logger the array, that the hourly records go to.
    const char *table;
    quint32 arrayId;
    // The rain gauge and the wind sensors the model's pulse inputs take.
    std::vector<const char *> sensors;
};

void PrintTo(const THourlyProgram &program, std::ostream *out)
{
    *out << program.model;
}

const THourlyProgram hourlyPrograms[] = {
    // One pulse input: the gauge, and the wind's vane.
    {"QL1 Series", "QL1_Orchard", ldiQL1, "Table1", 0, {"RAINGAGE.KZS", "WINDDIR.KZS"}},
    {"QL7X", "QL7XTD_Pump", ldiQL7XT, "Table1", 0, {"RAINGAGE.KZS", "WINDSPD.KZS", "WINDDIR.KZS"}},
    {"QL5TD/QL5ZV", "QL5_Weir", ldiQL5, "final_storage_1", 101, {"RAINGAGE.KZS", "WINDDIR.KZS"}},
};

class HourlyTotals : public LibraryFixture, public testing::WithParamInterface<THourlyProgram>
{
};

TEST_P(HourlyTotals, EachHourlyValueProcessesEveryScanOfItsHour)
{
    const THourlyProgram &hourly = GetParam();
    ASSERT_TRUE(NewProgram(QLatin1String(hourly.model)));
    for (const char *sensor : hourly.sensors) {
        const TLibraryFile file {QLatin1String(sensor), {}, {}, {}, false};
        TDevice *device = DeviceFor(file);
        ASSERT_TRUE(device) << sensor;
        QString why;
        ASSERT_TRUE(Add(*device, file, 1, why)) << sensor << ": " << why.toStdString();
    }
    ASSERT_EQ(Finish().toStdString(), "");
    const std::optional<commserver::TSimProgramData> data
        = commserver::SimProgramTables::read(GeneratedProgram());
    ASSERT_TRUE(data);
    commserver::TSimLogger logger(QLatin1String(hourly.station), hourly.type, 7, startTime(), data);
    const QString shown = shownValues(logger, *data);
    const commserver::TSimTable &table = *logger.table(QLatin1String(hourly.table));
    const commserver::TSimArray &output = data->arrays.first();
    ASSERT_EQ(output.interval, Hour);

    const QMap<QString, TProcess> processes {{"tot", TProcess::Total}, {"avg", TProcess::Average},
        {"max", TProcess::Maximum}, {"min", TProcess::Minimum}};
    qsizetype totals = 0;
    // An hour of showers by day, and one by night.
    for (const qint64 stamp : {startTime() + 3 * Hour, startTime() + 15 * Hour}) {
        const TFoundRecord found = recordAt(logger, table, stamp, hourly.arrayId);
        for (const commserver::TSimField &field : output.fields) {
            const auto process = processes.constFind(field.process.toLower());
            if (process == processes.cend())
                continue;
            SCOPED_TRACE(field.name.toStdString());
            totals += *process == TProcess::Total;
            // "Rain_Tot" processes "Rain", "Loc5_MAX" location "Loc5", "WindDir_D1_WVT" the vane.
            const QString variable = field.name.section(
                QLatin1Char('_'), 0, *process == TProcess::VectorAverage ? -3 : -2);
            expectProcessed(*process, found[field.name].toDouble(),
                scansOf(logger, shown, variable, stamp, Hour, data->scan));
        }
    }
    EXPECT_GT(totals, 0);
}

INSTANTIATE_TEST_SUITE_P(EachFamily, HourlyTotals, testing::ValuesIn(hourlyPrograms),
    [](const testing::TestParamInfo<THourlyProgram> &info) {
        return QString::fromLatin1(info.param.model)
            .section(QLatin1Char(' '), 0, 0)
            .section(QLatin1Char('/'), 0, 0)
            .toStdString();
    });

} // namespace
} // namespace library
