#pragma once
// The window presets form. The start-up sequence makes the one instance, hidden;
// until its subsystem is built it is an empty form.

#include "TForm.h"

#include <cstdint>

class TElTree;

class TChangeCWForm : public TForm
{
public:
    TChangeCWForm(QWidget* owner, int32_t mode);

    // Fills the built-in window presets.
    void FillStandardPresets();

    // The compact layout of a side panel's presets page, then the built-in
    // presets (FillStandardPresets).
    void ArrangeForSidePanel();

    // Reads the local window presets file.
    void LoadLocalPresets();

    // Applies entry `index` (from 0) of the standard presets list, or of the
    // list of the selected image's own windows, to the active viewport.
    void ApplyStandardPreset(int32_t index);
    void ApplyOriginalWindow(int32_t index);

    // The list under "Original Fensterungen:": the windows the selected
    // image carries, columns "Typ", "WW" and "WL"; each row's Data is its
    // window entry (owned by the image). The form owns the list.
    TElTree* ElTree2 = nullptr;
};

// The instance; null until the start-up sequence makes it.
extern TChangeCWForm* ChangeCWForm;
