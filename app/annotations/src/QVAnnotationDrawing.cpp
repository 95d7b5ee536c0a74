// Drawing annotations: the dispatch by type code with its colours and
// positions, the interactive redraw over the tile's background copy, and
// (with the select tool) grabbing and moving.

#include "AnnotationRenderers.h"
#include "AnnotationTextBox.h"
#include "BQVAnnotation.h"

#include "MouseToolState.h"
#include "NotYetBuilt.h"
#include "QVLog.h"
#include "SettingsGlobals.h"
#include "TDataMan.h"
#include "TFORM_MAIN.h"
#include "TImage.h"

#include <exception>
#include <optional>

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

DistanceScale distanceScale(QObject* viewer)
{
    DistanceScale scale;
    const auto* window = dynamic_cast<TFORM_MAIN*>(viewer);
    if (window == nullptr || DataMan == nullptr)
        return scale;
    const DataChange* change = DataMan->HasDataChange(window->SeriesSlot, window->CurrentImage);
    if (change == nullptr)
        return scale;
    scale.first = change->RowSpacing;
    scale.second = change->ColumnSpacing;
    const int32_t tileWidth = window->PAN_TEMP_1 != nullptr ? window->PAN_TEMP_1->width() : 0;
    scale.zoom =
        static_cast<float>(change->FitPercent + TFORM_MAIN::RelativeToPixels(tileWidth, change->ZoomOffset));
    return scale;
}

} // namespace

void QVAnnotationPointList::Draw(QObject* viewer, HDC dc, bool atInputPositions, bool otherImage)
{
    if (!visible)
        return;
    try {
        COLORREF pen = (atInputPositions || otherImage) ? ActiveColorSet[3] : ActiveColorSet[4];
        if (hasOwnColour)
            pen = colour;
        const COLORREF second = fillColour;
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
                const TilePoint p2 = at(2).value_or(TilePoint{-1, -1});
                const TilePoint p3 = at(3).value_or(TilePoint{-1, -1});
                renderers.AngleMeasure(this, viewer, dc, p0->x, p0->y, p1->x, p1->y, p2.x, p2.y, p3.x, p3.y, pen,
                                       second, 0, atInputPositions, v0, otherImage);
            }
            break;
        case AnnotationDensity:
            if (twoPoints) {
                const auto* window = dynamic_cast<TFORM_MAIN*>(viewer);
                const QVAnnotationPoint* q0 = GetPoint(0);
                const QVAnnotationPoint* q1 = GetPoint(1);
                renderers.DensityMeasure(this, viewer, dc, p0->x, p0->y, p1->x, p1->y, q0->imageX, q0->imageY,
                                         q1->imageX, q1->imageY, pen, second, 0,
                                         window != nullptr ? window->SeriesSlot : 999,
                                         window != nullptr ? window->CurrentImage : 0, atInputPositions, v0, v1, v2,
                                         v3, otherImage);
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
                const COLORREF line = atInputPositions ? ControlTempColor : ControlColor;
                if (MprDrawPart == 1 || MprDrawPart == 3)
                    renderers.CutLine(this, viewer, dc, cx, cy, v0, line, second, otherImage);
                if (MprDrawPart == 2 || MprDrawPart == 3)
                    renderers.CenterLines(this, viewer, dc, cx, cy, v0, line, second, otherImage);
            }
            break;
        default:
            break;
        }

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
                values->SetValue0(LastMeasurement[MeasuredDensityMin]);
                values->SetValue1(LastMeasurement[MeasuredDensityMax]);
                values->SetValue2(LastMeasurement[MeasuredDensityDeviation]);
                values->SetValue3(LastMeasurement[MeasuredDensityAverage]);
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

void QVAnnotationPointList::Paint(QObject* viewer, TImage* tile, TImage* background)
{
    auto* window = dynamic_cast<TFORM_MAIN*>(viewer);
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
        StoreImagePositions(window, window->SeriesSlot, window->CurrentImage);
        if (dc.IsValid())
            Draw(window, &dc, true, false);
        const DataChange* change =
            DataMan != nullptr ? DataMan->HasDataChange(window->SeriesSlot, window->CurrentImage) : nullptr;
        if (dc.IsValid() && IsMeasurementLegendOn(this, window) && !window->ScoutInsetSuppressed &&
            window->OverlayTextOn && change != nullptr && !change->DoseReport && !change->bInvalidFile)
            window->DrawTextOverlay(&dc, window->SeriesSlot, false, h, w, window->CurrentImage);
    }
    tile->Repaint();
}

bool QVAnnotationPointList::HitTest(QObject*, TImage*, int32_t, int32_t, int32_t, int32_t,
                                    QVAnnotationPoint*& grabbed)
{
    NOT_YET_BUILT();
    grabbed = nullptr;
    return false;
}

void QVAnnotationPointList::MoveBy(QObject*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                   QVAnnotationPoint*)
{
    NOT_YET_BUILT();
}
