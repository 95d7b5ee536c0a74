/*
 * Checks the order of the scan list from three sides, all on rows built by one helper. A small
 * list is sorted and compared with an order written out by hand, then the comparison alone is
 * tested on pairs and triples of awkward rows. Last, SortScanList with a callback is held against
 * CustomSort with CompareScanItems on two lists filled alike.
 */
#include "ScanListRows.h"
#include "TListView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Returns the item that AddScanRow hands back, so a caller can go on to mark the row, as the last
// test does with Tag.
TListItem* Row(TListView& list, const char* caption, const char* date, const char* modality, const char* scout,
               const char* series, const char* instance)
{
    ScanRowColumns columns;
    columns[ScanColumn::StudyDate] = date;
    columns[ScanColumn::Modality] = modality;
    columns[ScanColumn::Scout] = scout;
    columns[ScanColumn::SeriesNumber] = series;
    columns[ScanColumn::InstanceNumber] = instance;
    return AddScanRow(list, caption, columns);
}

TEST(ScanListOrder, GivesTheStudyListsOrderOnWellFormedRows)
{
    TListView list;
    // The expected order puts "a" of 2020 before "A" of 2019, so the date decides there, not the
    // case of the caption. Within equal captions and dates scout 1 precedes 0, series 2 precedes
    // 10 (as text "10" would come first), and instance -1 precedes 1.
    Row(list, "b", "01.01.2020", "CT", "0", "1", "1");
    Row(list, "A", "01.01.2019", "CT", "0", "1", "1");
    Row(list, "a", "02.01.2020", "CT", "0", "10", "1");
    Row(list, "a", "02.01.2020", "CT", "0", "2", "1");
    Row(list, "a", "02.01.2020", "CT", "1", "9", "1");
    Row(list, "a", "02.01.2020", "CT", "0", "2", "-1");
    SortScanList(list);
    std::vector<std::string> order;
    // substr(6) keeps the year, "2020" of "02.01.2020"; it throws on a date shorter than six
    // characters, so rows added here need full dates.
    for (int32_t i = 0; i < list.Items().Count(); ++i)
        order.push_back(list.Items()[i]->Caption + "/" +
                        ScanValue(*list.Items()[i], ScanColumn::StudyDate).substr(6) + "/" +
                        ScanValue(*list.Items()[i], ScanColumn::Scout) + "/" +
                        ScanValue(*list.Items()[i], ScanColumn::SeriesNumber) + "/" +
                        ScanValue(*list.Items()[i], ScanColumn::InstanceNumber));
    EXPECT_EQ(order, (std::vector<std::string>{"a/2020/1/9/1", "a/2020/0/2/-1", "a/2020/0/2/1", "a/2020/0/10/1",
                                               "A/2019/0/1/1", "b/2020/0/1/1"}));
}

// Captions that are prefixes of one another and empty dates made the
// joined keys intransitive; compared field by field every triple is
// consistent.
TEST(ScanListOrder, IsAStrictWeakOrdering)
{
    TListView list;
    const char* captions[] = {"a", "ab", "abc", ""};
    const char* dates[] = {"", "01.01.2020", "02.01.2019", "1"};
    const char* scouts[] = {"0", "1"};
    // Gives 4 * 4 * 2 = 32 rows, hence 32768 triples below; another value in any array raises that
    // number cubically.
    for (const char* c : captions)
        for (const char* d : dates)
            for (const char* s : scouts)
                Row(list, c, d, "CT", s, "1", "2");
    std::vector<TListItem*> items;
    for (int32_t i = 0; i < list.Items().Count(); ++i)
        items.push_back(list.Items()[i]);
    auto less = [](TListItem* x, TListItem* y) { return CompareScanItems(x, y, 0) < 0; };
    for (TListItem* x : items) {
        EXPECT_FALSE(less(x, x));
        for (TListItem* y : items) {
            // Asks for exact negation, not just opposite signs; for x == y it holds only if the
            // result is 0.
            EXPECT_EQ(CompareScanItems(x, y, 0), -CompareScanItems(y, x, 0));
            for (TListItem* z : items) {
                if (less(x, y) && less(y, z)) {
                    EXPECT_TRUE(less(x, z));
                }
                // Neither row being less makes them equivalent, and this must carry over from x, y
                // and y, z to x, z.
                const bool xy = !less(x, y) && !less(y, x);
                const bool yz = !less(y, z) && !less(z, y);
                if (xy && yz) {
                    EXPECT_TRUE(!less(x, z) && !less(z, x));
                }
            }
        }
    }
}

// The sort of a long list takes its keys once and sorts them beside the
// calling thread, which goes on answering: it gives the order of the
// comparison, ties kept in list order, and lets the window in meanwhile.
TEST(ScanListOrder, TheSortBesideTheWindowGivesTheComparisonsOrder)
{
    TListView sorted;
    TListView compared;
    const char* captions[] = {"b", "A", "a", "ab", "", "\xC4rger"};
    const char* dates[] = {"01.01.2020", "02.01.2019", "", "1", "02.01.2020"};
    const char* scouts[] = {"0", "1", "x"};
    const char* numbers[] = {"10", " 2", "2", "-1", "9", "a"};
    int n = 0;
    for (int round = 0; round < 40; ++round)
        for (const char* c : captions)
            for (const char* d : dates) {
                // Captions and dates repeat every 30 rows, the other columns every 36, so row n +
                // 180 equals row n. The 1200 rows thus hold many ties.
                ++n;
                const char* scout = scouts[n % 3];
                const char* series = numbers[n % 6];
                const char* instance = numbers[(n / 6) % 6];
                TListItem* a = Row(sorted, c, d, n % 2 ? "CT" : "mr", scout, series, instance);
                TListItem* b = Row(compared, c, d, n % 2 ? "CT" : "mr", scout, series, instance);
                // Which row of equal ones came first.
                a->Tag = b->Tag = n;
            }
    int turns = 0;
    SortScanList(sorted, [&turns] { ++turns; });
    compared.CustomSort(CompareScanItems, 0);
    // Stops here on a difference, since the loop indexes both lists by the count of one.
    ASSERT_EQ(sorted.Items().Count(), compared.Items().Count());
    // Tags are unique, so equal rows swapped among themselves fail too.
    for (int32_t i = 0; i < sorted.Items().Count(); ++i)
        ASSERT_EQ(sorted.Items()[i]->Tag, compared.Items()[i]->Tag) << "row " << i;
    EXPECT_GT(turns, 0);
}

} // namespace
