#pragma once
// The palette form. The start-up sequence makes the one instance, hidden;
// until its subsystem is built it is an empty form.

#include "TForm.h"

class TCustomPal : public TForm
{
public:
    explicit TCustomPal(QWidget* owner);
};

// The instance; null until the start-up sequence makes it.
extern TCustomPal* CustomPal;
