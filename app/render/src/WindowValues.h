#pragma once
// The window values of an image in the image store and the test for
// non-square pixels.

#include <cstdint>
#include <string>

class TDataMan;

// A window value as the overlay, the window list and the records' texts show
// it: whole numbers as they are ("40", "-600"), fractions with four
// significant digits ("0.1077", "0.000967"), and with two decimals at least
// beside a longer whole part ("1000.5", "2345.6").
std::string WindowValueText(double value);

// Stores the image's window and marks every frame bitmap for rebuilding at
// its next paint; nothing for an image that is not loaded.
void SetImageWindowValues(TDataMan& store, int32_t series, int32_t image, double width, double centre);
// Centre/width windowing only makes sense for grey images with a linear
// window; colour images and lookup-table windows (kinds 1 and 6) say no.
bool UsesWindowLevel(TDataMan& store, int32_t series, int32_t image);
// Whether the two pixel spacings differ by more than AsymPixelSpacing
// (FixAsymPixelSpacing on).
bool IsAsymPixelSpacing(TDataMan& store, int32_t series, int32_t image);
