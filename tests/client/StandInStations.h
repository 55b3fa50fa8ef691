#pragma once
// The stand-in server's stations the client and application tests work with, and its clock's
// second.
#include "tests/stand-ins/StandInClock.h"

#include <QString>

inline const QString Field = QStringLiteral("QL95_Field");
inline const QString Weir = QStringLiteral("QL5_Weir");
