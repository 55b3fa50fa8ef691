#pragma once
// The check of measurement names that the main window runs before the sensors page is left
// (TMain::ValidateNameGrid), and the part of it a rename on the page or in the sensor editor runs
// at once.
#include "model/measurements/EditableAttribute.h"

#include <vector>

namespace MainNameCheck {

// Whether a measurement of the open program other than the attribute holds the name, a
// calculation's result included: renaming the references of a name could no longer tell the two
// apart, and a calculation would write over the measurement.
bool IsNameTaken(const TAttribute *attribute, const QString &name);

// True, after the message the page's check gives for it, when a measurement other than the one
// the grid shows for the attribute holds the name.
bool RefuseTakenName(const TAttribute *attribute, const QString &name);

// True, after the same message, when a name typed in the sensor editor for a result is taken, or
// typed for two of its results. A name left as it was is no rename and passes.
bool RefuseTakenNames(const std::vector<TEditableAttribute::TTypedName> &names);

} // namespace MainNameCheck
