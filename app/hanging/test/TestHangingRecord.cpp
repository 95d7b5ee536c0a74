// The stored hanging protocol: which element carries each column, what an
// absent, empty or unreadable column reads as, the Options bits, and a long
// study description that comes back unchanged.

#include "HangingTestSupport.h"

#include "TNEWDATAFORM.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

using hangingtest::put;

// The element runs of each monitor as the protocol writes them out: the
// layout code, then the first and last element of the tile codes, the
// Options and the series rules of viewports 1 to 9.
struct MonitorElements
{
    // Only element numbers are kept here. The test supplies the group: 0x9913 for layout, tile and
    // rule elements, 0x9917 for the Options.
    uint16_t layout;
    uint16_t tileFirst, tileLast;
    uint16_t optionsFirst, optionsLast;
    uint16_t ruleFirst, ruleLast;
};

// Indexed by monitor number minus one. Each run is inclusive and nine elements long, as 0x1097 to
// 0x109F. The rule runs have no constant stride: monitor 2 ends at 0x10CC and monitor 3 begins at
// 0x10CE, so a start computed from the monitor number alone would go wrong from monitor 3 on.
const MonitorElements WrittenOut[HangingMonitorCount] = {
    {0x1093, 0x1097, 0x109F, 0x1001, 0x1009, 0x10BB, 0x10C3},
    {0x1094, 0x10A0, 0x10A8, 0x1011, 0x1019, 0x10C4, 0x10CC},
    {0x1095, 0x10A9, 0x10B1, 0x1021, 0x1029, 0x10CE, 0x10D6},
    {0x1096, 0x10B2, 0x10BA, 0x1031, 0x1039, 0x10D7, 0x10DF},
};

using ElementKey = std::pair<uint16_t, uint16_t>;

// Gives the expected side the same type as Key, so that one comparison covers group and element
// together.
ElementKey Tag(uint16_t group, uint16_t element)
{
    return {group, element};
}

// Reduces an address to the group and element of its last part; anything that precedes it in the
// address is not compared.
ElementKey Key(const QVTagAddress& tag)
{
    return {tag.lastElement().getGroup(), tag.lastElement().getElement()};
}

TEST(HangingRecordElements, EveryColumnOfEveryMonitorAndViewportHasItsWrittenOutElement)
{
    std::set<std::pair<uint16_t, uint16_t>> seen;
    // The set lives across all monitors and the placed series, so two columns that share an
    // element fail here even when they belong to different monitors. The insert reports false for
    // a pair already present.
    auto keep = [&](const QVTagAddress& tag) {
        EXPECT_TRUE(seen.insert({tag.lastElement().getGroup(), tag.lastElement().getElement()}).second) << tag.lastElement().getElement();
        // 0x10CD is the gap between the rule runs of monitors 2 and 3, and no column may land on
        // it.
        EXPECT_FALSE(tag.lastElement().getGroup() == 0x9913 && tag.lastElement().getElement() == 0x10CD);
    };
    for (int32_t n = 1; n <= HangingMonitorCount; ++n) {
        const MonitorElements& e = WrittenOut[n - 1];
        SCOPED_TRACE(testing::Message() << "monitor " << n);
        EXPECT_EQ(Key(MonitorLayoutTag(n)), Tag(0x9913, e.layout));
        keep(MonitorLayoutTag(n));
        for (int32_t m = 1; m <= HangingViewportCount; ++m) {
            SCOPED_TRACE(testing::Message() << "viewport " << m);
            const auto step = static_cast<uint16_t>(m - 1);
            // Viewport 1 sits on the first element of its run: monitor 2, viewport 3 expects
            // 0x10A0 + 2 = 0x10A2. The sum is an int, hence the cast back to 16 bits.
            EXPECT_EQ(Key(TileLayoutTag(n, m)), Tag(0x9913, static_cast<uint16_t>(e.tileFirst + step)));
            EXPECT_EQ(Key(ViewportOptionsTag(n, m)), Tag(0x9917, static_cast<uint16_t>(e.optionsFirst + step)));
            EXPECT_EQ(Key(SeriesRuleTag(n, m)), Tag(0x9913, static_cast<uint16_t>(e.ruleFirst + step)));
            keep(TileLayoutTag(n, m));
            keep(ViewportOptionsTag(n, m));
            keep(SeriesRuleTag(n, m));
        }
        // Ties the two ends of each table row together: viewport 9 is first plus 8, so a mistyped
        // first or last element in the table fails here.
        EXPECT_EQ(Key(TileLayoutTag(n, 9)), Tag(0x9913, e.tileLast));
        EXPECT_EQ(Key(ViewportOptionsTag(n, 9)), Tag(0x9917, e.optionsLast));
        EXPECT_EQ(Key(SeriesRuleTag(n, 9)), Tag(0x9913, e.ruleLast));
    }
    // The few the protocol names one by one.
    EXPECT_EQ(Key(TileLayoutTag(3, 1)), Tag(0x9913, 0x10A9));
    // These literals do not pass through the table, so an error made in both the table and the
    // loop above would still show.
    EXPECT_EQ(Key(TileLayoutTag(4, 1)), Tag(0x9913, 0x10B2));
    EXPECT_EQ(Key(ViewportOptionsTag(2, 9)), Tag(0x9917, 0x1019));
    EXPECT_EQ(Key(SeriesRuleTag(3, 1)), Tag(0x9913, 0x10CE));
    EXPECT_EQ(Key(SeriesRuleTag(4, 9)), Tag(0x9913, 0x10DF));
    for (int32_t m = 1; m <= HangingViewportCount; ++m) {
        // Placed series belong to no monitor. Their nine elements, 0x10E0 to 0x10E8, follow
        // directly on the last rule element of monitor 4, 0x10DF.
        EXPECT_EQ(Key(PlacedSeriesTag(m)), Tag(0x9913, static_cast<uint16_t>(0x10E0 + m - 1)));
        keep(PlacedSeriesTag(m));
    }
}

TEST(HangingRecordElements, TheReadersReadTheirOwnElements)
{
    hangingtest::application();
    // Every column its own value: a reader that looked at a neighbour's
    // element would read another one.
    QVDicomDataset record;
    put(record, HangingIdTag, 4711);
    // 0 and 1 are the opposites of what these two columns read as when absent, so a reader that
    // merely returned its default would fail.
    put(record, HangingUseDescTag, 0);
    put(record, HangingUseNumberTag, 1);
    for (int32_t n = 1; n <= HangingMonitorCount; ++n) {
        put(record, MonitorLayoutTag(n), 100 + n);
        for (int32_t m = 1; m <= HangingViewportCount; ++m) {
            // Viewport numbers stay below 10, so the sums cannot collide: monitor 2, viewport 3
            // stores 1023 here, 2023 as Options and "Regel 23" as rule.
            put(record, TileLayoutTag(n, m), 1000 + 10 * n + m);
            put(record, ViewportOptionsTag(n, m), 2000 + 10 * n + m);
            put(record, SeriesRuleTag(n, m), "Regel " + std::to_string(10 * n + m));
        }
    }
    for (int32_t m = 1; m <= HangingViewportCount; ++m)
        put(record, PlacedSeriesTag(m), 30 + m);
    EXPECT_EQ(ReadHangingId(record), 4711);
    EXPECT_EQ(ReadUseDesc(record), 0);
    EXPECT_EQ(ReadUseNumber(record), 1);
    for (int32_t n = 1; n <= HangingMonitorCount; ++n) {
        EXPECT_EQ(ReadMonitorLayout(record, n), 100 + n);
        for (int32_t m = 1; m <= HangingViewportCount; ++m) {
            SCOPED_TRACE(testing::Message() << "monitor " << n << " viewport " << m);
            EXPECT_EQ(ReadTileLayout(record, n, m), 1000 + 10 * n + m);
            EXPECT_EQ(ReadViewportOptions(record, n, m), 2000 + 10 * n + m);
            EXPECT_EQ(ReadSeriesRule(record, n, m), "Regel " + std::to_string(10 * n + m));
        }
    }
    for (int32_t m = 1; m <= HangingViewportCount; ++m)
        EXPECT_EQ(ReadPlacedSeries(record, m), std::optional<int32_t>(30 + m));
}

TEST(HangingRecordDefaults, AnEmptyRecordReadsEveryAbsentDefault)
{
    hangingtest::application();
    QVDicomDataset record;
    EXPECT_EQ(ReadHangingId(record), -1);
    // The two switches have different defaults: without stored values the description is used and
    // the number is not.
    EXPECT_EQ(ReadUseDesc(record), 1);
    EXPECT_EQ(ReadUseNumber(record), 0);
    for (int32_t n = 1; n <= HangingMonitorCount; ++n) {
        EXPECT_EQ(ReadMonitorLayout(record, n), 0);
        for (int32_t m = 1; m <= HangingViewportCount; ++m) {
            EXPECT_EQ(ReadTileLayout(record, n, m), 0);
            EXPECT_EQ(ReadViewportOptions(record, n, m), 0);
            EXPECT_EQ(ReadSeriesRule(record, n, m), "");
        }
    }
    // An absent placed series is an empty optional, not a number, so callers can tell it from any
    // stored value.
    for (int32_t m = 1; m <= HangingViewportCount; ++m)
        EXPECT_EQ(ReadPlacedSeries(record, m), std::nullopt);
}

TEST(HangingRecordDefaults, APresentButEmptyOrUnreadableNumberReadsAsAbsent)
{
    hangingtest::application();
    struct Case
    {
        QVTagAddress tag;
        const char* value;
        // A plain function pointer: readers that also need a monitor number are wrapped in
        // lambdas, which convert to it only while they capture nothing.
        int32_t (*read)(IQVDataset&);
        int32_t expected;
    };
    // "abc" for UseDesc must give 1, which shows that a failed conversion yields the column's
    // default and not zero. Surrounding blanks are tolerated, and a stored -1 is a readable value
    // that is returned as it is.
    const Case cases[] = {
        {HangingUseDescTag, "", ReadUseDesc, 1},
        {HangingUseDescTag, "abc", ReadUseDesc, 1},
        {HangingUseDescTag, "0", ReadUseDesc, 0},
        {HangingUseNumberTag, "", ReadUseNumber, 0},
        {HangingIdTag, "", ReadHangingId, -1},
        {HangingIdTag, " 12 ", ReadHangingId, 12},
        {MonitorLayoutTag(1), "abc", [](IQVDataset& r) { return ReadMonitorLayout(r, 1); }, 0},
        {MonitorLayoutTag(1), "-1", [](IQVDataset& r) { return ReadMonitorLayout(r, 1); }, -1},
        {MonitorLayoutTag(1), "8", [](IQVDataset& r) { return ReadMonitorLayout(r, 1); }, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.tag.lastElement().getElement() << " '" << c.value << "'");
        QVDicomDataset record;
        put(record, c.tag, c.value);
        // Proves that the element exists even with an empty value; otherwise the case would only
        // repeat the test of absent columns.
        ASSERT_NE(record.getElement(c.tag), nullptr);
        EXPECT_EQ(c.read(record), c.expected);
    }
}

TEST(HangingRecordOptions, ABitCountsOnlyWhenEveryBitAskedForIsSet)
{
    struct Case
    {
        int32_t options;
        std::set<int32_t> bits;
    };
    // Each set lists the single bits that make up the number: 10 is 2 + 8, 33 is 1 + 32, and 63
    // holds all six.
    const Case cases[] = {{10, {2, 8}}, {33, {1, 32}}, {0, {}}, {63, {1, 2, 4, 8, 16, 32}}};
    for (const Case& c : cases)
        for (const int32_t bit : {1, 2, 4, 8, 16, 32})
            EXPECT_EQ(TNEWDATAFORM::HasOptionBits(bit, c.options), c.bits.count(bit) == 1)
                << "Options " << c.options << " bit " << bit;
    // The bits asked for come first, the stored Options second. 34 is 2 + 32, so Options 32 has
    // only one of the two and must not count.
    EXPECT_FALSE(TNEWDATAFORM::HasOptionBits(34, 32));
    EXPECT_TRUE(TNEWDATAFORM::HasOptionBits(34, 34));
}

TEST(HangingRecordTexts, ALongPriorStudyDescriptionComesBackByteForByte)
{
    hangingtest::application();
    // "VORAUFNAHMEN   " with a 60-character description and a suffix: more
    // than an LO element's 64 characters.
    const std::string description = "Thorax ä 'Übersicht' mit Kontrastmittel in zwei Ebenen, spät";
    // Counted as a QString because the umlauts take more than one byte each in UTF-8, which would
    // make the std::string longer than 60.
    ASSERT_EQ(QString::fromStdString(description).size(), 60);
    // 15 + 60 + 2 gives 77 characters.
    const std::string stored = "VORAUFNAHMEN   " + description + " b";
    QVDicomDataset record;
    put(record, HangingStudyDescriptionTag, stored);
    EXPECT_EQ(ReadHangingText(record, HangingStudyDescriptionTag), stored);
}

TEST(HangingGrid, EveryLayoutCodeHasItsGrid)
{
    struct Case
    {
        int32_t code, rows, columns;
    };
    // Code 10 is one row of four, as the monitor lays it out.
    const Case cases[] = {{0, 1, 1}, {1, 1, 2},  {2, 2, 1},  {3, 2, 2},  {4, 1, 1},  {5, 1, 1},
                          {6, 2, 3}, {7, 3, 2},  {8, 3, 3},  {9, 2, 4},  {10, 1, 4}, {11, 1, 1},
                          {12, 1, 1}, {-1, 1, 1}};
    // Codes outside 0 to 10, here -1, 11 and 12, fall back to a single viewport, as do 4 and 5. No
    // grid exceeds the nine cells of code 8.
    for (const Case& c : cases) {
        const HangingGrid grid = HangingGridOf(c.code);
        // Rows come first in both pairs; codes 1 and 2, or 6 and 7, would expose an exchange of
        // rows and columns.
        EXPECT_EQ(std::make_pair(grid.Rows, grid.Columns), std::make_pair(c.rows, c.columns)) << c.code;
    }
}

} // namespace
