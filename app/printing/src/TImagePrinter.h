#pragma once
// The print window. The start-up sequence makes the one instance, hidden;
// until its subsystem is built it is an empty form.

#include "TForm.h"

class TImagePrinter : public TForm
{
public:
    explicit TImagePrinter(QWidget* owner);

    // Reads the print-queue spool folder and lists the printers, once.
    void Initialize();
};

// The instance; null until the start-up sequence makes it.
extern TImagePrinter* ImagePrinter;
