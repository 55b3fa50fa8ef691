#pragma once
// The input locations of the calculations' results. A check or a generation gives each result a
// location, which the program declares and its file keeps; it stays while the program still holds
// the name: a calculation line that assigns it, or a measurement named so.
#include <QStringList>

namespace ResultLocations {

// The locations of the names go, but those the program keeps.
void DropUnkept(const QStringList &names);

// A result was renamed: its location takes the new name (or goes, when the new name has one),
// unless the program still keeps the old name.
void Rename(const QString &oldName, const QString &newName);

} // namespace ResultLocations
