// The orientation steps of a read: the slots of a turned or mirrored image and
// the pixel-spacing text.

#include "LoaderTestSupport.h"

#include <array>
#include <string>

namespace {

// Checks how a turn or a mirroring rearranges an image's eight orientation values and its display
// width, and how a pixel-spacing text becomes a number. The fixture allocates one image; each
// table row then turns it once, and slotValues reads the slots back for comparison with the row.
class Geometry : public loadertest::LoaderTest
{
protected:
    Geometry() { allocate(0, 1); }
    std::array<int16_t, 8> slotValues(int32_t i)
    {
        std::array<int16_t, 8> s{};
        // The record's slots count from 1, so slot 1 lands at index 0.
        for (int k = 0; k < 8; ++k)
            s[k] = store.GetDataChange(0, i)->Orientation[k + 1];
        return s;
    }
};

struct TurnCase
{
    const char* name;
    int32_t degrees;
    bool mirror;
    std::array<int16_t, 8> expected;
    bool sizeExchanged;
};

class RotateOrientation : public Geometry, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(RotateOrientation, PermutesTheSlotsAndFollowsQuarterTurns)
{
    tagData* header = store.GetDataStruct(0, 1);
    // Unequal sides make an exchange visible in the width alone.
    header->DisplayWidth = 300;
    header->DisplayHeight = 200;
    loader.RotateImageOrientation(0, 1, GetParam().degrees, GetParam().mirror);
    EXPECT_EQ(slotValues(1), GetParam().expected);
    EXPECT_EQ(header->DisplayWidth, GetParam().sizeExchanged ? 200 : 300);
}

// A fresh record holds 1 to 8. Mirroring reverses the first seven places and keeps the eighth: the
// half turn's 5 6 7 8 1 2 3 4 becomes 3 2 1 8 7 6 5 4.
INSTANTIATE_TEST_SUITE_P(
    Table, RotateOrientation,
    ::testing::Values(TurnCase{"Plus90", 90, false, {7, 8, 1, 2, 3, 4, 5, 6}, true},
                      TurnCase{"Minus270", -270, false, {7, 8, 1, 2, 3, 4, 5, 6}, true},
                      TurnCase{"Minus90", -90, false, {3, 4, 5, 6, 7, 8, 1, 2}, true},
                      TurnCase{"Half", 180, false, {5, 6, 7, 8, 1, 2, 3, 4}, false},
                      TurnCase{"HalfMirrored", 180, true, {3, 2, 1, 8, 7, 6, 5, 4}, false},
                      TurnCase{"MirrorOnly", 0, true, {7, 6, 5, 4, 3, 2, 1, 8}, false},
                      TurnCase{"Other", 45, false, {1, 2, 3, 4, 5, 6, 7, 8}, false}),
    [](const ::testing::TestParamInfo<TurnCase>& info) { return std::string(info.param.name); });

TEST(ParsePixelSpacing, FirstValueOfTheText)
{
    // The comma counts as a decimal point, and the backslash ends the first value.
    EXPECT_FLOAT_EQ(SeriesLoader::ParsePixelSpacing("0,5\\0,5"), 0.5f);
    EXPECT_FLOAT_EQ(SeriesLoader::ParsePixelSpacing(" 0.7/0.8 "), 0.7f);
    EXPECT_FLOAT_EQ(SeriesLoader::ParsePixelSpacing("0.3 0.4"), 0.3f);
    EXPECT_FLOAT_EQ(SeriesLoader::ParsePixelSpacing(""), 0.0f);
    EXPECT_FLOAT_EQ(SeriesLoader::ParsePixelSpacing("abc"), 0.0f);
}

} // namespace
