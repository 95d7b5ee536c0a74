// The mammography buttons of the top band, reached by tool id through the
// navigator's dispatcher: the mode each asks for, how a press finds its
// study, the stepping tables and the repeated step past modes that show
// nothing (with generated mammograms really loaded), and the two hanging
// protocol forms centred on the monitor under the mouse cursor.

#include "../../shell/test/loading/MammographyTestSupport.h"
#include "ViewportServices.h"
#include "../../viewer/test/ViewerTestSupport.h"
#include "HangingTestSupport.h"

#include "ControllerGlobals.h"
#include "MammographySteps.h"
#include "QVException.h"
#include "TElTree.h"
#include "THangings.h"
#include "THangingsSave.h"
#include "TNEWTOPFORM_R.h"
#include "TNavigationForm.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>
#include <stdexcept>

namespace {

// ---- the stepping tables ----------------------------------------------------

// The modes a step runs from one mode, for the eight settings in the order
// (MammoSwap100, MammoRightLeftView, MammoLoadOldSingle) = 000, 001, 010,
// 011, 100, 101, 110, 111; 7 is the prior comparison's button.
struct StepRow
{
    int32_t mode;
    std::array<int32_t, 8> next;
    std::array<int32_t, 8> previous;
};

constexpr StepRow StepRows[] = {
    {0, {1, 1, 3, 3, 1, 1, 3, 3}, {6, 6, 6, 6, 6, 6, 6, 6}},
    {1, {2, 2, 2, 2, 5, 5, 5, 5}, {7, 11, 7, 11, 7, 11, 7, 11}},
    {2, {5, 5, 5, 5, 6, 6, 6, 6}, {1, 1, 1, 1, 5, 5, 5, 5}},
    {3, {4, 4, 4, 4, 4, 4, 4, 4}, {7, 11, 7, 11, 7, 11, 7, 11}},
    {4, {5, 5, 5, 5, 5, 5, 5, 5}, {3, 3, 3, 3, 3, 3, 3, 3}},
    {5, {6, 6, 6, 6, 2, 2, 2, 2}, {2, 2, 4, 4, 1, 1, 1, 1}},
    {6, {7, 7, 7, 7, 7, 7, 7, 7}, {5, 5, 5, 5, 2, 2, 4, 4}},
    {7, {1, 8, 3, 8, 1, 8, 3, 8}, {6, 6, 6, 6, 6, 6, 6, 6}},
    {8, {9, 9, 9, 9, 9, 9, 9, 9}, {7, 7, 7, 7, 7, 7, 7, 7}},
    {9, {10, 10, 10, 10, 10, 10, 10, 10}, {8, 8, 8, 8, 8, 8, 8, 8}},
    {10, {11, 11, 11, 11, 11, 11, 11, 11}, {9, 9, 9, 9, 9, 9, 9, 9}},
    {11, {1, 1, 3, 3, 1, 1, 3, 3}, {10, 10, 10, 10, 10, 10, 10, 10}},
    {12, {1, 8, 3, 8, 1, 8, 3, 8}, {6, 6, 6, 6, 6, 6, 6, 6}},
    {13, {1, 1, 3, 3, 1, 1, 3, 3}, {6, 6, 6, 6, 6, 6, 6, 6}},
    {14, {1, 8, 3, 8, 1, 8, 3, 8}, {6, 6, 6, 6, 6, 6, 6, 6}},
    {15, {1, 1, 3, 3, 1, 1, 3, 3}, {6, 6, 6, 6, 6, 6, 6, 6}},
    {16, {7, 7, 7, 7, 7, 7, 7, 7}, {7, 7, 7, 7, 7, 7, 7, 7}},
};

TEST(MammographySteps, EveryRowOfBothTablesUnderEverySetting)
{
    for (const StepRow& row : StepRows) {
        for (int32_t s = 0; s < 8; ++s) {
            const bool swap100 = (s & 4) != 0;
            const bool rightLeft = (s & 2) != 0;
            const bool oldSingle = (s & 1) != 0;
            SCOPED_TRACE(testing::Message() << "mode " << row.mode << ", settings " << swap100 << rightLeft
                                            << oldSingle);
            EXPECT_EQ(MammographyStepTarget(row.mode, swap100, rightLeft, oldSingle, true),
                      row.next[static_cast<size_t>(s)]);
            EXPECT_EQ(MammographyStepTarget(row.mode, swap100, rightLeft, oldSingle, false),
                      row.previous[static_cast<size_t>(s)]);
        }
    }
}

TEST(MammographySteps, OnlyOverviewsAndPriorComparisonsEndARepeatedStep)
{
    for (int32_t mode = 0; mode <= 16; ++mode) {
        const bool ends = mode == 0 || mode == 7 || (mode >= 12 && mode <= 15);
        EXPECT_EQ(MammographyStepGoesOn(mode), !ends) << mode;
    }
}

// ---- the buttons --------------------------------------------------------------

// One call of the mammography hanging.
struct MammoCall
{
    TElTreeItem* item;
    TFORM_MAIN* viewer;
    bool showNow;
    int32_t mode;
    bool automatic;
    bool opening;   // ItemOpening during the call
};

class MammographyButtons : public mammotest::MammographyForm
{
protected:
    MammographyButtons()
    {
        saved.keep(MammoSwap100);
        saved.keep(MammoRightLeftView);
        saved.keep(MammoLoadOldSingle);
        saved.keep(NEWDATAFORM);
        saved.keep(NavigationForm);
        saved.keep(Hangings);
        saved.keep(HangingsSave);
        MammoSwap100 = false;
        MammoRightLeftView = false;
        MammoLoadOldSingle = false;
        MammographyMode = 0;
        NEWDATAFORM = form.get();
        // The navigator's tree is the fixture's, so the series of a viewer
        // is found in it.
        window = std::make_unique<TNavigationForm>(nullptr);
        ownTree = window->ElTree1;
        window->ElTree1 = &tree;
        NavigationForm = window.get();
        band = std::make_unique<TNEWTOPFORM_R>(
            nullptr, MenuBandCommandCalls(form->Context.Viewers, form->Context.Store));
        MenuBands[0] = band.get();
        // The real hanging, every call noted.
        form->OpenCalls.ImageLoadHandlerMammo = [this](TElTreeItem* item, TFORM_MAIN* viewer, bool showNow,
                                                        int32_t mode, bool automatic) {
            asked.push_back(mode);
            form->ImageLoadHandlerMammo(item, viewer, showNow, mode, automatic);
        };
    }
    ~MammographyButtons() override
    {
        MenuBands[0] = nullptr;
        band.reset();
        window->ElTree1 = ownTree;
        NavigationForm = nullptr;
        window.reset();
    }

    // Calls are noted, nothing is laid out.
    void noteOnly()
    {
        form->OpenCalls.ImageLoadHandlerMammo = [this](TElTreeItem* item, TFORM_MAIN* viewer, bool showNow,
                                                        int32_t mode, bool automatic) {
            noted.push_back({item, viewer, showNow, mode, automatic, ItemOpening});
            asked.push_back(mode);
        };
    }

    void press(int32_t tool) { window->ExecuteTool(tool); }

    // A mammography study whose series carry no view: generated CT slices.
    TElTreeItem* addStudyWithoutViews(TElTreeItem* patient, const std::string& uid, int32_t series)
    {
        TElTreeItem* study = addLocalStudy(patient, "MG", uid);
        dataOf(study)->SetMammo(1);
        for (int32_t i = 0; i < series; ++i)
            addCtSeries(study, 1, "S" + std::to_string(i));
        return study;
    }

    // A patient's CT study of one series, then a mammography study of the
    // four views (study UIDs uid + "0" and uid + "1").
    std::pair<TElTreeItem*, TElTreeItem*> addCtThenMammography(const std::string& uid, uint16_t markerBase)
    {
        TElTreeItem* patient = addPatient();
        TElTreeItem* ct = addLocalStudy(patient, "CT", uid + "0");
        addCtSeries(ct, 1);
        return {ct, addMarkedStudy(patient, uid + "1", markerBase, {"RCC", "LCC", "RMLO", "LMLO"})};
    }

    // A mammography study item without series (for the noted calls).
    TElTreeItem* addBareMammoStudy(TElTreeItem* patient, const std::string& uid)
    {
        TElTreeItem* study = addLocalStudy(patient, "MG", uid);
        dataOf(study)->SetMammo(1);
        return study;
    }

    // The viewer becomes the only selected one.
    static void selectOnly(TFORM_MAIN* selected)
    {
        for (const auto& monitor : ViewportGrid)
            for (TFORM_MAIN* viewer : monitor)
                if (viewer != nullptr)
                    viewer->Selected = viewer == selected;
    }

    std::vector<int32_t> slotsOfViewers() const
    {
        std::vector<int32_t> slots;
        for (const auto& monitor : ViewportGrid)
            for (TFORM_MAIN* viewer : monitor)
                slots.push_back(viewer != nullptr ? viewer->SeriesSlot : -2);
        return slots;
    }

    // The manager form, the texts and a configuration folder.
    hangingtest::ManagerForm manager{form->Context.Viewers};
    std::unique_ptr<TNavigationForm> window;
    TElTree* ownTree = nullptr;
    std::unique_ptr<TNEWTOPFORM_R> band;
    std::vector<int32_t> asked;
    std::vector<MammoCall> noted;
};

const std::vector<std::string> FourViews{"RCC", "LCC", "RMLO", "LMLO"};
// The tool ids of the mode buttons 0 to 11.
constexpr std::array<int32_t, 12> ModeTools{990, 1000, 1010, 1500, 1510, 1030, 1040, 1070, 1330, 1340, 1350, 1360};

TEST_F(MammographyButtons, EveryToolIdReachesItsButton)
{
    noteOnly();
    TElTreeItem* patient = addPatient();
    TElTreeItem* study = addBareMammoStudy(patient, "2.25.701");
    addBareMammoStudy(patient, "2.25.700");
    form->MammographyStudyItem = study;

    for (int32_t mode = 0; mode < 12; ++mode) {
        const int32_t tool = ModeTools[static_cast<size_t>(mode)];
        noted.clear();
        press(tool);
        ASSERT_EQ(noted.size(), 1u) << tool;
        const MammoCall& call = noted[0];
        EXPECT_EQ(call.mode, mode) << tool;
        EXPECT_EQ(call.item, study);
        EXPECT_EQ(call.viewer, nullptr);
        EXPECT_TRUE(call.showNow);
        EXPECT_FALSE(call.automatic) << "a pressed button is no automatic layout";
        EXPECT_TRUE(call.opening);
        EXPECT_FALSE(ItemOpening);
    }

    // Next from 1 runs mode 2; previous from 1 the prior comparison, run by
    // the step and so automatic.
    MammographyMode = 1;
    noted.clear();
    press(1020);
    ASSERT_EQ(noted.size(), 1u);
    EXPECT_EQ(noted[0].mode, 2);
    EXPECT_FALSE(noted[0].automatic);
    noted.clear();
    press(1080);
    ASSERT_EQ(noted.size(), 1u);
    EXPECT_EQ(noted[0].mode, 7);
    EXPECT_TRUE(noted[0].automatic);

    // The two forms.
    THangingsSave saveForm(nullptr, form->Context.Viewers);
    Hangings = manager.form.get();
    HangingsSave = &saveForm;
    makeMonitors(1, 1920, 1080);
    QCursor::setPos(500, 500);
    press(1060);
    EXPECT_TRUE(manager.form->isVisible());
    EXPECT_FALSE(saveForm.isVisible());
    press(1050);
    EXPECT_TRUE(saveForm.isVisible());
    saveForm.hide();
    manager.form->hide();
}

// The prior comparison: mode 7 when a mammography study follows among the
// siblings, else 0; an earlier one never counts.
struct PriorCase
{
    const char* name;
    std::vector<std::string> siblings;   // "MG" or "CT"; "*" is the current study
    int32_t mode;
};

TEST_F(MammographyButtons, ThePriorComparisonLooksOnlyAtFollowingStudies)
{
    noteOnly();
    const PriorCase cases[] = {
        {"following mammography", {"*", "MG"}, 7},
        {"mammography after another study", {"*", "CT", "MG"}, 7},
        {"only an earlier mammography", {"MG", "*"}, 0},
        {"earlier mammography and a later CT", {"MG", "*", "CT"}, 0},
        {"alone", {"*"}, 0},
    };
    int32_t uid = 710;
    for (const PriorCase& c : cases) {
        SCOPED_TRACE(c.name);
        TElTreeItem* patient = addPatient();
        TElTreeItem* current = nullptr;
        for (const std::string& kind : c.siblings) {
            const std::string studyUid = "2.25." + std::to_string(++uid);
            if (kind == "CT") {
                addLocalStudy(patient, "CT", studyUid);
            } else {
                TElTreeItem* study = addBareMammoStudy(patient, studyUid);
                if (kind == "*")
                    current = study;
            }
        }
        form->MammographyStudyItem = current;
        noted.clear();
        band->Mammo_VAAV_CC_MLOClick(band.get());
        band->Mammo_VAAV_CC_MLOClick(nullptr);
        ASSERT_EQ(noted.size(), 2u);
        EXPECT_EQ(noted[0].mode, c.mode);
        EXPECT_FALSE(noted[0].automatic);
        EXPECT_EQ(noted[1].mode, c.mode);
        EXPECT_TRUE(noted[1].automatic) << "run without a sender, as the steps run it";
    }
}

TEST_F(MammographyButtons, APressWhileAnItemOpensOrAFailingLayoutLeavesNothingBusy)
{
    noteOnly();
    form->MammographyStudyItem = addBareMammoStudy(addPatient(), "2.25.720");
    ItemOpening = true;
    press(1000);
    press(1020);
    EXPECT_TRUE(noted.empty());
    EXPECT_TRUE(ItemOpening);
    ItemOpening = false;

    int32_t thrown = 0;
    for (const std::function<void()>& fail : std::vector<std::function<void()>>{
             [] { throw QVException("layout failed", __FILE__, __LINE__); },
             [] { throw std::runtime_error("layout failed"); }, [] { throw 42; }}) {
        form->OpenCalls.ImageLoadHandlerMammo = [&](TElTreeItem*, TFORM_MAIN*, bool, int32_t, bool) {
            ++thrown;
            EXPECT_TRUE(ItemOpening);
            fail();
        };
        EXPECT_NO_THROW(press(990));
        EXPECT_NO_THROW(band->MammoNextClick(band.get()));
        EXPECT_FALSE(ItemOpening);
    }
    EXPECT_EQ(thrown, 6);
}

TEST_F(MammographyButtons, EachModeButtonLaysTheStudyOutInItsMode)
{
    // Automatic layouts would turn mode 7 into 0 without MammoLoadOld; a
    // pressed button keeps it.
    MammoLoadOld = false;
    makeMonitors(1, 1920, 1080);
    TElTreeItem* patient = addPatient();
    TElTreeItem* study = addMarkedStudy(patient, "2.25.730", 10, FourViews);
    addMarkedStudy(patient, "2.25.729", 110, FourViews);
    form->MammographyStudyItem = study;

    // The view of the first viewport of each mode: the current study's
    // markers are 11 (right CC) to 14 (left MLO), the prior's 111 to 114.
    const std::array<uint16_t, 12> firstView{11, 11, 13, 13, 14, 11, 13, 111, 111, 112, 113, 114};
    for (int32_t mode = 0; mode < 12; ++mode) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        press(ModeTools[static_cast<size_t>(mode)]);
        EXPECT_EQ(MammographyMode, mode);
        EXPECT_EQ(form->MammographyStudyItem, study);
        EXPECT_EQ(markerShown(0, 0), firstView[static_cast<size_t>(mode)]);
        EXPECT_FALSE(form->MammographyNothingShown);
    }
    EXPECT_EQ(asked, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST_F(MammographyButtons, TheFirstPressAfterAnOrdinaryOpenOnlyTakesTheActiveViewportsStudy)
{
    makeMonitors(1, 1920, 1080);
    const auto [ct, mammo] = addCtThenMammography("2.25.74", 20);

    // A mammography layout, then an ordinary study: the viewports are
    // emptied and the mammography study with them.
    form->MammographyStudyItem = mammo;
    press(990);
    ASSERT_EQ(markerShown(0, 0), 21);
    form->ImageLoadHandler(ct, nullptr, true);
    EXPECT_EQ(form->MammographyStudyItem, nullptr);
    ASSERT_EQ(shownItem(0, 0), ct->Child(0));
    // The right CC opened on its own beside it and selected.
    form->ImageLoadHandler(mammo->Child(0), V(0, 1), true);
    ASSERT_EQ(shownItem(0, 1), mammo->Child(0));
    selectOnly(V(0, 1));
    const int32_t modeBefore = MammographyMode;
    const std::vector<int32_t> before = slotsOfViewers();
    asked.clear();

    press(1000);
    EXPECT_EQ(form->MammographyStudyItem, mammo);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(slotsOfViewers(), before);
    EXPECT_EQ(MammographyMode, modeBefore);

    press(1000);
    EXPECT_EQ(asked, std::vector<int32_t>{1});
    EXPECT_EQ(MammographyMode, 1);
    EXPECT_EQ(markerShown(0, 0), 21);
    EXPECT_EQ(markerShown(0, 1), 22);
}

TEST_F(MammographyButtons, AHiddenActiveViewportGivesWayToTheFirstShownViewerWithASeries)
{
    makeMonitors(1, 1920, 1080);
    const auto [ct, mammo] = addCtThenMammography("2.25.75", 30);
    form->ImageLoadHandler(ct, nullptr, true);
    // The mammogram in a viewer the layout hides, selected.
    form->ImageLoadHandler(mammo->Child(0), V(0, 9), true);
    V(0, 9)->Hide();
    selectOnly(V(0, 9));
    ASSERT_EQ(shownItem(0, 0), ct->Child(0));

    press(1000);
    EXPECT_EQ(form->MammographyStudyItem, ct);
    EXPECT_TRUE(asked.empty());

    // Without any viewer showing a series nothing happens.
    form->Viewports->ClearAllViewports();
    ASSERT_EQ(form->MammographyStudyItem, nullptr);
    press(1000);
    press(1020);
    EXPECT_EQ(form->MammographyStudyItem, nullptr);
    EXPECT_TRUE(asked.empty());
}

TEST_F(MammographyButtons, APressAfterThePatientTreeWasRefilledReachesNoFreedItem)
{
    makeMonitors(1, 1920, 1080);
    TElTreeItem* patient = addPatient();
    TElTreeItem* mammo = addMarkedStudy(patient, "2.25.760", 40, FourViews);
    form->SetLayoutOnMonitors(1, -1);
    form->ImageLoadHandler(mammo->Child(0), V(0, 0), true);
    ASSERT_EQ(shownItem(0, 0), mammo->Child(0));
    selectOnly(V(0, 0));
    press(1000);
    ASSERT_EQ(form->MammographyStudyItem, mammo);

    deletePatientAsTheTreeDoes(patient);
    EXPECT_EQ(form->MammographyStudyItem, nullptr);

    // The tree filled again; the viewer still holds the series of the
    // deleted item, which leads nowhere now.
    addMarkedStudy(addPatient(), "2.25.761", 50, FourViews);
    press(1000);
    press(1020);
    press(1000);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(form->MammographyStudyItem, nullptr);
}

// The nothing-shown flag after one layout, starting clear.
struct NothingShownCase
{
    const char* name;
    std::vector<std::string> views;   // empty: series without views
    int32_t mode;
    bool nothingShown;
};

TEST_F(MammographyButtons, NothingShownOnlyWhenAModesLayoutFoundNoneOfItsViews)
{
    makeMonitors(1, 1920, 1080);
    const NothingShownCase cases[] = {
        {"CC at 100 % of a study with MLO views only", {"RMLO", "LMLO"}, 5, true},
        {"right CC with its prior of a study with MLO views only", {"RMLO", "LMLO"}, 8, true},
        {"MLO views of that study", {"RMLO", "LMLO"}, 2, false},
        {"the overview of one view", {"LCC"}, 0, false},
        {"series without views", {}, 5, false},
    };
    int32_t uid = 770;
    for (const NothingShownCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string studyUid = "2.25." + std::to_string(++uid);
        TElTreeItem* study = c.views.empty() ? addStudyWithoutViews(addPatient(), studyUid, 2)
                                             : addMarkedStudy(addPatient(), studyUid, 60, c.views);
        form->MammographyNothingShown = false;
        form->ImageLoadHandlerMammo(study, nullptr, true, c.mode, false);
        EXPECT_EQ(MammographyMode, c.mode);
        EXPECT_EQ(form->MammographyNothingShown, c.nothingShown);
        EXPECT_EQ(Showing(0).empty(), c.nothingShown);
    }
}

// Presses of next or previous on a study: the modes asked per press and the
// mode afterwards.
struct StepCase
{
    const char* name;
    std::vector<std::string> views;   // "none": series without views
    bool prior;
    bool swap100, rightLeft, oldSingle;
    int32_t start;
    bool forward;
    std::vector<std::vector<int32_t>> askedPerPress;
    std::vector<int32_t> modeAfter;
};

std::ostream& operator<<(std::ostream& os, const StepCase& c) { return os << c.name; }

class MammographyStepPresses : public MammographyButtons, public ::testing::WithParamInterface<StepCase>
{
};

TEST_P(MammographyStepPresses, StepThroughTheModes)
{
    const StepCase& c = GetParam();
    makeMonitors(1, 1920, 1080);
    MammoSwap100 = c.swap100;
    MammoRightLeftView = c.rightLeft;
    MammoLoadOldSingle = c.oldSingle;
    TElTreeItem* patient = addPatient();
    const bool noViews = c.views == std::vector<std::string>{"none"};
    TElTreeItem* study = noViews ? addStudyWithoutViews(patient, "2.25.780", 2)
                                 : addMarkedStudy(patient, "2.25.780", 70, c.views);
    if (c.prior)
        addMarkedStudy(patient, "2.25.779", 170, FourViews);
    form->MammographyStudyItem = study;
    MammographyMode = c.start;

    for (size_t i = 0; i < c.askedPerPress.size(); ++i) {
        SCOPED_TRACE("press " + std::to_string(i + 1));
        asked.clear();
        press(c.forward ? 1020 : 1080);
        EXPECT_EQ(asked, c.askedPerPress[i]);
        EXPECT_EQ(MammographyMode, c.modeAfter[i]);
        EXPECT_FALSE(Showing(0).empty()) << "every press ends on a mode that shows a series";
        if (noViews) {
            // The children in tree order, every time.
            std::vector<TElTreeItem*> placed;
            for (int32_t j : Showing(0))
                placed.push_back(shownItem(0, j));
            EXPECT_EQ(placed, (std::vector<TElTreeItem*>{study->Child(0), study->Child(1)}));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Presses, MammographyStepPresses,
    ::testing::Values(
        StepCase{"DefaultsCycle", FourViews, true, false, false, false, 0, true,
                 {{1}, {2}, {5}, {6}, {7}, {1}}, {1, 2, 5, 6, 7, 1}},
        StepCase{"Swap100Cycle", FourViews, true, true, false, false, 0, true, {{1}, {5}, {2}, {6}}, {1, 5, 2, 6}},
        StepCase{"RightLeftAndOldSingleCycle", FourViews, true, false, true, true, 0, true,
                 {{3}, {4}, {5}, {6}, {7}, {8}, {9}, {10}, {11}, {3}}, {3, 4, 5, 6, 7, 8, 9, 10, 11, 3}},
        StepCase{"NextFromSixWithoutAPriorGivesTheOverviewOnce", FourViews, false, false, false, false, 6, true,
                 {{0}}, {0}},
        StepCase{"NextFromTwoPassesTheEmptyCcMode", {"RMLO", "LMLO"}, false, false, false, false, 2, true,
                 {{5, 6}}, {6}},
        StepCase{"PreviousFromZero", FourViews, true, false, false, false, 0, false, {{6}}, {6}},
        StepCase{"PreviousFromTwelve", FourViews, true, false, false, false, 12, false, {{6}}, {6}},
        StepCase{"PreviousFromFourteen", FourViews, true, false, false, false, 14, false, {{6}}, {6}},
        StepCase{"PreviousFromOneRunsThePriorComparison", FourViews, true, false, false, false, 1, false, {{7}},
                 {7}},
        // Never a run without end: a study without views steps one mode a
        // press; one with a single view reaches the mode that shows it
        // within one cycle.
        StepCase{"WithoutViewsOneModeAPress", {"none"}, false, false, false, false, 1, true,
                 {{2}, {5}, {6}, {0}, {1}}, {2, 5, 6, 0, 1}},
        StepCase{"OneMloViewFromTheOverview", {"LMLO"}, false, false, false, false, 0, true, {{1, 2}}, {2}},
        StepCase{"OneCcViewOnTheRightLeftCycle", {"LCC"}, false, false, true, true, 0, true, {{3, 4}}, {4}},
        StepCase{"OneMloViewBackwardsWithSwap100", {"RMLO"}, false, true, false, false, 2, false, {{5, 1, 0}},
                 {0}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the hanging protocol forms ------------------------------------------------

TEST_F(MammographyButtons, TheHangingFormsAreCentredOnTheMonitorUnderTheCursor)
{
    makeMonitors(2, 1920, 1080);
    THangings& manage = *manager.form;
    manage.resize(897, 542);
    THangingsSave saveForm(nullptr, form->Context.Viewers);
    saveForm.resize(509, 324);
    Hangings = &manage;
    HangingsSave = &saveForm;

    QCursor::setPos(2500, 500);
    ASSERT_EQ(QCursor::pos(), QPoint(2500, 500)) << "the platform does not keep the cursor position";
    press(1060);
    EXPECT_EQ(manage.pos(), QPoint(2432, 269));
    EXPECT_EQ(manage.Tag, 1);
    EXPECT_TRUE(manage.isVisible());

    // Outside every frame window: monitor 0.
    QCursor::setPos(5000, 300);
    press(1060);
    EXPECT_EQ(manage.pos(), QPoint(512, 269));
    EXPECT_EQ(manage.Tag, 0);
    press(1050);
    EXPECT_EQ(saveForm.pos(), QPoint(706, 378));
    EXPECT_EQ(saveForm.Tag, 0);
    EXPECT_TRUE(saveForm.isVisible());
    EXPECT_TRUE(manage.isVisible());

    // Forms that do not exist are no error.
    Hangings = nullptr;
    HangingsSave = nullptr;
    EXPECT_NO_FATAL_FAILURE(press(1060));
    EXPECT_NO_FATAL_FAILURE(press(1050));
    saveForm.hide();
    manage.hide();
}

// ---- the overview on a real X server ----------------------------------------------

constexpr const char* MammoButtonShotVariable = "DEVODIR_MAMMO_BUTTON_SHOT";

TEST_F(MammographyButtons, DISABLED_TheOverviewOfTheButtonOnTheScreen)
{
    const char* out = std::getenv(MammoButtonShotVariable);
    ASSERT_NE(out, nullptr) << "runs as the child of MammographyButtonShot.KeepsAPictureUnderXvfb";
    ASSERT_EQ(QGuiApplication::platformName(), QString("xcb"));
    makeMonitors(1, 1280, 1024);
    form->MammographyStudyItem = addMarkedStudy(addPatient(), "2.25.790", 80, FourViews);
    press(990);
    ASSERT_EQ(MammographyMode, 0);
    ASSERT_EQ(Showing(0), (std::vector<int32_t>{0, 1, 2, 3}));
    ASSERT_TRUE(devodirtest::WaitUntilOnScreen());
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QImage shot = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(shot.save(QString::fromLocal8Bit(out), "PNG")) << out;
}

TEST(MammographyButtonShot, KeepsAPictureUnderXvfb)
{
    ASSERT_TRUE(devodirtest::SetupXvfb());
    const viewertest::ShotRun run =
        viewertest::runShotChild(MammoButtonShotVariable, "mammography-overview.png",
                                 "MammographyButtons.DISABLED_TheOverviewOfTheButtonOnTheScreen", "1280x1024");
    ASSERT_EQ(run.status, 0) << run.log;
    QImage picture;
    ASSERT_TRUE(picture.load(QString::fromStdString(run.shot.string()))) << run.shot;
    ASSERT_EQ(picture.size(), QSize(1280, 1024));
    // Two by two viewports: the right views on the left, the CC views on
    // top, each breast against the middle, where the chest walls meet. The
    // generated views carry 1 (right CC) to 4 (left MLO) dark bars across
    // their upper half, counted along a column near the chest wall.
    const auto light = [&picture](int32_t x, int32_t y) { return qGray(picture.pixel(x, y)) > 180; };
    const auto barsAlong = [&](int32_t x, int32_t top) {
        int32_t bars = 0;
        bool dark = false;
        bool afterLight = false;
        for (int32_t y = top + 5; y < top + 380; ++y) {
            if (light(x, y)) {
                bars += dark && afterLight ? 1 : 0;
                dark = false;
                afterLight = true;
            } else {
                dark = true;
            }
        }
        return bars;
    };
    struct Quadrant
    {
        const char* view;
        int32_t wallColumn, outerColumn, top, bars;
    };
    for (const Quadrant& q : {Quadrant{"RCC", 620, 100, 0, 1}, Quadrant{"LCC", 660, 1180, 0, 2},
                              Quadrant{"RMLO", 620, 100, 512, 3}, Quadrant{"LMLO", 660, 1180, 512, 4}}) {
        SCOPED_TRACE(q.view);
        EXPECT_TRUE(light(q.wallColumn, q.top + 400));
        EXPECT_FALSE(light(q.outerColumn, q.top + 400));
        EXPECT_EQ(barsAlong(q.wallColumn, q.top), q.bars);
    }
}

} // namespace
