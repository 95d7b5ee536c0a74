#pragma once
// The download panel (download manager window); its pointer is DOWNPANELFORM (DownloadPanel.h). The start-up sequence makes the one instance, hidden;
// until its subsystem is built it is an empty form.

#include "TForm.h"

class TDOWNPANELFORM : public TForm
{
public:
    explicit TDOWNPANELFORM(QWidget* owner);
};
