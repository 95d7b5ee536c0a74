#pragma once
// The transfer monitor. The process entry makes one at start-up into
// MoveMonitor; until its subsystem is built it is a hidden, empty form.

#include "TForm.h"

class TMoveMonitor : public TForm
{
public:
    explicit TMoveMonitor(QWidget* parent = nullptr);
};

extern TMoveMonitor* MoveMonitor;
