// The shadow offsets: the sixteen displacements in their order, and indices
// outside the table leave the outputs alone.

#include "ShadowOffsets.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

TEST(ShadowOffsets, SixteenPairsInTableOrder)
{
    // Row i is {dx, dy} for index i: the four straight neighbours, the four diagonals, then the
    // same eight at distance two.
    const int32_t expected[16][2] = {{-1, 0}, {0, -1}, {1, 0},   {0, 1},  {-1, -1}, {1, 1},  {1, -1}, {-1, 1},
                                     {-2, 0}, {0, -2}, {2, 0},   {0, 2},  {-2, -2}, {2, 2},  {2, -2}, {-2, 2}};
    for (int32_t i = 0; i < 16; ++i) {
        // 99 occurs nowhere in the table, so an output left unwritten fails the comparison.
        int32_t dx = 99;
        int32_t dy = 99;
        GetShadowOffset(i, dx, dy);
        EXPECT_EQ(dx, expected[i][0]) << "index " << i;
        EXPECT_EQ(dy, expected[i][1]) << "index " << i;
    }
}

TEST(ShadowOffsets, TheSecondHalfRepeatsTheDirectionsAtDistanceTwo)
{
    std::set<std::pair<int32_t, int32_t>> near;
    for (int32_t i = 0; i < 8; ++i) {
        // Outputs all left at zero would satisfy the doubling checks; the checks on the set catch
        // that case.
        int32_t dx = 0;
        int32_t dy = 0;
        int32_t fx = 0;
        int32_t fy = 0;
        GetShadowOffset(i, dx, dy);
        // For example, index 4 gives (-1, -1), so index 12 must give (-2, -2).
        GetShadowOffset(i + 8, fx, fy);
        EXPECT_EQ(fx, 2 * dx);
        EXPECT_EQ(fy, 2 * dy);
        near.insert({dx, dy});
    }
    // All eight neighbours, none twice and never the centre.
    EXPECT_EQ(near.size(), 8u);
    EXPECT_EQ(near.count({0, 0}), 0u);
}

TEST(ShadowOffsets, IndicesOutsideTheTableLeaveTheOutputsAlone)
{
    // -1 and 16 lie directly beside the valid range 0 to 15.
    for (int32_t index : {-1, 16, -100, 1000}) {
        int32_t dx = 7;
        int32_t dy = -7;
        GetShadowOffset(index, dx, dy);
        EXPECT_EQ(dx, 7) << "index " << index;
        EXPECT_EQ(dy, -7) << "index " << index;
    }
}

} // namespace
