// One program per language family as a field user would build it: sensors of different kinds
// up to what the model's inputs take, repetitions and a user calculation; and a weather station on
// the QL7X and on the modular datalogger's cards. Finish must write each byte for byte as the
// golden file holds it, and the family's checks must pass.
#include "tests/library/LibraryFixture.h"

#include "model/devices/Datalogger.h"

#include <QFile>

namespace library {
namespace {

struct TPart
{
    const char *file;
    int reps;
    // The attached device the sensor goes on, wired when the sensor is added.
    const char *device = nullptr;
};

struct TFamilyProgram
{
    const char *model;
    const char *golden;
    std::vector<TPart> sensors;
    // None for a program without one.
    const char *calculation = nullptr;
};

// A weather station: air temperature and humidity, wind speed and direction, rain, the battery
// and three thermistor probes.
const std::vector<TPart> weatherStation {{"AIRTRH.KZS", 1}, {"WINDSPD.KZS", 1}, {"WINDDIR.KZS", 1},
    {"RAINGAGE.KZS", 1}, {"BATTVOLT.KZS", 1}, {"THERMPRB.KZS", 3}};

const TFamilyProgram programs[] = {
    {"QL7X", "QL7X.DLD",
        {{"BATTVOLT.KZS", 1}, {"PANELTMP.KZS", 1}, {"AIRTRH.KZS", 1}, {"WINDSPD.KZS", 1},
            {"WINDDIR.KZS", 1}, {"RAINGAGE.KZS", 1}, {"BAROMET.KZS", 1}, {"THERMPRB.KZS", 2},
            {"SOILVWC.KZS", 2}},
        "AirTF = AirT * 1.8 + 32"},
    {"QL5TD/QL5ZV", "QL5TD.DLD",
        {{"BATTVOLT.KZS", 1}, {"PANELTMP.KZS", 1}, {"AIRTRH.KZS", 1}, {"THERMPRB.KZS", 2},
            {"RAINGAGE.KZS", 1}, {"HEATCTRL.KZS", 1}},
        "AirTF = AirT * 1.8 + 32"},
    // The multiplexer takes both control ports and the third single-ended input.
    {"QL1 Series", "QL1.DLD",
        {{"BATTVOLT.KZS", 1}, {"PANELTMP.KZS", 1}, {"AIRTRH.KZS", 1}, {"WINDSPD.KZS", 1},
            {"RX16THRM.KZS", 4, "RX16"}},
        "AirTF = AirT * 1.8 + 32"},
    {"QL7X", "WX7X.DLD", weatherStation},
    // The modular datalogger takes the station on its analog, bridge and pulse cards.
    {"QL95X", "WX95X.DLD", weatherStation},
    {"QL95X", "LOAD95X.DLD", {{"LOADCELL.KZS", 1}}},
};

class FamilyProgram : public LibraryFixture, public testing::WithParamInterface<TFamilyProgram>
{
protected:
    void add(const TPart &part)
    {
        const TLibraryFile file {
            QLatin1String(part.file), {}, {}, QLatin1String(part.device), part.reps > 1};
        TDevice *device = DeviceFor(file);
        ASSERT_TRUE(device) << part.file << ": " << messages.join(QLatin1Char(' ')).toStdString();
        QString why;
        EXPECT_TRUE(Add(*device, file, part.reps, why)) << part.file << ": " << why.toStdString();
    }
};

TEST_P(FamilyProgram, IsWrittenAsTheGoldenFileHoldsIt)
{
    const TFamilyProgram &family = GetParam();
    ASSERT_TRUE(NewProgram(QLatin1String(family.model)));
    for (const TPart &part : family.sensors)
        add(part);
    if (family.calculation)
        AddCalculation(QLatin1String(family.calculation));
    ASSERT_EQ(FinishAndCheck().toStdString(), "");

    QFile golden(QStringLiteral(ORVANE_LIBRARY_GOLDEN "/") + QLatin1String(family.golden));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << golden.fileName().toStdString();
    EXPECT_EQ(GeneratedProgram().toStdString(), golden.readAll().toStdString());
}

INSTANTIATE_TEST_SUITE_P(Library, FamilyProgram, testing::ValuesIn(programs));

} // namespace
} // namespace library
