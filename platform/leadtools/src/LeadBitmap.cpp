// The display bitmap record and its kernel operations: describe, allocate,
// free, copy, palette, rows and paint adjustments.

#include "LeadBitmap.h"

#include "BitmapDrawingContext.h"
#include "LeadBitmapInternal.h"
#include "LeadSimd.h"

#include "QVLog.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace lead_detail;

// Keeps the pixels, palette and paint adjustments of a display bitmap in one record and turns
// parts of it into 32-bit images. A record is first described, then given pixels, and entry points
// that read or write pixels check it before touching the buffer. ResetPixels and ReshapePixels set
// size fields and buffer together, so that the checks keep holding. Adjustments act while an image
// or palette is produced, and stored pixels stay as they are. An open drawing context blocks
// operations that would replace or overwrite the pixels under it.
_BITMAPHANDLE::_BITMAPHANDLE() = default;
_BITMAPHANDLE::~_BITMAPHANDLE() = default;
_BITMAPHANDLE::_BITMAPHANDLE(_BITMAPHANDLE&& other) noexcept = default;
_BITMAPHANDLE& _BITMAPHANDLE::operator=(_BITMAPHANDLE&& other) noexcept = default;

// DrawingContext is left out of the list and so starts null: the copy has its own pixels and no
// open surface, even when the source has one.
_BITMAPHANDLE::_BITMAPHANDLE(const _BITMAPHANDLE& other)
    : Width(other.Width),
      Height(other.Height),
      BitsPerPixel(other.BitsPerPixel),
      BytesPerLine(other.BytesPerLine),
      Flags(other.Flags),
      PaintContrast(other.PaintContrast),
      PaintIntensity(other.PaintIntensity),
      Data(other.Data)
{
    std::copy(std::begin(other.Palette), std::end(other.Palette), std::begin(Palette));
}

_BITMAPHANDLE& _BITMAPHANDLE::operator=(const _BITMAPHANDLE& other)
{
    if (this != &other) {
        // The copy is made before this record changes, so a failed allocation leaves it whole. The
        // move then replaces everything, including an open drawing context, which ends up null.
        _BITMAPHANDLE copy(other);
        *this = std::move(copy);
    }
    return *this;
}

namespace lead_detail {

// The tests run from cheap to derived: later ones rely on a known depth. After success, Width *
// bytes per pixel fits in BytesPerLine and every row lies inside Data, which the row functions
// count on for their memcpy. A longer row or a larger buffer than needed is accepted.
int32_t CheckBitmap(const BITMAPHANDLE* bitmap)
{
    if (bitmap == nullptr || !bitmap->IsAllocated()) {
        return LEAD_ERROR_NO_BITMAP;
    }
    if (!IsSupportedDepth(bitmap->BitsPerPixel)) {
        return LEAD_ERROR_INV_BITS_PER_PIXEL;
    }
    // The products are formed in 64 bits, since damaged size fields could overflow 32 bits and
    // slip past the comparison.
    if (bitmap->Width <= 0 || bitmap->Height <= 0
        || int64_t(bitmap->BytesPerLine) < int64_t(bitmap->Width) * (bitmap->BitsPerPixel / 8)
        || int64_t(bitmap->Data.size()) < int64_t(bitmap->Height) * bitmap->BytesPerLine) {
        return LEAD_ERROR_INV_RECORD;
    }
    return LEAD_SUCCESS;
}

// For operations that change pixels in place. Reading needs just CheckBitmap, so rows can still be
// read while a context is open.
int32_t CheckWritable(const BITMAPHANDLE* bitmap)
{
    const int32_t status = CheckBitmap(bitmap);
    if (status != LEAD_SUCCESS) {
        return status;
    }
    return bitmap->DrawingContext ? LEAD_ERROR_BITMAP_IN_USE : LEAD_SUCCESS;
}

int32_t CheckStructSize(uint32_t structSize, const char* operation)
{
    if (structSize == sizeof(BITMAPHANDLE)) {
        return LEAD_SUCCESS;
    }
    QV_LOG(QV_LOG_ERROR, operation << ": structure size " << structSize << " is not the bitmap record's size "
                                   << sizeof(BITMAPHANDLE));
    return LEAD_ERROR_INV_STRUCT_SIZE;
}

namespace {

// The row length of a bitmap of the size and depth, or the error code that
// refuses it.
int32_t PixelRowBytes(int32_t width, int32_t height, int32_t bitsPerPixel, int64_t& line)
{
    if (width <= 0 || height <= 0) {
        return LEAD_ERROR_INV_PARAMETER;
    }
    if (!IsSupportedDepth(bitsPerPixel)) {
        return LEAD_ERROR_INV_BITS_PER_PIXEL;
    }
    line = int64_t(width) * (bitsPerPixel / 8);
    // The row test must come first: a 24-bit row can reach about 3 * 2^31 bytes, and that times a
    // height near 2^31 would overflow even 64 bits. With the row held to INT32_MAX the product
    // stays below 2^62.
    if (line > INT32_MAX || line * height > kMaxPixelBytes) {
        return LEAD_ERROR_NO_MEMORY;
    }
    return LEAD_SUCCESS;
}

// Call this once the buffer has its new size; the fields would otherwise promise rows that Data
// does not hold. The line must already have passed PixelRowBytes, which makes the narrowing to 32
// bits lossless.
void DescribePixels(BITMAPHANDLE& b, int32_t width, int32_t height, int32_t bitsPerPixel, int64_t line)
{
    b.Width = width;
    b.Height = height;
    b.BitsPerPixel = bitsPerPixel;
    b.BytesPerLine = int32_t(line);
    b.Flags |= BITMAP_ALLOCATED;
}

} // namespace

// Builds a new zeroed buffer beside the old one and swaps them, so every failure leaves the record
// unchanged. Both buffers exist for a moment, and the old one is released when the local vector
// goes out of scope.
int32_t ResetPixels(BITMAPHANDLE& b, int32_t width, int32_t height, int32_t bitsPerPixel)
{
    int64_t line = 0;
    if (const int32_t status = PixelRowBytes(width, height, bitsPerPixel, line); status != LEAD_SUCCESS) {
        return status;
    }
    try {
        std::vector<uint8_t> pixels(size_t(line * height), 0);
        b.Data.swap(pixels);
    } catch (const std::bad_alloc&) {
        return LEAD_ERROR_NO_MEMORY;
    }
    DescribePixels(b, width, height, bitsPerPixel, line);
    return LEAD_SUCCESS;
}

// Works in the record's own buffer, so a repeated size needs no new memory. Without cleared, old
// bytes remain in the buffer and the caller has to overwrite all of them. Palette and adjustments
// are left to the caller.
int32_t ReshapePixels(BITMAPHANDLE& b, int32_t width, int32_t height, int32_t bitsPerPixel, bool cleared)
{
    int64_t line = 0;
    if (const int32_t status = PixelRowBytes(width, height, bitsPerPixel, line); status != LEAD_SUCCESS) {
        return status;
    }
    try {
        if (cleared) {
            b.Data.assign(size_t(line * height), 0);
        } else {
            b.Data.resize(size_t(line * height));
        }
    } catch (const std::bad_alloc&) {
        return LEAD_ERROR_NO_MEMORY;
    }
    DescribePixels(b, width, height, bitsPerPixel, line);
    return LEAD_SUCCESS;
}

// Precomputes the result for each channel value, so that painting costs one lookup per channel.
// With contrast -500 the factor is 0.5, and value 255 becomes 127.5 + 127.5 * 0.5 = 191.25, stored
// as 191. With contrast 0 and intensity 100, value 200 becomes 225.5, stored as 226.
std::array<uint8_t, 256> AdjustmentTable(int32_t contrast, int32_t intensity)
{
    std::array<uint8_t, 256> table{};
    for (int v = 0; v < 256; ++v) {
        double v1;
        // Full contrast is a case of its own because the formula below would divide by zero.
        if (contrast >= 1000) {
            v1 = v < 128 ? 0.0 : 255.0;
        } else {
            const double f = contrast <= 0 ? (1000.0 + contrast) / 1000.0 : 1000.0 / (1000.0 - contrast);
            v1 = 127.5 + (v - 127.5) * f;
        }
        const double v2 = v1 + intensity * 255.0 / 1000.0;
        // Rounding comes before the clamp, and the clamp before the narrowing; a sum such as 280
        // would wrap to 24 in a byte.
        table[size_t(v)] = uint8_t(std::clamp(std::lround(v2), 0L, 255L));
    }
    return table;
}

void AdjustedPalette(const BITMAPHANDLE& b, RGBQUAD (&out)[256])
{
    std::copy(std::begin(b.Palette), std::end(b.Palette), std::begin(out));
    if (b.PaintContrast == 0 && b.PaintIntensity == 0) {
        return;
    }
    const auto table = AdjustmentTable(b.PaintContrast, b.PaintIntensity);
    // In an 8-bit bitmap the entries above LEAD_GREY_MAX are reserved colours and must not shift
    // with the window.
    const int last = b.BitsPerPixel == 8 ? LEAD_GREY_MAX : 255;
    for (int i = 0; i <= last; ++i) {
        out[i].rgbRed = table[out[i].rgbRed];
        out[i].rgbGreen = table[out[i].rgbGreen];
        out[i].rgbBlue = table[out[i].rgbBlue];
    }
}

// Gives a null image when Qt cannot create one of this size, so callers have to test for it. The
// rectangle must lie inside the bitmap, since neither this function nor FillRgb32 cuts it.
QImage ToImage(const BITMAPHANDLE& b, int32_t x0, int32_t y0, int32_t w, int32_t h, bool adjusted)
{
    QImage image(w, h, QImage::Format_RGB32);
    if (image.isNull()) {
        return image;
    }
    FillRgb32(b, x0, y0, w, h, adjusted, image.bits(), image.bytesPerLine());
    return image;
}

// Here y0 counts from the top of the displayed picture, unlike the row numbers of the row
// functions. The 8-bit path resolves colours through a palette prepared once per call; the 24-bit
// path reads channels directly and ignores the palette.
void FillRgb32(const BITMAPHANDLE& b, int32_t x0, int32_t y0, int32_t w, int32_t h, bool adjusted, uint8_t* bits,
               ptrdiff_t bytesPerLine)
{
    // Rows are stepped in bytes, because the output's line length may differ from w * 4.
    const auto rowOut = [&](int32_t y) { return reinterpret_cast<QRgb*>(bits + y * bytesPerLine); };
    if (b.BitsPerPixel == 8) {
        RGBQUAD palette[256];
        if (adjusted) {
            AdjustedPalette(b, palette);
        } else {
            std::copy(std::begin(b.Palette), std::end(b.Palette), std::begin(palette));
        }
        // Tested after the adjustments went in, so the shortcut is taken just when the final
        // colours are the identity ramp.
        if (L_IsIdentityGreyPalette(palette)) {
            // Grey levels: each value is its own colour, spread over the
            // three channels sixteen pixels at a time.
            const bool wide = HasByteVectors();
            for (int32_t y = 0; y < h; ++y) {
                // Turns a row from the top into a stored row: with Height 100 and y0 = 0, the
                // first output row reads row 99, the top of the picture.
                const uint8_t* src = RowPtr(b, b.Height - 1 - (y0 + y)) + x0;
                auto* dst = rowOut(y);
                if (wide) {
                    SpreadGreyWide(src, dst, w);
                    continue;
                }
                int32_t x = 0;
#if defined(__SSE2__)
                const __m128i opaque = _mm_set1_epi32(int32_t(0xff000000u));
                for (; x + 16 <= w; x += 16) {
                    // Interleaving a register with itself doubles each byte, and doing so again in
                    // 16-bit units gives four copies: 40 becomes 4040, then 40404040. The OR then
                    // sets the top byte to ff, leaving the opaque pixel ff404040.
                    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
                    const __m128i lo = _mm_unpacklo_epi8(v, v);
                    const __m128i hi = _mm_unpackhi_epi8(v, v);
                    auto* out = reinterpret_cast<__m128i*>(dst + x);
                    _mm_storeu_si128(out, _mm_or_si128(_mm_unpacklo_epi16(lo, lo), opaque));
                    _mm_storeu_si128(out + 1, _mm_or_si128(_mm_unpackhi_epi16(lo, lo), opaque));
                    _mm_storeu_si128(out + 2, _mm_or_si128(_mm_unpacklo_epi16(hi, hi), opaque));
                    _mm_storeu_si128(out + 3, _mm_or_si128(_mm_unpackhi_epi16(hi, hi), opaque));
                }
#endif
                // Takes the pixels left after the last full group of sixteen, for example 3 of 35,
                // or the whole row where SSE2 is not compiled in.
                for (; x < w; ++x) {
                    dst[x] = 0xff000000u | (uint32_t(src[x]) * 0x010101u);
                }
            }
            return;
        }
        QRgb colours[256];
        // Packing the 256 colours beforehand leaves a single lookup per pixel in the loop below.
        for (int i = 0; i < 256; ++i) {
            colours[i] = qRgb(palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue);
        }
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* src = RowPtr(b, b.Height - 1 - (y0 + y)) + x0;
            auto* dst = rowOut(y);
            for (int32_t x = 0; x < w; ++x) {
                dst[x] = colours[src[x]];
            }
        }
    } else {
        std::array<uint8_t, 256> table{};
        const bool useTable = adjusted && (b.PaintContrast != 0 || b.PaintIntensity != 0);
        if (useTable) {
            table = AdjustmentTable(b.PaintContrast, b.PaintIntensity);
        }
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* src = RowPtr(b, b.Height - 1 - (y0 + y)) + size_t(x0) * 3;
            auto* dst = rowOut(y);
            for (int32_t x = 0; x < w; ++x, src += 3) {
                if (useTable) {
                    // Pixels are stored blue, green, red, so red is at offset 2.
                    dst[x] = qRgb(table[src[2]], table[src[1]], table[src[0]]);
                } else {
                    dst[x] = qRgb(src[2], src[1], src[0]);
                }
            }
        }
    }
}

NearestPaletteIndex::NearestPaletteIndex(const RGBQUAD (&palette)[256]) : palette_(palette)
{
    // Valid answers are 0 to 255, so -1 can mark a grey that has not been searched yet.
    grey_.fill(-1);
}

// Compares squared RGB distances over all entries. The strict comparison lets the lowest index win
// a tie: in the default grey palette white gives 250, not the reserved 251 or 255, and black gives
// 0 rather than 254.
uint8_t NearestPaletteIndex::Search(uint8_t r, uint8_t g, uint8_t b) const
{
    int best = 0;
    int64_t bestDistance = INT64_MAX;
    for (int i = 0; i < 256; ++i) {
        const int dr = int(palette_[i].rgbRed) - r;
        const int dg = int(palette_[i].rgbGreen) - g;
        const int db = int(palette_[i].rgbBlue) - b;
        const int64_t d = int64_t(dr) * dr + int64_t(dg) * dg + int64_t(db) * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
            if (d == 0) {
                break;
            }
        }
    }
    return uint8_t(best);
}

// Remembers each answer, so the 256-entry search runs once per distinct colour. Greys use a plain
// array and other colours a map keyed by the packed RGB value. Calls change both stores, so one
// object must not be shared between threads without locking.
uint8_t NearestPaletteIndex::operator()(uint8_t r, uint8_t g, uint8_t b)
{
    if (r == g && g == b) {
        int16_t& slot = grey_[r];
        if (slot < 0) {
            slot = Search(r, g, b);
        }
        return uint8_t(slot);
    }
    const uint32_t key = (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
    const auto found = cache_.find(key);
    if (found != cache_.end()) {
        return found->second;
    }
    const uint8_t index = Search(r, g, b);
    cache_.emplace(key, index);
    return index;
}

uint8_t Luminance(uint8_t r, uint8_t g, uint8_t b)
{
    // The weights add up to 1000 and the 500 rounds to nearest, so white stays exactly 255. Pure
    // red gives (76245 + 500) / 1000 = 76.
    return uint8_t((299 * r + 587 * g + 114 * b + 500) / 1000);
}

uint8_t LuminanceToGrey(uint8_t r, uint8_t g, uint8_t b)
{
    // Scales 0..255 to 0..250 so that no result lands on a reserved value; 127 is half the
    // divisor, for rounding. Luminance 128 gives (32000 + 127) / 255 = 125.
    return uint8_t((int(Luminance(r, g, b)) * LEAD_GREY_MAX + 127) / 255);
}

} // namespace lead_detail

void L_DefaultGreyPalette(RGBQUAD (&palette)[256])
{
    for (int i = 0; i < 256; ++i) {
        uint8_t v = 255;
        if (i <= LEAD_GREY_MAX) {
            // Adding half the divisor rounds to nearest: entry 125 is (31875 + 125) / 250 = 128.
            v = uint8_t((i * 255 + LEAD_GREY_MAX / 2) / LEAD_GREY_MAX);
        } else if (i == 254) {
            v = 0;
        }
        palette[i] = RGBQUAD{v, v, v, 0};
    }
}

int32_t L_InitBitmap(pBITMAPHANDLE bitmap, uint32_t structSize, int32_t width, int32_t height,
                     int32_t bitsPerPixel)
{
    if (bitmap == nullptr) {
        return LEAD_ERROR_NO_BITMAP;
    }
    if (CheckStructSize(structSize, "L_InitBitmap") != LEAD_SUCCESS) {
        return LEAD_ERROR_INV_STRUCT_SIZE;
    }
    // Tested before the record is reset below, which would otherwise destroy the open context.
    if (bitmap->DrawingContext) {
        return LEAD_ERROR_BITMAP_IN_USE;
    }
    if (width <= 0 || height <= 0) {
        return LEAD_ERROR_INV_PARAMETER;
    }
    if (!IsSupportedDepth(bitsPerPixel)) {
        return LEAD_ERROR_INV_BITS_PER_PIXEL;
    }
    const int64_t line = int64_t(width) * (bitsPerPixel / 8);
    // Just the row length is limited here. A total size above kMaxPixelBytes is refused later,
    // when L_AllocateBitmap asks for the memory.
    if (line > INT32_MAX) {
        return LEAD_ERROR_INV_PARAMETER;
    }
    *bitmap = BITMAPHANDLE{};
    bitmap->Width = width;
    bitmap->Height = height;
    bitmap->BitsPerPixel = bitsPerPixel;
    bitmap->BytesPerLine = int32_t(line);
    L_DefaultGreyPalette(bitmap->Palette);
    return LEAD_SUCCESS;
}

int32_t L_AllocateBitmap(pBITMAPHANDLE bitmap, int32_t memoryKind)
{
    if (bitmap == nullptr) {
        return LEAD_ERROR_NO_BITMAP;
    }
    if (memoryKind != 1) {
        return LEAD_ERROR_INV_PARAMETER;
    }
    if (bitmap->DrawingContext) {
        return LEAD_ERROR_BITMAP_IN_USE;
    }
    // Size and depth come from the record, so it has to be described first; a value-initialised
    // one is refused for its zero size. Palette and adjustments set in between survive.
    return ResetPixels(*bitmap, bitmap->Width, bitmap->Height, bitmap->BitsPerPixel);
}

void L_FreeBitmap(pBITMAPHANDLE bitmap)
{
    if (bitmap == nullptr) {
        return;
    }
    // The context goes before the pixels it was opened on.
    bitmap->DrawingContext.reset();
    // Swapping with an empty vector really gives the memory back, whereas clear() would keep the
    // capacity.
    std::vector<uint8_t>().swap(bitmap->Data);
    bitmap->Flags &= ~BITMAP_ALLOCATED;
}

int32_t L_CopyBitmap(pBITMAPHANDLE target, const BITMAPHANDLE* source, uint32_t structSize)
{
    if (target == nullptr) {
        return LEAD_ERROR_NO_BITMAP;
    }
    if (CheckStructSize(structSize, "L_CopyBitmap") != LEAD_SUCCESS) {
        return LEAD_ERROR_INV_STRUCT_SIZE;
    }
    const int32_t status = CheckBitmap(source);
    if (status != LEAD_SUCCESS) {
        return status;
    }
    if (target == source) {
        return LEAD_ERROR_INV_PARAMETER;
    }
    if (target->DrawingContext) {
        return LEAD_ERROR_BITMAP_IN_USE;
    }
    try {
        // The allocation happens in this local copy, so running out of memory leaves the target
        // untouched. The move that follows cannot throw.
        BITMAPHANDLE copy(*source);
        *target = std::move(copy);
    } catch (const std::bad_alloc&) {
        return LEAD_ERROR_NO_MEMORY;
    }
    return LEAD_SUCCESS;
}

int32_t L_CopyBitmapRect(pBITMAPHANDLE target, const BITMAPHANDLE* source, uint32_t structSize,
                         int32_t left, int32_t top, int32_t width, int32_t height)
{
    if (target == nullptr) {
        return LEAD_ERROR_NO_BITMAP;
    }
    if (CheckStructSize(structSize, "L_CopyBitmapRect") != LEAD_SUCCESS) {
        return LEAD_ERROR_INV_STRUCT_SIZE;
    }
    const int32_t status = CheckBitmap(source);
    if (status != LEAD_SUCCESS) {
        return status;
    }
    // Reshaping the target would destroy the source's pixels if both were one record.
    if (target == source) {
        return LEAD_ERROR_INV_PARAMETER;
    }
    if (target->DrawingContext) {
        return LEAD_ERROR_BITMAP_IN_USE;
    }
    if (width <= 0 || height <= 0) {
        return LEAD_ERROR_INV_RECT;
    }
    // Overlap of the rectangle with the source, in 64 bits: a far-off left or
    // top must not wrap around.
    const int64_t x0 = std::max<int64_t>(left, 0);
    // With left -10, width 50 and a source 100 wide, the overlap is columns 0 to 40, the end not
    // included.
    const int64_t x1 = std::min<int64_t>(int64_t(left) + width, source->Width);
    const int64_t y0 = std::max<int64_t>(top, 0);
    const int64_t y1 = std::min<int64_t>(int64_t(top) + height, source->Height);
    if (x0 >= x1 || y0 >= y1) {
        return LEAD_ERROR_INV_RECT;
    }
    // The target's own buffer is reused (a paint copies the same size again
    // and again); only a rectangle reaching outside the source is cleared.
    const bool inside = x0 == left && y0 == top && x1 == int64_t(left) + width && y1 == int64_t(top) + height;
    // A rectangle fully inside has every target byte overwritten below, so stale bytes may stay
    // until then. Otherwise the uncovered parts need the zeros.
    const int32_t made = ReshapePixels(*target, width, height, source->BitsPerPixel, !inside);
    if (made != LEAD_SUCCESS) {
        return made;
    }
    std::copy(std::begin(source->Palette), std::end(source->Palette), std::begin(target->Palette));
    target->PaintContrast = source->PaintContrast;
    target->PaintIntensity = source->PaintIntensity;
    const int32_t bpp = BytesPerPixel(*source);
    for (int64_t y = y0; y < y1; ++y) {
        const uint8_t* from = RowPtr(*source, int32_t(y)) + x0 * bpp;
        // Shifts the overlap to its place in the target: with left -10, source column 0 lands in
        // target column 10, and columns 0 to 9 keep their zeros.
        uint8_t* to = RowPtr(*target, int32_t(y - top)) + (x0 - left) * bpp;
        std::memcpy(to, from, size_t((x1 - x0) * bpp));
    }
    return LEAD_SUCCESS;
}

// Size, depth and pixels of the target are left alone, and neither record needs pixel memory.
int32_t L_CopyBitmapProperties(pBITMAPHANDLE target, const BITMAPHANDLE* source)
{
    if (target == nullptr || source == nullptr) {
        return LEAD_ERROR_NO_BITMAP;
    }
    if (target == source) {
        return LEAD_SUCCESS;
    }
    std::copy(std::begin(source->Palette), std::end(source->Palette), std::begin(target->Palette));
    target->PaintContrast = source->PaintContrast;
    target->PaintIntensity = source->PaintIntensity;
    return LEAD_SUCCESS;
}

int32_t L_PutBitmapColors(pBITMAPHANDLE bitmap, int32_t first, int32_t count, const RGBQUAD* colors)
{
    if (bitmap == nullptr) {
        return LEAD_ERROR_NO_BITMAP;
    }
    // Written as a subtraction because first + count could overflow. From entry 200, a count of 56
    // is accepted and 57 refused.
    if (colors == nullptr || first < 0 || count <= 0 || first > 256 - count) {
        return LEAD_ERROR_INV_PARAMETER;
    }
    std::copy(colors, colors + count, bitmap->Palette + first);
    return LEAD_SUCCESS;
}

int32_t L_GetBitmapColors(const BITMAPHANDLE* bitmap, int32_t first, int32_t count, RGBQUAD* colors)
{
    if (bitmap == nullptr) {
        return LEAD_ERROR_NO_BITMAP;
    }
    if (colors == nullptr || first < 0 || count <= 0 || first > 256 - count) {
        return LEAD_ERROR_INV_PARAMETER;
    }
    std::copy(bitmap->Palette + first, bitmap->Palette + first + count, colors);
    return LEAD_SUCCESS;
}

// Gives the number of bytes copied, which is smaller than byteCount when the row is shorter, or a
// negative error code. The buffer needs room for the smaller of the two lengths.
int32_t L_GetBitmapRow(const BITMAPHANDLE* bitmap, uint8_t* buffer, int32_t row, int32_t byteCount)
{
    const int32_t status = CheckBitmap(bitmap);
    if (status != LEAD_SUCCESS) {
        return status;
    }
    if (buffer == nullptr || row < 0 || row >= bitmap->Height || byteCount <= 0) {
        return LEAD_ERROR_INV_PARAMETER;
    }
    const int32_t n = std::min(byteCount, bitmap->Width * BytesPerPixel(*bitmap));
    std::memcpy(buffer, RowPtr(*bitmap, row), size_t(n));
    return n;
}

int32_t L_PutBitmapRow(pBITMAPHANDLE bitmap, const uint8_t* buffer, int32_t row, int32_t byteCount)
{
    const int32_t status = CheckWritable(bitmap);
    if (status != LEAD_SUCCESS) {
        return status;
    }
    if (buffer == nullptr || row < 0 || row >= bitmap->Height || byteCount <= 0) {
        return LEAD_ERROR_INV_PARAMETER;
    }
    const int32_t n = std::min(byteCount, bitmap->Width * BytesPerPixel(*bitmap));
    // When byteCount is shorter than the row, the rest of the row keeps its old pixels.
    std::memcpy(RowPtr(*bitmap, row), buffer, size_t(n));
    return n;
}

int32_t L_SetPaintContrast(pBITMAPHANDLE bitmap, int32_t value)
{
    if (bitmap == nullptr) {
        return LEAD_ERROR_NO_BITMAP;
    }
    // The clamp keeps the value in the range AdjustmentTable is built for: -1200 would give a
    // factor of -0.2 and reverse light and dark.
    bitmap->PaintContrast = std::clamp(value, -1000, 1000);
    return LEAD_SUCCESS;
}

int32_t L_SetPaintIntensity(pBITMAPHANDLE bitmap, int32_t value)
{
    if (bitmap == nullptr) {
        return LEAD_ERROR_NO_BITMAP;
    }
    bitmap->PaintIntensity = std::clamp(value, -1000, 1000);
    return LEAD_SUCCESS;
}

// A null record gives 0, which cannot be told apart from a bitmap without adjustment.
int32_t L_GetPaintContrast(const BITMAPHANDLE* bitmap) { return bitmap == nullptr ? 0 : bitmap->PaintContrast; }

int32_t L_GetPaintIntensity(const BITMAPHANDLE* bitmap) { return bitmap == nullptr ? 0 : bitmap->PaintIntensity; }
