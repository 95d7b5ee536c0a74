// The two renderers of the MPR control: the cut line through the tile at the
// control's angle and the centre lines. Plain aliased pens over the whole
// tile, with a wider black line below as their shadow.

#include "AnnotationRenderers.h"

#include "AnnotationViewer.h"
#include "SettingsGlobals.h"
#include "ShadowOffsets.h"

#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

constexpr double CutLineRadiansPerDegree = 0.017453292519943295;

struct Segment {
    int32_t x1, y1, x2, y2;
};

// The pen width of the MPR lines: MPRPenSize, or 4 while the hit test draws
// with that width.
int32_t mprPenWidth()
{
    return ActivePenWidth == 4 ? 4 : MPRPenSize;
}

void drawSegments(HDC dc, const std::vector<Segment>& segments, int32_t width, COLORREF colour, int32_t dx = 0,
                  int32_t dy = 0)
{
    SelectSolidPen(dc, width, colour);
    for (const Segment& s : segments) {
        MoveToEx(dc, CheckedTruncate(double(s.x1) + dx), CheckedTruncate(double(s.y1) + dy), nullptr);
        LineTo(dc, CheckedTruncate(double(s.x2) + dx), CheckedTruncate(double(s.y2) + dy));
    }
}

// The tile's size: the surface's clip box.
bool tileSize(HDC dc, int32_t& w, int32_t& h)
{
    RECT box;
    if (dc == nullptr || !dc->IsValid() || GetClipBox(dc, &box) == ERROR_REGION)
        return false;
    w = box.right - box.left;
    h = box.bottom - box.top;
    return true;
}

// The cut line from the tile's top edge to its bottom edge.
Segment cutLine(int32_t cx, int32_t cy, float angle, int32_t w, int32_t h)
{
    if (!std::isfinite(angle))
        throw std::domain_error("MPR cut line: the angle is not finite");
    if (angle == 0.0f)
        return {cx, 0, cx, h};
    // A line at right angles to the vertical (90, 270, ...) meets neither
    // edge: it runs across the tile.
    if (std::fmod(std::fabs(static_cast<double>(angle)), 180.0) == 90.0)
        return {0, cy, w, cy};
    const auto r = static_cast<float>(angle * CutLineRadiansPerDegree);
    const auto rOpposite = static_cast<float>((angle + 180.0) * CutLineRadiansPerDegree);
    const int32_t t1 = CheckedTruncate(cy / std::cos(static_cast<double>(r)));
    const int32_t u1 = CheckedTruncate(std::sin(static_cast<double>(r)) * t1);
    const int32_t t2 = CheckedTruncate((static_cast<double>(h) - cy) / std::cos(static_cast<double>(rOpposite)));
    const int32_t u2 = CheckedTruncate(std::sin(static_cast<double>(r)) * t2);
    return {CheckedTruncate(double(cx) + u1), 0, CheckedTruncate(double(cx) + u2), h};
}

} // namespace

void DrawMPRCutLine(BQVAnnotation* annotation, QObject* viewer, HDC dc, int32_t cx, int32_t cy, float angle,
                    COLORREF colour, COLORREF, bool)
{
    if (AsAnnotationViewer(viewer) == nullptr)
        return;
    int32_t w = 0;
    int32_t h = 0;
    if (!tileSize(dc, w, h))
        return;
    const std::vector<Segment> line{cutLine(cx, cy, angle, w, h)};
    const int32_t m = mprPenWidth();
    const QPen previousPen = dc->State.Pen;
    if (MPRCross) {
        drawSegments(dc, {{cx, cy - 15, cx, cy + 15}, {cx - 15, cy, cx + 15, cy}}, 2, ActiveColorSet[10]);
    }
    if (MPRShadow) {
        drawSegments(dc, line, m + 2, RGB(0, 0, 0));
        if (MPRCenter)
            DrawFilledCircle(annotation, dc, cx, cy, 10, RGB(0, 0, 0), false);
    }
    drawSegments(dc, line, m, colour);
    if (MPRCenter)
        DrawFilledCircle(annotation, dc, cx, cy, 8, colour, false);
    dc->State.Pen = previousPen;
}

void DrawMPRCenterLines(BQVAnnotation*, QObject* viewer, HDC dc, int32_t cx, int32_t cy, float, COLORREF colour,
                        COLORREF, bool suppressShadow)
{
    const auto* window = AsAnnotationViewer(viewer);
    if (window == nullptr)
        return;
    int32_t w = 0;
    int32_t h = 0;
    if (!tileSize(dc, w, h))
        return;
    const int32_t k = h / 10;
    const std::vector<Segment> lines =
        MPRSplitLines ? std::vector<Segment>{{cx, 0, cx, k}, {cx, h - k, cx, h}, {0, cy, k, cy}, {w - k, cy, w, cy}}
                      : std::vector<Segment>{{cx, 0, cx, h}, {0, cy, w, cy}};
    const int32_t m = mprPenWidth();
    const QPen previousPen = dc->State.Pen;
    if (MPRShadow) {
        const int32_t copies = AnnotationShadowCopies(*window, suppressShadow);
        for (int32_t i = 0; i < copies; ++i) {
            int32_t dx = 0;
            int32_t dy = 0;
            // Whole lines lie on their own shadow; only the ticks are moved.
            if (MPRSplitLines)
                GetShadowOffset(i, dx, dy);
            drawSegments(dc, lines, m + 2, RGB(0, 0, 0), dx, dy);
        }
    }
    drawSegments(dc, lines, m, colour);
    dc->State.Pen = previousPen;
}
