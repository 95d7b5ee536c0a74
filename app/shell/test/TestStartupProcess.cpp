// The program itself started under the offscreen platform: a start without
// the database runs the whole start-up and stays in its message loop; a start
// without the imaging library tells the user and ends; the demo script starts
// the program on the demo configuration and opens the demo study.
//
// Each start gets its own configuration, temporary and runtime folders, so it
// is a first instance of its own. Message boxes are answered by the program
// itself (DEVODIR_UNATTENDED=1), which writes them to standard error.

#include "TestProgramRun.h"
#include "TestStartupSupport.h"

#include "HubMessages.h"
#include "TVersionInfo.h"
#include "WinWindows.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/stat.h>

using namespace shelltest;
using namespace startuptest;
using programtest::ProgramRun;

namespace {

TEST(StartupProcess, AStartWithoutTheDatabaseRunsTheStartUpAndStaysInItsMessageLoop)
{
    ProgramRun run;
    // The program's windows are found in its runtime folder.
    ScopedEnv runtime("XDG_RUNTIME_DIR", run.runtime.path());
    run.start(DEVODIR_PROGRAM);

    // The last log lines the start-up itself writes (steps 14 and 15).
    ASSERT_TRUE(run.waitForLog("KeepAlive 1")) << run.log() << run.standardError();
    const std::string log = run.log();
    TQVString version;
    ASSERT_TRUE(TVersionInfo().GetFileVersion(version));
    EXPECT_NE(log.find("Read Version Info: " + version), std::string::npos);
    EXPECT_NE(log.find("Workstation name: NoName"), std::string::npos);
    EXPECT_EQ(log.find("Cant load"), std::string::npos);
    // Empty viewers paint no study image.
    EXPECT_EQ(log.find(programtest::FirstImageLine), std::string::npos);

    // Its controller window answers from the message loop, after the start.
    HWND window = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (window = run.controllerWindow()) != nullptr; }, 60));
    SendMessageA(window, WM_NULL, 0, 0);
    SendMessageA(window, WM_NULL, 0, 0);
    EXPECT_FALSE(run.finished());
    EXPECT_EQ(run.standardError().find("MessageBox"), std::string::npos);

    // The session ends: the instance closes with the exit code -99.
    ::kill(run.pid(), SIGTERM);
    EXPECT_EQ(run.waitForExit(), 157);
}

TEST(StartupProcess, WithoutTheImagingLibraryTheUserIsToldAndTheProgramEnds)
{
    ProgramRun run;
    // The program alone in a folder of its own: no libraries beside it.
    TempFolder folder;
    const std::string program = folder.file("devodir");
    std::error_code linkError;
    std::filesystem::create_hard_link(DEVODIR_PROGRAM, program, linkError);
    if (linkError)
        std::filesystem::copy_file(DEVODIR_PROGRAM, program);
    run.start(program);

    EXPECT_EQ(run.waitForExit(), 157);
    const std::string error = run.standardError();
    EXPECT_NE(error.find("MessageBox [Devodir - Fehler] libZirivavV.so kann nicht geladen werden!"), std::string::npos)
        << error;
    const std::string log = run.log();
    EXPECT_NE(log.find("Cant load: libZirivavV.so"), std::string::npos) << log;
    // No tool form was made and the start-up went no further.
    EXPECT_EQ(log.find("TChangeCWForm"), std::string::npos);
    EXPECT_EQ(log.find("Workstation name"), std::string::npos);
}

// A first start cut short (a full disc, a killed process) left the overlay
// layout cut, the server settings empty and overlay.ini empty and
// write-only; zuvor.ini ends within a line. The next start makes the copies
// anew and tells the user once, naming each file and what was taken.
TEST(StartupProcess, SettingsFilesACutShortStartLeftAreMadeAnewAndNamed)
{
    ProgramRun run;
    const std::string program = std::filesystem::path(DEVODIR_PROGRAM).parent_path().string() + "/";
    const std::string overlay = readFile(program + "IODOverlay.ini");
    ASSERT_GT(overlay.size(), 4096u);
    writeFile(run.config.file("IODOverlay.ini"), overlay.substr(0, 4096));
    writeFile(run.config.file("RAZUzoruv.ini"), "");
    writeFile(run.config.file("overlay.ini"), "");
    ASSERT_EQ(::chmod(run.config.file("overlay.ini").c_str(), 0200), 0);
    const std::string cutMain = "[ViewerSettings]\r\nKVHttpPort=0\r\nUseDatabase=0\r\nMonitorCo";
    writeFile(run.config.file("zuvor.ini"), cutMain);
    run.start(DEVODIR_PROGRAM);

    ASSERT_TRUE(run.waitForLog("KeepAlive 1")) << run.log() << run.standardError();
    for (const char* name : {"IODOverlay.ini", "RAZUzoruv.ini", "overlay.ini"}) {
        EXPECT_EQ(readFile(run.config.file(name)), readFile(program + name)) << name;
        struct stat info {};
        ASSERT_EQ(::stat(run.config.file(name).c_str(), &info), 0);
        EXPECT_NE(info.st_mode & S_IRUSR, 0u) << name;
    }
    const std::string told[] = {
        run.config.file("IODOverlay.ini") + " war unvollständig (4096 von " + std::to_string(overlay.size()) +
            " Bytes) und wurde durch die mitgelieferte ersetzt.",
        run.config.file("RAZUzoruv.ini") + " war leer und wurde durch die mitgelieferte ersetzt.",
        run.config.file("overlay.ini") + " war leer und wurde durch die mitgelieferte ersetzt.",
        run.config.file("zuvor.ini") + " bricht nach " + std::to_string(cutMain.size()) +
            " Bytes mitten in einer Zeile ab; was danach fehlt, hat seine Grundwerte.",
    };
    const std::string error = run.standardError();
    const std::string log = run.log();
    const size_t box = error.find("MessageBox [Devodir - Einstellungen] ");
    ASSERT_NE(box, std::string::npos) << error;
    EXPECT_EQ(error.find("MessageBox [Devodir - Einstellungen] ", box + 1), std::string::npos) << "told twice";
    for (const std::string& text : told) {
        EXPECT_NE(error.find("Die Einstellungsdatei " + text, box), std::string::npos) << text << "\n" << error;
        EXPECT_NE(log.find("Die Einstellungsdatei " + text), std::string::npos) << text;
    }
    EXPECT_FALSE(run.finished());
    ::kill(run.pid(), SIGTERM);
    EXPECT_EQ(run.waitForExit(), 157);
}

// A settings file the administrator made read-only: the start writes none
// of its own keys into it, asks nothing and goes on to its message loop.
TEST(StartupProcess, AReadOnlySettingsFileIsLeftAsItIsAndHoldsNoStart)
{
    ProgramRun run;
    const std::string main = run.config.file("zuvor.ini");
    const std::string before = readFile(main);
    ASSERT_EQ(::chmod(main.c_str(), 0444), 0);
    run.start(DEVODIR_PROGRAM);

    ASSERT_TRUE(run.waitForLog("KeepAlive 1")) << run.log() << run.standardError();
    EXPECT_EQ(readFile(main), before);
    const std::string log = run.log();
    EXPECT_NE(log.find(main + " is read-only: the monitor table of this start is not stored"), std::string::npos)
        << log;
    EXPECT_NE(log.find(main + " is read-only: Omninames420 and Watchdog59 are not stored"), std::string::npos);
    EXPECT_EQ(log.find("Cannot write"), std::string::npos) << log;
    EXPECT_EQ(run.standardError().find("MessageBox"), std::string::npos) << run.standardError();
    EXPECT_FALSE(run.finished());
    ::kill(run.pid(), SIGTERM);
    EXPECT_EQ(run.waitForExit(), 157);
}

TEST(StartupProcess, TheDemoScriptStartsTheProgramOnTheDemoConfiguration)
{
    ProgramRun run;
    run.useOneFullHdScreen();
    const std::filesystem::path source = std::filesystem::path(DEVODIR_DATA_DIR).parent_path();
    const std::filesystem::path build = std::filesystem::path(DEVODIR_PROGRAM).parent_path().parent_path();
    TempFolder home;
    QProcessEnvironment env = run.environment();
    env.remove("KV_CFG_PATH");
    env.insert("HOME", QString::fromStdString(home.path()));
    env.insert("XDG_DATA_HOME", QString::fromStdString(home.path() + "/data"));
    env.insert("DEVODIR_BUILD_DIR", QString::fromStdString(build.string()));
    run.start((source / "scripts" / "run").string(), {}, env);

    // The script makes the demo study and hands over to the program (exec),
    // which starts on the copy of the demo configuration. Both run in the
    // sanitizers' build too, where a loaded machine makes a start many times
    // slower: the bound is for a start that never comes.
    ASSERT_TRUE(run.waitForLog("KeepAlive 1", 180))
        << "the program did not read its network settings within 180 s (study made: "
        << std::filesystem::exists(home.path() + "/data/devodir-demo/study") << ")\n"
        << run.log() << run.standardError();
    const std::string demo = home.path() + "/data/devodir-demo";
    EXPECT_TRUE(std::filesystem::exists(demo + "/zuvor.ini"));
    // The demo study was written beside and renamed when whole.
    size_t studyFiles = 0;
    std::error_code noStudy;
    for (const auto& entry : std::filesystem::directory_iterator(demo + "/study", noStudy))
        if (entry.path().filename().string().rfind("IM", 0) == 0)
            ++studyFiles;
    EXPECT_EQ(studyFiles, 121u);
    EXPECT_FALSE(std::filesystem::exists(demo + "/study.tmp"));
    // Started without arguments, the program opens the study.
    EXPECT_TRUE(run.waitForLogWhere(programtest::DemoStudyOpened, 120)) << run.log() << run.standardError();
    programtest::ExpectTheDemoStudyRoad(run.log());
    EXPECT_NE(run.log().find("Reading ini file: " + demo + "/zuvor.ini"), std::string::npos);
    EXPECT_FALSE(run.finished());
    ::kill(run.pid(), SIGTERM);
    EXPECT_EQ(run.waitForExit(), 157);
}

// A folder opened with "PATH:" that holds one real file: the log's figure of
// the first study image is written when an image of the study was painted,
// and not for an RT Dose grid, which the study trees leave out and the
// viewers never show.
struct FirstImageCase {
    const char* name;
    const char* file;
    bool painted;
};

class FirstImageLine : public ::testing::TestWithParam<FirstImageCase>
{
};

TEST_P(FirstImageLine, IsLoggedOnlyWhenTheFoldersStudyShowsAnImage)
{
    const FirstImageCase& c = GetParam();
    ASSERT_TRUE(devodirtest::SetupPydicomFile(devodirtest::pydicomFile(c.file)));
    TempFolder folder;
    std::filesystem::copy_file(devodirtest::pydicomFile(c.file), folder.file(c.file));
    ProgramRun run;
    run.useOneFullHdScreen();
    ScopedEnv runtime("XDG_RUNTIME_DIR", run.runtime.path());
    run.start(DEVODIR_PROGRAM, {QString::fromStdString("PATH:" + folder.path())});
    ASSERT_TRUE(run.waitForLog("Import of " + folder.path() + ": ", 120)) << run.log() << run.standardError();
    if (c.painted) {
        EXPECT_TRUE(run.waitForLog(programtest::FirstImageLine, 120)) << run.log();
    } else {
        // Two messages through the window after the import: whatever it
        // left to paint has been painted.
        HWND window = nullptr;
        ASSERT_TRUE(pumpUntil([&] { return (window = run.controllerWindow()) != nullptr; }, 60));
        SendMessageA(window, WM_NULL, 0, 0);
        SendMessageA(window, WM_NULL, 0, 0);
        EXPECT_EQ(run.log().find(programtest::FirstImageLine), std::string::npos) << run.log();
    }
    ::kill(run.pid(), SIGTERM);
    EXPECT_EQ(run.waitForExit(), 157);
}

INSTANTIATE_TEST_SUITE_P(PydicomFiles, FirstImageLine,
                         ::testing::Values(FirstImageCase{"Ct", "CT_small.dcm", true},
                                           FirstImageCase{"RtDose", "rtdose.dcm", false}),
                         [](const ::testing::TestParamInfo<FirstImageCase>& info) { return std::string(info.param.name); });

} // namespace
