#pragma once
// Smoothed vector drawing on a drawing surface, as the annotation renderers
// and the corner icons draw: integer coordinates on pixel centres (the path
// shifted by half a pixel), float pen widths, round joins and flat caps,
// optional arrow caps, opaque colours. Antialiased only when asked; otherwise
// the surface's plain (aliased) drawing.

#include "DeviceContext.h"
#include "GdiTypes.h"

#include <cstdint>
#include <optional>
#include <vector>

class QPainter;

// A filled arrow head at a line's end: Height along the line and Width
// across it, both in pen widths; its tip lies on the end point and the line
// stops at its base.
struct GdiPlusArrowCap {
    float Height = 2.0f;
    float Width = 1.0f;
};

struct GdiPlusPen {
    GdiPlusPen(COLORREF colour, float width) : Colour(colour), Width(width) {}

    COLORREF Colour = 0;
    float Width = 1.0f;
    std::optional<GdiPlusArrowCap> StartCap;
    std::optional<GdiPlusArrowCap> EndCap;
    float MiterLimit = 10.0f;
};

// One graphics object on a surface. It keeps the surface's painter state for
// its lifetime and gives it back at its end.
class GdiPlusGraphics
{
public:
    GdiPlusGraphics(HDC dc, bool antiAlias);
    ~GdiPlusGraphics();
    GdiPlusGraphics(const GdiPlusGraphics&) = delete;
    GdiPlusGraphics& operator=(const GdiPlusGraphics&) = delete;

    // False for an unusable surface; every drawing call is then a no-op.
    bool IsValid() const { return m_painter != nullptr; }

    // Nothing for a line whose ends coincide.
    void DrawLine(const GdiPlusPen& pen, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    // Outline and fill of the ellipse inscribed in the box (x, y, width,
    // height); a box with a negative width or height is taken normalised.
    void DrawEllipse(const GdiPlusPen& pen, int32_t x, int32_t y, int32_t width, int32_t height);
    void FillEllipse(COLORREF colour, int32_t x, int32_t y, int32_t width, int32_t height);
    // The outline runs along the box's edges, so it covers width + 1 by
    // height + 1 pixels at pen width 1.
    void DrawRectangle(const GdiPlusPen& pen, int32_t x, int32_t y, int32_t width, int32_t height);
    void FillRectangle(COLORREF colour, int32_t x, int32_t y, int32_t width, int32_t height);
    // The arc of the ellipse inscribed in the box (x, y, width, height) from
    // startAngle over sweepAngle, in degrees clockwise from the positive x
    // axis as the screen shows them (y downwards); a negative sweep runs
    // counter-clockwise. Nothing for a sweep of 0.
    void DrawArc(const GdiPlusPen& pen, int32_t x, int32_t y, int32_t width, int32_t height, float startAngle,
                 float sweepAngle);
    // The closed cardinal spline through the points with the tension (0: the
    // closed polygon), outlined or filled (odd-even, as a closed path fills).
    void DrawClosedCurve(const GdiPlusPen& pen, const std::vector<POINT>& points, float tension);
    void FillClosedCurve(COLORREF colour, const std::vector<POINT>& points, float tension);

private:
    void usePen(const GdiPlusPen& pen);
    void useFill(COLORREF colour);
    // An ellipse or a rectangle in the box: outlined with the pen, or
    // without one filled with the colour.
    void drawBox(const GdiPlusPen* pen, COLORREF fill, int32_t x, int32_t y, int32_t width, int32_t height,
                 bool ellipse);

    HDC m_dc = nullptr;
    QPainter* m_painter = nullptr;
};
