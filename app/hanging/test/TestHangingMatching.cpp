// The matcher: protocols on the manager's pages become hanging sets of the
// study item, the study's series placed into their viewports by rule and
// then into free viewports, empty sets dropped; and the reset of that state.

#include "HangingTestSupport.h"

#include "SettingsGlobals.h"
#include "TElPageControl.h"
#include "TElTree.h"
#include "TItemData.h"
#include "TNEWDATAFORM.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using hangingtest::put;

// A child of the study: a series (caption, number, modality, scout) or a
// report.
struct Child
{
    std::string description;
    std::string number = "1";
    std::string modality = "CT";
    // Describes the series as a localiser image: it ends up as the image range flag on the item
    // data. Only the rule "Scout" picks such a child, and rules naming its caption pass it by.
    bool scout = false;
    bool report = false;
};

// Leaves the caption empty; the child still takes up an index, so a series listed after it is
// reported one higher.
Child Report()
{
    Child c;
    c.report = true;
    return c;
}

// Number and modality keep their defaults, so a scout differs from a plain series of the same
// caption by the flag alone.
Child Scout(const std::string& description = "Topogramm")
{
    Child c;
    c.description = description;
    c.scout = true;
    return c;
}

// A viewport of a protocol's monitor: tile layout, rule, Options.
struct Viewport
{
    // 0 means no tile layout. A monitor whose viewports all have 0 yields no set, but in a kept
    // set the fallback may still fill such a viewport, which then reads 1.
    int32_t tiles = 1;
    std::string rule;
    int32_t options = 0;
};

// A monitor of a protocol: layout code and viewports from 1 on.
struct Monitor
{
    int32_t code = 0;
    std::vector<Viewport> viewports;
};

// Builds the record a layout page carries. Viewports that are not listed get no tags at all, and
// Describe shows them as tile layout 0.
std::unique_ptr<QVDicomDataset> Protocol(const std::vector<Monitor>& monitors, std::optional<int32_t> useDesc = {})
{
    auto record = std::make_unique<QVDicomDataset>();
    // Without a value neither flag is written, and the rules are then compared with descriptions.
    // With 0 the number flag becomes 1, so a rule "2" is compared with the series number.
    if (useDesc) {
        put(*record, HangingUseDescTag, *useDesc);
        put(*record, HangingUseNumberTag, *useDesc == 0 ? 1 : 0);
    }
    for (size_t n = 0; n < monitors.size(); ++n) {
        // The tags count monitors and viewports from 1, the vectors from 0.
        const auto monitor = static_cast<int32_t>(n + 1);
        put(*record, MonitorLayoutTag(monitor), monitors[n].code);
        for (size_t m = 0; m < monitors[n].viewports.size(); ++m) {
            const Viewport& v = monitors[n].viewports[m];
            const auto viewport = static_cast<int32_t>(m + 1);
            put(*record, TileLayoutTag(monitor, viewport), v.tiles);
            put(*record, SeriesRuleTag(monitor, viewport), v.rule);
            put(*record, ViewportOptionsTag(monitor, viewport), v.options);
        }
    }
    return record;
}

// What a set holds, in one line: "<code> <viewport>:<child> ... |<tiles>".
std::string Describe(IQVDataset& set)
{
    std::ostringstream out;
    // Monitor 1 is read whatever monitor the protocol used, because each monitor becomes a set of
    // its own. The rules of a protocol's second monitor therefore show up as monitor 1 of the
    // second set.
    out << ReadMonitorLayout(set, 1);
    for (int32_t m = 1; m <= HangingViewportCount; ++m)
        if (const std::optional<int32_t> k = ReadPlacedSeries(set, m))
            out << " " << m << ":" << *k;
    out << " |";
    for (int32_t m = 1; m <= HangingViewportCount; ++m)
        out << ReadTileLayout(set, 1, m);
    return out.str();
}

struct StoredProtocol
{
    std::vector<Monitor> monitors;
    std::optional<int32_t> useDesc{};
};

// Points the global manager and the case setting at test values for the length of one test. A test
// calls study() to build the item and the pages, then match() to run the matcher, and marks()
// last, since the marks are results of that run.
class HangingMatching : public testing::Test
{
protected:
    // Both globals are saved in the initialiser list, before the body overwrites them.
    HangingMatching() : savedCaseInsensitive(HangingSeriesDescriptionCaseInsensitive), savedHangings(Hangings)
    {
        controller = std::make_unique<TNEWDATAFORM>();
        HangingSeriesDescriptionCaseInsensitive = true;
        Hangings = manager.form.get();
    }
    ~HangingMatching() override
    {
        // Runs before the members are destroyed, so the global no longer points at the test's form
        // when that form goes away.
        Hangings = savedHangings;
        HangingSeriesDescriptionCaseInsensitive = savedCaseInsensitive;
    }

    // Keeps the item data and its row until the fixture ends. Tree nodes of earlier study() calls
    // stay in the tree and still point at theirs.
    TItemData* record()
    {
        rows.push_back(std::make_unique<QVDicomDataset>());
        records.push_back(std::make_unique<TItemData>(rows.back().get()));
        return records.back().get();
    }

    // A new study item with the children, and the protocols on the
    // manager's pages instead of the former ones.
    void study(const std::vector<Child>& list, const std::vector<StoredProtocol>& protocols)
    {
        // Each call adds another root node and moves item to it, so match() and marks() see only
        // the latest study.
        item = tree.Items().AddChild(nullptr, "Study");
        TItemData* data = record();
        data->SetStudy(1);
        item->Data = data;
        for (const Child& c : list) {
            TElTreeItem* child = tree.Items().AddChild(item, c.description);
            TItemData* childData = record();
            // A report gets neither caption, number nor modality, only its kind.
            if (c.report) {
                childData->SetReport(1);
            } else {
                childData->SetSeries(1);
                childData->SetSeriesDescription(c.description);
                childData->SetSeriesNumber(c.number);
                childData->SetModality(c.modality);
                childData->SetHasImageRange(c.scout ? 1 : 0);
            }
            child->Data = childData;
        }
        // The form is shared by all cases of a test. Pages left from the case before would take
        // part in the matching as well.
        manager.form->ClearLayoutPages();
        for (const StoredProtocol& p : protocols)
            manager.form->AddLayoutPage(Protocol(p.monitors, p.useDesc));
    }

    std::vector<std::string> match()
    {
        // The call is handed only the item; the protocols reach it through the global manager set
        // in the constructor.
        controller->ApplyHangingProtocols(item);
        std::vector<std::string> sets;
        for (IQVDataset* set : dataOf(item)->HangingDatasets)
            sets.push_back(Describe(*set));
        return sets;
    }

    // Per child: "R" placed by a rule, "F" by the fallback, "-" by neither.
    std::string marks() const
    {
        std::string out;
        for (int32_t k = 0; k < item->Count(); ++k) {
            const TItemData* data = dataOf(item->Child(k));
            // "B" stands for both marks at once. No test expects it, so a series placed by a rule
            // and again by the fallback fails the comparison.
            out += data->HangingMatched ? (data->HangingPlaced ? "B" : "R") : (data->HangingPlaced ? "F" : "-");
        }
        return out;
    }

    // The cast holds because study() stores a TItemData in every node it creates.
    static TItemData* dataOf(TElTreeItem* treeItem) { return static_cast<TItemData*>(treeItem->Data); }

    hangingtest::ManagerForm manager;
    bool savedCaseInsensitive;
    THangings* savedHangings;
    std::unique_ptr<TNEWDATAFORM> controller;
    // Declared before the records, so it is destroyed after them and the rows outlive the item
    // data that point at them.
    std::vector<std::unique_ptr<QVDicomDataset>> rows;
    std::vector<std::unique_ptr<TItemData>> records;
    TElTree tree;
    TElTreeItem* item = nullptr;
};

Viewport Rule(const std::string& rule, int32_t tiles = 1)
{
    // The aggregate takes the tile layout first, the reverse of this function's parameters.
    return Viewport{tiles, rule, 0};
}

Child Series(const std::string& description, const std::string& number = "1", const std::string& modality = "CT")
{
    Child c;
    c.description = description;
    c.number = number;
    c.modality = modality;
    return c;
}

TEST_F(HangingMatching, ProtocolsBecomeSetsAndEverySeriesIsPlacedOnce)
{
    struct Case
    {
        const char* name;
        std::vector<Child> children;
        std::vector<StoredProtocol> protocols;
        bool caseInsensitive;
        std::vector<std::string> sets;
        std::string marks;
    };
    // Rules go first, at most three passes with one viewport per series and pass; leftover series
    // then take free viewports, and after those overflow sets. In the case of codes 4, 11 and -1,
    // code 4 offers one viewport, so the first "A" fills it. "B" takes three of the four viewports
    // of code 10, one per pass, and the second "A", child 4, falls into the fourth: "10 1:1 2:1
    // 3:1 4:4". Its mark is "F", the others are "R".
    const std::vector<Case> cases = {
        {"no protocol: an overflow set per series, the report counted in the index",
         {Series("Thorax"), Report(), Series("Lunge")},
         {},
         true,
         {"0 1:0 |100000000", "0 1:2 |100000000"},
         "F-F"},
        {"a protocol of monitors 1 and 2 keeps two sets",
         {Series("Thorax"), Series("Lunge"), Series("Abdomen")},
         {{{{1, {Rule("Thorax"), Rule("Lunge")}}, {0, {Rule("Abdomen")}}, {0, {}}, {3, {}}}}},
         true,
         {"1 1:0 2:1 |110000000", "0 1:2 |100000000"},
         "RRR"},
        {"one tile layout on viewport 9 keeps a set",
         {Series("X")},
         {{{{8, {Rule("", 0), Rule("", 0), Rule("", 0), Rule("", 0), Rule("", 0), Rule("", 0), Rule("", 0),
                 Rule("", 0), Rule("X", 2)}}}}},
         true,
         {"8 9:0 |000000002"},
         "R"},
        {"\"Scout\" takes the scout only, \"scout\" never",
         {Scout("scout"), Series("Thorax"), Series("Other")},
         {{{{3, {Rule("Scout"), Rule("scout"), Rule("Thorax"), Rule("")}}}}},
         true,
         {"3 1:0 2:2 3:1 |111100000"},
         "RRF"},
        {"the fallback places the scout like any series",
         {Scout("Thorax")},
         {{{{1, {Rule("Thorax"), Rule("Lunge")}}}}},
         true,
         {"1 1:0 |110000000"},
         "F"},
        {"captions without regard to case, umlauts included",
         {Series("Schädel"), Series("Thorax 5mm")},
         {{{{1, {Rule("thorax 5mm"), Rule("SCHÄDEL")}}}}},
         true,
         {"1 1:1 2:0 |110000000"},
         "RR"},
        {"captions byte for byte when the setting is off",
         {Series("Schädel"), Series("Thorax 5mm")},
         {{{{1, {Rule("thorax 5mm"), Rule("SCHÄDEL")}}}}},
         false,
         {"1 1:0 2:1 |110000000"},
         "FF"},
        {"numbers as stored: \"2\" is not \"02\"",
         {Series("A", "02"), Series("B", "2")},
         {{{{1, {Rule("2"), Rule("02")}}}, 0}},
         true,
         {"1 1:1 2:0 |110000000"},
         "RR"},
        {"a presentation state by its caption",
         {Series("Thorax"), Series("Thorax", "1", "PR")},
         {{{{0, {Rule("PR: Thorax")}}}}},
         true,
         {"0 1:1 |100000000", "0 1:0 |100000000"},
         "FR"},
        {"two series of one description: the earlier child wins",
         {Series("Thorax"), Series("Thorax")},
         {{{{1, {Rule("Thorax"), Rule("", 0)}}}}},
         true,
         {"1 1:0 2:1 |110000000"},
         "RF"},
        {"one series, four matching viewports: three, one per pass",
         {Series("Thorax"), Series("Lunge")},
         {{{{3, {Rule("Thorax"), Rule("Thorax"), Rule("Thorax"), Rule("Thorax")}}}}},
         true,
         {"3 1:0 2:0 3:0 4:1 |111100000"},
         "RF"},
        {"several protocols: one viewport per pass over all of them",
         {Series("Thorax")},
         {{{{0, {Rule("Thorax")}}}}, {{{0, {Rule("Thorax")}}}}},
         true,
         {"0 1:0 |100000000", "0 1:0 |100000000"},
         "R"},
        {"more series than viewports: overflow sets of the last set's code",
         {Series("A"), Series("B"), Series("C"), Series("D"), Series("E")},
         {{{{1, {Rule("A"), Rule("B")}}}}},
         true,
         {"1 1:0 2:1 |110000000", "1 1:2 2:3 |110000000", "1 1:4 |100000000"},
         "RRFFF"},
        {"codes 4, 11 and -1 one viewport, code 10 four",
         {Series("A"), Series("B"), Series("C"), Series("D"), Series("A")},
         {{{{4, {Rule("A"), Rule("A"), Rule("A"), Rule("A")}},
            {10, {Rule("B"), Rule("B"), Rule("B"), Rule("B")}},
            {11, {Rule("C"), Rule("C")}},
            {-1, {Rule("D"), Rule("D")}}}}},
         true,
         {"4 1:0 |111100000", "10 1:1 2:1 3:1 4:4 |111100000", "11 1:2 |110000000", "-1 1:3 |110000000"},
         "RRRRF"},
        {"code 5 one viewport",
         {Series("A"), Series("A")},
         {{{{5, {Rule("A"), Rule("A")}}}}},
         true,
         {"5 1:0 |110000000", "5 1:1 |100000000"},
         "RF"},
        {"a set without tile layouts claims no series",
         {Series("Thorax"), Series("Abdomen")},
         {{{{1, {Rule("Thorax"), Rule("Lunge")}}, {0, {Rule("Abdomen", 0)}}}}},
         true,
         {"1 1:0 2:1 |110000000"},
         "RF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set for each case, as the one before may have switched it off.
        HangingSeriesDescriptionCaseInsensitive = c.caseInsensitive;
        study(c.children, c.protocols);
        EXPECT_EQ(match(), c.sets);
        EXPECT_EQ(marks(), c.marks);
        // Matching leaves the study at its first set.
        EXPECT_EQ(dataOf(item)->NextHanging, 0);
    }
}

TEST_F(HangingMatching, ASecondRunStartsAfresh)
{
    study({Series("Thorax"), Series("Lunge")}, {{{{1, {Rule("Lunge"), Rule("Thorax")}}}}});
    const std::vector<std::string> first = match();
    // Stands for a study already paged through, beyond its single set. The second run has to
    // rebuild the same sets, not append to them, and start again at 0.
    dataOf(item)->NextHanging = 2;
    EXPECT_EQ(match(), first);
    EXPECT_EQ(marks(), "RR");
    EXPECT_EQ(dataOf(item)->NextHanging, 0);
}

TEST_F(HangingMatching, TheResetDeletesEverySetOnceAndClearsTheMarks)
{
    // The matcher is not run here; sets and marks are put in by hand, so the reset is tested
    // alone.
    study({Series("Thorax"), Report(), Series("Lunge")}, {});
    int deleted = 0;
    TItemData* data = dataOf(item);
    auto* twice = new hangingtest::CountingRecord(deleted);
    // Four entries but three objects: one record is listed twice, and deleting entry by entry
    // would free it a second time. The count of 3 shows that the reset deletes per object.
    data->HangingDatasets = {new hangingtest::CountingRecord(deleted), twice, twice,
                             new hangingtest::CountingRecord(deleted)};
    data->NextHanging = 3;
    // Sets both marks on all three children, the report included, so marks() would read "BBB"
    // before the reset and must read "---" after it.
    for (int32_t k = 0; k < item->Count(); ++k) {
        dataOf(item->Child(k))->HangingMatched = 1;
        dataOf(item->Child(k))->HangingPlaced = 1;
    }
    controller->ResetHangingSets(item);
    EXPECT_EQ(deleted, 3);
    EXPECT_TRUE(data->HangingDatasets.empty());
    EXPECT_EQ(data->NextHanging, 0);
    EXPECT_EQ(marks(), "---");
}

} // namespace
