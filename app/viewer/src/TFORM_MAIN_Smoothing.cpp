// The smoothing filter a display bitmap is resized with: chosen from the
// stored picture's size and the wanted quality, named for the overlay.

#include "TFORM_MAIN.h"

#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "ViewerStoreAccess.h"

// Chooses an interpolation code, resizes the bitmap with it and returns the code's display name.
// ResizeWithSmoothing drives the other two methods: it looks up the stored dimensions, gets the
// code from them, then passes that one code to both the resize and the name lookup, so the two
// agree.
int32_t TFORM_MAIN::SmoothingFilterFor(int32_t storedWidth, int32_t storedHeight, bool fullQuality)
{
    // One long side is enough: 1000 x 10 counts as large, 999 x 999 as small.
    const bool large = storedWidth >= 1000 || storedHeight >= 1000;
    if (large)
        return fullQuality ? SmoothBigGood : SmoothBigFast;
    return fullQuality ? SmoothSmallGood : SmoothSmallFast;
}

TQVString TFORM_MAIN::SmoothingFilterName(int32_t code)
{
    switch (code) {
    case 2: return "Linear";
    case 4: return "Bicubic";
    case 5: return "Triangle";
    case 6: return "Hermite";
    case 7: return "Bell";
    case 8: return "Quadratic B Spline";
    case 9: return "Cubic B Spline";
    case 10: return "Box Filter";
    case 11: return "Lanczos";
    case 12: return "Michell";
    case 13: return "Cosine";
    case 14: return "Catrom";
    case 15: return "Quadratic";
    case 16: return "Cubic Convolution";
    case 17: return "Bilinear";
    case 18: return "Bresenham";
    // Codes without a case, such as 0 or 3, end here.
    default: return "Keine";
    }
}

TQVString TFORM_MAIN::ResizeWithSmoothing(pBITMAPHANDLE bitmap, bool fullQuality, int32_t width, int32_t height,
                                          int32_t image, int32_t series)
{
    // Both stay 0 when the image isn't loaded or has no control record, which selects a
    // small-picture filter.
    int32_t storedWidth = 0;
    int32_t storedHeight = 0;
    if (LoadedDataChange(Store(), series, image) != nullptr) {
        if (const tagCtrl* control = Store()->GetControlStruct(series, image)) {
            storedWidth = control->Width;
            storedHeight = control->Height;
        }
    }
    const int32_t code = SmoothingFilterFor(storedWidth, storedHeight, fullQuality);
    if (bitmap == nullptr) {
        QV_LOG(QV_LOG_ERROR, "ResizeWithSmoothing without a bitmap (series " << series << ", image " << image << ")");
    } else {
        const int32_t result = L_SizeBitmapInterpolate(bitmap, width, height, code);
        if (result != LEAD_SUCCESS)
            QV_LOG(QV_LOG_ERROR, "Resizing the display bitmap to " << width << " x " << height << " failed: " << result);
    }
    // Returned even after a null bitmap or failed resize, so the name is no sign of success;
    // failures show only in the log.
    return SmoothingFilterName(code);
}
