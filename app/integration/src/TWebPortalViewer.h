#pragma once
// The embedded web portal viewer. The start-up makes the one viewer, owned by
// and placed in the first monitor's frame window; until its subsystem is
// built it is a hidden, empty form.

#include "TForm.h"

class TWebPortalViewer : public TForm
{
public:
    explicit TWebPortalViewer(QWidget* owner);
};
