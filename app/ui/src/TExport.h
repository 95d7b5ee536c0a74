#pragma once
// The export form of the viewer shell. The process entry makes one at start-up into
// Export; until its subsystem is built it is a hidden, empty form.

#include "TForm.h"

class TExport : public TForm
{
public:
    explicit TExport(QWidget* parent = nullptr);
};

extern TExport* Export;
