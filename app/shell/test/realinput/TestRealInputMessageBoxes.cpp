// The program's message boxes as a person meets them (CTest runs these
// checks without and with a window manager): the box is read on the screen,
// text and button, while the program goes on painting beside it, and its
// button closes it; a folder that is missing at the first start is told;
// and a second start hands its folder over and returns at once, while the
// running program's box waits for the person. Pictures go to
// <build>/screenshots/realinput/box-*.

#include "DevodirTestSupport.h"
#include "RealInputSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A namespace of its own: the unity build puts the real-input files together.
namespace boxinput
{

using namespace realinput;

// The demo's settings (data/demo/zuvor.ini).
const std::string DemoSettings = "[ViewerSettings]\r\nUseDatabase=0\r\nKVHttpPort=0\r\n";
// The exit status of every start, also of one that handed its arguments over.
constexpr int HandOverStatus = 157;

// What a box shows on the screen: its place (inside the window manager's
// frame), its ground, its text and its button.
struct ShownBox
{
    QRect Place;
    QImage Picture;
    QRgb Ground = 0;
    // Dark pixels of the text beside the icon, and how wide the text runs.
    int TextPixels = 0;
    int TextWidth = 0;
    // The button below the text, on the box.
    std::optional<QRect> Button;
};

// The colour most pixels of a picture have.
QRgb GroundOf(const QImage& picture)
{
    std::map<QRgb, int> counts;
    for (int y = 0; y < picture.height(); y += 2)
        for (int x = 0; x < picture.width(); x += 2)
            ++counts[picture.pixel(x, y) & 0xFFFFFFu];
    QRgb ground = 0;
    int most = -1;
    for (const auto& [colour, count] : counts)
        if (count > most) {
            most = count;
            ground = colour;
        }
    return ground;
}

bool Differs(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 40;
}

// Reads the box: the text stands in its upper half right of the icon, the
// button below the text, also right of the icon: the bounds of what differs
// from the ground there.
ShownBox ReadBox(const XDisplay& display, const QRect& place)
{
    ShownBox box;
    box.Place = place;
    box.Picture = display.grab(place);
    box.Ground = GroundOf(box.Picture);
    // Right of the icon's column.
    constexpr int textLeft = 48;
    const int textBottom = box.Picture.height() / 2;
    int left = box.Picture.width();
    int right = -1;
    int lastTextRow = 0;
    for (int y = 0; y < textBottom; ++y)
        for (int x = textLeft; x < box.Picture.width(); ++x)
            if (qGray(box.Picture.pixel(x, y)) < 90) {
                ++box.TextPixels;
                left = std::min(left, x);
                right = std::max(right, x);
                lastTextRow = y;
            }
    box.TextWidth = right >= left ? right - left + 1 : 0;
    QRect button;
    for (int y = lastTextRow + 4; y < box.Picture.height() - 2; ++y)
        for (int x = textLeft; x < box.Picture.width() - 2; ++x)
            if (Differs(box.Picture.pixel(x, y), box.Ground))
                button |= QRect(x, y, 1, 1);
    if (button.width() >= 30 && button.height() >= 15)
        box.Button = button.translated(place.topLeft());
    return box;
}

// The box is readable: a light ground (not the black of a window nobody
// painted), a line of text as wide as the message, and a button.
::testing::AssertionResult Readable(const ShownBox& box)
{
    std::string seen = "ground " + std::to_string(qGray(box.Ground)) + ", " + std::to_string(box.TextPixels) +
                       " text pixels " + std::to_string(box.TextWidth) + " wide, " +
                       (box.Button ? "a button" : "no button");
    if (qGray(box.Ground) > 150 && box.TextPixels > 300 && box.TextWidth > 200 && box.Button)
        return ::testing::AssertionSuccess() << seen;
    return ::testing::AssertionFailure() << "the box is not readable: " << seen;
}

// The box once it stands still (a window manager may place it after it
// is shown) and reads as `Readable` says; the last reading.
ShownBox SettledBox(const XDisplay& display, const std::string& caption)
{
    ShownBox box;
    std::optional<QRect> before;
    WaitUntil(
        [&] {
            const std::optional<QRect> place = display.placeOfWindowTitled(caption);
            if (!place)
                return false;
            box = ReadBox(display, *place);
            const bool still = before == place;
            before = place;
            return still && Readable(box);
        },
        WaitSeconds, 250);
    return box;
}

enum class Content { Empty, Missing };

struct FirstStartCase {
    const char* name;
    Content content;
    const char* caption;
    // The log's line naming the folder.
    const char* logged;
};

class RealInputFirstStartBox : public ::testing::TestWithParam<FirstStartCase>
{
};

// scripts/run "PATH:<folder>" as a person starts it: the box about the
// folder is read on the screen, the navigation window paints beside it, and
// a click on the box's button closes it.
TEST_P(RealInputFirstStartBox, TheBoxAboutTheFolderIsReadAndItsButtonClosesIt)
{
    const FirstStartCase& c = GetParam();
    ASSERT_TRUE(DesktopToolsInstalled());
    XDisplay display;
    ASSERT_TRUE(display.running()) << "Xvfb (or its window manager) did not start";
    Input input(display);
    devodirtest::TempFolder handed("devodir-box");
    const std::string folder = handed.path() + "/folder";
    if (c.content == Content::Empty)
        std::filesystem::create_directories(folder);
    ProgramRun run(display, DemoSettings, {"PATH:" + folder}, ProgramRun::Boxes::Shown);
    const auto logTail = [&] {
        const std::string log = run.log();
        return "\n--- log ---\n" + log.substr(log.size() > 6000 ? log.size() - 6000 : 0) + "\n--- terminal ---\n" +
               run.terminal();
    };

    ASSERT_TRUE(WaitUntil([&] { return display.placeOfWindowTitled(c.caption).has_value(); }, WaitSeconds))
        << "no box \"" << c.caption << "\"" << Stacking(display) << logTail();
    EXPECT_NE(run.log().find(c.logged + folder), std::string::npos) << logTail();
    const ShownBox box = SettledBox(display, c.caption);
    SavePicture(box.Picture, std::string("box-first-start-") + c.name + "-box-" + WindowManagerOfRun());
    EXPECT_TRUE(Readable(box)) << Stacking(display);
    // The program paints beside its box: the navigation window is seen.
    QImage screen;
    EXPECT_TRUE(WaitUntil([&] { return NavigationWindowAt(screen = display.grab()).has_value(); }, WaitSeconds))
        << "the navigation window is not painted beside the box" << Stacking(display);
    SavePicture(screen, std::string("box-first-start-") + c.name + "-" + WindowManagerOfRun());
    ASSERT_TRUE(box.Button.has_value());

    input.click(box.Button->center());
    EXPECT_TRUE(WaitUntil([&] { return !display.placeOfWindowTitled(c.caption).has_value(); }, WaitSeconds))
        << "the box's button did not close it" << Stacking(display);
    EXPECT_TRUE(run.waitForLog("Start-up phase end of sequence", WaitSeconds)) << logTail();
    EXPECT_FALSE(run.finished()) << logTail();
}

INSTANTIATE_TEST_SUITE_P(
    Folders, RealInputFirstStartBox,
    ::testing::Values(FirstStartCase{"empty", Content::Empty, "Devodir - Import", "Import of "},
                      FirstStartCase{"missing", Content::Missing, "Devodir - Fehler",
                                     "Folder of the PATH switch not found: "}),
    [](const ::testing::TestParamInfo<FirstStartCase>& info) { return std::string(info.param.name); });

// `devodir "PATH:<missing folder>"` beside the program showing the demo
// study, as a RIS or a script starts it: the second start returns with the
// hand-over's status at once, while the running program's box about the
// folder waits for the person, readable, until its button is clicked.
TEST(RealInputHandOverBox, ASecondStartReturnsWhileTheRunningProgramsBoxWaitsForThePerson)
{
    ASSERT_TRUE(DesktopToolsInstalled());
    XDisplay display;
    ASSERT_TRUE(display.running()) << "Xvfb (or its window manager) did not start";
    DemoStudy study;
    ASSERT_TRUE(study.written()) << "make_demo_study did not write the study";
    Input input(display);
    ProgramRun run(display, study, ProgramRun::Boxes::Shown);
    const auto logTail = [&] {
        const std::string log = run.log();
        return "\n--- log ---\n" + log.substr(log.size() > 6000 ? log.size() - 6000 : 0) + "\n--- terminal ---\n" +
               run.terminal();
    };
    ASSERT_TRUE(run.waitForStudy(90)) << logTail();
    devodirtest::TempFolder handed("devodir-box");
    const std::string missing = handed.path() + "/nonexistent-folder";

    const auto started = std::chrono::steady_clock::now();
    const int status = run.startAgain(display, {"PATH:" + missing}, WaitSeconds);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ::testing::Test::RecordProperty("second_start_seconds", std::to_string(seconds));
    EXPECT_EQ(status, HandOverStatus) << "the second start did not return within " << WaitSeconds << " s"
                                      << logTail();

    // The running program tells the person, who has not answered yet.
    ASSERT_TRUE(
        WaitUntil([&] { return display.placeOfWindowTitled("Devodir - Fehler").has_value(); }, WaitSeconds))
        << "no box about the missing folder" << Stacking(display) << logTail();
    EXPECT_NE(run.log().find("Handed-over folder not found: " + missing), std::string::npos) << logTail();
    const ShownBox box = SettledBox(display, "Devodir - Fehler");
    SavePicture(box.Picture, "box-hand-over-missing-box-" + WindowManagerOfRun());
    EXPECT_TRUE(Readable(box)) << Stacking(display);
    // The program paints beside its box: the demo study stays shown.
    QImage screen;
    EXPECT_TRUE(WaitUntil(
        [&] {
            screen = display.grab();
            return QuadrantMarkers(screen) == std::vector<std::string>{"1,1", "2,1", "3,1", "4,1"};
        },
        WaitSeconds))
        << "the viewers are not painted beside the box" << Stacking(display);
    SavePicture(screen, "box-hand-over-missing-" + WindowManagerOfRun());
    ASSERT_TRUE(box.Button.has_value());

    input.click(box.Button->center());
    EXPECT_TRUE(
        WaitUntil([&] { return !display.placeOfWindowTitled("Devodir - Fehler").has_value(); }, WaitSeconds))
        << "the box's button did not close it" << Stacking(display);
    EXPECT_FALSE(run.finished()) << logTail();
}

} // namespace boxinput
