#pragma once
// The magnifier settings form. The start-up sequence makes the one instance, hidden;
// until its subsystem is built it is an empty form.

#include "TForm.h"

class TChangeMagGlasForm : public TForm
{
public:
    explicit TChangeMagGlasForm(QWidget* owner);
};

// The instance; null until the start-up sequence makes it.
extern TChangeMagGlasForm* ChangeMagGlasForm;
