/*
 * Draws lines with arrow heads, boxes, ellipses, arcs and closed splines through the painter of a
 * surface. The constructor saves the painter's state and sets smoothing and the half-pixel shift,
 * and the destructor restores it, so everything drawn in between shares that setup. The drawing
 * methods first call usePen for an outline or useFill for an area, each of which replaces both pen
 * and brush, and then pass the geometry to Qt. Spline and arrow shapes are worked out by the local
 * helpers.
 */
#include "GdiPlus.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace {

// The arrow head with its tip at `tip` for a line coming from `from`, and
// the point where the line meets its base. False for a line of no length.
bool arrowHead(const QPointF& from, const QPointF& tip, const GdiPlusArrowCap& cap, float penWidth,
               QPolygonF& head, QPointF& base)
{
    const QPointF d = tip - from;
    const double length = std::hypot(d.x(), d.y());
    // Stops a division by zero below; DrawLine then leaves the base at the line's end.
    if (length <= 0.0)
        return false;
    const QPointF unit = d / length;
    const QPointF normal(-unit.y(), unit.x());
    // Pens thinner than one pixel get the head of a one-pixel pen, so it does not shrink away.
    const double w = std::max(1.0f, penWidth);
    // For a line from (0, 0) to (10, 0), pen width 3, Height 2 and Width 1, the base lies at (4,
    // 0) and the corners at (4, 1.5) and (4, -1.5). On a short line the base can fall behind the
    // line's start; DrawLine checks for that.
    base = tip - unit * (cap.Height * w);
    const QPointF half = normal * (cap.Width * w / 2.0);
    head = QPolygonF({tip, base + half, base - half});
    return true;
}

// The closed cardinal spline through the points: one cubic Bezier segment
// from each point to the next, its control points a third of the tension
// times the chord of the two neighbours away. Tension 0 gives straight
// segments, the closed polygon.
QPainterPath closedCurve(const std::vector<POINT>& points, float tension)
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    const size_t n = points.size();
    if (n == 0)
        return path;
    // Indices wrap round, so the neighbours of the first and last point are found across the
    // closing edge.
    auto at = [&](size_t i) { return QPointF(points[i % n].x, points[i % n].y); };
    path.moveTo(at(0));
    // With fewer than three points there is no curve to shape, so they are joined directly.
    if (n < 3 || tension == 0.0f) {
        for (size_t i = 1; i < n; ++i)
            path.lineTo(at(i));
        path.closeSubpath();
        return path;
    }
    const double t = tension / 3.0;
    for (size_t i = 0; i < n; ++i) {
        // Adding n before subtracting keeps the unsigned index from going below 0 at the first
        // point.
        const QPointF previous = at(i + n - 1);
        const QPointF current = at(i);
        const QPointF next = at(i + 1);
        const QPointF afterNext = at(i + 2);
        // For the square (0, 0), (6, 0), (6, 6), (0, 6) with tension 0.5, t is 1/6 and the first
        // segment's control points are (1, -1) and (5, -1): the edge bulges outwards. Neighbouring
        // segments share the direction at their common point, so the curve has no corner there.
        path.cubicTo(current + t * (next - previous), next - t * (afterNext - current), next);
    }
    path.closeSubpath();
    return path;
}

} // namespace

// The surface must outlive this object, and objects nested on one surface must end in reverse
// order, as save and restore work as a stack. Other calls through the same HDC are shifted by half
// a pixel meanwhile, unless they reset the transform as SetPixel does.
GdiPlusGraphics::GdiPlusGraphics(HDC dc, bool antiAlias) : m_dc(dc)
{
    if (dc == nullptr || !dc->IsValid())
        return;
    m_painter = &dc->Painter();
    m_painter->save();
    m_painter->setRenderHint(QPainter::Antialiasing, antiAlias);
    m_painter->translate(0.5, 0.5);
}

GdiPlusGraphics::~GdiPlusGraphics()
{
    if (m_painter != nullptr)
        m_painter->restore();
}

// Clears the brush, since a colour left by useFill would otherwise fill the next outline.
void GdiPlusGraphics::usePen(const GdiPlusPen& pen)
{
    QPen qpen(m_dc->ResolveColor(pen.Colour));
    qpen.setWidthF(pen.Width);
    qpen.setJoinStyle(Qt::RoundJoin);
    // Flat caps end the shaft exactly at an arrow head's base instead of running into the head.
    qpen.setCapStyle(Qt::FlatCap);
    qpen.setMiterLimit(pen.MiterLimit);
    m_painter->setPen(qpen);
    m_painter->setBrush(Qt::NoBrush);
}

// Without a pen the shape is not widened by an outline.
void GdiPlusGraphics::useFill(COLORREF colour)
{
    m_painter->setPen(Qt::NoPen);
    m_painter->setBrush(m_dc->ResolveColor(colour));
}

void GdiPlusGraphics::DrawLine(const GdiPlusPen& pen, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (m_painter == nullptr)
        return;
    // A line of no length has no direction and, with flat caps, no area.
    if (x1 == x2 && y1 == y2)
        return;
    QPointF start(x1, y1);
    QPointF end(x2, y2);
    QPolygonF startHead;
    QPolygonF endHead;
    QPointF startBase = start;
    QPointF endBase = end;
    // Each head points away from the opposite end, hence the swapped arguments. Without a head the
    // base stays on the line's end point.
    const bool hasStart = pen.StartCap && arrowHead(end, start, *pen.StartCap, pen.Width, startHead, startBase);
    const bool hasEnd = pen.EndCap && arrowHead(start, end, *pen.EndCap, pen.Width, endHead, endBase);
    // The shaft runs between the heads' bases; heads longer than the line
    // leave no shaft.
    const QPointF along = end - start;
    const QPointF shaft = endBase - startBase;
    // The dot product turns negative once the bases have passed each other. On a line of length 10
    // with two heads of length 6 they lie at 6 and 4, giving 10 * -2 = -20, and only the heads are
    // drawn.
    if (along.x() * shaft.x() + along.y() * shaft.y() > 0.0 || (!hasStart && !hasEnd)) {
        usePen(pen);
        m_painter->drawLine(startBase, endBase);
    }
    if (hasStart || hasEnd) {
        useFill(pen.Colour);
        if (hasStart)
            m_painter->drawPolygon(startHead);
        if (hasEnd)
            m_painter->drawPolygon(endHead);
    }
}

void GdiPlusGraphics::DrawEllipse(const GdiPlusPen& pen, int32_t x, int32_t y, int32_t width, int32_t height)
{
    drawBox(&pen, 0, x, y, width, height, true);
}

void GdiPlusGraphics::FillEllipse(COLORREF colour, int32_t x, int32_t y, int32_t width, int32_t height)
{
    drawBox(nullptr, colour, x, y, width, height, true);
}

void GdiPlusGraphics::DrawRectangle(const GdiPlusPen& pen, int32_t x, int32_t y, int32_t width, int32_t height)
{
    drawBox(&pen, 0, x, y, width, height, false);
}

void GdiPlusGraphics::FillRectangle(COLORREF colour, int32_t x, int32_t y, int32_t width, int32_t height)
{
    drawBox(nullptr, colour, x, y, width, height, false);
}

// A null pen selects filling; the outline methods pass 0 as the fill colour, which is then not
// used.
void GdiPlusGraphics::drawBox(const GdiPlusPen* pen, COLORREF fill, int32_t x, int32_t y, int32_t width,
                              int32_t height, bool ellipse)
{
    if (m_painter == nullptr)
        return;
    if (pen != nullptr)
        usePen(*pen);
    else
        useFill(fill);
    // A box at x 10 with width -4 becomes one at x 6 with width 4.
    const QRectF box = QRectF(x, y, width, height).normalized();
    if (ellipse)
        m_painter->drawEllipse(box);
    else
        m_painter->drawRect(box);
}

void GdiPlusGraphics::DrawArc(const GdiPlusPen& pen, int32_t x, int32_t y, int32_t width, int32_t height,
                              float startAngle, float sweepAngle)
{
    // Infinite or NaN angles are refused because they cannot be rounded to an integer.
    if (m_painter == nullptr || sweepAngle == 0.0f || !std::isfinite(startAngle) || !std::isfinite(sweepAngle))
        return;
    usePen(pen);
    // Qt counts counter-clockwise in sixteenths of a degree.
    const auto sixteenths = [](double degrees) { return static_cast<int>(std::lround(degrees * 16.0)); };
    // Both angles are negated because callers count clockwise. Start 0 and sweep 90 become 0 and
    // -1440, the quarter from 3 o'clock down to 6 o'clock.
    m_painter->drawArc(QRectF(x, y, width, height).normalized(), sixteenths(-double(startAngle)),
                       sixteenths(-double(sweepAngle)));
}

void GdiPlusGraphics::DrawClosedCurve(const GdiPlusPen& pen, const std::vector<POINT>& points, float tension)
{
    if (m_painter == nullptr || points.empty())
        return;
    usePen(pen);
    m_painter->drawPath(closedCurve(points, tension));
}

void GdiPlusGraphics::FillClosedCurve(COLORREF colour, const std::vector<POINT>& points, float tension)
{
    // Fewer than three points enclose no area, while DrawClosedCurve still accepts one or two.
    if (m_painter == nullptr || points.size() < 3)
        return;
    useFill(colour);
    m_painter->drawPath(closedCurve(points, tension));
}
