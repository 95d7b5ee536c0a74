#pragma once
// What the monitor windows ask of the viewer windows' layout (controller form
// operations of the viewer windows). Built with the viewer windows.

#include <cstdint>

class QWidget;

// Makes the next monitor layout lay the viewer windows out again even when
// the layout code did not change; SetMonitorLayout clears it after use.
extern bool ForceLayout;

// MonitorLayoutEngines::SetMonitorLayout of the controller form (nothing,
// with a WARN line, while there is none): lays out the viewer windows of a
// monitor (0-based) with a monitor layout code.
void SetMonitorLayout(int32_t monitor, int32_t layout);
// MonitorBands::ShowSidePanelAtEdge: the mouse moved onto a monitor's left
// edge bar (its Tag is the monitor): shows an auto-hidden side panel.
void ShowSidePanelAtEdge(QWidget* edgeBar);
// MonitorBands::TopBottomMove: the mouse moved onto a monitor's top edge bar
// (its Tag is the monitor): shows an auto-hidden menu band.
void TopBottomMove(QWidget* edgeBar);
