/*
 * Turns window-style drawing calls into QPainter work on the surface behind an HDC. Selecting a
 * font, pen, brush, palette, arc direction or position only changes the surface's State; the
 * drawing calls read it when they run, so selection comes first. Pens and brushes resolve their
 * colour when selected, FillRect and SetPixel when they draw. LineTo, Polygon, BitBlt and SetPixel
 * save and restore the painter, while Ellipse, Pie and Rectangle leave their pen and brush set on
 * it.
 */
#include "GdiDrawing.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

// A return of -1 is ambiguous: it is also a normal quotient, so a caller that must tell failure
// apart has to check c and the range itself.
int32_t MulDiv(int32_t a, int32_t b, int32_t c)
{
    if (c == 0)
        return -1;
    // Two 32-bit factors cannot overflow a 64-bit product, so the range check can wait for the
    // final result.
    const int64_t product = int64_t(a) * int64_t(b);
    const bool negative = (product < 0) != (c < 0);
    // Half the divisor is added to magnitudes and the sign put back afterwards, because integer
    // division truncates towards zero. For -7 * 1 / 2 this gives (7 + 1) / 2 = 4, hence -4.
    const int64_t magnitude = (std::llabs(product) + std::llabs(int64_t(c)) / 2) / std::llabs(int64_t(c));
    const int64_t result = negative ? -magnitude : magnitude;
    if (result > std::numeric_limits<int32_t>::max() || result < std::numeric_limits<int32_t>::min())
        return -1;
    return static_cast<int32_t>(result);
}

// ---- fonts ------------------------------------------------------------------

std::unique_ptr<GdiFont> CreateFont(int32_t height, int32_t, int32_t, int32_t, int32_t weight, uint32_t italic,
                                    uint32_t underline, uint32_t strikeOut, uint32_t, uint32_t, uint32_t,
                                    uint32_t quality, uint32_t, const std::string& faceName)
{
    auto font = std::make_unique<GdiFont>();
    font->Height = height;
    QFont& f = font->Font;
    f.setFamily(faceName.empty() ? QStringLiteral("DejaVu Sans") : QString::fromStdString(faceName));
    // Height 0 takes neither branch and leaves the size that QFont starts with.
    if (height < 0) {
        f.setPixelSize(-height);
    } else if (height > 0) {
        // A cell height: scale the character height so that ascent plus
        // descent come to the asked height.
        f.setPixelSize(height);
        const int cell = QFontMetrics(f).height();
        // Asked for a cell of 20 where the font at 20 pixels measures 24, this sets 400 / 24,
        // rounded to 17. The lower bound of 1 matters because QFont rejects a pixel size of 0.
        if (cell > 0)
            f.setPixelSize(std::max(1, int(std::lround(double(height) * height / cell))));
    }
    // Negative weights count as normal too; values above 1000 are cut to 1000, the top of Qt's
    // range.
    f.setWeight(weight <= 0 ? QFont::Normal : QFont::Weight(std::clamp(weight, 1, 1000)));
    f.setItalic(italic != 0);
    f.setUnderline(underline != 0);
    f.setStrikeOut(strikeOut != 0);
    f.setStyleStrategy(quality == NONANTIALIASED_QUALITY ? QFont::NoAntialias : QFont::PreferDefault);
    return font;
}

// The state receives a copy of the QFont, so the GdiFont may be destroyed before the guard. The
// surface may not: the destructor writes to it. Nested guards have to end in reverse order, or an
// older font comes back too late.
FontSelection::FontSelection(HDC dc, HFONT font) : m_dc(dc)
{
    if (m_dc == nullptr)
        return;
    // Saved even when no font is given, so that the destructor also undoes font changes made by
    // others during the guard's lifetime.
    m_previous = m_dc->State.Font;
    if (font != nullptr)
        m_dc->State.Font = font->Font;
}

FontSelection::~FontSelection()
{
    if (m_dc != nullptr)
        m_dc->State.Font = m_previous;
}

bool GetTextExtentPoint32(HDC dc, const std::string& text, SIZE* size)
{
    if (dc == nullptr || size == nullptr)
        return false;
    // Measuring against the device applies its resolution, which changes the size of fonts set in
    // points, for instance on a printer. No active painter is needed. An empty text has width 0
    // but still the full line height.
    const QFontMetrics metrics = dc->Device() != nullptr ? QFontMetrics(dc->State.Font, dc->Device())
                                                         : QFontMetrics(dc->State.Font);
    size->cx = metrics.horizontalAdvance(QString::fromStdString(text));
    size->cy = metrics.height();
    return true;
}

// ---- device facts and fills --------------------------------------------------

int32_t GetClipBox(HDC dc, RECT* rect)
{
    if (dc == nullptr || rect == nullptr)
        return ERROR_REGION;
    const QSize size = dc->Size();
    *rect = RECT{0, 0, size.width(), size.height()};
    // The rectangle is written in both cases; the return value only tells whether it has any area.
    return size.isEmpty() ? NULLREGION : SIMPLEREGION;
}

bool PatBlt(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rop)
{
    if (dc == nullptr || !dc->IsValid() || rop != PATCOPY)
        return false;
    // An empty area is a success with nothing to draw; false is kept for an unusable surface or
    // another raster operation.
    if (width <= 0 || height <= 0)
        return true;
    dc->Painter().fillRect(x, y, width, height, dc->State.Brush);
    return true;
}

void SelectSolidPen(HDC dc, int32_t width, COLORREF color)
{
    if (dc == nullptr)
        return;
    // The colour is resolved now and stored in the pen, so selecting another palette later does
    // not recolour it. SelectSolidBrush works the same way.
    QPen pen(dc->ResolveColor(color));
    // Qt treats width 0 as a cosmetic pen that ignores scaling, so the width is raised to at least
    // 1.
    pen.setWidth(std::max(1, width));
    dc->State.Pen = pen;
}

void SelectSolidBrush(HDC dc, COLORREF color)
{
    if (dc == nullptr)
        return;
    dc->State.Brush = QBrush(dc->ResolveColor(color));
}

namespace {

// For left 10 and right 20 the width is 9, and a one-pixel outline covers columns 10 to 19.
QRectF shapeRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // The outline runs inside the rectangle, whose right and bottom edge are
    // not part of it.
    return QRectF(left, top, right - left - 1, bottom - top - 1);
}

// Needed before each shape because selecting a pen or brush changes only State, not the painter.
// There is no save here, so these settings stay on the painter after the shape.
void preparePainter(HDC dc)
{
    QPainter& p = dc->Painter();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(dc->State.Pen);
    p.setBrush(dc->State.Brush);
}

// The angle in degrees (counter-clockwise from 3 o'clock, y upwards) of the
// ray from the centre through a point.
double rayAngle(const QPointF& centre, int32_t x, int32_t y)
{
    // The y difference is negated because surface y grows downwards: a point straight above the
    // centre gives 90, one straight below -90.
    return std::atan2(-(double(y) - centre.y()), double(x) - centre.x()) * 180.0 / M_PI;
}

} // namespace

bool Ellipse(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (dc == nullptr || !dc->IsValid())
        return false;
    preparePainter(dc);
    dc->Painter().drawEllipse(shapeRect(left, top, right, bottom));
    return true;
}

bool Pie(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xStart, int32_t yStart,
         int32_t xEnd, int32_t yEnd)
{
    if (dc == nullptr || !dc->IsValid())
        return false;
    // The start and end points need not lie on the ellipse; only their direction from the centre
    // counts.
    const QRectF rect = shapeRect(left, top, right, bottom);
    const QPointF centre = rect.center();
    const double start = rayAngle(centre, xStart, yStart);
    const double end = rayAngle(centre, xEnd, yEnd);
    double span;
    if (dc->State.ArcDirection == AD_CLOCKWISE) {
        // Adding 720 keeps the dividend positive, as the two angles differ by at most 360. With
        // start 90 and end 0, clockwise gives 810 mod 360 = 90, and counter-clockwise 630 mod 360
        // = 270.
        span = std::fmod(start - end + 720.0, 360.0);
        // Equal directions mean the whole ellipse, not an empty sector.
        if (span == 0.0)
            span = 360.0;
        // Qt sweeps counter-clockwise for positive spans, so a clockwise one is negative.
        span = -span;
    } else {
        span = std::fmod(end - start + 720.0, 360.0);
        if (span == 0.0)
            span = 360.0;
    }
    QPainterPath path;
    path.moveTo(centre);
    // Because the path stands at the centre, arcTo first adds the line to the arc's start; closing
    // the path adds the other side.
    path.arcTo(rect, start, span);
    path.closeSubpath();
    preparePainter(dc);
    dc->Painter().drawPath(path);
    return true;
}

bool Rectangle(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (dc == nullptr || !dc->IsValid())
        return false;
    preparePainter(dc);
    dc->Painter().drawRect(shapeRect(left, top, right, bottom));
    return true;
}

bool Polygon(HDC dc, const POINT* points, int32_t count)
{
    if (dc == nullptr || !dc->IsValid() || points == nullptr || count < 2)
        return false;
    QPolygonF polygon;
    polygon.reserve(count);
    for (int32_t i = 0; i < count; ++i)
        polygon << QPointF(points[i].x, points[i].y);
    QPainter& p = dc->Painter();
    // The half-pixel shift below must not reach later calls, so the painter's state is put back at
    // the end.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    // On pixel centres: the outline runs through the points' pixels and the
    // fill takes the pixels whose centres lie inside.
    p.translate(0.5, 0.5);
    // Fill and outline are separate passes, the fill first so that the pen lies on top of it.
    p.setPen(Qt::NoPen);
    p.setBrush(dc->State.Brush);
    p.drawPolygon(polygon, Qt::OddEvenFill);
    QPen pen = dc->State.Pen;
    // Square caps and miter joins keep the corners sharp, so a rectangle's corner pixels are
    // covered.
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(polygon, Qt::OddEvenFill);
    p.restore();
    return true;
}

bool FillRect(HDC dc, const RECT& rect, COLORREF brushColour)
{
    if (dc == nullptr || !dc->IsValid())
        return false;
    // An empty or inverted rectangle draws nothing, yet the call still succeeds.
    if (rect.right > rect.left && rect.bottom > rect.top)
        dc->Painter().fillRect(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top),
                               dc->ResolveColor(brushColour));
    return true;
}

bool MoveToEx(HDC dc, int32_t x, int32_t y, POINT* previous)
{
    // Only the state changes, so this works without an active painter.
    if (dc == nullptr)
        return false;
    if (previous != nullptr)
        *previous = dc->State.CurrentPosition;
    dc->State.CurrentPosition = POINT{x, y};
    return true;
}

bool LineTo(HDC dc, int32_t x, int32_t y)
{
    if (dc == nullptr || !dc->IsValid())
        return false;
    QPainter& p = dc->Painter();
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    QPen pen = dc->State.Pen;
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    const QPoint from(dc->State.CurrentPosition.x, dc->State.CurrentPosition.y);
    const QPoint to(x, y);
    // Lines wider than one pixel are drawn to their end point; only thin ones are shortened.
    if (pen.widthF() > 1.0) {
        p.drawLine(from, to);
    } else if (from != to) {
        // A thin line leaves its end pixel out: it stops one step before it
        // on its major axis.
        const int64_t dx = int64_t(to.x()) - from.x();
        const int64_t dy = int64_t(to.y()) - from.y();
        QPointF last;
        // From (0, 0) to (10, 4) the x axis is longer: ex is 9, y is 4 * 9 / 10 = 3.6 rounded to
        // 4, and the line ends at (9, 4). The divisor is not 0, since the points differ and this
        // is the larger difference.
        if (std::llabs(dx) >= std::llabs(dy)) {
            const double ex = double(to.x()) - (dx > 0 ? 1 : -1);
            last = QPointF(ex, std::round(from.y() + double(dy) * (ex - from.x()) / double(dx)));
        } else {
            const double ey = double(to.y()) - (dy > 0 ? 1 : -1);
            last = QPointF(std::round(from.x() + double(dx) * (ey - from.y()) / double(dy)), ey);
        }
        p.drawLine(QPointF(from), last);
    }
    p.restore();
    // Moved even if nothing was drawn, so chained calls continue from here. The next thin line
    // paints the joint pixel that this one left out.
    dc->State.CurrentPosition = POINT{x, y};
    return true;
}

bool BitBlt(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height, HDC source, int32_t xSource,
            int32_t ySource, uint32_t rop)
{
    if (dc == nullptr || !dc->IsValid() || source == nullptr || source->Image() == nullptr || rop != SRCCOPY)
        return false;
    if (width <= 0 || height <= 0)
        return true;
    QPainter& p = dc->Painter();
    p.save();
    // Source mode overwrites the target, alpha included, instead of blending over it.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // A copy of the source part, so that a surface may copy from itself.
    const QImage part = source->Image()->copy(xSource, ySource, width, height);
    // Parts requested beyond the source image arrive as zero pixels from QImage::copy and
    // overwrite the target as well.
    p.drawImage(QPoint(x, y), part);
    p.restore();
    return true;
}

COLORREF GetPixel(HDC dc, int32_t x, int32_t y)
{
    if (dc == nullptr || dc->Image() == nullptr || !dc->Image()->valid(x, y))
        return CLR_INVALID;
    // The alpha value is dropped; only the three colour channels are returned.
    const QColor c = dc->Image()->pixelColor(x, y);
    return RGB(c.red(), c.green(), c.blue());
}

COLORREF SetPixel(HDC dc, int32_t x, int32_t y, COLORREF colour)
{
    if (dc == nullptr || !dc->IsValid() || dc->Image() == nullptr || !dc->Image()->valid(x, y))
        return CLR_INVALID;
    // Through the surface's painter, which owns the image while it is open.
    QPainter& p = dc->Painter();
    p.save();
    // Without the reset, a shift or scale on the painter would set a different pixel from the one
    // GetPixel reads at the same x and y.
    p.resetTransform();
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(QRect(x, y, 1, 1), dc->ResolveColor(colour));
    p.restore();
    // Reading back returns the colour as the image's format stored it, which may differ from the
    // one asked for.
    return GetPixel(dc, x, y);
}

int32_t SetArcDirection(HDC dc, int32_t direction)
{
    // The 0 returned for a refused direction is neither direction value, so it cannot be mistaken
    // for a previous one.
    if (dc == nullptr || (direction != AD_CLOCKWISE && direction != AD_COUNTERCLOCKWISE))
        return 0;
    const int32_t previous = dc->State.ArcDirection;
    dc->State.ArcDirection = direction;
    return previous;
}

// ---- palettes ------------------------------------------------------------------

std::unique_ptr<GdiPalette> CreatePalette(uint16_t, uint16_t count)
{
    auto palette = std::make_unique<GdiPalette>();
    // A count of 0 is accepted; RealizePalette then returns 0 for it, as it does when no palette
    // is selected.
    palette->Entries.resize(count);
    return palette;
}

uint32_t SetPaletteEntries(HPALETTE palette, uint32_t start, uint32_t count, const PALETTEENTRY* entries)
{
    // Checking start first also keeps the unsigned subtraction below from wrapping round.
    if (palette == nullptr || entries == nullptr || start >= palette->Entries.size())
        return 0;
    // The count is cut at the palette's end: with 256 entries, start 250 and count 10, only 6 are
    // set.
    const uint32_t n = std::min<uint32_t>(count, uint32_t(palette->Entries.size()) - start);
    for (uint32_t i = 0; i < n; ++i) {
        RGBQUAD& e = palette->Entries[start + i];
        e.rgbRed = entries[i].peRed;
        e.rgbGreen = entries[i].peGreen;
        e.rgbBlue = entries[i].peBlue;
        e.rgbReserved = entries[i].peFlags;
    }
    return n;
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, bool)
{
    if (dc == nullptr)
        return nullptr;
    const HPALETTE previous = dc->State.Palette;
    // Only the pointer is kept, so the palette has to outlive its selection. Callers put the
    // returned one back before destroying theirs.
    dc->State.Palette = palette;
    return previous;
}

uint32_t RealizePalette(HDC dc)
{
    if (dc == nullptr || dc->State.Palette == nullptr)
        return 0;
    return uint32_t(dc->State.Palette->Entries.size());
}
