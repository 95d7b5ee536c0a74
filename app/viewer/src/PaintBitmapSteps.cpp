// Steps of the bitmap paint shared by the tile and the pictures inside it.

#include "PaintBitmapSteps.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

constexpr uint32_t BitmapStructSize = sizeof(BITMAPHANDLE);
// Buffers larger than this (a print page's copy) are not kept.
constexpr size_t LargestKeptCopyBytes = size_t(32) << 20;

std::vector<uint8_t>& keptCopyPixels()
{
    static thread_local std::vector<uint8_t> kept;
    return kept;
}

// The entry nearest to black: smallest squared distance, lowest index of
// equally near ones.
uint8_t nearestBlackEntry(const RGBQUAD (&palette)[256])
{
    int32_t best = 0;
    int32_t bestDistance = INT32_MAX;
    for (int32_t i = 0; i < 256; ++i) {
        const RGBQUAD& e = palette[i];
        const int32_t d = e.rgbRed * e.rgbRed + e.rgbGreen * e.rgbGreen + e.rgbBlue * e.rgbBlue;
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return static_cast<uint8_t>(best);
}

} // namespace

void BlackenPaintCopy(BITMAPHANDLE& bitmap, const RECT& rect)
{
    const int32_t left = std::max<int32_t>(rect.left, 0);
    const int32_t right = std::min<int32_t>(rect.right, bitmap.Width);
    const int32_t top = std::max<int32_t>(rect.top, 0);
    const int32_t bottom = std::min<int32_t>(rect.bottom, bitmap.Height);
    if (!bitmap.IsAllocated() || left >= right || top >= bottom ||
        (bitmap.BitsPerPixel != 8 && bitmap.BitsPerPixel != 24) ||
        bitmap.Data.size() < static_cast<size_t>(bitmap.Height) * static_cast<size_t>(bitmap.BytesPerLine))
        return;
    // Display row y is stored as row Height - 1 - y.
    auto row = [&](int32_t y) {
        return bitmap.Data.data() + static_cast<size_t>(bitmap.Height - 1 - y) * static_cast<size_t>(bitmap.BytesPerLine);
    };
    if (bitmap.BitsPerPixel == 24) {
        for (int32_t y = top; y < bottom; ++y)
            std::memset(row(y) + static_cast<size_t>(left) * 3, 0, static_cast<size_t>(right - left) * 3);
        return;
    }
    // A pixel that already shows black stays; any other takes the entry
    // nearest to black.
    const uint8_t black = nearestBlackEntry(bitmap.Palette);
    uint8_t to[256];
    for (int32_t v = 0; v < 256; ++v) {
        const RGBQUAD& e = bitmap.Palette[v];
        to[v] = (e.rgbRed | e.rgbGreen | e.rgbBlue) == 0 ? static_cast<uint8_t>(v) : black;
    }
    for (int32_t y = top; y < bottom; ++y) {
        uint8_t* p = row(y);
        for (int32_t x = left; x < right; ++x)
            p[x] = to[p[x]];
    }
}

PaintCopyBitmap::PaintCopyBitmap()
{
    // Its size stays, so a copy of the same size clears nothing.
    Bitmap.Data.swap(keptCopyPixels());
}

PaintCopyBitmap::~PaintCopyBitmap()
{
    if (Bitmap.Data.capacity() <= LargestKeptCopyBytes)
        keptCopyPixels().swap(Bitmap.Data);
}

void ConvertPaintCopyTo24(BITMAPHANDLE& bitmap, const BITMAPHANDLE& from)
{
    if (bitmap.BitsPerPixel == 24)
        return;
    const int32_t contrast = L_GetPaintContrast(&from);
    const int32_t intensity = L_GetPaintIntensity(&from);
    L_ColorResBitmap(&bitmap, &bitmap, BitmapStructSize, 24, 4);
    L_SetPaintContrast(&bitmap, contrast);
    L_SetPaintIntensity(&bitmap, intensity);
}

void PreparePaintCopyForSmoothing(BITMAPHANDLE& bitmap, const BITMAPHANDLE& from)
{
    if (L_GetPaintContrast(&from) == 0 && L_GetPaintIntensity(&from) == 0 && L_ToGreyLevels(&bitmap))
        return;
    ConvertPaintCopyTo24(bitmap, from);
}

void CopyPaintRect(BITMAPHANDLE& target, const BITMAPHANDLE& source, int32_t left, int32_t top, int32_t width,
                   int32_t height)
{
    if (L_CopyBitmapRect(&target, &source, BitmapStructSize, left, top, width, height) == LEAD_SUCCESS)
        return;
    L_InitBitmap(&target, BitmapStructSize, width, height, source.BitsPerPixel);
    L_AllocateBitmap(&target, 1);
    L_CopyBitmapProperties(&target, &source);
}
