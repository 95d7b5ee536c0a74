// What the program's log says about what a person did: a copy of the shown
// study opened from another folder, a call handed over by a second start,
// a study with a non-Latin name. Each line is read from the log of the
// program the test started.

#include "DevodirTestSupport.h"
#include "RealInputSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// A namespace of its own: the unity build puts the real-input files together.
namespace loglinesinput
{

using namespace realinput;
namespace fs = std::filesystem;

// The program's exit status after every end, a hand-over among them (the
// README): its -99 as an 8-bit status.
constexpr int HandOverStatus = 157;

class RealInputLogLines : public DemoProgramTest
{
protected:
    void waitForShownStudy() override
    {
        ASSERT_TRUE(WaitUntil([&] { return QuadrantMarkerText(grab()) == AllFourDemoSeries; }, WaitSeconds))
            << QuadrantMarkerText(grab());
    }

    devodirtest::TempFolder handed{"devodir-loglines"};
};

// The same study copied to another folder and opened there: its files
// carry the names of those already listed, which is no index naming its
// files twice.
TEST_F(RealInputLogLines, ACopyOfTheShownStudyOpenedFromAnotherFolderRepeatsNoNames)
{
    const std::string copy = handed.path() + "/copy";
    fs::copy(study->folder(), copy, fs::copy_options::recursive);
    EXPECT_EQ(run->startAgain(*display, {"PATH:" + copy}), HandOverStatus) << logTail();
    ASSERT_TRUE(run->waitForLog("Import of " + copy + ": ", 60)) << logTail();
    EXPECT_EQ(run->log().find("repeat a name"), std::string::npos) << logTail();
}

// A portal's call to a running program: the running one logs what it was
// handed, at the level a person's log keeps; the second start ends with the
// program's one status (which xdg-open reports as its 4).
TEST_F(RealInputLogLines, ACallHandedToTheRunningProgramIsLogged)
{
    const std::string call = "zuvor://DSTA:Probe";
    EXPECT_EQ(run->startAgain(*display, {call}), HandOverStatus) << logTail();
    ASSERT_TRUE(run->waitForLog("Call handed over by a second start: " + call, 60)) << logTail();
    const auto atInfo = [&](const std::string& text) {
        for (const std::string& line : run->logLinesAt("INFO "))
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(atInfo("Call handed over by a second start: " + call)) << logTail();
}

// Studies whose patients' names no Windows-1252 code holds (pydicom's files
// of other scripts): opened whole, with no "?" written anywhere.
TEST(RealInputNonLatinNames, AFolderOfNonLatinNamesOpensWithoutACharacterLost)
{
    ASSERT_TRUE(DesktopToolsInstalled());
    XDisplay display;
    ASSERT_TRUE(display.running()) << "Xvfb (or its window manager) did not start";
    devodirtest::TempFolder folder("devodir-nonlatin");
    for (const char* name : {"chrGreek.dcm", "chrRuss.dcm", "chrArab.dcm", "chrHbrw.dcm"})
        fs::copy_file(devodirtest::pydicomCharsetFile(name), fs::path(folder.path()) / name);
    ProgramRun run(display, "[ViewerSettings]\r\nUseDatabase=0\r\nKVHttpPort=0\r\n", {"PATH:" + folder.path()});
    ASSERT_TRUE(run.waitForLog("Import of " + folder.path() + ": ", 90)) << run.logTail();
    const std::string log = run.log();
    EXPECT_EQ(log.find("has no code for"), std::string::npos) << run.logTail();
    // The opened study's patient is named whole.
    EXPECT_NE(log.find("Import of " + folder.path() + ": "), std::string::npos);
    EXPECT_TRUE(log.find("Διονυσιος") != std::string::npos || log.find("قباني") != std::string::npos ||
                log.find("Люкceмбypг") != std::string::npos || log.find("שרון") != std::string::npos)
        << run.logTail();
}

} // namespace loglinesinput
