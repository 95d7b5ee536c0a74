#pragma once
// The cine tool form. The start-up sequence makes the one instance, hidden;
// until its subsystem is built it is an empty form.

#include "TForm.h"

#include <cstdint>

class TCineForm : public TForm
{
public:
    TCineForm(QWidget* owner, int32_t mode);
};

// The instance; null until the start-up sequence makes it.
extern TCineForm* CineForm;
