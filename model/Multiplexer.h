#pragma once
// A device attached to the datalogger, read from a ".MUX" file and wired to the datalogger by a
// wiring sensor that lives among the datalogger's sensors.
#include "model/Device.h"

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
    // The sensor among the datalogger's that wires the device to it; the datalogger owns it.
    TSensor *MuxToLoggerWiring = nullptr;
};
