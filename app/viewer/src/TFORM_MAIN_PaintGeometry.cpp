// Where the image lies in the tile: the copy for non-square pixels, fit, pan,
// zoom, snapping to 1:1 and clipping of the paint rectangle, the background,
// and the window's one-entry paint cache.

#include "TFORM_MAIN.h"

#include "OutputDebugString.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "StoredOrientationImages.h"
#include "TDataMan.h"
#include "TImage.h"
#include "ViewerTruncation.h"

#include <QPainter>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// Pixel spacings that differ by no more than this count as square.
constexpr float AsymmetryTolerance = 0.01f;
constexpr int32_t SnapTolerance = 10;

void reportLeadFailure(int32_t result)
{
    if (result != LEAD_SUCCESS)
        OutputDebugStringA(std::to_string(result).c_str());
}

} // namespace

void TFORM_MAIN::CorrectNonSquarePixels(TilePaint& paint)
{
    if (!FixAsymPixelSpacing || paint.Bitmap == nullptr || !paint.Bitmap->IsAllocated())
        return;
    const DataChange* change = Store()->HasDataChange(paint.Series, paint.Image);
    if (change == nullptr)
        return;
    const float column = std::fabs(change->ColumnSpacing);
    const float row = std::fabs(change->RowSpacing);
    if (!(std::fabs(column - row) > AsymmetryTolerance))
        return;
    if (row == 0.0f || column == 0.0f) {
        // Only one spacing known: there is no ratio to correct by.
        QV_LOG(QV_LOG_WARN, "ShowLeadREP: pixel spacing " << column << " x " << row << " of image " << paint.Image
                                                           << " not corrected");
        return;
    }
    const float r = column / row;
    int32_t w = paint.Bitmap->Width;
    int32_t h = TruncateToInt(static_cast<double>(static_cast<float>(paint.Bitmap->Height) / r));
    if (::IsQuarterTurned(*Store(), paint.Series, paint.Image)) {
        w = TruncateToInt(static_cast<double>(static_cast<float>(paint.Bitmap->Width) / r));
        h = paint.Bitmap->Height;
    }
    if (w < 1 || h < 1 || w > 65535 || h > 65535) {
        QV_LOG(QV_LOG_WARN, "ShowLeadREP: corrected size " << w << " x " << h << " of image " << paint.Image
                                                           << " is out of range, not corrected");
        return;
    }
    if (tagData* header = Store()->GetDataStruct(paint.Series, paint.Image)) {
        header->DisplayWidth = w;
        header->DisplayHeight = h;
    }
    // Every stored row must reach the screen: a nearest-pixel copy of 8 rows
    // into 5 would leave 3 of them out at every zoom, and a one-row line in
    // them with them. The copy weighs the rows it covers (or interpolates
    // between them when it grows).
    auto copy = std::make_unique<BITMAPHANDLE>();
    reportLeadFailure(L_CopyBitmap(copy.get(), paint.Bitmap, sizeof(BITMAPHANDLE)));
    reportLeadFailure(L_SizeBitmapInterpolate(copy.get(), w, h, static_cast<int32_t>(ResizeFilter::Triangle)));
    paint.Corrected = std::move(copy);
    paint.Bitmap = paint.Corrected.get();
}

void TFORM_MAIN::PanAndZoomImageRect(RECT& rect, int32_t tileWidth, double panX, double panY, double zoomOffset,
                                     int32_t displayWidth, int32_t displayHeight)
{
    // Pan: both directions in units of the tile width.
    const double dx = PanToPixels(tileWidth, panX);
    const double dy = PanToPixels(tileWidth, panY);
    rect.left = TruncateToInt(rect.left - dx);
    rect.right = TruncateToInt(rect.right - dx);
    rect.top = TruncateToInt(rect.top - dy);
    rect.bottom = TruncateToInt(rect.bottom - dy);
    if (zoomOffset == 0.0)
        return;
    const double offset = RelativeToPixels(tileWidth, zoomOffset);
    const int32_t zx = TruncateToInt(offset * displayWidth * 0.01);
    const int32_t zy = TruncateToInt(offset * displayHeight * 0.01);
    rect.left = TruncateToInt(rect.left - zx * 0.5);
    rect.right = TruncateToInt(rect.right + zx * 0.5);
    rect.top = TruncateToInt(rect.top - zy * 0.5);
    rect.bottom = TruncateToInt(rect.bottom + zy * 0.5);
    if (Setting100PercentPixelMapping && std::abs(displayWidth - (rect.right - rect.left)) <= SnapTolerance &&
        std::abs(displayHeight - (rect.bottom - rect.top)) <= SnapTolerance) {
        rect.right = rect.left + displayWidth;
        rect.bottom = rect.top + displayHeight;
    }
}

void TFORM_MAIN::PlaceImageInTile(TilePaint& paint)
{
    DataChange* change = Store()->GetDataChange(paint.Series, paint.Image);
    const tagData* header = Store()->GetDataStruct(paint.Series, paint.Image);
    RECT& rect = Context.Scratch->PaintRect;
    const int32_t dw = header != nullptr ? header->DisplayWidth : 0;
    const int32_t dh = header != nullptr ? header->DisplayHeight : 0;

    if (dw > 0)
        change->FitPercent = static_cast<double>(rect.right - rect.left) / dw * 100.0;

    bool clamped = false;
    if (ClipBox)
        ClampPan(change->PanX, change->PanY, clamped, change->ZoomOffset, change->FitPercent, paint.H, paint.W, dh,
                 dw);
    PanClamped = clamped;

    PanAndZoomImageRect(rect, paint.W, change->PanX, change->PanY, change->ZoomOffset, dw, dh);

    paint.Unclipped = rect;
    ClipImageRect(paint.Source, dw, change->FitPercent + RelativeToPixels(paint.W, change->ZoomOffset), paint.H,
                  paint.W, dh);

    const QBrush previousBrush = paint.Dc->State.Brush;
    SelectSolidBrush(paint.Dc, ActiveColorSet[9]);
    PatBlt(paint.Dc, 0, 0, paint.W, paint.H, PATCOPY);
    paint.Dc->State.Brush = previousBrush;
}

bool TFORM_MAIN::UsePaintCache(TilePaint& paint)
{
    // The magnifier view and the drag picture are not the tile's picture:
    // they neither use nor fill the cache.
    if (!UseScrollCache || PaintDC == nullptr || PrintViewport || paint.Mode < 0)
        return false;
    if (DrawingBackground == nullptr && !AnyToolRunning() && PaintBitmap != nullptr &&
        PaintKey == PaintCacheKeyFor(paint.Series, paint.Image, paint.Frame) &&
        PaintBitmap->width() == paint.W && PaintBitmap->height() == paint.H) {
        paint.ShowOrientation = false;
        paint.ShowText = false;
        paint.ShowRuler = false;
        paint.ShowHistogram = false;
        paint.OverlayTextBoxes = PaintTextBoxes;
        paint.Ruler = PaintRuler;
        QPainter& painter = paint.Dc->Painter();
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(0, 0), *PaintBitmap);
        painter.restore();
        return true;
    }
    FreePaintDC();
    return false;
}

void TFORM_MAIN::FillPaintCache(TilePaint& paint)
{
    if (!UseScrollCache || PaintDC != nullptr || PrintViewport || paint.Mode < 0 || DrawingBackground != nullptr ||
        AnyToolRunning())
        return;
    // Only a surface whose pixels can be read back can be kept (a tile's
    // picture, a bitmap); a printer page never gets here.
    const QImage* source = paint.Dc->Image();
    if (source == nullptr || paint.W <= 0 || paint.H <= 0)
        return;
    // Kept in the target's own pixel format (the screen-compatible picture),
    // so that filling and using the cache are plain copies.
    auto picture = std::make_unique<QImage>(source->copy(0, 0, paint.W, paint.H));
    if (picture->isNull())
        return;
    PaintBitmap = std::move(picture);
    PaintDC = std::make_unique<DeviceContext>(PaintBitmap.get());
    PaintKey = PaintCacheKeyFor(paint.Series, paint.Image, paint.Frame);
    PaintTextBoxes = paint.OverlayTextBoxes;
    PaintRuler = paint.Ruler;
}
