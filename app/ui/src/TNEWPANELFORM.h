#pragma once
// The side panel of one viewer monitor: a borderless form at the left or
// right edge of the monitor's frame window with the study tree and the tool
// pages. The start-up places and shows it only when the side panels have a
// width; its contents are built with the viewer shell.

#include "TForm.h"

#include <cstdint>

class TElTree;

class TNEWPANELFORM : public TForm
{
public:
    // owner: the monitor's frame window.
    explicit TNEWPANELFORM(QWidget* owner);
    ~TNEWPANELFORM() override;

    TNEWPANELFORM(const TNEWPANELFORM&) = delete;
    TNEWPANELFORM& operator=(const TNEWPANELFORM&) = delete;

    // The MonitorID of the panel's monitor record: its place in the monitor
    // table. Set by the start-up after construction.
    int32_t MonitorNumber = 0;

    // The panel's study tree: the studies imported from folders, inserted
    // series by series. Owned by the panel; hidden until the panel's layout
    // places it.
    TElTree* ElTree1 = nullptr;
};
