// The mammography hanging: which view of the study and of its prior reaches
// which viewport of one or two monitors in every mode, the mode adjustments
// of the loading settings, the prior mark under left Alt, offline priors and
// studies without views. Series placements are noted at the series opener
// unless a case needs the series really loaded.

#include "ItemOpenTestSupport.h"

#include "MammographyMode.h"
#include "WinKeyState.h"

#include <QKeyEvent>

#include <map>
#include <sstream>

namespace {

using itemopentest::ItemOpenForm;

// The fixture replaces the series opener with a recorder, so a case checks where each series would
// go without loading an image. The form, the tree and the recorded `calls` come from the base. A
// test builds patients and studies in the tree, makes the monitors, runs the hanging through
// mammo() or ImageLoadHandler and compares placements() with a string.
class MammographyHanging : public ItemOpenForm
{
protected:
    MammographyHanging()
    {
        saved.keep(MammoLoadOld);
        saved.keep(MammoLoadLandscape);
        saved.keep(MammoLoadSameLandscape);
        saved.keep(MammoSwapCCMLO);
        saved.keep(MammographyMode);
        // With these values no setting turns a mode, so a test that asks for mode 7 gets 7 and one
        // that asks for 0 gets 0. Cases that need a setting change it after construction.
        MammoLoadOld = true;
        MammoNoOverview = false;
        MammoLoadLandscape = false;
        MammoLoadSameLandscape = false;
        MammoSwapCCMLO = false;
        MammographyMode = 0;

        ItemOpenCalls& c = form->OpenCalls;
        // The real hanging runs behind the study branch.
        c.ImageLoadHandlerMammo = nullptr;
        // Both this hook and the tree hook read the fixture when they are called, so a test may
        // change `altKey` between two hangings.
        c.LeftAltKeyState = [this] { return altKey; };
        // Stands in for the real opener: it notes the pair and loads nothing, which is why the
        // viewports stay empty after a hanging. The order of `placed` is the order of the calls.
        c.ImageLoadHandlerSeries = [this](TElTreeItem* item, TFORM_MAIN* viewer, bool showNow) {
            EXPECT_TRUE(showNow);
            placed.push_back({item, viewer});
        };
        form->NavigatorTreeCall = [this] { return &tree; };
    }

    // A mammography study of the patient whose series carry the views
    // already read (view and side in the row), named by `prefix` + view.
    TElTreeItem* addMammoStudy(TElTreeItem* patient, const std::string& uid, const std::string& prefix,
                               std::vector<std::string> views = {"RCC", "LCC", "RMLO", "LMLO"})
    {
        TElTreeItem* study = addLocalStudy(patient, "MG", uid);
        dataOf(study)->SetMammo(1);
        // The first letter of a view name is the side and the rest the view: "RCC" is stored as
        // side "R" and view "CC". The prefix goes into the caption only, so "pRCC" carries the
        // same side and view as "RCC" and only the text tells the prior's series from the current
        // one.
        for (const std::string& view : views)
            addView(study, prefix + view, view.substr(1), view.substr(0, 1));
        return study;
    }

    TElTreeItem* addView(TElTreeItem* study, const std::string& caption, const std::string& view,
                         const std::string& side)
    {
        TElTreeItem* series = addSeries(study, {}, "MG", caption);
        dataOf(series)->SetMammo(1);
        // The hanging finds a series by these two values in its row, not by its caption. Writing
        // them here spares the tests an image file to read them from.
        seriestest::putText(*rowOf(series), 0x9913, 0x1074, view);
        seriestest::putText(*rowOf(series), 0x9913, 0x1075, side);
        return series;
    }

    // "monitor.viewport=caption" of every placement, in call order.
    std::string placements() const
    {
        std::ostringstream out;
        for (const auto& [item, viewer] : placed) {
            // The space is written only when something is already in the stream, so two placements
            // give "0.0=RCC 0.1=LCC" and none gives an empty string.
            out << (out.tellp() > 0 ? " " : "") << viewer->MonitorIndex << "." << indexOf(viewer) << "="
                << item->Text();
        }
        return out.str();
    }

    // Looks the viewport up by address in the whole grid. A viewer outside the grid gives -1,
    // which shows up in placements() as a mismatch instead of passing unnoticed.
    static int32_t indexOf(TFORM_MAIN* viewer)
    {
        for (size_t m = 0; m < MonitorSlots; ++m)
            for (size_t j = 0; j < ViewportsPerMonitor; ++j)
                if (ViewportGrid[m][j] == viewer)
                    return static_cast<int32_t>(j);
        return -1;
    }

    // The frame's Tag holds the layout code the monitor is in. The monitor must have been made
    // before.
    static int32_t layoutOf(int32_t monitor) { return MonitorFrames[static_cast<size_t>(monitor)]->Tag; }

    // Calls the mammography handler directly, past the study branch of ImageLoadHandler, with the
    // mode of the caller's choice. `placed` is emptied first so that each call is judged alone,
    // but `calls` is not: a test that compares the whole call list has to clear it itself.
    void mammo(TElTreeItem* study, int32_t mode, bool automatic)
    {
        placed.clear();
        form->ImageLoadHandlerMammo(study, nullptr, false, mode, automatic);
    }

    struct Placement
    {
        TElTreeItem* item;
        TFORM_MAIN* viewer;
    };
    std::vector<Placement> placed;
    // Value in the form GetAsyncKeyState returns: 0x8000 means the key is down, and the lowest bit
    // that it was pressed since the last query. Zero, the start value, means no Alt.
    uint16_t altKey = 0;
};

// ---- the two tables ---------------------------------------------------------

struct TableCase
{
    int32_t mode;
    bool upright;           // monitor 0 1200 wide and 1920 high
    // Layout code expected on every monitor of the case, since one hanging puts all of them into
    // the same layout.
    int32_t layout;
    std::string expected;   // monitor.viewport=view; "p" marks the prior's
};

std::string caseName(const TableCase& c)
{
    return "mode " + std::to_string(c.mode) + (c.upright ? " upright" : "");
}

// Several modes share their placements, such as 1 and 5 or 2 and 6, so the string alone does not
// tell them apart; the test also compares MammographyMode. On one monitor an upright screen
// changes nothing for mode 0.
const std::vector<TableCase> OneMonitorCases = {
    {0, false, 3, "0.0=RCC 0.1=LCC 0.2=RMLO 0.3=LMLO"},
    {0, true, 3, "0.0=RCC 0.1=LCC 0.2=RMLO 0.3=LMLO"},
    {1, false, 1, "0.0=RCC 0.1=LCC"},
    {2, false, 1, "0.0=RMLO 0.1=LMLO"},
    {3, false, 1, "0.0=RMLO 0.1=RCC"},
    {4, false, 1, "0.0=LMLO 0.1=LCC"},
    {5, false, 1, "0.0=RCC 0.1=LCC"},
    {6, false, 1, "0.0=RMLO 0.1=LMLO"},
    {7, false, 9, "0.0=pRCC 0.1=RCC 0.2=LCC 0.3=pLCC 0.4=pRMLO 0.5=RMLO 0.6=LMLO 0.7=pLMLO"},
    {8, false, 1, "0.0=pRCC 0.1=RCC"},
    {9, false, 1, "0.0=pLCC 0.1=LCC"},
    {10, false, 1, "0.0=pRMLO 0.1=RMLO"},
    {11, false, 1, "0.0=pLMLO 0.1=LMLO"},
    {12, false, 9, "0.0=RMLO 0.1=RCC 0.2=LCC 0.3=LMLO 0.4=pRMLO 0.5=pRCC 0.6=pLCC 0.7=pLMLO"},
    {13, false, 10, "0.0=RMLO 0.1=RCC 0.2=LCC 0.3=LMLO"},
    {14, false, 9, "0.0=RMLO 0.1=LMLO 0.2=RCC 0.3=LCC 0.4=pRMLO 0.5=pLMLO 0.6=pRCC 0.7=pLCC"},
    {15, false, 10, "0.0=RMLO 0.1=LMLO 0.2=RCC 0.3=LCC"},
};

// Here the views of a mode are spread over both monitors: the eight viewports of mode 7, layout 9
// on one monitor, become two times four in layout 3. Mode 0 depends on the shape of monitor 0: in
// landscape it holds both CC views in layout 1, upright it holds both right views in layout 2.
const std::vector<TableCase> TwoMonitorCases = {
    {0, false, 1, "0.0=RCC 0.1=LCC 1.0=RMLO 1.1=LMLO"},
    {0, true, 2, "0.0=RCC 0.1=RMLO 1.0=LCC 1.1=LMLO"},
    {1, false, 0, "0.0=RCC 1.0=LCC"},
    {2, false, 0, "0.0=RMLO 1.0=LMLO"},
    {3, false, 0, "0.0=RMLO 1.0=RCC"},
    {4, false, 0, "0.0=LMLO 1.0=LCC"},
    {5, false, 0, "0.0=RCC 1.0=LCC"},
    {6, false, 0, "0.0=RMLO 1.0=LMLO"},
    {7, false, 3, "0.0=pRCC 0.1=RCC 0.2=pRMLO 0.3=RMLO 1.0=LCC 1.1=pLCC 1.2=LMLO 1.3=pLMLO"},
    {8, false, 0, "0.0=pRCC 1.0=RCC"},
    {9, false, 0, "0.0=pLCC 1.0=LCC"},
    {10, false, 0, "0.0=pRMLO 1.0=RMLO"},
    {11, false, 0, "0.0=pLMLO 1.0=LMLO"},
    {12, false, 3, "0.0=RMLO 0.1=RCC 0.2=pRMLO 0.3=pRCC 1.0=LCC 1.1=LMLO 1.2=pLCC 1.3=pLMLO"},
    {13, false, 1, "0.0=RMLO 0.1=RCC 1.0=LCC 1.1=LMLO"},
    {14, false, 3, "0.0=RMLO 0.1=LMLO 0.2=pRMLO 0.3=pLMLO 1.0=RCC 1.1=LCC 1.2=pRCC 1.3=pLCC"},
    {15, false, 1, "0.0=RMLO 0.1=LMLO 1.0=RCC 1.1=LCC"},
};

// The viewports a regular layout code shows.
std::vector<int32_t> LayoutViewports(int32_t layout)
{
    // Viewports are numbered from 0 without gaps, so layout 9 gives 0 to 7. A code missing from
    // this map makes at() throw and fails the test; a new layout in the tables needs an entry
    // here.
    const std::map<int32_t, int32_t> count{{0, 1}, {1, 2}, {2, 2}, {3, 4}, {9, 8}, {10, 4}};
    std::vector<int32_t> shown;
    for (int32_t j = 0; j < count.at(layout); ++j)
        shown.push_back(j);
    return shown;
}

// The parameter is the number of monitors, which also picks the table.
class MammographyTables : public MammographyHanging, public ::testing::WithParamInterface<int32_t>
{
};

TEST_P(MammographyTables, EveryModePlacesTheViewsOfItsTable)
{
    const int32_t monitors = GetParam();
    TElTreeItem* patient = addPatient();
    TElTreeItem* study = addMammoStudy(patient, "2.25.10", "");
    // Added after the study under the same patient and left unmarked, so it serves as the prior by
    // its position alone.
    addMammoStudy(patient, "2.25.9", "p");
    const std::vector<TableCase>& cases = monitors == 1 ? OneMonitorCases : TwoMonitorCases;
    for (const TableCase& c : cases) {
        SCOPED_TRACE(caseName(c));
        // The monitors are made anew for each case because the size differs between cases and
        // nothing may carry over from the mode before. The tree stays the same through all of
        // them.
        FreeMonitors();
        if (c.upright) {
            makeMonitors(monitors, 1200, 1920);
            if (monitors > 1) {
                // Monitor 1 keeps its landscape size; only monitor 0 stands upright.
                MonitorTable[1]->Width = 1920;
                MonitorTable[1]->Height = 1080;
            }
        } else {
            makeMonitors(monitors, 1920, 1080);
        }
        // Every case starts from layout 3, so the layout found afterwards is the work of the
        // hanging, except where the table itself expects 3.
        form->SetLayoutOnMonitors(3, -1);
        // A tile code other than 1 is put into all sixteen viewports first; otherwise the check
        // for 1 below would also pass if the hanging never touched it.
        for (int32_t m = 0; m < monitors; ++m)
            for (int32_t j = 0; j < 16; ++j)
                V(m, j)->TileLayoutCode = 4;
        calls.clear();

        // Not automatic, as if a button had asked for the mode, so the settings for old studies
        // and overview have no say.
        mammo(study, c.mode, false);

        EXPECT_EQ(placements(), c.expected);
        EXPECT_EQ(MammographyMode, c.mode);
        EXPECT_EQ(form->MammographyStudyItem, study);
        for (int32_t m = 0; m < monitors; ++m) {
            SCOPED_TRACE("monitor " + std::to_string(m));
            EXPECT_EQ(layoutOf(m), c.layout);
            EXPECT_EQ(Shown(m), LayoutViewports(c.layout));
            // The recorder loads nothing, so the viewports are visible but hold no series.
            EXPECT_TRUE(Showing(m).empty());
            for (int32_t j : Shown(m))
                EXPECT_EQ(V(m, j)->TileLayoutCode, 1) << "viewport " << j;
        }
        // The show has to come before any other recorded call and the hide after all of them, so
        // the display covers the whole hanging.
        EXPECT_EQ(calls.front(), "ShowOnMonitor -1");
        EXPECT_EQ(calls.back(), "Hide");
        EXPECT_TRUE(called("ReportShownStudyToServer"));
        EXPECT_TRUE(called("Cursor reset"));
    }
}

INSTANTIATE_TEST_SUITE_P(Monitors, MammographyTables, ::testing::Values(1, 2),
                         [](const auto& info) { return std::to_string(info.param) + "Monitors"; });

TEST_F(MammographyHanging, ARaisedReLayoutFlagLaysOutEveryMonitorAgain)
{
    // Hidden viewports of monitors already in the layout come back only
    // when the flag holds for each monitor, not for the first alone.
    makeMonitors(3, 1920, 1080);
    form->SetLayoutOnMonitors(3, -1);
    for (int32_t m = 0; m < 3; ++m)
        V(m, 2)->Hide();
    ForceLayout = true;
    form->SetLayoutOnMonitors(3, -1);
    // The call itself lowers the flag, after the last monitor has been laid out. Lowered after the
    // first, viewport 2 would stay hidden on monitors 1 and 2.
    EXPECT_FALSE(ForceLayout);
    for (int32_t m = 0; m < 3; ++m)
        EXPECT_EQ(Shown(m), LayoutViewports(3)) << m;

    // Without the flag a monitor keeps its layout as it is.
    V(1, 2)->Hide();
    form->SetLayoutOnMonitors(3, -1);
    EXPECT_EQ(Shown(1), (std::vector<int32_t>{0, 1, 3}));
}

// ---- mode adjustments --------------------------------------------------------

struct AdjustCase
{
    const char* name;
    bool automatic;
    bool loadOld, noOverview, landscape, sameLandscape;
    // The mode asked for, and below it the one that must be in force after the settings have been
    // applied.
    int32_t mode;
    int32_t adjusted;
};

// Lets a failing case print its name instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const AdjustCase& c) { return os << c.name; }

class MammographyModes : public MammographyHanging, public ::testing::WithParamInterface<AdjustCase>
{
};

// The adjusted mode is checked twice: in the global, and by the layout it leads to, so a mode that
// is stored but not used for the hanging would be noticed.
TEST_P(MammographyModes, SettingsTurnTheModeInTheirOrder)
{
    const AdjustCase& c = GetParam();
    makeMonitors(1, 1920, 1080);
    MammoLoadOld = c.loadOld;
    MammoNoOverview = c.noOverview;
    MammoLoadLandscape = c.landscape;
    MammoLoadSameLandscape = c.sameLandscape;
    TElTreeItem* patient = addPatient();
    TElTreeItem* study = addMammoStudy(patient, "2.25.10", "");
    addMammoStudy(patient, "2.25.9", "p");

    mammo(study, c.mode, c.automatic);

    EXPECT_EQ(MammographyMode, c.adjusted);
    // Holds only the modes that occur as a result in the cases below; a case with another result
    // needs its layout added.
    const std::map<int32_t, int32_t> layouts{{0, 3}, {1, 1}, {7, 9}, {12, 9}, {13, 10}, {14, 9}, {15, 10}};
    EXPECT_EQ(layoutOf(0), layouts.at(c.adjusted));
}

// The order is old studies, overview, landscape, same landscape, each step working on the result
// of the one before. An automatic 7 without old studies becomes 0 and then 13 with landscape, not
// 12. Without overview 0 becomes 1, which landscape leaves alone. The first two steps apply to
// automatic loading only, the landscape ones also to a button.
INSTANTIATE_TEST_SUITE_P(
    Settings, MammographyModes,
    ::testing::Values(
        AdjustCase{"AutomaticWithoutOldTurnsSevenIntoZero", true, false, false, false, false, 7, 0},
        AdjustCase{"AutomaticWithoutOldTurnsTwelveIntoZero", true, false, false, false, false, 12, 0},
        AdjustCase{"AutomaticWithoutOldTurnsFourteenIntoZero", true, false, false, false, false, 14, 0},
        AdjustCase{"AutomaticWithoutOldOrOverviewTurnsSevenIntoOne", true, false, true, false, false, 7, 1},
        AdjustCase{"AutomaticWithOldKeepsSeven", true, true, false, false, false, 7, 7},
        AdjustCase{"AutomaticWithoutOverviewTurnsZeroIntoOne", true, true, true, false, false, 0, 1},
        AdjustCase{"AutomaticWithoutOverviewTurnsThirteenIntoOne", true, true, true, false, false, 13, 1},
        AdjustCase{"AutomaticWithoutOverviewTurnsFifteenIntoOne", true, true, true, false, false, 15, 1},
        AdjustCase{"ButtonIgnoresOld", false, false, false, false, false, 7, 7},
        AdjustCase{"ButtonIgnoresOverview", false, true, true, false, false, 0, 0},
        AdjustCase{"LandscapeTurnsZeroIntoThirteen", false, true, false, true, false, 0, 13},
        AdjustCase{"LandscapeTurnsSevenIntoTwelve", true, true, false, true, false, 7, 12},
        AdjustCase{"SameLandscapeTurnsZeroIntoFifteen", true, true, false, false, true, 0, 15},
        AdjustCase{"SameLandscapeTurnsSevenIntoFourteen", false, true, false, false, true, 7, 14},
        AdjustCase{"LandscapeComesBeforeSameLandscape", false, true, false, true, true, 0, 13},
        AdjustCase{"OldComesBeforeLandscape", true, false, false, true, false, 7, 13},
        AdjustCase{"OverviewComesBeforeLandscape", true, true, true, true, false, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- edge cases --------------------------------------------------------------

TEST_F(MammographyHanging, AFollowingMammographyStudyIsThePriorOfAnOpenedStudy)
{
    for (const bool loadOld : {true, false}) {
        SCOPED_TRACE(loadOld ? "MammoLoadOld 1" : "MammoLoadOld 0");
        MammoLoadOld = loadOld;
        FreeMonitors();
        makeMonitors(1, 1920, 1080);
        // The second round must not find the studies of the first, so the tree is emptied along
        // with the monitors.
        tree.Items().Clear();
        TElTreeItem* patient = addPatient();
        TElTreeItem* study = addMammoStudy(patient, "2.25.10", "");
        addMammoStudy(patient, "2.25.9", "p");
        placed.clear();

        // Goes in through the general opener, so the mode is the form's choice: 7 with the prior
        // beside the study, or 0 with the four current views when old studies are off.
        form->ImageLoadHandler(study, nullptr, true);

        EXPECT_EQ(MammographyMode, loadOld ? 7 : 0);
        EXPECT_EQ(layoutOf(0), loadOld ? 9 : 3);
        EXPECT_EQ(placements(), loadOld ? "0.0=pRCC 0.1=RCC 0.2=LCC 0.3=pLCC 0.4=pRMLO 0.5=RMLO 0.6=LMLO 0.7=pLMLO"
                                        : "0.0=RCC 0.1=LCC 0.2=RMLO 0.3=LMLO");
    }
}

// With the swap on, mode 1 places what mode 2 does otherwise, and mode 8 what mode 10 does. The
// swap therefore covers the comparison with the prior too.
TEST_F(MammographyHanging, SwappedViewsShowTheMloPairForTheCcMode)
{
    makeMonitors(1, 1920, 1080);
    MammoSwapCCMLO = true;
    TElTreeItem* patient = addPatient();
    TElTreeItem* study = addMammoStudy(patient, "2.25.10", "");
    addMammoStudy(patient, "2.25.9", "p");
    mammo(study, 1, false);
    EXPECT_EQ(placements(), "0.0=RMLO 0.1=LMLO");
    mammo(study, 8, false);
    EXPECT_EQ(placements(), "0.0=pRMLO 0.1=RMLO");
}

// The layout follows from the mode and not from the number of views found, so a gap stays where
// its view belongs and the others do not move up. In the last case the current study lacks LCC and
// RMLO, which leaves viewports 2 and 5 empty.
TEST_F(MammographyHanging, MissingViewsLeaveTheirViewportsEmpty)
{
    struct Case
    {
        std::vector<std::string> current, prior;
        int32_t mode;
        int32_t layout;
        std::string expected;
    };
    const Case cases[] = {
        {{"RMLO", "RCC"}, {}, 3, 1, "0.0=RMLO 0.1=RCC"},
        {{"RMLO"}, {}, 3, 1, "0.0=RMLO"},
        // Only the prior has the tested view: nothing at all is placed.
        {{"LCC"}, {"RCC"}, 8, 1, ""},
        {{"LCC"}, {"RCC", "LCC"}, 9, 1, "0.0=pLCC 0.1=LCC"},
        {{"RCC", "LMLO"}, {"RCC", "LCC", "RMLO", "LMLO"}, 7, 9, "0.0=pRCC 0.1=RCC 0.3=pLCC 0.4=pRMLO 0.6=LMLO 0.7=pLMLO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " expecting " + c.expected);
        FreeMonitors();
        makeMonitors(1, 1920, 1080);
        tree.Items().Clear();
        TElTreeItem* patient = addPatient();
        TElTreeItem* study = addMammoStudy(patient, "2.25.10", "", c.current);
        // An empty list means no prior study at all, not a prior without series.
        if (!c.prior.empty())
            addMammoStudy(patient, "2.25.9", "p", c.prior);
        mammo(study, c.mode, false);
        EXPECT_EQ(placements(), c.expected);
        EXPECT_EQ(layoutOf(0), c.layout);
        EXPECT_EQ(Shown(0), LayoutViewports(c.layout));
    }
}

TEST_F(MammographyHanging, AStudyThatIsNoMammographyIsOnlyExpanded)
{
    makeMonitors(1, 1920, 1080);
    TElTreeItem* study = addMammoStudy(addPatient(), "2.25.10", "");
    // Only the study's own flag is taken back; its series are still marked as mammograms and carry
    // views. The flag of the study decides.
    dataOf(study)->SetMammo(0);
    form->SetLayoutOnMonitors(3, -1);
    mammo(study, 0, false);
    EXPECT_TRUE(study->Expanded());
    EXPECT_TRUE(placed.empty());
    // Neither the display nor the report of the shown study may run, and the layout set above has
    // to survive.
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(form->MammographyStudyItem, nullptr);
    EXPECT_EQ(Shown(0), LayoutViewports(3));
}

TEST_F(MammographyHanging, AModeOutsideTheTablesPlacesNothing)
{
    makeMonitors(1, 1920, 1080);
    TElTreeItem* study = addMammoStudy(addPatient(), "2.25.10", "");
    form->SetLayoutOnMonitors(3, -1);
    // The nearest values on either side of the valid modes 0 to 15.
    for (const int32_t mode : {-1, 16}) {
        mammo(study, mode, false);
        EXPECT_TRUE(placed.empty()) << mode;
        EXPECT_EQ(layoutOf(0), 3) << mode;
        // Even with nothing to place the hide must come, or the display would stay up after the
        // call.
        EXPECT_EQ(calls.back(), "Hide") << mode;
    }
}

// ---- the prior study ---------------------------------------------------------

TEST_F(MammographyHanging, OnlyAPriorMarkedUnderTheSamePatientIsUsed)
{
    makeMonitors(1, 1920, 1080);
    TElTreeItem* first = addPatient();
    TElTreeItem* foreign = addMammoStudy(first, "2.25.1", "a");
    // Marked, but under another patient: a search through the whole tree would wrongly pick it.
    // The result below shows the study's next sibling instead.
    dataOf(foreign)->SetPriorStudy(1);
    TElTreeItem* second = addPatient();
    TElTreeItem* study = addMammoStudy(second, "2.25.10", "");
    addMammoStudy(second, "2.25.9", "p");

    mammo(study, 8, false);
    EXPECT_EQ(placements(), "0.0=pRCC 0.1=RCC");

    // A prior marked under the same patient comes before the following
    // sibling, even above the study.
    TElTreeItem* marked = addMammoStudy(second, "2.25.8", "m");
    // Puts the marked study above the opened one, giving the order m, study, p. Both candidates
    // are now present, and the mark has to win over the position.
    marked->MoveToIns(second, 0);
    dataOf(marked)->SetPriorStudy(1);
    ASSERT_EQ(second->Child(1), study);
    mammo(study, 8, false);
    EXPECT_EQ(placements(), "0.0=mRCC 0.1=RCC");
}

TEST_F(MammographyHanging, AMarkedStudyOpenedItselfIsNoPriorOfItsOwn)
{
    makeMonitors(1, 1920, 1080);
    TElTreeItem* patient = addPatient();
    TElTreeItem* study = addMammoStudy(patient, "2.25.10", "");
    // The search for a marked study under the patient meets the opened study itself first. It has
    // to be passed over, or mode 8 would show the same RCC twice; the following sibling is used
    // instead.
    dataOf(study)->SetPriorStudy(1);
    addMammoStudy(patient, "2.25.9", "p");
    mammo(study, 8, false);
    EXPECT_EQ(placements(), "0.0=pRCC 0.1=RCC");
}

TEST_F(MammographyHanging, AnOfflinePriorIsRequestedAndTheStudyLaidOutWithoutIt)
{
    makeMonitors(1, 1920, 1080);
    TElTreeItem* patient = addPatient();
    TElTreeItem* study = addMammoStudy(patient, "2.25.10", "");
    TElTreeItem* prior = addMammoStudy(patient, "2.25.9", "p");
    // With this status the prior counts as offline, so its series are not placed although they are
    // in the tree.
    dataOf(prior)->SetArchiveStatus(2);

    form->ImageLoadHandler(study, nullptr, true);

    EXPECT_EQ(offlineRequests, (std::vector<TElTreeItem*>{prior}));
    EXPECT_EQ(MammographyMode, 7);
    EXPECT_EQ(layoutOf(0), 9);
    // Mode 7 and layout 9 are kept, and viewports 0, 3, 4 and 7, where the prior belongs, stay
    // empty. The study is not laid out as if it had no prior.
    EXPECT_EQ(placements(), "0.1=RCC 0.2=LCC 0.5=RMLO 0.6=LMLO");
    EXPECT_FALSE(prior->Expanded());
}

// ---- the prior mark under left Alt ------------------------------------------

TEST_F(MammographyHanging, LeftAltTogglesThePriorMarkInsteadOfLoading)
{
    makeMonitors(1, 1920, 1080);
    TElTreeItem* patient = addPatient();
    TElTreeItem* study = addMammoStudy(patient, "2.25.10", "");
    TElTreeItem* other = addMammoStudy(patient, "2.25.9", "p");
    TElTreeItem* plain = addLocalStudy(patient, "CT", "2.25.8");
    TElTreeItem* stranger = addMammoStudy(addPatient(), "2.25.7", "s");
    // Three marks exist before the toggle: a sibling study, one of that study's series and a study
    // of another patient. All of them must go when a new study is marked.
    dataOf(other)->SetPriorStudy(1);
    dataOf(other->Child(0))->SetPriorStudy(1);
    dataOf(stranger)->SetPriorStudy(1);
    // Walks every item of the tree, series included, so a mark left over at any level is found.
    auto marked = [this] {
        std::vector<TElTreeItem*> items;
        for (int32_t i = 0; i < tree.Items().Count(); ++i)
            if (dataOf(tree.Items().Item(i))->IsPriorStudy())
                items.push_back(tree.Items().Item(i));
        return items;
    };
    // The whole trace of a toggle: no layout and no report to the server, only the repaint that
    // makes the changed mark visible and the cleanup.
    const std::vector<std::string> toggleCalls{"RepaintActivePage", "Cursor reset", "Hide"};

    // Down and pressed since the last query, the combination that toggles.
    altKey = 0x8001;
    mammo(study, 0, true);
    EXPECT_EQ(marked(), (std::vector<TElTreeItem*>{study}));
    EXPECT_EQ(calls, toggleCalls);
    EXPECT_TRUE(placed.empty());
    EXPECT_EQ(form->MammographyStudyItem, nullptr);

    calls.clear();
    // The same study again takes its own mark back and leaves none at all, rather than restoring
    // the earlier ones.
    mammo(study, 0, true);
    EXPECT_TRUE(marked().empty());
    EXPECT_EQ(calls, toggleCalls);
    EXPECT_TRUE(placed.empty());

    // A study that is no mammography marks nothing and keeps the marks.
    dataOf(other)->SetPriorStudy(1);
    calls.clear();
    mammo(plain, 0, false);
    EXPECT_EQ(marked(), (std::vector<TElTreeItem*>{other}));
    EXPECT_EQ(calls, toggleCalls);

    // Alt held since before the last query lays the study out.
    altKey = 0x8000;
    mammo(study, 7, false);
    EXPECT_EQ(marked(), (std::vector<TElTreeItem*>{other}));
    EXPECT_EQ(form->MammographyStudyItem, study);
    // Four current views and four from the study still marked, which is the prior here.
    EXPECT_EQ(placed.size(), 8u);
}

TEST_F(MammographyHanging, TheKeyTrackerTellsAFreshAltPressFromAHeldOne)
{
    makeMonitors(1, 1920, 1080);
    // Without the hook the form asks the real key state, which the recorded Qt event feeds.
    form->OpenCalls.LeftAltKeyState = nullptr;
    TElTreeItem* patient = addPatient();
    TElTreeItem* study = addMammoStudy(patient, "2.25.10", "");
    ResetKeyStates();
    // This query uses up any earlier press, so only the event recorded below counts as new.
    GetAsyncKeyState(VirtualKeyLeftAlt);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    RecordKeyEvent(press);

    mammo(study, 0, false);
    // The hanging's own query finds the press and uses it up; this is what makes the second call
    // below behave differently.
    EXPECT_EQ(dataOf(study)->IsPriorStudy(), 1);
    EXPECT_TRUE(placed.empty());

    // Still down, but not pressed since: the study is laid out.
    mammo(study, 0, false);
    EXPECT_EQ(dataOf(study)->IsPriorStudy(), 1);
    EXPECT_EQ(placed.size(), 4u);
    // The key is still recorded as down here and would reach the tests that follow.
    ResetKeyStates();
}

} // namespace
