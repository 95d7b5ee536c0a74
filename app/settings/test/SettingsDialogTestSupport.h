#pragma once
// What the settings dialog tests share: the application made once per
// process, a configuration folder of their own with zuvor.ini read into the
// in-memory settings as the start-up reads it, the shipped language file,
// message boxes recorded instead of shown, and the dialog made and shown.

#include "DevodirTestSupport.h"
#include "MessageBoxFlags.h"
#include "MonitorLayoutCalls.h"
#include "QVLanguage.h"
#include "SettingsGlobals.h"
#include "StartScreen.h"
#include "TApplication.h"
#include "TColorSet.h"
#include "TElTree.h"
#include "TIniFile.h"
#include "WinGuiThread.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace settingsdialogtest {

inline TApplication& application()
{
    if (Application == nullptr) {
        if (std::getenv("QT_QPA_PLATFORM") == nullptr)
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "app_settings_tests";
        static char* argv[] = {name, nullptr};
        new TApplication(argc, argv);   // lives until the process ends, as the program's does
        AttachGuiThread();
    }
    return *Application;
}

inline std::string shippedLanguageFile()
{
    return (devodirtest::dataFolder() / "program" / "qvlanguage.dat").string();
}

struct Box
{
    std::string Text;
    std::string Caption;
};

class SettingsDialogTest : public ::testing::Test
{
protected:
    SettingsDialogTest()
        : config("devodir-settings"), temp("devodir-settings"), program("devodir-settings"),
          configEnv("KV_CFG_PATH", config.path()), tempEnv("TMPDIR", temp.path())
    {
        application();
        Application->MessageBoxHook = [this](const TQVString& text, const TQVString& caption, uint32_t) {
            boxes.push_back({text, caption});
            return IDOK;
        };
        DirListChanged = false;
        SettingsFilling = false;
        savedMonitorCount = MonitorCount;
        MonitorCount = 0;
    }
    ~SettingsDialogTest() override
    {
        dialog.reset();
        TextTable.reset();
        Application->MessageBoxHook = nullptr;
        MonitorCount = savedMonitorCount;
        DirListChanged = false;
    }

    std::string iniPath() const { return config.file("zuvor.ini"); }
    TIniFile ini() const { return TIniFile(iniPath()); }
    TQVString stored(const char* section, const char* key) const { return ini().ReadString(section, key, "<none>"); }

    // zuvor.ini with the text, read into the in-memory settings.
    void loadSettings(const std::string& zuvor)
    {
        // No text: no file, the defaults (an empty file is a damaged one,
        // which the start names in a box).
        if (zuvor.empty())
            std::filesystem::remove(iniPath());
        else
            devodirtest::writeFile(iniPath(), zuvor);
        TStartScreen screen;
        screen.ProgramFolder = TQVString(program.path() + "/");
        screen.ReadSettings();
        // The text table the dialog reads its captions from (none without a file).
        if (languageFile.empty())
            TextTable.reset();
        else
            TextTable = std::make_unique<QVLanguage>("Deutsch", languageFile);
    }

    // The dialog made and shown (its first show fills it).
    TColorSet& showDialog()
    {
        if (!dialog) {
            dialog = std::make_unique<TColorSet>(nullptr, viewers);
            dialog->SetMonitorLayoutCall = [this](int32_t monitor, int32_t layout) {
                layoutCalls.push_back({monitor, layout, ForceLayout, ScrollBarOnVP});
            };
        }
        dialog->Show();
        QCoreApplication::processEvents();
        return *dialog;
    }

    struct LayoutCall
    {
        int32_t Monitor;
        int32_t Layout;
        bool Forced;
        bool ScrollBar;
    };

    std::string languageFile = shippedLanguageFile();
    devodirtest::TempFolder config;
    devodirtest::TempFolder temp;
    devodirtest::TempFolder program;
    devodirtest::ScopedEnv configEnv;
    devodirtest::ScopedEnv tempEnv;
    std::vector<Box> boxes;
    std::vector<LayoutCall> layoutCalls;
    // The viewer windows the dialog repaints: the test's own, none at first.
    ViewerTable viewers{};
    std::unique_ptr<TColorSet> dialog;
    int32_t savedMonitorCount = 0;
};

} // namespace settingsdialogtest
