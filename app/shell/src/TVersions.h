#pragma once
// The versions window: the releases the "DEFAULT" server offers, one of which
// the user installs. The start-up sequence makes the one instance, hidden;
// until the update check is built it is an empty form.

#include "TForm.h"

class TVersions : public TForm
{
public:
    explicit TVersions(QWidget* owner);
};

// The instance; null until the start-up sequence makes it.
extern TVersions* Versions;
