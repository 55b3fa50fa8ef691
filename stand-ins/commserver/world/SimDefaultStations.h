#pragma once
// The stations of the network a first start creates. The product's own dataloggers are set up
// as its set-up form sets up a new one: a direct link on a serial port of their own (through a
// packet-network port for the packet-network logger) at the form's baud rate, packet-network
// address 1, and for the array-based one the labels program the
// form associates, so that its arrays carry names and times. Other stations keep their type's
// defaults.
#include "stand-ins/commserver/world/SimNetwork.h"
#include "stand-ins/commserver/world/SimStations.h"

#include <QByteArray>
#include <QDateTime>

namespace commserver::SimDefaultStations {

// The labels program the set-up form associates with a new array-based datalogger, beside the
// program that hosts the server.
inline constexpr const char *LabelsProgram = "Orvane20Labels.dld";

// labelsProgram is that program's text; without one the array-based logger keeps no program of
// its own.
void seed(TSimStations &stations, const TSimNetwork &network, const QByteArray &labelsProgram);

} // namespace commserver::SimDefaultStations
