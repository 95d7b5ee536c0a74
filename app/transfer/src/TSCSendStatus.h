#pragma once
// The secondary capture send status form. The start-up sequence makes the one instance, hidden;
// until its subsystem is built it is an empty form.

#include "TForm.h"

class TSCSendStatus : public TForm
{
public:
    explicit TSCSendStatus(QWidget* owner);
};

// The instance; null until the start-up sequence makes it.
extern TSCSendStatus* SCSendStatus;
