// Two diagnostic overlays of a tile: the histogram of the painted bitmap as a
// small bar chart at the bottom centre, and the colour bar at the left edge
// that sets the paint's palette beside the bitmap's own palette entries.

#include "TFORM_MAIN.h"

#include "DeviceContext.h"
#include "LeadBitmap.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t HistogramBins = 256;
constexpr int32_t HistogramHeight = 50;
// Bins left out at the low and the high end (the black background and the
// white overlays would dwarf the rest).
constexpr int32_t HistogramLowCut = 20;
constexpr int32_t HistogramHighCut = 40;

constexpr int32_t ColourBarLeft = 20;
constexpr int32_t ColourBarMiddle = 35;
constexpr int32_t ColourBarRight = 50;
constexpr int32_t ColourBarFrameRight = 37;

// A horizontal or vertical stroke from (x1, y1) towards (x2, y2), the end
// point left out, of a pen `width` pixels wide centred on the line.
void overlayStroke(QPainter& painter, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width,
                   const QColor& colour)
{
    const int32_t before = (width - 1) / 2;
    if (y1 == y2) {
        if (x1 == x2)
            return;
        const int32_t from = x2 > x1 ? x1 : x2 + 1;
        const int32_t to = x2 > x1 ? x2 - 1 : x1;
        painter.fillRect(QRect(from, y1 - before, to - from + 1, width), colour);
    } else if (x1 == x2) {
        const int32_t from = y2 > y1 ? y1 : y2 + 1;
        const int32_t to = y2 > y1 ? y2 - 1 : y1;
        painter.fillRect(QRect(x1 - before, from, width, to - from + 1), colour);
    } else {
        QPen pen(colour);
        pen.setWidth(width);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.drawLine(QPoint(x1, y1), QPoint(x2, y2));
    }
}

// The frame of the colour bar: a closed run of strokes through the points.
void overlayPolyline(QPainter& painter, const QPoint* points, int32_t count, int32_t width, const QColor& colour)
{
    for (int32_t i = 1; i < count; ++i)
        overlayStroke(painter, points[i - 1].x(), points[i - 1].y(), points[i].x(), points[i].y(), width, colour);
}

} // namespace

void TFORM_MAIN::PaintHistogram(TilePaint& paint)
{
    if (!paint.ShowHistogram || paint.Dc == nullptr || !paint.Dc->IsValid())
        return;
    // A failed count leaves every bin at 0: the chart is an empty box.
    uint32_t counts[HistogramBins] = {};
    if (paint.Bitmap != nullptr)
        L_GetBitmapHistogram(paint.Bitmap, counts, HistogramBins, 0);

    const int32_t x0 = (paint.W - HistogramBins) / 2;
    const int32_t y0 = paint.H - HistogramHeight;
    const int32_t lastBin = HistogramBins - 2 * HistogramLowCut;   // bins 20 to 215
    uint32_t max = 2;
    for (int32_t i = HistogramLowCut; i < lastBin; ++i)
        max = std::max(max, counts[i]);
    const float scale = static_cast<float>(HistogramHeight) / static_cast<float>(max);

    QPainter& painter = paint.Dc->Painter();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen grey(QColor(128, 128, 128));
    grey.setWidth(2);
    painter.setPen(grey);
    painter.setBrush(QColor(255, 255, 255));
    const int32_t left = x0 + HistogramLowCut - 2;
    const int32_t top = y0 - HistogramHeight - 2;
    const int32_t right = x0 + HistogramBins - HistogramHighCut + 2;
    const int32_t bottom = y0 + 4;
    painter.drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
    for (int32_t i = HistogramLowCut; i < lastBin; ++i) {
        const int32_t end = static_cast<int32_t>(static_cast<float>(y0) - static_cast<float>(counts[i]) * scale);
        overlayStroke(painter, x0 + i, y0, x0 + i, end, 3, QColor(0, 0, 0));
    }
    painter.restore();
}

void TFORM_MAIN::PaintColourBar(TilePaint& paint)
{
    if (paint.Dc == nullptr || !paint.Dc->IsValid())
        return;
    const ColourBarGeometry g = ColourBarGeometryFor(paint.H);
    const int32_t barEnd = static_cast<int32_t>(256.0f / g.Step);

    QPainter& painter = paint.Dc->Painter();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QPoint outer[] = {{ColourBarFrameRight, g.Y0 - 2}, {ColourBarLeft, g.Y0 - 1},
                            {ColourBarLeft, g.Y0 + barEnd}, {ColourBarFrameRight, g.Y0 + barEnd},
                            {ColourBarFrameRight, g.Y0 - 2}};
    overlayPolyline(painter, outer, 5, 2, QColor(0, 0, 0));
    const QPoint inner[] = {{ColourBarFrameRight, g.Y0 - 1}, {ColourBarLeft, g.Y0 - 1},
                            {ColourBarLeft, g.Y0 + barEnd + 1}, {ColourBarFrameRight, g.Y0 + barEnd + 1},
                            {ColourBarFrameRight, g.Y0 - 1}};
    overlayPolyline(painter, inner, 5, 1, QColor(255, 255, 255));

    RGBQUAD entries[256] = {};
    if (paint.Bitmap != nullptr)
        L_GetBitmapColors(paint.Bitmap, 0, 256, entries);
    const int32_t advance = std::max(1, static_cast<int32_t>(g.Step));
    for (int32_t i = 0; i < 256; i += advance) {
        const int32_t y = g.Y0 + static_cast<int32_t>(static_cast<float>(i) / g.Step);
        const QColor fromPalette = paint.Dc->ResolveColor(0x01000000u + static_cast<uint32_t>(i));
        overlayStroke(painter, ColourBarMiddle, y, ColourBarLeft, y, 1, fromPalette);
        const RGBQUAD& e = entries[i];
        overlayStroke(painter, ColourBarRight, y, ColourBarMiddle, y, 1, QColor(e.rgbRed, e.rgbGreen, e.rgbBlue));
    }
    painter.restore();
}

TFORM_MAIN::ColourBarGeometry TFORM_MAIN::ColourBarGeometryFor(int32_t tileHeight)
{
    ColourBarGeometry g;
    const int32_t half = tileHeight / 2;
    g.Y0 = static_cast<int32_t>(half + 0.1 * half);
    g.Length = static_cast<int32_t>(half - 0.1 * half - 60);
    if (g.Length <= 0)
        g.Length = 1;
    g.Step = 256.0f / static_cast<float>(g.Length);
    if (g.Length > 256) {
        g.Step = 1.0f;
        g.Length = 256;
    }
    return g;
}
