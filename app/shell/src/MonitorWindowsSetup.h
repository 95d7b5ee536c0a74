#pragma once
// Settling the monitor table at start-up (the start-up step "Lese
// Monitorkonfiguration"): the stored monitor string is compared with the
// desktop's; when the screens changed, or no monitor is stored yet, the
// monitor set-up dialog opens (it confirms by itself on a desktop of one
// screen) and its choice is saved. Monitors not in use are removed from the
// table. When no monitor is chosen the user is told and asked once more; the
// program ends only when again none is chosen. The records then lie in
// their screens' work areas: the viewers leave the desktop's panels free.

#include "WinMonitors.h"

#include <functional>
#include <vector>

class QWidget;
class TStartScreen;

struct MonitorSetupCalls
{
    MonitorSetupCalls();

    // Opens the monitor set-up dialog at start-up (OpenMonitorSetupAtStartUp).
    std::function<void(QWidget* owner)> OpenDialog;
    // Asks the application to end.
    std::function<void()> Terminate;
    // The desktop's screens with their work areas (DisplayMonitors).
    std::function<std::vector<MonitorInfo>()> Screens;
};

// Drops the unused records so the table has no gaps: the records behind one
// close up, their MonitorID lowered to match their new place, and
// MonitorCount shrinks. The walk looks at the same place again after a
// removal, so consecutive unused records all go.
void CompactMonitorTable();

// The start-up's monitor step. Saves through the start screen's
// SaveMonitorSettings; the dialog is owned by the start screen. False when no
// monitor was chosen twice: the application was asked to end and the
// start-up must return.
bool SettleMonitorTable(TStartScreen& startScreen, const MonitorSetupCalls& calls = MonitorSetupCalls());

// Lays every record of the table into the work area of its screen
// (FittedToWorkArea) and logs each one that changed.
void FitMonitorTableToWorkAreas(const std::vector<MonitorInfo>& screens);
