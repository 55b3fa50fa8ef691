#pragma once
// Names of input locations: the repetition suffix ("_" and digits at the end) and the names
// that the program's input-location section lists.
#include <QString>

namespace Kzinlocs {

// The base (blanks removed) with "_n", the base shortened so the whole fits 9 characters; an
// empty base or the placeholder gives the placeholder.
QString RepInLocName(const QString &base, int n);
QString StripRepSuffix(const QString &name);
// From the suffix's "_" to the end; empty when there is none.
QString RepSuffix(const QString &name);
// Cut to 9 characters; a shorter name is padded to 9 unless the datalogger is table-driven.
QString SectionName(const QString &name);

} // namespace Kzinlocs
