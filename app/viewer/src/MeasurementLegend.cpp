#include "MeasurementLegend.h"

#include "FormatFloat.h"
#include "LengthCalibration.h"
#include "SettingsGlobals.h"

#include <algorithm>
#include <optional>

namespace {

TQVString legendNumber(float value)
{
    return FormatFloat("#,##0.00", value);
}

TQVString densityNumber(float value)
{
    return FormatFloat("#0.00", value);
}

} // namespace

std::vector<TQVString> MeasurementTexts(const QVAnnotationFloat& result, const TQVString& unit,
                                        LengthCalibration calibration)
{
    switch (result.GetType()) {
    case AnnotationAngle:
        return {AngleSymbol + legendNumber(result.GetValue0()) + "°"};
    case AnnotationDistance:
        return {LengthSymbol + LengthText(result.GetValue0(), calibration)};
    case AnnotationArea:
        return {AreaSymbol + AreaText(result.GetValue0(), calibration, result.GetValue0() > 100.0f)};
    case AnnotationDensity:
        if (!result.HasMeasuredValues())
            return {DensityAverageSymbol + "?", DensityDeviationSymbol + " ?", DensityMinSymbol + "?",
                    DensityMaxSymbol + "?"};
        return {DensityAverageSymbol + densityNumber(result.GetValue3()) + " " + unit,
                DensityDeviationSymbol + densityNumber(result.GetValue2()) + " " + unit,
                DensityMinSymbol + densityNumber(result.GetValue0()) + " " + unit,
                DensityMaxSymbol + densityNumber(result.GetValue1()) + " " + unit};
    default:
        return {};
    }
}

namespace {

TQVString widthTextOf(const std::vector<TQVString>& texts)
{
    if (texts.empty())
        return TQVString();
    return texts.size() == 4 ? texts[1] : texts[0];
}

} // namespace

TQVString MeasurementWidthText(const QVAnnotationFloat& result, const TQVString& unit, LengthCalibration calibration)
{
    return widthTextOf(MeasurementTexts(result, unit, calibration));
}

std::vector<LegendLine> MeasurementLegendLines(const std::vector<std::unique_ptr<BQVAnnotation>>& annotations,
                                               const TQVString& unit, LengthCalibration calibration,
                                               std::vector<TQVString>* widthTexts)
{
    std::vector<LegendLine> lines;
    int32_t number = 0;
    for (const std::unique_ptr<BQVAnnotation>& annotation : annotations) {
        const QVAnnotationFloat* result = AsMeasurementResult(annotation.get());
        if (result == nullptr)
            continue;
        ++number;
        const TQVString prefix = TQVString(number) + ": ";
        const std::vector<TQVString> texts = MeasurementTexts(*result, unit, calibration);
        if (widthTexts != nullptr)
            widthTexts->push_back(widthTextOf(texts));
        if (texts.size() == 4) {
            const bool shown[4] = {ShowAverageDensity, ShowDeviationDensity, ShowMinDensity, ShowMaxDensity};
            for (size_t i = 0; i < 4; ++i)
                if (shown[i])
                    lines.push_back({result, prefix + texts[i]});
        } else if (!texts.empty()) {
            lines.push_back({result, prefix + texts[0]});
        }
    }
    return lines;
}

namespace {

// What the lines keep clear of at the right edge: the tile's frame (its
// outer three pixels) and the last letter's smoothed edge, which reaches a
// pixel past its advance.
constexpr int32_t RightEdgeMargin = 4;
// How far the black copies of a text reach past it on paper (one pixel on
// the screen): two texts this far apart still do not touch.
constexpr int32_t ShadowReach = 2;

} // namespace

int32_t LegendLeft(const OverlayLegend& legend, int32_t tileWidth)
{
    // The width the settings place by leaves the lines' numbers out.
    return std::min(tileWidth - legend.Width - AnnotationLegendStartColumn * legend.LineHeight,
                    tileWidth - legend.LinesWidth - RightEdgeMargin);
}

int32_t LayerNamesLeft(const OverlayLegend& legend, int32_t tileWidth)
{
    return std::min(tileWidth - legend.NamesWidth - (AnnotationLegendStartColumn / 2) * legend.LineHeight,
                    tileWidth - legend.NamesWidth - RightEdgeMargin);
}

QRect LegendBox(const OverlayLegend& legend, QPoint origin)
{
    return QRect(origin, QSize(legend.LinesWidth, static_cast<int32_t>(legend.Lines.size()) * legend.LineHeight));
}

QPoint LegendOrigin(const OverlayLegend& legend, int32_t tileWidth, int32_t tileHeight)
{
    const int32_t lh = legend.LineHeight;
    const QPoint origin(LegendLeft(legend, tileWidth), AnnotationLegendStartLine * lh);
    const QRect atPlace = LegendBox(legend, origin);
    if (AnnotationLegendStatic || atPlace.isEmpty())
        return origin;

    // At its place the lines only have to stay off the others, shadows
    // included; once they move, they keep a line's height from a text or a
    // window beside them (or they would read as one line with it), and a
    // quarter of one from what lies above or below and from strokes.
    const int32_t quarter = std::max(ShadowReach, lh / 4);
    std::vector<QRect> touching;
    std::vector<QRect> apart;
    for (const QRect& text : legend.Around.Texts) {
        touching.push_back(text.adjusted(-ShadowReach, -ShadowReach, ShadowReach, ShadowReach));
        apart.push_back(text.adjusted(-lh, -quarter, lh, quarter));
    }
    for (const QRect& stroke : legend.Around.Strokes) {
        touching.push_back(stroke.adjusted(-ShadowReach, -ShadowReach, ShadowReach, ShadowReach));
        apart.push_back(stroke.adjusted(-quarter, -quarter, quarter, quarter));
    }
    if (!legend.Covered.isEmpty()) {
        touching.push_back(legend.Covered);
        apart.push_back(legend.Covered.adjusted(-lh, -lh, lh, lh));
    }
    const auto clearOf = [](const QRect& box, const std::vector<QRect>& others) {
        return std::none_of(others.begin(), others.end(), [&](const QRect& other) { return other.intersects(box); });
    };
    if (clearOf(atPlace, touching))
        return origin;

    const QRect tile(0, 0, tileWidth, tileHeight);
    const QSize size = atPlace.size();
    const auto free = [&](QPoint at) {
        const QRect box(at, size);
        return tile.contains(box) && clearOf(box, apart);
    };
    // 1. At the same rows, left of whatever stands in the way there.
    for (QPoint at = origin; at.x() >= 0;) {
        int32_t left = at.x();
        for (const QRect& other : apart)
            if (other.intersects(QRect(at, size)))
                left = std::min(left, other.left() - size.width());
        if (left == at.x()) {
            if (free(at))
                return at;
            break;
        }
        at.setX(left);
    }
    // 2. and 3. The free place nearest to the settings' one: in the same
    // column, else anywhere, each just past an edge of what stands there.
    std::vector<int32_t> xs{origin.x()};
    std::vector<int32_t> ys{origin.y()};
    for (const QRect& other : apart) {
        xs.push_back(other.left() - size.width());
        xs.push_back(other.right() + 1);
        ys.push_back(other.top() - size.height());
        ys.push_back(other.bottom() + 1);
    }
    const auto distance = [&](QPoint at) { return (at - origin).manhattanLength(); };
    std::optional<QPoint> best;
    for (const bool sameColumn : {true, false}) {
        for (const int32_t x : sameColumn ? std::vector<int32_t>{origin.x()} : xs)
            for (const int32_t y : ys) {
                const QPoint at(x, y);
                if ((!best || distance(at) < distance(*best)) && free(at))
                    best = at;
            }
        if (best)
            return *best;
    }
    return origin;
}
