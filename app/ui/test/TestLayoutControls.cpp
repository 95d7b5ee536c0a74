// The viewport layout buttons and the layout selection popup: which twin
// each code marks, which monitor a button acts on, and the popup's pages.

#include "../../viewer/test/LayoutTestSupport.h"
#include "MonitorLayoutEngines.h"

#include "QVLanguage.h"
#include "TElPageControl.h"
#include "TNEWPANELFORM.h"
#include "TVPControls.h"
#include "TVPSelFrm.h"

#include <QToolButton>

#include <string>
#include <vector>

using layouttest::LayoutFixture;
using layouttest::Record;

namespace {

// The names of the visible twins, in button order.
std::vector<std::string> visibleTwins(const TVPControls& controls, bool monitorGroup)
{
    // isHidden is asked rather than isVisible: most panels here are never shown, and on those
    // isVisible would be false for every twin. The names come in the order of the code list, so
    // results can be compared as whole vectors.
    std::vector<std::string> names;
    const auto& codes = monitorGroup ? TVPControls::MonitorLayoutCodes() : TVPControls::TileLayoutCodes();
    for (int32_t code : codes) {
        QToolButton* twin = monitorGroup ? controls.MonitorLayoutTwin(code) : controls.TileLayoutTwin(code);
        if (!twin->isHidden())
            names.push_back(twin->objectName().toStdString());
    }
    return names;
}

// The twin lies in front of its plain button: later among the siblings.
bool inFront(const TVPControls& controls, const QToolButton* twin, const QToolButton* button)
{
    // Qt paints siblings in the order of this list, the later over the earlier. A twin that is no
    // child of the panel has index -1 and fails the comparison.
    const QObjectList& order = controls.children();
    return order.indexOf(twin) > order.indexOf(button);
}

// The object name and the upper left corner; the size is left out because all the buttons measure
// 45 x 45.
struct ButtonPlace
{
    const char* Name;
    int32_t X;
    int32_t Y;
};

TEST(LayoutControls, ButtonsStandAtTheirPlacesWithEveryTwinHidden)
{
    viewertest::application();
    TVPControls controls(nullptr);
    EXPECT_EQ(controls.size(), QSize(300, 332));
    EXPECT_EQ(controls.palette().color(QPalette::Window), QColor(28, 55, 55));
    // The first eight belong to the monitor group, the other eight to the tile group. Small
    // differences such as 49 beside 50 or 231 beside 232 are part of the expected layout and not
    // to be evened out.
    const ButtonPlace places[] = {
        {"BUTTON_1", 21, 50},      {"BUTTON_1X1", 92, 50},    {"BUTTON_1X1U", 162, 49},  {"BUTTON_2X2", 231, 50},
        {"BUTTON_3X2", 21, 106},   {"BUTTON_2X3", 92, 106},   {"BUTTON_3X3", 162, 106},  {"BUTTON_4X2", 232, 106},
        {"SpeedButton1", 21, 210}, {"SpeedButton2", 92, 210}, {"SpeedButton3", 162, 210}, {"SpeedButton4", 232, 210},
        {"SpeedButton5", 21, 266}, {"SpeedButton6", 92, 266}, {"SpeedButton7", 162, 266}, {"SpeedButton8", 232, 266},
    };
    for (const ButtonPlace& place : places) {
        // Buttons are looked up by object name, so renaming one breaks this test even if the
        // member stays the same.
        auto* button = controls.findChild<QToolButton*>(QString::fromLatin1(place.Name));
        ASSERT_NE(button, nullptr) << place.Name;
        EXPECT_EQ(button->geometry(), QRect(place.X, place.Y, 45, 45)) << place.Name;
        EXPECT_TRUE(button->autoRaise()) << place.Name;
        EXPECT_FALSE(button->isHidden()) << place.Name;
    }
    // Each twin at its button's place, hidden.
    for (int32_t code : TVPControls::MonitorLayoutCodes()) {
        // With equal geometry a visible twin covers its plain button exactly, and marking a layout
        // needs no move, only showing and hiding.
        EXPECT_EQ(controls.MonitorLayoutTwin(code)->geometry(), controls.MonitorLayoutButton(code)->geometry());
        EXPECT_TRUE(controls.MonitorLayoutTwin(code)->isHidden()) << code;
    }
    for (int32_t code : TVPControls::TileLayoutCodes()) {
        EXPECT_EQ(controls.TileLayoutTwin(code)->geometry(), controls.TileLayoutButton(code)->geometry());
        EXPECT_TRUE(controls.TileLayoutTwin(code)->isHidden()) << code;
    }
    // The pictures show the layouts, each twin its own selected look.
    EXPECT_FALSE(controls.BUTTON_3X3->icon().isNull());
    // QIcon has no comparison of its own, so both are drawn at the same size and compared as
    // images.
    EXPECT_NE(controls.BUTTON_3X3->icon().pixmap(41, 41).toImage(),
              controls.BUTTON_3X3sel->icon().pixmap(41, 41).toImage());
    EXPECT_NE(controls.BUTTON_3X3->icon().pixmap(41, 41).toImage(),
              controls.BUTTON_2X2->icon().pixmap(41, 41).toImage());
}

// An empty list means that the code marks nothing at all.
struct MarkCase
{
    int32_t Code;
    std::vector<std::string> Visible;
};

TEST(LayoutControls, ShowMonitorLayoutMarksOnlyTheTwinOfItsCode)
{
    viewertest::application();
    const std::vector<MarkCase> cases = {
        {0, {"BUTTON_1_sel"}},  {1, {"BUTTON_1X1_sel"}}, {2, {"BUTTON_1X1U_sel"}}, {3, {"BUTTON_2X2_sel"}},
        {6, {"BUTTON_3X2sel"}}, {7, {"BUTTON_2X3sel"}},  {8, {"BUTTON_3X3sel"}},   {9, {"BUTTON_4X2sel"}},
        // Codes without a button (the 1 x 4 grid, designed layouts, none).
        {10, {}}, {12, {}}, {-1, {}}, {4, {}},
    };
    for (const MarkCase& c : cases) {
        TVPControls controls(nullptr);
        // Something marked before: every case starts from another twin.
        controls.ShowMonitorLayout(c.Code == 9 ? 0 : 9);
        controls.ShowMonitorLayout(c.Code);
        EXPECT_EQ(visibleTwins(controls, true), c.Visible) << c.Code;
        // Null for codes without a button, such as -1, so the order check is made only where a
        // pair exists.
        if (QToolButton* twin = controls.MonitorLayoutTwin(c.Code)) {
            EXPECT_TRUE(inFront(controls, twin, controls.MonitorLayoutButton(c.Code))) << c.Code;
        }
        // The tile group is left alone.
        EXPECT_TRUE(visibleTwins(controls, false).empty()) << c.Code;
    }
}

TEST(LayoutControls, ShowTileLayoutMarksItsCodeAndLeavesOtherCodesAlone)
{
    viewertest::application();
    // One panel serves all the cases, so each mark must also take away the one before. The list
    // ends with code 9, whose twin SpeedButton16 is the mark the second loop expects to stay.
    TVPControls controls(nullptr);
    const std::vector<MarkCase> cases = {
        {1, {"SpeedButton9"}},  {2, {"SpeedButton10"}}, {3, {"SpeedButton11"}}, {5, {"SpeedButton12"}},
        {6, {"SpeedButton13"}}, {7, {"SpeedButton14"}}, {8, {"SpeedButton15"}}, {9, {"SpeedButton16"}},
    };
    for (const MarkCase& c : cases) {
        controls.ShowTileLayout(c.Code);
        EXPECT_EQ(visibleTwins(controls, false), c.Visible) << c.Code;
        EXPECT_TRUE(inFront(controls, controls.TileLayoutTwin(c.Code), controls.TileLayoutButton(c.Code)));
    }
    // Codes the controller knows without a button keep the last mark.
    for (int32_t code : {11, 12, 13, 14, 15, 4, 0, -1}) {
        controls.ShowTileLayout(code);
        EXPECT_EQ(visibleTwins(controls, false), std::vector<std::string>{"SpeedButton16"}) << code;
    }
    EXPECT_TRUE(visibleTwins(controls, true).empty());
}

TEST(LayoutControls, HeadingsComeFromTheTextTable)
{
    viewertest::application();
    // Moving the table out leaves the global empty, so the first panel has to fall back on its
    // built-in headings.
    auto saved = std::move(TextTable);
    {
        TVPControls controls(nullptr);
        EXPECT_EQ(controls.Label1->text(), "Viewports");
        EXPECT_EQ(controls.Label2->text(), "Orientierung");
        EXPECT_EQ(controls.Label1->pos(), QPoint(19, 18));
        EXPECT_EQ(controls.Label2->pos(), QPoint(19, 178));
        EXPECT_TRUE(controls.Label1->font().bold());
        EXPECT_EQ(controls.Label1->font().pixelSize(), 16);
    }
    devodirtest::TempFolder folder("devodir-vpcontrols");
    const std::string file = folder.file("texts.dat");
    // Entry $3 belongs to the first heading and $4 to the second. Both texts differ from the
    // built-in ones, so a panel that ignored the table would be noticed.
    devodirtest::writeFile(file, "[Deutsch]\r\n$3=Ansichten\r\n$4=Kacheln\r\n");
    TextTable = std::make_unique<QVLanguage>("Deutsch", file);
    {
        // A new panel, built after the table is in place. It is gone again before the old table
        // returns, so it never sees a change of table.
        TVPControls controls(nullptr);
        EXPECT_EQ(controls.Label1->text(), "Ansichten");
        EXPECT_EQ(controls.Label2->text(), "Kacheln");
    }
    TextTable = std::move(saved);
}

// --- Acting on the controller, two monitors ---------------------------------

class LayoutButtons : public LayoutFixture
{
protected:
    void SetUp() override
    {
        // Two equal monitors side by side, both set to code 3 below. A button that acts on the
        // wrong monitor then shows as a frame whose Tag is no longer 3.
        SetMonitors({Record(0, 0, 0, 1920, 1080), Record(1, 1920, 0, 1920, 1080)});
        MakeMonitors();
        form->Layouts->SetMonitorLayout(0, 3);
        form->Layouts->SetMonitorLayout(1, 3);
    }
    // The panels are locals of a test and already destroyed here, so the global pointers to them
    // must be cleared before the next test.
    void TearDown() override { SidePanels.fill(nullptr); }

    std::vector<int32_t> tileCodes() const
    {
        // Gives 32 codes, 16 per monitor: viewport j of monitor m is at index m * 16 + j, so V(0,
        // 2) is entry 2 and V(1, 0) entry 16.
        std::vector<int32_t> codes;
        for (int32_t m = 0; m < 2; ++m)
            for (int32_t j = 0; j < 16; ++j)
                codes.push_back(V(m, j)->TileLayoutCode);
        return codes;
    }
};

TEST_F(LayoutButtons, AMonitorButtonChangesTheMonitorOfItsTagOnly)
{
    TVPControls controls(nullptr);
    // The panel's Tag is the monitor its buttons act on, while a frame's Tag is that monitor's
    // layout code. The 3 x 3 button therefore turns Frame(1)->Tag into 8.
    controls.Tag = 1;
    controls.BUTTON_3X3->click();
    EXPECT_EQ(Frame(1)->Tag, 8);
    EXPECT_EQ(Frame(0)->Tag, 3);
    // The twin calls the same handler.
    controls.BUTTON_1X1_sel->click();
    EXPECT_EQ(Frame(1)->Tag, 1);
    EXPECT_EQ(Frame(0)->Tag, 3);
    controls.Tag = 0;
    controls.BUTTON_4X2->click();
    EXPECT_EQ(Frame(0)->Tag, 9);
    EXPECT_EQ(Frame(1)->Tag, 1);
}

TEST_F(LayoutButtons, ATileButtonActsOnTheActiveViewportWhereverItStands)
{
    TVPControls controls(nullptr);
    controls.Tag = 1;
    // Without a selection a tile button has no target. All 32 codes are compared, so a change on
    // either monitor would show.
    form->ViewerGrid->DeselectAllViewports(false);
    const std::vector<int32_t> before = tileCodes();
    controls.SpeedButton8->click();
    EXPECT_EQ(tileCodes(), before) << "no active viewport: nothing changes";

    // The active viewport is on monitor 0, the buttons' Tag says 1.
    form->ViewerGrid->SelectViewport(V(0, 2), nullptr, false, false);
    // The fourth button stands for code 5, as code 4 has no tile button. SpeedButton15 is the twin
    // of SpeedButton7 and gives code 8.
    controls.SpeedButton4->click();
    EXPECT_EQ(V(0, 2)->TileLayoutCode, 5);
    controls.SpeedButton15->click();
    EXPECT_EQ(V(0, 2)->TileLayoutCode, 8);
    std::vector<int32_t> expected = before;
    // Only the entry of V(0, 2) may differ from the state before, which proves that Tag 1 did not
    // draw the change to the other monitor.
    expected[2] = 8;
    EXPECT_EQ(tileCodes(), expected);
}

TEST_F(LayoutButtons, TheSidePanelOfTheSecondMonitorActsOnTheSecondMonitor)
{
    TNEWPANELFORM first(nullptr, 0);
    TNEWPANELFORM second(nullptr, 1);
    // The controller reaches the panels through this global array, so both must be entered before
    // a click can mark anything on them.
    SidePanels[0] = &first;
    SidePanels[1] = &second;
    TVPControls* secondButtons = TVPControls::OnPage(second.VPPage->Pages(0));
    ASSERT_NE(secondButtons, nullptr);
    EXPECT_EQ(secondButtons->Tag, 1);

    secondButtons->BUTTON_3X3->click();
    EXPECT_EQ(Frame(1)->Tag, 8);
    EXPECT_EQ(Frame(0)->Tag, 3);
    // The controller marks the new layout on that monitor's panel only.
    EXPECT_EQ(visibleTwins(*secondButtons, true), std::vector<std::string>{"BUTTON_3X3sel"});
    TVPControls* firstButtons = TVPControls::OnPage(first.VPPage->Pages(0));
    ASSERT_NE(firstButtons, nullptr);
    // Only says that the first panel did not take over the mark; what it shows instead is left
    // open.
    EXPECT_NE(visibleTwins(*firstButtons, true), std::vector<std::string>{"BUTTON_3X3sel"});

    // A tile layout is marked on every panel.
    form->ViewerGrid->SelectViewport(V(1, 0), nullptr, false, false);
    // Twins are numbered eight above their buttons, so SpeedButton6 is marked by SpeedButton14, on
    // both panels although the active viewport is on the second monitor.
    secondButtons->SpeedButton6->click();
    EXPECT_EQ(visibleTwins(*firstButtons, false), std::vector<std::string>{"SpeedButton14"});
    EXPECT_EQ(visibleTwins(*secondButtons, false), std::vector<std::string>{"SpeedButton14"});
}

// --- The popup ----------------------------------------------------------------

class LayoutPopup : public LayoutButtons
{
protected:
    void SetUp() override
    {
        // The monitors come first, then the text table, then the popup, because captions and
        // headings are taken from the table that is in place when the controls are built.
        LayoutButtons::SetUp();
        savedTexts = std::move(TextTable);
        TextTable = std::make_unique<QVLanguage>(
            "Deutsch", (devodirtest::dataFolder() / "program" / "qvlanguage.dat").string());
        popup = std::make_unique<TVPSelFrm>(nullptr);
        savedPopup = VPSelFrm;
        VPSelFrm = popup.get();
    }
    void TearDown() override
    {
        // The global pointer is put back before the popup is destroyed, so it never points at a
        // dead window. The texts and the base class follow, against the order of SetUp.
        VPSelFrm = savedPopup;
        popup.reset();
        TextTable = std::move(savedTexts);
        LayoutButtons::TearDown();
    }

    // Looks the controls up anew at each call, since showing the popup can add pages. Null means
    // the page holds no such controls, so tests check for that before they use the result.
    TVPControls* page(int32_t m) const { return TVPControls::OnPage(popup->VPPage->Pages(m)); }

    std::unique_ptr<QVLanguage> savedTexts;
    std::unique_ptr<TVPSelFrm> popup;
    TVPSelFrm* savedPopup = nullptr;
};

TEST_F(LayoutPopup, ShowsOnePagePerMonitorAndSelectsThePageOfItsTag)
{
    EXPECT_EQ(popup->size(), QSize(300, 381));
    EXPECT_TRUE(popup->windowFlags().testFlag(Qt::FramelessWindowHint));
    ASSERT_NE(SkinOf(popup.get()), nullptr);
    EXPECT_EQ(SkinOf(popup.get())->GlyphNumber(), 530);
    EXPECT_EQ(popup->Caption(), "Viewports");

    form->ViewerGrid->SelectViewport(V(0, 0), nullptr, false, false);
    // Sets a tile code before the popup is shown, to prove further down that showing it does not
    // mark this code.
    form->ViewerGrid->SetActiveViewportTileLayout(5);
    // Written straight into the frame, without the controller: the popup reads the code from there
    // when it is shown, and 12 has no button.
    Frame(1)->Tag = 12;   // a designed layout
    popup->Tag = 1;
    popup->Show();
    // An ASSERT, because the lines below reach into both pages.
    ASSERT_EQ(popup->VPPage->PageCount(), 2);
    EXPECT_EQ(popup->VPPage->Pages(0)->Caption(), " Monitor 1");
    EXPECT_EQ(popup->VPPage->Pages(1)->Caption(), " Monitor 2");
    EXPECT_EQ(popup->VPPage->ActivePageIndex(), 1);
    ASSERT_NE(page(0), nullptr);
    ASSERT_NE(page(1), nullptr);
    EXPECT_EQ(page(0)->Tag, 0);
    EXPECT_EQ(page(1)->Tag, 1);
    // The current monitor layouts are marked; no twin for the designed one;
    // the tile marks wait for the next tile change.
    EXPECT_EQ(visibleTwins(*page(0), true), std::vector<std::string>{"BUTTON_2X2_sel"});
    EXPECT_TRUE(visibleTwins(*page(1), true).empty());
    EXPECT_TRUE(visibleTwins(*page(0), false).empty());
    EXPECT_TRUE(visibleTwins(*page(1), false).empty());

    // While shown, the popup follows the controller's changes.
    page(1)->BUTTON_3X2->click();
    EXPECT_EQ(Frame(1)->Tag, 6);
    EXPECT_EQ(visibleTwins(*page(1), true), std::vector<std::string>{"BUTTON_3X2sel"});
    EXPECT_EQ(visibleTwins(*page(0), true), std::vector<std::string>{"BUTTON_2X2_sel"});
    page(1)->SpeedButton2->click();
    EXPECT_EQ(visibleTwins(*page(0), false), std::vector<std::string>{"SpeedButton10"});
    EXPECT_EQ(visibleTwins(*page(1), false), std::vector<std::string>{"SpeedButton10"});

    // Hidden, it is left alone.
    popup->Hide();
    // Monitor 0 really changes to 8 here, while the hidden popup keeps its old mark for 3.
    form->Layouts->SetMonitorLayout(0, 8);
    EXPECT_EQ(visibleTwins(*page(0), true), std::vector<std::string>{"BUTTON_2X2_sel"});
}

TEST_F(LayoutPopup, ATagOutOfRangeSelectsNoPageAndAThirdMonitorAddsAPage)
{
    // Only pages 0 and 1 exist. An index of 5 must leave no page active, while the pages
    // themselves are still built.
    popup->Tag = 5;
    popup->Show();
    EXPECT_EQ(popup->VPPage->PageCount(), 2);
    EXPECT_EQ(popup->VPPage->ActivePage(), nullptr);
    popup->Hide();

    // A third monitor reaches the popup at its next show.
    FreeMonitors();
    SetMonitors({Record(0, 0, 0, 1920, 1080), Record(1, 1920, 0, 1920, 1080), Record(2, 3840, 0, 1920, 1080)});
    MakeMonitors();
    // Set while the popup is hidden and has no page for this monitor yet. The mark for 7 can
    // therefore only come from reading the current layout at the show.
    form->Layouts->SetMonitorLayout(2, 7);
    popup->Tag = 2;
    popup->Show();
    ASSERT_EQ(popup->VPPage->PageCount(), 3);
    EXPECT_EQ(popup->VPPage->Pages(2)->Caption(), " Monitor 3");
    EXPECT_EQ(popup->VPPage->ActivePageIndex(), 2);
    ASSERT_NE(page(2), nullptr);
    EXPECT_EQ(page(2)->Tag, 2);
    EXPECT_EQ(visibleTwins(*page(2), true), std::vector<std::string>{"BUTTON_2X3sel"});
}

} // namespace
