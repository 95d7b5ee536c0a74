#pragma once
// The reconstruction form. The process entry makes one at start-up into
// mprf; until its subsystem is built it is a hidden, empty form.

#include "TForm.h"

class Tmprf : public TForm
{
public:
    explicit Tmprf(QWidget* parent = nullptr);
};

extern Tmprf* mprf;
