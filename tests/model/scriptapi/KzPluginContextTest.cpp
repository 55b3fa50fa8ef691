// The calling context that every script routine relies on: which attribute a handle names, where
// new attributes go, and that a failure status ends the run.
#include "model/devices/Multiplexer.h"
#include "model/measurements/ArrayAttribute.h"
#include "tests/model/ScriptApiFixture.h"

namespace {

// Sensors are built by hand and the running measurement is set directly, so most checks here need
// no script.
class KzPluginContext : public ScriptApiFixture
{
protected:
    // The datalogger owns the sensor. Its list holds pointers, so the returned reference stays
    // good when a later call makes the list grow, which a test with two sensors relies on.
    TSensor &sensorWith(std::initializer_list<const char *> handles)
    {
        datalogger->Sensors.push_back(std::make_unique<TSensor>());
        TSensor &made = *datalogger->Sensors.back();
        made.SensorID = ++datalogger->NextSensorID;
        for (const char *handle : handles)
            made.Attributes.Add(std::make_unique<TAttribute>(
                QLatin1String(handle), QString(), QString(), QString(), 0, QString(), 0));
        return made;
    }

    static TAttribute *attribute(const TSensor &owner, int index)
    {
        return owner.Attributes.GetItem(index);
    }
};

// Each case sets up the context afresh and looks up one handle. The search ignores case, as gain
// finds Gain and TEMPS finds Temps, and it reaches an alias through the array that holds it. While
// an output runs, its own attributes are found and those of its parent sensor are not.
TEST_F(KzPluginContext, FindAttributeSearchesWhatTheRunningScriptMaySee)
{
    TSensor &sensor = sensorWith({"Gain", "Wire"});
    auto *array = static_cast<TArrayAttribute *>(sensor.Attributes.Add(
        std::make_unique<TArrayAttribute>("Temps", "T", QString(), "C", QString(), 3, 0)));
    TAliasAttribute *alias = array->AddAlias(
        std::make_unique<TAliasAttribute>(array, "Second", 2, "T2", "Temp2", "C", QString(), 0));
    // An alias moved to another array is no longer this array's name.
    array
        ->AddAlias(std::make_unique<TAliasAttribute>(
            nullptr, "Stray", 3, "T3", "Temp3", "C", QString(), 0))
        ->Parent
        = nullptr;
    // Gain is on both sensors so that the search order can be seen; MuxClock is on this one alone.
    TSensor &wiring = sensorWith({"MuxClock", "Gain"});
    wiring.MuxToLogger = true;
    datalogger->Multiplexers.push_back(std::make_unique<TMultiplexer>("RX16"));
    TMultiplexer &device = *datalogger->Multiplexers.back();
    device.MuxToLoggerWiring = &wiring;
    TOutput output;
    output.SetParentSensor(&sensor);
    output.Attributes.Add(
        std::make_unique<TAttribute>("Interval", QString(), QString(), QString(), 0, QString(), 0));

    struct Case
    {
        const char *handle;
        bool outputRuns;
        bool deviceGenerated;
        TAttribute *expected;
    };
    const Case cases[] {
        {"gain", false, false, attribute(sensor, 0)},
        {"TEMPS", false, false, array},
        {"second", false, false, alias},
        {"Stray", false, false, nullptr},
        {"MuxClock", false, false, nullptr},
        {"MuxClock", false, true, attribute(wiring, 0)},
        // The sensor's own attribute comes before the wiring sensor's of the same handle.
        {"Gain", false, true, attribute(sensor, 0)},
        {"Interval", true, false, output.Attributes.GetItem(0)},
        {"Gain", true, false, nullptr},
        {"Second", true, false, nullptr},
    };
    for (const Case &c : cases) {
        kzPlugin::SetCurrentSensor(&sensor);
        // With a null output the sensor is set once more, so these cases run with a current sensor
        // whatever the null output does to the running measurement.
        kzPlugin::SetCurrentOutput(c.outputRuns ? &output : nullptr);
        if (!c.outputRuns)
            kzPlugin::SetCurrentSensor(&sensor);
        session->CurrentDevice = c.deviceGenerated ? &device : nullptr;
        EXPECT_EQ(kzPlugin::FindAttribute(QLatin1String(c.handle)), c.expected)
            << c.handle << (c.outputRuns ? " in the output" : "")
            << (c.deviceGenerated ? " with the device" : "");
    }
    kzPlugin::SetCurrentSensor(nullptr);
    EXPECT_EQ(kzPlugin::FindAttribute("Gain"), nullptr);
    session->CurrentDevice = nullptr;
}

// The conditions are added one at a time: without a link from the device there is no wiring
// sensor, with the link alone there is still none, and link and mark together find it.
TEST_F(KzPluginContext, TheWiringSensorIsTheDataloggersSensorOfThatId)
{
    TSensor &wiring = sensorWith({});
    datalogger->Multiplexers.push_back(std::make_unique<TMultiplexer>("RX16"));
    TMultiplexer &device = *datalogger->Multiplexers.back();
    EXPECT_EQ(kzPlugin::FindMuxWiringSensor(&device), nullptr);
    EXPECT_EQ(kzPlugin::FindMuxWiringSensor(nullptr), nullptr);
    device.MuxToLoggerWiring = &wiring;
    // Only a sensor marked as a device's wiring counts.
    EXPECT_EQ(kzPlugin::FindMuxWiringSensor(&device), nullptr);
    wiring.MuxToLogger = true;
    EXPECT_EQ(kzPlugin::FindMuxWiringSensor(&device), &wiring);
    EXPECT_EQ(kzPlugin::FindMuxWiringSensor(datalogger.get()), nullptr);
}

TEST_F(KzPluginContext, NewAttributesGoToTheRunningMeasurement)
{
    TSensor &sensor = sensorWith({"A", "B"});
    auto made = [](const char *handle) {
        return std::make_unique<TAttribute>(
            QLatin1String(handle), QString(), QString(), QString(), 0, QString(), 0);
    };
    // No measurement is running yet, so nothing can hold the attribute and the call returns null.
    EXPECT_EQ(kzPlugin::AddAttribute(made("Lost")), nullptr);
    kzPlugin::SetCurrentSensor(&sensor);
    // First goes in at index 0. Index 9 lies past the three attributes then present, so Last lands
    // at the end, and End follows it, which makes five.
    kzPlugin::InsertAttribute(made("First"), 0);
    kzPlugin::InsertAttribute(made("Last"), 9);
    kzPlugin::AddAttribute(made("End"));
    QStringList handles;
    for (int index = 0; index < sensor.Attributes.Count(); ++index)
        handles << sensor.Attributes.GetItem(index)->Handle;
    EXPECT_EQ(handles, QStringList({"First", "A", "B", "Last", "End"}));

    TOutput output;
    output.SetParentSensor(&sensor);
    kzPlugin::SetCurrentOutput(&output);
    EXPECT_EQ(kzPlugin::GetCurrentMeasurement(), &output);
    kzPlugin::AddAttribute(made("Own"));
    EXPECT_EQ(output.Attributes.Count(), 1);
    // Still the five from before: the output's new attribute did not reach its parent sensor.
    EXPECT_EQ(sensor.Attributes.Count(), 5);
    // The output is a local, so it leaves the context before it is destroyed.
    kzPlugin::SetCurrentOutput(nullptr);
}

// The stand-in routines with one that checks the status as the API's checking routines do.
class CheckedRun : public ScriptFixture
{
protected:
    // The fixture's own table is extended, not replaced, because the script also calls SetStatus
    // and AddAttr.
    std::vector<TKzHyperTerp::TRoutine> scriptApi() const override
    {
        auto table = routines();
        table.push_back({"procedure Check;",
            [](interp::TBasicParser &, interp::TProcParms &) { kzPlugin::CheckStatus(); }});
        return table;
    }
};

// The attribute After shows whether the line behind the check was reached. Zero and the negative
// status let the run go on, the positive ones end it: After is made with -1 and not with 1.
TEST_F(CheckedRun, AFailureStatusEndsTheRunAtTheCheck)
{
    struct Case
    {
        int status;
        bool laterLinesRun;
    };
    for (const Case c : {Case {0, true}, Case {-1, true}, Case {1, false}, Case {18, false}}) {
        scriptFile("CHECK.KZS",
            {"PROCEDURE allocate", QStringLiteral("SetStatus(%1, 'Left')").arg(c.status), "Check",
                "AddAttr('After', 0)", "ENDPROC"});
        TSensor checked(QStringLiteral("CHECK.KZS"), ++datalogger->NextSensorID);
        const int state
            = Kzscript::RunMeasurementScript("allocate", datalogger.get(), checked, false);
        // The run hands back the status as it was set, also for -1, which did not end it.
        EXPECT_EQ(state, c.status) << c.status;
        EXPECT_EQ(checked.Attributes.FindByHandle("After") != nullptr, c.laterLinesRun) << c.status;
    }
}

} // namespace
