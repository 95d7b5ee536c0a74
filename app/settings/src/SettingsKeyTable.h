#pragma once
// The keys of the main settings file that the settings dialog edits, one
// table that drives the dialog's filling and saving: for each key its page,
// section, control, conversion, built-in value and when a change acts, in
// the order the save writes them (save step by save step).

#include "TQVString.h"

#include <cstdint>
#include <variant>
#include <vector>

// When a change of the control reaches the program.
enum class SettingActs
{
    AtOnce,     // the page's action copies it into memory while the user edits; saved from memory
    OnSave,     // "Speichern" copies the control into memory and writes it
    NextStart   // "Speichern" writes the control; memory keeps its value until the next start
};

// How the control shows the value and gives it back.
enum class SettingConversion
{
    Text,             // edit field (or memo): the text
    Number,           // edit field: decimal, read by the number rule
    NumberBlankZero,  // as Number, but 0 shows an empty field
    Ticked,           // check box: ticked = 1
    TickedInverse,    // check box: ticked = 0
    RadioPair,        // two radio buttons: 1 = the first, 0 = the second
    SyncRadio,        // two radio buttons: 1 selects the first, any other value the second
    Colour,           // colour list
    LayoutRow,        // a row of start-layout buttons with their markers
    SmoothingList,    // list of filter names; the value is the filter code
    MagnifierSize,    // the size panels
    FontSizeSlider,   // track bar: size = 10 + 2 x position
    MouseList,        // list: entries 0..3 = codes 6, 5, 7, 8
    MessageList,      // list: entries 0..2 = 1, 2, 3
    ListIndex,        // list: the entry position
    ExportSheet,      // page control: 1 = the first sheet, 2 = the second
    ExportSubdir,     // the check boxes of both sheets
    ScanFolder        // the scan folder list (rows 1 to 5)
};

// The in-memory setting a key feeds.
using SettingTarget = std::variant<bool*, int32_t*, uint32_t*, TQVString*>;

struct SettingsKey
{
    int32_t Step;            // save step 1 .. 8
    const char* Page;        // the page panel, "CFG_6"
    const char* Section;
    const char* Key;
    // The control's name; two names "first|second" for pairs, a name prefix
    // for the layout rows ("PS_BUTTON_") and the magnifier panels ("PAN_").
    const char* Control;
    SettingConversion Conversion;
    const char* Default;     // the loader's value for an absent key, as the file holds it
    SettingActs Acts;
    SettingTarget Target;
    // Written from the control although it acts at once.
    bool WrittenFromControl = false;
};

// All 111 keys in writing order.
const std::vector<SettingsKey>& SettingsKeys();

// The keys of a page in writing order.
std::vector<const SettingsKey*> SettingsKeysOfPage(const char* page);

// The order in which the first show fills the pages.
const std::vector<const char*>& SettingsFillOrder();
