#pragma once
// The folder of the data files the product ships, from which the tests take its programs.
#include <QString>

inline const QString DataFolder = QStringLiteral(ORVANE_SOURCE_DIR "/data");
