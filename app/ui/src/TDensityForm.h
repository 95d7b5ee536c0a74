#pragma once
// The density measurement window. The start-up sequence makes the one instance, hidden;
// until its subsystem is built it is an empty form.

#include "TForm.h"

class TDensityForm : public TForm
{
public:
    explicit TDensityForm(QWidget* owner);
};

// The instance; null until the start-up sequence makes it.
extern TDensityForm* DensityForm;
