#pragma once
// The image password dialog. The process entry makes one at start-up into
// EncDiag; until its subsystem is built it is a hidden, empty form.

#include "TForm.h"

class TEncDiag : public TForm
{
public:
    explicit TEncDiag(QWidget* parent = nullptr);
};

extern TEncDiag* EncDiag;
