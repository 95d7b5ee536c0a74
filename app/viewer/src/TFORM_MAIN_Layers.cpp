// Presses on what the tile painter drew over the image: the corner icons
// that switch series flags, and the names of the presentation-state layers,
// found by drawing them again into a black scratch bitmap.

#include "TFORM_MAIN.h"

#include "AnnotationTextBox.h"
#include "ImageStoreRecords.h"
#include "ImageStoreState.h"
#include "MeasurementLegend.h"
#include "QVAnnotationPointList.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "TImage.h"
#include "ViewerControllerCalls.h"
#include "ViewerStoreAccess.h"

#include <QImage>

// Returns true once an icon has taken the press, so the caller can tell it from a press on the
// image. The tests run in a fixed order and the first hit ends the method, so one press switches
// at most one flag of the series record.
bool TFORM_MAIN::PressCornerIcons(TImage* tile, int32_t x, int32_t y)
{
    if (!SwitchButtonsOn || Store() == nullptr || ViewerController() == nullptr ||
        !SeriesInStore(Store(), SeriesSlot))
        return false;
    SerieBilder* record = Store()->HasSerieBilder(SeriesSlot);
    if (record == nullptr)
        return false;
    // Asks for the icon's rectangle at the tile's present size on every call, so nothing is cached
    // that a resize could make stale. With left 10 and width 16, x from 11 to 25 hits.
    auto hit = [&](int32_t id) {
        int32_t height = 0;
        int32_t width = 0;
        int32_t top = 0;
        int32_t left = 0;
        CornerIconRect(tile->width(), tile->height(), id, record->MammoSide, height, width, top, left);
        // The edges belong to no icon.
        return x > left && x < left + width && y > top && y < top + height;
    };
    // The context has to be freed before the repaint is asked for. The legend, annotation and
    // presentation graphics switches pass true, the other two pass false.
    auto repaint = [this](bool freeContext) {
        Smooth = true;
        if (freeContext)
            FreePaintDC();
        RepaintTiles(0, true);
    };
    if (hit(3)) {
        record->ShareChanges = !record->ShareChanges;
        // Every image takes the new value, shown or not.
        for (int32_t image = 1; image <= record->ImageCount && image <= MAX_IMAGE_NUMBER; ++image) {
            // Images without a change record are skipped.
            if (DataChange* change = Store()->HasDataChange(SeriesSlot, image))
                change->FollowsSeriesChanges = record->ShareChanges;
        }
        repaint(false);
        return true;
    }
    if (hit(4)) {
        record->ShowAllScoutLines = !record->ShowAllScoutLines;
        // The scout lines are drawn from the active image: forgetting it
        // makes the next paint compute them afresh.
        LastActiveSeries = -1;
        LastActiveImage = -1;
        repaint(false);
        return true;
    }
    if (hit(8)) {
        record->ShowAnnotationLegend = !record->ShowAnnotationLegend;
        repaint(true);
        return true;
    }
    if (hit(1)) {
        record->AnnotationsAllImages = !record->AnnotationsAllImages;
        repaint(true);
        return true;
    }
    if (hit(10)) {
        record->ShowPRGraphics = !record->ShowPRGraphics;
        repaint(true);
        return true;
    }
    return false;
}

// Ctrl limits the change to the pressed layer. With A and B both visible, a plain press on A hides
// both, since A is toggled off and the others are switched off with it; with Ctrl, B stays. If A
// was hidden, a plain press leaves A as the one layer shown.
bool TFORM_MAIN::PressLayerList(TImage* tile, TShiftState shift, int32_t x, int32_t y)
{
    const TQVString name = LayerNameAt(SeriesSlot, TileImageIndex(tile), x, y);
    if (name.empty())
        return false;
    SetLayerVisible(name, !IsAnnotationNameSelected(name), !shift.Contains(ssCtrl));
    Smooth = true;
    FreePaintDC();
    RepaintTiles(0, true);
    return true;
}

TQVString TFORM_MAIN::LayerNameAt(int32_t series, int32_t image, int32_t x, int32_t y)
{
    if (LoadedDataChange(Store(), series, image) == nullptr)
        return {};
    const std::unique_ptr<TImage> scratch = MakeScratchBitmap();
    QImage& picture = scratch->Picture();
    // The pixel read below needs a position inside the picture.
    if (x < 0 || y < 0 || x >= picture.width() || y >= picture.height())
        return {};
    DeviceContext canvas(&picture);
    // The names stand where the text overlay put them: below the legend's
    // lines, at the right edge.
    OverlayLegend legend = GatherOverlayLegend(&canvas, series, image);
    if (legend.Names.empty())
        return {};
    const int32_t lh = legend.LineHeight;
    const int32_t left = LayerNamesLeft(legend, picture.width());
    const int32_t lines = static_cast<int32_t>(legend.Lines.size());
    QVAnnotationPointList stand(AnnotationTemporary);
    const COLORREF white = RGB(255, 255, 255);
    for (size_t i = 0; i < legend.Names.size(); ++i) {
        const TQVString& name = legend.Names[i];
        // Each name takes one line height. After a legend of 3 lines the first name stands 5 lines
        // below the start line, the second 6.
        const int32_t top = (AnnotationLegendStartLine + lines + 2 + static_cast<int32_t>(i)) * lh;
        // Both branches must pass the same arguments, or the hit would depend on which one draws.
        if (AnnotationTextBoxCall)
            AnnotationTextBoxCall(&stand, this, &canvas, left, top, left, top, white, white, name, false, true);
        else
            DrawAnnotationTextBox(&stand, this, &canvas, left, top, left, top, white, white, name, false, true);
        // The mask drops the alpha byte, as opaque black reads 0xFF000000 and would count as a
        // hit. Testing after each name ties a lit pixel to the name just drawn, because the
        // earlier ones were already tested.
        if ((picture.pixel(x, y) & 0xFFFFFF) != 0)
            return name;
    }
    return {};
}

// One visible graphic is enough, so a partly visible layer counts as selected and the next press
// hides it.
bool TFORM_MAIN::IsAnnotationNameSelected(const TQVString& name)
{
    const tagFrameDataEx* frame = CurrentFrameData(Store(), SeriesSlot, CurrentImage);
    if (frame == nullptr)
        return false;
    for (const std::unique_ptr<BQVAnnotation>& graphic : frame->PRGraphics) {
        if (graphic != nullptr && graphic->GetLayer() == name && graphic->GetVisible())
            return true;
    }
    return false;
}

// Exclusive only ever hides other layers. Graphics that are not point lists keep their state.
void TFORM_MAIN::SetLayerVisible(const TQVString& name, bool visible, bool exclusive)
{
    tagFrameDataEx* frame = CurrentFrameData(Store(), SeriesSlot, CurrentImage);
    if (frame == nullptr)
        return;
    for (const std::unique_ptr<BQVAnnotation>& graphic : frame->PRGraphics) {
        auto* list = dynamic_cast<QVAnnotationPointList*>(graphic.get());
        if (list == nullptr)
            continue;
        if (list->GetLayer() == name)
            list->SetVisible(visible);
        else if (exclusive)
            list->SetVisible(false);
    }
}
