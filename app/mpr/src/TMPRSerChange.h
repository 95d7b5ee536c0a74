#pragma once
// The series description dialog of the reconstruction. The process entry makes one at start-up into
// MPRSerChange; until its subsystem is built it is a hidden, empty form.

#include "TForm.h"

class TMPRSerChange : public TForm
{
public:
    explicit TMPRSerChange(QWidget* parent = nullptr);
};

extern TMPRSerChange* MPRSerChange;
