#pragma once
// The check of measurement names that the main window runs before the sensors page is left
// (TMain::ValidateNameGrid), the part of it a rename on the page or in the sensor editor runs at
// once, and the check of the calculations that a save runs on any page and the expressions screen
// runs on its lines.
#include "model/measurements/EditableAttribute.h"

#include <QStringList>

#include <vector>

class QTableWidget;

namespace MainNameCheck {

// Whether a measurement of the open program other than the attribute holds the name, a
// calculation's result included: renaming the references of a name could no longer tell the two
// apart, and a calculation would write over the measurement.
bool IsNameTaken(const TAttribute *attribute, const QString &name);

// True, after the message the page's check gives for it, when a measurement other than the one
// the grid shows for the attribute under the shown name holds the name: a calculation line has a
// row for each of its results, and its other results count as taken.
bool RefuseTakenName(const TAttribute *attribute, const QString &shown, const QString &name);

// True, after the same message, when a name typed in the sensor editor for a result is taken, or
// typed for two of its results. A name left as it was is no rename and passes.
bool RefuseTakenNames(const std::vector<TEditableAttribute::TTypedName> &names);

// The refusal of the first calculation of the lines, joined as the generator joins them, whose
// result names a measurement of the open program (a sensor's result, an alias, the array behind
// aliases or one of its elements) that it does not read: it would store what it computes in
// place of what the measurement measures. A calculation reads a measurement by its name, as its
// array's element, or through a result that an earlier line computed from it: "T = T * 1.8 + 32"
// converts the probe T in place and may stand, as may "TF = T * 1.8 + 32" followed by "T = TF".
// Empty when all may stand; else line is the index of the calculation's first line.
QString FirstCalculationFault(const QStringList &lines, int &line);
// True, after the refusal, when a calculation of the open program may not stand; the grid, when
// given, shows the calculation's row selected.
bool RefuseCalculationFaults(QTableWidget *grid);

} // namespace MainNameCheck
