#pragma once
// Number texts of DICOM values with several parts separated by "\", the
// window texts "width¦centre", and the test whether two images lie in
// different planes.

#include "TQVString.h"

#include <cstdint>
#include <functional>

class TDataMan;

// Blanks dropped, "," read as ".".
TQVString CommaToDot(const TQVString& text);
// Three, six and two values separated by "\" (Image Position, Image
// Orientation, Pixel Spacing).
void ParseThreeDecimals(const TQVString& text, float& a, float& b, float& c);
void ParseSixDecimals(const TQVString& text, float& x1, float& x2, float& x3, float& x4, float& x5, float& x6);
void ParseTwoDecimalsAbs(const TQVString& text, float& a, float& b);
// A window text "width¦centre" into its two parts.
void SplitAtBrokenBar(const TQVString& text, TQVString& before, TQVString& after);

// The orientation class code of six direction cosines (row x, y, z, then
// column x, y, z).
using SliceOrientationClass = std::function<int32_t(const float (&cosines)[6])>;

// Whether two loaded images lie in different planes (never without a pixel
// spacing): by the cosines' deviation with OrientationCalc, else by their
// orientation classes.
bool IsDifferentSlicePlane(TDataMan& store, int32_t series1, int32_t image1, int32_t series2, int32_t image2,
                           const SliceOrientationClass& classOf);
