#pragma once
// The viewport drag image. The start-up sequence makes the one instance, hidden;
// until its subsystem is built it is an empty form.

#include "TForm.h"

class TDragDropViewport : public TForm
{
public:
    explicit TDragDropViewport(QWidget* owner);
};

// The instance; null until the start-up sequence makes it.
extern TDragDropViewport* DragDropViewport;
