// Synchronised scrolling across the viewer windows: the other windows follow
// the image shown in one by slice position or by single steps, the toggle of
// a series' synchronisation with its reference point and the localiser
// window that follows the selected one.

#include "ViewerWindowGrid.h"

#include "ImageCentre.h"
#include "ImageStoreRecords.h"
#include "MonitorLayouts.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "SyncScrollingSupport.h"
#include "TDataMan.h"
#include "TElScrollBar.h"
#include "TFORM_MAIN.h"
#include "TFORM_MAIN_Repaint.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The window shows the image after a move made for another window: its
// scout lines are drawn again with it.
void repaintFollower(TFORM_MAIN* viewer)
{
    // The flag has to be set before the repaint that is to draw the lines.
    viewer->ScoutRedrawFlag = true;
    viewer->RepaintTiles(0, true);
}

} // namespace

bool ViewerWindowGrid::isLocaliserSeries(int32_t series) const
{
    const SerieBilder* record = store() != nullptr ? store()->HasSerieBilder(series) : nullptr;
    // A missing store, record, tree item or callback all count as not a localiser.
    return record != nullptr && record->ItemData != nullptr && Calls.IsScoutItem && Calls.IsScoutItem(record->ItemData);
}

// Without the callback the answer is false, so AlignViewportBySlicePosition then treats all images
// as lying in the same plane.
bool ViewerWindowGrid::isDifferentSlicePlane(int32_t series1, int32_t image1, int32_t series2, int32_t image2) const
{
    return Calls.IsDifferentSlicePlane && Calls.IsDifferentSlicePlane(series1, image1, series2, image2);
}

// Sets the scroll bar so that the image, numbered from 1, is on screen. It does not repaint:
// callers compare the bar's position before and after and repaint when it moved.
void ViewerWindowGrid::ScrollViewportToImage(TFORM_MAIN* viewer, int32_t image)
{
    if (viewer == nullptr || viewer->ScrollBar1 == nullptr)
        return;
    // At least one column and one row are assumed, which keeps the divisions below from dividing
    // by zero.
    const int32_t columns = std::max(1, viewer->TileCols());
    const int32_t rows = std::max(1, viewer->TileRows());
    const int32_t low = viewer->ScrollBar1->Min();
    // The upper bound is never below the lower one, as std::clamp requires.
    const int32_t high = std::max(low, viewer->ScrollBar1->Max());
    // The row before the image's row keeps the image on screen with what
    // leads to it; where that row would leave it below the grid (one row of
    // tiles) the image's own row is taken.
    int32_t position = std::clamp(image / columns - 1, low, high);
    // Position p shows images p * columns + 1 to (p + rows) * columns. Image 10 with 3 columns and
    // 2 rows gives position 2, which shows 7 to 12. Image 5 with 3 columns and 1 row gives
    // position 0, which shows only 1 to 3, so the fallback takes (5 - 1) / 3 = 1 and shows 4 to 6.
    const bool shown = image > position * columns && image <= (position + rows) * columns;
    if (!shown)
        position = std::clamp((image - 1) / columns, low, high);
    viewer->ScrollBar1->SetPosition(position);
    viewer->UpdateScrollRange();
}

// Scrolls the viewer to the image whose centre is nearest to the centre of the reference image.
// All images of the series are measured, and without a usable candidate the viewer stays where it
// is.
void ViewerWindowGrid::AlignViewportBySlicePosition(int32_t referenceSeries, int32_t referenceImage, TFORM_MAIN* viewer)
{
    TFORM_MAIN* selected = GetActiveViewport();
    if (viewer == nullptr || store() == nullptr)
        return;
    const int32_t series = viewer->SeriesSlot;
    const SerieBilder* record = store()->HasSerieBilder(series);
    if (record == nullptr)
        return;
    float c0[3];
    ::GetImageCentre(store(), referenceSeries, referenceImage, c0[0], c0[1], c0[2]);
    // The offset brings this series' centres into the position of the reference series before
    // distances are taken; an all-zero offset means there is nothing to add.
    const std::array<float, 3> offset = SyncReferenceOffset(store(), referenceSeries, series);
    const bool shifted = offset != std::array<float, 3>{};

    double best = SyncNoCandidate;
    int32_t bestImage = 0;
    bool found = false;
    for (int32_t i = 1; i <= record->ImageCount; ++i) {
        float c[3];
        ::GetImageCentre(store(), series, i, c[0], c[1], c[2]);
        if (shifted) {
            for (size_t a = 0; a < 3; ++a)
                c[a] += offset[a];
        }
        const double dx = double(c[0]) - c0[0];
        const double dy = double(c[1]) - c0[1];
        const double dz = double(c[2]) - c0[2];
        const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
        // The plane is compared with the image of the selected viewport, not with the reference
        // image passed in. With no viewport selected every image passes.
        const bool samePlane = selected == nullptr ||
                               !isDifferentSlicePlane(selected->SeriesSlot, selected->CurrentImage, series, i);
        // At least one image in the same plane must have a centre other than (0, 0, 0); a series
        // with nothing but zero centres is not scrolled.
        if (samePlane && !(c[0] == 0.0f && c[1] == 0.0f && c[2] == 0.0f))
            found = true;
        // The comparison is strict, so of two equally near images the lower number wins. A
        // distance that reaches Min3DCursorDistance is too far to follow: with a limit of 20, an
        // image at 20 is refused and one at 19.5 is accepted.
        if (d < best && samePlane && Min3DCursorDistance > d) {
            best = d;
            bestImage = i;
        }
    }
    if (found && best != SyncNoCandidate)
        ScrollViewportToImage(viewer, bestImage);
}

// Type 1, also used when SyncType is -1, aligns the other viewers by slice position; any other
// type moves them one step in the scroll direction. Viewers that show the same series are left
// alone, and onlySync limits the walk to series with synchronisation switched on.
void ViewerWindowGrid::SyncScrollOtherViewports(int32_t series, int32_t image, bool onlySync, double sliceValue)
{
    if (store() == nullptr)
        return;
    const int32_t type = SyncType == -1 ? 1 : SyncType;
    for (TFORM_MAIN* viewer : SyncWalkViewers(Viewers())) {
        if (!ViewerVisible(viewer) || viewer->SeriesSlot == series || !seriesLoaded(viewer->SeriesSlot))
            continue;
        const SerieBilder* record = store()->HasSerieBilder(viewer->SeriesSlot);
        if (record == nullptr || (onlySync && !record->SyncScroll))
            continue;
        TElScrollBar* bar = viewer->ScrollBar1;
        if (type == 1) {
            const int32_t before = bar->Position();
            AlignViewportBySlicePosition(series, image, viewer);
            // Only a viewer that really moved is repainted, which spares the others a needless
            // redraw.
            if (bar->Position() != before)
                repaintFollower(viewer);
            continue;
        }
        // Stepping follows the scroll bar only, never the painter.
        if (sliceValue != -1.0)
            return;
        const int32_t position = bar->Position();
        // The step stops at the ends of the bar: at position 4 with a maximum of 4 the target
        // stays 4, and the viewer is skipped below.
        int32_t target = ScrollDirection == 1 ? std::min(position + 1, bar->Max()) : std::max(position - 1, bar->Min());
        if (target == position)
            continue;
        bool doChange = false;
        // The step goes through the viewer's scroll handler instead of setting the bar directly as
        // ScrollViewportToImage does.
        viewer->ScrollBar1Scroll(escPosition, target, doChange);
    }
}

// Switches synchronisation of the selected viewport's series on or off. The state is kept in the
// series record, not in the viewer, so it holds for each viewer that shows this series.
void ViewerWindowGrid::SyncStart()
{
    QV_LOG(QV_LOG_TRACE, "SyncStart");
    TFORM_MAIN* selected = GetActiveViewport();
    if (selected == nullptr || store() == nullptr || !ViewerVisible(selected) ||
        !seriesLoaded(selected->SeriesSlot))
        return;
    const int32_t series = selected->SeriesSlot;
    SerieBilder* record = store()->HasSerieBilder(series);
    if (record == nullptr)
        return;
    if (record->SyncScroll) {
        // A reference flag left set with a zeroed point would shift the next
        // alignment by the other series' point alone.
        record->SyncScroll = false;
        std::fill(std::begin(record->SyncReference), std::end(record->SyncReference), 0.0f);
        record->SyncReferenceSet = false;
    } else {
        record->SyncScroll = true;
        const int32_t active = selected->GetActiveImageIndex();
        // The centre of the active image becomes the reference point. Without a loaded active
        // image synchronisation is still switched on, but no new point is stored.
        if (active > 0 && store()->IsImageLoaded(series, active)) {
            ::GetImageCentre(store(), series, active, record->SyncReference[0], record->SyncReference[1],
                             record->SyncReference[2]);
            record->SyncReferenceSet = true;
        }
    }
    selected->RepaintTiles(0, true);
}

// Turns the localiser window to an image that fits the viewer: same study and frame of reference,
// but cut in a different plane. Nothing happens when the localiser already shows an image of that
// frame of reference.
void ViewerWindowGrid::SyncPartnerViewport(TFORM_MAIN* viewer)
{
    if (viewer == nullptr || store() == nullptr)
        return;
    TFORM_MAIN* partner = nullptr;
    for (TFORM_MAIN* candidate : SyncWalkViewers(Viewers())) {
        // The first shown localiser in walk order is taken; the viewer itself is never its own
        // partner.
        if (candidate != viewer && ViewerVisible(candidate) && isLocaliserSeries(candidate->SeriesSlot)) {
            partner = candidate;
            break;
        }
    }
    if (partner == nullptr || !seriesLoaded(viewer->SeriesSlot) || !seriesLoaded(partner->SeriesSlot))
        return;
    // The first image stands for the whole series of the viewer, while the partner is judged by
    // the image it shows now.
    const DataChange* own = store()->HasDataChange(viewer->SeriesSlot, 1);
    const DataChange* shown = store()->HasDataChange(partner->SeriesSlot, partner->CurrentImage);
    if (own == nullptr || shown == nullptr)
        return;
    const TQVString frame = own->FrameOfReferenceUID;
    if (own->StudyInstanceUID != shown->StudyInstanceUID || frame == shown->FrameOfReferenceUID)
        return;
    // The images are requested before the search, and the record is fetched only afterwards, so
    // the loop works with the image count as it is after loading.
    partner->RequestAndLoadAllImages();
    const int32_t series = partner->SeriesSlot;
    const SerieBilder* record = store()->HasSerieBilder(series);
    for (int32_t j = 1; record != nullptr && j <= record->ImageCount; ++j) {
        const DataChange* change = store()->HasDataChange(series, j);
        if (change == nullptr || change->FrameOfReferenceUID != frame ||
            !isDifferentSlicePlane(viewer->SeriesSlot, viewer->CurrentImage, series, j))
            continue;
        const int32_t before = partner->ScrollBar1->Position();
        ScrollViewportToImage(partner, j);
        if (partner->ScrollBar1->Position() != before)
            repaintFollower(partner);
        // The first fitting image ends the search, even if the partner already stood at its
        // position and needed no repaint.
        return;
    }
}
