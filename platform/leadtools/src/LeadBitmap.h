#pragma once
// Display bitmaps: the picture of one frame as the viewer paints it, with its
// palette and its two paint adjustments, and the operations on it.
//
// Layout
//   - 8 or 24 bits per pixel. 24-bit pixels are stored blue, green, red.
//   - Rows are stored and addressed from the bottom: row 0 is the bottom row
//     of the displayed picture, row Height - 1 its top row. Row numbers of the
//     row functions, the top of a rectangle copy and the source rectangle of
//     the paint all count this way.
//   - BytesPerLine = Width * BitsPerPixel / 8 (rows are not padded); the
//     pixel buffer holds Height * BytesPerLine bytes, row 0 first.
//   - 8-bit bitmaps are grey pictures on the palette: values 0 to 250 are the
//     grey ramp (0 darkest), values 251 to 255 are reserved colours (overlay
//     colours, black, white) that grey-level operations leave alone.
//
// Record
//   A zero-filled (value-initialised) record is an empty bitmap: not
//   allocated, size 0. L_InitBitmap describes a size and depth, L_AllocateBitmap
//   gives it pixels, L_FreeBitmap releases them. The record owns its pixels
//   (copying a record copies them); an open drawing context is never copied.
//
// Paint adjustments
//   Two values in tenths of a percent, each clamped to -1000 .. 1000 when set,
//   applied only when the bitmap is painted (L_PaintDC) and to the paint
//   palette; the pixels themselves never change. 0 means "no change"; a bitmap
//   with both at 0 paints its exact colours. The viewer sets them to minus the
//   window width (contrast) and minus the window centre (intensity); that is
//   how colour images are windowed. For each colour channel value v (0..255):
//       contrast c:   f = (1000 + c) / 1000            when c <= 0
//                     f = 1000 / (1000 - c)            when 0 < c < 1000
//                     v1 = 127.5 + (v - 127.5) * f     (c = 1000: v1 = 0 below
//                                                        127.5, 255 from it on)
//       intensity b:  v2 = v1 + b * 255 / 1000
//       result:       v2 rounded to nearest, clamped to 0..255
//   So contrast -1000 paints everything mid grey, intensity +1000 white,
//   -1000 black. For 8-bit bitmaps the adjustment is applied to palette
//   entries 0 to 250; the reserved entries keep their colours.
//
// Results
//   Operations return LEAD_SUCCESS (1), a count where stated, or one of the
//   negative LEAD_ERROR_ codes below; a failed operation leaves the target as
//   it was unless stated otherwise. Bad input never crashes. Where an
//   operation takes a structure size, pass sizeof(BITMAPHANDLE); any other
//   value is refused and logged.

#include "GdiTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

class BitmapDrawingContext;

enum : int32_t {
    LEAD_SUCCESS = 1,
    LEAD_ERROR_NO_MEMORY = -1,        // the pixel buffer cannot be had
    LEAD_ERROR_NO_BITMAP = -2,        // null record, or a bitmap without pixels
    LEAD_ERROR_INV_PARAMETER = -3,    // an argument out of its range
    LEAD_ERROR_INV_BITS_PER_PIXEL = -4, // depth other than 8 or 24, or depths that must match differ
    LEAD_ERROR_INV_STRUCT_SIZE = -5,  // structure size other than sizeof(BITMAPHANDLE)
    LEAD_ERROR_INV_RECT = -6,         // empty rectangle, or one wholly outside
    LEAD_ERROR_BITMAP_IN_USE = -7,    // a drawing context into the pixels is open
    LEAD_ERROR_INV_RECORD = -8,       // size fields that do not match the pixel buffer
    LEAD_ERROR_INV_DC = -9,           // null drawing surface, or not this bitmap's context
};

// Flags bit 0: the bitmap has pixel memory.
constexpr uint32_t BITMAP_ALLOCATED = 0x1u;

// The highest grey value of an 8-bit display bitmap; 251..255 are reserved.
constexpr int32_t LEAD_GREY_MAX = 250;

typedef struct _BITMAPHANDLE {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BitsPerPixel = 0;
    int32_t BytesPerLine = 0;
    uint32_t Flags = 0;               // BITMAP_ALLOCATED
    // The paint adjustments (see above); a re-render of the pixels clears both
    // so that the new pixels paint as they are until adjustments are set again.
    int32_t PaintContrast = 0;        // tenths of a percent
    int32_t PaintIntensity = 0;       // tenths of a percent
    RGBQUAD Palette[256] = {};        // used by 8-bit bitmaps; kept by 24-bit ones
    std::vector<uint8_t> Data;        // Height * BytesPerLine bytes, bottom row first
    std::unique_ptr<BitmapDrawingContext> DrawingContext; // open context, if any

    bool IsAllocated() const { return (Flags & BITMAP_ALLOCATED) != 0; }

    _BITMAPHANDLE();
    ~_BITMAPHANDLE();
    _BITMAPHANDLE(const _BITMAPHANDLE& other);
    _BITMAPHANDLE& operator=(const _BITMAPHANDLE& other);
    _BITMAPHANDLE(_BITMAPHANDLE&& other) noexcept;
    _BITMAPHANDLE& operator=(_BITMAPHANDLE&& other) noexcept;
} BITMAPHANDLE, *pBITMAPHANDLE;

// The grey palette an 8-bit bitmap gets when it is described: entries 0..250
// a linear ramp from black to white (round(i * 255 / 250)), 251..253 white,
// 254 black, 255 white.
void L_DefaultGreyPalette(RGBQUAD (&palette)[256]);

// ---- Kernel -----------------------------------------------------------------

// Describes an empty bitmap of the size and depth (8 or 24); releases pixels
// the record held, resets paint adjustments, sets the default grey palette.
int32_t L_InitBitmap(pBITMAPHANDLE bitmap, uint32_t structSize, int32_t width, int32_t height,
                     int32_t bitsPerPixel);
// Gives the described bitmap zero-filled pixel memory (memory kind 1, the only
// kind) and sets BITMAP_ALLOCATED. An allocated bitmap is allocated anew.
int32_t L_AllocateBitmap(pBITMAPHANDLE bitmap, int32_t memoryKind);
// Releases the pixel memory (and discards an open drawing context); the size
// fields stay. Harmless on null or on a bitmap without pixels.
void L_FreeBitmap(pBITMAPHANDLE bitmap);

// Whole copy: target becomes an allocated copy of source (pixels, palette,
// paint adjustments). Target and source may not be the same record.
int32_t L_CopyBitmap(pBITMAPHANDLE target, const BITMAPHANDLE* source, uint32_t structSize);
// Copies the rectangle (left, top, width, height) of source, top counted as a
// row from the bottom: target row r := source row top + r. The target becomes
// an allocated width x height bitmap of the source's depth, palette and paint
// adjustments; parts of the rectangle outside the source are 0 (black).
// A rectangle wholly outside the source is LEAD_ERROR_INV_RECT.
int32_t L_CopyBitmapRect(pBITMAPHANDLE target, const BITMAPHANDLE* source, uint32_t structSize,
                         int32_t left, int32_t top, int32_t width, int32_t height);
// Prepares a target for resampling: takes over the source's palette and paint
// adjustments. Gives LEAD_SUCCESS.
int32_t L_CopyBitmapProperties(pBITMAPHANDLE target, const BITMAPHANDLE* source);
// Resamples source into the allocated target at the target's size (nearest
// pixel). Both must have the same depth. flags: 0 (the only value).
int32_t L_ResizeBitmap(const BITMAPHANDLE* source, pBITMAPHANDLE target, uint32_t flags);
// A grey 8-bit bitmap in the form that resamples and paints exactly as its
// 24-bit conversion does, at a third of the work: when every palette entry
// is grey and both paint adjustments are 0, each pixel becomes its grey
// level and the palette the identity grey ramp (entry i = i, i, i), and the
// answer is true. Any other bitmap stays as it is (false).
bool L_ToGreyLevels(pBITMAPHANDLE bitmap);
// Whether entry i of the palette is (i, i, i) for every i.
bool L_IsIdentityGreyPalette(const RGBQUAD (&palette)[256]);

// Converts to 8 or 24 bits per pixel; target may be source (in place).
// 8 -> 24 expands through the palette; 24 -> 8 gives grey values 0..250 of the
// luminance with the default grey palette. Same depth copies. flags: any
// (the viewer passes 4); they do not change the result.
int32_t L_ColorResBitmap(pBITMAPHANDLE target, const BITMAPHANDLE* source, uint32_t structSize,
                         int32_t bitsPerPixel, uint32_t flags);

// Palette entries first .. first + count - 1 (within 0..255).
int32_t L_PutBitmapColors(pBITMAPHANDLE bitmap, int32_t first, int32_t count, const RGBQUAD* colors);
int32_t L_GetBitmapColors(const BITMAPHANDLE* bitmap, int32_t first, int32_t count, RGBQUAD* colors);

// One row (counted from the bottom), at most byteCount bytes from its start;
// give the number of bytes copied.
int32_t L_GetBitmapRow(const BITMAPHANDLE* bitmap, uint8_t* buffer, int32_t row, int32_t byteCount);
int32_t L_PutBitmapRow(pBITMAPHANDLE bitmap, const uint8_t* buffer, int32_t row, int32_t byteCount);

// Mirrors left to right (column x becomes column Width - 1 - x).
int32_t L_FlipBitmap(pBITMAPHANDLE bitmap);
// Mirrors top to bottom (row y becomes row Height - 1 - y).
int32_t L_ReverseBitmap(pBITMAPHANDLE bitmap);

// Turns by angle hundredths of a degree, positive clockwise as displayed.
// flags: ROTATE_RESIZE (1) takes the turned size (a quarter turn exchanges
// width and height; other angles take the bounding size), 0 keeps the size.
// Quarter turns are exact; other angles sample the nearest pixel and fill
// uncovered pixels with fill: an RGB colour (8-bit: the nearest palette
// entry) or a palette index in PALETTEINDEX form (24-bit: that palette entry).
constexpr uint32_t ROTATE_RESIZE = 0x1u;
int32_t L_RotateBitmap(pBITMAPHANDLE bitmap, int32_t angle, uint32_t flags, COLORREF fill);

// A drawing surface on the bitmap's pixels (y = 0 is the top of the
// displayed picture). Drawing goes to a 32-bit copy; L_DeleteLeadDC writes it
// back (8-bit: each changed pixel becomes the nearest palette entry) and
// closes the surface. One surface per bitmap at a time; null on failure.
HDC L_CreateLeadDC(pBITMAPHANDLE bitmap);
int32_t L_DeleteLeadDC(pBITMAPHANDLE bitmap, HDC dc);

// ---- Display ----------------------------------------------------------------

// Paints the bitmap scaled into dst on the surface, through its palette and
// paint adjustments, nearest pixel. src (left, top, right, bottom) counts rows
// from the bottom: it covers rows top .. bottom - 1, row bottom - 1 at the top
// of dst; null is the whole bitmap; parts outside the bitmap are cut off
// together with the matching part of dst. dst null is the bitmap's size at
// (0, 0). srcClip (bitmap coordinates as src) and dstClip (surface
// coordinates) limit what is painted when given. rop must be SRCCOPY.
int32_t L_PaintDC(HDC dc, const BITMAPHANDLE* bitmap, const RECT* src, const RECT* srcClip,
                  const RECT* dst, const RECT* dstClip, uint32_t rop);

int32_t L_SetPaintContrast(pBITMAPHANDLE bitmap, int32_t value);
int32_t L_SetPaintIntensity(pBITMAPHANDLE bitmap, int32_t value);
// The values set (0 for null).
int32_t L_GetPaintContrast(const BITMAPHANDLE* bitmap);
int32_t L_GetPaintIntensity(const BITMAPHANDLE* bitmap);

// The palette to select while painting the bitmap: its 256 entries with the
// paint adjustments applied (8-bit: to entries 0..250). Null on failure. The
// surface argument may be null.
std::unique_ptr<GdiPalette> L_CreatePaintPalette(HDC dc, const BITMAPHANDLE* bitmap);

// ---- Colour -----------------------------------------------------------------

// 8-bit: grey value v (0..250) becomes 250 - v, reserved values stay;
// 24-bit: every channel c becomes 255 - c. Twice restores.
int32_t L_InvertBitmap(pBITMAPHANDLE bitmap);
// Counts pixels per value into counts[0..255] (added to what they hold):
// 8-bit the pixel value, 24-bit the luminance round(0.299 R + 0.587 G + 0.114 B).
// countEntries must be 256, channel 0.
int32_t L_GetBitmapHistogram(const BITMAPHANDLE* bitmap, uint32_t* counts, uint32_t countEntries,
                             uint32_t channel);

// ---- Effects ----------------------------------------------------------------

// A square convolution kernel as a block of 32-bit integers: StructSize 20,
// Divisor (not 0), Bias, Dimension n (odd, 1..15), then n * n coefficients
// row by row, starting right after the four header fields (byte 16).
struct SPATIALFLT {
    int32_t StructSize;
    int32_t Divisor;
    int32_t Bias;
    int32_t Dimension;
};
constexpr int32_t SPATIALFLT_STRUCT_SIZE = 20;
// Filters in place: value = sum(coefficient * pixel) / Divisor + Bias (rounded
// toward zero), clamped to 0..255 per channel (8-bit: to 0..250; reserved
// pixels stay). Pixels beyond the edge repeat the edge pixel.
int32_t L_SpatialFilterBitmap(pBITMAPHANDLE bitmap, const SPATIALFLT* kernelBlock);

// Combines the source rectangle (srcX, srcY, width, height) into the target at
// (dstX, dstY); rows count from the bottom; the rectangle is cut to both
// bitmaps. Both must have the same depth. flags: COMBINE_ADD (0x300), the
// only operation: target = target + source, clamped to 0..255 per channel
// (8-bit: to 0..250; reserved target pixels stay).
constexpr uint32_t COMBINE_ADD = 0x300u;
int32_t L_CombineBitmap(pBITMAPHANDLE target, int32_t dstX, int32_t dstY, int32_t width, int32_t height,
                        const BITMAPHANDLE* source, int32_t srcX, int32_t srcY, uint32_t flags);

// ---- Correction ---------------------------------------------------------------

// Resizes in place to width x height. `filterCode` picks the interpolation
// (nearest pixel for 0 and for codes nobody knows; the named ones used here
// are in ResizeFilter, the full list in LeadResize.cpp). The weights are
// normalised so a flat area keeps its value; an unchanged size is a no-op.
//   8-bit bitmaps are filtered in colour through the palette and map back to
//   the nearest palette entry.
int32_t L_SizeBitmapInterpolate(pBITMAPHANDLE bitmap, int32_t width, int32_t height, int32_t filterCode);
// The filter codes of L_SizeBitmapInterpolate by name.
enum class ResizeFilter : int32_t {
    None = 0,
    Linear = 2,
    Bicubic = 4,
    Triangle = 5,
    Box = 10,
    Bilinear = 17,
};
