#include "DefaultTextSize.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

struct SizeCase
{
    int32_t pixels;
    int32_t textSize;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.pixels << " pixels"; }

class DefaultTextSize : public ::testing::TestWithParam<SizeCase>
{
};

TEST_P(DefaultTextSize, NearestReferenceWins)
{
    EXPECT_EQ(DefaultTextSizeForPixels(GetParam().pixels), GetParam().textSize) << GetParam().pixels;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DefaultTextSize,
    ::testing::Values(SizeCase{1280 * 1024, 12}, SizeCase{1920 * 1080, 14}, SizeCase{2560 * 1440, 18},
                      SizeCase{1024 * 768, 10},
                      // exactly between two references: the smaller one
                      SizeCase{1650000, 12}, SizeCase{1150000, 10}, SizeCase{5500000, 20},
                      // one pixel past the middle
                      SizeCase{1650001, 14},
                      SizeCase{3000000, 16}, SizeCase{6000000, 22}, SizeCase{6000001, 22}, SizeCase{INT_MAX, 22},
                      SizeCase{0, 10}, SizeCase{-5, 10}, SizeCase{INT_MIN, 10}));

} // namespace
