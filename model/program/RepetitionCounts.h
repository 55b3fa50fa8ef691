#pragma once
// Whether the repetition count of each of a program's sensor groups is the number of sensors the
// group holds. The first sensor of a group measures the whole group by its count, on the inputs
// that follow its own, and its outputs store as many values. The generator writes the count of
// the sensors it added, so any other count is a hand edit: a larger one has the group measure
// inputs that other sensors hold, or that do not exist, and a smaller one leaves sensors of the
// group unmeasured.
#include <QString>
#include <QStringList>

class TDatalogger;

namespace RepetitionCounts {

// Empty when every group's count is its number of sensors, else which is not.
QString Mismatch(const TDatalogger &datalogger);

// Gives every group the count of the sensors it holds; what was changed, one line a group.
QStringList FitToGroups(TDatalogger &datalogger);

} // namespace RepetitionCounts
