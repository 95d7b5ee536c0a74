#pragma once
// What the lengths and areas of an image are measured in: millimetres of its
// Pixel Spacing, millimetres of the detector when only the Imager Pixel
// Spacing is known (then marked with the settings' indicator, as the
// detector plane is not the patient's), or image pixels when the image
// carries no spacing, so that a length never reads as a false zero.

#include "TQVString.h"

struct DataChange;

enum class LengthCalibration { Millimetres, DetectorMillimetres, Pixels };

// The calibration of an image's record; millimetres for none.
LengthCalibration CalibrationOf(const DataChange* change);

// The mark after a unit of detector millimetres (the settings' indicator),
// "" for any other calibration.
TQVString DetectorMark(LengthCalibration calibration);
// A length's unit after its number: " mm", " mm'" (with the indicator of
// the settings), " px".
TQVString LengthUnit(LengthCalibration calibration);
// A length's text after its symbol: "12.50 mm", "12.50 mm'", "400 px".
TQVString LengthText(float value, LengthCalibration calibration);
// An area's text after its symbol, in cm² from `squareCentimetres` on
// ("2.50 cm²", "50.00 mm²'", "1,600 px²": pixels are counted, never
// converted).
TQVString AreaText(float value, LengthCalibration calibration, bool squareCentimetres);
