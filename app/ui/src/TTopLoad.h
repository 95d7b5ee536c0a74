#pragma once
// The loading indicator of the viewer shell. The process entry makes one at start-up into
// TopLoad; until its subsystem is built it is a hidden, empty form.

#include "TForm.h"

class TTopLoad : public TForm
{
public:
    explicit TTopLoad(QWidget* parent = nullptr);
};

extern TTopLoad* TopLoad;
