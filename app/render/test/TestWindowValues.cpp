// Window values: marking frames for rebuilding, and the non-square pixel
// test.

#include "RenderTestSupport.h"
#include "SettingsGlobals.h"
#include "WindowValues.h"

#include <string>

using namespace rendertest;

TEST_F(StoreFixture, SetImageWindowValuesMarksEveryFrame)
{
    loadSeries(2, 1, 3, 6, 4);
    // A copy, not a reference: the comparison at the end would otherwise hold the bitmap against
    // itself and could not notice a rebuild.
    const std::vector<uint8_t> pixels = store.GetLeadBitmap(2, 1, 1)->Data;
    SetImageWindowValues(store, 2, 1, 400, 40);
    const tagCW* cw = store.GetCWStruct(2, 1);
    EXPECT_EQ(400, cw->Width);
    EXPECT_EQ(40, cw->Centre);
    EXPECT_TRUE(store.HasDataChange(2, 1)->WindowChanged);
    for (int32_t f = 0; f < 3; ++f)
        EXPECT_TRUE(store.GetFrameData(2, 1, f)->FrameWindowChanged) << f;
    // The bitmaps wait for the paint.
    EXPECT_EQ(pixels, store.GetLeadBitmap(2, 1, 1)->Data);
}

TEST_F(StoreFixture, SetImageWindowValuesIgnoresImagesThatAreNotLoaded)
{
    loadSeries(2, 1, 1, 6, 4);
    // Looking up a missing image could add an entry to the store. The count, taken before the
    // calls and compared after them, shows that image 0, images 2 and 4999 and the series 999 and
    // -1 leave nothing behind.
    const size_t entries = store.EntryCount();
    SetImageWindowValues(store, 2, 0, 400, 40);
    SetImageWindowValues(store, 2, 4999, 400, 40);
    SetImageWindowValues(store, 2, 2, 400, 40);
    SetImageWindowValues(store, 999, 1, 400, 40);
    SetImageWindowValues(store, -1, 1, 400, 40);
    EXPECT_EQ(entries, store.EntryCount());
    // The first call named image 0, so its width would read 400 here had the values been written.
    EXPECT_EQ(0, store.GetCWStruct(2, 0)->Width);
}

namespace {

struct SpacingCase {
    std::string name;
    float row;
    float column;
    bool fix;
    double threshold;
    bool expected;
};

std::ostream& operator<<(std::ostream& out, const SpacingCase& c) { return out << c.name; }

class AsymSpacing : public StoreFixture, public ::testing::WithParamInterface<SpacingCase>
{};

} // namespace

TEST_P(AsymSpacing, MagnitudesComparedWithTheThreshold)
{
    const SpacingCase& c = GetParam();
    loadSeries(2, 1, 1, 6, 4);
    store.HasDataChange(2, 1)->RowSpacing = c.row;
    store.HasDataChange(2, 1)->ColumnSpacing = c.column;
    // Both settings are globals shared with other tests. The checks in between are EXPECT and not
    // ASSERT, because a failed ASSERT would leave the function before the old values are put back.
    const bool fix = FixAsymPixelSpacing;
    const double threshold = AsymPixelSpacing;
    FixAsymPixelSpacing = c.fix;
    AsymPixelSpacing = c.threshold;
    EXPECT_EQ(c.expected, IsAsymPixelSpacing(store, 2, 1));
    // Image 2 is not loaded and must answer false in each case, even where image 1 answers true.
    EXPECT_FALSE(IsAsymPixelSpacing(store, 2, 2));
    FixAsymPixelSpacing = fix;
    AsymPixelSpacing = threshold;
}

INSTANTIATE_TEST_SUITE_P(Spacings, AsymSpacing,
                         ::testing::Values(SpacingCase{"SignIgnored", 0.5f, -0.5f, true, 0.01, false},
                                           SpacingCase{"SignIgnoredOnEither", -0.5f, 0.5f, true, 0.01, false},
                                           SpacingCase{"SignedAndDifferent", -0.5f, 0.52f, true, 0.01, true},
                                           SpacingCase{"WithinThreshold", 0.5f, 0.505f, true, 0.01, false},
                                           SpacingCase{"EqualToThreshold", 0.5f, 0.75f, true, 0.25, false},
                                           SpacingCase{"FixOff", 0.5f, 0.9f, false, 0.01, false}),
                         [](const ::testing::TestParamInfo<SpacingCase>& info) { return info.param.name; });
