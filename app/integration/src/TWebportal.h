#pragma once
// The web portal window. The start-up sequence makes the one instance, hidden;
// until its subsystem is built it is an empty form.

#include "TForm.h"

class TWebportal : public TForm
{
public:
    explicit TWebportal(QWidget* owner);
};

// The instance; null until the start-up sequence makes it.
extern TWebportal* Webportal;
