#pragma once
// The keyboard assignment form. The start-up sequence makes the one instance, hidden;
// until its subsystem is built it is an empty form.

#include "TForm.h"

class TKeyboard : public TForm
{
public:
    explicit TKeyboard(QWidget* owner);
};

// The instance; null until the start-up sequence makes it.
extern TKeyboard* Keyboard;
