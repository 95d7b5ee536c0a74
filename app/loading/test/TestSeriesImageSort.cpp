// The order of a series image list: slice-plane keys, the sort callback with
// and without position sorting, the mixed-plane flag, the removal of
// duplicate neighbours and the finish of a list an image query filled.

#include "ImageRowTestSupport.h"
#include "LoaderTestSupport.h"

#include "SeriesImageList.h"
#include "TItemData.h"
#include "TListView.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctagkey.h>

#include <limits>

namespace {

using namespace seriestest;

// Position sorting starts switched off, so a test that wants it turns it on itself and the others
// compare by series and instance numbers alone.
class SeriesSort : public loadertest::LoaderTest
{
protected:
    SeriesSort() { settings.orientationSort = false; }

    SeriesImageRows& list() { return loader.SelectedList; }
    // Positions count only when the setting is on and the list lies in one plane. The answer rests
    // on the flag of the last CheckMixedPlanes, so it holds only for the list that check saw.
    bool byPosition() const { return settings.orientationSort && !loader.MixedPlanes; }
    void sortList()
    {
        // The check has to come first, because byPosition() reads the flag it sets; the other way
        // round, the sort would follow the flag of an earlier list.
        loader.CheckMixedPlanes();
        SortSeriesImages(list(), byPosition());
    }
};

// The rows go into the list in the order given here, so a case proves something only where that
// order differs from the expected one.
struct SortCase
{
    const char* name;
    bool orientationSort;
    std::vector<Row> rows;
    std::vector<std::string> expectedUids;   // the order after sorting
};

// GoogleTest finds this by its name and prints a failing case by its label instead of dumping the
// bytes of the struct.
void PrintTo(const SortCase& c, std::ostream* os) { *os << c.name; }

class SortCases : public SeriesSort, public ::testing::WithParamInterface<SortCase> {};

TEST_P(SortCases, GiveTheOrderOfTheirCase)
{
    // This has to be set before sortList(), which reads the setting when it chooses the
    // comparison.
    settings.orientationSort = GetParam().orientationSort;
    for (const Row& row : GetParam().rows)
        AddRow(list(), row);
    sortList();
    EXPECT_EQ(Column(list(), &SeriesImageRow::SopInstanceUid), GetParam().expectedUids);
}

// Cosines hold the three row values followed by the three column values. Left out, cosines and
// position stay empty, which gives a row without a known plane or place.
Row row(const char* uid, const char* series, const char* instance, std::vector<float> cosines = {},
        std::vector<float> position = {})
{
    Row r;
    r.uid = uid;
    r.series = series;
    r.instance = instance;
    r.cosines = std::move(cosines);
    r.position = std::move(position);
    return r;
}

// The two series cases tell numbers from text: as text "10" would come before "2". In
// SeriesBeforePosition s2 has the larger z, 50 against 10, yet series 1 leads, so a position
// decides only within one series. In MixedPlanesIgnorePositions z would put i3 (10) before i1 (5),
// but one coronal row among the axial ones leaves the order to the instance numbers.
INSTANTIATE_TEST_SUITE_P(
    SeriesImageList, SortCases,
    ::testing::Values(
        SortCase{"Series2Before10", true, {row("a", "10", "1"), row("b", "2", "1")}, {"b", "a"}},
        SortCase{"Series9Before10", true, {row("a", "10", "1"), row("b", "9", "1")}, {"b", "a"}},
        SortCase{"AxialLargestZFirst",
                 true,
                 {row("z10", "1", "1", Axial, {0, 0, 10}), row("z30", "1", "2", Axial, {0, 0, 30}),
                  row("z20", "1", "3", Axial, {0, 0, 20})},
                 {"z30", "z20", "z10"}},
        SortCase{"SagittalSmallestXFirst",
                 true,
                 {row("x3", "1", "1", Sagittal, {3, 0, 0}), row("x1", "1", "2", Sagittal, {1, 0, 0}),
                  row("x2", "1", "3", Sagittal, {2, 0, 0})},
                 {"x1", "x2", "x3"}},
        SortCase{"CoronalSmallestYFirst",
                 true,
                 {row("y5", "1", "1", Coronal, {0, 5, 0}), row("y-5", "1", "2", Coronal, {0, -5, 0})},
                 {"y-5", "y5"}},
        SortCase{"NoCosinesSortLikeAxial",
                 true,
                 {row("z10", "1", "1", {}, {0, 0, 10}), row("z30", "1", "2", {}, {0, 0, 30}),
                  row("z20", "1", "3", {}, {0, 0, 20})},
                 {"z30", "z20", "z10"}},
        SortCase{"MixedPlanesIgnorePositions",
                 true,
                 {row("i3", "1", "3", Axial, {0, 0, 10}), row("i1", "1", "1", Axial, {0, 0, 5}),
                  row("i2", "1", "2", Coronal, {0, 30, 0})},
                 {"i1", "i2", "i3"}},
        SortCase{"SeriesBeforePosition",
                 true,
                 {row("s2", "2", "1", Axial, {0, 0, 50}), row("s1", "1", "1", Axial, {0, 0, 10})},
                 {"s1", "s2"}},
        SortCase{"OffSeriesAndInstanceOnly",
                 false,
                 {row("i2", "1", "2", Axial, {0, 0, 10}), row("i1", "1", "1", Axial, {0, 0, 5}),
                  row("s10", "10", "1"), row("s2i10", "2", "10"), row("s2i9", "2", "9")},
                 {"i1", "i2", "s2i9", "s2i10", "s10"}}),
    [](const ::testing::TestParamInfo<SortCase>& info) { return std::string(info.param.name); });

// The positions differ, z 1 against z 2, so a result of 0 shows that they do not even break a tie
// when position sorting is off.
TEST_F(SeriesSort, EqualNumbersCompareEqualWithoutPositionSorting)
{
    AddRow(list(), row("a", "3", "7", Axial, {0, 0, 1}));
    AddRow(list(), row("b", "3", "7", Axial, {0, 0, 2}));
    EXPECT_EQ(CompareSeriesImages(list()[0], list()[1], false), 0);
}

// Each plane has its own key, the element of the coordinate to compare and a direction. Axial rows
// and rows without cosines share element 0x10A2 and the falling order but keep different keys, 60
// and 63, so a list holding both can still be told apart.
TEST_F(SeriesSort, SliceKeysOfThePlanes)
{
    struct KeyCase
    {
        std::vector<float> cosines;
        int32_t key;
        uint16_t element;
        bool ascending;
    };
    for (const KeyCase& c : {KeyCase{Axial, 60, 0x10A2, false}, KeyCase{Coronal, 61, 0x10A1, true},
                             KeyCase{Sagittal, 62, 0x10A0, true}, KeyCase{{}, 63, 0x10A2, false},
                             // a tie of the smallest components falls to axial
                             KeyCase{{1, 0, 0, 0, 0, 0}, 60, 0x10A2, false}}) {
        Row r;
        r.cosines = c.cosines;
        std::unique_ptr<IQVDataset> data = RowDataset(r);
        DcmTagKey tag;
        // The flag starts at the opposite of the expected value, so the check below passes only if
        // the call has written it.
        bool ascending = !c.ascending;
        EXPECT_EQ(SeriesLoader::GetSliceSortKey(data.get(), tag, ascending), c.key);
        EXPECT_EQ(tag, DcmTagKey(0x9911, c.element));
        EXPECT_EQ(ascending, c.ascending);
    }
    DcmTagKey tag;
    bool ascending = true;
    // A null dataset is allowed and gets the same key as a row without cosines.
    EXPECT_EQ(SeriesLoader::GetSliceSortKey(nullptr, tag, ascending), 63);
}

TEST_F(SeriesSort, PlaneKeyOfALoadedImageComesFromItsCosines)
{
    allocate(0, 1);
    DataChange* change = store.GetDataChange(0, 1);
    // The row runs along y and the column along z, so the slice normal points along x, which is
    // the sagittal key 62.
    const float cosines[6] = {0, 1, 0, 0, 0, -1};
    // A loaded image keeps its row and column cosines in two arrays, so the six values are split
    // after the third.
    std::copy(cosines, cosines + 3, change->RowCosines);
    std::copy(cosines + 3, cosines + 6, change->ColumnCosines);
    EXPECT_EQ(loader.GetImagePlaneKey(0, 1), 62);
    EXPECT_EQ(loader.GetImagePlaneKey(4, 1), 63);   // nothing in the store
}

// The empty list is checked while the flag is true, since only then does keeping the value differ
// from resetting it to false. The last step shows that a list of one plane does clear it.
TEST_F(SeriesSort, MixedPlaneFlagFollowsTheListAndKeepsItsValueForAnEmptyList)
{
    AddRow(list(), row("a", "1", "1", Axial, {0, 0, 1}));
    AddRow(list(), row("b", "1", "2", Coronal, {0, 1, 0}));
    loader.CheckMixedPlanes();
    EXPECT_TRUE(loader.MixedPlanes);
    list().clear();
    loader.CheckMixedPlanes();
    EXPECT_TRUE(loader.MixedPlanes);
    AddRow(list(), row("a", "1", "1", Axial, {0, 0, 1}));
    AddRow(list(), row("b", "1", "2", Axial, {0, 0, 2}));
    loader.CheckMixedPlanes();
    EXPECT_FALSE(loader.MixedPlanes);
}

// Irreflexive, asymmetric, transitive, and incomparability transitive: what a
// sort needs to stay in its range and give one order.
void ExpectStrictWeakOrdering(const std::vector<const SeriesImageRow*>& items)
{
    // Position sorting is passed as true whatever the settings and the loader's flag say, so the
    // check covers the comparison itself.
    const auto less = [](const SeriesImageRow* x, const SeriesImageRow* y) {
        return CompareSeriesImages(*x, *y, true) < 0;
    };
    // Two rows count as equal when neither comes before the other, which is how a sort sees them.
    const auto same = [&](const SeriesImageRow* x, const SeriesImageRow* y) { return !less(x, y) && !less(y, x); };
    for (const SeriesImageRow* a : items) {
        EXPECT_FALSE(less(a, a));
        for (const SeriesImageRow* b : items) {
            if (less(a, b)) {
                EXPECT_FALSE(less(b, a));
            }
            // All triples are tried, including those that name a row twice; five rows make 125, so
            // the cubic cost does not matter.
            for (const SeriesImageRow* c : items) {
                if (less(a, b) && less(b, c)) {
                    EXPECT_TRUE(less(a, c)) << a->SopInstanceUid << " " << b->SopInstanceUid << " " << c->SopInstanceUid;
                }
                if (same(a, b) && same(b, c)) {
                    EXPECT_TRUE(same(a, c)) << a->SopInstanceUid << " " << b->SopInstanceUid << " " << c->SopInstanceUid;
                }
            }
        }
    }
}

// With NaN equal to every position, a would precede b by instance (1 before 2), b would precede c
// by z (20 before 10), and c would precede a by instance (0 before 1). That circle has no first
// row, and a sort given such a comparison has undefined behaviour.
TEST_F(SeriesSort, NotANumberPositionMakesNoCycle)
{
    settings.orientationSort = true;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The three items that make a cycle when a NaN position counts as equal
    // to every other position.
    AddRow(list(), row("a", "1", "1", Axial, {0, 0, nan}));
    AddRow(list(), row("b", "1", "2", Axial, {0, 0, 20}));
    AddRow(list(), row("c", "1", "0", Axial, {0, 0, 10}));
    AddRow(list(), row("d", "1", "3", Axial, {0, 0, nan}));
    AddRow(list(), row("e", "2", "1", Axial, {0, 0, 10}));
    // The pointers lead into the list itself, so they are taken after the last AddRow and not used
    // again once the list is sorted.
    std::vector<const SeriesImageRow*> items;
    for (const SeriesImageRow& row : list())
        items.push_back(&row);
    ExpectStrictWeakOrdering(items);
    sortList();
    // Real positions come first, falling from 20 to 10; the two NaN rows follow by instance, 1
    // before 3; e comes last because its series number is higher, although its position is a real
    // one.
    EXPECT_EQ(Column(list(), &SeriesImageRow::SopInstanceUid), (std::vector<std::string>{"b", "c", "a", "d", "e"}));
}

TEST_F(SeriesSort, StaleMixedFlagStillGivesAnOrder)
{
    // Positions of different planes compared without CheckMixedPlanes.
    settings.orientationSort = true;
    loader.MixedPlanes = false;
    AddRow(list(), row("ax", "1", "1", Axial, {0, 0, 5}));
    AddRow(list(), row("un", "1", "2", {}, {0, 0, 7}));
    AddRow(list(), row("co", "1", "3", Coronal, {0, 1, 0}));
    AddRow(list(), row("sa", "1", "4", Sagittal, {1, 0, 0}));
    AddRow(list(), row("ax2", "1", "5", Axial, {0, 0, 9}));
    std::vector<const SeriesImageRow*> items;
    for (const SeriesImageRow& row : list())
        items.push_back(&row);
    // Only the rules of an ordering are checked, not a particular order: the rows carry keys 60 to
    // 63 and have no common axis that would make one order right.
    ExpectStrictWeakOrdering(items);
}

// The width is a minimum: eleven characters pass through a width of 10 uncut. A sign gets no
// special treatment, so "-1" becomes "00-1", and the "x" of the second call still gives zeros.
TEST(PadWithZeros, FillsOnTheLeftUpToTheWidth)
{
    EXPECT_EQ(PadWithZeros("12", "0", 10), "0000000012");
    EXPECT_EQ(PadWithZeros("", "x", 3), "000");
    EXPECT_EQ(PadWithZeros("-1", "0", 4), "00-1");
    EXPECT_EQ(PadWithZeros("12345678901", "0", 10), "12345678901");
    EXPECT_EQ(PadWithZeros("abc", "0", 0), "abc");
}

// The rows of a case share one series, and the UIDs stand in list order, because only neighbours
// are compared.
struct DuplicateCase
{
    const char* name;
    std::vector<std::string> uids;
    std::vector<std::string> kept;   // instance numbers of the rows kept
};

void PrintTo(const DuplicateCase& c, std::ostream* os) { *os << c.name; }

class Duplicates : public SeriesSort, public ::testing::WithParamInterface<DuplicateCase> {};

TEST_P(Duplicates, OnlyNeighboursWithOneUidCollapseToTheLast)
{
    // Numbering the rows from 1 shows which of several equal UIDs survived: u, u, u, v become 1 to
    // 4, and the kept "3" is the last of the run.
    int instance = 1;
    for (const std::string& uid : GetParam().uids)
        AddRow(list(), row(uid.c_str(), "1", std::to_string(instance++).c_str()));
    // Nothing sorts the list before this, so the neighbours are exactly those the case wrote down.
    loader.RemoveDuplicateImages();
    EXPECT_EQ(Column(list(), &SeriesImageRow::InstanceNumber), GetParam().kept);
}

// In NotNeighboursStay the second u survives because v stands between the two, so the removal
// relies on an earlier sort to bring equal images together. Empty UIDs say nothing about two
// images being the same and therefore never match.
INSTANTIATE_TEST_SUITE_P(
    SeriesImageList, Duplicates,
    ::testing::Values(DuplicateCase{"ThreeNeighboursKeepTheLast", {"u", "u", "u", "v"}, {"3", "4"}},
                      DuplicateCase{"NotNeighboursStay", {"u", "v", "u"}, {"1", "2", "3"}},
                      DuplicateCase{"EmptyUidsNeverCollapse", {"", "", "", "w"}, {"1", "2", "3", "4"}},
                      DuplicateCase{"TwoRuns", {"a", "a", "b", "b", "b"}, {"2", "5"}}),
    [](const ::testing::TestParamInfo<DuplicateCase>& info) { return std::string(info.param.name); });

TEST_F(SeriesSort, ARowWithoutDatasetIsNotDropped)
{
    AddRow(list(), row("u", "1", "1"));
    AddRow(list(), row("u", "1", "2"));
    // Both rows carry the UID "u" and would collapse to one; taking the dataset from the first is
    // the only thing that keeps them apart.
    list()[0].Dataset.reset();
    loader.RemoveDuplicateImages();
    EXPECT_EQ(list().size(), 2u);
}

// The finish of an image answer: the loader's own orientation setting and
// plane check decide the order, duplicates go, and the item caches the rows
// once.
TEST_F(SeriesSort, FinishedListIsSortedFreedOfDuplicatesAndCachedOnce)
{
    // The test calls neither CheckMixedPlanes nor the sort, so the order found below is the work
    // of FinishImageList alone.
    settings.orientationSort = true;
    AddRow(list(), row("z10", "1", "3", Axial, {0, 0, 10}));
    AddRow(list(), row("z30", "1", "1", Axial, {0, 0, 30}));
    AddRow(list(), row("z20", "1", "2", Axial, {0, 0, 20}));
    // This repeats the row before it. Equal rows stay side by side through the sort, which is what
    // lets the removal find them and bring four rows down to three.
    AddRow(list(), row("z20", "1", "2", Axial, {0, 0, 20}));
    TItemData item(nullptr);
    loader.FinishImageList(&item);
    EXPECT_FALSE(loader.MixedPlanes);
    EXPECT_EQ(Column(list(), &SeriesImageRow::SopInstanceUid), (std::vector<std::string>{"z30", "z20", "z10"}));
    // This stops the test on failure, because front() and back() below need a cache that is not
    // empty.
    ASSERT_EQ(item.ImageItems.size(), 3u);
    EXPECT_EQ(ImageRowOf(*item.ImageItems.front()).SopInstanceUid, "z30");
    EXPECT_EQ(ImageRowOf(*item.ImageItems.back()).SopInstanceUid, "z10");

    // A second answer for the same item leaves its cache as it is; a list
    // of two planes keeps the instance order.
    list().clear();
    AddRow(list(), row("i2", "1", "2", Axial, {0, 0, 10}));
    // The coronal row sets the mixed flag, so instance 1 leads although it was added second.
    AddRow(list(), row("i1", "1", "1", Coronal, {0, 30, 0}));
    loader.FinishImageList(&item);
    EXPECT_TRUE(loader.MixedPlanes);
    EXPECT_EQ(Column(list(), &SeriesImageRow::SopInstanceUid), (std::vector<std::string>{"i1", "i2"}));
    // The list now holds two rows, so a count of three can only come from the first answer.
    EXPECT_EQ(item.ImageItems.size(), 3u);
}

} // namespace
