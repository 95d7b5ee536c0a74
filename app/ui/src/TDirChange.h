#pragma once
// The folder entry dialog of the viewer shell. The process entry makes one at start-up into
// DirChange; until its subsystem is built it is a hidden, empty form.

#include "TForm.h"

class TDirChange : public TForm
{
public:
    explicit TDirChange(QWidget* parent = nullptr);
};

extern TDirChange* DirChange;
