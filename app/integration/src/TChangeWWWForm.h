#pragma once
// The web address form. The start-up sequence makes the one instance, hidden;
// until its subsystem is built it is an empty form.

#include "TForm.h"

class TChangeWWWForm : public TForm
{
public:
    explicit TChangeWWWForm(QWidget* owner);
};

// The instance; null until the start-up sequence makes it.
extern TChangeWWWForm* ChangeWWWForm;
