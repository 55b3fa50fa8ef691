#pragma once
// A device attached to the datalogger, read from a ".MUX" file and wired to the datalogger by a
// wiring sensor that lives among the datalogger's sensors.
#include "model/devices/Device.h"

class TDatalogger;

class TMultiplexer : public TDevice
{
public:
    // Reserves a sensor id of the current datalogger for the device.
    explicit TMultiplexer(const QString &name);

    const TPropertyTable &Properties() const override;

    bool Connected = false;
    // Among devices of the same model; 0 when the model occurs once.
    int InstanceNumber = 0;
    int PlaceHolder = 0;
    // The sensor that wires the device to the datalogger; it lives among the datalogger's
    // sensors, which own it. Not a published property: the program file stores its id.
    TSensor *MuxToLoggerWiring = nullptr;

    // Finds the wiring sensor again among the datalogger's sensors by its id, after a load.
    void RelinkWiring(const TDatalogger &datalogger);
};
