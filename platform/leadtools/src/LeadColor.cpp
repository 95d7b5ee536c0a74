// Colour depth conversion, inversion and the histogram of display bitmaps.

#include "LeadBitmap.h"
#include "LeadBitmapInternal.h"
#include "LeadSimd.h"

#include <algorithm>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace lead_detail;

// Converts display bitmaps between 8-bit palette pixels and 24-bit blue-green-red pixels, rewrites
// grey pictures so that pixel value equals grey level, inverts pixels and counts them into a
// histogram. Conversion fills a separate record and moves it into the target at the very end, so a
// failure leaves the target as it was and source and target may be the same record. Grey levelling
// and inversion change the pixels in place and need a bitmap without an open drawing context. In
// 8-bit pictures the values above LEAD_GREY_MAX are reserved colours, which inversion leaves
// alone.
int32_t L_ColorResBitmap(pBITMAPHANDLE target, const BITMAPHANDLE* source, uint32_t structSize,
                         int32_t bitsPerPixel, uint32_t /*flags*/)
{
    if (target == nullptr) {
        return LEAD_ERROR_NO_BITMAP;
    }
    if (CheckStructSize(structSize, "L_ColorResBitmap") != LEAD_SUCCESS) {
        return LEAD_ERROR_INV_STRUCT_SIZE;
    }
    const int32_t status = CheckBitmap(source);
    if (status != LEAD_SUCCESS) {
        return status;
    }
    // Only the open context matters here, not the target's pixels: the whole record is replaced,
    // so it need not be allocated yet.
    if (target->DrawingContext) {
        return LEAD_ERROR_BITMAP_IN_USE;
    }
    if (!IsSupportedDepth(bitsPerPixel)) {
        return LEAD_ERROR_INV_BITS_PER_PIXEL;
    }
    BITMAPHANDLE result;
    const int32_t made = ResetPixels(result, source->Width, source->Height, bitsPerPixel);
    if (made != LEAD_SUCCESS) {
        return made;
    }
    result.PaintContrast = source->PaintContrast;
    result.PaintIntensity = source->PaintIntensity;
    std::copy(std::begin(source->Palette), std::end(source->Palette), std::begin(result.Palette));
    const int32_t w = source->Width;
    for (int32_t y = 0; y < source->Height; ++y) {
        const uint8_t* in = RowPtr(*source, y);
        uint8_t* out = RowPtr(result, y);
        if (source->BitsPerPixel == bitsPerPixel) {
            std::copy(in, in + size_t(w) * (bitsPerPixel / 8), out);
        } else if (bitsPerPixel == 24) {
            for (int32_t x = 0; x < w; ++x) {
                const RGBQUAD& e = source->Palette[in[x]];
                out[3 * x] = e.rgbBlue;
                out[3 * x + 1] = e.rgbGreen;
                out[3 * x + 2] = e.rgbRed;
            }
        } else {
            for (int32_t x = 0; x < w; ++x) {
                // Pixels are stored blue, green, red, hence the reversed offsets for the red,
                // green, blue arguments.
                out[x] = LuminanceToGrey(in[3 * x + 2], in[3 * x + 1], in[3 * x]);
            }
        }
    }
    // The new pixels are positions on the grey ramp, so the palette copied from the source no
    // longer fits them. In the other cases that copy stays.
    if (bitsPerPixel == 8 && source->BitsPerPixel == 24) {
        L_DefaultGreyPalette(result.Palette);
    }
    *target = std::move(result);
    return LEAD_SUCCESS;
}

// True when entry i is the colour (i, i, i) throughout; rgbReserved is not compared.
bool L_IsIdentityGreyPalette(const RGBQUAD (&palette)[256])
{
    for (int i = 0; i < 256; ++i) {
        const RGBQUAD& e = palette[i];
        if (e.rgbRed != i || e.rgbGreen != i || e.rgbBlue != i) {
            return false;
        }
    }
    return true;
}

// Replaces each pixel by the grey level its palette entry shows, then installs the identity
// palette, so the picture looks the same. False means nothing was changed: the refusals all come
// before the first write.
bool L_ToGreyLevels(pBITMAPHANDLE bitmap)
{
    if (CheckWritable(bitmap) != LEAD_SUCCESS || bitmap->BitsPerPixel != 8 || bitmap->PaintContrast != 0 ||
        bitmap->PaintIntensity != 0) {
        return false;
    }
    uint8_t level[256];
    bool identity = true;
    for (int i = 0; i < 256; ++i) {
        const RGBQUAD& e = bitmap->Palette[i];
        // One coloured entry is enough to refuse, even if no pixel uses it.
        if (e.rgbRed != e.rgbBlue || e.rgbGreen != e.rgbBlue) {
            return false;
        }
        level[i] = e.rgbBlue;
        identity = identity && e.rgbBlue == i;
    }
    // The lookup runs over Height * BytesPerLine bytes in one go, so bytes between rows are mapped
    // too.
    if (!identity && HasByteVectors()) {
        LookUpBytesWide(bitmap->Data.data(), size_t(bitmap->Height) * size_t(bitmap->BytesPerLine), level);
    } else if (!identity) {
        uint8_t* p = bitmap->Data.data();
        const size_t count = size_t(bitmap->Height) * size_t(bitmap->BytesPerLine);
        size_t i = 0;
#if defined(__SSE2__)
        // The grey ramp every rendered bitmap starts with, level v + round(v / 50)
        // for v up to 250, is computed sixteen pixels at a time; the
        // reserved values above it take their entries.
        bool ramp = true;
        // On the ramp 24 stays 24, 25 becomes 26 and 250 becomes 255. One differing entry sends
        // every pixel through the table instead.
        for (int v = 0; v <= LEAD_GREY_MAX && ramp; ++v) {
            ramp = level[v] == v + (v + 25) / 50;
        }
        if (ramp) {
            const __m128i zero = _mm_setzero_si128();
            const __m128i half = _mm_set1_epi16(25);
            const __m128i fiftieth = _mm_set1_epi16(1311); // (x * 1311) >> 16 == x / 50 for x < 1000
            // SSE2 compares bytes for order only as signed, so "at least firstReserved" is tested
            // below as max(v, firstReserved) == v.
            const __m128i firstReserved = _mm_set1_epi8(char(LEAD_GREY_MAX + 1));
            for (; i + 16 <= count; i += 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
                const __m128i lo = _mm_unpacklo_epi8(v, zero);
                const __m128i hi = _mm_unpackhi_epi8(v, zero);
                const __m128i rlo = _mm_add_epi16(lo, _mm_mulhi_epu16(_mm_add_epi16(lo, half), fiftieth));
                const __m128i rhi = _mm_add_epi16(hi, _mm_mulhi_epu16(_mm_add_epi16(hi, half), fiftieth));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_packus_epi16(rlo, rhi));
                // Reserved values (rare: overlay colours) one by one.
                const __m128i reserved = _mm_cmpeq_epi8(_mm_max_epu8(v, firstReserved), v);
                if (_mm_movemask_epi8(reserved) != 0) {
                    // The computed levels have already overwritten p, so the original values must
                    // come from v.
                    alignas(16) uint8_t before[16];
                    _mm_store_si128(reinterpret_cast<__m128i*>(before), v);
                    for (size_t j = 0; j < 16; ++j) {
                        if (before[j] > LEAD_GREY_MAX) {
                            p[i + j] = level[before[j]];
                        }
                    }
                }
            }
        }
#endif
        // Takes the last bytes short of a block of sixteen, or the whole buffer when no block was
        // computed.
        for (; i < count; ++i) {
            p[i] = level[p[i]];
        }
    }
    for (int i = 0; i < 256; ++i) {
        bitmap->Palette[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    }
    return true;
}

// Values 0..LEAD_GREY_MAX are mirrored within the ramp (0 becomes 250, 100 becomes 150), while
// 24-bit channels become 255 - v. The palette is not touched, and a second call restores the
// picture.
int32_t L_InvertBitmap(pBITMAPHANDLE bitmap)
{
    const int32_t status = CheckWritable(bitmap);
    if (status != LEAD_SUCCESS) {
        return status;
    }
    const size_t bytes = size_t(bitmap->Width) * BytesPerPixel(*bitmap);
    for (int32_t y = 0; y < bitmap->Height; ++y) {
        uint8_t* row = RowPtr(*bitmap, y);
        if (bitmap->BitsPerPixel == 8) {
            for (size_t i = 0; i < bytes; ++i) {
                if (row[i] <= LEAD_GREY_MAX) {
                    row[i] = uint8_t(LEAD_GREY_MAX - row[i]);
                }
            }
        } else {
            for (size_t i = 0; i < bytes; ++i) {
                row[i] = uint8_t(255 - row[i]);
            }
        }
    }
    return LEAD_SUCCESS;
}

// Adds to the numbers already in counts, so a fresh histogram needs a zeroed array. 8-bit pixels
// are counted by stored value, not by palette colour; 24-bit pixels by luminance.
int32_t L_GetBitmapHistogram(const BITMAPHANDLE* bitmap, uint32_t* counts, uint32_t countEntries,
                             uint32_t channel)
{
    const int32_t status = CheckBitmap(bitmap);
    if (status != LEAD_SUCCESS) {
        return status;
    }
    if (counts == nullptr || countEntries != 256 || channel != 0) {
        return LEAD_ERROR_INV_PARAMETER;
    }
    for (int32_t y = 0; y < bitmap->Height; ++y) {
        const uint8_t* row = RowPtr(*bitmap, y);
        if (bitmap->BitsPerPixel == 8) {
            for (int32_t x = 0; x < bitmap->Width; ++x) {
                ++counts[row[x]];
            }
        } else {
            for (int32_t x = 0; x < bitmap->Width; ++x, row += 3) {
                ++counts[Luminance(row[2], row[1], row[0])];
            }
        }
    }
    return LEAD_SUCCESS;
}
