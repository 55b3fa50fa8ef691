#pragma once
// The check of measurement names that the main window runs before the sensors page is left
// (TMain::ValidateNameGrid), and the part of it a rename on the page runs at once.
class QString;
class TAttribute;

namespace MainNameCheck {

// True, after the message the page's check gives for it, when a measurement of the open program
// other than the attribute's holds the name: renaming the references of a name could no longer
// tell the two apart.
bool RefuseTakenName(const TAttribute *attribute, const QString &name);

} // namespace MainNameCheck
