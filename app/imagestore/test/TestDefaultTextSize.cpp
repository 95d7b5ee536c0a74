/*
 * Checks that a screen's pixel count gets the text size of the nearest reference, the smaller one
 * on a tie.
 */
#include "DefaultTextSize.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

struct TextSizeCase
{
    int32_t pixels;
    int32_t textSize;
};

void PrintTo(const TextSizeCase& c, std::ostream* os) { *os << c.pixels << " pixels"; }

class DefaultTextSize : public ::testing::TestWithParam<TextSizeCase>
{
};

TEST_P(DefaultTextSize, NearestReferenceWins)
{
    EXPECT_EQ(DefaultTextSizeForPixels(GetParam().pixels), GetParam().textSize) << GetParam().pixels;
}

// The step from 12 to 14 comes after 1650000, not at 1692160, the middle of 1280x1024 and
// 1920x1080, so the references are not those exact products. INT_MIN matters because subtracting a
// positive reference from it in 32 bits would overflow.
INSTANTIATE_TEST_SUITE_P(
    Table, DefaultTextSize,
    ::testing::Values(TextSizeCase{1280 * 1024, 12}, TextSizeCase{1920 * 1080, 14}, TextSizeCase{2560 * 1440, 18},
                      TextSizeCase{1024 * 768, 10},
                      // exactly between two references: the smaller one
                      TextSizeCase{1650000, 12}, TextSizeCase{1150000, 10}, TextSizeCase{5500000, 20},
                      // one pixel past the middle
                      TextSizeCase{1650001, 14},
                      TextSizeCase{3000000, 16}, TextSizeCase{6000000, 22}, TextSizeCase{6000001, 22}, TextSizeCase{INT_MAX, 22},
                      TextSizeCase{0, 10}, TextSizeCase{-5, 10}, TextSizeCase{INT_MIN, 10}));

} // namespace
