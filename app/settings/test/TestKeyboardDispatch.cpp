// Key presses of real Qt key events through the application's shortcut hook
// to the assignment form, and the actions they run.

#include "KeyboardTestSupport.h"

#include "ShortCuts.h"
#include "TFORM_MAIN.h"

#include <gmock/gmock.h>

#include <stdexcept>
#include <utility>
#include <vector>

namespace {

using keyboardtest::keyEvent;
using testing::ElementsAre;
using testing::IsEmpty;

class KeyDispatch : public keyboardtest::KeyboardStage
{
};

TEST_F(KeyDispatch, ActionsOfTheFunctionsThroughTheirDefaultKeys)
{
    struct Case
    {
        const char* key;
        const char* call;
    };
    const Case cases[] = {
        {"F7", "SetMonitorLayout(-1, 8)"},
        {"F1", "SetMonitorLayout(-1, 0)"},
        {"Strg+8", "SetActiveViewportTileLayout(9)"},
        {"Strg+4", "SetActiveViewportTileLayout(5)"},
        {"ALT+9", "ApplyStandardPreset(8)"},
        {"ALT+0", "ApplyOriginalWindow(0)"},
        {"Strg+U", "DeleteActiveImage"},
        {"Strg+Entf", "UnLoadSeries"},
        {"Strg+D", "ClearAllViewports"},
        {"BildAuf", "ShowPreviousSeriesPage"},
        {"+ (ZEHNERTASTATUR)", "btnNextPatientClick"},
        {"- (ZEHNERTASTATUR)", "btnPreviousPatientClick"},
        {"F10", "MarkStudyReported"},
        {"Strg+Alt+Umsch+M", "ExecuteTool(1540)"},
        {"Strg+Q", "ExecuteTool(250)"},
        {"F12", "ExecuteTool(1020)"},
        {"Strg++ (ZEHNERTASTATUR)", "ExecuteTool(430)"},
    };
    for (const Case& c : cases) {
        calls.clear();
        EXPECT_TRUE(keyboard->HandleShortCut(TextToShortCut(c.key))) << c.key;
        EXPECT_THAT(calls, ElementsAre(c.call)) << c.key;
    }
    // A key on EDGE is consumed and runs nothing; one on 2D_MIP goes to the
    // dispatcher's command 750, which it does not know.
    calls.clear();
    hotKey("EDGE")->SetText("Strg+K");
    EXPECT_TRUE(keyboard->HandleShortCut(0x404B));
    EXPECT_THAT(calls, IsEmpty());
    hotKey("2D_MIP")->SetText("Strg+J");
    EXPECT_TRUE(keyboard->HandleShortCut(0x404A));
    EXPECT_THAT(calls, ElementsAre("ExecuteTool(750)"));
    // A free key is not handled.
    EXPECT_FALSE(keyboard->HandleShortCut(0x4058));
}

TEST_F(KeyDispatch, RealKeyPressesRunTheirActionAndNeverReachTheFocusedControl)
{
    press(edit, keyEvent(Qt::Key_F7, Qt::NoModifier, 73));
    press(edit, keyEvent(Qt::Key_8, Qt::ControlModifier, 17, "8"));
    press(edit, keyEvent(Qt::Key_9, Qt::AltModifier, 18, "9"));
    press(edit, keyEvent(Qt::Key_F10, Qt::NoModifier, 76));
    press(edit, keyEvent(Qt::Key_M, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, 58, "M"));
    // The keypad "+" never types into a line edit of another form.
    press(edit, keyEvent(Qt::Key_Plus, Qt::KeypadModifier, 86, "+"));
    press(edit, keyEvent(Qt::Key_Minus, Qt::KeypadModifier, 82, "-"));
    EXPECT_THAT(calls, ElementsAre("SetMonitorLayout(-1, 8)", "SetActiveViewportTileLayout(9)", "ApplyStandardPreset(8)",
                                   "MarkStudyReported", "ExecuteTool(1540)", "btnNextPatientClick",
                                   "btnPreviousPatientClick"));
    EXPECT_EQ(edit->text(), "");
    // Ctrl with the keypad 1 is not the default "Strg+1" of the main row.
    calls.clear();
    press(recorder, keyEvent(Qt::Key_1, Qt::ControlModifier | Qt::KeypadModifier, 87, "1"));
    EXPECT_THAT(calls, IsEmpty());
    EXPECT_THAT(recorder->keys, ElementsAre(Qt::Key_1));
    press(recorder, keyEvent(Qt::Key_1, Qt::ControlModifier, 10, "1"));
    EXPECT_THAT(calls, ElementsAre("SetActiveViewportTileLayout(1)"));
}

TEST_F(KeyDispatch, ArrowsModifiersAloneTheLeftWindowsKeyAndKeysWithoutCodeAreNeverHandled)
{
    // Functions that hold the very keys.
    hotKey("SLIDE_SHOW")->SetHotKey(0x0025);
    hotKey("SCREEN_SETTINGS")->SetHotKey(0x4028);
    hotKey("MAIN_SETTINGS")->SetHotKey(0x005B);
    hotKey("PRINT_EDITOR")->SetHotKey(0x2010);
    struct Press
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        uint32_t scanCode;
    };
    const Press presses[] = {
        {Qt::Key_Left, Qt::NoModifier, 113},
        {Qt::Key_Down, Qt::ControlModifier, 116},
        {Qt::Key_Up, Qt::AltModifier | Qt::ShiftModifier, 111},
        {Qt::Key_Right, Qt::ControlModifier | Qt::AltModifier, 114},
        {Qt::Key_Shift, Qt::ShiftModifier, 50},
        {Qt::Key_Control, Qt::ControlModifier, 37},
        {Qt::Key_Alt, Qt::AltModifier, 64},
        {Qt::Key_Super_L, Qt::NoModifier, 133},
        // "@" (AltGr+Q) has no code: it must not match the functions without a key.
        {Qt::Key_At, Qt::GroupSwitchModifier, 24},
    };
    for (const Press& p : presses)
        press(recorder, keyEvent(p.key, p.modifiers, p.scanCode));
    EXPECT_THAT(calls, IsEmpty());
    EXPECT_EQ(recorder->keys.size(), std::size(presses));
    // The right Windows key is a key like any other.
    hotKey("KEYWORDS")->SetHotKey(0x005C);
    press(recorder, keyEvent(Qt::Key_Super_R, Qt::NoModifier, 134));
    EXPECT_THAT(calls, ElementsAre("ExecuteTool(720)"));
    EXPECT_EQ(recorder->keys.size(), std::size(presses));
}

TEST_F(KeyDispatch, TheFirstHolderWinsEarlierPanelFirstLaterRowFirst)
{
    hotKey("SYNC")->SetText("Strg+Q");
    press(recorder, keyEvent(Qt::Key_Q, Qt::ControlModifier, 24));
    EXPECT_THAT(calls, ElementsAre("ExecuteTool(250)"));
    // Within a panel the row made later is examined first.
    calls.clear();
    hotKey("SLIDE_SHOW")->SetText("Strg+J");
    hotKey("MAIN_SETTINGS")->SetText("Strg+J");
    press(recorder, keyEvent(Qt::Key_J, Qt::ControlModifier, 44));
    EXPECT_THAT(calls, ElementsAre("ExecuteTool(480)"));
    // Every hot key examined on the way shows its function's name as hint.
    EXPECT_TRUE(hotKey("SHORTCUTS")->ShowHint());
    EXPECT_EQ(hotKey("SHORTCUTS")->toolTip(), "SHORTCUTS");
    EXPECT_FALSE(hotKey("MAMMO_NEXT")->ShowHint());
}

TEST_F(KeyDispatch, WhileTheFormIsActiveAHeldKeyIsConsumedAndAFreeKeyTypesIntoTheHotKey)
{
    Screen->SetActiveForm(keyboard.get());
    TElHotKey* target = hotKey("SLIDE_SHOW");
    press(target, keyEvent(Qt::Key_Q, Qt::ControlModifier, 24));
    EXPECT_THAT(calls, IsEmpty());
    EXPECT_EQ(target->HotKey(), 0);
    press(target, keyEvent(Qt::Key_J, Qt::ControlModifier, 44));
    EXPECT_EQ(target->Text(), "Strg+J");
    // The new key is now held and consumed like the others.
    TElHotKey* next = hotKey("SCREEN_SETTINGS");
    press(next, keyEvent(Qt::Key_J, Qt::ControlModifier, 44));
    EXPECT_EQ(next->HotKey(), 0);
    Screen->SetActiveForm(nullptr);
    press(recorder, keyEvent(Qt::Key_J, Qt::ControlModifier, 44));
    EXPECT_THAT(calls, ElementsAre("ExecuteTool(490)"));
}

// A key another function holds, typed into a hot key, stays with its
// holder; the form says which function that is, as the user would
// otherwise look for it through ten panels.
TEST_F(KeyDispatch, AHeldKeyTypedIntoAnotherHotKeyNamesTheFunctionThatHoldsIt)
{
    std::vector<std::pair<TQVString, TQVString>> boxes;
    Application->MessageBoxHook = [&boxes](const TQVString& text, const TQVString& caption, uint32_t) {
        boxes.emplace_back(text, caption);
        return IDOK;
    };
    Screen->SetActiveForm(keyboard.get());
    struct Case
    {
        const char* typedInto;
        Qt::Key key;
        quint32 scanCode;
        const char* box;
        // The log names both functions as the form shows them.
        const char* line;
    };
    const Case cases[] = {
        {"SLIDE_SHOW", Qt::Key_Q, 24, "Die Taste Strg+Q ist bereits der Funktion \"Fensterung\" zugewiesen.",
         "Key Strg+Q not given to \"Slide Show\": \"Fensterung\" holds it"},
        {"SCREEN_SETTINGS", Qt::Key_P, 33,
         "Die Taste Strg+P ist bereits der Funktion \"Bilder Drucken\" zugewiesen.",
         "Key Strg+P not given to \"Monitor Einstellungen\": \"Bilder Drucken\" holds it"},
        // The holder's own key typed again, and a key no one holds: no box.
        {"CENTER_WINDOW", Qt::Key_Q, 24, nullptr, nullptr},
        {"MAIN_SETTINGS", Qt::Key_J, 44, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typedInto);
        boxes.clear();
        devodirtest::LogCapture log(QV_LOG_INFO);
        TElHotKey* target = hotKey(c.typedInto);
        const uint16_t before = target->HotKey();
        target->setFocus();
        press(target, keyEvent(c.key, Qt::ControlModifier, c.scanCode));
        if (c.box == nullptr) {
            EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].first);
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].first, c.box);
        EXPECT_EQ(log.count(c.line), 1u) << log.text();
        EXPECT_EQ(boxes[0].second, keyboard->Caption());
        EXPECT_EQ(target->HotKey(), before);
    }
    EXPECT_EQ(hotKey("MAIN_SETTINGS")->Text(), "Strg+J");
    EXPECT_THAT(calls, IsEmpty());
    Application->MessageBoxHook = nullptr;
}

TEST_F(KeyDispatch, AKeyWhileAnActionRunsIsConsumedAndEachAutoRepeatPagesAgain)
{
    keyboard->Calls.ShowNextSeriesPage = [this] {
        calls.push_back("ShowNextSeriesPage");
        EXPECT_TRUE(TKeyboard::ActionRunning());
        // The action waits and a key arrives meanwhile.
        if (calls.size() == 1)
            press(recorder, keyEvent(Qt::Key_Q, Qt::ControlModifier, 24));
    };
    devodirtest::LogCapture log(QV_LOG_DEBUG);
    for (const bool repeat : {false, true, true})
        press(edit, keyEvent(Qt::Key_PageDown, Qt::NoModifier, 117, {}, repeat));
    EXPECT_THAT(calls, ElementsAre("ShowNextSeriesPage", "ShowNextSeriesPage", "ShowNextSeriesPage"));
    EXPECT_THAT(recorder->keys, IsEmpty());
    EXPECT_FALSE(TKeyboard::ActionRunning());
    // The log tells the consumed key from a lost one, and when each action
    // ended (what a person waits for before the next key).
    EXPECT_EQ(log.count("consumed: another shortcut's action still runs"), 1u) << log.text();
    EXPECT_EQ(log.count(" done"), 3u) << log.text();
}

TEST_F(KeyDispatch, ALayoutKeyTellsTheLogWhichLayoutItSet)
{
    devodirtest::LogCapture log(QV_LOG_INFO);
    EXPECT_TRUE(keyboard->HandleShortCut(TextToShortCut("F4")));
    EXPECT_EQ(log.count("Layout 3 set on the selected viewport's monitor by \"Monitoraufteilung 2X2\""), 1u)
        << log.text();
}

TEST_F(KeyDispatch, AnActionThatThrowsIsLoggedTheKeyStillCountsAndTheFlagIsCleared)
{
    devodirtest::LogCapture log;
    keyboard->Calls.DeleteActiveImage = [] { throw std::runtime_error("kein Bild im Viewport"); };
    keyboard->Calls.UnLoadSeries = [] { throw 42; };
    press(recorder, keyEvent(Qt::Key_U, Qt::ControlModifier, 30));
    EXPECT_FALSE(TKeyboard::ActionRunning());
    press(recorder, keyEvent(Qt::Key_Delete, Qt::ControlModifier, 119));
    EXPECT_FALSE(TKeyboard::ActionRunning());
    EXPECT_THAT(recorder->keys, IsEmpty());
    EXPECT_EQ(log.count("ERROR"), 2u) << log.text();
    EXPECT_EQ(log.count("DEL_IMG: kein Bild im Viewport"), 1u) << log.text();
    EXPECT_EQ(log.count("DEL_VP: unknown exception"), 1u) << log.text();
    // The next key runs.
    press(recorder, keyEvent(Qt::Key_D, Qt::ControlModifier, 40));
    EXPECT_THAT(calls, ElementsAre("ClearAllViewports"));
}

TEST_F(KeyDispatch, WithoutTheFormKeysAreLeftToTheRestOfTheProgram)
{
    Keyboard = nullptr;
    press(edit, keyEvent(Qt::Key_Plus, Qt::KeypadModifier, 86, "+"));
    EXPECT_THAT(calls, IsEmpty());
    EXPECT_EQ(edit->text(), "+");
}

} // namespace
