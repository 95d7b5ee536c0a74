// The assignments without the server: every one written to vwShortcut.ini
// and read back by the start timer or the user switch's reload, a full disc
// during a save, a removed function's entry, and the hot keys' typing-key
// rule.

#include "PresetsTestSupport.h"

#include "ShortCuts.h"
#include "TTimer.h"
#include "TzComboBox.h"

#include <csignal>
#include <sys/resource.h>

namespace {

class ShortcutStorage : public presetstest::PresetsStage
{
protected:
    ShortcutStorage() { NoDatabase = true; }

    // Some keys and boxes away from their defaults.
    void editSome()
    {
        hotKey("SYNC")->SetText("Strg+J");
        hotKey("CW_Default_1")->SetText("F11");
        keyboard->FindMouseBox("M_MOUSE_STRG_LEFT")
            ->SetItemIndex(TKeyboard::ToolToMouseBoxIndex(MouseTool{13}));
    }
    void expectEdited(TKeyboard& form)
    {
        EXPECT_EQ(form.FindHotKey("SYNC")->Text(), "Strg+J");
        EXPECT_EQ(form.FindHotKey("CW_Default_1")->Text(), "F11");
        EXPECT_EQ(TKeyboard::MouseBoxIndexToTool(form.FindMouseBox("M_MOUSE_STRG_LEFT")->ItemIndex()),
                  MouseTool{13});
    }
};

TEST_F(ShortcutStorage, OfflineEveryAssignmentIsWrittenAndTheStartTimerReadsThemBack)
{
    devodirtest::writeFile(shortcutFile(), "[Fremd]\r\nValue=bleibt\r\n");
    editSome();
    devodirtest::LogCapture log(QV_LOG_INFO);
    ASSERT_TRUE(keyboard->SaveAll());
    EXPECT_EQ(log.count("Key assignments saved to " + std::string(shortcutFile()) + " (161 functions)"), 1u)
        << log.text();
    const TIniFile file(shortcutFile());
    const auto sections = file.ReadSections();
    // 113 keys, 48 boxes, and nothing deleted.
    ASSERT_EQ(sections.size(), 1u + 161u);
    EXPECT_EQ(file.ReadString("Fremd", "Value", ""), "bleibt");
    // CFG_1 from its last row, the mouse groups from their last box; the
    // defaults too.
    const char* lastOfFirstPanel = "";
    for (const ShortcutFunction& function : ShortcutFunctions)
        if (function.Panel == 1)
            lastOfFirstPanel = function.Name;
    EXPECT_EQ(sections[1], lastOfFirstPanel);
    EXPECT_EQ(sections[1 + 113], "M_MOUSE_DEFAULT_TIMER_LEFT_RIGHT");
    EXPECT_EQ(sections.back(), "M_MOUSE_STRG_ALT_LEFT");
    EXPECT_EQ(file.ReadString("SYNC", "Value", ""), "Strg+J");
    EXPECT_EQ(file.ReadString("CENTER_WINDOW", "Value", "?"), ShortCutToText(TKeyboard::DefaultShortcut("CENTER_WINDOW")));
    EXPECT_EQ(file.ReadString("M_MOUSE_STRG_LEFT", "Value", ""), "13");
    EXPECT_EQ(file.ReadString("M_MOUSE_DEFAULT_LEFT", "Value", ""), "25");

    // A new form: its start timer loads the file without the database only,
    // and goes off either way.
    boxes.clear();
    for (const bool offline : {false, true}) {
        SCOPED_TRACE(offline);
        NoDatabase = offline;
        Keyboard = nullptr;
        auto fresh = std::make_unique<TKeyboard>(nullptr);
        Keyboard = fresh.get();
        EXPECT_TRUE(fresh->StartTimer->Enabled());
        fresh->StartTimerTimer();
        EXPECT_FALSE(fresh->StartTimer->Enabled());
        if (offline) {
            expectEdited(*fresh);
            EXPECT_EQ(MouseBindings.Get(BindingGroup::Strg, BindingSlot::Left), MouseTool{13});
        } else {
            EXPECT_EQ(fresh->FindHotKey("SYNC")->Text(), "Strg+S");
        }
        Keyboard = keyboard.get();
    }
    // The section of no function: the message, and it is erased.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Funktion nicht gefunden");
    EXPECT_EQ(boxes[0].text,
              "Die Funktion Fremd ist nicht mehr verf\xc3\xbcgbar. Das Tastaturk\xc3\xbcrzel bleibt wird deshalb entfernt.");
    EXPECT_FALSE(TIniFile(shortcutFile()).SectionExists("Fremd"));
    EXPECT_EQ(TIniFile(shortcutFile()).ReadSections().size(), 161u);
    keyboard->ApplyAllDefaults();
}

TEST_F(ShortcutStorage, TheUserSwitchsReloadGivesBackTheFilesAssignmentsAndPresets)
{
    editSome();
    ASSERT_TRUE(keyboard->SaveAll());
    savePopup(false, "Eigene", "400", "50");
    keyboard->ApplyAllDefaults();
    presets->FillStandardPresets();
    EXPECT_EQ(hotKey("SYNC")->Text(), "Strg+S");

    keyboard->LoadLocalShortcuts();
    presets->LoadLocalPresets();
    expectEdited(*keyboard);
    EXPECT_EQ(presetstest::rowsOf(presets->ElTree1).back(), (presetstest::PresetRow{"Eigene", "400", "50"}));
    EXPECT_TRUE(boxes.empty());
    keyboard->ApplyAllDefaults();
}

TEST_F(ShortcutStorage, AFullDiscDuringASaveKeepsWhatWasStoredAndLeavesNoTemporaryFile)
{
    ASSERT_TRUE(keyboard->SaveAll());
    const std::string before = devodirtest::readFile(shortcutFile());
    ASSERT_GT(before.size(), 1500u);
    editSome();
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    limited.rlim_cur = 1500;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool stored = keyboard->SaveAll();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedSignal);

    EXPECT_FALSE(stored);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind("Die Tastaturbelegung konnte nicht gespeichert werden: ", 0), 0u) << boxes[0].text;
    // Every section of the last save is there as it was.
    EXPECT_EQ(devodirtest::readFile(shortcutFile()), before);
    EXPECT_EQ(devodirtest::fileNamesIn(config.path()), (std::vector<std::string>{"vwShortcut.ini"}));
    // Room again: the save goes through.
    EXPECT_TRUE(keyboard->SaveAll());
    EXPECT_EQ(TIniFile(shortcutFile()).ReadString("SYNC", "Value", ""), "Strg+J");
    keyboard->ApplyAllDefaults();
}

TEST_F(ShortcutStorage, AHotKeyTakesNoTypingKey)
{
    struct Case
    {
        uint16_t pressed;
        uint16_t kept;
    };
    const Case cases[] = {
        {0x41, 0},          // A
        {0x5A, 0},          // Z
        {0x2041, 0},        // Shift+A
        {0x35, 0},          // 5
        {0x2039, 0},        // Shift+9
        {0x1B, 0},          // Esc
        {0x4041, 0x4041},   // Ctrl+A
        {0x8035, 0x8035},   // Alt+5
        {0x74, 0x74},       // F5
        {0x65, 0x65},       // 5 on the number pad
        {0x6041, 0x6041},   // Ctrl+Shift+A
    };
    TElHotKey* sync = hotKey("SYNC");
    for (const Case& c : cases) {
        sync->SetHotKey(0x4053);
        sync->SetHotKey(c.pressed);
        EXPECT_EQ(sync->HotKey(), c.kept) << std::hex << c.pressed;
    }
    // Typed by the user as well.
    sync->SetHotKey(0x4053);
    press(sync, keyboardtest::keyEvent(Qt::Key_A, Qt::NoModifier, 38, "a"));
    EXPECT_EQ(sync->HotKey(), 0);
    press(sync, keyboardtest::keyEvent(Qt::Key_A, Qt::ControlModifier, 38));
    EXPECT_EQ(sync->HotKey(), 0x4041);
    keyboard->ApplyAllDefaults();
}

} // namespace
