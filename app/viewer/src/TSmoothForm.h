#pragma once
// The smoothing tool form. The start-up sequence makes the one instance, hidden;
// until its subsystem is built it is an empty form.

#include "TForm.h"

class TSmoothForm : public TForm
{
public:
    explicit TSmoothForm(QWidget* owner);
};

// The instance; null until the start-up sequence makes it.
extern TSmoothForm* SmoothForm;
