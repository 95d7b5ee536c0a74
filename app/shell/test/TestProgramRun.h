#pragma once
// The program itself started as a child process on a configuration,
// temporary and runtime folder of its own (a first instance of its own),
// under Qt's offscreen platform; its log read back; and what the tests of the
// demo study look for in the log, in the study's folder and on the screen.

#include "TestShellSupport.h"

#include "DemoStudy.h"
#include "HubMessages.h"
#include "StudyMarkerPicture.h"
#include "WinWindows.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace programtest {

using namespace shelltest;

// The text of the program's log in its temporary folder (TEMP/Devodir/Log),
// empty while there is none.
inline std::string LogUnder(const std::string& temp)
{
    std::error_code ignored;
    std::string text;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(temp) / "Devodir" / "Log", ignored))
        text += readFile(entry.path().string());
    return text;
}

class ProgramRun
{
public:
    ProgramRun()
    {
        application();
        ::chmod(runtime.path().c_str(), 0700);
        writeFile(config.file("zuvor.ini"), "[ViewerSettings]\r\nUseDatabase=0\r\nKVHttpPort=0\r\n");
    }
    ~ProgramRun()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(int(std::chrono::milliseconds(devodirtest::WaitBound).count()));
        }
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", QString::fromStdString(platform));
        env.insert("KV_CFG_PATH", QString::fromStdString(config.path()));
        env.insert("TMPDIR", QString::fromStdString(temp.path()));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path()));
        env.insert("KV_LOGENABLED", "1");
        env.insert("KV_LOGLEVEL", "TRACE");
        env.insert("DEVODIR_UNATTENDED", "1");
        return env;
    }

    void start(const std::string& program, const QStringList& arguments = {},
               const QProcessEnvironment& env = QProcessEnvironment())
    {
        m_process.setProcessEnvironment(env.isEmpty() ? environment() : env);
        m_process.start(QString::fromStdString(program), arguments);
        ASSERT_TRUE(m_process.waitForStarted(int(std::chrono::milliseconds(devodirtest::WaitBound).count())));
    }

    bool finished() { return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(0); }
    int waitForExit()
    {
        EXPECT_TRUE(pumpUntil([this] { return finished(); }, 60)) << "the program did not end";
        return m_process.exitCode();
    }
    pid_t pid() const { return static_cast<pid_t>(m_process.processId()); }
    std::string standardError() { return m_process.readAllStandardError().toStdString(); }

    // The text of the run's log (TEMP/Devodir/Log), empty while there is none.
    std::string log() const { return LogUnder(temp.path()); }

    bool waitForLog(const std::string& line, int seconds = 60)
    {
        return pumpUntil([&] { return log().find(line) != std::string::npos || finished(); }, seconds)
               && log().find(line) != std::string::npos;
    }

    // Until the log satisfies `done` (false when the program ended before or
    // the bound passed).
    bool waitForLogWhere(const std::function<bool(const std::string&)>& done, int seconds)
    {
        return pumpUntil([&] { return done(log()) || finished(); }, seconds) && done(log());
    }

    // The program on Qt's offscreen platform with one 1920 x 1080 screen.
    void useOneFullHdScreen()
    {
        writeFile(config.file("screens.json"),
                  R"({"screens":[{"name":"A","x":0,"y":0,"width":1920,"height":1080,"logicalDpi":96}]})");
        platform = "offscreen:configfile=" + config.file("screens.json");
    }

    // The program's controller window.
    HWND controllerWindow()
    {
        HWND found = nullptr;
        EnumWindows([&](HWND window) {
            if (GetWindowProcessId(window) == pid() && GetWindowClassName(window) == ControllerWindowClass)
                found = window;
            return found == nullptr;
        });
        return found;
    }

    std::string platform = "offscreen";
    TempFolder config;
    TempFolder temp;
    TempFolder runtime;
    QProcess m_process;
};


// --- The demo study on its road into the viewers ------------------------------

// The file counts of the LoadSerie lines, in order.
inline std::vector<int> LoadSerieCounts(const std::string& log)
{
    static const std::string key = "LoadSerie (number of files: ";
    std::vector<int> counts;
    for (size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1))
        counts.push_back(std::atoi(log.c_str() + at + key.size()));
    return counts;
}

constexpr const char* FirstImageLine = "First study image painted ";

// Whether the log shows the whole study opened: three series of 40 slices,
// the topogram and three mini scouts, and the first painted image.
inline bool DemoStudyOpened(const std::string& log)
{
    const std::vector<int> counts = LoadSerieCounts(log);
    return std::count(counts.begin(), counts.end(), 40) >= 3 && std::count(counts.begin(), counts.end(), 1) >= 4
           && log.find(FirstImageLine) != std::string::npos;
}

// The log line of a scan's first image, shown before the import opens the study.
constexpr const char* ShownWhileScannedLine = " shown while the folder is scanned";

// Checks the log of a start on the demo study: the handler's lines before
// the loads, the loads, the first-image line (after the loads, or after the
// first image a scan showed early), and no unbuilt step on the road.
inline void ExpectTheDemoStudyRoad(const std::string& log)
{
    const size_t handler = log.find("ImageLoadHandler called");
    const size_t study = log.find("ImageLoadHandler study called");
    const size_t firstLoad = log.find("LoadSerie (number of files: ");
    ASSERT_NE(handler, std::string::npos) << log;
    ASSERT_NE(study, std::string::npos);
    ASSERT_NE(firstLoad, std::string::npos);
    EXPECT_LT(handler, study);
    EXPECT_LT(study, firstLoad);
    EXPECT_EQ(LoadSerieCounts(log), (std::vector<int>{1, 40, 1, 40, 1, 40, 1}));
    const size_t firstImage = log.find(FirstImageLine);
    ASSERT_NE(firstImage, std::string::npos);
    const size_t shownEarly = log.find(ShownWhileScannedLine);
    if (shownEarly != std::string::npos) {
        EXPECT_LT(shownEarly, handler);
    }
    EXPECT_GT(firstImage, shownEarly != std::string::npos ? shownEarly : firstLoad);
    EXPECT_EQ(log.find(FirstImageLine, firstImage + 1), std::string::npos) << "logged once";
    for (const char* step : {"ScanImportFolder", "InsertScanResults", "ImageLoadHandler", "AutoLoadTreeItem"})
        EXPECT_EQ(log.find(std::string(step) + " is not built yet"), std::string::npos) << step;
}

// The milliseconds of the first-image line; -1 without one.
inline long FirstImageMilliseconds(const std::string& log)
{
    const size_t at = log.find(FirstImageLine);
    return at == std::string::npos ? -1 : std::atol(log.c_str() + at + std::string(FirstImageLine).size());
}

// The steady clock the program counts its times with (CLOCK_MONOTONIC), in
// milliseconds.
inline int64_t SteadyMilliseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Checks the first-image line of a program that was asked for its study at
// `askedMs` (SteadyMilliseconds) after it had waited for the call: the figure
// counts from the call, so it is no larger than the time from the call to now.
inline void ExpectTheFirstImageCountedFromTheCall(const std::string& log, int64_t askedMs)
{
    const int64_t nowMs = SteadyMilliseconds();
    const long logged = FirstImageMilliseconds(log);
    ASSERT_GE(logged, 0) << log;
    EXPECT_LE(logged, nowMs - askedMs + 1) << "call to now: " << nowMs - askedMs << " ms";
    const size_t at = log.find(FirstImageLine);
    const std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_NE(line.find(" ms after the call"), std::string::npos) << line;
}

// What the import leaves in a study folder: content.inv and the pictures in
// Thumb/, each with its bytes and modification time.
struct FileState
{
    std::string bytes;
    std::filesystem::file_time_type modified;
    bool operator==(const FileState& other) const { return bytes == other.bytes && modified == other.modified; }
};

inline std::map<std::string, FileState> ImportState(const std::string& folder)
{
    std::map<std::string, FileState> state;
    std::error_code ec;
    const auto note = [&](const std::filesystem::path& path, const std::string& name) {
        state[name] = FileState{readFile(path.string()), std::filesystem::last_write_time(path, ec)};
    };
    if (std::filesystem::exists(folder + "/content.inv"))
        note(folder + "/content.inv", "content.inv");
    for (const auto& entry : std::filesystem::directory_iterator(folder + "/Thumb", ec))
        note(entry.path(), "Thumb/" + entry.path().filename().string());
    return state;
}

using ctstudy::FindStudyMarker;

} // namespace programtest
