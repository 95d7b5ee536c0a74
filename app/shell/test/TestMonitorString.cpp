/*
 * Checks how a list of screens becomes the monitor string and a sorted table of entries, and how a
 * record is fitted into the work area of its screen. Most tests hand made-up screens straight to
 * the functions, and tables are compared through a reduced view of four fields per entry. The
 * calls without a screen list read the desktop of the process, so they run in a child process
 * started with an offscreen set of screens. The child writes what it saw to a file named in its
 * environment, and the parent compares that file.
 */
#include "MonitorString.h"
#include "TestSettingsSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Right and Bottom lie one past the last pixel: Screen(1920, 0, 2560, 1440) ends at 4480 and 1440.
// MonitorID and Used keep whatever MonitorRecord starts with.
MonitorRecord Screen(int32_t left, int32_t top, int32_t width, int32_t height)
{
    MonitorRecord s;
    s.Left = left;
    s.Top = top;
    s.Width = width;
    s.Height = height;
    s.Right = left + width;
    s.Bottom = top + height;
    return s;
}

// (Left, Width, MonitorID, Used) of each entry.
struct EntryView
{
    int32_t left;
    int32_t width;
    int32_t id;
    bool used;
    friend bool operator==(const EntryView&, const EntryView&) = default;
};

// GoogleTest finds this by the argument's namespace, so it must stay in the same namespace as
// EntryView.
void PrintTo(const EntryView& e, std::ostream* os)
{
    *os << "{" << e.left << ", " << e.width << ", id " << e.id << (e.used ? ", used}" : ", unused}");
}

// Stops at Count, since the entries behind it hold no screen and may keep old values.
std::vector<EntryView> View(const ScreenTable& table)
{
    std::vector<EntryView> view;
    for (int32_t i = 0; i < table.Count; ++i) {
        const MonitorRecord& e = table.Entries[i];
        view.push_back({e.Left, e.Width, e.MonitorID, e.Used});
    }
    return view;
}

TEST(MonitorString, IsTheGeometryOfEveryScreenWithoutSeparators)
{
    // The vector type is spelled out so that this passes a list without screens; a call without
    // arguments reads the desktop instead.
    EXPECT_EQ(BuildMonitorString(std::vector<MonitorRecord>{}), "");
    EXPECT_EQ(BuildMonitorString({Screen(0, 0, 1920, 1080)}), "0019201080");
    // The screens follow in the order given, not sorted by Left, and a minus sign is the only mark
    // between numbers: -1280, -200, 1280, 1024.
    EXPECT_EQ(BuildMonitorString({Screen(0, 0, 1920, 1080), Screen(-1280, -200, 1280, 1024)}),
              "0019201080-1280-20012801024");
}

struct ReadScreensCase
{
    const char* name;
    std::vector<MonitorRecord> screens;
    std::vector<EntryView> expected;
};

void PrintTo(const ReadScreensCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReadScreensTable : public testing::TestWithParam<ReadScreensCase>
{
};

TEST_P(ReadScreensTable, SplitsSortsAndChoosesTheUsedScreens)
{
    ScreenTable table;
    ReadScreens(table, 5, GetParam().screens);
    EXPECT_EQ(View(table), GetParam().expected);
}

// A screen is split only when wider than twice its height: 2160 x 1080 stays whole, 3840 x 1080
// gives two halves of 1920. IDs are given in the order of the list, halves included, before
// sorting by Left. In the last case the 5120 screen takes IDs 0 and 1 and the next one 2, yet ID 2
// comes first because its Left is 0. No row marks more than two entries as used: of three equal
// screens the two leftmost, and with mixed sizes only the larger ones.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ReadScreensTable,
    testing::Values(
        ReadScreensCase{"OneOrdinaryScreen", {Screen(0, 0, 1920, 1080)}, {{0, 1920, 0, true}}},
        ReadScreensCase{"OneWideScreenIsSplit",
                        {Screen(0, 0, 3840, 1080)},
                        {{0, 1920, 0, true}, {1920, 1920, 1, true}}},
        ReadScreensCase{"TwiceAsWideAsHighIsNotSplit", {Screen(0, 0, 2160, 1080)}, {{0, 2160, 0, true}}},
        ReadScreensCase{"ThreeEqualScreens",
                        {Screen(1920, 0, 1920, 1080), Screen(0, 0, 1920, 1080), Screen(3840, 0, 1920, 1080)},
                        {{0, 1920, 1, true}, {1920, 1920, 0, true}, {3840, 1920, 2, false}}},
        ReadScreensCase{"TwoSizes",
                        {Screen(0, 0, 1280, 1024), Screen(1280, 0, 2560, 1440)},
                        {{0, 1280, 0, false}, {1280, 2560, 1, true}}},
        ReadScreensCase{"ALeftScreenWithNegativeCoordinates",
                        {Screen(0, 0, 1920, 1080), Screen(-1920, -300, 1920, 1080)},
                        {{-1920, 1920, 1, true}, {0, 1920, 0, true}}},
        ReadScreensCase{"EqualLeftKeepsTheOrder",
                        {Screen(0, 0, 1920, 1080), Screen(0, 1080, 1920, 1080)},
                        {{0, 1920, 0, true}, {0, 1920, 1, true}}},
        ReadScreensCase{"SplitHalvesFollowTheirScreen",
                        {Screen(1920, 0, 5120, 1440), Screen(0, 0, 1920, 1080)},
                        {{0, 1920, 2, false}, {1920, 2560, 0, true}, {4480, 2560, 1, true}}}),
    [](const testing::TestParamInfo<ReadScreensCase>& info) { return std::string(info.param.name); });

TEST(ReadScreens, MarksTheFirstCapacityEntriesAndIgnoresSurplusScreens)
{
    ScreenTable table;
    // The mark 99 shows afterwards which entries ReadScreens has touched.
    for (auto& entry : table.Entries)
        entry.MonitorID = 99;
    // With 5 passed, entry 0 takes the screen, entries 1 to 4 are reset to -1 and entry 5 keeps
    // its 99.
    ReadScreens(table, 5, {Screen(0, 0, 1920, 1080)});
    EXPECT_EQ(table.Count, 1);
    EXPECT_EQ(table.Entries[1].MonitorID, -1);
    EXPECT_EQ(table.Entries[4].MonitorID, -1);
    EXPECT_EQ(table.Entries[5].MonitorID, 99);

    std::vector<MonitorRecord> many;
    // Only screen 9 is wide enough to be split, 3000 against a height of 1000. The nine before it
    // fill entries 0 to 8 and it takes entry 9 whole, not as a half of 1500. Count goes past the 5
    // passed, up to the table size.
    for (int32_t i = 0; i < 12; ++i)
        many.push_back(Screen(i * 1000, 0, i == 9 ? 3000 : 1000, 1000));
    ReadScreens(table, 5, many);
    EXPECT_EQ(table.Count, ScreenTableSize);
    EXPECT_EQ(table.Entries[9].Width, 3000) << "no room left to split the tenth screen";
}

// --- A monitor record laid into its screen's work area ---------------------

MonitorInfo ScreenWithWorkArea(const MonitorRecord& whole, const MonitorRecord& work)
{
    MonitorInfo info;
    // RECT takes edges, not sizes: a work area from top 30 with height 1410 ends at 1440, the
    // bottom of its screen.
    info.rcMonitor = RECT{whole.Left, whole.Top, whole.Right, whole.Bottom};
    info.rcWork = RECT{work.Left, work.Top, work.Right, work.Bottom};
    return info;
}

struct WorkAreaCase
{
    const char* name;
    MonitorRecord record;
    MonitorRecord fitted;
};

class FittedToWorkAreaTable : public testing::TestWithParam<WorkAreaCase>
{
};

// Two screens side by side: the left one with a panel of 26 pixels at the
// bottom, the right one with a panel of 30 pixels at the top.
TEST_P(FittedToWorkAreaTable, KeepsTheRecordInsideTheWorkAreaOfTheScreenHoldingItsMiddle)
{
    const std::vector<MonitorInfo> screens{
        ScreenWithWorkArea(Screen(0, 0, 1920, 1080), Screen(0, 0, 1920, 1054)),
        ScreenWithWorkArea(Screen(1920, 0, 2560, 1440), Screen(1920, 30, 2560, 1410))};
    const WorkAreaCase& c = GetParam();
    EXPECT_EQ(FittedToWorkArea(c.record, screens), c.fitted);
}

// The split half spans x 3200 to 4480, so its middle (3840, 720) lies on the second screen; the
// top moves to 30 and the height shrinks to 1410, while left and width stay. The last record has
// its middle at (960, 2540), below both screens, and is returned unchanged.
INSTANTIATE_TEST_SUITE_P(
    Records, FittedToWorkAreaTable,
    testing::Values(WorkAreaCase{"WholeScreenLosesThePanel", Screen(0, 0, 1920, 1080), Screen(0, 0, 1920, 1054)},
                    WorkAreaCase{"TopPanelOfTheSecondScreen", Screen(1920, 0, 2560, 1440),
                                 Screen(1920, 30, 2560, 1410)},
                    WorkAreaCase{"HalfOfASplitScreen", Screen(3200, 0, 1280, 1440), Screen(3200, 30, 1280, 1410)},
                    WorkAreaCase{"AlreadyInsideStaysAsItIs", Screen(100, 100, 800, 600), Screen(100, 100, 800, 600)},
                    WorkAreaCase{"OnNoScreenStaysAsItIs", Screen(0, 2000, 1920, 1080), Screen(0, 2000, 1920, 1080)}),
    [](const testing::TestParamInfo<WorkAreaCase>& info) { return std::string(info.param.name); });

// --- The screens of a real (offscreen) desktop, in a child process ---------

// Runs in the child only: prints the desktop as this process sees it.
TEST(MonitorStringChild, DISABLED_PrintsTheDesktop)
{
    // Without the variable there is no file to write to, so a run outside the parent test skips.
    const char* out = std::getenv("DEVODIR_MONITOR_STRING_OUT");
    if (out == nullptr)
        GTEST_SKIP() << "runs as the child of MonitorString.TwoScreensOfAnOffscreenDesktop";
    // Qt knows the screens only once an application object exists, so this must come before the
    // first read of the desktop.
    EnsureSettingsTestApplication();
    ScreenTable table;
    ReadScreens(table, 5);
    std::string text = BuildMonitorString() + "\n";
    for (const EntryView& e : View(table))
        text += std::to_string(e.left) + "," + std::to_string(e.width) + "," + std::to_string(e.id) + "," +
                (e.used ? "1" : "0") + "\n";
    writeFile(out, text);
}

TEST(MonitorString, TwoScreensOfAnOffscreenDesktop)
{
    SettingsTempFolder folder;
    // B lies left of and above A; C mirrors A and is left out.
    writeFile(folder.file("screens.json"),
                   R"({"screens":[)"
                   R"({"name":"A","x":0,"y":0,"width":1920,"height":1080,"logicalDpi":96},)"
                   R"({"name":"B","x":-1280,"y":-200,"width":1280,"height":1024,"logicalDpi":96},)"
                   R"({"name":"C","x":0,"y":0,"width":1920,"height":1080,"logicalDpi":96}]})");
    std::string output;
    // The platform and its screens are fixed when the application starts, so they go into the
    // child's environment. The result comes back through out.txt, and output serves only the
    // failure message.
    const int status = RunTestsInChild("MonitorStringChild.DISABLED_PrintsTheDesktop",
                                       {"QT_QPA_PLATFORM=offscreen:configfile=" + folder.file("screens.json"),
                                        "DEVODIR_MONITOR_STRING_OUT=" + folder.file("out.txt")},
                                       output);
    ASSERT_EQ(status, 0) << output;

    // The string keeps the desktop's order, A then B, while the table puts B first by its Left of
    // -1280. B keeps ID 1 and is unused because A is larger.
    EXPECT_EQ(readFile(folder.file("out.txt")), "0019201080-1280-20012801024\n"
                                                     "-1280,1280,1,0\n"
                                                     "0,1920,0,1\n");
}

} // namespace
