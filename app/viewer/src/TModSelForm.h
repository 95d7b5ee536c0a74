#pragma once
// The modality selection form of the viewer windows. The process entry makes one at start-up into
// ModSelForm; nothing gives it controls or shows it, so it stays a hidden, empty form.

#include "TForm.h"

class TModSelForm : public TForm
{
public:
    explicit TModSelForm(QWidget* parent = nullptr);
};

extern TModSelForm* ModSelForm;
