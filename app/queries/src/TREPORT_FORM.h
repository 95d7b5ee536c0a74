#pragma once
// The report window. The start-up makes the one report window, owned by the
// first monitor's frame window; until its subsystem is built it is a hidden,
// empty form.

#include "TForm.h"

class TREPORT_FORM : public TForm
{
public:
    explicit TREPORT_FORM(QWidget* owner);
};
