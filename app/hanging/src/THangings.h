#pragma once
// The hanging protocols form. The start-up sequence makes the one instance, hidden;
// until its subsystem is built it is an empty form.

#include "TForm.h"

class THangings : public TForm
{
public:
    explicit THangings(QWidget* owner);
};

// The instance; null until the start-up sequence makes it.
extern THangings* Hangings;
