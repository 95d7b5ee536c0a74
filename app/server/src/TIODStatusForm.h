#pragma once
// The ZAZ status log window. The start-up sequence makes the one instance, hidden;
// until its subsystem is built it is an empty form.

#include "TForm.h"

class TIODStatusForm : public TForm
{
public:
    explicit TIODStatusForm(QWidget* owner);
};

// The instance; null until the start-up sequence makes it.
extern TIODStatusForm* IODStatusForm;
