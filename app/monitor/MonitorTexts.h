#pragma once
// The monitor window's texts and settings, all of them in its group "Monitor", and the names it
// gives a datalogger's input locations.
#include "controls/StringLoader.h"

inline const QString MonitorGroup = QStringLiteral("Monitor");
inline const QString InputLocations = QStringLiteral("Input_Locations");
inline const QString InputLocationPrefix = QStringLiteral("InputLocation_");
// Input locations offered when the datalogger defines no labels.
constexpr int DefaultInLocs = 28;

inline QString monitorText(const char *key, const char *defaultText)
{
    return getStr(QLatin1String(key), MonitorGroup, QString::fromUtf8(defaultText));
}
