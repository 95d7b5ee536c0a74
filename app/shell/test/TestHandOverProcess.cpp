// A second start of the real program with "PATH:<folder>": the running
// instance, offscreen on the demo study, takes the folder over and shows the
// user what it did with it.

#include "DevodirTestSupport.h"
#include "TestProgramRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>

using namespace programtest;

namespace {

struct HandOverFolderCase {
    const char* name;
    // The folder's content: a real CT image, nothing, or no folder at all.
    enum class Content { CtImage, Empty, Missing } content;
    // The running instance's log line: its start (%s: the folder) and end,
    // and what it tells the user.
    const char* logged;
    const char* loggedEnd;
    const char* told;
};

// Whether the log has a line that holds `start` and after it `end`.
bool HasLine(const std::string& log, const std::string& start, const std::string& end)
{
    for (size_t at = log.find(start); at != std::string::npos; at = log.find(start, at + 1)) {
        const size_t lineEnd = std::min(log.find('\n', at), log.size());
        const std::string rest = log.substr(at, lineEnd - at);
        if (rest.find(end, start.size()) != std::string::npos)
            return true;
    }
    return false;
}

// A second start of the program with "PATH:<folder>", on the run's folders:
// it hands its command line over to the running program and ends.
void StartSecondWithFolder(ProgramRun& run, const std::string& folder)
{
    QProcess second;
    second.setProcessEnvironment(run.environment());
    second.start(QStringLiteral(DEVODIR_PROGRAM), {QString::fromStdString("PATH:" + folder)});
    ASSERT_TRUE(second.waitForStarted(int(std::chrono::milliseconds(devodirtest::WaitBound).count())));
    EXPECT_TRUE(pumpUntil([&] { return second.state() == QProcess::NotRunning || second.waitForFinished(0); }, 60))
        << "the second start did not end";
}

class HandOverFolder : public ::testing::TestWithParam<HandOverFolderCase>
{
};

TEST_P(HandOverFolder, TheRunningProgramShowsWhatItDidWithTheFolder)
{
    const HandOverFolderCase& param = GetParam();
    TempFolder copy("handover-demo-study");
    const std::string study = copy.path() + "/study";
    std::string error;
    ASSERT_TRUE(ctstudy::WriteDemoStudy(study, error)) << error;
    ProgramRun run;
    run.useOneFullHdScreen();
    run.start(DEVODIR_PROGRAM, {QString::fromStdString("PATH:" + study)});
    ASSERT_TRUE(run.waitForLogWhere(DemoStudyOpened, 120)) << run.log() << run.standardError();

    const std::string folder = copy.path() + "/second";
    if (param.content != HandOverFolderCase::Content::Missing)
        std::filesystem::create_directories(folder);
    if (param.content == HandOverFolderCase::Content::CtImage)
        std::filesystem::copy_file(devodirtest::pydicomFile("CT_small.dcm"), folder + "/CT_small.dcm");

    StartSecondWithFolder(run, folder);

    std::string line = param.logged;
    line.replace(line.find("%s"), 2, folder);
    const std::string end = param.loggedEnd;
    EXPECT_TRUE(run.waitForLogWhere([&](const std::string& log) { return HasLine(log, line, end); }, 120))
        << "the running program did not log \"" << line << "...\"" << end << "\"\n" << run.log();
    std::string told;
    if (*param.told != '\0') {
        EXPECT_TRUE(pumpUntil(
            [&] {
                told += run.standardError();
                return told.find(param.told) != std::string::npos || run.finished();
            },
            60))
            << "the user was not told \"" << param.told << "\"";
        EXPECT_NE(told.find(param.told), std::string::npos) << told;
    }
    if (param.content == HandOverFolderCase::Content::CtImage) {
        // The handed-over study is loaded after the demo study's seven series
        // (in their place when they were shown already).
        EXPECT_TRUE(run.waitForLogWhere([](const std::string& log) { return LoadSerieCounts(log).size() > 7; }, 120))
            << run.log();
    }
    EXPECT_FALSE(run.finished()) << run.standardError();
    ::kill(run.pid(), SIGTERM);
    EXPECT_EQ(run.waitForExit(), 157);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, HandOverFolder,
    ::testing::Values(
        HandOverFolderCase{"RealImage", HandOverFolderCase::Content::CtImage,
                           "Import of %s: ", " opened", ""},
        HandOverFolderCase{"Empty", HandOverFolderCase::Content::Empty, "Import of %s: no series to show", "",
                           "wurde kein Bild gefunden, das geöffnet werden kann."},
        HandOverFolderCase{"Missing", HandOverFolderCase::Content::Missing, "Handed-over folder not found: %s", "",
                           "Verzeichnis nicht gefunden:  "}),
    [](const ::testing::TestParamInfo<HandOverFolderCase>& info) { return std::string(info.param.name); });

// A program that waited with empty viewers until a second start handed it a
// study: the first image's time counts from the hand-over.
TEST(HandOverProcess, TheFirstImageTimeOfAHandedOverStudyCountsFromTheHandOver)
{
    TempFolder copy("handover-demo-study");
    const std::string study = copy.path() + "/study";
    std::string error;
    ASSERT_TRUE(ctstudy::WriteDemoStudy(study, error)) << error;
    ProgramRun run;
    run.useOneFullHdScreen();
    run.start(DEVODIR_PROGRAM);
    ASSERT_TRUE(run.waitForLog("KeepAlive 1", 120)) << run.log() << run.standardError();
    // The time the program waits for the hand-over, which the figure must
    // leave out: not a wait for a state.
    ::sleep(5);

    const int64_t asked = SteadyMilliseconds();
    StartSecondWithFolder(run, study);
    ASSERT_TRUE(run.waitForLog(FirstImageLine, 120)) << run.log();
    ExpectTheFirstImageCountedFromTheCall(run.log(), asked);
    ::kill(run.pid(), SIGTERM);
    EXPECT_EQ(run.waitForExit(), 157);
}

} // namespace
