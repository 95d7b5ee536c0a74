#pragma once
// The settings dialog. The start-up sequence makes the one instance, hidden;
// until its subsystem is built it is an empty form.

#include "TForm.h"

class TColorSet : public TForm
{
public:
    explicit TColorSet(QWidget* owner);
};

// The instance; null until the start-up sequence makes it.
extern TColorSet* frmColorSet;
