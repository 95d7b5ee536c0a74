#pragma once
// The study status information form. The start-up sequence makes the one instance, hidden;
// until its subsystem is built it is an empty form.

#include "TForm.h"

class TStatusInfoFrm : public TForm
{
public:
    explicit TStatusInfoFrm(QWidget* owner);
};

// The instance; null until the start-up sequence makes it.
extern TStatusInfoFrm* StatusInfoFrm;
