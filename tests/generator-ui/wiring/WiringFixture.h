#pragma once
// A small wired program of the test's own: a datalogger with four strips, a card in slot 4 and
// a strip of further terminals, and an attached multiplexer. Its terminals carry ordinary wires,
// a terminal with two uses, jumpers with and without a partner, a special connection from the
// datalogger, the multiplexer's wiring and a lead of the multiplexer's sensor; its sensors carry
// common connections ("Ground" among them), a connection to another device and one sensor with
// no connections at all.
#include "model/devices/Datalogger.h"
#include "model/devices/Multiplexer.h"
#include "model/measurements/Attribute.h"
#include "model/measurements/Sensor.h"

#include <memory>

namespace wiringFixture {

struct TWire
{
    int sensorId;
    const char *sensorName;
    const char *caption;
    const char *colour;
    int calledBy = TConnectorAttribute::Ordinary;
    int jumperId = 0;
    const char *gpLabel = "";
};

inline TConnector terminal(
    const char *name, int strip, std::initializer_list<TWire> wires = {}, int slot = 0)
{
    TConnector made;
    made.TerminalName = QLatin1String(name);
    made.StripNumber = strip;
    made.UsedFor = slot;
    for (const TWire &wire : wires) {
        TConnectorAttribute use;
        use.SensorID = wire.sensorId;
        use.SensorName = QLatin1String(wire.sensorName);
        use.WireCaption = QLatin1String(wire.caption);
        use.WireColor = QLatin1String(wire.colour);
        use.CalledBy = wire.calledBy;
        use.JumperID = wire.jumperId;
        use.GPLabel = QLatin1String(wire.gpLabel);
        made.ConnectorAttributes.append(use);
    }
    return made;
}

struct TTag
{
    int typeTag;
    const char *caption;
    const char *value;
    const char *units = "";
};

inline TSensor *addSensor(TDevice &device, int id, const char *file, const char *longName,
    const char *shortName, std::initializer_list<TTag> tags)
{
    auto sensor = std::make_unique<TSensor>();
    sensor->SensorID = id;
    sensor->FileName = QLatin1String(file);
    sensor->SetLongName(QLatin1String(longName));
    sensor->ShortName = QLatin1String(shortName);
    sensor->Device = &device;
    int handle = 0;
    for (const TTag &tag : tags) {
        sensor->Attributes.Add(std::make_unique<TAttribute>(QStringLiteral("h%1").arg(++handle),
            QLatin1String(tag.caption), QLatin1String(tag.value), QLatin1String(tag.units),
            quint8(tag.typeTag), QString(), 0));
    }
    device.Sensors.push_back(std::move(sensor));
    return device.Sensors.back().get();
}

constexpr int jumper = TConnectorAttribute::Jumper;
constexpr int special = TConnectorAttribute::SpecialFromLogger;
constexpr int parent = TConnectorAttribute::Parent;

// The datalogger; the session's current datalogger must be set to it before views draw.
inline std::unique_ptr<TDatalogger> makeLogger()
{
    auto logger = std::make_unique<TDatalogger>();
    logger->Name = QStringLiteral("QLTEST");
    logger->DisplayName = QStringLiteral("Test Logger");
    logger->Cards = QStringList {QStringLiteral("7423,Analog,4,QL7423.CRD")};
    logger->Connectors = {
        terminal("SE1", 0, {{1, "Temp", "Signal", "Red"}}),
        terminal("SE2", 0, {{1, "Temp", "", "Green"}, {2, "Wind", "Ground", "Black"}}),
        terminal("EX1", 1, {{1, "Temp", "Excite", "White"}}),
        terminal("EX2", 1),
        terminal("EX3", 1),
        terminal("P1", 2, {{2, "Wind", "Jump", "Blue", jumper, 5}}),
        terminal("P2", 2, {{2, "Wind", "", "Navy Blue", jumper, 5}}),
        terminal("C1", 3, {{2, "Wind", "Spare", "Orange", jumper, 7}}),
        terminal("VX", 4, {{2, "Wind", "Supply", "Brown", special, -1, "VX1"}}),
        terminal("CLK", 4, {{4, "RX16", "Clock", "CLK"}}),
        terminal("SE4", 4, {{10, "Therm", "Hi", "Teal", parent}}),
        terminal("4H", 10, {{3, "Temp", "Hi", "Purple"}}, 4),
        terminal("4L", 10, {}, 4),
    };
    addSensor(*logger, 1, "TEMP.KZS", "Air\\Temperature", "Temp",
        {{1, "Signal", ""}, {17, "Ground", "Black"}, {17, "Shield", "Silver"}});
    addSensor(*logger, 2, "WIND.KZS", "Wind Speed", "Wind",
        {{1, "Signal", ""}, {103, "Anemometer", "Port A", "Signal,Yellow"}});
    addSensor(*logger, 3, "TEMP.KZS", "Air\\Temperature", "Temp", {{1, "Signal", ""}});
    TSensor *wiring = addSensor(*logger, 4, "RX16.MUX", "RX16 Wiring", "RX16", {{13, "Lead", ""}});
    wiring->MuxToLogger = true;
    addSensor(*logger, 5, "BATT.KZS", "Battery", "Batt", {{17, "Earth", "Gray"}});

    auto mux = std::make_unique<TMultiplexer>(QStringLiteral("RX16"));
    mux->Connectors = {
        terminal("CLK", 0),
        terminal("1H", 0, {{10, "Therm", "Hi", "Teal"}}),
        terminal("1L", 1, {{10, "Therm", "Lo", "Silver"}}),
    };
    addSensor(*mux, 10, "THERM.KZS", "Thermistor", "Therm",
        {{1, "Signal", ""}, {14, "COM", "Lead,Maroon"}, {14, "Shield", "Fuchsia"}});
    mux->MuxToLoggerWiring = wiring;
    mux->Connected = true;
    logger->Multiplexers.push_back(std::move(mux));
    return logger;
}

} // namespace wiringFixture
