#pragma once
// The window presets form. The start-up sequence makes the one instance, hidden;
// until its subsystem is built it is an empty form.

#include "TForm.h"

#include <cstdint>

class TChangeCWForm : public TForm
{
public:
    TChangeCWForm(QWidget* owner, int32_t mode);

    // Fills the built-in window presets.
    void FillStandardPresets();

    // Reads the local window presets file.
    void LoadLocalPresets();
};

// The instance; null until the start-up sequence makes it.
extern TChangeCWForm* ChangeCWForm;
