#pragma once
// The stand-in server's stations the client and application tests work with, and its clock's
// second.
#include "stand-ins/commserver/world/SimClock.h"

#include <QString>

inline const QString Field = QStringLiteral("QL95_Field");
inline const QString Weir = QStringLiteral("QL5_Weir");
constexpr qint64 Second = commserver::TSimClock::Second;
