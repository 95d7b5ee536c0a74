// The density measurement: the statistics of the modality values inside an
// ellipse, measured by the imaging library while the region is drawn, and
// its four label lines.

#include "AnnotationRenderers.h"

#include "AnnotationViewer.h"
#include "FormatFloat.h"
#include "GdiPlus.h"
#include "GdiText.h"
#include "MeasurementResults.h"
#include "SettingsGlobals.h"
#include "ShadowOffsets.h"
#include "TDataMan.h"
#include "WindowValues.h"

#include <array>
#include <cmath>
#include <cstdlib>

namespace {

// The request for the box between two image positions (hundredths of a
// pixel), in whole stored pixels; rows scaled back to stored rows when the
// image is shown with the non-square correction.
DensityRequest densityRequest(TDataMan* store, int32_t series, int32_t image, int32_t imageX0,
                              int32_t imageY0, int32_t imageX1, int32_t imageY1)
{
    // Integer division cuts toward zero: positions 1250 and 4780 become columns 12 and 47.
    const int32_t x0 = imageX0 / 100;
    const int32_t x1 = imageX1 / 100;
    int32_t y0 = imageY0 / 100;
    int32_t y1 = imageY1 / 100;
    if (store != nullptr && IsAsymPixelSpacing(*store, series, image)) {
        const DataChange* change = store->HasDataChange(series, image);
        // A missing record counts as spacing 0.0, which skips the scaling and its division below;
        // the rows then stay as shown.
        const double first = change != nullptr ? std::fabs(double(change->RowSpacing)) : 0.0;
        if (first > 0.0) {
            // Shown rows are as high as a column step. With a row spacing of 1.0 and a column
            // spacing of 0.5 the ratio is 0.5, so shown row 40 becomes stored row 20.
            const double ratio = std::fabs(double(change->ColumnSpacing)) / first;
            y0 = CheckedTruncate(y0 * ratio);
            y1 = CheckedTruncate(y1 * ratio);
        }
    }
    DensityRequest request;
    // The two corners may come in either order: columns 47 and 12 give Left 12 and Width 35.
    request.Left = std::min(x0, x1);
    request.Top = std::min(y0, y1);
    request.Mode = 1;
    // At least two pixels each way, so that a region not yet dragged open, with both corners on
    // one pixel, still requests a 2 x 2 box.
    request.Width = std::max(CheckedTruncate(std::fabs(double(x0) - double(x1))), 2);
    request.Height = std::max(CheckedTruncate(std::fabs(double(y0) - double(y1))), 2);
    return request;
}

} // namespace

// Fills four slots in the order average, deviation, minimum, maximum. The slot index is also the
// row the drawing writes the line in, so changing the order moves the lines and changes which one
// measures the label.
std::array<TQVString, 4> DensityLabelLines(BQVAnnotation* annotation, IAnnotationViewer& viewer,
                                           int32_t series, int32_t image, float minimum, float maximum,
                                           float deviation, float average)
{
    const bool legend = IsMeasurementLegendOn(annotation, viewer.AnnotationViewerObject());
    std::array<TQVString, 4> lines;
    // Null for an annotation of another type as well as for no annotation; both fall through to
    // the formatted numbers, and only a known annotation without measured values shows question
    // marks.
    const auto* values = dynamic_cast<const QVAnnotationFloat*>(annotation);
    if (legend) {
        // The number takes the deviation's slot, the second row, and the other three stay empty.
        // It is empty itself while the annotation is not in the list of the frame the legend
        // numbers.
        lines[1] = GetMeasurementNumber(annotation, viewer.AnnotationViewerObject(), series, image);
    } else if (values != nullptr && !values->HasMeasuredValues()) {
        lines = {DensityAverageSymbol + "?", DensityDeviationSymbol + " ?", DensityMinSymbol + " ?",
                 DensityMaxSymbol + " ?"};
    } else {
        lines = {DensityAverageSymbol + " " + FormatFloat("#0.00", average),
                 DensityDeviationSymbol + " " + FormatFloat("#0.00", deviation),
                 DensityMinSymbol + " " + FormatFloat("#0.00", minimum),
                 DensityMaxSymbol + " " + FormatFloat("#0.00", maximum)};
    }
    // Lines switched off keep their place. In legend mode the number stays,
    // so that the region can be found in the legend.
    const std::array<bool, 4> shown{ShowAverageDensity, ShowDeviationDensity || legend, ShowMinDensity,
                                    ShowMaxDensity};
    for (size_t k = 0; k < lines.size(); ++k)
        if (!shown[k])
            lines[k].clear();
    return lines;
}

// Measures first when live, then draws the ellipse, the label at (x1, y1) and the optional box.
// The image positions serve only the measurement; the ellipse and the label use the screen points.
// The four values passed in feed the label alone, while fresh results leave through
// LastMeasurement.
void DrawDensityAnnotation(BQVAnnotation* annotation, QObject* viewer, HDC dc, int32_t x0, int32_t y0, int32_t x1,
                           int32_t y1, int32_t imageX0, int32_t imageY0, int32_t imageX1, int32_t imageY1,
                           COLORREF stroke, COLORREF, int32_t drawBox, int32_t series, int32_t image, bool live,
                           float minimum, float maximum, float deviation, float average, bool suppressShadow)
{
    auto* window = AsAnnotationViewer(viewer);
    if (window == nullptr || dc == nullptr || !dc->IsValid())
        return;
    const bool fillBox = drawBox != 0 || AnnotationHitTestMode;
    const std::unique_ptr<GdiFont> font = CreateAnnotationLabelFont(annotation, *window, dc);
    // Declared after the font, so it is destroyed before the font it refers to.
    const FontSelection selection(dc, font.get());

    if (live) {
        DensityRequest request =
            densityRequest(window->AnnotationStore(), series, image, imageX0, imageY0, imageX1, imageY1);
        const bool measured = window->MeasureRegionDensity(series, image, -1, request);
        // A failed measurement is published as zeros, so that LastMeasurement does not keep the
        // figures of an earlier region.
        if (!measured) {
            request.Average = 0.0f;
            request.Deviation = 0.0f;
            request.Minimum = 0;
            request.Maximum = 0;
        }
        LastMeasurement[MeasuredDensityMin] = static_cast<float>(request.Minimum);
        LastMeasurement[MeasuredDensityMax] = static_cast<float>(request.Maximum);
        LastMeasurement[MeasuredDensityDeviation] = request.Deviation;
        LastMeasurement[MeasuredDensityAverage] = request.Average;
        // The pixel count tells the two cases apart: 0 means nothing was measured, while a
        // successful measurement reports at least 1 even if its average is zero.
        LastMeasurement[MeasuredDensityPixels] = measured ? static_cast<float>(std::max(request.Counted, 1)) : 0.0f;
    }

    // The label shows the values stored with the annotation; a live draw's
    // reach it through the dispatch.
    const bool legend = IsMeasurementLegendOn(annotation, viewer);
    const std::array<TQVString, 4> lines =
        DensityLabelLines(annotation, *window, series, image, minimum, maximum, deviation, average);

    // The line that measures the label: the number in legend mode, else the
    // lowest line shown in the order maximum, deviation, minimum, average.
    TQVString measured;
    if (legend)
        measured = lines[1];
    else if (ShowMaxDensity)
        measured = lines[3];
    else if (ShowDeviationDensity)
        measured = lines[1];
    else if (ShowMinDensity)
        measured = lines[2];
    else if (ShowAverageDensity)
        measured = lines[0];
    const int32_t tw = window->AnnotationTextWidth(measured, font.get());
    // Also the distance between the rows: with a height of 14 the maximum, in slot 3, is written
    // 42 below y1, whether or not the rows above it are shown.
    const int32_t th = window->AnnotationTextHeight(measured, font.get());

    const float penWidth = AnnotationPenWidth(annotation, false);
    const int32_t boxW = CheckedTruncate(double(x1) - double(x0));
    const int32_t boxH = CheckedTruncate(double(y1) - double(y0));
    // The callback draws one ellipse in the colour and at the offset it is given, so the same code
    // serves the shadow copies and the coloured figure.
    DrawWithShadowCopies(*window, dc, suppressShadow, stroke,
                         [&](GdiPlusGraphics& g, COLORREF c, int32_t dx, int32_t dy) {
                             g.DrawEllipse(GdiPlusPen(c, penWidth), x0 + dx, y0 + dy, boxW, boxH);
                         });

    auto writeLines = [&](int32_t dx, int32_t dy, COLORREF colour) {
        for (size_t k = 0; k < lines.size(); ++k) {
            // Skipped without closing the gap, as the row comes from k and not from a count of
            // written lines.
            if (lines[k].empty())
                continue;
            dc->State.BkMode = ActiveTextBackMode;
            dc->State.BkColor = ActiveColorSet[8];
            dc->State.TextColor = colour;
            dc->State.TextAlign = TA_LEFT;
            TextOut(dc, x1 + dx, y1 + dy + static_cast<int32_t>(k) * th, lines[k]);
        }
    };
    // The black copies have to come before the coloured text, which would otherwise be covered by
    // them.
    const int32_t copies = AnnotationShadowCopies(*window, suppressShadow);
    for (int32_t i = 0; i < copies; ++i) {
        int32_t dx = 0;
        int32_t dy = 0;
        GetShadowOffset(i, dx, dy);
        writeLines(dx, dy, RGB(0, 0, 0));
    }
    // A draw with suppressShadow leaves out this coloured pass too.
    if (!suppressShadow)
        writeLines(0, 0, stroke);

    // Filled last and in the stroke colour, so the box lies over the label text.
    if (fillBox) {
        GdiPlusGraphics g(dc, AntiAliasedAnnotations);
        g.FillRectangle(stroke, x1 - 3, y1 - 3, tw + 3, 2 * th + 3);
    }
}
