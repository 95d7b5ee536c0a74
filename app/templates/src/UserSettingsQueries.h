#pragma once
// The settings the "DEFAULT" server keeps per RIS user: shortcuts and mouse
// assignments, window presets and the favourite tools of the side bar. The
// presets and tools are also kept as one dataset file per row in a cache
// folder, read when the user works offline. GUI thread only.

#include "IODQueryFrame.h"

#include <cstdint>
#include <functional>

class IQVDataset;

// What the rows reach in the windows above: the shortcut form, the window
// presets and the menu bands. The program sets the calls at its start;
// unset, the rows go nowhere.
struct UserSettingsProgramCalls
{
    // One shortcut or mouse assignment row; the caller keeps it.
    std::function<void(IQVDataset* row)> AddShortcutRow;
    // One window preset row; the caller keeps it.
    std::function<void(IQVDataset* row)> AddCWPresetRow;
    // TKeyboard::ApplyMouseBoxValues when the shortcut form exists.
    std::function<void()> ApplyMouseBoxValues;
    // Every menu band opens its favourites section where the settings say so.
    std::function<void()> OpenFavouritesSections;
};
// GUI thread only.
extern UserSettingsProgramCalls UserSettingsCalls;

// Where the rows go (by default through UserSettingsCalls); tests put their
// own in.
struct UserSettingsHandlers
{
    std::function<void(IQVDataset* row)> shortcutRow;
    std::function<void(IQVDataset* row)> presetRow;
    std::function<void(IQVDataset* row)> toolRow;
    // After a complete shortcut answer (TKeyboard::ApplyMouseBoxValues when
    // the shortcut form exists).
    std::function<void()> applyMouseBoxes;
};
UserSettingsHandlers& UserSettingsRowHandlers();

// The cache folders below $TMPDIR/Devodir/Cache.
TQVString CWPresetCacheFolder();
TQVString ToolCacheFolder();

IODQueryEnd queryIODShortcuts(int32_t risUserId);
// Each row cached, then applied; a complete answer (an empty one too)
// replaces the cache and sets CWPresetsAsked.
IODQueryEnd queryIODCWPresets(int32_t risUserId);
// The favourites tree is emptied when the answer starts and refilled in one
// update; a complete answer replaces the cache, sets FavouriteToolsAsked and
// opens the favourites section of the menu bands where the settings say so.
IODQueryEnd queryIODTools(int32_t risUserId);
