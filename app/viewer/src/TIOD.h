#pragma once
// The ZAZ status form of the viewer windows. The process entry makes one at start-up into
// ZAZ; until its subsystem is built it is a hidden, empty form.

#include "TForm.h"

class TIOD : public TForm
{
public:
    explicit TIOD(QWidget* parent = nullptr);
};

extern TIOD* ZAZ;
