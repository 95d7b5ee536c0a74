// F8 on an Enhanced CT the program opened at its start: the MPR layout shows
// the coronal and sagittal views of its frames. The phantom, written by
// python3-pydicom in the test: 20 axial frames of 64 x 64 pixels of 1 mm at
// z = 0, 2 ... 38 mm, written out of order, a column x, y in [16, 48) of
// 5 HU per mm of z in air of -1000 HU, the rescale (intercept -1024) and the
// window (C 40, W 400) only in the shared groups. Through the column a view
// shows the window's grey of 5 x z: from 223 at its head end (the top) to
// 102 at its feet, air black beside it. The pictures go to
// <build>/screenshots/realinput/mpr-enhanced-*.png.

#include "DevodirTestSupport.h"
#include "RealInputSupport.h"

#include "../../../mpr/test/EnhancedColumnPhantom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A namespace of its own: the test programs are built in unity batches,
// where the other files' unnamed namespaces are this one's too.
namespace realinput::mprenhanced {


constexpr const char* Settings = "[ViewerSettings]\r\nUseDatabase=0\r\nKVHttpPort=0\r\n";

// The MPR layout on the landscape monitor: the source top right, the
// coronal view under it, the sagittal view at the bottom.
const QRect MprSourceView(1560, 0, 360, 360);
const QRect MprCoronalView(1560, 360, 360, 360);
const QRect MprSagittalView(1560, 720, 360, 360);

int GreyAt(const QImage& screen, int x, int y)
{
    return qGray(screen.pixel(x, y));
}

// Pixels of an area at least as light as `grey`.
int LightPixels(const QImage& screen, const QRect& area, int grey)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += GreyAt(screen, x, y) >= grey ? 1 : 0;
    return count;
}

// The longest run of pixels lighter than air along a line of a view: the
// phantom's column, not the texts and letters beside it; its first pixel's
// place along the line and its greys.
struct LightRun
{
    int Start = 0;
    std::vector<int> Greys;
};

LightRun LongestLightRun(const QImage& screen, QPoint from, QPoint step, int length)
{
    LightRun best;
    LightRun current;
    for (int n = 0; n <= length; ++n) {
        const QPoint at = from + step * n;
        const int grey = n < length ? GreyAt(screen, at.x(), at.y()) : 0;
        if (grey >= 60) {
            if (current.Greys.empty())
                current.Start = n;
            current.Greys.push_back(grey);
            continue;
        }
        if (current.Greys.size() > best.Greys.size())
            best = current;
        current = {};
    }
    return best;
}

int MedianOf(std::vector<int> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

class RealInputMprEnhanced : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(DesktopToolsInstalled());
        display = std::make_unique<XDisplay>();
        ASSERT_TRUE(display->running()) << "Xvfb (or its window manager) did not start";
        input = std::make_unique<Input>(*display);
    }

    // The screen once two grabs a moment apart are the same.
    QImage stillScreen() { return display->stillGrab(QRect(0, 0, ScreenWidth, ScreenHeight), WaitSeconds, 300); }

    devodirtest::TempFolder folder{"devodir-realinput-mpr-enhanced"};
    std::unique_ptr<XDisplay> display;
    std::unique_ptr<Input> input;
    std::unique_ptr<ProgramRun> run;
};

TEST_F(RealInputMprEnhanced, F8ShowsTheFramesCoronalAndSagittalViewsHeadEndUp)
{
    devodirtest::writeFile(folder.file("write.py"), enhancedphantom::WriterScript);
    ASSERT_EQ(devodirtest::SpawnAndWait({"/usr/bin/python3", folder.file("write.py"), folder.path(), "enhanced"},
                                        devodirtest::EnvironmentReplacing({}, {}), folder.file("write.log")),
              0)
        << devodirtest::readFile(folder.file("write.log"));
    std::filesystem::remove(folder.file("write.py"));
    std::filesystem::remove(folder.file("write.log"));
    run = std::make_unique<ProgramRun>(*display, Settings, std::vector<std::string>{"PATH:" + folder.path()});
    const QRect first = ViewportArea(0);
    ASSERT_TRUE(WaitUntil([&] { return LightPixels(display->grab(), first, 60) > 1000; }, 90))
        << "the phantom is not shown: " << SavePicture(display->grab(), NameInRun("mpr-enhanced-not-shown"))
        << run->logTail();

    // The program's window has the keyboard, as on a desktop, at the first
    // viewport left of the navigation window, which a click selects. The
    // import may still be giving the navigation window the keyboard: F8 is
    // pressed again until the layout comes (inside it, F8 only lays it out
    // again).
    const QPoint inFirst(first.left() + first.width() / 5, first.center().y());
    QImage opened;
    const auto viewsShown = [&] {
        opened = display->grab();
        return LightPixels(opened, MprCoronalView, 60) > 5000 && LightPixels(opened, MprSagittalView, 60) > 5000;
    };
    bool shown = false;
    for (int attempt = 0; attempt < 5 && !shown; ++attempt) {
        // While a window no manager manages (the import's loading overlay,
        // a hint) lies over the viewport, there is nothing under the point
        // for the window manager to activate: it goes first.
        ASSERT_TRUE(WaitUntil([&] { return display->clientWindowAt(inFirst) != 0; }, WaitSeconds))
            << "no window of the program under the first viewport: "
            << SavePicture(display->grab(), NameInRun("mpr-enhanced-no-window")) << Stacking(*display);
        input->focusAt(inFirst);
        input->click(inFirst);
        stillScreen();
        input->key("F8");
        shown = WaitUntil(viewsShown, WaitSeconds / 5);
    }
    ASSERT_TRUE(shown) << "no coronal and sagittal views: "
                       << SavePicture(display->grab(), NameInRun("mpr-enhanced-no-views")) << run->logTail();
    opened = stillScreen();
    SavePicture(opened, "mpr-enhanced-opened");
    EXPECT_EQ(run->log().find("MPR source: series"), std::string::npos) << run->logTail();

    for (const QRect& view : {MprCoronalView, MprSagittalView}) {
        SCOPED_TRACE(view.y());
        const int x = view.center().x() + view.width() / 8;
        const LightRun down = LongestLightRun(opened, QPoint(x, view.top()), QPoint(0, 1), view.height());
        const LightRun across =
            LongestLightRun(opened, QPoint(view.left(), view.center().y()), QPoint(1, 0), view.width());
        // The column's 38 rows of 1 mm fill a good part of the view's height,
        // and it is 32 mm wide: square pixels on the screen.
        ASSERT_GT(down.Greys.size(), 100u);
        EXPECT_NEAR(static_cast<double>(across.Greys.size()) / static_cast<double>(down.Greys.size()), 32.0 / 38.0,
                    0.06);
        const std::vector<int>& greys = down.Greys;
        const size_t tenth = greys.size() / 10;
        const int top = MedianOf({greys.begin(), greys.begin() + static_cast<long>(tenth)});
        const int bottom = MedianOf({greys.end() - static_cast<long>(tenth), greys.end()});
        // The top tenth lies at z of about 36 mm (grey 216), the bottom one at
        // about 3 mm (grey 111): head end up, each value through the rescale.
        EXPECT_NEAR(top, 216, 12);
        EXPECT_NEAR(bottom, 111, 12);
        // Air beside the column stays black.
        EXPECT_LT(GreyAt(opened, view.left() + across.Start - 6, view.center().y()), 20);
    }
}

} // namespace realinput::mprenhanced
