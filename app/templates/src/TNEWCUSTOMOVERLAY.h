#pragma once
// The text-overlay template editor. The process entry makes one at start-up into
// NEWCUSTOMOVERLAY; until its subsystem is built it is a hidden, empty form.

#include "TForm.h"

class TNEWCUSTOMOVERLAY : public TForm
{
public:
    explicit TNEWCUSTOMOVERLAY(QWidget* parent = nullptr);
};

extern TNEWCUSTOMOVERLAY* NEWCUSTOMOVERLAY;
