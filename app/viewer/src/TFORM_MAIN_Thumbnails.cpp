// The pictures the tile painter draws inside a tile after the annotation
// pass: the magnified crop in the magnifier window, the overview of a
// mammogram shown at 100 % with the parts the reader has seen, and the scout
// thumbnail with the scan lines of the shown series. Each is composed on a
// picture of its own first and then copied onto the tile.

#include "TFORM_MAIN.h"

#include "GdiText.h"
#include "GuardedCall.h"
#include "ImageStoreRecords.h"
#include "MagnifierState.h"
#include "MammographyMode.h"
#include "PaintBitmapSteps.h"
#include "QVLog.h"
#include "ScoutLineDrawing.h"
#include "SettingsGlobals.h"
#include "ShadowText.h"
#include "TDataMan.h"
#include "TItemData.h"
#include "ViewerStoreAccess.h"
#include "ViewerTruncation.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

namespace {

// The frame type of the magnified picture (the fixed blue-grey).
constexpr int32_t MagnifierFrameType = 5;
constexpr int32_t OverviewMargin = 2;
constexpr int32_t OverviewPenWidth = 2;
// Colour type of DrawColourRect: the text annotation colour.
constexpr int32_t TextAnnotationColourType = 0;
constexpr const char* CloseMark = "\u00D7";
constexpr const char* CandidateOpen = "\u00AB ";
constexpr const char* CandidateClose = " \u00BB";

// The picture a thumbnail is composed on: 24 bits per pixel, black, with the
// paint palette selected and realised; ended before it is copied.
class ThumbnailSurface
{
public:
    ThumbnailSurface(TFORM_MAIN& viewer, HDC target, const BITMAPHANDLE* paletteSource, int32_t width,
                     int32_t height)
        : m_picture(std::max(width, 1), std::max(height, 1), QImage::Format_RGB888)
    {
        m_picture.fill(Qt::black);
        m_dc = std::make_unique<DeviceContext>(&m_picture);
        m_palette = (viewer.UseLeadPalette && paletteSource != nullptr) ? L_CreatePaintPalette(target, paletteSource)
                                                                        : viewer.MakePalette();
        SelectPalette(m_dc.get(), m_palette.get(), false);
        if (RealizePalette(m_dc.get()) == 0)
            QApplication::beep();
    }

    HDC Dc() const { return m_dc.get(); }

    // Ends the drawing and gives the finished picture.
    const QImage& Finish()
    {
        m_dc.reset();
        return m_picture;
    }

private:
    QImage m_picture;
    std::unique_ptr<GdiPalette> m_palette;
    std::unique_ptr<DeviceContext> m_dc;
};

// SRCCOPY of a picture onto the surface at (x, y).
void copyPictureTo(HDC dc, const QImage& picture, int32_t x, int32_t y)
{
    QPainter& painter = dc->Painter();
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(x, y), picture);
    painter.restore();
}

// The whole bitmap as a thumbnail of width x height at (0, 0) of the
// surface, made like the bitmap paint of a tile, always in full quality.
void paintThumbnailCopy(TFORM_MAIN& viewer, HDC surface, const BITMAPHANDLE& source, int32_t width, int32_t height,
                        int32_t image, int32_t series)
{
    if (!source.IsAllocated() || width <= 0 || height <= 0)
        return;
    BITMAPHANDLE copy;
    if (L_CopyBitmap(&copy, &source, sizeof(BITMAPHANDLE)) != LEAD_SUCCESS)
        return;
    if (Setting24BitSmooth)
        PreparePaintCopyForSmoothing(copy, source);
    viewer.ResizeWithSmoothing(&copy, true, width, height, image, series);
    const RECT target{0, 0, width, height};
    L_PaintDC(surface, &copy, nullptr, nullptr, &target, nullptr, SRCCOPY);
    QV_LOG(QV_LOG_TRACE, "ShowLeadREP L_PaintDC called");
}

// The part of the bitmap the paint shows, rows counted from the top of the
// picture. The bitmap paint leaves its region with the rows from the bottom
// on the plain path and from the top on the magnifying one; a cache hit
// leaves none, and the clipped source rectangle gives the same part.
RECT shownPart(const TFORM_MAIN::TilePaint& paint, const BITMAPHANDLE& bitmap)
{
    RECT part = paint.Visible;
    if (part.left == part.right && part.top == part.bottom) {
        const RECT& source = paint.Source;
        part = RECT{source.left, bitmap.Height - source.bottom, source.right, bitmap.Height - source.top};
    }
    if (part.left > part.right)
        std::swap(part.left, part.right);
    if (part.top > part.bottom)
        std::swap(part.top, part.bottom);
    part.left = std::clamp(part.left, 0, bitmap.Width);
    part.right = std::clamp(part.right, 0, bitmap.Width);
    part.top = std::clamp(part.top, 0, bitmap.Height);
    part.bottom = std::clamp(part.bottom, 0, bitmap.Height);
    return part;
}

// Whether the scout image was read: its object is in memory and its picture
// could be built. Only such a scout is known to belong elsewhere; one that
// could not be read keeps its place and shows an empty thumbnail.
bool scoutInMemory(TDataMan* store, int32_t series, int32_t image, const BITMAPHANDLE* picture)
{
    const HGLOBAL object = store->PeekHDO(series, image);
    return HoldsObject(object) && picture != nullptr && picture->IsAllocated();
}

std::unique_ptr<QImage> blackPicture(int32_t width, int32_t height)
{
    auto picture = std::make_unique<QImage>(width, height, QImage::Format_RGB32);
    picture->fill(Qt::black);
    return picture;
}

} // namespace

// ---- magnifier view -----------------------------------------------------------------

void TFORM_MAIN::PaintMagnifierView(TilePaint& paint)
{
    ViewerPaintScratch* scratch = Context.Scratch;
    if (!MagnifierDrag || paint.Series != Magnifier.Series || paint.Image != Magnifier.Image)
        return;
    if (paint.Bitmap == nullptr || !paint.Bitmap->IsAllocated())
        return;
    const DataChange* change = Store()->HasDataChange(paint.Series, paint.Image);
    const tagData* header = Store()->HasDataStruct(paint.Series, paint.Image);
    if (change == nullptr || header == nullptr)
        return;
    const int32_t dw = header->DisplayWidth;
    const int32_t dh = header->DisplayHeight;
    // The scale the picture has in the tile: the placed (unclipped) width
    // over the displayed width.
    const double scale = dw > 0 ? static_cast<double>(paint.Unclipped.right - paint.Unclipped.left) / dw : 0.0;
    SetMagnifierRects(dw, dh, paint.H, paint.W, TruncateToInt(PanToPixels(paint.W, change->PanY)),
                      TruncateToInt(PanToPixels(paint.W, change->PanX)), scale);
    RECT& dest = scratch->MagnifierDestRect;
    dest = RECT{0, 0, MagGlasWidth, MagGlasHeight};

    BITMAPHANDLE& bitmap = *paint.Bitmap;
    if (Setting24BitOriginalImage)
        ConvertPaintCopyTo24(bitmap, bitmap);
    const RECT& source = scratch->MagnifierSourceRect;
    const int32_t sw = source.right - source.left;
    const int32_t sh = source.bottom - source.top;
    if (sw > 0 && sh > 0 && dest.right > dest.left && dest.bottom > dest.top) {
        BITMAPHANDLE crop;
        CopyPaintRect(crop, bitmap, source.left, source.top, sw, sh);
        if (Setting24BitSmooth)
            PreparePaintCopyForSmoothing(crop, bitmap);
        const RECT& rect = scratch->PaintRect;
        int32_t rw = rect.right - rect.left;
        int32_t rh = rect.bottom - rect.top;
        if (rw <= 0 || rh <= 0) {
            // An image wholly outside its tile still magnifies what lies
            // under the magnifier.
            rw = dest.right - dest.left;
            rh = dest.bottom - dest.top;
        }
        ResizeWithSmoothing(&crop, true, rw, rh, paint.Image, paint.Series);
        L_PaintDC(paint.Dc, &crop, nullptr, nullptr, &dest, nullptr, SRCCOPY);
        QV_LOG(QV_LOG_TRACE, "ShowLeadREP L_PaintDC called");
    }
    DrawFrameSegments(paint.Dc, dest.left, 0, MagnifierFrameType, dest.bottom - 1, dest.right - 1, dest.top);
}

// ---- mammography overview -------------------------------------------------------------

void TFORM_MAIN::PaintMammographyOverview(TilePaint& paint)
{
    if (MammographyMode != 5 && MammographyMode != 6)
        return;
    if (!Mammo100ShowOverview || PrintPageLayout || PrintViewport || MagnifierDrag)
        return;
    SerieBilder* record = Store()->HasSerieBilder(paint.Series);
    if (record == nullptr || record->ItemData == nullptr || !record->ItemData->IsMammo())
        return;
    BITMAPHANDLE* bitmap = paint.Bitmap;
    const BITMAPHANDLE* first = Store()->GetLeadBitmap(paint.Series, paint.Image, 0);
    if (bitmap == nullptr || !bitmap->IsAllocated() || bitmap->Width <= 0 || first == nullptr)
        return;
    const int32_t ow =
        GetScoutInsetSize("x", paint.W, false, paint.Image, paint.Series, first->Height, first->Width, paint.H);
    const int32_t oh =
        GetScoutInsetSize("y", paint.W, false, paint.Image, paint.Series, first->Height, first->Width, paint.H);
    if (ow <= 0 || oh <= 0)
        return;

    // The overview follows the tile's size; the mask is scaled along, so
    // that what the reader has seen stays lit.
    const QSize size(ow, oh);
    if (record->OverviewBitmap == nullptr || record->OverviewBitmap->size() != size) {
        std::unique_ptr<QImage> overview = blackPicture(ow, oh);
        {
            DeviceContext canvas(overview.get());
            paintThumbnailCopy(*this, &canvas, *bitmap, ow, oh, paint.Image, paint.Series);
        }
        record->OverviewBitmap = std::move(overview);
    }
    if (record->OverviewMask == nullptr)
        record->OverviewMask = blackPicture(ow, oh);
    else if (record->OverviewMask->size() != size)
        *record->OverviewMask = record->OverviewMask->scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);

    const double a = static_cast<double>(ow) / bitmap->Width;
    const RECT part = shownPart(paint, *bitmap);
    const RECT shown{TruncateToInt(part.left * a), TruncateToInt(part.top * a), TruncateToInt(part.right * a),
                     TruncateToInt(part.bottom * a)};
    {
        QPainter mask(record->OverviewMask.get());
        mask.fillRect(QRect(shown.left, shown.top, shown.right - shown.left, shown.bottom - shown.top), Qt::white);
    }

    ThumbnailSurface surface(*this, paint.Dc, bitmap, ow, oh);
    {
        QPainter& painter = surface.Dc()->Painter();
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(0, 0), *record->OverviewBitmap);
        if (Mammo100ShowVisible) {
            painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
            painter.drawImage(QPoint(0, 0), *record->OverviewMask);
        }
        painter.restore();
    }
    DrawColourRect(surface.Dc(), shown.left, OverviewPenWidth, 0, TextAnnotationColourType, shown.top,
                   std::max(shown.left, shown.right - 1), std::max(shown.top, shown.bottom - 1));
    const int32_t x0 = record->MammoSide == 1 ? paint.W - ow - OverviewMargin : OverviewMargin;
    copyPictureTo(paint.Dc, surface.Finish(), x0, OverviewMargin);
    DrawColourRect(paint.Dc, x0, OverviewPenWidth, 0, TextAnnotationColourType, OverviewMargin, x0 + ow - 1, oh);
}

// ---- scout thumbnail ----------------------------------------------------------------------

bool TFORM_MAIN::PaintScoutThumbnail(TilePaint& paint)
{
    if (paint.Dc == nullptr)
        return false;
    const int32_t series = paint.Series;
    const int32_t c = series + COMPANION_SLOT_OFFSET;
    SerieBilder* record = Store()->HasSerieBilder(series);
    const DataChange* change = Store()->HasDataChange(series, paint.Image);
    if (record == nullptr || change == nullptr)
        return false;
    const int32_t s = record->ScoutImage;
    if (!SeriesInStore(Store(), c) || !ScoutInsetShown || s == -1 || paint.SmallTile ||
        record->ScoutLinesAlways || record->ShowScoutLines || ScoutInsetSuppressed || change->DoseReport ||
        change->PixelSpacing == 0.0f)
        return false;

    // 1. The scout image on demand; one that cannot be brought into memory
    // leaves the thumbnail empty.
    if (Store()->PeekHDO(c, s) == nullptr)
        GuardedCall("LoadImage", [&] { LoadImage(c, s); });
    BITMAPHANDLE* scout = ImageInStore(Store(), c, s) ? Store()->GetLeadBitmap(c, s, 0) : nullptr;
    if (scout != nullptr && !scout->IsAllocated())
        GuardedCall("LoadImageFinal", [&] { LoadImageFinal(c, s, 0, false); });
    if (const DataChange* scoutChange = Store()->HasDataChange(c, s);
        scoutChange != nullptr && scoutChange->WindowChanged)
        ApplyWindowToImage(c, s);

    // 2. Size.
    const bool printing = PrintPageLayout || PrintViewport;
    const int32_t bw = scout != nullptr ? scout->Width : 0;
    const int32_t bh = scout != nullptr ? scout->Height : 0;
    const int32_t tw = GetScoutInsetSize("x", paint.W, printing, s, c, bh, bw, paint.H);
    const int32_t th = GetScoutInsetSize("y", paint.W, printing, s, c, bh, bw, paint.H);
    if (tw <= 0 || th <= 0) {
        // Neither the store nor the scout's picture knows its size: there
        // is nothing to place.
        QV_LOG(QV_LOG_WARN, "Scout image " << s << " of series " << c << " has no size; no scout thumbnail");
        return false;
    }

    // 3. The picture.
    ThumbnailSurface surface(*this, paint.Dc, scout, tw, th);
    if (scout != nullptr)
        paintThumbnailCopy(*this, surface.Dc(), *scout, tw, th, s, c);

    // 4. to 7.
    GetRotationState(Context.Scratch->RotationState, c, s);
    const float k = static_cast<float>(tw) / static_cast<float>(bw);
    SetScanLineLibraryColours(Store(), ActiveColorSet[0], ActiveColorSet[2], ActiveColorSet[1]);
    bool same = false;
    if (FrameOfRefStrict) {
        same = IsSameFrameOfReference(c, s, paint.Image, series);
    } else {
        same = IsSameStudy(c, s, paint.Image, series);
        if (same && !SharesFrameOfReference(c, s, paint.Image, series))
            paint.FrameOfReferenceMismatch = true;
    }

    // 8. and 9.
    const ScoutLineSurface onThumbnail{surface.Dc(), c, s, paint.LineWidth, k, 0, 0};
    const int32_t F = ScanLineFontHeight;
    if (same) {
        const int32_t firstImage = FindFirstCrossingImage(series, c, s);
        const int32_t lastImage = FindLastCrossingImage(series, c, s);
        if (firstImage != -1 && firstImage != paint.Image)
            DrawScoutLineOn(*this, onThumbnail, series, firstImage, {true, true, false, F});
        if (lastImage != -1 && lastImage != paint.Image)
            DrawScoutLineOn(*this, onThumbnail, series, lastImage, {true, true, false, F});
    } else if (scoutInMemory(Store(), c, s, scout)) {
        // A scout of another study (or frame of reference) in memory is not
        // this series' scout: the next candidate is tried by a repaint.
        DropScoutCandidate(series, s);
        return true;
    }

    // 10. and 11.
    SetScanLineLibraryColours(Store(), ActiveColorSet[0], ActiveColorSet[1], ActiveColorSet[2]);
    if (same && IsScoutCandidate(c, s, paint.Image, series))
        DrawScoutLineOn(*this, onThumbnail, series, paint.Image, {true, true, true, F + 4});

    // 12. Placement: below the corner icons' band when they are shown.
    int32_t y0 = 0;
    if (!printing && paint.Mode != -2 && SwitchButtonsOn)
        y0 = TextHeightInFont("9", paint.Font) + 4;
    copyPictureTo(paint.Dc, surface.Finish(), 0, y0);
    if (y0 > 0) {
        QPainter& painter = paint.Dc->Painter();
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(QRect(0, 0, tw, y0), Qt::black);
        painter.restore();
    }

    // 13. Labels.
    if (SwitchButtonsOn && !printing && !change->DoseReport && paint.Mode != -2) {
        const GdiState saved = paint.Dc->State;
        paint.Dc->State.BkMode = ActiveTextBackMode;
        paint.Dc->State.BkColor = ActiveColorSet[8];
        paint.Dc->State.TextAlign = TA_RIGHT | TA_TOP;
        ShadowTextOut(paint.Dc, tw - 2, 1, CloseMark, ActiveColorSet[6], PrintViewport);
        const DataChange* firstChange = Store()->HasDataChange(series, 1);
        if (firstChange != nullptr && firstChange->ScoutCandidates.size() > 1) {
            paint.Dc->State.TextAlign = TA_CENTER | TA_TOP;
            ShadowTextOut(paint.Dc, tw / 2, 3, std::string(CandidateOpen) + std::to_string(s) + CandidateClose,
                          ActiveColorSet[6], PrintViewport);
        }
        paint.Dc->State = saved;
    }

    // 14. and 15.
    DrawColourRect(paint.Dc, 2, PrintViewport ? PrintLineWidth : 1, 0, TextAnnotationColourType, 2, tw - 1,
                   th + y0 - 1);
    paint.ScoutThumbnailDrawn = true;
    return false;
}
