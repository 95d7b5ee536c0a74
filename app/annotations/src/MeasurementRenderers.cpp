// The distance and area measurements, the pixel count behind the area, and
// the legend numbering every measurement label uses.

#include "AnnotationRenderers.h"

#include "AnnotationViewer.h"
#include "DeviceContext.h"
#include "FormatFloat.h"
#include "GdiPlus.h"
#include "GdiText.h"
#include "LengthCalibration.h"
#include "MeasurementResults.h"
#include "SettingsGlobals.h"
#include "StoredOrientationImages.h"
#include "TDataMan.h"
#include "WindowValues.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <vector>

bool IsMeasurementLegendOn(const BQVAnnotation*, QObject* viewer)
{
    const auto* window = AsAnnotationViewer(viewer);
    TDataMan* store = window != nullptr ? window->AnnotationStore() : nullptr;
    if (store == nullptr || !store->IsSeriesLoaded(window->AnnotatedSeries()))
        return AnnoLegend;
    const SerieBilder* record = store->HasSerieBilder(window->AnnotatedSeries());
    return record != nullptr ? record->ShowAnnotationLegend : AnnoLegend;
}

TQVString GetMeasurementNumber(const BQVAnnotation* annotation, QObject* viewer, int32_t series, int32_t image,
                               const BQVAnnotation*)
{
    TDataMan* store = AnnotatedStore(viewer);
    if (store == nullptr || annotation == nullptr)
        return TQVString();
    const DataChange* change = store->HasDataChange(series, image);
    if (change == nullptr)
        return TQVString();
    // The frame the legend lists.
    int32_t frame = change->CurrentFrame.load();
    if (frame < 0 || frame >= std::max(change->FrameCount, 1))
        frame = 0;
    const tagFrameDataEx* data = store->GetFrameData(series, image, frame);
    if (data == nullptr)
        return TQVString();
    int32_t number = 1;
    for (const std::unique_ptr<BQVAnnotation>& element : data->Annotations) {
        if (element.get() == annotation)
            return TQVString(number);
        if (AsMeasurementResult(element.get()) != nullptr)
            ++number;
    }
    return TQVString();
}

namespace {

// The millimetres per tile pixel step along x and y of the shown image, at
// 100 %: the Pixel Spacing's second value (columns) along x, its first
// (rows) along y, exchanged for an image shown turned by a quarter; with the
// non-square correction the image is shown with square pixels of the second
// value. An image without spacing measures in its own pixels.
struct DistanceFactors {
    double x = 0.0;
    double y = 0.0;
};

LengthCalibration calibration(const IAnnotationViewer& window)
{
    const TDataMan* store = window.AnnotationStore();
    return CalibrationOf(store != nullptr ? store->HasDataChange(window.AnnotatedSeries(), window.AnnotatedImage())
                                          : nullptr);
}

DistanceFactors distanceFactors(const IAnnotationViewer& window, float firstSpacing, float secondSpacing)
{
    DistanceFactors f;
    const double first = std::fabs(double(firstSpacing));
    const double second = std::fabs(double(secondSpacing));
    TDataMan* store = window.AnnotationStore();
    if (calibration(window) == LengthCalibration::Pixels) {
        f.x = 1.0;
        f.y = 1.0;
        return f;
    }
    if (store != nullptr && IsAsymPixelSpacing(*store, window.AnnotatedSeries(), window.AnnotatedImage())) {
        f.x = second;
        f.y = second;
        return f;
    }
    f.x = second;
    f.y = first;
    if (store != nullptr && IsQuarterTurned(*store, window.AnnotatedSeries(), window.AnnotatedImage()))
        std::swap(f.x, f.y);
    return f;
}

TQVString measurementNumber(BQVAnnotation* annotation, IAnnotationViewer& window)
{
    return GetMeasurementNumber(annotation, window.AnnotationViewerObject(), window.AnnotatedSeries(),
                                window.AnnotatedImage());
}

// A point of the outline at the positions of the draw.
POINT outlinePoint(const QVAnnotationPoint& p, bool live)
{
    return live ? POINT{p.x, p.y} : POINT{p.screenX, p.screenY};
}

} // namespace

TQVString DistanceLabel(BQVAnnotation* annotation, IAnnotationViewer& viewer, float distance)
{
    if (IsMeasurementLegendOn(annotation, viewer.AnnotationViewerObject()))
        return measurementNumber(annotation, viewer);
    const LengthCalibration unit = calibration(viewer);
    if (distance == 0.0f)
        return LengthSymbol + "???" + LengthUnit(unit);
    return LengthSymbol + LengthText(distance, unit);
}

TQVString AreaLabel(BQVAnnotation* annotation, IAnnotationViewer& viewer, float area)
{
    if (IsMeasurementLegendOn(annotation, viewer.AnnotationViewerObject()))
        return measurementNumber(annotation, viewer);
    return AreaSymbol + AreaText(area, calibration(viewer), !(area < 100.0f));
}

TQVString AngleLabel(BQVAnnotation* annotation, IAnnotationViewer& viewer, float angle)
{
    if (IsMeasurementLegendOn(annotation, viewer.AnnotationViewerObject()))
        return measurementNumber(annotation, viewer);
    return AngleSymbol + FormatFloat("#,##0.00", angle) + "°";
}

void DrawDistanceAnnotation(BQVAnnotation* annotation, QObject* viewer, HDC dc, int32_t x0, int32_t y0, int32_t x1,
                            int32_t y1, COLORREF stroke, COLORREF, float firstSpacing, float secondSpacing,
                            float zoomPercent, int32_t drawBox, bool live, float stored, bool suppressShadow)
{
    auto* window = AsAnnotationViewer(viewer);
    if (window == nullptr || dc == nullptr || !dc->IsValid())
        return;
    const bool fillBox = drawBox != 0 || AnnotationHitTestMode;
    const int32_t w = AnnoPfeilBreite;
    const std::unique_ptr<GdiFont> font = CreateAnnotationLabelFont(annotation, *window, dc);
    const FontSelection selection(dc, font.get());

    // The length of the points as placed; a zoom that is not positive
    // measures nothing.
    float distance = stored;
    if (live) {
        const DistanceFactors f = distanceFactors(*window, firstSpacing, secondSpacing);
        const double dx = (double(x0) - double(x1)) * f.x;
        const double dy = (double(y0) - double(y1)) * f.y;
        distance = zoomPercent > 0.0f ? static_cast<float>(std::sqrt(dx * dx + dy * dy) / (zoomPercent * 0.01))
                                      : 0.0f;
        LastMeasurement[MeasuredDistance] = distance;
    }

    const TQVString label = DistanceLabel(annotation, *window, distance);

    // The shafts stand outside the points, 8W long; the end point moves by a
    // pixel on an axis both points share so that the direction is never
    // empty.
    if (x0 == x1)
        x1 = CheckedTruncate(double(x1) + 1);
    if (y0 == y1)
        y1 = CheckedTruncate(double(y1) + 1);
    const double length = std::hypot(double(x1) - x0, double(y1) - y0);
    const double ux = (double(x1) - x0) / length;
    const double uy = (double(y1) - y0) / length;
    const int32_t tx = CheckedTruncate(ux * 8.0 * w);
    const int32_t ty = CheckedTruncate(uy * 8.0 * w);
    const bool shafts = w > 0 && (tx != 0 || ty != 0);
    const POINT a0{CheckedTruncate(double(x0) - tx), CheckedTruncate(double(y0) - ty)};
    const POINT b0{CheckedTruncate(double(x1) + tx), CheckedTruncate(double(y1) + ty)};

    // The label's centre: r beyond the outer end of p0's shaft (beyond p0
    // without shafts).
    const int32_t labelW = CheckedTruncate(window->AnnotationTextWidth(label, font.get()) * 1.2);
    const int32_t labelH = CheckedTruncate(window->AnnotationTextHeight(label, font.get()) * 1.2);
    int32_t r = CheckedTruncate(labelW * 0.5 + 0.5);
    if (r < labelH * 0.5 + 0.5)
        r = CheckedTruncate(labelH * 0.5 + 0.5);
    POINT centre;
    if (shafts) {
        const double l = std::hypot(double(tx), double(ty));
        centre = POINT{CheckedTruncate(a0.x - std::trunc((double(x0) - a0.x) / l * r)),
                       CheckedTruncate(a0.y - std::trunc((double(y0) - a0.y) / l * r))};
    } else {
        centre = POINT{CheckedTruncate(x0 - std::trunc(ux * r)), CheckedTruncate(y0 - std::trunc(uy * r))};
    }

    if (shafts) {
        const float penWidth = AnnotationPenWidth(annotation, false);
        const GdiPlusArrowCap head{2.0f * static_cast<float>(w), static_cast<float>(w)};
        DrawWithShadowCopies(*window, dc, suppressShadow, stroke,
                             [&](GdiPlusGraphics& g, COLORREF c, int32_t dx, int32_t dy) {
                                 GdiPlusPen pen(c, penWidth);
                                 pen.EndCap = head;
                                 g.DrawLine(pen, a0.x + dx, a0.y + dy, x0 + dx, y0 + dy);
                                 g.DrawLine(pen, b0.x + dx, b0.y + dy, x1 + dx, y1 + dy);
                             });
    }
    if (annotation == nullptr || !annotation->GetFromPresentationState())
        WriteShadowedLabel(*window, dc, centre.x, centre.y, label, stroke, TA_CENTER | TA_TOP, suppressShadow);
    if (fillBox) {
        const int32_t left = centre.x - labelW / 2;
        const int32_t top = centre.y - labelH / 2;
        const int32_t right = centre.x + labelW / 2;
        const int32_t bottom = centre.y + labelH / 2;
        GdiPlusGraphics g(dc, AntiAliasedAnnotations);
        g.FillRectangle(stroke, left - 3, top - 3, right - left + 3, bottom - top + 3);
    }
}

namespace {

// The image pixels an outline encloses: those whose centre lies inside it,
// by the even-odd rule its fill is drawn with, on the image only. A pixel
// the outline merely touches does not count, so that the count is the
// outline's own area and not that area grown by half its perimeter.
int64_t PixelCentresInside(const std::vector<QPointF>& points, int32_t width, int32_t height)
{
    if (points.size() < 3)
        return 0;
    double top = points.front().y();
    double bottom = top;
    for (const QPointF& p : points) {
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    const int64_t firstRow = std::max<int64_t>(0, static_cast<int64_t>(std::floor(top)));
    const int64_t lastRow = std::min<int64_t>(int64_t(height) - 1, static_cast<int64_t>(std::ceil(bottom)));
    int64_t count = 0;
    std::vector<double> crossings;
    for (int64_t row = firstRow; row <= lastRow; ++row) {
        const double centreY = double(row) + 0.5;
        crossings.clear();
        for (size_t i = 0; i < points.size(); ++i) {
            const QPointF& a = points[i];
            const QPointF& b = points[(i + 1) % points.size()];
            // Half-open in y: a vertex on the centre line counts once.
            if ((a.y() <= centreY) == (b.y() <= centreY))
                continue;
            crossings.push_back(a.x() + (centreY - a.y()) * (b.x() - a.x()) / (b.y() - a.y()));
        }
        std::sort(crossings.begin(), crossings.end());
        for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
            // Columns whose centre c + 0.5 lies in [from, to).
            const int64_t from = std::max<int64_t>(0, static_cast<int64_t>(std::ceil(crossings[i] - 0.5)));
            const int64_t to =
                std::min<int64_t>(int64_t(width), static_cast<int64_t>(std::ceil(crossings[i + 1] - 0.5)));
            count += std::max<int64_t>(0, to - from);
        }
    }
    return count;
}

} // namespace

float ComputePolygonArea(BQVAnnotation*, QObject* viewer, QVAnnotationPointList* outline)
{
    auto* window = AsAnnotationViewer(viewer);
    TDataMan* store = window != nullptr ? window->AnnotationStore() : nullptr;
    if (store == nullptr || outline == nullptr)
        return 0.0f;
    const int32_t series = window->AnnotatedSeries();
    const int32_t image = window->AnnotatedImage();
    const DataChange* change = store->HasDataChange(series, image);
    if (change == nullptr)
        return 0.0f;
    int32_t frame = change->CurrentFrame.load();
    if (frame < 0 || frame >= std::max(change->FrameCount, 1))
        frame = 0;
    const BITMAPHANDLE* bitmap = store->GetLeadBitmap(series, image, frame);
    if (bitmap == nullptr || bitmap->Width <= 0 || bitmap->Height <= 0)
        return 0.0f;
    // Image positions count in the image as stored, unturned: a bitmap
    // shown turned by a quarter has its sides exchanged.
    int32_t width = bitmap->Width;
    int32_t height = bitmap->Height;
    if (IsQuarterTurned(*store, series, image))
        std::swap(width, height);

    outline->StoreImagePositions(viewer, series, image);
    std::vector<QPointF> points;
    for (int32_t i = 0; i < outline->GetPointCount(); ++i) {
        const QVAnnotationPoint* p = outline->GetPoint(i);
        points.emplace_back(p->imageX * 0.01, p->imageY * 0.01);
    }
    const int64_t count = PixelCentresInside(points, width, height);
    // One pixel covers a row step by a column step; the non-square
    // correction shows square pixels of the column step. Without spacing
    // the pixels themselves are counted.
    const double first = std::fabs(double(change->RowSpacing));
    const double second = std::fabs(double(change->ColumnSpacing));
    const double pixel = CalibrationOf(change) == LengthCalibration::Pixels ? 1.0
                         : IsAsymPixelSpacing(*store, series, image)        ? second * second
                                                                             : first * second;
    return static_cast<float>(double(count) * pixel);
}

void DrawAreaAnnotation(BQVAnnotation* annotation, QObject* viewer, HDC dc, QVAnnotationPointList* outline,
                        COLORREF stroke, COLORREF fill, bool live, float stored, bool suppressShadow)
{
    auto* window = AsAnnotationViewer(viewer);
    if (window == nullptr || dc == nullptr || !dc->IsValid() || outline == nullptr || outline->GetPointCount() == 0)
        return;
    const std::unique_ptr<GdiFont> font = CreateAnnotationLabelFont(annotation, *window, dc);
    const FontSelection selection(dc, font.get());
    const float penWidth = AnnotationPenWidth(annotation, true);

    float area = stored;
    if (live) {
        area = ComputePolygonArea(annotation, viewer, outline);
        LastMeasurement[MeasuredArea] = area;
    }
    const TQVString label = AreaLabel(annotation, *window, area);

    std::vector<POINT> points;
    for (int32_t i = 0; i < outline->GetPointCount(); ++i)
        points.push_back(outlinePoint(*outline->GetPoint(i), live));
    const POINT start = points.front();
    // An outline closed by hand ends on its first point: the same outline.
    if (points.size() > 1 && points.back() == points.front())
        points.pop_back();
    const float tension = annotation != nullptr && annotation->GetInterpolated() ? 0.3f : 0.0f;
    const bool filled = annotation != nullptr && annotation->GetFilled();

    if (AnnotationShadow && !suppressShadow) {
        GdiPlusGraphics g(dc, AntiAliasedAnnotations);
        if (filled)
            g.FillClosedCurve(fill, points, tension);
        g.DrawClosedCurve(GdiPlusPen(RGB(0, 0, 0), penWidth + 1.0f), points, tension);
        if (live) {
            g.FillEllipse(RGB(0, 0, 0), start.x - 6, start.y - 6, 14, 14);
            g.DrawEllipse(GdiPlusPen(RGB(0, 0, 0), penWidth), start.x - 6, start.y - 6, 14, 14);
        }
    }
    {
        GdiPlusGraphics g(dc, AntiAliasedAnnotations);
        if (filled)
            g.FillClosedCurve(fill, points, tension);
        g.DrawClosedCurve(GdiPlusPen(stroke, penWidth), points, tension);
        // The start marker shows where the outline closes while it is drawn.
        if (live && !suppressShadow) {
            g.FillEllipse(RGB(255, 0, 0), start.x - 6, start.y - 6, 12, 12);
            g.DrawEllipse(GdiPlusPen(RGB(0, 0, 0), penWidth), start.x - 6, start.y - 6, 12, 12);
        }
    }
    if (annotation == nullptr || !annotation->GetFromPresentationState())
        WriteShadowedLabel(*window, dc, CheckedTruncate(double(start.x) + 8), CheckedTruncate(double(start.y) + 8),
                           label, stroke, TA_LEFT, suppressShadow);
}
