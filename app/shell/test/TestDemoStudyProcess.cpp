// The demo study on its whole road, with the real program: started offscreen
// on a copy of the study, it imports the folder (scan mode, then index mode
// on the second start) and opens the study in 2 x 2 viewers; under an X
// server, scripts/run shows the four series, whose markers a screen grab
// decodes.

#include "DevodirTestSupport.h"
#include "ReviewPictures.h"
#include "TestProgramRun.h"

#include "DemoStudy.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace programtest;

namespace {

size_t FilesIn(const std::string& folder)
{
    size_t count = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        count += entry.is_regular_file() ? 1 : 0;
    return count;
}

// The import of a folder without index has written the index and every
// picture (they follow the first image).
constexpr const char* ScanCompletedLine = "Start-up phase import pictures and index made";

// Starts the program on the study folder and waits until it shows the study.
void OpenTheStudy(ProgramRun& run, const std::string& study)
{
    run.useOneFullHdScreen();
    run.start(DEVODIR_PROGRAM, {QString::fromStdString("PATH:" + study)});
    ASSERT_TRUE(run.waitForLogWhere(DemoStudyOpened, 120)) << run.log() << run.standardError();
    ExpectTheDemoStudyRoad(run.log());
    EXPECT_FALSE(run.finished());
}

TEST(DemoStudyProcess, TheProgramImportsTheFolderOnItsCommandLineOnceAndOpensTheStudy)
{
    TempFolder copy("demo-study-copy");
    const std::string study = copy.path() + "/study";
    std::string error;
    ASSERT_TRUE(ctstudy::WriteDemoStudy(study, error)) << error;

    // The first start scans the folder and writes its index and pictures
    // there, once the study is shown.
    {
        ProgramRun run;
        OpenTheStudy(run, study);
        // The first file scanned was shown before the study opened.
        const std::string shown = "ScanImportFolder: " + study + "/" + ctstudy::DemoFileName(1) + ShownWhileScannedLine;
        EXPECT_NE(run.log().find(shown), std::string::npos) << run.log();
        ASSERT_TRUE(run.waitForLogWhere([](const std::string& log) { return log.find(ScanCompletedLine) != std::string::npos; },
                                        120))
            << run.log();
        const std::string index = readFile(study + "/content.inv");
        EXPECT_EQ(index.substr(0, 5), "121\r\n");
        // The patient's "Ü" and the separator "§" in Windows-1252.
        EXPECT_NE(index.find("PHANTOM \xDC" "BUNG"), std::string::npos) << index.substr(0, 300);
        EXPECT_NE(index.find('\xA7'), std::string::npos);
        EXPECT_EQ(FilesIn(study + "/Thumb"), 121u);
        ::kill(run.pid(), SIGTERM);
        EXPECT_EQ(run.waitForExit(), 157);
    }
    const std::map<std::string, FileState> indexed = ImportState(study);
    ASSERT_EQ(indexed.size(), 122u);

    // The second start reads the index and leaves it and the pictures alone.
    {
        ProgramRun run;
        OpenTheStudy(run, study);
        EXPECT_TRUE(ImportState(study) == indexed);
        EXPECT_EQ(run.log().find(ShownWhileScannedLine), std::string::npos);
        ::kill(run.pid(), SIGTERM);
        EXPECT_EQ(run.waitForExit(), 157);
    }
}

// scripts/run builds the program when it is missing and then execs it in
// the same process: the time to the first image counts from the program's
// own start, not from the start of whatever ran in the process before (a
// shell that waits here, as the build's minutes would).
TEST(DemoStudyProcess, TheFirstImageTimeCountsFromTheProgramsStartNotFromTheProcess)
{
    TempFolder copy("demo-study-copy");
    const std::string study = copy.path() + "/study";
    std::string error;
    ASSERT_TRUE(ctstudy::WriteDemoStudy(study, error)) << error;
    const std::string stamp = copy.path() + "/exec-stamp";
    ProgramRun run;
    run.useOneFullHdScreen();
    // The shell writes the steady clock's time (CLOCK_MONOTONIC, as the
    // program's) just before it becomes the program.
    run.start("/bin/sh",
              {"-c",
               QString::fromStdString("sleep 4; "
                                      "/usr/bin/python3 -c 'import time; print(time.monotonic_ns())' >" +
                                      stamp + "; exec \"$0\" \"$1\""),
               DEVODIR_PROGRAM, QString::fromStdString("PATH:" + study)});
    ASSERT_TRUE(run.waitForLog(FirstImageLine, 120)) << run.log() << run.standardError();
    timespec now{};
    ASSERT_EQ(::clock_gettime(CLOCK_MONOTONIC, &now), 0);
    const int64_t nowMs = static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    const int64_t execMs = std::stoll(readFile(stamp)) / 1000000;
    const std::string log = run.log();
    const int64_t logged =
        std::atoll(log.c_str() + log.find(FirstImageLine) + std::string(FirstImageLine).size());
    // The line was written between the exec and now; the 4 s before the
    // exec are not in it.
    EXPECT_GE(logged, 0) << log;
    EXPECT_LE(logged, nowMs - execMs + 1) << "exec to now: " << nowMs - execMs << " ms";
    ::kill(run.pid(), SIGTERM);
    EXPECT_EQ(run.waitForExit(), 157);
}

// --- scripts/run under an X server -----------------------------------------------

constexpr int ScreenWidth = 1920;
constexpr int ScreenHeight = 1080;

// The markers of the four quadrants of the screen, in viewport order.
std::vector<std::string> QuadrantMarkers(const QImage& screen)
{
    std::vector<std::string> markers;
    const ctstudy::LightGreyMap light(screen);
    for (int j = 0; j < 4; ++j) {
        const QRect quadrant((j % 2) * ScreenWidth / 2, (j / 2) * ScreenHeight / 2, ScreenWidth / 2, ScreenHeight / 2);
        const std::optional<ctstudy::StudyMarker> marker = FindStudyMarker(light, quadrant);
        markers.push_back(marker ? std::to_string(marker->Series) + "," + std::to_string(marker->Instance) : "none");
    }
    return markers;
}

std::string Joined(const std::vector<std::string>& texts)
{
    std::string joined;
    for (const std::string& text : texts)
        joined += (joined.empty() ? "" : " ") + text;
    return joined;
}

// The program's line once its start's sequence has ended (at DEBUG).
constexpr const char* StartEndedLine = "Start-up phase end of sequence";

// Runs in the child only, on the X server the parent started: grabs the
// screen until the four viewers show the four series, saves the last grab
// and writes down the markers it read.
TEST(DemoStudyXvfbChild, DISABLED_WatchesTheScreen)
{
    const char* out = std::getenv("DEVODIR_DEMO_XVFB_OUT");
    if (out == nullptr)
        GTEST_SKIP() << "runs as the child of DemoStudyScreen.TheDemoScriptShowsTheStudyUnderXvfb";
    application();
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);

    const std::string expected = "1,1 2,1 3,1 4,1";
    std::string seen = "nothing";
    QImage last;
    // Each quadrant keeps the marker it showed: the navigation window opens
    // over the middle of the screen and, as wide as its texts make it, can
    // hide the lower right viewer's marker; then, once the other three are
    // read, it is moved off that viewer, as a user moves it to look at the
    // image under it.
    std::vector<std::string> kept(4, "none");
    bool moved = false;
    // A bound for a broken start only; the study normally shows within seconds.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    while (std::chrono::steady_clock::now() < giveUp) {
        last = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        if (!last.isNull()) {
            const std::vector<std::string> now = QuadrantMarkers(last);
            // A quadrant that showed its series' first image keeps it: the
            // moved window lies over the others' markers afterwards.
            for (size_t q = 0; q < kept.size(); ++q)
                if (now[q] != "none" && kept[q] != std::to_string(q + 1) + ",1")
                    kept[q] = now[q];
            seen = Joined(kept);
            if (seen == expected)
                break;
            if (!moved && kept[0] == "1,1" && kept[1] == "2,1" && kept[2] == "3,1" && kept[3] == "none")
                moved = std::system("xdotool search --name '^Downloads$' windowmove 0 0 >/dev/null 2>&1") == 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // The viewers show their images before the navigator repaints the rows
    // of what they load: the picture kept is of the screen once the program
    // has logged the end of its start's sequence and two grabs in a row agree.
    // The end of the sequence comes after the study's loads; on a loaded
    // machine with the sanitizers' build those alone take minutes, so the
    // settling has a bound of its own.
    std::string settling;
    if (seen == expected) {
        const char* temp = std::getenv("TMPDIR");
        bool ended = false;
        bool still = false;
        QImage previous;
        const auto settleBy = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!still && std::chrono::steady_clock::now() < settleBy) {
            ended = ended || (temp != nullptr && LogUnder(temp).find(StartEndedLine) != std::string::npos);
            const QImage now = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
            still = ended && !now.isNull() && now == previous;
            previous = now;
            if (!still)
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        if (still)
            last = previous;
        else
            settling = ended ? "the screen kept changing\n"
                             : std::string("no \"") + StartEndedLine + "\" in the log\n";
    }
    if (!last.isNull())
        last.save(QString::fromStdString(std::string(out) + ".png"), "PNG");
    writeFile(out, "markers " + seen + "\n" + settling);
}

TEST(DemoStudyScreen, TheDemoScriptShowsTheStudyUnderXvfb)
{
    ASSERT_TRUE(devodirtest::SetupXvfb());
    const std::filesystem::path program = DEVODIR_PROGRAM;
    const std::filesystem::path build = program.parent_path().parent_path();
    const std::filesystem::path source = std::filesystem::path(DEVODIR_DATA_DIR).parent_path();

    TempFolder work("demo-study-xvfb");
    const std::string home = work.path() + "/home";
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(work.path() + "/tmp");
    std::filesystem::create_directories(work.path() + "/run");
    ::chmod((work.path() + "/run").c_str(), 0700);

    const std::string script = work.path() + "/watch.sh";
    writeFile(script, "\"$DEVODIR_RUN\" &\n"
                      "pid=$!\n"
                      "\"$DEVODIR_TESTS\" --gtest_filter=DemoStudyXvfbChild.DISABLED_WatchesTheScreen "
                      "--gtest_also_run_disabled_tests\n"
                      "status=$?\n"
                      "kill $pid 2>/dev/null\n"
                      "wait $pid\n"
                      "exit $status\n");

    // This process's environment without what the program, the script and
    // the X server get of their own: a fresh home, so the script makes its
    // work folder and the study from nothing.
    const auto replaced = [](const std::string& entry) {
        for (const char* name : {"QT_QPA_PLATFORM=", "KV_CFG_PATH=", "TMPDIR=", "XDG_RUNTIME_DIR=",
                                 "DISPLAY=", "HOME=", "XDG_DATA_HOME=", "DEVODIR_BUILD_DIR=", "KV_LOGLEVEL="})
            if (entry.rfind(name, 0) == 0)
                return true;
        return false;
    };
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e)
        if (!replaced(*e))
            environment.push_back(*e);
    const std::string out = work.path() + "/seen.txt";
    environment.push_back("QT_QPA_PLATFORM=xcb");
    environment.push_back("HOME=" + home);
    environment.push_back("TMPDIR=" + work.path() + "/tmp");
    environment.push_back("XDG_RUNTIME_DIR=" + work.path() + "/run");
    environment.push_back("DEVODIR_BUILD_DIR=" + build.string());
    environment.push_back("DEVODIR_UNATTENDED=1");
    environment.push_back("KV_LOGENABLED=1");
    environment.push_back("KV_LOGLEVEL=DEBUG");
    environment.push_back("DEVODIR_RUN=" + (source / "scripts" / "run").string());
    environment.push_back("DEVODIR_TESTS=" + std::filesystem::canonical("/proc/self/exe").string());
    environment.push_back("DEVODIR_DEMO_XVFB_OUT=" + out);

    const std::string log = work.path() + "/xvfb.log";
    const int status = devodirtest::SpawnAndWait({"xvfb-run", "-a", "-s",
                                     "-screen 0 " + std::to_string(ScreenWidth) + "x" + std::to_string(ScreenHeight)
                                         + "x24",
                                     "sh", script},
                                    environment, log);
    // The grab is kept in <build>/screenshots as the run's picture of the study.
    std::error_code ignored;
    std::filesystem::copy_file(out + ".png", devodirtest::ReviewPicturePath("demo-study.png"),
                               std::filesystem::copy_options::overwrite_existing, ignored);
    std::string programLog;
    for (const auto& entry : std::filesystem::directory_iterator(work.path() + "/tmp/Devodir/Log", ignored))
        programLog += readFile(entry.path().string());
    ASSERT_EQ(status, 0) << readFile(log);
    EXPECT_EQ(readFile(out), "markers 1,1 2,1 3,1 4,1\n")
        << readFile(log) << programLog.substr(programLog.size() > 6000 ? programLog.size() - 6000 : 0);
    EXPECT_TRUE(std::filesystem::exists(home + "/.local/share/devodir-demo/study/IM0121"));
}

} // namespace
