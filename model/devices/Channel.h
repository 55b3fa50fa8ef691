#pragma once
// The connection types of a device and their channels, as its definition file lists them.
#include "model/program/Properties.h"

#include <QList>
#include <QString>

class TChannelAttribute
{
public:
    static const TPropertyTable &Properties();

    // As written plus the channel offset; -1 when the definition's field is not a number.
    int ChannelNumber = 0;
    // Positions in the device's terminal list; -1 for a field that is not a number.
    QList<int> Indexes;
    int NumberOfTerminals = 0;
    // The sensor that took the channel last; 0 when free.
    int SensorID = 0;
    QString SensorName;
    int SequentialNumber = 0;
    // What a card's channels add to their numbers to continue the datalogger's.
    int ChannelOffset = 0;
};

class TChannel
{
public:
    static const TPropertyTable &Properties();

    QList<TChannelAttribute> ChannelAttributes;
    // The name scripts ask for, compared without case.
    QString ChannelName;
    // The type's position among the device's types when it was made.
    int ChannelType = 0;
};
