// The menu band's commands: the mouse tools, the display switches and series
// flags of the selected viewport, the LUT switch, synchronisation, slab
// projections, closing the reconstruction views, the viewer table the commands
// walk, the test images, and where the commands put the windows they show.
// Other subsystems are replaced by the band's call members; windows are
// stand-ins of known size.

#include "MenuBandTestSupport.h"
#include "MenuBandToolCommands.h"
#include "MouseToolTable.h"

#include "ImageStoreRecords.h"
#include "MonitorLayoutCalls.h"
#include "MouseToolState.h"
#include "MprSavedLayout.h"
#include "StartupGlobals.h"
#include "TFORM_MAIN_Repaint.h"
#include "TIniFile.h"
#include "TREPORT_FORM.h"

#include <gtest/gtest.h>

#include <stdexcept>

using bandtest::CommandFixture;
using bandtest::Keep;
using bandtest::Log;

namespace {

// An annotation that draws nothing.
class PlainAnnotation : public BQVAnnotation
{
public:
    PlainAnnotation() : BQVAnnotation(1) {}
    void Paint(QObject*, TImage*, TImage*) override {}
    void Draw(QObject*, HDC, bool, bool) override {}
    void StoreImagePositions(QObject*, int32_t, int32_t) override {}
    void ComputeScreenPositions(QObject*, int32_t, int32_t, int32_t, int32_t) override {}
    bool HitTest(QObject*, TImage*, int32_t, int32_t, int32_t, int32_t, QVAnnotationPoint*&) override
    {
        return false;
    }
    void MoveBy(QObject*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, QVAnnotationPoint*) override
    {
    }
    void RotateCutLine(QObject*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    std::unique_ptr<BQVAnnotation> Clone() const override { return std::make_unique<PlainAnnotation>(); }
};

using Handler = void (TNEWTOPFORM_R::*)(QObject*);

// ---- mouse tools ---------------------------------------------------------------

// Every tool of the tool table with a band command: the command's handler
// gives all viewports that tool; the pointer's button resets the tool.
TEST_F(CommandFixture, EveryToolCommandGivesAllViewportsItsToolAndEndsATemporaryTool)
{
    for (const MouseToolRow& row : MouseToolRows) {
        if (row.BandCommand == 0)
            continue;
        SCOPED_TRACE(row.BandCommand);
        const std::optional<BandToolCommand> command = FindMenuBandToolCommand(row.BandCommand);
        ASSERT_TRUE(command.has_value());
        Calls.clear();
        ToolRestorePending = true;
        (Band.get()->*command->handler)(Band.get());
        if (row.Tool == MouseTool::Pointer)
            EXPECT_EQ(Log({"reset tool"}), Calls);
        else
            EXPECT_EQ(Log({"tool " + std::to_string(ToolNumber(row.Tool))}), Calls);
        EXPECT_FALSE(ToolRestorePending);
    }
}

// ---- display switches of the viewport ---------------------------------------------

struct SwitchCase {
    const char* name;
    Handler handler;
    bool TFORM_MAIN::*flag;
    bool visibleOnly;
    // The release and the re-select come with the repaint.
    bool fullRedraw;
};

const SwitchCase SwitchCases[] = {
    {"switch buttons", &TNEWTOPFORM_R::SpeedButton21Click, &TFORM_MAIN::SwitchButtonsOn, false, true},
    {"histogram", &TNEWTOPFORM_R::SpeedButton12Click, &TFORM_MAIN::HistogramOn, false, true},
    {"orientation", &TNEWTOPFORM_R::SpeedButton32Click, &TFORM_MAIN::OrientationLabelsOn, false, true},
    {"scale", &TNEWTOPFORM_R::SpeedButton33Click, &TFORM_MAIN::ScaleOn, false, true},
    {"scout inset", &TNEWTOPFORM_R::SpeedButton31Click, &TFORM_MAIN::ScoutInsetShown, true, true},
    {"palette bar", &TNEWTOPFORM_R::SpeedButton122Click, &TFORM_MAIN::PaletteBarOn, true, false},
};

TEST_F(CommandFixture, ViewportSwitchesFlipAndRedrawTheSelectedViewport)
{
    for (const SwitchCase& c : SwitchCases) {
        const bool before = Viewer.get()->*c.flag;
        const Log redraw = c.fullRedraw ? Log{"free", "repaint", "select"} : Log{"repaint"};
        Calls.clear();
        (Band.get()->*c.handler)(Band.get());
        EXPECT_EQ(!before, Viewer.get()->*c.flag) << c.name;
        EXPECT_EQ(redraw, Calls) << c.name;
        (Band.get()->*c.handler)(Band.get());
        EXPECT_EQ(before, Viewer.get()->*c.flag) << c.name << " back";
    }
}

TEST_F(CommandFixture, ViewportSwitchesNeedASelectedAndWhereSaidAShownViewport)
{
    for (const SwitchCase& c : SwitchCases) {
        const bool before = Viewer.get()->*c.flag;
        Active = nullptr;
        Calls.clear();
        (Band.get()->*c.handler)(Band.get());
        EXPECT_EQ(before, Viewer.get()->*c.flag) << c.name;
        EXPECT_TRUE(Calls.empty()) << c.name;

        Active = Viewer.get();
        Shown = false;
        (Band.get()->*c.handler)(Band.get());
        EXPECT_EQ(c.visibleOnly ? before : !before, Viewer.get()->*c.flag) << c.name;
        Viewer.get()->*c.flag = before;
        Shown = true;
    }
}

TEST_F(CommandFixture, TheScoutInsetTakesTheSeriesScoutLinesAway)
{
    Series.ShowScoutLines = true;
    Band->SpeedButton31Click(Band.get());
    EXPECT_TRUE(Viewer->ScoutInsetShown);
    EXPECT_FALSE(Series.ShowScoutLines);
}

// ---- flags of the series ---------------------------------------------------------

struct SeriesFlagCase {
    const char* name;
    Handler handler;
    bool SerieBilder::*flag;
    bool visibleOnly;
    bool loadedOnly;
    Log redraw;
};

TEST_F(CommandFixture, SeriesFlagsFlipOnTheSelectedViewportsSeries)
{
    const SeriesFlagCase cases[] = {
        {"scout lines",
         &TNEWTOPFORM_R::SpeedButton3Click,
         &SerieBilder::ShowScoutLines,
         true,
         false,
         {"free", "repaint", "select"}},
        {"presentation state",
         &TNEWTOPFORM_R::SpeedButton141Click,
         &SerieBilder::ShowPRGraphics,
         false,
         true,
         {"free", "repaint", "select"}},
        {"edge enhancement",
         &TNEWTOPFORM_R::SpeedButton84Click,
         &SerieBilder::EdgeEnhancement,
         true,
         false,
         {"repaint"}},
    };
    for (const SeriesFlagCase& c : cases) {
        const bool before = Series.*c.flag;
        Calls.clear();
        (Band.get()->*c.handler)(Band.get());
        EXPECT_EQ(!before, Series.*c.flag) << c.name;
        EXPECT_EQ(c.redraw, Calls) << c.name;

        // Hidden viewport.
        Shown = false;
        (Band.get()->*c.handler)(Band.get());
        EXPECT_EQ(c.visibleOnly ? !before : before, Series.*c.flag) << c.name << " hidden";
        Series.*c.flag = !before;
        Shown = true;

        // A series that is not loaded (yet): only the presentation-state
        // display waits for it, and still redraws.
        Loaded = false;
        Calls.clear();
        (Band.get()->*c.handler)(Band.get());
        EXPECT_EQ(c.loadedOnly ? !before : before, Series.*c.flag) << c.name << " not loaded";
        EXPECT_EQ(c.redraw, Calls) << c.name << " not loaded";
        Series.*c.flag = before;
        Loaded = true;
    }
}

TEST_F(CommandFixture, EdgeEnhancementWantsASeriesInTheViewport)
{
    Viewer->SeriesSlot = 999;
    Band->SpeedButton84Click(Band.get());
    EXPECT_FALSE(Series.EdgeEnhancement);
    EXPECT_TRUE(Calls.empty());
}

TEST_F(CommandFixture, OverlayTextComesBackOnWithTheHiddenOverlaysOfTheSeries)
{
    AddImages(3);
    Images[1]->DoseReport = true;
    for (const bool textOn : {true, false}) {
        Images[1]->DoseReport = true;
        Viewer->OverlayTextOn = textOn;
        Calls.clear();
        Band->SpeedButton35Click(Band.get());
        EXPECT_TRUE(Viewer->OverlayTextOn) << textOn;
        EXPECT_FALSE(Images[1]->DoseReport) << textOn;
        EXPECT_EQ(Log({"free", "repaint", "select"}), Calls);
    }
    // Without hidden overlays it is a plain switch.
    Band->SpeedButton35Click(Band.get());
    EXPECT_FALSE(Viewer->OverlayTextOn);
}

TEST_F(CommandFixture, SyncOffKeepsTheStartPointAndSyncOnClearsIt)
{
    Series.SyncScroll = true;
    Series.SyncReferenceSet = true;
    Series.SyncReference[0] = 1.5F;
    Series.SyncReference[1] = -2.0F;
    Series.SyncReference[2] = 3.0F;
    Band->SpeedButton61Click(Band.get());
    EXPECT_FALSE(Series.SyncScroll);
    EXPECT_TRUE(Series.SyncReferenceSet);
    EXPECT_FLOAT_EQ(-2.0F, Series.SyncReference[1]);
    EXPECT_EQ(Log({"repaint"}), Calls);

    Band->SpeedButton61Click(Band.get());
    EXPECT_TRUE(Series.SyncScroll);
    EXPECT_FALSE(Series.SyncReferenceSet);
    EXPECT_FLOAT_EQ(0.0F, Series.SyncReference[0]);
    EXPECT_FLOAT_EQ(0.0F, Series.SyncReference[1]);
    EXPECT_FLOAT_EQ(0.0F, Series.SyncReference[2]);

    // An empty viewport has nothing to synchronise.
    Viewer->SeriesSlot = 999;
    Band->SpeedButton61Click(Band.get());
    EXPECT_TRUE(Series.SyncScroll);
}

TEST_F(CommandFixture, OneSlabModeAtATimeAndTheSameOneAgainEndsIt)
{
    const auto modes = [this] {
        return std::vector<bool>{Series.MprVariant1, Series.MprVariant2, Series.MprVariant3,
                                 Series.MprVariant4};
    };
    Band->SpeedButton98Click(Band.get());
    EXPECT_EQ((std::vector<bool>{true, false, false, false}), modes());
    EXPECT_EQ(Log({"request all", "repaint"}), Calls);
    Band->SpeedButton99Click(Band.get());
    EXPECT_EQ((std::vector<bool>{false, true, false, false}), modes());
    Band->SpeedButton99Click(Band.get());
    EXPECT_EQ((std::vector<bool>{false, false, false, false}), modes());
    // 1160 and 1170 are the blend and the average.
    Band->SpeedButton101Click(Band.get());
    EXPECT_EQ((std::vector<bool>{false, false, false, true}), modes());
    Band->SpeedButton100Click(Band.get());
    EXPECT_EQ((std::vector<bool>{false, false, true, false}), modes());

    Loaded = false;
    Calls.clear();
    Band->SpeedButton98Click(Band.get());
    EXPECT_EQ((std::vector<bool>{false, false, true, false}), modes());
    EXPECT_TRUE(Calls.empty());
}

TEST_F(CommandFixture, ASeriesReleasedWhileItsImagesLoadIsLeftAlone)
{
    Band->Commands.RequestAllImages = [this](TFORM_MAIN*) { Loaded = false; };
    Band->Commands.SeriesRecord = [this](int32_t) { return Loaded ? &Series : nullptr; };
    Band->SpeedButton98Click(Band.get());
    EXPECT_FALSE(Series.MprVariant1);
    EXPECT_TRUE(Calls.empty());
}

// ---- LUT switch ----------------------------------------------------------------------

TEST_F(CommandFixture, TheLutSwitchAlternatesAndIsStored)
{
    // Every start begins with the switch at 0, whatever the file says.
    EXPECT_EQ(0, LutSwitch);
    for (int i = 0; i < 3; ++i)
        Band->MainButLUT2Click(Band.get());
    EXPECT_EQ(Log({"lut 0", "lut button", "lut 1", "lut button", "lut 0", "lut button"}), Calls);
    EXPECT_EQ(1, TIniFile(Config.File("zuvor.ini")).ReadInteger("ViewerSettings", "Lut", -1));
}

// ---- closing the reconstruction views ----------------------------------------------

TEST_F(CommandFixture, ClosingOnARegularLayoutOnlyAppliesItAgain)
{
    Monitors(1);
    Frames[0]->Tag = 9;
    Series.SeriesAnnotations.push_back(std::make_unique<PlainAnnotation>());
    Band->SpeedButton71Click(Band.get());
    EXPECT_EQ(Log({"layout 0 9 force"}), Calls);
    EXPECT_EQ(1U, Series.SeriesAnnotations.size());
}

TEST_F(CommandFixture, ClosingAReconstructionLayoutDropsItsAnnotationsAndBringsTheOldLayoutBack)
{
    Monitors(2);
    Frames[1]->Tag = 12;
    ViewerMonitorOf = 1;
    Viewers(1, 2);
    Table[1][0]->SeriesSlot = Viewer->SeriesSlot;
    Table[1][1]->SeriesSlot = 999;
    Series.SeriesAnnotations.push_back(std::make_unique<PlainAnnotation>());
    Series.SeriesAnnotations.push_back(std::make_unique<PlainAnnotation>());
    CurrentAnnotation = Series.SeriesAnnotations[1].get();
    // Before any reconstruction view was made the saved layout is 5.
    Band->SpeedButton71Click(Band.get());
    EXPECT_EQ(Log({"layout 1 5 force"}), Calls);
    EXPECT_TRUE(Series.SeriesAnnotations.empty());
    EXPECT_EQ(nullptr, CurrentAnnotation);

    // An annotation of an image stays the current one.
    Calls.clear();
    Series.SeriesAnnotations.push_back(std::make_unique<PlainAnnotation>());
    PlainAnnotation onAnImage;
    CurrentAnnotation = &onAnImage;
    MprSavedLayout = 3;
    Band->SpeedButton71Click(Band.get());
    EXPECT_TRUE(Series.SeriesAnnotations.empty());
    EXPECT_EQ(&onAnImage, CurrentAnnotation);
    EXPECT_EQ(Log({"layout 1 3 force"}), Calls);
    CurrentAnnotation = nullptr;

    // A saved layout that is no regular one leaves the monitor as it is.
    Calls.clear();
    MprSavedLayout = 12;
    Band->SpeedButton71Click(Band.get());
    EXPECT_TRUE(Calls.empty());
}

TEST_F(CommandFixture, ClosingWithoutASelectedViewportUsesTheClickedBandsMonitor)
{
    Monitors(2);
    Frames[0]->Tag = 3;
    Frames[1]->Tag = 6;
    Active = nullptr;
    OtherBand()->MonitorIndex = 1;
    Band->SpeedButton71Click(OtherBandButton());
    EXPECT_EQ(Log({"layout 1 6 force"}), Calls);
}

// ---- the viewer table the commands walk -------------------------------------------

// A command that goes over the viewer windows, and whether it reached one.
struct TableWalkCase {
    const char* name;
    void (TNEWTOPFORM_R::*command)(QObject*);
    bool (*reached)(const TFORM_MAIN& viewer);
};

// The band is handed its viewer table: a window only in the program's
// table, where a walk of that table would find it first, is left alone.
TEST_F(CommandFixture, CommandsOverTheViewersWalkTheBandsTableNotTheProgramsOne)
{
    const TableWalkCase cases[] = {
        {"MPR control switch repaints the shown series smoothly", &TNEWTOPFORM_R::SpeedButton124Click,
         [](const TFORM_MAIN& viewer) { return viewer.Smooth; }},
        {"report form hides the first monitor's viewers", &TNEWTOPFORM_R::SpeedButton28Click,
         [](const TFORM_MAIN& viewer) { return !viewer.isVisible(); }},
    };
    Monitors(1);
    Keep<TREPORT_FORM*> keepReport(ReportForm);
    TREPORT_FORM report(nullptr);
    ReportForm = &report;
    Keep<ViewerTable> keepGrid(ViewportGrid);
    for (const TableWalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        report.Hide();
        Viewers(0, 1);
        TFORM_MAIN& own = *GridViewers.back();
        TFORM_MAIN decoy(nullptr, NewViewerContext(), 0, 0, 100, 100, 1, 0);
        ViewportGrid[0][0] = &decoy;
        for (TFORM_MAIN* viewer : {&own, &decoy}) {
            viewer->SeriesSlot = Slot;
            viewer->Show();
            // After the show, whose resize asks for a smooth repaint itself.
            viewer->Smooth = false;
        }

        (Band.get()->*c.command)(Band.get());
        EXPECT_TRUE(c.reached(own));
        EXPECT_FALSE(c.reached(decoy));
        ViewportGrid[0][0] = nullptr;
    }
}

// ---- test images ------------------------------------------------------------------

TEST_F(CommandFixture, TestImagesLoadOnceAtATimeAndAlwaysFreeTheBusyFlag)
{
    int loads = 0;
    Band->Commands.LoadTestImages = [&] {
        ++loads;
        EXPECT_TRUE(ItemOpening);
        // Pressed again while the first load lets messages through.
        Band->SpeedButton115Click(Band.get());
    };
    Band->SpeedButton115Click(Band.get());
    EXPECT_EQ(1, loads);
    EXPECT_FALSE(ItemOpening);

    Band->Commands.LoadTestImages = [&] {
        ++loads;
        throw std::runtime_error("no server");
    };
    EXPECT_NO_THROW(Band->SpeedButton115Click(Band.get()));
    EXPECT_EQ(2, loads);
    EXPECT_FALSE(ItemOpening);

    // A navigator load running keeps the test images out.
    ItemOpening = true;
    Band->SpeedButton115Click(Band.get());
    EXPECT_EQ(2, loads);
    ItemOpening = false;
}

} // namespace
