/*
 * Reserves a sensor id for a new device and, after a load, points the device and its wiring sensor
 * at each other again.
 */
#include "model/devices/Multiplexer.h"

#include "model/devices/Datalogger.h"
#include "model/measurements/Sensor.h"
#include "model/scriptapi/KzSession.h"

TMultiplexer::TMultiplexer(const QString &name)
{
    Name = name;
    if (TDatalogger *datalogger = TKzSession::Instance().CurrentDatalogger)
        PlaceHolder = ++datalogger->NextSensorID;
}

void TMultiplexer::RelinkWiring(const TDatalogger &datalogger)
{
    TSensor *found = nullptr;
    // The old pointer supplies the id, so it must still be valid here; without a match it becomes
    // null.
    if (MuxToLoggerWiring) {
        for (const auto &sensor : datalogger.Sensors) {
            if (sensor->MuxToLogger && sensor->SensorID == MuxToLoggerWiring->SensorID) {
                found = sensor.get();
                break;
            }
        }
    }
    MuxToLoggerWiring = found;
    if (found)
        found->Device = this;
}
