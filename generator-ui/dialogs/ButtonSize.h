#pragma once
#include <QSize>

// The program generator's push buttons are at least this big.
constexpr QSize buttonSize(75, 25);
