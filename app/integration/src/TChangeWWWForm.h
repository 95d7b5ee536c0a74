#pragma once
// The web address form: an empty form the start-up sequence makes once,
// hidden. Nothing shows or fills it.

#include "TForm.h"

class TChangeWWWForm : public TForm
{
public:
    explicit TChangeWWWForm(QWidget* owner);
};

// The instance; null until the start-up sequence makes it.
extern TChangeWWWForm* ChangeWWWForm;
