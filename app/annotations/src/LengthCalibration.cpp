/*
 * Sorts an image's spacing record into one of three calibrations and turns that into units and
 * number texts. Callers get the calibration from CalibrationOf and pass it on with a value already
 * in the matching unit; the only conversion made here is from mm² to cm².
 */
#include "LengthCalibration.h"

#include "FormatFloat.h"
#include "ImageStoreRecords.h"
#include "SettingsGlobals.h"

namespace {

// Whole pixels: a pointer on the screen gives no finer length of them.
const char* const PixelNumber = "#,##0";
const char* const MillimetreNumber = "#,##0.00";

} // namespace

TQVString DetectorMark(LengthCalibration calibration)
{
    return calibration == LengthCalibration::DetectorMillimetres ? ImagerPixelSpacingIndicator : TQVString();
}

LengthCalibration CalibrationOf(const DataChange* change)
{
    if (change == nullptr)
        return LengthCalibration::Millimetres;
    // One spacing alone measures one axis only: no length of any direction.
    if (change->RowSpacing == 0.0f || change->ColumnSpacing == 0.0f)
        return LengthCalibration::Pixels;
    return change->SpacingFromImager ? LengthCalibration::DetectorMillimetres : LengthCalibration::Millimetres;
}

TQVString LengthUnit(LengthCalibration calibration)
{
    // Returns before the mark is added, as pixels carry none.
    if (calibration == LengthCalibration::Pixels)
        return " px";
    return " mm" + DetectorMark(calibration);
}

TQVString LengthText(float value, LengthCalibration calibration)
{
    return FormatFloat(calibration == LengthCalibration::Pixels ? PixelNumber : MillimetreNumber, value) +
           LengthUnit(calibration);
}

TQVString AreaText(float value, LengthCalibration calibration, bool squareCentimetres)
{
    // Tested before squareCentimetres, so a pixel count of 1600 stays "1,600 px²" even when the
    // caller asks for cm².
    if (calibration == LengthCalibration::Pixels)
        return FormatFloat(PixelNumber, value) + " px²";
    // One cm² is 100 mm², so 250 mm² reads "2.50 cm²".
    if (squareCentimetres)
        return FormatFloat(MillimetreNumber, value * 0.01f) + " cm²" + DetectorMark(calibration);
    return FormatFloat(MillimetreNumber, value) + " mm²" + DetectorMark(calibration);
}
