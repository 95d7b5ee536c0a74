#pragma once
// The drawing calls of the window layer over a drawing surface (HDC): the
// integer scaling, fonts, the clip box, pattern fills, pens and brushes for
// shapes, and logical palettes. Coordinates are pixels of the surface;
// rectangles exclude their right and bottom edge.

#include "DeviceContext.h"
#include "GdiTypes.h"

#include <QFont>

#include <cstdint>
#include <memory>
#include <string>

// a * b / c rounded to the nearest integer, halves away from zero; -1 when c
// is 0 or the result does not fit 32 bits.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);

// ---- fonts ------------------------------------------------------------------

enum : uint32_t {
    FW_DONTCARE = 0,
    ANSI_CHARSET = 0,
    DEFAULT_CHARSET = 1,
    OUT_DEFAULT_PRECIS = 0,
    CLIP_DEFAULT_PRECIS = 0,
    DEFAULT_QUALITY = 0,
    NONANTIALIASED_QUALITY = 3,
    DEFAULT_PITCH = 0,
    FF_DONTCARE = 0,
};

// A logical font. A negative height is the character height in pixels, a
// positive one the cell height (ascent + descent), 0 a default size.
struct GdiFont {
    QFont Font;
    int32_t Height = 0;
};
using HFONT = GdiFont*;

// Makes a font; the caller owns it. Weight 0 is normal, otherwise 1 to 1000
// as on the window layer; quality 3 draws without antialiasing; an empty face
// name is the system's default face, DejaVu Sans.
std::unique_ptr<GdiFont> CreateFont(int32_t height, int32_t width, int32_t escapement, int32_t orientation,
                                    int32_t weight, uint32_t italic, uint32_t underline, uint32_t strikeOut,
                                    uint32_t charSet, uint32_t outPrecision, uint32_t clipPrecision,
                                    uint32_t quality, uint32_t pitchAndFamily, const std::string& faceName);

// Selects a font into a surface for the guard's lifetime and gives the
// previous one back at its end.
class FontSelection
{
public:
    FontSelection(HDC dc, HFONT font);
    ~FontSelection();
    FontSelection(const FontSelection&) = delete;
    FontSelection& operator=(const FontSelection&) = delete;

private:
    HDC m_dc;
    QFont m_previous;
};

struct SIZE {
    int32_t cx = 0;
    int32_t cy = 0;
};

// Width (advance) and height (ascent + descent) of a text in the surface's
// selected font. False for an invalid surface.
bool GetTextExtentPoint32(HDC dc, const std::string& text, SIZE* size);

// ---- device facts and fills --------------------------------------------------

enum : int32_t {
    ERROR_REGION = 0,
    NULLREGION = 1,
    SIMPLEREGION = 2,
};

// The whole target of the surface (0, 0, width, height): the size of the
// image, page or window it draws on, never the region a paint event exposes.
int32_t GetClipBox(HDC dc, RECT* rect);

constexpr uint32_t PATCOPY = 0x00F00021u;

// Fills the rectangle (x, y, width, height) with the selected brush.
bool PatBlt(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rop);

// Solid pen and brush of a colour (palette-index colours resolve through the
// selected palette).
void SelectSolidPen(HDC dc, int32_t width, COLORREF color);
void SelectSolidBrush(HDC dc, COLORREF color);

// The ellipse inside the rectangle, outlined with the pen and filled with the
// brush.
bool Ellipse(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
// The sector of the ellipse inside the rectangle between the rays from its
// centre through the start and the end point, drawn in the surface's arc
// direction; outlined with the pen, filled with the brush.
bool Pie(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xStart, int32_t yStart,
         int32_t xEnd, int32_t yEnd);
int32_t SetArcDirection(HDC dc, int32_t direction);

// The rectangle outlined with the pen and filled with the brush.
bool Rectangle(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
// The polygon through the points, closed back to the first: its inside
// filled with the brush (odd-even, aliased), then outlined with the pen
// through the points' pixels, so that a w x h rectangle covers (w + 1) x
// (h + 1) pixels. False for fewer than two points.
bool Polygon(HDC dc, const POINT* points, int32_t count);
// Fills the rectangle with a solid brush of the colour (no outline).
bool FillRect(HDC dc, const RECT& rect, COLORREF brushColour);

// Lines with the selected pen (aliased, round caps and joins) from the
// current position; a one-pixel line leaves its end pixel out. LineTo makes
// the end point the new current position.
bool MoveToEx(HDC dc, int32_t x, int32_t y, POINT* previous);
bool LineTo(HDC dc, int32_t x, int32_t y);

// Copies width x height pixels from (xSource, ySource) of the source's
// image to (x, y) of the target, replacing them. Only SRCCOPY from a surface
// on an image; false otherwise.
bool BitBlt(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height, HDC source, int32_t xSource,
            int32_t ySource, uint32_t rop);

// One pixel of a surface on an image; CLR_INVALID outside it or on another
// surface. SetPixel gives the colour set, or CLR_INVALID when it could not.
constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;
COLORREF GetPixel(HDC dc, int32_t x, int32_t y);
COLORREF SetPixel(HDC dc, int32_t x, int32_t y, COLORREF colour);

// ---- palettes ------------------------------------------------------------------

// One palette entry with its flags.
struct PALETTEENTRY {
    uint8_t peRed = 0;
    uint8_t peGreen = 0;
    uint8_t peBlue = 0;
    uint8_t peFlags = 0;
};

constexpr uint8_t PC_RESERVED = 0x01;

// A palette of count black entries (version 0x300); the caller owns it. The
// flags of an entry are kept in its rgbReserved byte.
std::unique_ptr<GdiPalette> CreatePalette(uint16_t version, uint16_t count);
// Sets entries start ... start + count - 1; returns how many were set (0
// when the range lies outside the palette).
uint32_t SetPaletteEntries(HPALETTE palette, uint32_t start, uint32_t count, const PALETTEENTRY* entries);
// Selects the palette into the surface (palette-index colours resolve
// through it); returns the one selected before.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, bool forceBackground);
// Nothing to map on a true-colour surface: the number of entries of the
// selected palette, 0 when none is selected (a failure).
uint32_t RealizePalette(HDC dc);
