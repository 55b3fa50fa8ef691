#pragma once
// Whether the repetition counts of a program's sensor groups fit the devices' inputs together.
// The first sensor of a group measures the whole group by its count, on the inputs that follow
// its own: a count beyond the sensors of the group (a file edited by hand) has it measure inputs
// that other sensors hold, or that do not exist.
#include <QString>

class TDatalogger;

namespace RepetitionRoom {

// Empty when every count fits beside every other sensor, else which does not.
QString Excess(const TDatalogger &datalogger);

} // namespace RepetitionRoom
