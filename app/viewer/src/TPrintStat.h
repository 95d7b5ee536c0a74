#pragma once
// The print status form. The start-up sequence makes the one instance, hidden;
// until its subsystem is built it is an empty form.

#include "TForm.h"

class TPrintStat : public TForm
{
public:
    explicit TPrintStat(QWidget* owner);
};

// The instance; null until the start-up sequence makes it.
extern TPrintStat* PrintStat;
