#pragma once
// From a decoded frame to a display bitmap: the modality rescale or Modality
// LUT, the window (LINEAR, LINEAR_EXACT or SIGMOID, as DICOM defines them,
// onto the grey values 0..250) or the VOI lookup table, the Presentation LUT
// Shape or MONOCHROME1's inversion, padding as black, the automatic levels,
// and the statistics of a density request.

#include "DecodedImage.h"
#include "ImagingRecords.h"
#include "LeadBitmap.h"

#include <cmath>
#include <cstdint>
#include <limits>

// The nearest 32-bit integer, saturating; 0 for what is not a finite number.
inline int32_t RoundToInt32(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double r = std::round(value);
    return r >= 2147483647.0 ? std::numeric_limits<int32_t>::max()
           : r <= -2147483648.0 ? std::numeric_limits<int32_t>::min() : static_cast<int32_t>(r);
}

// The modality value of a value the decoded image holds:
// (value + Bias) * Slope + Intercept, Bias being the image's StoredBias; or,
// where the image has a Modality LUT, the table's entry for value + Bias.
struct ModalityRescale {
    double Slope = 1.0;
    double Intercept = 0.0;
    double Bias = 0.0;
    const GreyTransforms* Lut = nullptr;   // set when the image's Modality LUT applies
};

struct WindowChoice {
    double Centre = 0.0;
    double Width = 1.0;
    VoiFunction Function = VoiFunction::Linear;
    const VoiLutParam* Lut = nullptr;   // set: the lookup table instead of the window
};

// The rescale the caller's window record gives (slope 0 counts as 1), or the
// file's while the record is not filled or the frame has a rescale of its own.
ModalityRescale RescaleFor(const ZvDecodedImage& image, const tagCW* cw);

// The window of an automatic level (kind 2, 3 or 4) of the frame, rounded to
// whole modality units, or to steps of the slope where the image's values
// are fractions.
void AutoLevelWindow(const ZvDecodedImage& image, const ModalityRescale& rescale, int kind, double& centre,
                     double& width);

// The grey value 0..250 of a modality value under the linear window (below
// a width of 1, a window of real values, the exact linear ramp).
int32_t LinearWindow(double value, double centre, double width);

// The grey value 0..250 of a modality value under the window and its
// function: LINEAR as above, LINEAR_EXACT and SIGMOID as DICOM defines them.
int32_t WindowGrey(double value, double centre, double width, VoiFunction function);

// Whether a stored value of the image (as Stored holds it) is padding.
inline bool IsPadding(const ZvDecodedImage& image, int32_t stored)
{
    if (!image.Transforms.Padding)
        return false;
    const double value = double(stored) + image.StoredBias;
    return value >= image.Transforms.PaddingLow && value <= image.Transforms.PaddingHigh;
}

// Describes and fills the bitmap: 8 bits with the grey values for
// greyscale frames, 24 bits (blue, green, red) for colour frames; row 0 of the
// bitmap is the bottom row of the picture. ZV_OK or ZV_ERR_MEMORY.
int16_t RenderGrey(const ZvDecodedImage& image, const ModalityRescale& rescale, const WindowChoice& window,
                   pBITMAPHANDLE bitmap);
// Fills the image's Offsets, once, for a frame that is kept to be windowed again.
void PrepareForRewindowing(ZvDecodedImage& image);

int16_t RenderColour(const ZvDecodedImage& image, pBITMAPHANDLE bitmap);

// Statistics of the modality values (colour frames: the luminance) of the
// frame's pixels whose centres lie in the ellipse inscribed in the request's
// box, clipped to the frame, padding left out: average, deviation over n,
// minimum and maximum rounded, and the number of pixels counted (none: the
// region is not measured).
void FillDensity(const ZvDecodedImage& image, const ModalityRescale& rescale, DensityRequest& request);

// The modality value (colour frames: the luminance) of one pixel; false
// outside the frame and for padding.
bool ModalityValueAt(const ZvDecodedImage& image, const ModalityRescale& rescale, int32_t column, int32_t row,
                     double& value);
