// The renderers of the plain shapes: line, ellipse, rectangle, arrow and the
// export region, smoothed when AntiAliasedAnnotations is on, each first in
// its black shadow copies and then in its colour; and the filled circle of
// the MPR centre and the hit test.

#include "AnnotationRenderers.h"

#include "AnnotationViewer.h"
#include "GdiPlus.h"
#include "SettingsGlobals.h"
#include "ShadowOffsets.h"

#include <algorithm>

namespace {

constexpr COLORREF ShadowBlack = RGB(0, 0, 0);

// v + d without leaving the 32-bit range.
int32_t shifted(int32_t v, int32_t d)
{
    // The sum is formed in double, which holds every sum of two 32-bit values exactly: 2147483647
    // + 1 gives 2147483648 here, where an int32_t addition would overflow.
    return CheckedTruncate(static_cast<double>(v) + d);
}

// The midpoint as the renderers take it: p0 + (p1 - p0) / 2, cut toward
// zero.
int32_t halfway(int32_t a, int32_t b)
{
    // The difference is taken in 64 bits because two far-apart 32-bit values can differ by more
    // than int32_t holds. The result depends on the order of the ends: from 7 to 10 it is 7 + 1 =
    // 8, from 10 to 7 it is 10 - 1 = 9.
    return CheckedTruncate(static_cast<double>(a) + static_cast<double>((int64_t(b) - int64_t(a)) / 2));
}

bool showsCentreMark(const BQVAnnotation* annotation)
{
    // The global switch has to be on in every case; the annotation's own flag can only take the
    // mark away, and a null annotation counts as one without that flag.
    return ShowAnnotationCenter && (annotation == nullptr || !annotation->GetNoCentreMark());
}

} // namespace

void DrawLineAnnotation(BQVAnnotation* annotation, QObject* viewer, HDC dc, int32_t x0, int32_t y0, int32_t x1,
                        int32_t y1, COLORREF stroke, COLORREF, bool suppressShadow)
{
    const auto* window = AsAnnotationViewer(viewer);
    if (window == nullptr)
        return;
    const float width = AnnotationPenWidth(annotation, true);
    const bool mark = showsCentreMark(annotation);
    const int32_t cx = halfway(x0, x1);
    const int32_t cy = halfway(y0, y1);
    // The lambda draws one copy in colour c, moved by (dx, dy). It refers to locals of this call,
    // so it must not be kept beyond it.
    DrawWithShadowCopies(*window, dc, suppressShadow, stroke, [&](GdiPlusGraphics& g, COLORREF c, int32_t dx, int32_t dy) {
        const GdiPlusPen pen(c, width);
        g.DrawLine(pen, shifted(x0, dx), shifted(y0, dy), shifted(x1, dx), shifted(y1, dy));
        // The box starts one pixel up and left of the midpoint: for a centre at 50 it runs from 49
        // to 52.
        if (mark)
            g.DrawEllipse(pen, shifted(cx, dx - 1), shifted(cy, dy - 1), 3, 3);
    });
}

void DrawEllipseAnnotation(BQVAnnotation* annotation, QObject* viewer, HDC dc, int32_t x0, int32_t y0, int32_t x1,
                           int32_t y1, COLORREF stroke, COLORREF fill, int32_t, int32_t, bool suppressShadow)
{
    const auto* window = AsAnnotationViewer(viewer);
    if (window == nullptr)
        return;
    const float width = AnnotationPenWidth(annotation, true);
    const bool mark = showsCentreMark(annotation);
    const bool filled = annotation != nullptr && annotation->GetFilled();
    // A box dragged up or to the left is the same box.
    const int32_t left = std::min(x0, x1);
    const int32_t top = std::min(y0, y1);
    // The subtraction is done in double because the extent can exceed 32 bits: from -2000000000 to
    // 2000000000 it is 4000000000.
    const int32_t w = CheckedTruncate(static_cast<double>(std::max(x0, x1)) - left);
    const int32_t h = CheckedTruncate(static_cast<double>(std::max(y0, y1)) - top);
    const int32_t cx = halfway(x0, x1);
    const int32_t cy = halfway(y0, y1);
    DrawWithShadowCopies(*window, dc, suppressShadow, stroke, [&](GdiPlusGraphics& g, COLORREF c, int32_t dx, int32_t dy) {
        // The coloured pass is recognised by its zero shift; the shadow offsets never contain (0,
        // 0).
        const bool shadow = dx != 0 || dy != 0;
        // The fill stays at the unshifted box in every pass, so the coloured pass, drawn last,
        // covers the black fills. Only the outline and the centre mark move with the shadow.
        if (filled)
            g.FillEllipse(shadow ? ShadowBlack : fill, left, top, w, h);
        const GdiPlusPen pen(c, width);
        g.DrawEllipse(pen, shifted(left, dx), shifted(top, dy), w, h);
        if (mark)
            g.DrawEllipse(pen, shifted(cx, dx - 1), shifted(cy, dy - 1), 2, 2);
    });
}

void DrawRectangleAnnotation(BQVAnnotation*, QObject* viewer, HDC dc, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                             COLORREF stroke, COLORREF, bool suppressShadow)
{
    const auto* window = AsAnnotationViewer(viewer);
    if (window == nullptr)
        return;
    // Without an annotation passed in, the pen width cannot depend on the one being drawn, unlike
    // for lines and ellipses.
    const float width = AnnotationPenWidth(nullptr, false);
    const int32_t left = std::min(x0, x1);
    const int32_t top = std::min(y0, y1);
    const int32_t w = CheckedTruncate(static_cast<double>(std::max(x0, x1)) - left);
    const int32_t h = CheckedTruncate(static_cast<double>(std::max(y0, y1)) - top);
    DrawWithShadowCopies(*window, dc, suppressShadow, stroke, [&](GdiPlusGraphics& g, COLORREF c, int32_t dx, int32_t dy) {
        g.DrawRectangle(GdiPlusPen(c, width), shifted(left, dx), shifted(top, dy), w, h);
    });
}

void DrawArrowAnnotation(BQVAnnotation*, QObject* viewer, HDC dc, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                         COLORREF stroke, COLORREF, bool suppressShadow)
{
    const auto* window = AsAnnotationViewer(viewer);
    if (window == nullptr)
        return;
    // A head on the tail's row or column would have no direction to point in
    // along that axis.
    if (x0 == x1)
        x0 = shifted(x0, 1);
    // Both adjustments can apply: a drag of no length at (40, 40) becomes a line from (41, 41) to
    // (40, 40), which has a direction for the head.
    if (y0 == y1)
        y0 = shifted(y0, 1);
    const float width = AnnotationPenWidth(nullptr, false);
    const GdiPlusArrowCap head{2.0f * static_cast<float>(AnnoPfeilBreite), static_cast<float>(AnnoPfeilBreite)};
    DrawWithShadowCopies(*window, dc, suppressShadow, stroke, [&](GdiPlusGraphics& g, COLORREF c, int32_t dx, int32_t dy) {
        GdiPlusPen pen(c, width);
        // The head is the start cap, so (x0, y0) is the tip of the arrow and (x1, y1) its tail.
        // Swapping the ends would turn the arrow round.
        pen.StartCap = head;
        // Only the coloured pass sets this limit; the shadow copies keep the pen's default.
        if (dx == 0 && dy == 0)
            pen.MiterLimit = 5.0f;
        g.DrawLine(pen, shifted(x0, dx), shifted(y0, dy), shifted(x1, dx), shifted(y1, dy));
    });
}

void DrawExportRegion(BQVAnnotation* annotation, QObject* viewer, HDC dc, int32_t x0, int32_t y0, int32_t x1,
                      int32_t y1, COLORREF stroke, COLORREF fill, bool)
{
    if (AsAnnotationViewer(viewer) == nullptr)
        return;
    // The region to export keeps its shadows on every image of the series.
    DrawRectangleAnnotation(annotation, viewer, dc, x0, y0, x1, y1, stroke, fill, false);
    DrawAnnotationTextBox(annotation, viewer, dc, shifted(x0, 4), shifted(y0, 3), x1, y1, stroke, fill, "Export",
                          false, false);
}

void DrawFilledCircle(BQVAnnotation*, HDC dc, int32_t x, int32_t y, int32_t diameter, COLORREF colour, bool)
{
    if (dc == nullptr || !dc->IsValid())
        return;
    // The pen and brush belong to the device context, which the caller goes on using, so both are
    // put back after the circle is drawn.
    const QPen previousPen = dc->State.Pen;
    const QBrush previousBrush = dc->State.Brush;
    SelectSolidPen(dc, ActivePenWidth, colour);
    SelectSolidBrush(dc, colour);
    // Integer halving makes an odd diameter one smaller: 7 gives r = 3 and a box from x - 3 to x +
    // 3.
    const int32_t r = diameter / 2;
    Ellipse(dc, shifted(x, -r), shifted(y, -r), shifted(x, r), shifted(y, r));
    dc->State.Pen = previousPen;
    dc->State.Brush = previousBrush;
}
