/*
 * Takes the device's id by stepping the current datalogger's counter; without a datalogger,
 * PlaceHolder stays 0.
 */
#include "model/Multiplexer.h"

#include "model/Datalogger.h"
#include "model/KzSession.h"

TMultiplexer::TMultiplexer(const QString &name)
{
    Name = name;
    if (TDatalogger *datalogger = TKzSession::Instance().CurrentDatalogger)
        PlaceHolder = ++datalogger->NextSensorID;
}
