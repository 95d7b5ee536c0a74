#pragma once
// The enhanced move form. The start-up sequence makes the one instance, hidden;
// until its subsystem is built it is an empty form.

#include "TForm.h"

class TNewEnhancedMove : public TForm
{
public:
    explicit TNewEnhancedMove(QWidget* owner);
};

// The instance; null until the start-up sequence makes it.
extern TNewEnhancedMove* NewEnhancedMove;
