#pragma once
// The loading indicator of the viewer shell. The process entry makes one at start-up into
// TopLoad; until its subsystem is built it is a hidden, empty form.

#include "TForm.h"

#include <cstdint>

class TTopLoad : public TForm
{
public:
    explicit TTopLoad(QWidget* parent = nullptr);

    // Shows the overlay over a monitor (-1: over all monitors).
    void ShowOnMonitor(int32_t monitor);
    // The state picture (0, 1 or 2) of a viewport, numbered from 1.
    void SetViewportState(int32_t viewport, int32_t state);
};

extern TTopLoad* TopLoad;
