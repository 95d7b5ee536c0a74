// The 3D cursor: a point of one tile taken as a point in space; every other
// viewer window moves to its image nearest that point and marks the point
// there. Also the conversion of a tile point into a pixel of the image.

#include "ViewerWindowGrid.h"

#include "ImageCentre.h"
#include "QVAnnotationPointList.h"
#include "ImageStoreRecords.h"
#include "ImagingRecords.h"
#include "MonitorLayouts.h"
#include "QVLog.h"
#include "ScreenDistances.h"
#include "SettingsGlobals.h"
#include "SyncScrollingSupport.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"
#include "TImage.h"
#include "WindowValues.h"
#include "ViewerContext.h"
#include "ViewerTruncation.h"

#include <array>
#include <cmath>
#include <cstdlib>

namespace {

// Where the image lies in the window's tile (fit, pan and zoom, as the tile
// painter places it, not cut to the tile) and its zoom factor there.
struct TilePlacement {
    // In tile pixels; left and top are negative when the image reaches beyond the tile.
    RECT Rect{};
    double Zoom = 1.0;
    // Stays false when a record, the tile or the scratch is absent; Rect is then empty and Zoom
    // 1.0.
    bool Valid = false;
};

// Fits the image, then applies its own pan and zoom to a copy of the fitted rectangle. As a side
// effect the shared scratch's PaintRect is left holding this image's fit, so a caller that needs
// an earlier rectangle must keep its own copy.
TilePlacement placeInTile(TDataMan& store, TFORM_MAIN& viewer, int32_t series, int32_t image)
{
    TilePlacement placement;
    DataChange* change = store.HasDataChange(series, image);
    const tagData* header = store.GetDataStruct(series, image);
    TImage* tile = viewer.PAN_TEMP_1;
    if (change == nullptr || header == nullptr || tile == nullptr || viewer.Context.Scratch == nullptr)
        return placement;
    const int32_t w = tile->width();
    // The fit leaves its result in the scratch's PaintRect, so it has to run before that rectangle
    // is read.
    viewer.FitImageToTile(series, image, tile->height(), w);
    RECT rect = viewer.Context.Scratch->PaintRect;
    const int32_t dw = header->DisplayWidth;
    const int32_t dh = header->DisplayHeight;
    TFORM_MAIN::PanAndZoomImageRect(rect, w, change->PanX, change->PanY, change->ZoomOffset, dw, dh);
    const double offset = TFORM_MAIN::RelativeToPixels(w, change->ZoomOffset);
    placement.Rect = rect;
    // Both terms are percentages: a fit of 50 with an offset of 25 gives a zoom of 0.75.
    placement.Zoom = (change->FitPercent + offset) / 100.0;
    // A zoom of exactly 1.0 is not handed on: a fit of 100 with no offset gives 1.001.
    if (placement.Zoom == 1.0)
        placement.Zoom = 1.001;
    placement.Valid = true;
    return placement;
}

// Resets the position, the flag and the source together, so nothing of an earlier point remains on
// the image.
void clearCursorMark(DataChange& change)
{
    change.CursorMarkX = -1;
    change.CursorMarkY = -1;
    change.CursorMarkShown = false;
    change.CursorMarkSeries = 0;
    change.CursorMarkImage = 0;
}

// Switches the mark on for the whole series and names its source image. The positions are not
// touched: each image keeps what scrollToDot projected for it, or the -1 of a cleared mark. Image
// numbers start at 1.
void markEveryImage(TDataMan& store, int32_t series, int32_t sourceSeries, int32_t sourceImage)
{
    const SerieBilder* record = store.HasSerieBilder(series);
    for (int32_t k = 1; record != nullptr && k <= record->ImageCount; ++k) {
        if (DataChange* change = store.HasDataChange(series, k)) {
            change->CursorMarkShown = true;
            change->CursorMarkSeries = sourceSeries;
            change->CursorMarkImage = sourceImage;
        }
    }
}

} // namespace

// Undoes fit, zoom, pan and turning to get from a tile point to a 1-based image pixel. A true
// result only means that the conversion ran: column or row is still -1 when the point lies past
// the image, so callers must test both. A point with x or y equal to 0 is refused.
bool ViewerWindowGrid::calcBitmapPosFromScreenPos(QObject* viewerObject, int32_t series, int32_t image, int32_t x,
                                                  int32_t y, int32_t& column, int32_t& row)
{
    // Set before the checks so that each early return leaves -1 in both; scrollToDot ignores the
    // return value and relies on this.
    column = -1;
    row = -1;
    auto* viewer = dynamic_cast<TFORM_MAIN*>(viewerObject);
    if (viewer == nullptr || store() == nullptr || !store()->IsImageLoaded(series, image) || x == 0 || y == 0)
        return false;
    const DataChange* change = store()->HasDataChange(series, image);
    const tagData* header = store()->GetDataStruct(series, image);
    TImage* tile = viewer->PAN_TEMP_1;
    if (change == nullptr || header == nullptr || tile == nullptr || header->DisplayWidth == 0 ||
        header->DisplayHeight == 0)
        return false;
    const int32_t tileWidth = tile->width();
    const int32_t tileHeight = tile->height();
    // This overwrites the shared PaintRect as well, which is why scrollToDot works from its own
    // copy of the source placement.
    viewer->FitImageToTile(series, image, tileHeight, tileWidth);
    // The same sum as in placeInTile, but without the step from 1.0 to 1.001.
    const auto zoom = static_cast<float>(
        (TFORM_MAIN::RelativeToPixels(tileWidth, change->ZoomOffset) + change->FitPercent) * 0.01);
    const int32_t panX = TruncateToInt(TFORM_MAIN::PanToPixels(tileWidth, change->PanX));
    const int32_t panY = TruncateToInt(TFORM_MAIN::PanToPixels(tileWidth, change->PanY));
    // ScreenToImage changes its first two arguments in place, so it is given copies of the point.
    int32_t u = x;
    int32_t v = y;
    TFORM_MAIN::ScreenToImage(u, v, viewer->ImageTurnSlots(series, image), zoom, panY, panX, header->DisplayHeight,
                              header->DisplayWidth, tileHeight, tileWidth);
    // The converted values are in hundredths of a pixel counted from 0: u = 1234 gives 12 + 1 =
    // column 13.
    column = u / 100 + 1;
    row = v / 100 + 1;

    const int32_t width = header->DisplayWidth;
    int32_t height = header->DisplayHeight;
    if (::IsAsymPixelSpacing(*store(), series, image)) {
        // Displayed rows stand for |s2| / |s1| stored rows each.
        const double first = std::fabs(double(change->RowSpacing));
        const double second = std::fabs(double(change->ColumnSpacing));
        // With 512 rows, a row spacing of 1 and a column spacing of 2, the limit for the row
        // becomes 512 / 2 = 256. A spacing of 0 leaves the height unchanged, which avoids a
        // division by zero.
        if (first > 0.0 && second > 0.0)
            height = TruncateToInt(height / (second / first));
    }
    // A column of 0 passes this test; scrollToDot counts everything below 1 as outside.
    if (column < 0 || column > width)
        column = -1;
    if (row < 0 || row > height)
        row = -1;
    return true;
}

// Takes the tile point x, y of the source image and looks in every other visible window for the
// image nearest to it. Each candidate is run through the scan-line library, which gives its cut
// line across the source and the point projected onto it. Crossing planes are ranked by distance
// to the cut line, the others by distance between image centres. The window then scrolls to the
// winner; with mark set, its series also shows the point.
void ViewerWindowGrid::scrollToDot(QObject* viewerObject, int32_t x, int32_t y, int32_t series, int32_t image,
                                   bool mark)
{
    QV_LOG(QV_LOG_TRACE, "scrollToDot (serie:" << series << ", image: " << image << ")");
    auto* viewer = dynamic_cast<TFORM_MAIN*>(viewerObject);
    if (viewer == nullptr || store() == nullptr || !seriesLoaded(viewer->SeriesSlot))
        return;
    const DataChange* source = store()->HasDataChange(series, image);
    // Without a pixel spacing the point has no position in space, so nothing is moved or cleared.
    if (source == nullptr || !store()->IsImageLoaded(series, image) || source->PixelSpacing == 0.0f)
        return;
    // Held by value, since every later fit overwrites the shared rectangle.
    const TilePlacement sourcePlace = placeInTile(*store(), *viewer, series, image);
    if (!sourcePlace.Valid)
        return;
    // Every window shares the one paint scratch.
    ViewerPaintScratch& scratch = *viewer->Context.Scratch;
    const auto z = static_cast<float>(sourcePlace.Zoom);
    int32_t column = -1;
    int32_t row = -1;
    calcBitmapPosFromScreenPos(viewer, series, image, x, y, column, row);
    // A point off the image does not end the call: the walk below still runs, to clear the old
    // marks in the related images and repaint the windows.
    const bool outside = column < 1 || row < 1;
    ::RotationState sourceRotation;
    viewer->GetRotationState(sourceRotation, series, image);
    const TImagingEntries* entries = store()->ImagingEntries();

    // The point placed in the window that holds its series' MPR control is
    // where the planes now cross: the control's lines must meet there too,
    // as they do when the point is placed in one of the reformatted views.
    // Moving the control updates its views and brings the other windows to
    // the point (they follow its centre, which comes back here), so they are
    // not walked twice; the window itself shows the control's new lines. A
    // control already there is left alone.
    const SerieBilder* own = store()->HasSerieBilder(series);
    // Only the first annotation of the series is looked at; the cast gives null when it is of
    // another kind.
    auto* ownControl = own != nullptr && !own->SeriesAnnotations.empty()
        ? dynamic_cast<QVMPRAnno*>(own->SeriesAnnotations.front().get())
        : nullptr;
    // The comparison with the present centre also ends the recursion: when moving the control
    // leads back here with the same point, the centre already matches and the walk below runs
    // instead.
    if (!outside && Calls.MoveMprControlCentre && ownControl != nullptr && ownControl->GetCenter() != nullptr &&
        (ownControl->GetCenter()->x != x || ownControl->GetCenter()->y != y)) {
        Calls.MoveMprControlCentre(ownControl, x, y, viewer, series);
        viewer->RepaintTiles(0, true);
        return;
    }

    for (TFORM_MAIN* other : SyncWalkViewers(Viewers())) {
        const int32_t s = other->SeriesSlot;
        if (other == viewer || !ViewerVisible(other) || !seriesLoaded(s))
            continue;
        const SerieBilder* record = store()->HasSerieBilder(s);
        if (record == nullptr)
            continue;
        // The fits done for the previous window replaced the rectangle, so the source's is put
        // back before this window's searches.
        scratch.PaintRect = sourcePlace.Rect;
        // Two separate contests, one per kind of plane. SyncNoCandidate stands for "none found"
        // and is tested again after the loop.
        double bestLine = SyncNoCandidate;
        double bestCentre = SyncNoCandidate;
        int32_t lineImage = -1;
        int32_t centreImage = -1;
        // The first and last image of this series that cross the source; the fill below is told
        // when it handles one of them.
        const int32_t first = other->FindFirstCrossingImage(s, series, image);
        const int32_t last = other->FindLastCrossingImage(s, series, image);
        float c0[3];
        ::GetImageCentre(store(), series, image, c0[0], c0[1], c0[2]);
        // Added to each candidate's centre before it is compared with the source's centre c0.
        const std::array<float, 3> offset = SyncReferenceOffset(store(), series, s);

        for (int32_t k = 1; k <= record->ImageCount; ++k) {
            try {
                DataChange* change = store()->HasDataChange(s, k);
                if (change == nullptr)
                    continue;
                // The strict setting asks for a shared frame of reference; otherwise belonging to
                // the same study is enough.
                const bool related = FrameOfRefStrict ? other->IsSameFrameOfReference(series, image, k, s)
                                                      : other->IsSameStudy(series, image, k, s);
                // Such images lose their old mark and cannot be chosen.
                if (!related || outside || change->PixelSpacing == 0.0f) {
                    clearCursorMark(*change);
                    continue;
                }
                // Only the zoom is used here; the lines are placed with the source's rectangle.
                const TilePlacement place = placeInTile(*store(), *other, s, k);
                const bool firstOrLast = k == first || k == last;
                // Emptied first: an image the fill passes over (not in memory)
                // must not take the previous image's geometry.
                ::ScanlineParams& params = scratch.ScanlineParams;
                params = ::ScanlineParams{};
                // The candidate (k, s) comes before the source (image, series) in this call.
                other->FillScanlineParams(params, firstOrLast, "", k, s, image, series);
                // Target carries the clicked pixel of the source image, while Source describes the
                // candidate and receives the results.
                params.Target.PointColumn = column;
                params.Target.PointRow = row;
                // Both are requested because both are read back: the line for the distance, the
                // point for the mark.
                params.Source.UseLine = 1;
                params.Source.UsePoint = 1;
                params.Source.ZoomFactor = static_cast<float>(place.Zoom);
                other->GetRotationState(params.Source.Rotation, s, k);
                const float* rowCosines = params.Source.ImageOrientation;
                // All-zero row cosines mean that the image has no orientation, as when the fill
                // passed over it, so no plane can be computed.
                if (rowCosines[0] == 0.0f && rowCosines[1] == 0.0f && rowCosines[2] == 0.0f)
                    continue;
                if (entries == nullptr || entries->P_AddScanLines == nullptr)
                    continue;
                // Called for its results, not for drawing: the end points and the projected point
                // are read from params.Source afterwards.
                entries->P_AddScanLines(nullptr, &params, 0, 0, params.Target.HeaderValue, 0,
                                        params.Source.SeriesNumber, params.Source.HeaderValue,
                                        params.Source.InstanceNumber, 12, 8, 2, 0, z, z, &sourceRotation);
                const ScanlineBlock& cut = params.Source;
                // The end points are relative to the source image's corner; adding the corner
                // makes them tile pixels like x and y. With X1 = 40 and left = -10, x1 is 30.
                const int32_t x1 = cut.X1 + sourcePlace.Rect.left;
                const int32_t y1 = cut.Y1 + sourcePlace.Rect.top;
                const int32_t x2 = cut.X2 + sourcePlace.Rect.left;
                const int32_t y2 = cut.Y2 + sourcePlace.Rect.top;

                clearCursorMark(*change);
                bool becameBest = false;
                if (isDifferentSlicePlane(series, image, s, k)) {
                    const double d = PointLineDistance(x1, y1, y, x, y2, x2);
                    // Min3DCursorDistance is an upper limit: only nearer images count. The strict
                    // comparison keeps the first of equals: with a limit of 5 and distances 7, 4,
                    // 4, 3 for images 1 to 4, image 2 leads until image 4 replaces it.
                    if (d < bestLine && Min3DCursorDistance > d) {
                        bestLine = d;
                        lineImage = k;
                        becameBest = true;
                    }
                } else {
                    float c[3];
                    ::GetImageCentre(store(), s, k, c[0], c[1], c[2]);
                    double sum = 0.0;
                    for (size_t a = 0; a < 3; ++a) {
                        // The straight-line distance between the centres: differences of 3, 4 and
                        // 0 give 5.
                        const double delta = double(c[a]) + offset[a] - c0[a];
                        sum += delta * delta;
                    }
                    const double d = std::sqrt(sum);
                    // The same limit as above, here applied to a distance in space and not to tile
                    // pixels.
                    if (d < bestCentre && Min3DCursorDistance > d) {
                        bestCentre = d;
                        centreImage = k;
                        becameBest = true;
                    }
                }
                // Stored for every image that gets this far, not just the best, because
                // markEveryImage may later show the mark throughout the series.
                change->CursorMarkX = cut.ProjectedColumn;
                change->CursorMarkY = cut.ProjectedRow;
                // Each image that led for a while is flagged, not only the final winner.
                if (becameBest && mark) {
                    change->CursorMarkShown = true;
                    change->CursorMarkSeries = series;
                    change->CursorMarkImage = image;
                }
            } catch (...) {
                // This image cannot take part; the others still can.
            }
        }

        // Nothing near enough: the window stays at its image and is repainted so that cleared
        // marks disappear.
        if (outside || (bestLine == SyncNoCandidate && bestCentre == SyncNoCandidate)) {
            other->ScoutRedrawFlag = true;
            other->RepaintTiles(0, true);
            continue;
        }
        // A crossing image wins over a parallel one, whatever their distances: with lineImage 12
        // and centreImage 30, image 12 is shown.
        const int32_t chosen = lineImage != -1 ? lineImage : centreImage;
        if (chosen == -1)
            continue;
        if (!record->SeriesAnnotations.empty()) {
            for (int32_t k = 1; k <= record->ImageCount; ++k) {
                if (DataChange* change = store()->HasDataChange(s, k)) {
                    // The flag and the source are reset but the position is kept, because the
                    // control's new centre is worked out from it below.
                    change->CursorMarkShown = false;
                    change->CursorMarkSeries = 0;
                    change->CursorMarkImage = 0;
                }
            }
            auto* control = dynamic_cast<QVMPRAnno*>(record->SeriesAnnotations.front().get());
            const DataChange* marked = store()->HasDataChange(s, chosen);
            if (control != nullptr && control->GetCenter() != nullptr && marked != nullptr) {
                const TilePlacement place = placeInTile(*store(), *other, s, chosen);
                // From image-relative to tile pixels: a mark at 120 with the image's left edge at
                // -20 puts the centre at 100.
                const int32_t cx = marked->CursorMarkX + place.Rect.left;
                const int32_t cy = marked->CursorMarkY + place.Rect.top;
                if (Calls.MoveMprControlCentre)
                    Calls.MoveMprControlCentre(control, cx, cy, other, s);
            }
        }
        // Comes after the reset above, which would otherwise switch these marks off again, and
        // before the scroll and repaint that show them.
        if (mark)
            markEveryImage(*store(), s, series, image);
        other->ScoutRedrawFlag = true;
        ScrollViewportToImage(other, chosen);
        // Set again so that the final repaint starts with the flag on, whatever the scroll did to
        // it.
        other->ScoutRedrawFlag = true;
        other->RepaintTiles(0, true);
    }
}
