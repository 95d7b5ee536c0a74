// A second start of the program beside the running one, as a person starts
// it again from a desktop with "PATH:<folder>": the second start hands its
// command line over and ends, and the running program, showing the demo
// study, imports the folder and shows its study in place of the demo's, or
// tells the user that the folder is missing or holds no image. Pictures go
// to <build>/screenshots/realinput/handover-*.

#include "DevodirTestSupport.h"
#include "RealInputSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// A namespace of its own: the unity build puts the real-input files together.
namespace handoverinput
{

using namespace realinput;

enum class Content { Volume, Empty, Missing };

struct HandOverCase {
    const char* name;
    Content content;
    // The running program's log line for the folder, then what the user is
    // told ("" when the study is shown instead).
    const char* logged;
    const char* told;
};

class RealInputHandOver : public DemoProgramTest, public ::testing::WithParamInterface<HandOverCase>
{
  protected:
    void waitForShownStudy() override
    {
        ASSERT_TRUE(WaitUntil([&] { return QuadrantMarkerText(grab()) == AllFourDemoSeries; }, WaitSeconds))
            << QuadrantMarkerText(grab());
    }

    devodirtest::TempFolder handed{"devodir-handover"};
};

TEST_P(RealInputHandOver, ASecondStartWithAFolderHandsItToTheRunningProgramWhichShowsWhatItDid)
{
    const HandOverCase& c = GetParam();
    const std::string folder = handed.path() + "/second";
    if (c.content != Content::Missing)
        std::filesystem::create_directories(folder);
    if (c.content == Content::Volume) {
        std::string error;
        ASSERT_TRUE(WriteDiscVolume(folder, error)) << error;
    }

    // The first viewport left of where the navigation window may stand.
    const QRect firstImage(0, 0, 600, ScreenHeight / 2);
    const QImage before = stillScreen();
    EXPECT_NE(run->startAgain(*display, {"PATH:" + folder}), -1)
        << "the second start did not end" << logTail();
    ASSERT_TRUE(run->waitForLog(std::string(c.logged) + folder, 60))
        << "the running program did not take the folder" << logTail() << "\n--- terminal ---\n"
        << run->terminal();
    QImage screen;
    if (c.content == Content::Volume) {
        ASSERT_TRUE(run->waitForLog("Import of " + folder + ": ", 60)) << logTail();
        EXPECT_NE(run->log().find("opened in place of the study shown"), std::string::npos) << logTail();
        // The first viewport shows the handed-over volume's bright disc in
        // place of the demo's topogram.
        EXPECT_TRUE(WaitUntil(
            [&] {
                screen = grab();
                return DifferentPixels(before, screen, firstImage) >
                           firstImage.width() * firstImage.height() / 4 &&
                       LitPixels(screen, firstImage) > firstImage.width() * firstImage.height() / 10;
            },
            30))
            << "the first viewport does not show the volume" << logTail();
    } else {
        // A message box; the unattended run writes its text to the terminal.
        EXPECT_TRUE(WaitUntil(
            [&] {
                const std::string told = run->terminal();
                return told.find(c.told) != std::string::npos &&
                       told.find("MessageBox [") != std::string::npos &&
                       told.find(folder, told.find("MessageBox [")) != std::string::npos;
            },
            30))
            << "the user was not told\n--- terminal ---\n"
            << run->terminal() << logTail();
        // The demo study stays shown.
        screen = stillScreen();
        EXPECT_EQ(QuadrantMarkerText(screen), AllFourDemoSeries);
    }
    SavePicture(screen.isNull() ? grab() : screen, std::string("handover-") + c.name);
    EXPECT_TRUE(run->logLinesAt("ERROR").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Folders, RealInputHandOver,
    ::testing::Values(HandOverCase{"volume", Content::Volume, "Folder handed over by a second start: ", ""},
                      HandOverCase{"empty", Content::Empty, "Folder handed over by a second start: ",
                                   "wurde kein Bild gefunden, das geöffnet werden kann."},
                      HandOverCase{"missing", Content::Missing,
                                   "Handed-over folder not found: ", "Verzeichnis nicht gefunden:  "}),
    [](const ::testing::TestParamInfo<HandOverCase>& info) { return std::string(info.param.name); });

} // namespace handoverinput
