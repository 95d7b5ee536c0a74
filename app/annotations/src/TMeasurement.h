#pragma once
// The measurement form. The start-up sequence makes the one instance, hidden;
// until its subsystem is built it is an empty form.

#include "TForm.h"

class TMeasurement : public TForm
{
public:
    explicit TMeasurement(QWidget* owner);
};

// The instance; null until the start-up sequence makes it.
extern TMeasurement* Measurement;
