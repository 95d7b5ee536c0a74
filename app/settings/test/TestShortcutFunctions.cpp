// The vocabulary of the assignments: the defaults of the 161 names.

#include "MouseToolTable.h"
#include "ShortCuts.h"
#include "ShortcutFunctions.h"
#include "TKeyboard.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>

namespace {

// Holds the table of shortcut functions, the names of the mouse assignments and the lookup of
// their defaults to one another. The first test walks the key functions and then the grid of mouse
// panels and slots, collecting both kinds of name in one set, so a name used twice fails even when
// one use is a key and the other a mouse box. The second test compares the functions that run a
// tool's band command with the tool table's texts.
TEST(ShortcutDefaults, FiftySixDistinctKeysFiftySevenWithoutAndTheMouseTable)
{
    std::set<TQVString> names;
    std::set<int32_t> keys;
    size_t withKey = 0;
    size_t withoutKey = 0;
    std::map<int32_t, size_t> perPanel;
    for (const ShortcutFunction& function : ShortcutFunctions) {
        SCOPED_TRACE(function.Name);
        EXPECT_TRUE(names.insert(function.Name).second);
        ++perPanel[function.Panel];
        const int32_t value = TKeyboard::DefaultShortcut(function.Name);
        if (TQVString(function.DefaultKey) == "None") {
            EXPECT_EQ(value, 0);
            ++withoutKey;
        } else {
            // Every default text is understood, and no two share a key.
            EXPECT_NE(value, 0) << function.DefaultKey;
            // The set's insert reports false for a value it already holds, so two functions with
            // the same default key fail here. Functions without a key are left out, since they
            // share the value 0.
            EXPECT_TRUE(keys.insert(value).second) << function.DefaultKey;
            ++withKey;
        }
    }
    EXPECT_EQ(withKey, 56u);
    EXPECT_EQ(withoutKey, 57u);
    // The ten panels add up to 113, the same as 56 with a key and 57 without.
    EXPECT_EQ(perPanel, (std::map<int32_t, size_t>{
                            {1, 14}, {2, 9}, {3, 11}, {4, 9}, {5, 7}, {6, 8}, {7, 14}, {8, 15}, {9, 12}, {10, 14}}));
    EXPECT_EQ(TKeyboard::DefaultShortcut("EDGE"), 0x404B);
    EXPECT_EQ(TKeyboard::DefaultShortcut("ROTATE_+90"), 0x406B);
    EXPECT_EQ(TKeyboard::DefaultShortcut("PAT_PREV"), 0x006D);
    // The high bits are the modifiers and the low byte the key: 0xE041 is Alt (0x8000), Ctrl
    // (0x4000) and Shift (0x2000) with A (0x41).
    EXPECT_EQ(TKeyboard::DefaultShortcut("ANNOSIM"), 0xE041);
    EXPECT_EQ(TKeyboard::DefaultShortcut("NEWKVWINDOW"), 0x4009);
    EXPECT_EQ(TKeyboard::DefaultShortcut("DICOM_DUMP"), 0x8044);
    // No default sits on Ctrl with the keypad 1.
    EXPECT_EQ(keys.count(0x4061), 0u);

    const std::map<TQVString, int32_t> mouse = {
        {"M_MOUSE_DEFAULT_LEFT", 25},         {"M_MOUSE_DEFAULT_RIGHT", 24},
        {"M_MOUSE_DEFAULT_MIDDLE", 3},        {"M_MOUSE_DEFAULT_LEFT_RIGHT", 23},
        {"M_MOUSE_DEFAULT_TIMER_MIDDLE", 15}, {"M_MOUSE_DEFAULT_TIMER_LEFT_RIGHT", 23},
        {"M_MOUSE_STRG_LEFT", 26},            {"M_MOUSE_SHIFT_LEFT", 27},
        {"M_MOUSE_ALT_LEFT", 3},              {"M_MOUSE_STRG_SHIFT_LEFT", 27},
    };
    size_t mouseNames = 0;
    for (size_t p = 0; p < MousePanelCount; ++p) {
        for (size_t s = 0; s < MouseSlotCount; ++s) {
            const TQVString name = MouseAssignmentName(p, s);
            EXPECT_TRUE(names.insert(name).second) << name;
            const auto known = mouse.find(name);
            // A mouse name missing from the map above must give 0, so a new default has to be
            // entered there too.
            EXPECT_EQ(TKeyboard::DefaultShortcut(name), known == mouse.end() ? 0 : known->second) << name;
            ++mouseNames;
        }
    }
    EXPECT_EQ(mouseNames, 48u);
    // 113 key functions and 48 mouse boxes, 161 different names together.
    EXPECT_EQ(names.size(), 161u);
    EXPECT_EQ(MouseAssignmentName(5, 7), "M_MOUSE_STRG_ALT_TIMER_LEFT_RIGHT");
    // The lookup is case-sensitive, and an unknown name gives the same 0 as a function without a
    // default key.
    for (const char* unknown : {"center_window", "Center_Window", "", "M_MOUSE_DEFAULT_left", "NO_SUCH"})
        EXPECT_EQ(TKeyboard::DefaultShortcut(unknown), 0) << unknown;
}

// A function that runs a tool's band command names it with the tool table's
// text, as the menu band does; only the reset is named as a reset. The mouse
// boxes offer tools of the table.
TEST(ShortcutFunctions, EveryToolFunctionShowsItsToolsText)
{
    size_t toolFunctions = 0;
    for (const ShortcutFunction& function : ShortcutFunctions) {
        const std::optional<MouseTool> tool = ToolOfBandCommand(function.Argument);
        if (function.Action != ShortcutAction::Command || !tool.has_value())
            continue;
        SCOPED_TRACE(function.Name);
        if (*tool == MouseTool::Pointer)
            EXPECT_EQ(function.TextNumber, 722);   // "Maus Reset"
        else
            EXPECT_EQ(function.TextNumber, ToolHintText(*tool));
        ++toolFunctions;
    }
    // Without this the test would pass even if the filter above skipped the whole table.
    EXPECT_GT(toolFunctions, 0u);
    for (int32_t entry = 1; entry <= 10; ++entry)
        EXPECT_NE(FindMouseToolRow(TKeyboard::MouseBoxIndexToTool(entry)), nullptr) << entry;
}

} // namespace
