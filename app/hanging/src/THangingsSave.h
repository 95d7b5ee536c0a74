#pragma once
// The form that saves hanging protocols. The start-up sequence makes the one instance, hidden;
// until its subsystem is built it is an empty form.

#include "TForm.h"

class THangingsSave : public TForm
{
public:
    explicit THangingsSave(QWidget* owner);
};

// The instance; null until the start-up sequence makes it.
extern THangingsSave* HangingsSave;
