#pragma once
// Helpers shared by the display bitmap operations: record checks, pixel
// addressing, the paint adjustment table and the nearest palette entry.

#include "LeadBitmap.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

class QImage;

namespace lead_detail {

// The largest pixel buffer a bitmap may have (1 GiB); larger sizes are
// refused as LEAD_ERROR_NO_MEMORY.
constexpr int64_t kMaxPixelBytes = int64_t(1) << 30;

inline bool IsSupportedDepth(int32_t bitsPerPixel) { return bitsPerPixel == 8 || bitsPerPixel == 24; }
inline int32_t BytesPerPixel(const BITMAPHANDLE& b) { return b.BitsPerPixel / 8; }

// LEAD_SUCCESS when the record is an allocated bitmap whose size fields fit
// its pixel buffer, else the error code.
int32_t CheckBitmap(const BITMAPHANDLE* bitmap);
// As CheckBitmap, and no drawing context is open.
int32_t CheckWritable(const BITMAPHANDLE* bitmap);

inline uint8_t* RowPtr(BITMAPHANDLE& b, int32_t row) { return b.Data.data() + size_t(row) * size_t(b.BytesPerLine); }
inline const uint8_t* RowPtr(const BITMAPHANDLE& b, int32_t row)
{
    return b.Data.data() + size_t(row) * size_t(b.BytesPerLine);
}

// LEAD_SUCCESS when structSize is the record's size; otherwise logs the
// caller's mistake and gives LEAD_ERROR_INV_STRUCT_SIZE.
int32_t CheckStructSize(uint32_t structSize, const char* operation);

// Replaces the pixels of the record by a new zero-filled buffer of the size
// and depth (rows unpadded) and marks it allocated. Returns an error code
// when the size is refused or memory cannot be had; the record is then
// unchanged.
int32_t ResetPixels(BITMAPHANDLE& b, int32_t width, int32_t height, int32_t bitsPerPixel);

// As ResetPixels, but the record's own buffer is kept and only grown or cut
// to the size, so that a bitmap made again at the same size allocates
// nothing. cleared: the pixels are zero; otherwise they hold whatever the
// buffer held (for callers that write every pixel).
int32_t ReshapePixels(BITMAPHANDLE& b, int32_t width, int32_t height, int32_t bitsPerPixel, bool cleared);

// The channel table of the paint adjustments (identity when both are 0).
std::array<uint8_t, 256> AdjustmentTable(int32_t contrast, int32_t intensity);

// Palette with the paint adjustments applied (8-bit: entries 0..250 only).
void AdjustedPalette(const BITMAPHANDLE& b, RGBQUAD (&out)[256]);

// The pixels of a region of the bitmap as a 32-bit image, top row first:
// columns x0 .. x0 + w - 1 and display rows y0 .. y0 + h - 1 (display row 0
// is the top of the picture). With adjusted set the paint adjustments apply.
QImage ToImage(const BITMAPHANDLE& b, int32_t x0, int32_t y0, int32_t w, int32_t h, bool adjusted);
// The same pixels written into 32-bit rows of a caller's buffer (bits is the
// first row, bytesPerLine apart).
void FillRgb32(const BITMAPHANDLE& b, int32_t x0, int32_t y0, int32_t w, int32_t h, bool adjusted, uint8_t* bits,
               ptrdiff_t bytesPerLine);

// Nearest palette entry to a colour (squared distance; ties to the lowest
// index). Remembers what it has looked up.
class NearestPaletteIndex {
public:
    explicit NearestPaletteIndex(const RGBQUAD (&palette)[256]);
    uint8_t operator()(uint8_t r, uint8_t g, uint8_t b);

private:
    const RGBQUAD (&palette_)[256];
    std::array<int16_t, 256> grey_;
    std::unordered_map<uint32_t, uint8_t> cache_;
    uint8_t Search(uint8_t r, uint8_t g, uint8_t b) const;
};

// Grey value on the 8-bit ramp (0..250) of a 24-bit pixel's luminance.
uint8_t LuminanceToGrey(uint8_t r, uint8_t g, uint8_t b);
// round(0.299 R + 0.587 G + 0.114 B).
uint8_t Luminance(uint8_t r, uint8_t g, uint8_t b);

} // namespace lead_detail
