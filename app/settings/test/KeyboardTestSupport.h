#pragma once
// What the assignment form's tests share: the application object of the test
// process (offscreen), the numbered texts of the program, and a stage with
// the controller form (whose shortcut hook the application asks for every
// key press), the assignment form as the process's one, its actions replaced
// by recorders, and another form with a line edit and a key recorder.

#include "DevodirTestSupport.h"
#include "QVLanguage.h"
#include "TApplication.h"
#include "TElHotKey.h"
#include "TKeyboard.h"
#include "TNEWDATAFORM.h"
#include "TScreen.h"
#include "WinGuiThread.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace keyboardtest {

inline TApplication& application()
{
    if (Application == nullptr) {
        if (std::getenv("QT_QPA_PLATFORM") == nullptr)
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "app_settings_tests";
        static char* argv[] = {name, nullptr};
        new TApplication(argc, argv);
        AttachGuiThread();
    }
    return *Application;
}

// A widget that records the keys that reach it.
class KeyRecorder : public QWidget
{
public:
    using QWidget::QWidget;
    std::vector<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
};

// Key events as an X server gives them (key, modifiers, native scan code).
inline QKeyEvent keyEvent(int key, Qt::KeyboardModifiers modifiers, uint32_t scanCode, const QString& text = {},
                          bool autoRepeat = false)
{
    return QKeyEvent(QEvent::KeyPress, key, modifiers, scanCode, 0, 0, text, autoRepeat);
}

class KeyboardStage : public ::testing::Test
{
protected:
    KeyboardStage()
        : config("devodir-keyboard"), temp("devodir-keyboard"), runtime("devodir-keyboard"),
          configEnv("KV_CFG_PATH", config.path()), tempEnv("TMPDIR", temp.path()),
          runtimeEnv("XDG_RUNTIME_DIR", runtime.path())
    {
        application();
        savedTexts = std::move(TextTable);
        TextTable = std::make_unique<QVLanguage>(
            "Deutsch", (devodirtest::dataFolder() / "program" / "qvlanguage.dat").string());
        controller = std::make_unique<TNEWDATAFORM>();
        keyboard = std::make_unique<TKeyboard>(nullptr);
        savedKeyboard = Keyboard;
        Keyboard = keyboard.get();
        recordActions();
        other = std::make_unique<TForm>();
        edit = new QLineEdit(other.get());
        recorder = new KeyRecorder(other.get());
    }
    ~KeyboardStage() override
    {
        Screen->SetActiveForm(nullptr);
        other.reset();
        Keyboard = savedKeyboard;
        keyboard.reset();
        controller.reset();
        TextTable = std::move(savedTexts);
    }

    // Every action records what it calls.
    void recordActions()
    {
        TKeyboard::ActionCalls& c = keyboard->Calls;
        c.ExecuteTool = [this](int32_t command) { calls.push_back("ExecuteTool(" + std::to_string(command) + ")"); };
        c.SetMonitorLayout = [this](int32_t monitor, int32_t code) {
            calls.push_back("SetMonitorLayout(" + std::to_string(monitor) + ", " + std::to_string(code) + ")");
        };
        c.SetActiveViewportTileLayout = [this](int32_t code) {
            calls.push_back("SetActiveViewportTileLayout(" + std::to_string(code) + ")");
        };
        c.ApplyStandardPreset = [this](int32_t i) { calls.push_back("ApplyStandardPreset(" + std::to_string(i) + ")"); };
        c.ApplyOriginalWindow = [this](int32_t i) { calls.push_back("ApplyOriginalWindow(" + std::to_string(i) + ")"); };
        const auto named = [this](const char* name) { return [this, name] { calls.push_back(name); }; };
        c.DeleteActiveImage = named("DeleteActiveImage");
        c.UnLoadSeries = named("UnLoadSeries");
        c.ClearAllViewports = named("ClearAllViewports");
        c.ShowNextSeriesPage = named("ShowNextSeriesPage");
        c.ShowPreviousSeriesPage = named("ShowPreviousSeriesPage");
        c.NextPatient = named("btnNextPatientClick");
        c.PreviousPatient = named("btnPreviousPatientClick");
        c.MarkStudyReported = named("MarkStudyReported");
    }

    TElHotKey* hotKey(const char* name) const
    {
        TElHotKey* found = keyboard->FindHotKey(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Sends the press to the widget; whether it reached the widget's own
    // handler is the recorder's or the edit's business.
    static void press(QWidget* target, QKeyEvent event) { QApplication::sendEvent(target, &event); }

    devodirtest::TempFolder config;
    devodirtest::TempFolder temp;
    devodirtest::TempFolder runtime;
    devodirtest::ScopedEnv configEnv;
    devodirtest::ScopedEnv tempEnv;
    devodirtest::ScopedEnv runtimeEnv;
    std::unique_ptr<QVLanguage> savedTexts;
    std::unique_ptr<TNEWDATAFORM> controller;
    std::unique_ptr<TKeyboard> keyboard;
    TKeyboard* savedKeyboard = nullptr;
    std::unique_ptr<TForm> other;
    QLineEdit* edit = nullptr;
    KeyRecorder* recorder = nullptr;
    std::vector<std::string> calls;
};

} // namespace keyboardtest
