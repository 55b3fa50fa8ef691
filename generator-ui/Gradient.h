#pragma once
// The painted backgrounds of the main window: per colour channel from white at the top (or the
// left) to the panel colour, value = white - (white - panel) * position / length, rounded.
#include <QColor>
#include <QImage>

enum class TGradientDirection { Vertical, Horizontal };

QImage whiteToColourGradient(const QSize &size, const QColor &colour, TGradientDirection direction);
