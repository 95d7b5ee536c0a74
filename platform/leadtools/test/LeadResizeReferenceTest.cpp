// The nearest-pixel and bilinear resizes against plain reference
// implementations over a table of sizes: growing, shrinking, single rows and
// columns, odd sizes and rows long enough for the wide arithmetic.

#include "LeadBitmap.h"
#include "LeadTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace leadtest;

namespace {

// The name is a string literal that later becomes the test's suffix; the sizes are in pixels,
// width before height.
struct ReferenceSizeCase {
    const char* name;
    int32_t fromW, fromH, toW, toH;
};

// Rows are addressed in storage order, where row 0 is the bottom of the displayed picture. Both
// factors are widened before they are multiplied, so the offset is computed in size_t.
const uint8_t* StoredRow(const BITMAPHANDLE& b, int32_t row)
{
    return b.Data.data() + size_t(row) * size_t(b.BytesPerLine);
}

// The caller's seed makes the picture repeatable, and maxValue keeps 8-bit pixels within a chosen
// range of palette indexes. The distribution draws int32_t values because the standard does not
// allow it a byte-sized type; each value is narrowed when stored.
BITMAPHANDLE Random(int32_t w, int32_t h, int32_t bits, int32_t maxValue, uint32_t seed)
{
    BITMAPHANDLE b;
    L_InitBitmap(&b, sizeof(BITMAPHANDLE), w, h, bits);
    L_AllocateBitmap(&b, 1);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int32_t> value(0, maxValue);
    for (uint8_t& v : b.Data) {
        v = uint8_t(value(random));
    }
    return b;
}

// Along one axis: the two source positions and the weight of the second.
struct Tap {
    int32_t i0, i1;
    double w1;
};
Tap BilinearTap(int32_t i, int32_t from, int32_t to)
{
    // Pixel centres are mapped onto each other, hence the halves. Going from 2 to 4 pixels, output
    // 1 lies at 1.5 * 2 / 4 - 0.5 = 0.25, which takes three quarters of source 0 and one quarter
    // of source 1.
    const double centre = (i + 0.5) * from / to - 0.5;
    const double below = std::floor(centre);
    const int32_t f = int32_t(below);
    // At the edges both positions clamp to the same pixel, so the weight no longer matters. Output
    // 0 of the same example lies at -0.25: floor gives -1, and both -1 and 0 become source 0.
    return {std::clamp(f, 0, from - 1), std::clamp(f + 1, 0, from - 1), centre - below};
}

// Blue, green, red of a stored pixel (8-bit through the palette).
void Channels(const BITMAPHANDLE& b, int32_t x, int32_t row, double (&out)[3])
{
    const uint8_t* p = StoredRow(b, row);
    // An 8-bit pixel is an index, so its colour has to be looked up before it can be weighed;
    // averaging the indexes themselves would mix unrelated palette entries.
    if (b.BitsPerPixel == 8) {
        const RGBQUAD& e = b.Palette[p[x]];
        out[0] = e.rgbBlue;
        out[1] = e.rgbGreen;
        out[2] = e.rgbRed;
    } else {
        for (int c = 0; c < 3; ++c) {
            out[c] = p[3 * x + c];
        }
    }
}

// The exact bilinear colour of output pixel (x, row).
void BilinearExact(const BITMAPHANDLE& b, int32_t toW, int32_t toH, int32_t x, int32_t row, double (&acc)[3])
{
    // Both directions are weighed separately and multiplied, so the four weights add up to 1.
    // Working in stored rows instead of display rows gives the same colours, because the centre
    // mapping is symmetric from top to bottom.
    const Tap tx = BilinearTap(x, b.Width, toW);
    const Tap ty = BilinearTap(row, b.Height, toH);
    acc[0] = acc[1] = acc[2] = 0.0;
    const int32_t xs[2] = {tx.i0, tx.i1};
    const int32_t ys[2] = {ty.i0, ty.i1};
    const double wx[2] = {1.0 - tx.w1, tx.w1};
    const double wy[2] = {1.0 - ty.w1, ty.w1};
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 2; ++i) {
            double c[3];
            Channels(b, xs[i], ys[j], c);
            for (int k = 0; k < 3; ++k) {
                acc[k] += wy[j] * wx[i] * c[k];
            }
        }
    }
}

// The same rounded to whole channel values.
void BilinearReference(const BITMAPHANDLE& b, int32_t toW, int32_t toH, int32_t x, int32_t row, int32_t (&out)[3])
{
    double acc[3];
    BilinearExact(b, toW, toH, x, row, acc);
    for (int k = 0; k < 3; ++k) {
        // The weighted values are never negative, so lround takes exact halves upwards.
        out[k] = int32_t(std::lround(acc[k]));
    }
}

// Searches all 256 entries for the smallest squared distance over blue, green and red.
uint8_t NearestEntry(const BITMAPHANDLE& b, const int32_t (&bgr)[3])
{
    int32_t best = 0;
    int64_t bestDistance = INT64_MAX;
    for (int32_t i = 0; i < 256; ++i) {
        const RGBQUAD& e = b.Palette[i];
        const int64_t d0 = e.rgbBlue - bgr[0];
        const int64_t d1 = e.rgbGreen - bgr[1];
        const int64_t d2 = e.rgbRed - bgr[2];
        const int64_t d = d0 * d0 + d1 * d1 + d2 * d2;
        // The strict comparison keeps the lowest index when several entries are equally near.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return uint8_t(best);
}

class ResizeSizes : public ::testing::TestWithParam<ReferenceSizeCase> {
protected:
    // Binds the current case to a short name; the parameter outlives the fixture, so the reference
    // stays valid through the test body.
    const ReferenceSizeCase& s = GetParam();
};

TEST_P(ResizeSizes, BilinearColourMatchesTheReference)
{
    const BITMAPHANDLE source = Random(s.fromW, s.fromH, 24, 255, 7);
    // The resize replaces the bitmap's contents, so it runs on a copy and the untouched source
    // stays available for the reference.
    BITMAPHANDLE b = source;
    ASSERT_EQ(L_SizeBitmapInterpolate(&b, s.toW, s.toH, 17), LEAD_SUCCESS);
    ASSERT_EQ(b.Width, s.toW);
    ASSERT_EQ(b.Height, s.toH);
    for (int32_t row = 0; row < s.toH; ++row) {
        for (int32_t x = 0; x < s.toW; ++x) {
            double exact[3];
            // The comparison uses the unrounded colour. Rounding the reference first would turn a
            // tiny difference near a half into a whole step.
            BilinearExact(source, s.toW, s.toH, x, row, exact);
            const uint8_t* got = StoredRow(b, row) + 3 * size_t(x);
            for (int c = 0; c < 3; ++c) {
                // Rounded, up to the small error of fixed-point weights: off
                // by one only where the exact value lies at a rounding boundary.
                ASSERT_LE(std::abs(got[c] - exact[c]), 0.5 + 0.08)
                    << "pixel " << x << "," << row << " channel " << c << " exact " << exact[c];
            }
        }
    }
}

TEST_P(ResizeSizes, BilinearGreyPaletteMatchesTheReference)
{
    // Indexes of the grey ramp only.
    const BITMAPHANDLE source = Random(s.fromW, s.fromH, 8, LEAD_GREY_MAX, 11);
    BITMAPHANDLE b = source;
    ASSERT_EQ(L_SizeBitmapInterpolate(&b, s.toW, s.toH, 17), LEAD_SUCCESS);
    for (int32_t row = 0; row < s.toH; ++row) {
        for (int32_t x = 0; x < s.toW; ++x) {
            int32_t colour[3];
            BilinearReference(source, s.toW, s.toH, x, row, colour);
            const int32_t expected = NearestEntry(source, colour);
            // Neighbouring indexes of the ramp are neighbouring greys, so a distance of one index
            // means at most one step of grey. This holds because the source contains ramp indexes
            // alone.
            ASSERT_LE(std::abs(StoredRow(b, row)[x] - expected), 1) << "pixel " << x << "," << row;
        }
    }
}

TEST_P(ResizeSizes, BilinearColouredPaletteMatchesTheReference)
{
    // Coloured entries beside the ramp, used only in the last stored row, so
    // they show up after the grey rows have been filtered.
    BITMAPHANDLE source = Random(s.fromW, s.fromH, 8, LEAD_GREY_MAX, 13);
    source.Palette[251] = RGBQUAD{0, 255, 255, 0};
    source.Palette[252] = RGBQUAD{255, 0, 0, 0};
    source.Palette[253] = RGBQUAD{0, 0, 255, 0};
    // The last stored row is the top row of the displayed picture.
    uint8_t* last = source.Data.data() + size_t(s.fromH - 1) * size_t(source.BytesPerLine);
    // Even columns get 251, 253, 252 and then 251 again, as x % 3 runs 0, 2, 1 for x = 0, 2, 4.
    // Odd columns keep their grey, so the filter has to mix coloured and grey neighbours.
    for (int32_t x = 0; x < s.fromW; x += 2) {
        last[x] = uint8_t(251 + x % 3);
    }
    BITMAPHANDLE b = source;
    ASSERT_EQ(L_SizeBitmapInterpolate(&b, s.toW, s.toH, 17), LEAD_SUCCESS);
    for (int32_t row = 0; row < s.toH; ++row) {
        for (int32_t x = 0; x < s.toW; ++x) {
            int32_t colour[3];
            BilinearReference(source, s.toW, s.toH, x, row, colour);
            // Colours are compared here instead of indexes, since 251, 252 and 253 are yellow,
            // blue and red, and one step between them is a large change of colour.
            const RGBQUAD& got = source.Palette[StoredRow(b, row)[x]];
            const RGBQUAD& want = source.Palette[NearestEntry(source, colour)];
            // A channel one off may pick the neighbouring entry of the ramp.
            EXPECT_LE(std::abs(got.rgbBlue - want.rgbBlue), 2) << "pixel " << x << "," << row;
            EXPECT_LE(std::abs(got.rgbGreen - want.rgbGreen), 2) << "pixel " << x << "," << row;
            EXPECT_LE(std::abs(got.rgbRed - want.rgbRed), 2) << "pixel " << x << "," << row;
        }
    }
}

// Code 18 truncates i * from / to, while code 0 samples at pixel centres. Shrinking 3 to 2, output
// 1 takes source 1 under code 18 and source 2 under code 0, from 3 * 3 / 4. The products are
// formed in 64 bits.
TEST_P(ResizeSizes, NearestPixelMatchesTheReference)
{
    for (const int32_t code : {0, 18}) {
        for (const int32_t bits : {8, 24}) {
            // The whole range up to 255 is allowed for 8-bit pixels too, because nearest-pixel
            // resizing copies indexes without consulting the palette.
            const BITMAPHANDLE source = Random(s.fromW, s.fromH, bits, 255, 17);
            BITMAPHANDLE b = source;
            ASSERT_EQ(L_SizeBitmapInterpolate(&b, s.toW, s.toH, code), LEAD_SUCCESS);
            const int32_t bpp = bits / 8;
            auto sample = [code](int32_t i, int32_t from, int32_t to) {
                return code == 18 ? int32_t(int64_t(i) * from / to) : int32_t(int64_t(2 * i + 1) * from / (2 * int64_t(to)));
            };
            // Positions are sampled from the top display row and then converted to stored rows.
            // The order matters for code 18: from 3 rows to 2 it keeps the top two, stored rows 2
            // and 1, whereas sampling stored rows directly would keep 0 and 1.
            for (int32_t y = 0; y < s.toH; ++y) {
                // Display rows, top first.
                const int32_t sy = s.fromH - 1 - sample(y, s.fromH, s.toH);
                const uint8_t* in = StoredRow(source, sy);
                const uint8_t* out = StoredRow(b, s.toH - 1 - y);
                for (int32_t x = 0; x < s.toW; ++x) {
                    const int32_t sx = sample(x, s.fromW, s.toW);
                    // Compares 1 byte per pixel for 8 bits and 3 for 24 bits, and requires an
                    // exact match because nothing is blended.
                    for (int32_t c = 0; c < bpp; ++c) {
                        ASSERT_EQ(out[x * bpp + c], in[sx * bpp + c])
                            << "code " << code << ", " << bits << " bits, pixel " << x << "," << y;
                    }
                }
            }
        }
    }
}

// Several sizes exercise the edges of the mapping. With a single source row or column both taps
// clamp to the same position, and HeightOnly and WidthOnly leave one direction at its size, where
// each centre falls exactly on a source pixel and the second weight is 0.
INSTANTIATE_TEST_SUITE_P(LeadResize, ResizeSizes,
                         ::testing::Values(ReferenceSizeCase{"Grow", 5, 4, 13, 11}, ReferenceSizeCase{"Shrink", 17, 13, 6, 5},
                                           ReferenceSizeCase{"ShrinkByHalf", 16, 10, 8, 5},
                                           ReferenceSizeCase{"OneColumnTaller", 1, 7, 1, 15},
                                           ReferenceSizeCase{"OneColumnToBlock", 1, 9, 3, 4},
                                           ReferenceSizeCase{"OneRowWider", 9, 1, 20, 1}, ReferenceSizeCase{"OneRowToBlock", 9, 1, 4, 3},
                                           ReferenceSizeCase{"BlockToOneRow", 6, 5, 7, 1}, ReferenceSizeCase{"OnePixelToBlock", 1, 1, 5, 5},
                                           ReferenceSizeCase{"ToOnePixel", 2, 2, 1, 1}, ReferenceSizeCase{"OddSizes", 7, 5, 11, 3},
                                           ReferenceSizeCase{"HeightOnly", 8, 8, 8, 13}, ReferenceSizeCase{"WidthOnly", 9, 6, 4, 6},
                                           ReferenceSizeCase{"WideRows", 512, 4, 540, 5}, ReferenceSizeCase{"TileSize", 97, 61, 133, 140}),
                         [](const ::testing::TestParamInfo<ReferenceSizeCase>& info) { return std::string(info.param.name); });

} // namespace
