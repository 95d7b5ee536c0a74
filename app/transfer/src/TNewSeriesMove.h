#pragma once
// The series move form. The start-up sequence makes the one instance, hidden;
// until its subsystem is built it is an empty form.

#include "TForm.h"

class TNewSeriesMove : public TForm
{
public:
    explicit TNewSeriesMove(QWidget* owner);
};

// The instance; null until the start-up sequence makes it.
extern TNewSeriesMove* NewSeriesMove;
