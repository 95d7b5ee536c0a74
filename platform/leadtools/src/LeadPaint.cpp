// Painting display bitmaps onto drawing surfaces, their paint palette, and
// the drawing surface on a bitmap's own pixels.

#include "BitmapDrawingContext.h"
#include "DeviceContext.h"
#include "LeadBitmap.h"
#include "LeadBitmapInternal.h"

#include "QVLog.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRectF>
#include <QTransform>

#include <algorithm>
#include <new>

using namespace lead_detail;

// Paints display bitmaps onto device contexts and lets callers draw on a bitmap through a context
// of its own. Such drawing goes to a 32-bit canvas made from the pixels; L_DeleteLeadDC closes it
// and carries the changed pixels back into the bitmap. Painting cuts the source rectangle to the
// bitmap, then either copies pixels straight into the destination image or hands them to its
// painter. Paint adjustments affect what is painted and the paint palette, while the canvas shows
// the stored colours.
BitmapDrawingContext::BitmapDrawingContext(const BITMAPHANDLE& bitmap)
{
    // Adjustments are off because WriteBack stores canvas colours as pixels, and painting the
    // bitmap would then adjust them once more.
    canvas_ = ToImage(bitmap, 0, 0, bitmap.Width, bitmap.Height, false);
    if (canvas_.isNull()) {
        return;
    }
    // copy() gives separate pixels at once. A plain assignment would share them, and PaintOneToOne
    // turns down an image that is not detached.
    original_ = canvas_.copy();
    palette_.Entries.assign(std::begin(bitmap.Palette), std::end(bitmap.Palette));
    dc_ = std::make_unique<DeviceContext>(&canvas_);
    // dc_ refers to canvas_ and palette_ by address, so neither may move or go away while it is in
    // use.
    dc_->State.Palette = &palette_;
}

BitmapDrawingContext::~BitmapDrawingContext() = default;

// Stores the pixels that differ from the snapshot taken at opening. It ends the drawing surface,
// so the handle given out is dead afterwards.
void BitmapDrawingContext::WriteBack(BITMAPHANDLE& bitmap)
{
    dc_.reset(); // ends the painter, so every drawing is in the canvas
    // If the bitmap's size no longer matches the canvas, the drawing is dropped and the pixels
    // stay.
    if (canvas_.isNull() || canvas_.width() != bitmap.Width || canvas_.height() != bitmap.Height) {
        return;
    }
    NearestPaletteIndex nearest(bitmap.Palette);
    const bool indexed = bitmap.BitsPerPixel == 8;
    for (int32_t y = 0; y < bitmap.Height; ++y) {
        const auto* drawn = reinterpret_cast<const QRgb*>(canvas_.constScanLine(y));
        const auto* before = reinterpret_cast<const QRgb*>(original_.constScanLine(y));
        // Canvas rows run from the top, bitmap rows from the bottom.
        uint8_t* row = RowPtr(bitmap, bitmap.Height - 1 - y);
        for (int32_t x = 0; x < bitmap.Width; ++x) {
            // Unchanged pixels keep their exact index. If entries 3 and 200 held the same colour,
            // converting everything would turn 200 into 3, as ties go to the lowest index. The
            // mask ignores the unused top byte.
            if (((drawn[x] ^ before[x]) & 0x00FFFFFFu) == 0) {
                continue;
            }
            const uint8_t r = uint8_t(qRed(drawn[x]));
            const uint8_t g = uint8_t(qGreen(drawn[x]));
            const uint8_t b = uint8_t(qBlue(drawn[x]));
            if (indexed) {
                row[x] = nearest(r, g, b);
            } else {
                row[3 * x] = b;
                row[3 * x + 1] = g;
                row[3 * x + 2] = r;
            }
        }
    }
}

// Opens the bitmap for drawing and returns a handle that the bitmap owns; end it with
// L_DeleteLeadDC. Until then CheckWritable refuses the bitmap, so a second context cannot be
// opened, and the drawing does not show in its pixels. Failure gives null and a log entry.
HDC L_CreateLeadDC(pBITMAPHANDLE bitmap)
{
    if (CheckWritable(bitmap) != LEAD_SUCCESS) {
        QV_LOG(QV_LOG_ERROR, "L_CreateLeadDC: no drawable bitmap");
        return nullptr;
    }
    try {
        auto context = std::make_unique<BitmapDrawingContext>(*bitmap);
        if (!context->IsValid()) {
            QV_LOG(QV_LOG_ERROR, "L_CreateLeadDC: cannot open a drawing surface of "
                                     << bitmap->Width << " x " << bitmap->Height);
            return nullptr;
        }
        // Stored only once valid, so a failed opening leaves the bitmap writable.
        bitmap->DrawingContext = std::move(context);
    } catch (const std::bad_alloc&) {
        QV_LOG(QV_LOG_ERROR, "L_CreateLeadDC: out of memory");
        return nullptr;
    }
    return bitmap->DrawingContext->Handle();
}

// Closes the context opened by L_CreateLeadDC and brings its drawing into the pixels. The handle
// must be the one this bitmap gave out.
int32_t L_DeleteLeadDC(pBITMAPHANDLE bitmap, HDC dc)
{
    if (bitmap == nullptr) {
        return LEAD_ERROR_NO_BITMAP;
    }
    if (dc == nullptr || !bitmap->DrawingContext || bitmap->DrawingContext->Handle() != dc) {
        return LEAD_ERROR_INV_DC;
    }
    // Taken out of the record first, so the bitmap is free again even when the write-back is
    // skipped below; the context itself is destroyed on return.
    std::unique_ptr<BitmapDrawingContext> context = std::move(bitmap->DrawingContext);
    if (CheckBitmap(bitmap) == LEAD_SUCCESS) {
        context->WriteBack(*bitmap);
    }
    return LEAD_SUCCESS;
}

namespace {

bool ValidRect(const RECT& r) { return r.right > r.left && r.bottom > r.top; }

// A picture painted one to one onto a 32-bit image with nothing between
// (no transformation, clip or opacity) is the plain copy of its pixels, so
// they are written straight into the image's rows; the part outside the
// image is cut off as the painter would. False when the surface is not such
// an image: the caller then paints through the painter.
bool PaintOneToOne(DeviceContext& dc, const BITMAPHANDLE& bitmap, int32_t x0, int32_t y0, int32_t w, int32_t h,
                   int64_t left, int64_t top)
{
    QImage* image = dc.Image();
    // On a shared image bits() would first make a deep copy, so such an image is left to the
    // painter.
    if (image == nullptr || image->format() != QImage::Format_RGB32 || !image->isDetached()) {
        return false;
    }
    QPainter& painter = dc.Painter();
    if (painter.hasClipping() || painter.opacity() != 1.0 ||
        painter.deviceTransform().type() != QTransform::TxNone) {
        return false;
    }
    // Offsets within the region that land on the image. With left = -3, w = 10 and an image 5
    // wide, columns 3..7 go to image columns 0..4.
    const int64_t fromX = std::max<int64_t>(0, -left);
    const int64_t fromY = std::max<int64_t>(0, -top);
    const int64_t toX = std::min<int64_t>(w, image->width() - left);
    const int64_t toY = std::min<int64_t>(h, image->height() - top);
    if (fromX >= toX || fromY >= toY) {
        // Nothing visible still counts as painted, so the caller does not try again through the
        // painter.
        return true;
    }
    uint8_t* bits = image->bits() + ptrdiff_t(top + fromY) * image->bytesPerLine() + ptrdiff_t(left + fromX) * 4;
    FillRgb32(bitmap, x0 + int32_t(fromX), y0 + int32_t(fromY), int32_t(toX - fromX), int32_t(toY - fromY), true, bits,
              image->bytesPerLine());
    return true;
}

} // namespace

// Paints the part src of the bitmap into dst, scaled to fit, with paint adjustments applied. src
// and srcClip count rows from the bottom of the picture, dst and dstClip from the top of the
// surface; a null src or dst stands for the bitmap's full size at the origin.
int32_t L_PaintDC(HDC dc, const BITMAPHANDLE* bitmap, const RECT* src, const RECT* srcClip,
                  const RECT* dst, const RECT* dstClip, uint32_t rop)
{
    if (dc == nullptr || !dc->IsValid()) {
        return LEAD_ERROR_INV_DC;
    }
    const int32_t status = CheckBitmap(bitmap);
    if (status != LEAD_SUCCESS) {
        return status;
    }
    if (rop != SRCCOPY) {
        return LEAD_ERROR_INV_PARAMETER;
    }
    const RECT source = src != nullptr ? *src : RECT{0, 0, bitmap->Width, bitmap->Height};
    const RECT target = dst != nullptr ? *dst : RECT{0, 0, bitmap->Width, bitmap->Height};
    if (!ValidRect(source) || !ValidRect(target)) {
        return LEAD_ERROR_INV_RECT;
    }
    // In display coordinates (row 0 at the top): rows top .. bottom - 1
    // counted from the bottom are display rows H - bottom .. H - top - 1.
    const double sx0 = source.left;
    // With Height 100, a source of top 10 and bottom 40 covers display rows 60..89.
    const double sy0 = double(bitmap->Height) - source.bottom;
    const double scaleX = double(target.right - target.left) / double(source.right - source.left);
    const double scaleY = double(target.bottom - target.top) / double(source.bottom - source.top);
    auto toTarget = [&](double x, double y) {
        return QPointF(target.left + (x - sx0) * scaleX, target.top + (y - sy0) * scaleY);
    };

    // The part of the source inside the bitmap (and inside srcClip).
    double cx0 = std::max<double>(source.left, 0.0);
    double cx1 = std::min<double>(source.right, bitmap->Width);
    double cy0 = std::max(sy0, 0.0);
    double cy1 = std::min(double(bitmap->Height) - source.top, double(bitmap->Height));
    if (srcClip != nullptr) {
        cx0 = std::max<double>(cx0, srcClip->left);
        cx1 = std::min<double>(cx1, srcClip->right);
        cy0 = std::max(cy0, double(bitmap->Height) - srcClip->bottom);
        cy1 = std::min(cy1, double(bitmap->Height) - srcClip->top);
    }
    // A source entirely outside the bitmap or srcClip is an error, whereas a target outside the
    // surface is not.
    if (cx0 >= cx1 || cy0 >= cy1) {
        return LEAD_ERROR_INV_RECT;
    }
    // Whole pixels of the bitmap that the visible source touches.
    const int32_t px0 = int32_t(cx0);
    const int32_t py0 = int32_t(cy0);
    const int32_t px1 = std::min<int32_t>(bitmap->Width, int32_t(std::ceil(cx1)));
    const int32_t py1 = std::min<int32_t>(bitmap->Height, int32_t(std::ceil(cy1)));
    // The direct copy knows neither scaling nor dstClip. Its position includes the part cut off:
    // with source.left -2 and target.left 10, painting starts at column 12.
    if (scaleX == 1.0 && scaleY == 1.0 && dstClip == nullptr &&
        PaintOneToOne(*dc, *bitmap, px0, py0, px1 - px0, py1 - py0, int64_t(target.left) + px0 - source.left,
                      int64_t(target.top) + py0 - int64_t(sy0))) {
        return LEAD_SUCCESS;
    }
    QImage pixels;
    try {
        pixels = ToImage(*bitmap, px0, py0, px1 - px0, py1 - py0, true);
    } catch (const std::bad_alloc&) {
        return LEAD_ERROR_NO_MEMORY;
    }
    if (pixels.isNull()) {
        return LEAD_ERROR_NO_MEMORY;
    }
    // Relative to the cut-out image, whose first pixel is (px0, py0) of the picture.
    const QRectF from(cx0 - px0, cy0 - py0, cx1 - cx0, cy1 - cy0);
    // Mapped from the cut source, so the visible part keeps its scale: 200 source columns onto
    // 100, from a bitmap only 100 wide, fill just the first 50.
    const QRectF to(toTarget(cx0, cy0), toTarget(cx1, cy1));

    QPainter& painter = dc->Painter();
    // Hint, composition mode and clip below are undone by restore(), leaving the caller's painter
    // settings as they were.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The picture is opaque, so plain drawing equals a copy where the device
    // (a printer, say) has no composition modes.
    if (painter.paintEngine() != nullptr && painter.paintEngine()->hasFeature(QPaintEngine::PorterDuff)) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
    }
    if (dstClip != nullptr) {
        // Intersecting narrows a clip the caller has already set instead of replacing it.
        painter.setClipRect(QRect(dstClip->left, dstClip->top, dstClip->right - dstClip->left,
                                  dstClip->bottom - dstClip->top),
                            Qt::IntersectClip);
    }
    painter.drawImage(to, pixels, from);
    painter.restore();
    return LEAD_SUCCESS;
}

// Returns a palette of 256 adjusted colours that the caller owns, or null without a bitmap or
// memory. The entries are copies, so a later change of contrast, intensity or palette needs a new
// one.
std::unique_ptr<GdiPalette> L_CreatePaintPalette(HDC /*dc*/, const BITMAPHANDLE* bitmap)
{
    if (bitmap == nullptr) {
        return nullptr;
    }
    try {
        auto palette = std::make_unique<GdiPalette>();
        RGBQUAD adjusted[256];
        AdjustedPalette(*bitmap, adjusted);
        palette->Entries.assign(std::begin(adjusted), std::end(adjusted));
        return palette;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
