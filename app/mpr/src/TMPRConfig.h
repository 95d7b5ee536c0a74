#pragma once
// The reconstruction set-up form. The process entry makes one at start-up into
// MPRConfig; until its subsystem is built it is a hidden, empty form.

#include "TForm.h"

class TMPRConfig : public TForm
{
public:
    explicit TMPRConfig(QWidget* parent = nullptr);
};

extern TMPRConfig* MPRConfig;
