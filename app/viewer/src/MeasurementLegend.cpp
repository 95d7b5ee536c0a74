#include "MeasurementLegend.h"

#include "FormatFloat.h"
#include "SettingsGlobals.h"

#include <algorithm>

namespace {

// The mean a density region carries while it has not been computed.
constexpr float DensityNotComputed = -2000.0f;

TQVString legendNumber(float value)
{
    return FormatFloat("#,##0.00", value);
}

TQVString densityNumber(float value)
{
    return FormatFloat("#0.00", value);
}

} // namespace

std::vector<TQVString> MeasurementTexts(const QVAnnotationFloat& result, const TQVString& unit, bool imagerSpacing)
{
    switch (result.GetType()) {
    case AnnotationAngle:
        return {AngleSymbol + legendNumber(result.GetValue0()) + "°"};
    case AnnotationDistance: {
        TQVString text = LengthSymbol + legendNumber(result.GetValue0()) + " mm";
        if (imagerSpacing)
            text += ImagerPixelSpacingIndicator;
        return {text};
    }
    case AnnotationArea:
        if (result.GetValue0() > 100.0f)
            return {AreaSymbol + legendNumber(result.GetValue0() * 0.01f) + " cm²"};
        return {AreaSymbol + legendNumber(result.GetValue0()) + " mm²"};
    case AnnotationDensity:
        if (result.GetValue3() == DensityNotComputed)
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

TQVString MeasurementWidthText(const QVAnnotationFloat& result, const TQVString& unit, bool imagerSpacing)
{
    return widthTextOf(MeasurementTexts(result, unit, imagerSpacing));
}

std::vector<LegendLine> MeasurementLegendLines(const std::vector<std::unique_ptr<BQVAnnotation>>& annotations,
                                               const TQVString& unit, bool imagerSpacing,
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
        const std::vector<TQVString> texts = MeasurementTexts(*result, unit, imagerSpacing);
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

QPoint LegendOrigin(const OverlayLegend& legend, int32_t tileWidth, int32_t tileHeight)
{
    const int32_t lh = legend.LineHeight;
    const QPoint origin(LegendLeft(legend, tileWidth), AnnotationLegendStartLine * lh);
    const QSize size(legend.LinesWidth, static_cast<int32_t>(legend.Lines.size()) * lh);
    if (AnnotationLegendStatic || legend.Covered.isEmpty() || size.isEmpty() ||
        !legend.Covered.intersects(QRect(origin, size)))
        return origin;
    const QRect tile(0, 0, tileWidth, tileHeight);
    // Left of the window, a line's height apart from it, at the same rows.
    const QPoint beside(legend.Covered.left() - lh - size.width(), origin.y());
    if (tile.contains(QRect(beside, size)))
        return beside;
    // Below it, still at the tile's right edge.
    const QPoint below(origin.x(), legend.Covered.bottom() + 1 + lh);
    if (tile.contains(QRect(below, size)))
        return below;
    return origin;
}
