// Drawing annotations: the dispatch by type code with its colours and
// positions, the interactive redraw over the tile's background copy, and
// (with the select tool) grabbing and moving.

#include "AnnotationGrab.h"
#include "AnnotationRenderers.h"
#include "AnnotationTextBox.h"
#include "QVAnnotationPointList.h"
#include "TMeasurement.h"

#include "AnnotationViewer.h"
#include "MeasurementResults.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "TImage.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <optional>

// The table is built on the first call and handed out by reference, so whatever a caller puts into
// it is what every later Draw uses.
AnnotationRenderers& AnnotationRendererTable()
{
    static AnnotationRenderers table;
    return table;
}

namespace {

struct TilePoint {
    int32_t x;
    int32_t y;
};

// The drawing values of the dispatch's type 7: the image's two pixel
// spacings and its zoom in percent, unrounded.
struct DistanceScale {
    float first = 0.0f;
    float second = 0.0f;
    float zoom = 0.0f;
};

// Without an annotation viewer, a store or a record for the image, all three values stay 0. The
// zoom is the fit percentage plus the zoom offset converted with the tile's width; it stays in
// percent here, while the point conversions use the same sum times 0.01.
DistanceScale distanceScale(QObject* viewer)
{
    DistanceScale scale;
    const auto* window = AsAnnotationViewer(viewer);
    const TDataMan* store = window != nullptr ? window->AnnotationStore() : nullptr;
    if (store == nullptr)
        return scale;
    const DataChange* change = store->HasDataChange(window->AnnotatedSeries(), window->AnnotatedImage());
    if (change == nullptr)
        return scale;
    scale.first = change->RowSpacing;
    scale.second = change->ColumnSpacing;
    const TImage* tile = window->FirstAnnotatedTile();
    const int32_t tileWidth = tile != nullptr ? tile->width() : 0;
    scale.zoom =
        static_cast<float>(change->FitPercent + TileRelativeToPixels(tileWidth, change->ZoomOffset));
    return scale;
}

} // namespace

// Live drawing (atInputPositions) uses the points' x and y and afterwards takes over the values
// the renderer measured; otherwise the screen positions are used, which ComputeScreenPositions
// must have filled, and the stored values stay untouched. The renderers receive the old values as
// v0 to v3 in both cases.
void QVAnnotationPointList::Draw(QObject* viewer, HDC dc, bool atInputPositions, bool otherImage)
{
    if (!visible)
        return;
    try {
        // Live drawings and those for another image take colour 3 of the active set, the rest
        // colour 4; an annotation's own colour replaces either. The MPR control does not use this
        // pen but picks its line colour in its own case.
        COLORREF pen = (atInputPositions || otherImage) ? ActiveColorSet[3] : ActiveColorSet[4];
        if (hasOwnColour)
            pen = colour;
        COLORREF second = fillColour;
        // The hit test's markers have one colour, whatever the annotation's.
        if (AnnotationHitTestMode)
            pen = second = HitMarkerColor;
        // Yields nothing for a point the list does not have, so a shape with only its first point
        // placed fails the twoPoints test and is not drawn.
        auto at = [&](int32_t n) -> std::optional<TilePoint> {
            const QVAnnotationPoint* p = GetPoint(n);
            if (p == nullptr)
                return std::nullopt;
            return atInputPositions ? TilePoint{p->x, p->y} : TilePoint{p->screenX, p->screenY};
        };
        auto* values = dynamic_cast<QVAnnotationFloat*>(this);
        const float v0 = values != nullptr ? values->GetValue0() : 0.0f;
        const float v1 = values != nullptr ? values->GetValue1() : 0.0f;
        const float v2 = values != nullptr ? values->GetValue2() : 0.0f;
        const float v3 = values != nullptr ? values->GetValue3() : 0.0f;
        const AnnotationRenderers& renderers = AnnotationRendererTable();
        const std::optional<TilePoint> p0 = at(0);
        const std::optional<TilePoint> p1 = at(1);
        const bool twoPoints = p0 && p1;

        switch (type) {
        case AnnotationLine:
            if (twoPoints)
                renderers.Line(this, viewer, dc, p0->x, p0->y, p1->x, p1->y, pen, second, otherImage);
            break;
        case AnnotationEllipse:
            if (twoPoints)
                renderers.EllipseShape(this, viewer, dc, p0->x, p0->y, p1->x, p1->y, pen, second, 0, 1, otherImage);
            break;
        case AnnotationRectangle:
            if (twoPoints)
                renderers.Rectangle(this, viewer, dc, p0->x, p0->y, p1->x, p1->y, pen, second, otherImage);
            break;
        case AnnotationArrow:
            if (twoPoints)
                renderers.Arrow(this, viewer, dc, p0->x, p0->y, p1->x, p1->y, pen, second, otherImage);
            break;
        case AnnotationExportRegion:
            if (twoPoints)
                renderers.ExportRegion(this, viewer, dc, p0->x, p0->y, p1->x, p1->y, pen, second, otherImage);
            break;
        case AnnotationArea:
            renderers.AreaMeasure(this, viewer, dc, this, pen, second, atInputPositions, v0, otherImage);
            break;
        case AnnotationDistance:
            if (twoPoints) {
                const DistanceScale scale = distanceScale(viewer);
                renderers.DistanceMeasure(this, viewer, dc, p0->x, p0->y, p1->x, p1->y, pen, second, scale.first,
                                          scale.second, scale.zoom, 0, atInputPositions, v0, otherImage);
            }
            break;
        case AnnotationAngle:
            if (twoPoints) {
                // A missing third or fourth point is passed on as (-1, -1), so an angle is handed
                // to its renderer as soon as its first two points exist.
                const TilePoint p2 = at(2).value_or(TilePoint{-1, -1});
                const TilePoint p3 = at(3).value_or(TilePoint{-1, -1});
                renderers.AngleMeasure(this, viewer, dc, p0->x, p0->y, p1->x, p1->y, p2.x, p2.y, p3.x, p3.y, pen,
                                       second, 0, atInputPositions, v0, otherImage);
            }
            break;
        case AnnotationDensity:
            if (twoPoints) {
                // The image positions go along with the tile positions, so in a live drawing
                // StoreImagePositions has to run first, as Paint does. Without an annotation
                // viewer the series is passed as 999 and the image as 0.
                const auto* window = AsAnnotationViewer(viewer);
                const QVAnnotationPoint* q0 = GetPoint(0);
                const QVAnnotationPoint* q1 = GetPoint(1);
                renderers.DensityMeasure(this, viewer, dc, p0->x, p0->y, p1->x, p1->y, q0->imageX, q0->imageY,
                                         q1->imageX, q1->imageY, pen, second, 0,
                                         window != nullptr ? window->AnnotatedSeries() : 999,
                                         window != nullptr ? window->AnnotatedImage() : 0, atInputPositions, v0, v1,
                                         v2, v3, otherImage);
            }
            break;
        case AnnotationText:
            if (p0) {
                // The text box uses only the anchor; a missing second point
                // stands at (1, 1).
                const TilePoint second1 = p1.value_or(TilePoint{1, 1});
                const auto* text = dynamic_cast<QVAnnotationText*>(this);
                renderers.Text(this, viewer, dc, p0->x, p0->y, second1.x, second1.y, pen, second,
                               text != nullptr ? text->GetText() : TQVString(), false, otherImage);
            }
            break;
        case AnnotationMprCutLine:
            if (const auto* control = dynamic_cast<const QVMPRAnno*>(this)) {
                const QVAnnotationPoint* c = control->GetCenter();
                const int32_t cx = atInputPositions ? c->x : c->screenX;
                const int32_t cy = atInputPositions ? c->y : c->screenY;
                COLORREF line = atInputPositions ? ControlTempColor : ControlColor;
                if (AnnotationHitTestMode)
                    line = HitMarkerColor;
                // Part 1 is the cut line, part 2 the centre lines, and 3 draws both, the centre
                // lines on top. HitTest selects the parts one at a time to learn which of them
                // lies under the mouse.
                if (MprDrawPart == 1 || MprDrawPart == 3)
                    renderers.CutLine(this, viewer, dc, cx, cy, v0, line, second, otherImage);
                if (MprDrawPart == 2 || MprDrawPart == 3)
                    renderers.CenterLines(this, viewer, dc, cx, cy, v0, line, second, otherImage);
            }
            break;
        default:
            break;
        }

        // This must follow the switch, because the renderer called there leaves its result in
        // LastMeasurement. A renderer that throws skips this step, which is how the annotation
        // keeps its former values.
        if (atInputPositions && values != nullptr) {
            switch (type) {
            case AnnotationArea:
                values->SetValue0(LastMeasurement[MeasuredArea]);
                break;
            case AnnotationDistance:
                values->SetValue0(LastMeasurement[MeasuredDistance]);
                break;
            case AnnotationAngle:
                values->SetValue0(LastMeasurement[MeasuredAngle]);
                break;
            case AnnotationDensity:
                StoreDensityResult(*values);
                break;
            default:
                break;
            }
        }
    } catch (const std::exception& e) {
        // A drawing that fails is left out; the annotation keeps its values.
        QV_LOG(QV_LOG_DEBUG, "Draw of annotation type " << type << " dropped: " << e.what());
    } catch (...) {
        QV_LOG(QV_LOG_DEBUG, "Draw of annotation type " << type << " dropped");
    }
}

// One step of the interactive redraw: restore the background, derive the image positions from the
// input positions, draw live, then refresh the legend. Without a usable background, or when it is
// the tile itself, nothing is wiped and the annotation is drawn over what the tile shows. The
// inner block ends both device contexts before the tile repaints.
void QVAnnotationPointList::Paint(QObject* viewer, TImage* tile, TImage* background)
{
    auto* window = AsAnnotationViewer(viewer);
    if (window == nullptr || tile == nullptr)
        return;
    {
        QImage& picture = tile->Picture();
        DeviceContext dc(&picture);
        const int32_t w = picture.width();
        const int32_t h = picture.height();
        // The tile as it was before this drawing began wipes the previous
        // stage of the annotation.
        if (background != nullptr && !background->Picture().isNull() && background != tile) {
            DeviceContext source(&background->Picture());
            if (source.IsValid())
                BitBlt(&dc, 1, 1, w, h, &source, 1, 1, SRCCOPY);
        }
        const int32_t series = window->AnnotatedSeries();
        const int32_t image = window->AnnotatedImage();
        // Comes before Draw because the density case reads the points' image positions, which
        // would otherwise still be those of the previous step.
        StoreImagePositions(viewer, series, image);
        if (dc.IsValid())
            Draw(viewer, &dc, true, false);
        // The overlay is redrawn after Draw, which has by then stored the new measured values in
        // the annotation. Dose reports and invalid files get no overlay here.
        const TDataMan* store = window->AnnotationStore();
        const DataChange* change = store != nullptr ? store->HasDataChange(series, image) : nullptr;
        if (dc.IsValid() && IsMeasurementLegendOn(this, viewer) && window->TextOverlayShown() &&
            change != nullptr && !change->DoseReport && !change->bInvalidFile)
            window->RedrawTextOverlay(&dc, series, h, w, image);
    }
    tile->Repaint();
}

namespace {

// The drawing settings the hit test replaces while it draws its markers:
// the pen width 4, the label weight 1000 with the hit-test-mode flag (labels
// become filled boxes), no smoothing, and both parts of an MPR control. Every
// exit puts them back and leaves the MPR draw part at 3.
class HitTestDrawing
{
public:
    // The initialisers save the current settings before the body overwrites them. The pen width 4
    // also reaches the MPR lines, whose own width setting gives way to exactly that value.
    HitTestDrawing()
        : m_penWidth(ActivePenWidth), m_labelWeight(iAnnotationBoldType),
          m_antiAliased(AntiAliasedAnnotations), m_hitTestMode(AnnotationHitTestMode)
    {
        ActivePenWidth = 4;
        iAnnotationBoldType = 1000;
        AntiAliasedAnnotations = false;
        AnnotationHitTestMode = true;
        MprDrawPart = 3;
    }
    // Runs on the early returns of HitTest as well as after a caught exception. MprDrawPart is not
    // restored but set to 3, since HitTest changes it to 1 and 2 on its way and normal painting
    // needs both parts.
    ~HitTestDrawing()
    {
        ActivePenWidth = m_penWidth;
        iAnnotationBoldType = m_labelWeight;
        AntiAliasedAnnotations = m_antiAliased;
        AnnotationHitTestMode = m_hitTestMode;
        MprDrawPart = 3;
    }
    // A copy would put the settings back a second time, possibly over values changed in between.
    HitTestDrawing(const HitTestDrawing&) = delete;
    HitTestDrawing& operator=(const HitTestDrawing&) = delete;

private:
    const int32_t m_penWidth;
    const int32_t m_labelWeight;
    const bool m_antiAliased;
    const bool m_hitTestMode;
};

// Whether the marker's pixel at (x, y) has any colour; a point outside the
// marker is never read and never a hit.
bool markerPixelSet(const QImage& marker, int32_t x, int32_t y)
{
    if (!marker.valid(x, y))
        return false;
    // The mask drops the alpha byte, so opaque black (0xFF000000) counts as empty. The black
    // shadows of the MPR lines are therefore no hit.
    return (marker.pixel(x, y) & 0x00FFFFFFu) != 0;
}

// Subtracts in 64 bits so that far-apart coordinates cannot overflow, and caps the result:
// 2147483647 and -1 are 2147483648 apart, which is returned as 2147483647.
int32_t absoluteDistance(int32_t a, int32_t b)
{
    const int64_t d = int64_t(a) - int64_t(b);
    return static_cast<int32_t>(std::min<int64_t>(d < 0 ? -d : d, std::numeric_limits<int32_t>::max()));
}

// Adds in 64 bits and stops at the limits of int32_t instead of wrapping: 2147483640 moved by 10
// gives 2147483647.
int32_t movedBy(int32_t v, int32_t d)
{
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t(v) + d, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Covers the whole range of MPR type codes, ends included, while Draw and the position conversions
// act on AnnotationMprCutLine alone.
bool isMprControl(int32_t type)
{
    return type >= AnnotationMprFirst && type <= AnnotationMprLast;
}

// The developer form keeps the picture of the last hit test that found
// nothing.
void showMissedMarker(const QImage& marker)
{
    if (Measurement != nullptr && Measurement->ImgPreview != nullptr) {
        Measurement->ImgPreview->SetPicture(marker);
        Measurement->ImgPreview->Repaint();
    }
}

} // namespace

// Carry the result of HitTest over to MoveBy: which centre line of an MPR control was grabbed.
// HitTest never sets both. With both false and no grabbed point, MoveBy turns the cut line
// instead. A hit on a handle or the centre leaves them as they were, which does no harm because
// MoveBy reads them only when no point is grabbed.
bool MprVerticalLineGrabbed = false;
bool MprHorizontalLineGrabbed = false;

// Draws the annotation into the marker stage by stage and looks at the pixel under the mouse after
// each, so the first stage that colours it decides what was grabbed. The marker is not cleared
// here and has to arrive without colour at that pixel. True with a grabbed point means a handle or
// the centre, true with null the body or a line, false a miss.
bool QVAnnotationPointList::HitTest(QObject* viewer, TImage* marker, int32_t series, int32_t image, int32_t x,
                                    int32_t y, QVAnnotationPoint*& grabbed)
{
    grabbed = nullptr;
    if (marker == nullptr)
        return false;
    HitTestDrawing settings;
    QImage& picture = marker->Picture();
    try {
        // Sizes of 0 select the viewer's own tile. The handles and every Draw below use these
        // screen positions, so they have to match the current zoom and pan first.
        ComputeScreenPositions(viewer, series, image, 0, 0);
        auto* control = isMprControl(type) ? dynamic_cast<QVMPRAnno*>(this) : nullptr;
        {
            DeviceContext dc(&picture);
            // Handles first: a handle over the body wins, and of two handles
            // the first point in list order.
            for (const auto& point : points) {
                DrawFilledCircle(this, &dc, point->screenX, point->screenY, 12, HitMarkerColor, false);
                if (!isMprControl(type) && markerPixelSet(picture, x, y)) {
                    grabbed = point.get();
                    return true;
                }
            }
            if (control != nullptr) {
                // The centre is tested before the lines because they all run through it; tested
                // later, it would be taken for one of them.
                QVAnnotationPoint* centre = control->GetCenter();
                const int32_t cx = centre->screenX;
                const int32_t cy = centre->screenY;
                DrawFilledCircle(this, &dc, cx, cy, 16, HitMarkerColor, false);
                if (markerPixelSet(picture, x, y)) {
                    grabbed = centre;
                    return true;
                }
                // The cut line: dragging turns it.
                MprDrawPart = 1;
                Draw(viewer, &dc, false, false);
                if (markerPixelSet(picture, x, y)) {
                    // Both flags off together with a null point is what makes MoveBy turn the cut
                    // line.
                    MprVerticalLineGrabbed = false;
                    MprHorizontalLineGrabbed = false;
                    return true;
                }
                // A centre line near the centre: dragging moves the centre
                // along the other axis only.
                MprDrawPart = 2;
                // The pixel was still empty after the cut line, so any colour it has now comes
                // from the centre lines.
                Draw(viewer, &dc, false, false);
                if (markerPixelSet(picture, x, y)) {
                    // With the centre at (200, 150), a hit at (202, 40) is 2 from it in x and
                    // takes the vertical line; a hit at (60, 151) is 140 away in x but 1 in y and
                    // takes the horizontal one.
                    if (absoluteDistance(x, cx) < 15) {
                        MprVerticalLineGrabbed = true;
                        MprHorizontalLineGrabbed = false;
                        return true;
                    }
                    if (absoluteDistance(y, cy) < 15) {
                        MprHorizontalLineGrabbed = true;
                        MprVerticalLineGrabbed = false;
                        return true;
                    }
                }
            }
            Draw(viewer, &dc, false, false);
        }
        // Cleared before the final test so that neither a miss nor a hit on the body keeps an axis
        // from an earlier grab.
        MprVerticalLineGrabbed = false;
        MprHorizontalLineGrabbed = false;
        if (!markerPixelSet(picture, x, y)) {
            showMissedMarker(picture);
            return false;
        }
        if (control != nullptr) {
            // The ends of the centre lines near the tile's edges (the ticks
            // of split lines) grab an axis too.
            const int32_t w = picture.width();
            const int32_t h = picture.height();
            // A tenth of the width serves as the margin on both axes: in a tile of 500 by 400 it
            // is 50, so the vertical line is taken at y below 50 or above 350.
            const int32_t e = w / 10;
            const QVAnnotationPoint* centre = control->GetCenter();
            if (absoluteDistance(x, centre->screenX) < 15 && (y < e || y > h - e))
                MprVerticalLineGrabbed = true;
            else if (absoluteDistance(y, centre->screenY) < 15 && (x < e || x > w - e))
                MprHorizontalLineGrabbed = true;
        }
        return true;
    } catch (const std::exception& e) {
        QV_LOG(QV_LOG_ERROR, "Hit test of annotation type " << type << " failed: " << e.what());
    } catch (...) {
        QV_LOG(QV_LOG_ERROR, "Hit test of annotation type " << type << " failed");
    }
    // A test that fails counts as a miss, and no point is handed out.
    grabbed = nullptr;
    return false;
}

// Writes only the input positions; the image positions follow with the next StoreImagePositions.
// The offsets therefore count from the stored image positions: a point stored at tile x 100 and
// moved by 5 goes to 105, and a second call with 5 before storing gives 105 again. A null grabbed
// point moves the whole annotation, otherwise only that point moves.
void QVAnnotationPointList::MoveBy(QObject* viewer, int32_t series, int32_t image, int32_t dx, int32_t dy, int32_t x,
                                   int32_t y, QVAnnotationPoint* grabbed)
{
    const TDataMan* store = AnnotatedStore(viewer);
    if (store == nullptr || !store->IsImageLoaded(series, image))
        return;
    if (isMprControl(type) && grabbed == nullptr) {
        // The horizontal line can only go up or down and the vertical one only sideways, so the
        // other component is dropped. A grabbed centre skips this block and moves freely.
        if (MprHorizontalLineGrabbed) {
            dx = 0;
        } else if (MprVerticalLineGrabbed) {
            dy = 0;
        } else {
            // Turning depends on where the mouse is, not on how far it went, and the control must
            // not be shifted as well, hence the return.
            RotateCutLine(viewer, series, image, dx, dy, x, y);
            return;
        }
    }
    // The input positions are derived again from the stored image positions
    // at every step, so the caller's StoreImagePositions cannot drift.
    for (const auto& point : points) {
        // ImagePositionOnTile converts in place, so it works on copies and the stored image
        // position stays as it is.
        int32_t sx = point->imageX;
        int32_t sy = point->imageY;
        if (!ImagePositionOnTile(viewer, series, image, sx, sy))
            return;
        // Points that stay put are rewritten too: StoreImagePositions converts every point with an
        // input position, and one left from an earlier zoom or pan would land elsewhere in the
        // image.
        const bool moves = grabbed == nullptr || grabbed == point.get();
        point->x = moves ? movedBy(sx, dx) : sx;
        point->y = moves ? movedBy(sy, dy) : sy;
    }
    if (type == AnnotationMprCutLine) {
        if (auto* control = dynamic_cast<QVMPRAnno*>(this)) {
            // The centre is not in the point list and needs its own step. It moves whenever this
            // is reached, either as the grabbed point or along the one axis left above.
            QVAnnotationPoint* centre = control->GetCenter();
            int32_t sx = centre->imageX;
            int32_t sy = centre->imageY;
            if (ImagePositionOnTile(viewer, series, image, sx, sy)) {
                centre->x = movedBy(sx, dx);
                centre->y = movedBy(sy, dy);
            }
        }
    }
}
