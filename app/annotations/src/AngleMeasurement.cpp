// The angle measurement: two legs drawn one after the other, the angle
// between their directions where they cross, at the intersection of their
// extensions where they do not meet, or at the end of the first leg where the
// second starts next to it; an arc marks it.

#include "AnnotationRenderers.h"

#include "AnnotationViewer.h"
#include "GdiPlus.h"
#include "GdiText.h"
#include "MeasurementResults.h"
#include "OutputDebugString.h"
#include "SettingsGlobals.h"

#include <cmath>
#include <optional>

namespace {

constexpr double DegreesPerRadian = 180.0 / 3.14159265358979323846;

// The angle in degrees between two directions; 0 when either has no length
// or they are parallel (the same or the opposite way).
double angleBetweenDirections(double ax, double ay, double bx, double by)
{
    // Each length is a divisor below, so a direction without length has to leave before the
    // quotient is formed.
    const double la = std::hypot(ax, ay);
    const double lb = std::hypot(bx, by);
    if (la == 0.0 || lb == 0.0)
        return 0.0;
    // The cosine is the dot product over both lengths: (1, 0) and (0, 1) give 0, hence 90 degrees.
    const double k = (ax * bx + ay * by) / (la * lb);
    // Rounding can push the cosine of parallel directions to 1 or past it, where acos would return
    // 0 or NaN, or leave it just inside the range; the cross product catches the latter. The
    // negated comparison is also true for NaN.
    if (!(k > -1.0 && k < 1.0) || ax * by - ay * bx == 0.0)
        return 0.0;
    return std::acos(k) * DegreesPerRadian;
}

double distanceBetween(POINT a, POINT b)
{
    return std::hypot(double(a.x) - b.x, double(a.y) - b.y);
}

// Slope and intercept of a leg with y growing upwards; the leg's start moves
// by a pixel on an axis both ends share, which keeps the slope finite.
struct LegLine {
    double m = 0.0;
    double b = 0.0;
};

LegLine legLine(POINT start, POINT end)
{
    // A vertical leg from (5, 0) to (5, 10) is taken from (6, 0): the slope becomes 10 and the
    // intercept -60, where the unmoved points would divide by zero.
    if (start.x == end.x)
        start.x = CheckedTruncate(double(start.x) + 1);
    if (start.y == end.y)
        start.y = CheckedTruncate(double(start.y) + 1);
    LegLine line;
    line.m = -(double(end.y) - start.y) / (double(end.x) - start.x);
    // The screen's y grows downwards, so it is negated here and in the slope; ArcStartsAtFirstRay
    // compares intercepts computed this way.
    line.b = -double(start.y) - double(start.x) * line.m;
    return line;
}

} // namespace

// r and d are offsets from p and q, not end points, so callers pass differences. The crossing is p
// + t * r = q + u * d. With p (0, 0), r (10, 0), q (5, -5) and d (0, 10), den is -100 and both t
// and u are 0.5, so the segments cross.
bool SegmentsIntersect(POINT p, POINT r, POINT q, POINT d)
{
    const double den = double(r.y) * d.x - double(r.x) * d.y;
    // The coordinates are whole numbers, so this rejects exactly a den of 0: parallel segments, or
    // one without length.
    if (std::fabs(den) < 0.0001)
        return false;
    const double qpx = double(q.x) - p.x;
    const double qpy = double(q.y) - p.y;
    const double t = (qpy * d.x - qpx * d.y) / den;
    const double u = (qpy * r.x - qpx * r.y) / den;
    // Both ends are included, so segments that merely touch count as crossing.
    return t >= 0.0 && t <= 1.0 && u >= 0.0 && u <= 1.0;
}

POINT FarthestPoint(POINT reference, POINT a, POINT b)
{
    return distanceBetween(reference, a) > distanceBetween(reference, b) ? a : b;
}

float LineAngleDegrees(POINT s, POINT a)
{
    double dx = double(s.x) - a.x;
    double dy = double(s.y) - a.y;
    // A coordinate both points share counts as a difference of one pixel, so the quotient below
    // can never be 0 / 0.
    if (dx == 0.0)
        dx = 1.0;
    if (dy == 0.0)
        dy = 1.0;
    double g = std::atan(-(dx / dy)) * DegreesPerRadian;
    if (!std::isfinite(g)) {
        OutputDebugStringA("Div null");
        g = 0.0;
    }
    // The arc tangent covers just half a turn, so the side of s on which a lies picks the half.
    // From s (0, 0), a at (10, 10) gives -45 + 90 = 45, and a at (10, -10) gives 45 + 270 = 315.
    return static_cast<float>(a.y > s.y ? g + 90.0 : g + 270.0);
}

bool ArcStartsAtFirstRay(POINT s, POINT a, POINT b, float interceptA, float interceptB)
{
    // True when b lies in the next quadrant clockwise from a, points on the axes included. For s
    // (0, 0), a (10, 10) and b (-10, 10), an arc starting at a's 45 degrees and sweeping 90 ends
    // on b at 135.
    if ((a.x >= s.x && a.y >= s.y && b.x <= s.x && b.y >= s.y) ||
        (a.x <= s.x && a.y >= s.y && b.x <= s.x && b.y <= s.y) ||
        (a.x <= s.x && a.y <= s.y && b.x >= s.x && b.y <= s.y) ||
        (a.x >= s.x && a.y <= s.y && b.x >= s.x && b.y >= s.y))
        return true;
    // The quadrant of a point strictly off both axes through s: 0 right
    // below, 1 left below, 2 left above, 3 right above.
    auto quadrant = [&](POINT p) -> int {
        if (p.x > s.x && p.y > s.y)
            return 0;
        if (p.x < s.x && p.y > s.y)
            return 1;
        if (p.x < s.x && p.y < s.y)
            return 2;
        if (p.x > s.x && p.y < s.y)
            return 3;
        return -1;
    };
    const int qa = quadrant(a);
    const int qb = quadrant(b);
    // A point on an axis has no quadrant, so whatever the test above did not accept starts at the
    // second ray.
    if (qa < 0 || qb < 0)
        return false;
    // Two rays in one quadrant cannot be ordered by position, so the legs' intercepts decide; for
    // opposite quadrants the comparison is the other way round.
    if (qa == qb)
        return interceptA < interceptB;
    if ((qa + 2) % 4 == qb)
        return interceptA > interceptB;
    // What remains is a in the next quadrant clockwise from b, so the arc starts at b.
    return false;
}

// First works out the geometry once on the undisplaced points, then draws it for each shadow copy
// and in colour, and last writes the label. The passes share these results and differ just in
// colour and displacement.
void DrawAngleAnnotation(BQVAnnotation* annotation, QObject* viewer, HDC dc, int32_t x0, int32_t y0, int32_t x1,
                         int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, COLORREF stroke, COLORREF,
                         int32_t drawBox, bool live, float stored, bool suppressShadow)
{
    auto* window = AsAnnotationViewer(viewer);
    if (window == nullptr || dc == nullptr || !dc->IsValid())
        return;
    const bool fillBox = drawBox != 0 || AnnotationHitTestMode;
    // Declared before the selection that uses it, so it is destroyed after it.
    const std::unique_ptr<GdiFont> font = CreateAnnotationLabelFont(annotation, *window, dc);
    const FontSelection selection(dc, font.get());
    const int32_t w = AnnoPfeilBreite;
    const int32_t radius = 3 * w;

    const POINT p0{x0, y0};
    const POINT p1{x1, y1};
    POINT p2{x2, y2};
    const POINT p3{x3, y3};
    // One coordinate of -1 is enough to treat the second leg as not yet placed; then only the
    // first leg is drawn.
    const bool complete = x2 != -1 && y2 != -1 && x3 != -1 && y3 != -1;
    const LegLine leg1 = legLine(p0, p1);
    LegLine leg2;

    // Measured on the points as placed.
    double angle = 0.0;
    bool parallel = true;
    bool crossing = false;
    bool snapped = false;
    POINT s{0, 0};
    POINT far1{0, 0};
    POINT far2{0, 0};
    POINT stub1{0, 0};
    POINT stub2{0, 0};
    bool leg1ThroughS = false;
    bool leg2ThroughS = false;
    if (complete) {
        leg2 = legLine(p2, p3);
        const double d1x = double(p1.x) - p0.x, d1y = double(p1.y) - p0.y;
        const double d2x = double(p3.x) - p2.x, d2y = double(p3.y) - p2.y;
        const double cross = d1x * d2y - d1y * d2x;
        parallel = cross == 0.0;
        double sx = 0.0, sy = 0.0;
        if (!parallel) {
            // Where the extended legs meet.
            const double along = ((double(p2.x) - p0.x) * d2y - (double(p2.y) - p0.y) * d2x) / cross;
            // `along` is the position on the first leg in units of its length, and may lie outside
            // 0 to 1. For legs (0, 0)-(10, 0) and (20, -5)-(20, 5), cross is 100 and along is 2,
            // which puts the intersection at (20, 0).
            sx = p0.x + along * d1x;
            sy = p0.y + along * d1y;
            s = POINT{CheckedTruncate(sx), CheckedTruncate(sy)};
            angle = angleBetweenDirections(d1x, d1y, d2x, d2y);
        }
        if (!live)
            angle = stored;
        crossing = SegmentsIntersect(p0, POINT{p1.x - p0.x, p1.y - p0.y}, p2, POINT{p3.x - p2.x, p3.y - p2.y});
        if (!crossing && !parallel) {
            // Towards the far ends of the legs, with construction lines of 30
            // pixels from the intersection.
            far1 = FarthestPoint(s, p0, p1);
            far2 = FarthestPoint(s, p2, p3);
            // Measuring towards the far ends makes the result independent of the direction in
            // which each leg was drawn. Legs (0, 0)-(10, 0) and (30, 10)-(40, 20) meet at (20, 0);
            // their directions differ by 45 degrees, but the rays to the far ends (0, 0) and (40,
            // 20) enclose 135. The unrounded sx and sy keep the truncation of s out of the angle.
            angle = angleBetweenDirections(far1.x - sx, far1.y - sy, far2.x - sx, far2.y - sy);
            auto towards = [&](POINT e) {
                const double l = distanceBetween(s, e);
                if (l == 0.0)
                    return s;
                // From s (100, 100) towards (200, 100) the length is 100, so the stub ends at
                // (130, 100).
                return POINT{CheckedTruncate(s.x - (double(s.x) - e.x) / l * 30.0),
                             CheckedTruncate(s.y - (double(s.y) - e.y) / l * 30.0)};
            };
            stub1 = towards(far1);
            stub2 = towards(far2);
            // s is cut to whole pixels and may miss the leg by a fraction, so the leg is tested
            // against short diagonals around s. Both diagonals are needed because a leg parallel
            // to one never counts as crossing it. A leg that passes there gets no construction
            // line.
            for (const POINT d : {POINT{1, 1}, POINT{-1, -1}, POINT{1, -1}, POINT{-1, 1}}) {
                leg1ThroughS = leg1ThroughS || SegmentsIntersect(p0, POINT{p1.x - p0.x, p1.y - p0.y}, s, d);
                leg2ThroughS = leg2ThroughS || SegmentsIntersect(p2, POINT{p3.x - p2.x, p3.y - p2.y}, s, d);
            }
        }
        // A second leg starting next to the first's end makes a vertex there.
        if (p1.x - 10 < p2.x && p2.x < p1.x + 10 && p1.y - 10 < p2.y && p2.y < p1.y + 10) {
            // The window is open at both ends: with p1 at (100, 100), a p2 at (109, 91) snaps and
            // one at (110, 100) does not.
            p2 = p1;
            snapped = true;
            angle = angleBetweenDirections(double(p0.x) - p1.x, double(p0.y) - p1.y, double(p3.x) - p1.x,
                                           double(p3.y) - p1.y);
        }
    }
    // While the second leg is unfinished the angle is still 0, and a live draw stores that.
    if (live)
        LastMeasurement[MeasuredAngle] = static_cast<float>(angle);

    // The arc: at the crossing when both ends lie beyond 50 pixels, at the
    // vertex of snapped legs, at the intersection of legs that do not meet.
    std::optional<float> arcStart;
    // Parallel legs have no intersection to centre an arc on, and the radius is a multiple of w,
    // so w must be positive.
    if (complete && !parallel && w > 0) {
        if (snapped) {
            arcStart = ArcStartsAtFirstRay(p1, p0, p3, float(leg1.b), float(leg2.b)) ? LineAngleDegrees(s, p0)
                                                                                       : LineAngleDegrees(s, p3);
        } else if (crossing) {
            // The starts p0 and p2 are not tested, and an end exactly 50 pixels away is not far
            // enough. Without the arc, the legs and the label are still drawn.
            if (distanceBetween(p1, s) > 50.0 && distanceBetween(p3, s) > 50.0)
                arcStart = ArcStartsAtFirstRay(s, p1, p3, float(leg1.b), float(leg2.b)) ? LineAngleDegrees(s, p1)
                                                                                          : LineAngleDegrees(s, p3);
        } else {
            arcStart = ArcStartsAtFirstRay(s, far1, far2, float(leg1.b), float(leg2.b)) ? LineAngleDegrees(s, far1)
                                                                                          : LineAngleDegrees(s, far2);
        }
    }
    const bool constructionLines = complete && !parallel && !crossing && !snapped;
    const bool arrows = crossing && !snapped && w > 0;
    const float penWidth = AnnotationPenWidth(annotation, false);
    const GdiPlusArrowCap head{2.0f * static_cast<float>(w), static_cast<float>(w)};
    DrawWithShadowCopies(*window, dc, suppressShadow, stroke, [&](GdiPlusGraphics& g, COLORREF c, int32_t dx,
                                                                 int32_t dy) {
        const GdiPlusPen plain(c, penWidth);
        GdiPlusPen arrow(c, penWidth);
        if (arrows)
            arrow.EndCap = head;
        // The rectangle is the circle's bounding box around s; the arc runs clockwise from
        // arcStart through the angle, which is why the starting ray has to be chosen above.
        if (arcStart)
            g.DrawArc(plain, s.x - radius + dx, s.y - radius + dy, 2 * radius, 2 * radius, *arcStart,
                      static_cast<float>(angle));
        if (constructionLines) {
            if (!leg1ThroughS)
                g.DrawLine(plain, s.x + dx, s.y + dy, stub1.x + dx, stub1.y + dy);
            if (!leg2ThroughS)
                g.DrawLine(plain, s.x + dx, s.y + dy, stub2.x + dx, stub2.y + dy);
        }
        g.DrawLine(arrow, p0.x + dx, p0.y + dy, p1.x + dx, p1.y + dy);
        if (complete)
            g.DrawLine(arrow, p2.x + dx, p2.y + dy, p3.x + dx, p3.y + dy);
    });

    if (!complete)
        return;
    const TQVString label = AngleLabel(annotation, *window, static_cast<float>(angle));
    const int32_t labelX = CheckedTruncate(double(p0.x) + 8);
    const int32_t labelY = CheckedTruncate(double(p0.y) + 8);
    WriteShadowedLabel(*window, dc, labelX, labelY, label, stroke, TA_LEFT, suppressShadow);
    // Filled after the text and in the same colour, so the label becomes one solid area. The box
    // starts 3 pixels left of the text and ends at its right edge: with labelX 108 it spans 105 to
    // 108 + tw.
    if (fillBox) {
        const int32_t tw = window->AnnotationTextWidth(label, font.get());
        const int32_t th = window->AnnotationTextHeight(label, font.get());
        GdiPlusGraphics g(dc, AntiAliasedAnnotations);
        g.FillRectangle(stroke, labelX - 3, labelY - 3, tw + 3, 2 * th + 3);
    }
}
