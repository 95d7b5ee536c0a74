#pragma once
// What the start screen and start-up tests share: an isolated environment
// with a main settings file of the test's own, a recording controller form,
// and a start screen whose calls into the rest of the process are recorded
// (status texts, parameters, waits, the end of the application, the monitor
// dialog, the folder import).

#include "TestShellSupport.h"

#include "ControllerGlobals.h"
#include "MonitorString.h"
#include "SettingsGlobals.h"
#include "SkinPictures.h"
#include "StartScreen.h"
#include "StartupGlobals.h"
#include "TDataMan.h"

#include <QLabel>

#include <algorithm>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace startuptest {

// The folder of the built program, with its libraries and data files.
inline std::string BuiltProgramFolder()
{
    return std::filesystem::path(DEVODIR_PROGRAM).parent_path().string() + "/";
}

// The values the start writes, as a fresh process has them.
inline void ResetStartupState()
{
    // The start screen's skin comes from the built program's folder (the
    // test program lies elsewhere).
    SetSkinFolder(BuiltProgramFolder() + "skin");
    ImagingLibraryName = ImagingLibraryNameDefault;
    ImportFolder.clear();
    UrlCall = false;
    TextCall = false;
    DownloadFoldersLoaded = false;
    ItemOpening = false;
    LockMemoryEnabled = false;
    DefaultBranding = false;
    StopFlag = false;
    TextQueueReady = false;
}

// The main settings file with the test's lines ("Section" headers and
// key=value lines, CR LF).
inline void WriteMainSettings(const shelltest::TempFolder& config, const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    shelltest::writeFile(config.file("zuvor.ini"), text);
}

// A [MonitorSettings] section for the screens of this process, so that the
// start-up needs no monitor dialog.
inline std::vector<std::string> CurrentMonitorSection()
{
    const std::vector<MonitorRecord> screens = WalkScreens();
    std::vector<std::string> lines{"[MonitorSettings]", "MonitorCount=" + std::to_string(screens.size()),
                                   "MonitorString=" + std::string(BuildMonitorString())};
    for (size_t n = 0; n < screens.size(); ++n) {
        const std::string key = "Monitor" + std::to_string(n) + "->";
        lines.push_back(key + "Left=" + std::to_string(screens[n].Left));
        lines.push_back(key + "Top=" + std::to_string(screens[n].Top));
        lines.push_back(key + "Width=" + std::to_string(screens[n].Width));
        lines.push_back(key + "Height=" + std::to_string(screens[n].Height));
        lines.push_back(key + "Menu=1");
        lines.push_back(key + "Used=1");
    }
    return lines;
}

// A start screen of the test with its calls recorded.
class StartupFixture
{
public:
    StartupFixture() { ResetStartupState(); }
    ~StartupFixture()
    {
        if (Application != nullptr)
            Application->MessageBoxHook = nullptr;
        ResetStartupState();
    }

    // Makes the start screen on the program folder (the built program's by
    // default) after the settings file has been written.
    TStartScreen& makeScreen(const std::string& programFolder = BuiltProgramFolder())
    {
        Application->MessageBoxHook = [this](const TQVString& text, const TQVString& caption, uint32_t flags) {
            messageBoxes.push_back("[" + caption + "] " + text + " " + std::to_string(flags));
            return IDOK;
        };
        StartScreenCalls calls;
        calls.SetStatus = [this](const TQVString& text) {
            statuses.push_back(text);
            if (onStatus)
                onStatus(text);
            if (screen)
                screen->SetStatus(text);
        };
        calls.ParamStr = [this](int index) {
            return index >= 1 && static_cast<size_t>(index) <= parameters.size()
                       ? TQVString(parameters[static_cast<size_t>(index) - 1])
                       : TQVString();
        };
        calls.Sleep = [this](uint32_t milliseconds) { calls_.push_back("Sleep(" + std::to_string(milliseconds) + ")"); };
        calls.TerminateApplication = [this] { calls_.push_back("TerminateApplication"); };
        calls.StartHttpServer = [this](int32_t port) {
            calls_.push_back("StartHttpServer(" + std::to_string(port) + ")");
            return true;
        };
        calls.ScanImportFolder = [this] { calls_.push_back("ScanImportFolder(" + ImportFolder + ")"); };
        // Whether the start timer was already running when the heap was
        // warmed up.
        calls.WarmUpHeap = [this] {
            const bool running = screen && screen->StartTimer->Enabled();
            calls_.push_back(std::string("WarmUpHeap(") + (running ? "timer running" : "timer off") + ")");
        };
        if (!realUpdateCheck)
            calls.CheckForUpdate = [this] { calls_.push_back("CheckForUpdate"); };
        if (monitorDialog)
            calls.RunMonitorDialog = [this](bool discMode) {
                calls_.push_back(std::string("RunMonitorDialog(") + (discMode ? "1" : "1000") + ")");
                monitorDialog();
            };
        screen = std::make_unique<TStartScreen>(std::move(calls), programFolder);
        return *screen;
    }

    bool called(const std::string& call) const
    {
        return std::find(calls_.begin(), calls_.end(), call) != calls_.end();
    }

    shelltest::IsolatedEnvironment environment;
    shelltest::RecordingController controller;
    std::unique_ptr<TStartScreen> screen;
    std::vector<std::string> parameters;
    std::vector<TQVString> statuses;
    std::vector<std::string> messageBoxes;
    std::vector<std::string> calls_;
    std::function<void(const TQVString&)> onStatus;
    // Replaces the monitor dialog when set (before makeScreen).
    std::function<void()> monitorDialog;
    // The start runs the real update check instead of recording it (set
    // before makeScreen).
    bool realUpdateCheck = false;
};

} // namespace startuptest
