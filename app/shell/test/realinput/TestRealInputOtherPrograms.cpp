// The program among the desktop's other programs (CTest runs these checks
// without and with a window manager): a report editor the user activates
// beside the pinned navigation window stays above it, and the viewers leave
// the desktop's panel free. Pictures go to
// <build>/screenshots/realinput/others-*.

#include "RealInputSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A namespace of its own: the unity build puts the real-input files together.
namespace othersinput
{

using namespace realinput;

// The lung series' viewport (bottom left).
const QRect LungViewport = ViewportArea(2);
// The report editor's ground and the panel's.
constexpr QRgb EditorColour = 0xE8D8B0u;
constexpr QRgb PanelColour = 0x303A48u;
constexpr int PanelHeight = 26;

// Pixels of an area of the screen in a colour.
int PixelsOf(const QImage& screen, const QRect& area, QRgb colour)
{
    int count = 0;
    const QRect inside = area & screen.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += (screen.pixel(x, y) & 0xFFFFFFu) == (colour & 0xFFFFFFu) ? 1 : 0;
    return count;
}

class RealInputOtherPrograms : public DemoProgramTest
{
  protected:
    void waitForShownStudy() override
    {
        ASSERT_TRUE(WaitUntil([&] { return MarkerIn(display->grab(), LungViewport) == "3,1"; }, WaitSeconds))
            << "the lung series is not shown";
    }
};

// The navigation window pinned over the top right viewport; a report editor
// ("Befundung", another X client) opened over its left half and activated
// as a person does: the editor is seen whole above it and tops the
// stacking, also after the program's once-a-second lifts of its tool
// windows above its viewers.
TEST_F(RealInputOtherPrograms, AReportEditorActivatedBesideThePinnedNavigationWindowStaysAboveIt)
{
    // Over the top right viewport.
    const std::optional<QRect> pinned = openPinnedNavigationWindow(
        QPoint(1500, 250), [](QPoint corner) { return ViewportArea(1).contains(corner + QPoint(300, 300)); });
    ASSERT_TRUE(pinned.has_value());
    const QRect navigator = *pinned;

    OtherClient editor(*display, "Befundung", QRect(navigator.x() - 300, navigator.y() + 100, 600, 400),
                       EditorColour);
    ASSERT_TRUE(editor.shown());
    ASSERT_TRUE(WaitUntil([&] { return input->windowTitled("Befundung").has_value(); }, WaitSeconds))
        << "the report editor is not shown" << Stacking(*display);
    ASSERT_TRUE(input->activateTitled("Befundung")) << "the report editor did not become active" << Stacking(*display);
    const std::optional<QRect> shown = display->placeOfWindowTitled("Befundung");
    ASSERT_TRUE(shown.has_value());
    const QRect overlap = *shown & navigator;
    ASSERT_GT(overlap.width() * overlap.height(), 100 * 100);

    // The editor's part over the navigation window shows the editor, and
    // the editor tops the stacking.
    const auto editorOnTop = [&] {
        const QImage screen = display->grab();
        const std::vector<std::string> titles = display->stackedWindowTitles();
        return PixelsOf(screen, overlap, EditorColour) == overlap.width() * overlap.height() && !titles.empty() &&
               titles.back() == "Befundung";
    };
    EXPECT_TRUE(WaitUntil(editorOnTop, WaitSeconds)) << "the editor is not above the navigation window"
                                                    << Stacking(*display);
    // Four of the program's lifts of its tool windows: none covers the
    // editor.
    EXPECT_FALSE(WaitUntil([&] { return !editorOnTop(); }, 4.5))
        << "the navigation window came over the active editor" << Stacking(*display);
    SavePicture(display->grab(), "others-editor-beside-navigator-" + WindowManagerOfRun());
}

// The lines of overlay text (light blue) in a column of the screen: the
// first and last row of each, top down; thinner runs (the frames' edges)
// are no text.
std::vector<std::pair<int, int>> TextLines(const QImage& screen, int left, int right, int top, int bottom)
{
    constexpr int thinnestLine = 5;
    std::vector<std::pair<int, int>> runs;
    for (int y = top; y < bottom; ++y) {
        bool text = false;
        for (int x = left; x < right && !text; ++x)
            text = OverlayTextPixel(screen.pixel(x, y));
        if (!text)
            continue;
        if (!runs.empty() && runs.back().second == y - 1)
            runs.back().second = y;
        else
            runs.emplace_back(y, y);
    }
    std::vector<std::pair<int, int>> lines;
    for (const auto& run : runs)
        if (run.second - run.first + 1 >= thinnestLine)
            lines.push_back(run);
    return lines;
}

// The layouts the viewers are checked in: the key that chooses it for the
// selected viewport's monitor, typed with the program's window holding the
// keyboard ("" for the demo's 2 x 2), and how many viewports stand one above
// the other in the screen's left column.
struct WorkAreaCase {
    const char* name;
    const char* key;
    size_t rows;
};

class RealInputWorkArea : public ::testing::TestWithParam<WorkAreaCase>
{
};

// A desktop with a panel of 26 pixels along the bottom edge (its work area
// 1920 x 1054): the lowest viewport shows its last text line ("Bild:") whole
// above the panel, laid out as the top viewport of the demo's 2 x 2 start
// is: the same lines, each as high, the last as far above the work area's
// bottom as the top viewport's last above its own.
TEST_P(RealInputWorkArea, TheViewersLeaveTheDesktopsPanelFree)
{
    const WorkAreaCase& c = GetParam();
    ASSERT_TRUE(DesktopToolsInstalled());
    XDisplay display;
    ASSERT_TRUE(display.running()) << "Xvfb (or its window manager) did not start";
    std::unique_ptr<OtherClient> panel;
    ASSERT_TRUE(PanelShown(display, PanelEdge::Bottom, PanelHeight, PanelColour, panel));
    const QRect workArea(0, 0, ScreenWidth, ScreenHeight - PanelHeight);
    DemoStudy study;
    ASSERT_TRUE(study.written()) << "make_demo_study did not write the study";
    ProgramRun run(display, study);
    Input input(display);
    ASSERT_TRUE(run.waitForStudy(90)) << run.logTail();
    ASSERT_TRUE(WaitUntil([&] { return MarkerIn(display.grab(), LungViewport) == "3,1"; }, WaitSeconds))
        << "the lung series is not shown" << run.logTail();
    const auto stillScreen = [&] {
        QImage screen = display.grab();
        WaitUntil(
            [&] {
                QImage next = display.grab();
                const bool same = next == screen;
                screen = std::move(next);
                return same;
            },
            3);
        return screen;
    };
    // The left text columns of the viewports, right of the side panels'
    // handles at the edge (the navigation window stands further right), each
    // viewport's lines from its patient's name down to "Bild:".
    const auto linesSeen = [](const std::vector<std::pair<int, int>>& lines) {
        std::string seen;
        for (const auto& [first, last] : lines)
            seen += " " + std::to_string(first) + "-" + std::to_string(last);
        return seen;
    };
    const std::vector<std::pair<int, int>> start = TextLines(stillScreen(), 20, 320, 0, ScreenHeight);
    ASSERT_EQ(start.size() % 2, 0u) << "text lines at rows" << linesSeen(start);
    ASSERT_GE(start.size(), 4u) << "text lines at rows" << linesSeen(start);
    const std::vector<std::pair<int, int>> top(start.begin(), start.begin() + static_cast<long>(start.size() / 2));
    if (*c.key != '\0') {
        input.focusAt(QPoint(330, 760));
        input.key(c.key);
        ASSERT_TRUE(run.waitForLog("set on the selected viewport's monitor", WaitSeconds)) << run.logTail();
        // The column shows fewer viewports' lines.
        ASSERT_TRUE(WaitUntil(
            [&] { return TextLines(display.grab(), 20, 320, 0, ScreenHeight).size() < start.size(); },
            WaitSeconds))
            << "the layout did not change" << run.logTail();
    }
    const QImage screen = stillScreen();
    SavePicture(screen, std::string("others-panel-") + c.name + "-" + WindowManagerOfRun());

    const std::vector<std::pair<int, int>> lines = TextLines(screen, 20, 320, 0, ScreenHeight);
    const std::string seen = linesSeen(lines);
    ASSERT_EQ(lines.size(), top.size() * c.rows) << "text lines at rows" << seen;
    const std::vector<std::pair<int, int>> lowest(lines.end() - static_cast<long>(top.size()), lines.end());
    EXPECT_LT(lowest.back().second, workArea.bottom() + 1) << "the lowest line (\"Bild:\") lies under the panel:" << seen;
    // Each line of the lowest viewport is as high as the top viewport's, and
    // the last as far above the work area's bottom (a pixel either way: the
    // viewports' edges round the halves).
    const int topViewportBottom = workArea.height() / 2;
    for (size_t i = 0; i < top.size(); ++i)
        EXPECT_EQ(lowest[i].second - lowest[i].first, top[i].second - top[i].first) << "line " << i << ":" << seen;
    EXPECT_NEAR(workArea.bottom() + 1 - lowest.back().second, topViewportBottom - top.back().second, 1)
        << "start:" << linesSeen(start) << "\nnow:" << seen;
    // The panel shows whole below the viewers.
    const QRect panelStrip(0, ScreenHeight - PanelHeight, ScreenWidth, PanelHeight);
    EXPECT_EQ(PixelsOf(screen, panelStrip, PanelColour), panelStrip.width() * panelStrip.height())
        << "the program's windows cover the panel" << Stacking(display);
    EXPECT_NE(run.log().find("laid out in the work area of its screen: 1920x1054 at 0,0"), std::string::npos)
        << run.logTail();
}

INSTANTIATE_TEST_SUITE_P(Layouts, RealInputWorkArea,
                         ::testing::Values(WorkAreaCase{"2x2", "", 2}, WorkAreaCase{"1x1", "F1", 1}),
                         [](const ::testing::TestParamInfo<WorkAreaCase>& info) { return std::string(info.param.name); });

} // namespace othersinput
