#pragma once
// The form that sends originals. The start-up sequence makes the one instance, hidden;
// until its subsystem is built it is an empty form.

#include "TForm.h"

class TOriginalSenden : public TForm
{
public:
    explicit TOriginalSenden(QWidget* owner);
};

// The instance; null until the start-up sequence makes it.
extern TOriginalSenden* OriginalSenden;
