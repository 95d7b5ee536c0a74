#pragma once
// The grey value a linear window gives a modality value, worked out by the
// tests from the window's definition (centre c, width w: below c - 0.5 -
// (w - 1) / 2 black, above c - 0.5 + (w - 1) / 2 white, the straight line
// between), on the display's grey scale 0..250. The reference the pictures
// of files the tests wrote are held against.

#include <cmath>

namespace devodirtest {

inline int LinearWindowGrey(double value, double centre, double width)
{
    if (value <= centre - 0.5 - (width - 1.0) / 2.0)
        return 0;
    if (value > centre - 0.5 + (width - 1.0) / 2.0)
        return 250;
    return static_cast<int>(std::lround(((value - (centre - 0.5)) / (width - 1.0) + 0.5) * 250.0));
}

} // namespace devodirtest
