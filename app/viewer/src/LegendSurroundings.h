#pragma once
// What else stands on a tile where the measurement legend could stand.

#include <QRect>

#include <vector>

// Texts and icons, which the legend's lines keep a line height away from at
// their sides, and strokes (the ruler's line and ticks), which they only keep
// clear of.
struct LegendSurroundings {
    std::vector<QRect> Texts;
    std::vector<QRect> Strokes;
};
