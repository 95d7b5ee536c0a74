// Convolution with a square kernel and the additive combine of display
// bitmaps.

#include "LeadBitmap.h"
#include "LeadBitmapInternal.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

using namespace lead_detail;

namespace {

// Filters a bitmap with a square kernel and adds one bitmap onto another, both in place on the
// target's pixels. Each operation checks its records and parameters first, then works byte by
// byte, holding results to ChannelMax so that sums in 8-bit pictures cannot turn into reserved
// colours. Target pixels that already hold a reserved value are skipped. Where the pixels being
// read could also be the ones being written, they are read from a copy.
constexpr int32_t kMaxKernelDimension = 15;

// Largest value a channel may take: 8-bit pictures keep to the grey ramp.
int32_t ChannelMax(const BITMAPHANDLE& b) { return b.BitsPerPixel == 8 ? LEAD_GREY_MAX : 255; }

} // namespace

// Each output channel is the kernel-weighted sum of its neighbourhood, divided by Divisor, plus
// Bias, then clamped. A refused kernel leaves the pixels untouched.
int32_t L_SpatialFilterBitmap(pBITMAPHANDLE bitmap, const SPATIALFLT* kernelBlock)
{
    const int32_t status = CheckWritable(bitmap);
    if (status != LEAD_SUCCESS) {
        return status;
    }
    // An odd dimension gives the kernel a centre pixel, with n / 2 neighbours on either side.
    if (kernelBlock == nullptr || kernelBlock->StructSize != SPATIALFLT_STRUCT_SIZE || kernelBlock->Divisor == 0
        || kernelBlock->Dimension < 1 || kernelBlock->Dimension > kMaxKernelDimension
        || kernelBlock->Dimension % 2 == 0) {
        return LEAD_ERROR_INV_PARAMETER;
    }
    const int32_t n = kernelBlock->Dimension;
    const int32_t half = n / 2;
    std::vector<int32_t> k(size_t(n) * n);
    // The n * n coefficients follow directly after the SPATIALFLT header, row by row, so the
    // caller's block must be that much longer than the structure itself.
    std::memcpy(k.data(), reinterpret_cast<const unsigned char*>(kernelBlock) + sizeof(SPATIALFLT),
                k.size() * sizeof(int32_t));
    const int64_t divisor = kernelBlock->Divisor;
    const int64_t bias = kernelBlock->Bias;
    const int32_t maxValue = ChannelMax(*bitmap);
    const bool indexed = bitmap->BitsPerPixel == 8;
    const int32_t bpp = BytesPerPixel(*bitmap);
    const int32_t w = bitmap->Width;
    const int32_t h = bitmap->Height;

    std::vector<uint8_t> source;
    try {
        // Sums read this copy; reading the bitmap itself would feed pixels already filtered into
        // their neighbours.
        source.assign(bitmap->Data.begin(), bitmap->Data.begin() + ptrdiff_t(size_t(h) * bitmap->BytesPerLine));
    } catch (const std::bad_alloc&) {
        return LEAD_ERROR_NO_MEMORY;
    }
    const size_t line = size_t(bitmap->BytesPerLine);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* out = RowPtr(*bitmap, y);
        for (int32_t x = 0; x < w; ++x) {
            for (int32_t ch = 0; ch < bpp; ++ch) {
                const size_t at = size_t(x) * bpp + ch;
                if (indexed && out[at] > LEAD_GREY_MAX) {
                    continue; // reserved colours stay where they are
                }
                // 64 bits hold the largest case, 225 products of a 32-bit coefficient and a byte.
                int64_t sum = 0;
                // Kernel row 0 is the top row of the neighbourhood as displayed.
                for (int32_t ky = 0; ky < n; ++ky) {
                    // Stored rows run from the bottom up, so kernel row 0 reads the higher row y +
                    // half. Beyond the border the edge pixel repeats: with n = 3 and y = 0 the
                    // rows read are 1, 0 and 0.
                    const int32_t sy = std::clamp(y + half - ky, 0, h - 1);
                    const uint8_t* in = source.data() + size_t(sy) * line;
                    for (int32_t kx = 0; kx < n; ++kx) {
                        const int32_t sx = std::clamp(x + kx - half, 0, w - 1);
                        sum += int64_t(k[size_t(ky) * n + kx]) * in[size_t(sx) * bpp + ch];
                    }
                }
                // The division drops the fraction towards zero before the bias is added: a sum of
                // -7 with divisor 2 and bias 10 gives -3 + 10 = 7.
                const int64_t value = sum / divisor + bias;
                out[at] = uint8_t(std::clamp<int64_t>(value, 0, maxValue));
            }
        }
    }
    return LEAD_SUCCESS;
}

// Adds a rectangle of the source to the target, channel by channel, stopping at the channel's
// maximum. dstY and srcY count stored rows, from the bottom of the picture. Source and target may
// be the same bitmap.
int32_t L_CombineBitmap(pBITMAPHANDLE target, int32_t dstX, int32_t dstY, int32_t width, int32_t height,
                        const BITMAPHANDLE* source, int32_t srcX, int32_t srcY, uint32_t flags)
{
    int32_t status = CheckWritable(target);
    if (status != LEAD_SUCCESS) {
        return status;
    }
    status = CheckBitmap(source);
    if (status != LEAD_SUCCESS) {
        return status;
    }
    if (flags != COMBINE_ADD) {
        return LEAD_ERROR_INV_PARAMETER;
    }
    // The loop adds byte to byte, which needs the same pixel layout on both sides.
    if (source->BitsPerPixel != target->BitsPerPixel) {
        return LEAD_ERROR_INV_BITS_PER_PIXEL;
    }
    if (width <= 0 || height <= 0) {
        return LEAD_ERROR_INV_RECT;
    }
    // Cut the rectangle to both bitmaps (64-bit: no wrap-around).
    int64_t x0 = 0;
    int64_t y0 = 0;
    int64_t x1 = width;
    int64_t y1 = height;
    // x0..x1 and y0..y1 are offsets within the rectangle, shared by both bitmaps. With dstX -5,
    // srcX 2, width 20, a target 10 wide and a source 100 wide, x0 is 5 and x1 is 15: target
    // columns 0..9 receive source columns 7..16.
    x0 = std::max({x0, -int64_t(dstX), -int64_t(srcX)});
    y0 = std::max({y0, -int64_t(dstY), -int64_t(srcY)});
    x1 = std::min({x1, int64_t(target->Width) - dstX, int64_t(source->Width) - srcX});
    y1 = std::min({y1, int64_t(target->Height) - dstY, int64_t(source->Height) - srcY});
    if (x0 >= x1 || y0 >= y1) {
        return LEAD_ERROR_INV_RECT;
    }
    const int32_t maxValue = ChannelMax(*target);
    const bool indexed = target->BitsPerPixel == 8;
    const int32_t bpp = BytesPerPixel(*target);
    const bool same = source == target;
    std::vector<uint8_t> copy;
    // Within one bitmap the two areas may overlap, and sums already written would be added again
    // without the copy.
    if (same) {
        try {
            copy = source->Data;
        } catch (const std::bad_alloc&) {
            return LEAD_ERROR_NO_MEMORY;
        }
    }
    for (int64_t y = y0; y < y1; ++y) {
        const uint8_t* in = (same ? copy.data() + size_t(srcY + y) * size_t(source->BytesPerLine)
                                  : RowPtr(*source, int32_t(srcY + y)))
                            + size_t(srcX + x0) * bpp;
        uint8_t* out = RowPtr(*target, int32_t(dstY + y)) + size_t(dstX + x0) * bpp;
        const size_t bytes = size_t(x1 - x0) * bpp;
        for (size_t i = 0; i < bytes; ++i) {
            if (indexed && out[i] > LEAD_GREY_MAX) {
                continue;
            }
            out[i] = uint8_t(std::min<int32_t>(int32_t(out[i]) + in[i], maxValue));
        }
    }
    return LEAD_SUCCESS;
}
