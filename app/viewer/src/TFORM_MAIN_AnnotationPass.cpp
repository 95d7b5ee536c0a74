// Everything a tile paints over its bitmap before the warnings, in the order
// that decides what covers what: active-image tracking, ruler, annotations
// (per frame, from presentation states with their corner icon, per series),
// the "Scout »" label, text overlay, border and frame counter.

#include "TFORM_MAIN.h"

#include "GdiText.h"
#include "ImageStoreState.h"
#include "ImagingEntries.h"
#include "MouseToolState.h"
#include "SettingsGlobals.h"
#include "ShadowText.h"
#include "TDataMan.h"
#include "TFORM_MAIN_Repaint.h"

#include <algorithm>
#include <vector>

namespace {

constexpr const char* ScoutLabelText = "Scout \xC2\xBB";
constexpr int32_t ScoutLabelMargin = 3;
// What a page whose corner texts are left out (a dose page, a screen
// capture) shows where the patient's name would stand; the command
// "Beschriftung anzeigen" brings the texts back.
constexpr const char* HiddenTextsNote = "Beschriftung ausgeblendet";
// The presentation-state icon's cell.
constexpr int32_t PresentationIconId = 10;

// Annotations are drawn larger for the printer and smaller on the print
// pages and the drag picture than on the screen.
float annotationScale(bool printing, bool smallPicture, float screen)
{
    if (printing)
        return 3.0f;
    if (smallPicture)
        return 0.2f;
    return screen;
}

// How far a text's shadow copies reach beyond its box.
constexpr int32_t CounterShadowReach = 2;

// How far down a text's box must move to keep its shadows clear of every
// box of `taken` it would touch: below the lowest of them, again while the
// moved box touches another; 0 where it is clear, and where no place clear
// of them lies inside the tile's height.
int32_t downClearOf(const QRect& box, const std::vector<QRect>& taken, int32_t tileHeight)
{
    QRect at = box;
    // Each pass moves below at least one box, never back up.
    for (size_t pass = 0; pass <= taken.size(); ++pass) {
        const QRect reach =
            at.adjusted(-CounterShadowReach, -CounterShadowReach, CounterShadowReach, CounterShadowReach);
        int32_t lowest = -1;
        for (const QRect& other : taken) {
            if (other.intersects(reach))
                lowest = std::max(lowest, other.bottom());
        }
        if (lowest < 0)
            return at.top() - box.top();
        at.moveTop(lowest + 1 + 2 * CounterShadowReach);
        if (at.bottom() >= tileHeight)
            break;
    }
    return 0;
}

} // namespace

void TFORM_MAIN::PaintRulerAndActiveImage(TilePaint& paint)
{
    DataChange* change = Store()->HasDataChange(paint.Series, paint.Image);
    if (change == nullptr)
        return;
    if (change->ActiveImage && (LastActiveSeries != paint.Series || LastActiveImage != paint.Image)) {
        LastActiveSeries = paint.Series;
        LastActiveImage = paint.Image;
        paint.RefreshScoutLines = true;
    }

    if (!HasPixelSpacing(paint.Series, paint.Image) || paint.SmallTile || !paint.ShowRuler || ScoutInsetSuppressed ||
        paint.Mode == -2)
        return;
    const float f = static_cast<float>(paint.ZoomFactor);
    if (ScaleZirivav) {
        const TImagingEntries* entries = Store()->ImagingEntries();
        if (entries == nullptr || entries->InsertScale == nullptr || paint.Bitmap == nullptr)
            return;
        entries->InsertScale(paint.Dc, static_cast<int16_t>(paint.W - 13), static_cast<int16_t>(paint.H), 0,
                             change->PixelSpacing, static_cast<int16_t>(paint.Bitmap->Width),
                             static_cast<int16_t>(paint.Bitmap->Height), f, 0, 0xFFFFFF, 0, 1, 0, 0);
    } else if (ScaleKV) {
        paint.Ruler = DrawSimpleRuler(paint.Dc, paint.Series, f, paint.Image);
    } else if (ScaleZUdev) {
        paint.Ruler = DrawCompactScaleRuler(paint.Dc, paint.Series, f, paint.Image);
    } else {
        paint.Ruler = DrawScaleRuler(paint.Dc, paint.Series, f, paint.Image);
    }
}

void TFORM_MAIN::PaintAnnotationPass(TilePaint& paint)
{
    if (!ShowAnnotations || ScoutInsetSuppressed)
        return;
    const DataChange* change = Store()->HasDataChange(paint.Series, paint.Image);
    SerieBilder* record = Store()->HasSerieBilder(paint.Series);
    if (change == nullptr || record == nullptr)
        return;
    const bool smallPicture = PrintPageLayout || paint.Mode == -2;
    auto frameCountOf = [&](int32_t image) {
        const DataChange* c = Store()->HasDataChange(paint.Series, image);
        return c != nullptr ? std::max(c->FrameCount, 1) : 0;
    };

    // 1. Whether any frame of the series carries annotations (the "A" icon
    // reads it).
    for (int32_t i = 1; i <= record->ImageCount && !paint.SeriesHasAnnotations; ++i) {
        for (int32_t j = 0; j < frameCountOf(i) && !paint.SeriesHasAnnotations; ++j) {
            const tagFrameDataEx* frame = Store()->GetFrameData(paint.Series, i, j);
            paint.SeriesHasAnnotations = frame != nullptr && !frame->Annotations.empty();
        }
    }

    // 2. The annotations of the painted frame, or of every frame.
    auto drawFrame = [&](int32_t image, int32_t frame) {
        tagFrameDataEx* data = Store()->GetFrameData(paint.Series, image, frame);
        if (data == nullptr)
            return;
        const bool otherImage = image != paint.Image || frame != paint.Frame;
        for (const std::unique_ptr<BQVAnnotation>& annotation : data->Annotations) {
            if (annotation == nullptr)
                continue;
            annotation->ComputeScreenPositions(this, paint.Series, image, paint.W, paint.H);
            if (annotation.get() == CurrentAnnotation)
                continue;
            annotation->SetScale(annotationScale(PrintViewport, smallPicture, 1.0f));
            annotation->Draw(this, paint.Dc, false, otherImage);
            annotation->SetScale(1.0f);
        }
    };
    if (paint.SeriesHasAnnotations) {
        if (record->AnnotationsAllImages) {
            for (int32_t i = 1; i <= record->ImageCount; ++i)
                for (int32_t j = 0; j < frameCountOf(i); ++j)
                    drawFrame(i, j);
        } else {
            drawFrame(paint.Image, paint.Frame);
        }
    }

    // 3. and 4. The presentation-state icon and graphics.
    if (tagFrameDataEx* frame = Store()->GetFrameData(paint.Series, paint.Image, paint.Frame);
        frame != nullptr && !frame->PRGraphics.empty()) {
        if (!paint.SmallTile && !ScoutInsetSuppressed && !PrintPageLayout && !PrintViewport && !change->DoseReport &&
            SwitchButtonsOn && paint.Mode != -2) {
            int32_t height = 0;
            int32_t width = 0;
            int32_t top = 0;
            int32_t left = 0;
            CornerIconRect(paint.W, paint.H, PresentationIconId, record->MammoSide, height, width, top, left);
            DrawPresentationIcon(paint.Dc, left, !record->ShowPRGraphics, height, width, top);
        }
        if (record->ShowPRGraphics) {
            const bool paper = PrintViewport || PrintPageLayout;
            for (const std::unique_ptr<BQVAnnotation>& graphic : frame->PRGraphics) {
                if (graphic == nullptr)
                    continue;
                graphic->ComputeScreenPositions(this, paint.Series, paint.Image, paint.W, paint.H);
                if (auto* points = dynamic_cast<QVAnnotationPointList*>(graphic.get())) {
                    points->SetColor(paper ? colPrintPRAnnotation : colPRAnnotation);
                    points->SetFillColor(paper ? colPrintPRAnnotationFill : colPRAnnotationFill);
                    points->SetWidePen(true);
                    points->SetNoCentreMark(true);
                }
                if (graphic.get() == CurrentAnnotation)
                    continue;
                graphic->SetScale(annotationScale(PrintViewport, smallPicture, 3.0f));
                graphic->Draw(this, paint.Dc, false, false);
                graphic->SetScale(1.0f);
            }
        }
    }

    // 5. The series annotations (the MPR controls), at their own scale.
    if (MprControlOn) {
        for (const std::unique_ptr<BQVAnnotation>& annotation : record->SeriesAnnotations) {
            if (annotation == nullptr)
                continue;
            annotation->ComputeScreenPositions(this, paint.Series, paint.Image, 0, 0);
            if (annotation.get() != CurrentAnnotation)
                annotation->Draw(this, paint.Dc, false, false);
        }
    }
}

void TFORM_MAIN::PaintScoutLabel(TilePaint& paint)
{
    if (paint.ScoutThumbnailDrawn)
        return;
    const DataChange* change = Store()->HasDataChange(paint.Series, paint.Image);
    const SerieBilder* record = Store()->HasSerieBilder(paint.Series);
    if (change == nullptr || record == nullptr)
        return;
    if (paint.SmallTile || ScoutInsetShown || record->ScoutImage == -1 || ScoutInsetSuppressed || !SwitchButtonsOn ||
        paint.Mode == -2 || change->DoseReport || record->ScoutLinesAlways || record->ShowScoutLines ||
        change->PixelSpacing == 0.0f)
        return;
    paint.Dc->State.TextAlign = TA_LEFT | TA_TOP;
    paint.Dc->State.BkMode = ActiveTextBackMode;
    paint.Dc->State.BkColor = ActiveColorSet[8];
    ShadowTextOut(paint.Dc, ScoutLabelMargin, ScoutLabelMargin, ScoutLabelText, ActiveColorSet[6], PrintViewport);
}

void TFORM_MAIN::PaintTextOverlay(TilePaint& paint)
{
    if (BackgroundCopy)
        return;
    const DataChange* change = Store()->HasDataChange(paint.Series, paint.Image);
    if (change == nullptr)
        return;
    const bool complete = paint.ShowText && !ScoutInsetSuppressed && !change->DoseReport && !change->bInvalidFile;
    // The legend keeps clear of the ruler and of the icons drawn after it.
    LegendSurroundings around;
    if (!paint.Ruler.Label.isEmpty())
        around.Texts.push_back(paint.Ruler.Label);
    if (!paint.Ruler.Strokes.isEmpty())
        around.Strokes.push_back(paint.Ruler.Strokes);
    for (const QRect& icon : CornerIconBoxes(paint))
        around.Texts.push_back(icon);
    if (paint.Mode >= 0)
        TileSurroundings = around;
    // A paint from the cache keeps the boxes of the texts its picture holds,
    // and the legend it writes again keeps clear of them as the first did.
    if (paint.CacheHit)
        around.Texts.insert(around.Texts.end(), paint.OverlayTextBoxes.begin(), paint.OverlayTextBoxes.end());
    DrawTextOverlay(paint.Dc, paint.Series, !complete, paint.H, paint.W, paint.Image,
                    paint.CacheHit ? nullptr : &paint.OverlayTextBoxes, &around);
    // A tile without its texts where the user asked for them must not pass
    // for an image without a patient.
    if (paint.ShowText && change->DoseReport && !ScoutInsetSuppressed && !change->bInvalidFile && !paint.SmallTile &&
        !PrintViewport && !PrintPageLayout && paint.Mode != -2) {
        paint.Dc->State.TextAlign = TA_LEFT | TA_TOP;
        paint.Dc->State.BkMode = TRANSPARENT;
        ShadowTextOut(paint.Dc, ScoutLabelMargin, ScoutLabelMargin, HiddenTextsNote, colTextAnnotation, false);
    }
}

void TFORM_MAIN::PaintTileBorder(TilePaint& paint)
{
    if (PrintViewport || paint.Mode == -2 || MagnifierDrag)
        return;
    const DataChange* change = Store()->HasDataChange(paint.Series, paint.Image);
    const bool active = (change != nullptr && change->ActiveImage) ||
                        (TileRows() == 1 && TileCols() == 1 && HasActiveImage());
    DrawFrameSegments(paint.Dc, 1, 0, active ? 3 : 0, paint.H - 2, paint.W - 2, 1);
    DrawFrameSegments(paint.Dc, 0, 0, -1, paint.H, paint.W, 0);
}

void TFORM_MAIN::PaintFrameCounter(TilePaint& paint)
{
    const DataChange* change = Store()->HasDataChange(paint.Series, paint.Image);
    if (change == nullptr || change->FrameCount <= 1)
        return;
    const TQVString text =
        "Multiframe: " + TQVString(paint.Frame + 1) + "/" + TQVString(change->FrameCount);
    const int32_t h = TextHeightInFont(text, paint.Font);
    paint.Dc->State.TextAlign = TA_CENTER | TA_TOP;
    // Centred below its own height, as long as no corner text or icon
    // stands there; where one does (a long series description on a narrow
    // tile), below it, so that both stay readable.
    std::vector<QRect> taken = paint.OverlayTextBoxes;
    for (const QRect& icon : CornerIconBoxes(paint))
        taken.push_back(icon);
    const int32_t down = downClearOf(TextBox(paint.Dc, paint.W / 2, h + 6, text), taken, paint.H);
    ShadowTextOut(paint.Dc, paint.W / 2, h + 6 + down, text, ActiveColorSet[6], PrintViewport);
}
