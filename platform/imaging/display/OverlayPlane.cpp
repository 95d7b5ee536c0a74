/*
 * Draws packed overlay bits onto a bitmap and, in the other direction, gathers such bits out of
 * pixel samples. Point queries and drawing share one length-checked bit lookup, so a plane that is
 * too short reads as unmarked past its end. Drawing cuts the overlay to the image, then reads,
 * paints and writes back row by row, taking the neighbouring rows along when borders are wanted.
 * Extraction packs its bits in the order that the lookup expects.
 */
#include "OverlayPlane.h"

#include <algorithm>

namespace {

// Bit n sits in byte n / 8 at position n % 8: n = 10 is byte 1, mask 4. The length test has to
// come before the read.
bool bitAt(const OverlayPlane& plane, uint64_t n)
{
    const uint64_t byte = n >> 3;
    return plane.Bits != nullptr && byte < plane.Length && (plane.Bits[byte] & (1u << (n & 7))) != 0;
}

} // namespace

bool OverlayBitAt(const OverlayPlane& plane, int32_t x, int32_t y)
{
    // The origin counts from 1, so with OriginRow 3 image row 2 is overlay row 0. 64-bit
    // arithmetic keeps extreme origins from overflowing.
    const int64_t r = int64_t(y) - (int64_t(plane.OriginRow) - 1);
    const int64_t c = int64_t(x) - (int64_t(plane.OriginColumn) - 1);
    if (r < 0 || r >= plane.Rows || c < 0 || c >= plane.Columns)
        return false;
    return bitAt(plane, uint64_t(r) * uint64_t(plane.Columns) + uint64_t(c));
}

bool DrawOverlayPlane(pBITMAPHANDLE bitmap, const OverlayPlane& plane, COLORREF colour, bool border)
{
    if (bitmap == nullptr || !bitmap->IsAllocated() || bitmap->Width <= 0 || bitmap->Height <= 0)
        return false;
    const int32_t w = bitmap->Width;
    const int32_t h = bitmap->Height;
    const int32_t b = bitmap->BitsPerPixel / 8;
    if (b != 1 && b != 3)
        return false;
    if (plane.Bits == nullptr || plane.Length == 0 || plane.Rows <= 0 || plane.Columns <= 0)
        return true;

    // The image rows and columns the overlay covers, cut to the image.
    const int64_t top = int64_t(plane.OriginRow) - 1;
    const int64_t left = int64_t(plane.OriginColumn) - 1;
    // An overlay wholly outside gives an empty range: origin row -4 with 3 rows has top -5 and end
    // -2, and both clamp to 0.
    const int32_t firstRow = int32_t(std::clamp<int64_t>(top, 0, h));
    const int32_t endRow = int32_t(std::clamp<int64_t>(top + plane.Rows, 0, h));
    const int32_t firstColumn = int32_t(std::clamp<int64_t>(left, 0, w));
    const int32_t endColumn = int32_t(std::clamp<int64_t>(left + plane.Columns, 0, w));

    const uint8_t mark[3] = {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)};
    const int32_t rowBytes = w * b;
    // Rows count from the bottom: row y - 1 lies under row y in the picture.
    std::vector<uint8_t> current(static_cast<size_t>(rowBytes));
    std::vector<uint8_t> lower(static_cast<size_t>(rowBytes));
    std::vector<uint8_t> upper(static_cast<size_t>(rowBytes));

    // In 8-bit rows a picture pixel that is already 255 counts as a mark too, so no border is
    // painted over it.
    auto isMark = [&](const uint8_t* p) {
        return b == 1 ? p[0] == 255 : (p[0] == mark[0] && p[1] == mark[1] && p[2] == mark[2]);
    };
    auto paint = [&](uint8_t* p, bool marked) {
        if (b == 1) {
            p[0] = marked ? 255 : 0;
        } else {
            p[0] = marked ? mark[0] : 0;
            p[1] = marked ? mark[1] : 0;
            p[2] = marked ? mark[2] : 0;
        }
    };

    // Each pass writes its rows back before the next one reads them. A marked pixel blackened as
    // the border of the row above is therefore painted again in its own pass, and marks already
    // drawn above are recognised and kept.
    for (int32_t i = firstRow; i < endRow; ++i) {
        const int32_t y = h - 1 - i;   // bitmap row of image row i
        int32_t read = L_GetBitmapRow(bitmap, current.data(), y, rowBytes);
        if (border) {
            if (y > 0)
                read = L_GetBitmapRow(bitmap, lower.data(), y - 1, rowBytes);
            if (y < h - 1)
                read = L_GetBitmapRow(bitmap, upper.data(), y + 1, rowBytes);
        }
        if (read <= 0)
            continue;
        // Counted from the uncut top, so rows cut off above the image are skipped in the bits:
        // with top -5, image row 0 starts at overlay row 5.
        const uint64_t rowStart = uint64_t(i - top) * uint64_t(plane.Columns);
        for (int32_t x = firstColumn; x < endColumn; ++x) {
            if (!bitAt(plane, rowStart + uint64_t(x - left)))
                continue;
            const size_t p = size_t(x) * size_t(b);
            paint(current.data() + p, true);
            if (!border)
                continue;
            if (x < w - 1 && !isMark(current.data() + p + size_t(b)))
                paint(current.data() + p + size_t(b), false);
            if (x > 0 && !isMark(current.data() + p - size_t(b)))
                paint(current.data() + p - size_t(b), false);
            if (y > 0 && !isMark(lower.data() + p))
                paint(lower.data() + p, false);
            if (y < h - 1 && !isMark(upper.data() + p))
                paint(upper.data() + p, false);
        }
        L_PutBitmapRow(bitmap, current.data(), y, rowBytes);
        if (border) {
            if (y > 0)
                L_PutBitmapRow(bitmap, lower.data(), y - 1, rowBytes);
            if (y < h - 1)
                L_PutBitmapRow(bitmap, upper.data(), y + 1, rowBytes);
        }
    }
    return true;
}

std::vector<uint8_t> ExtractEmbeddedOverlayBits(const uint8_t* pixels, size_t length, int32_t rows, int32_t columns,
                                                int32_t bytesPerPixel, int32_t bitPosition)
{
    std::vector<uint8_t> bits;
    if (pixels == nullptr || rows <= 0 || columns <= 0 || bytesPerPixel <= 0 || bitPosition < 0 || bitPosition > 15)
        return bits;
    const uint64_t count = uint64_t(rows) * uint64_t(columns);
    // Rounded up to whole bytes: 3 x 3 is 9 bits in 2 bytes. Samples that are not examined stay 0.
    bits.assign(size_t((count + 7) / 8), 0);
    const uint16_t mask = uint16_t(1u << bitPosition);
    for (int32_t i = 0; i + 1 < rows; ++i) {
        for (int32_t j = 0; j + 1 < columns; ++j) {
            const uint64_t n = uint64_t(i) * uint64_t(columns) + uint64_t(j);
            const uint64_t at = n * uint64_t(bytesPerPixel);
            // Offsets only grow, so the first sample that does not fit ends the scan; the vector
            // keeps its full size and the bits found so far.
            if (at + 1 >= length)
                return bits;
            const uint16_t value = uint16_t(pixels[at] | (pixels[at + 1] << 8));
            if ((value & mask) == mask)
                bits[size_t(n / 8)] |= uint8_t(1u << (n % 8));
        }
    }
    return bits;
}
