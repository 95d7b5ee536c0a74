#pragma once
// The vocabulary of the keyboard and mouse assignments: the 113 shortcut
// functions in their ten categories (the keyboard panels CFG_1 to CFG_10),
// each with its line, label, default key text and action, and the 48 mouse
// assignments in their six modifier groups (the mouse panels CFG_M_1 to
// CFG_M_6) with their default tools. One table drives the form's rows, the
// defaults, the dispatch and the tests.

#include "MouseToolState.h"
#include "TQVString.h"

#include <array>
#include <cstdint>

// What a matching key press runs.
enum class ShortcutAction
{
    None,               // consumed, nothing runs
    Command,            // the command id through the navigator's tool dispatcher
    MonitorLayout,      // layout code of the active viewport's monitor
    TileLayout,         // tile layout code of the active viewport
    StandardPreset,     // entry of the window presets' standard list
    OriginalWindow,     // entry of the window presets' original list
    DeleteActiveImage,
    UnLoadSeries,
    ClearAllViewports,
    NextSeriesPage,
    PreviousSeriesPage,
    NextPatient,
    PreviousPatient,
    MarkStudyReported,
};

struct ShortcutFunction
{
    const char* Name;
    // The keyboard panel, 1 to 10 (CFG_1 .. CFG_10).
    int32_t Panel;
    // The line on the panel, from 1 at the top; 0: a hidden row.
    int32_t Line;
    // The label as the form holds it, and the numbered text that replaces it
    // (0: kept).
    const char* Label;
    int32_t TextNumber;
    const char* DefaultKey;
    ShortcutAction Action;
    // Command id, layout code or list entry.
    int32_t Argument;
};

constexpr size_t ShortcutFunctionCount = 113;
constexpr size_t KeyboardPanelCount = 10;
constexpr size_t MousePanelCount = 6;
constexpr size_t MouseSlotCount = 8;

// Every function, panel by panel, in the order the panel's rows are made.
extern const std::array<ShortcutFunction, ShortcutFunctionCount> ShortcutFunctions;

// A keyboard panel: its category text and the letter(s) of its buttons'
// names (btnDefaultH ...).
struct KeyboardPanelInfo
{
    int32_t CategoryText;
    const char* ButtonLetters;
};
extern const std::array<KeyboardPanelInfo, KeyboardPanelCount> KeyboardPanels;

// A mouse panel: its group in the viewer's binding table, the group word of
// its names, the category text and the prefix of its row captions.
struct MousePanelInfo
{
    BindingGroup Group;
    const char* GroupWord;
    int32_t CategoryText;
    const char* CaptionPrefix;
    // The names of its boxes without the number (CB_, CB_St ...).
    const char* BoxPrefix;
};
extern const std::array<MousePanelInfo, MousePanelCount> MousePanels;
// The slots in box order.
extern const std::array<BindingSlot, MouseSlotCount> MouseSlots;

// "M_MOUSE_" + group word + "_" + slot word.
TQVString MouseAssignmentName(size_t panel, size_t slot);
// The default tool of a slot.
MouseTool DefaultMouseTool(BindingGroup group, BindingSlot slot);

// The default of a name: the value of a keyboard function's default key
// text, the tool of a mouse assignment, 0 for any other name (names are
// compared exactly).
int32_t DefaultShortcutOf(const TQVString& name);
