#include "ImageStoreTestSupport.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t k2e40 = int64_t{1} << 40;
constexpr int64_t k2e20 = int64_t{1} << 20;

TEST(DataManKeys, ExactValues)
{
    EXPECT_EQ(TDataMan::SeriesKey(5), 5 * k2e40);
    EXPECT_EQ(TDataMan::ImageKey(5, 7), 5 * k2e40 + 7);
    EXPECT_EQ(TDataMan::FrameKey(5, 7, 3), 5 * k2e40 + 7 * k2e20 + 3);
    EXPECT_EQ(TDataMan::SeriesKey(0), 0);
    EXPECT_EQ(TDataMan::SeriesKey(998), 998 * k2e40);
}

struct RoundTrip
{
    int32_t series;
    int32_t image;
};

void PrintTo(const RoundTrip& c, std::ostream* os) { *os << "(" << c.series << ", " << c.image << ")"; }

class DataManKeyRoundTrip : public ::testing::TestWithParam<RoundTrip>
{
};

TEST_P(DataManKeyRoundTrip, SlotAndImageComeBack)
{
    const RoundTrip c = GetParam();
    const int64_t key = TDataMan::ImageKey(c.series, c.image);
    EXPECT_EQ(TDataMan::SeriesFromKey(key), c.series);
    EXPECT_EQ(TDataMan::ImageFromKey(key), c.image);
}

INSTANTIATE_TEST_SUITE_P(Edges, DataManKeyRoundTrip,
                         ::testing::Values(RoundTrip{0, 0}, RoundTrip{0, 1}, RoundTrip{0, 4998}, RoundTrip{1, 2},
                                           RoundTrip{5, 7}, RoundTrip{998, 1}, RoundTrip{998, 4998},
                                           RoundTrip{999, 0}, RoundTrip{999, 4998},
                                           // the largest image number the 24 bits carry
                                           RoundTrip{3, 0x7FFFFF}));

TEST(DataManKeys, DecodingFollowsTheSignedRules)
{
    // The image number is sign-extended from bit 23 of the key.
    EXPECT_EQ(TDataMan::ImageFromKey(TDataMan::SeriesKey(4) + 0x800000), -0x800000);
    EXPECT_EQ(TDataMan::ImageFromKey(TDataMan::ImageKey(5, -1)), -1);
    // A negative image borrows from the slot: decoding is meant for image
    // numbers from 0 on.
    EXPECT_EQ(TDataMan::SeriesFromKey(TDataMan::ImageKey(5, -1)), 4);
    // The slot is the high word shifted arithmetically.
    EXPECT_EQ(TDataMan::SeriesFromKey(TDataMan::SeriesKey(-1)), -1);
    // 32-bit arithmetic of slot x 256: slot 2^23 wraps to the sign bit.
    EXPECT_EQ(TDataMan::SeriesKey(1 << 23), static_cast<int64_t>(0x8000000000000000ULL));
}

TEST(DataManKeys, TraceTextOfADeleteNamesTheKeyInDecimal)
{
    storetest::TraceLog log;
    TDataMan store;
    store.deleteHDO(TDataMan::ImageKey(1, 2));
    store.deleteLeadBitmap(TDataMan::FrameKey(1, 2, 0));
    store.deleteSerieBilder(TDataMan::SeriesKey(1));
    EXPECT_TRUE(log.has("[TRACE] Dataman deleteHDO (image index:1099511627778)")) << log.text();
    EXPECT_TRUE(log.has("[TRACE] Dataman deleteLeadBitmap (frame index:1099513724928)")) << log.text();
    EXPECT_TRUE(log.has("[TRACE] Dataman deleteSerieBilder (serie index:1099511627776)")) << log.text();
}

} // namespace
