// Mirroring, turning and nearest-pixel resampling of display bitmaps.

#include "LeadBitmap.h"
#include "LeadBitmapInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

using namespace lead_detail;

// Mirrors, turns and resamples display bitmaps by moving whole pixels, without blending colours.
// Mirroring swaps pixels or rows in place, while turning fills a new buffer and swaps it into the
// record once complete. Resampling writes into a second bitmap whose size sets the scale. Rows are
// stored from the bottom up, which matters for turning, where positions are worked out in display
// coordinates.
int32_t L_FlipBitmap(pBITMAPHANDLE bitmap)
{
    const int32_t status = CheckWritable(bitmap);
    if (status != LEAD_SUCCESS) {
        return status;
    }
    const int32_t bpp = BytesPerPixel(*bitmap);
    for (int32_t y = 0; y < bitmap->Height; ++y) {
        uint8_t* row = RowPtr(*bitmap, y);
        for (int32_t l = 0, r = bitmap->Width - 1; l < r; ++l, --r) {
            std::swap_ranges(row + size_t(l) * bpp, row + size_t(l + 1) * bpp, row + size_t(r) * bpp);
        }
    }
    return LEAD_SUCCESS;
}

// Swaps rows from both ends towards the middle, turning the picture upside down; with an odd
// height the middle row stays. Only the pixel bytes of a row move.
int32_t L_ReverseBitmap(pBITMAPHANDLE bitmap)
{
    const int32_t status = CheckWritable(bitmap);
    if (status != LEAD_SUCCESS) {
        return status;
    }
    const size_t bytes = size_t(bitmap->Width) * BytesPerPixel(*bitmap);
    for (int32_t t = 0, b = bitmap->Height - 1; t < b; ++t, --b) {
        std::swap_ranges(RowPtr(*bitmap, t), RowPtr(*bitmap, t) + bytes, RowPtr(*bitmap, b));
    }
    return LEAD_SUCCESS;
}

namespace {

// The pixel bytes of the fill colour for this bitmap.
void FillPixel(const BITMAPHANDLE& b, COLORREF fill, uint8_t (&out)[3])
{
    if (b.BitsPerPixel == 8) {
        // A palette index colour carries the index in its low byte and is used directly; any other
        // colour is matched to the nearest entry.
        if (IsPaletteIndexColor(fill)) {
            out[0] = uint8_t(fill & 0xFF);
        } else {
            NearestPaletteIndex nearest(b.Palette);
            out[0] = nearest(GetRValue(fill), GetGValue(fill), GetBValue(fill));
        }
        return;
    }
    if (IsPaletteIndexColor(fill)) {
        const RGBQUAD& e = b.Palette[fill & 0xFF];
        out[0] = e.rgbBlue;
        out[1] = e.rgbGreen;
        out[2] = e.rgbRed;
    } else {
        out[0] = GetBValue(fill);
        out[1] = GetGValue(fill);
        out[2] = GetRValue(fill);
    }
}

} // namespace

// Turns clockwise by angle hundredths of a degree. Without ROTATE_RESIZE the picture keeps its
// size and corners turned outside are lost. Result pixels with no source pixel take the fill
// colour. The bitmap changes only at the final swap, so an error leaves it whole.
int32_t L_RotateBitmap(pBITMAPHANDLE bitmap, int32_t angle, uint32_t flags, COLORREF fill)
{
    const int32_t status = CheckWritable(bitmap);
    if (status != LEAD_SUCCESS) {
        return status;
    }
    if ((flags & ~ROTATE_RESIZE) != 0) {
        return LEAD_ERROR_INV_PARAMETER;
    }
    // The remainder keeps the sign of angle: -9000 stays negative here and becomes 27000 below.
    int32_t turn = angle % 36000;
    if (turn < 0) {
        turn += 36000;
    }
    if (turn == 0) {
        return LEAD_SUCCESS;
    }
    const bool resize = (flags & ROTATE_RESIZE) != 0;
    const int32_t w = bitmap->Width;
    const int32_t h = bitmap->Height;
    const int32_t bpp = BytesPerPixel(*bitmap);

    // Size of the result and, for each result pixel in display coordinates
    // (y down), the source pixel it shows, by the inverse turn about the
    // centres of both pictures.
    int32_t nw = w;
    int32_t nh = h;
    const double radians = turn * M_PI / 18000.0;
    const bool quarter = turn % 9000 == 0;
    // Quarter turns use exact values, since the tiny error of cos and sin could push a position
    // across a pixel edge before it is rounded down.
    const double c = quarter ? double((turn == 18000) ? -1 : 0) : std::cos(radians);
    const double s = quarter ? double(turn == 9000 ? 1 : (turn == 27000 ? -1 : 0)) : std::sin(radians);
    if (resize) {
        if (quarter) {
            if (turn != 18000) {
                std::swap(nw, nh);
            }
        } else {
            // The box around the turned picture: 100 x 50 at 4500 needs 106.07 each way, so 107 x
            // 107. The small subtraction keeps rounding noise from adding a row or column.
            nw = int32_t(std::ceil(std::abs(w * c) + std::abs(h * s) - 1e-9));
            nh = int32_t(std::ceil(std::abs(w * s) + std::abs(h * c) - 1e-9));
        }
    }
    BITMAPHANDLE result;
    const int32_t made = ResetPixels(result, nw, nh, bitmap->BitsPerPixel);
    if (made != LEAD_SUCCESS) {
        return made;
    }
    uint8_t fillBytes[3] = {0, 0, 0};
    FillPixel(*bitmap, fill, fillBytes);
    // Clockwise on screen (y down): a result offset (u, v) from the centre
    // comes from the source offset (u cos + v sin, -u sin + v cos).
    const double ncx = nw / 2.0;
    const double ncy = nh / 2.0;
    const double ocx = w / 2.0;
    const double ocy = h / 2.0;
    for (int32_t y = 0; y < nh; ++y) {
        uint8_t* out = RowPtr(result, nh - 1 - y);
        for (int32_t x = 0; x < nw; ++x, out += bpp) {
            // Positions are taken at pixel centres. Turning 4 x 2 by 9000 gives 2 x 4; result
            // pixel (0, 0) has u = -0.5 and v = -1.5, which leads to source position (0.5, 1.5),
            // the bottom left pixel.
            const double u = x + 0.5 - ncx;
            const double v = y + 0.5 - ncy;
            const double sxf = u * c + v * s + ocx;
            const double syf = -u * s + v * c + ocy;
            // A plain cast would round -0.3 to 0 and repeat the edge pixel where the fill colour
            // belongs.
            const int64_t sx = int64_t(std::floor(sxf));
            const int64_t sy = int64_t(std::floor(syf));
            if (sx < 0 || sy < 0 || sx >= w || sy >= h) {
                std::memcpy(out, fillBytes, size_t(bpp));
                continue;
            }
            std::memcpy(out, RowPtr(*bitmap, int32_t(h - 1 - sy)) + sx * bpp, size_t(bpp));
        }
    }
    // Only the pixels and size fields are exchanged; the palette and paint adjustments stay with
    // the bitmap.
    bitmap->Data.swap(result.Data);
    bitmap->Width = nw;
    bitmap->Height = nh;
    bitmap->BytesPerLine = result.BytesPerLine;
    return LEAD_SUCCESS;
}

// Fills the target at its present size with the nearest source pixels. Only pixel bytes are
// copied, so an 8-bit target shows them through its own palette.
int32_t L_ResizeBitmap(const BITMAPHANDLE* source, pBITMAPHANDLE target, uint32_t flags)
{
    int32_t status = CheckBitmap(source);
    if (status != LEAD_SUCCESS) {
        return status;
    }
    status = CheckWritable(target);
    if (status != LEAD_SUCCESS) {
        return status;
    }
    if (flags != 0 || source == target) {
        return LEAD_ERROR_INV_PARAMETER;
    }
    if (source->BitsPerPixel != target->BitsPerPixel) {
        return LEAD_ERROR_INV_BITS_PER_PIXEL;
    }
    const int32_t bpp = BytesPerPixel(*source);
    std::vector<int32_t> columns(size_t(target->Width));
    for (int32_t x = 0; x < target->Width; ++x) {
        // Maps the centre of each target column to a source column, once for all rows. From 10
        // columns to 4 this picks 1, 3, 6 and 8; since 2x + 1 is below twice the target width, the
        // result stays inside the source.
        columns[size_t(x)] = int32_t((int64_t(2 * x + 1) * source->Width) / (2 * int64_t(target->Width)));
    }
    for (int32_t y = 0; y < target->Height; ++y) {
        const int32_t sy = int32_t((int64_t(2 * y + 1) * source->Height) / (2 * int64_t(target->Height)));
        const uint8_t* in = RowPtr(*source, sy);
        uint8_t* out = RowPtr(*target, y);
        for (int32_t x = 0; x < target->Width; ++x) {
            std::memcpy(out + size_t(x) * bpp, in + size_t(columns[size_t(x)]) * bpp, size_t(bpp));
        }
    }
    return LEAD_SUCCESS;
}
