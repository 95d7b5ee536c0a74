// The bitmap paint of a tile: the visible part of the frame's display bitmap
// is copied into a temporary bitmap, resampled with the smoothing filter and
// painted. The plain path resamples to the paint rectangle; the sub-pixel
// path takes one source pixel more than the tile needs and shifts the
// magnified picture by the fraction of a pixel that the pan leaves, so that
// panning moves the picture smoothly.

#include "TFORM_MAIN.h"

#include "PaintBitmapSteps.h"
#include "PendingPainter.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "ViewerTruncation.h"

#include <cmath>

bool TFORM_MAIN::PaintFrameBitmap(TilePaint& paint)
{
    BITMAPHANDLE& bitmap = *paint.Bitmap;
    const RECT& rect = Context.Scratch->PaintRect;
    const RECT& source = paint.Source;
    const int32_t sw = source.right - source.left;
    const int32_t sh = source.bottom - source.top;
    // A slab picture replaces the bitmap copy on every path.
    const int32_t variant = SlabVariant(Store()->HasSerieBilder(paint.Series));

    if (!paint.SubPixel) {
        if (sw > 0 && sh > 0 && rect.right > rect.left && rect.bottom > rect.top) {
            PaintCopyBitmap copy;
            BITMAPHANDLE& temp = copy.Bitmap;
            if (variant != 0)
                PaintSlabProjection(paint, variant, temp);
            else
                CopyPaintRect(temp, bitmap, source.left, source.top, sw, sh);
            paint.Visible = RECT{source.left, bitmap.Height - source.top, source.left + sw,
                                 bitmap.Height - (source.top + sh)};
            if (Setting24BitSmooth)
                PreparePaintCopyForSmoothing(temp, bitmap);
            // Resampled straight to the rectangle it is painted into, so the
            // smoothing filter is the only resampling the picture gets.
            ResizeWithSmoothing(&temp, Smooth, rect.right - rect.left, rect.bottom - rect.top, paint.Image,
                                paint.Series);
            // Which resampling painted the page tells a developer, not an
            // administrator: nothing here is for a site to act on.
            QV_LOG(QV_LOG_DEBUG, "Es wird die alte Smooth Funktion verwendet");
            L_PaintDC(paint.Dc, &temp, nullptr, nullptr, &rect, nullptr, SRCCOPY);
        }
    } else {
        const RECT& p = paint.Unclipped;
        if (bitmap.Width == 0)
            return false;
        const float s = static_cast<float>(p.right - p.left) / static_cast<float>(bitmap.Width);
        if (s > 1.0f) {
            const float fx = static_cast<float>(p.left) / s;
            const float fy = static_cast<float>(p.top) / s;
            const float fw = static_cast<float>(paint.W) / s;
            const float fh = static_cast<float>(paint.H) / s;
            const int32_t n = static_cast<int32_t>(std::ceil(s));
            const RECT r{TruncateToInt(-fx), TruncateToInt(-fy), TruncateToInt(fw - fx + 1.0f),
                         TruncateToInt(fh - fy + 1.0f)};
            if (Setting24BitOriginalImage && variant == 0)
                ConvertPaintCopyTo24(bitmap, bitmap);
            const int32_t tw = r.right - r.left;
            const int32_t th = r.bottom - r.top;
            if (tw > 0 && th > 0) {
                PaintCopyBitmap copy;
                BITMAPHANDLE& temp = copy.Bitmap;
                if (variant != 0) {
                    CopySlabRect(*this, variant, temp, bitmap, paint.Series, paint.Image, r.left,
                                 bitmap.Height - r.top - th, tw, th);
                    if (Setting24BitOriginalImage)
                        ConvertPaintCopyTo24(temp, bitmap);
                } else {
                    CopyPaintRect(temp, bitmap, r.left, bitmap.Height - r.top - th, tw, th);
                }
                // Whatever of the region lies outside the image is black.
                BlackenPaintCopy(temp, RECT{0, 0, -r.left, th});
                BlackenPaintCopy(temp, RECT{0, -r.bottom, tw, -r.top});
                BlackenPaintCopy(temp, RECT{bitmap.Width - r.left, 0, tw, th});
                BlackenPaintCopy(temp, RECT{0, bitmap.Height - r.top, tw, th});
                if (Setting24BitSmooth)
                    PreparePaintCopyForSmoothing(temp, bitmap);
                const int32_t rw = TruncateToInt(tw * static_cast<double>(s));
                const int32_t rh = TruncateToInt(th * static_cast<double>(s));
                ResizeWithSmoothing(&temp, Smooth, rw, rh, paint.Image, paint.Series);
                float dx = static_cast<float>(n) * (std::fabs(fx) - std::floor(std::fabs(fx)));
                float dy = static_cast<float>(n) * (std::fabs(fy) - std::floor(std::fabs(fy)));
                if (fx > 0.0f)
                    dx = -dx;
                if (fy > 0.0f)
                    dy = -dy;
                const int32_t resizedHeight = temp.Height;
                const RECT src{TruncateToInt(dx), TruncateToInt(resizedHeight - dy - paint.H),
                               TruncateToInt(paint.W + dx), TruncateToInt(resizedHeight - dy)};
                const RECT dst{0, 0, paint.W, paint.H};
                L_PaintDC(paint.Dc, &temp, &src, nullptr, &dst, nullptr, SRCCOPY);
                QV_LOG(QV_LOG_TRACE, "ShowLeadREP L_PaintDC called");
            }
            paint.Visible = r;
        } else {
            if (Setting24BitOriginalImage && variant == 0)
                ConvertPaintCopyTo24(bitmap, bitmap);
            if (sw > 0 && sh > 0 && rect.right > rect.left && rect.bottom > rect.top) {
                PaintCopyBitmap copy;
                BITMAPHANDLE& temp = copy.Bitmap;
                if (variant != 0) {
                    PaintSlabProjection(paint, variant, temp);
                    if (Setting24BitOriginalImage)
                        ConvertPaintCopyTo24(temp, bitmap);
                } else {
                    CopyPaintRect(temp, bitmap, source.left, source.top, sw, sh);
                }
                paint.Visible = RECT{source.left, bitmap.Height - source.top, source.left + sw,
                                     bitmap.Height - (source.top + sh)};
                if (Setting24BitSmooth)
                    PreparePaintCopyForSmoothing(temp, bitmap);
                ResizeWithSmoothing(&temp, Smooth, rect.right - rect.left, rect.bottom - rect.top, paint.Image,
                                    paint.Series);
                L_PaintDC(paint.Dc, &temp, nullptr, nullptr, &rect, nullptr, SRCCOPY);
                QV_LOG(QV_LOG_TRACE, "ShowLeadREP L_PaintDC called");
            }
        }
    }

    if (PanClamped)
        DrawFrameRect(paint.Dc, rect.left, 0, 6, rect.bottom - 1, rect.right - 1, rect.top);
    return true;
}
