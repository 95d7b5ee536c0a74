// The program's own skinned box "Warnung" as a person meets it on the open
// demo study (CTest runs these checks without and with a window manager):
// F8 on the topogram, which no reconstruction can use, shows the box; a
// click on a viewer beside it leaves the box seen above the viewers until
// it is answered, and Return or Esc answers it as in any box. The refused
// reconstruction leaves the layout as it was. Pictures go
// to <build>/screenshots/realinput/warning-box-*.

#include "RealInputSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

// A namespace of its own: the unity build puts the real-input files together.
namespace warningboxinput {

using namespace realinput;

// A point of the topogram's viewport (top left) left of the navigation
// window, and of the lung series' (bottom left) and the top right one.
const QPoint OnTheTopogramViewport(250, 270);
const QRect LungViewport = ViewportArea(2);
const QPoint OnTheLungImage(330, 760);
const QPoint OnTheTopRightViewport(1500, 250);
const std::string WarningTitle = "Warnung";

class RealInputWarningBox : public DemoProgramTest
{
protected:
    void waitForShownStudy() override
    {
        ASSERT_TRUE(WaitUntil([&] { return MarkerIn(display->grab(), LungViewport) == "3,1"; }, WaitSeconds))
            << "the lung series is not shown" << logTail();
    }

    std::string picture(const std::string& name) const { return NameInRun("warning-box-" + name); }

    // The topogram's viewport selected and F8 typed in it: where the box
    // shows once it is painted, or a failure and none.
    std::optional<QRect> warnAboutTheTopogram()
    {
        input->click(OnTheTopogramViewport);
        stillScreen();
        input->key("F8");
        std::optional<QRect> box;
        EXPECT_TRUE(WaitUntil([&] { return (box = input->windowTitled(WarningTitle)).has_value(); }, WaitSeconds))
            << "F8 on the topogram showed no box \"" << WarningTitle << "\": " << SavePicture(grab(), picture("none"))
            << Stacking(*display) << logTail();
        if (box.has_value())
            still(*box);
        return box;
    }

    // Whether the box's area of the screen shows its face below the caption
    // as it showed it when it came (the caption is drawn paler without the
    // activation; a few pixels of the face may follow it).
    bool seenAsShown(const QImage& shown, const QRect& box)
    {
        constexpr int Caption = 30;
        const QImage now = display->grab(box);
        const QRect face(0, Caption, box.width(), box.height() - Caption);
        return DifferentPixels(shown, now, face) < face.width() * face.height() / 20;
    }
};

// Clicks on the viewers beside the box, as a person goes on reading before
// answering it: the box stays seen above them, with the program's window
// manager as without one.
TEST_F(RealInputWarningBox, TheBoxStaysAboveTheViewersUntilItIsAnswered)
{
    const std::optional<QRect> box = warnAboutTheTopogram();
    ASSERT_TRUE(box.has_value());
    const QImage shown = still(*box);
    SavePicture(shown, picture("shown"));
    for (const QPoint clicked : {OnTheLungImage, OnTheTopRightViewport}) {
        input->click(clicked);
        const QImage screen = stillScreen();
        EXPECT_TRUE(seenAsShown(shown, *box))
            << "the box is not seen after a click at " << clicked.x() << "," << clicked.y() << ": "
            << SavePicture(screen, picture("after-click")) << Stacking(*display);
        EXPECT_TRUE(input->windowTitled(WarningTitle).has_value()) << "the click closed the box";
    }
}

// The refusal leaves the screen as it was: the box comes before the MPR
// layout does, so behind it and after it the four viewports still show
// their series.
TEST_F(RealInputWarningBox, TheRefusedMprLeavesTheLayoutAsItWas)
{
    const std::optional<QRect> box = warnAboutTheTopogram();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(MarkerIn(display->grab(), LungViewport), "3,1")
        << "the layout changed behind the box: " << SavePicture(grab(), picture("behind"));
    input->moveTo(box->center());
    input->key("Return");
    ASSERT_TRUE(WaitUntil([&] { return !input->windowTitled(WarningTitle).has_value(); }, WaitSeconds))
        << "Return left the box open";
    const QImage after = stillScreen();
    EXPECT_EQ(MarkerIn(after, LungViewport), "3,1")
        << "the lung series left its viewport: " << SavePicture(after, picture("after-refusal"));
    EXPECT_EQ(Occurrences(run->log(), "MPR layout chosen"), 0u) << logTail();
}

struct AnswerCase {
    const char* name;
    const char* key;
};

class RealInputWarningBoxAnswer : public RealInputWarningBox, public ::testing::WithParamInterface<AnswerCase>
{
};

// The box takes the keyboard as it comes: Return answers it as its one
// button does, Esc closes it as every dialog of the program.
TEST_P(RealInputWarningBoxAnswer, TheKeyClosesTheBox)
{
    const AnswerCase& c = GetParam();
    const std::optional<QRect> box = warnAboutTheTopogram();
    ASSERT_TRUE(box.has_value());
    input->moveTo(box->center());
    input->key(c.key);
    EXPECT_TRUE(WaitUntil([&] { return !input->windowTitled(WarningTitle).has_value(); }, WaitSeconds))
        << c.key << " left the box open: " << SavePicture(grab(), picture(std::string("after-") + c.name))
        << "; the keyboard is with \"" << input->focusedWindowTitle() << "\"" << Stacking(*display);
    EXPECT_FALSE(run->finished()) << "the program ended" << logTail();
}

INSTANTIATE_TEST_SUITE_P(Keys, RealInputWarningBoxAnswer,
                         ::testing::Values(AnswerCase{"return", "Return"}, AnswerCase{"escape", "Escape"}),
                         [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

} // namespace warningboxinput
