#pragma once
// The annotation simulator form. The start-up sequence makes the one instance, hidden;
// until its subsystem is built it is an empty form.

#include "TForm.h"

class TAnnotationSimulator : public TForm
{
public:
    explicit TAnnotationSimulator(QWidget* owner);
};

// The instance; null until the start-up sequence makes it.
extern TAnnotationSimulator* AnnotationSimulator;
