#pragma once
// The tool icon form of the viewer shell. The process entry makes one at start-up into
// ToolIconForm; until its subsystem is built it is a hidden, empty form.

#include "TForm.h"

class TToolIconForm : public TForm
{
public:
    explicit TToolIconForm(QWidget* parent = nullptr);
};

extern TToolIconForm* ToolIconForm;
