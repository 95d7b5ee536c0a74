#pragma once
// The viewport selection popup. The start-up sequence makes the one instance, hidden;
// until its subsystem is built it is an empty form.

#include "TForm.h"

class TVPSelFrm : public TForm
{
public:
    explicit TVPSelFrm(QWidget* owner);
};

// The instance; null until the start-up sequence makes it.
extern TVPSelFrm* VPSelFrm;
