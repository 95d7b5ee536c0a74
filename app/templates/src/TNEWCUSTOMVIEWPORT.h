#pragma once
// The viewport template editor. The process entry makes one at start-up into
// NEWCUSTOMVIEWPORT; until its subsystem is built it is a hidden, empty form.

#include "TForm.h"

class TNEWCUSTOMVIEWPORT : public TForm
{
public:
    explicit TNEWCUSTOMVIEWPORT(QWidget* parent = nullptr);
};

extern TNEWCUSTOMVIEWPORT* NEWCUSTOMVIEWPORT;
