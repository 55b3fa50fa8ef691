// A unit chosen in the sensor editor runs the sensor's "<handle>_<unit>" routine, which must
// change what the program computes: each case is a sensor added with its defaults, the unit
// chosen as the editor chooses it, then Finish; the measurement's line must read as given.
#include "tests/library/LibraryFixture.h"

#include "model/devices/Datalogger.h"

#include <cctype>

namespace library {
namespace {

// One row of the table. The pointers refer to string literals, so rows can be copied freely and
// shared by the running tests.
struct TUnitCase
{
    const char *file;
    // Names the result inside the sensor, not the variable in the program: handle Temp of
    // PANELTMP.KZS comes out as PanelT.
    const char *handle;
    // Empty: the default unit, as added.
    const char *unit;
    // Compared character by character, so number formatting counts: "1.0" does not match a
    // generated "1.000000". Units with a zero shift change the offset too. For AIRTRH.KZS, 0.1x -
    // 40 in Deg C becomes 1.8(0.1x - 40) + 32 = 0.18x - 40 in Deg F, so only the multiplier
    // differs there.
    const char *line;
};

// The QL1 Series shows the multiplier and offset as the last two arguments.
const TUnitCase cases[] = {
    {"SEVOLT.KZS", "Result", "", "VoltSE(1,SEVolt,1,0.001,0)"},
    {"SEVOLT.KZS", "Result", "mV", "VoltSE(1,SEVolt,1,1.0,0)"},
    {"DIFFVOLT.KZS", "Result", "mV", "VoltDiff(1,DiffVolt,1,1.0,0)"},
    {"DIFFVOLT.KZS", "Result", "V", "VoltDiff(1,DiffVolt,1,0.001,0)"},
    {"PANELTMP.KZS", "Temp", "", "PanelTemp(PanelT,1.0,0.0)"},
    {"PANELTMP.KZS", "Temp", "Deg F", "PanelTemp(PanelT,1.8,32.0)"},
    {"THERMPRB.KZS", "Temp", "Deg C", "Therm107(1,1,ThermT,1,1.0,0.0)"},
    {"THERMPRB.KZS", "Temp", "Deg F", "Therm107(1,1,ThermT,1,1.8,32.0)"},
    {"TCOUPLE.KZS", "Temp", "Deg C", "TCDiff(1,TCTemp,TypeT,TCRef,1,1.0,0.0)"},
    {"TCOUPLE.KZS", "Temp", "Deg F", "TCDiff(1,TCTemp,TypeT,TCRef,1,1.8,32.0)"},
    {"AIRTRH.KZS", "AirT", "Deg C", "VoltSE(1,AirT,1,0.1,-40)"},
    {"AIRTRH.KZS", "AirT", "Deg F", "VoltSE(1,AirT,1,0.18,-40)"},
    {"BAROMET.KZS", "Press", "hPa", "VoltSE(1,BaroP,1,0.2,600.0)"},
    {"BAROMET.KZS", "Press", "kPa", "VoltSE(1,BaroP,1,0.02,60.0)"},
    {"BAROMET.KZS", "Press", "inHg", "VoltSE(1,BaroP,1,0.005906,17.718)"},
    {"PYRANOM.KZS", "Rad", "W/m2", "VoltDiff(1,SolarRad,1,66.666667,0)"},
    {"PYRANOM.KZS", "Rad", "kW/m2", "VoltDiff(1,SolarRad,1,0.066667,0)"},
    {"SOILVWC.KZS", "VWC", "m3/m3", "VoltSE(1,SoilVWC,1,0.0006,0)"},
    {"SOILVWC.KZS", "VWC", "vol%", "VoltSE(1,SoilVWC,1,0.06,0)"},
    {"WATERLVL.KZS", "Level", "m", "VoltSE(1,WLevel,1,0.004000,0)"},
    {"WATERLVL.KZS", "Level", "cm", "VoltSE(1,WLevel,1,0.400000,0)"},
    {"WATERLVL.KZS", "Level", "ft", "VoltSE(1,WLevel,1,0.013123,0)"},
    {"WINDSPD.KZS", "Speed", "m/s", "PulseCount(1,WindSpd,1,0.75,0.2)"},
    {"WINDSPD.KZS", "Speed", "km/h", "PulseCount(1,WindSpd,1,2.7,0.72)"},
    {"WINDSPD.KZS", "Speed", "mph", "PulseCount(1,WindSpd,1,1.6777,0.4474)"},
    {"WINDSPD.KZS", "Speed", "knots", "PulseCount(1,WindSpd,1,1.4579,0.3888)"},
    {"RAINGAGE.KZS", "Rain", "mm", "PulseCount(1,Rain,0,0.2,0)"},
    {"RAINGAGE.KZS", "Rain", "in", "PulseCount(1,Rain,0,0.007874,0)"},
    {"FLOWPULS.KZS", "Volume", "l", "PulseCount(1,Flow,0,1.000000,0)"},
    {"FLOWPULS.KZS", "Volume", "m3", "PulseCount(1,Flow,0,0.001000,0)"},
    {"FLOWPULS.KZS", "Volume", "gal", "PulseCount(1,Flow,0,0.264172,0)"},
    {"LOADCELL.KZS", "Load", "kg", "BrFull(1,1,Load,1,250.000000,0)"},
    {"LOADCELL.KZS", "Load", "lb", "BrFull(1,1,Load,1,551.155000,0)"},
    {"LOADCELL.KZS", "Load", "kN", "BrFull(1,1,Load,1,2.451662,0)"},
};

// Adds the parameter to the ordinary library fixture through WithParamInterface, because
// TestWithParam would bring in a second testing::Test base.
class UnitChoice : public LibraryFixture, public testing::WithParamInterface<TUnitCase>
{
};

TEST_P(UnitChoice, ChangesWhatTheProgramComputes)
{
    const TUnitCase &unit = GetParam();
    // Must succeed before the next line, which dereferences the current datalogger.
    ASSERT_TRUE(NewProgram(QStringLiteral("QL1 Series")));
    TDevice &datalogger = *main->Session().CurrentDatalogger;
    QString why;
    TSensor *sensor = Add(datalogger, {QLatin1String(unit.file), {}, {}, {}, false}, 1, why);
    ASSERT_TRUE(sensor) << why.toStdString();
    // An empty unit starts with the terminating zero, so such a row skips the choice and checks
    // the default. The first SEVOLT.KZS row thus keeps 0.001 where the second, with mV chosen,
    // expects 1.0.
    if (*unit.unit) {
        // ChooseUnit returns a text that must be empty; converting it to std::string lets a
        // failure print that text readably.
        ASSERT_EQ(ChooseUnit(datalogger, *sensor, QLatin1String(unit.handle),
                      QLatin1String(unit.unit))
                      .toStdString(),
            "");
    }
    // The program is read only after Finish has returned an empty text, so a failure here is
    // reported as such and not as a missing line.
    ASSERT_EQ(Finish().toStdString(), "");
    const QByteArray program = GeneratedProgram();
    // Looks for the line anywhere in the program, whatever surrounds it, and prints the whole
    // program when it is absent.
    EXPECT_TRUE(program.contains(QByteArray(unit.line))) << program.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Library, UnitChoice, testing::ValuesIn(cases),
    [](const testing::TestParamInfo<TUnitCase> &info) {
        std::string name = std::string(info.param.file) + "_" + info.param.unit;
        for (char &c : name) {
            // GoogleTest takes only letters, digits and underscores in a parameterised name, so
            // "W/m2" becomes "W_m2". The cast is needed because isalnum is undefined for negative
            // char values.
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        }
        // The index keeps names unique even if two rows become equal after the replacement. Row 15
        // is named PYRANOM_KZS_W_m2_15.
        return name + "_" + std::to_string(info.index);
    });

} // namespace
} // namespace library
