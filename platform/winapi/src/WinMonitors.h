#pragma once
// The monitors of the desktop, from Qt's screens, in the order of Qt's
// screen list. Call on the GUI thread while the Qt application object lives.

#include "WinGdiTypes.h"
#include "TQVString.h"

#include <cstdint>
#include <vector>

// An opaque monitor handle; it stays valid while its screen exists.
typedef struct MonitorHandle_* HMONITOR;

constexpr uint32_t MONITORINFOF_PRIMARY = 0x1;

// GetMonitorInfo with the extended record.
struct MonitorInfo {
    // The whole screen.
    RECT rcMonitor;
    // The part of it that windows may use (without panels and docks).
    RECT rcWork;
    // MONITORINFOF_PRIMARY for the primary screen.
    uint32_t dwFlags = 0;
    // "\\.\DISPLAY" + the screen's position in the list, from 1; the
    // character after "DISPLAY" is always a digit.
    TQVString szDevice;
    // The screen's name as the window system gives it ("HDMI-1", ...).
    TQVString screenName;
};

// EnumDisplayMonitors over the whole desktop: every monitor, in the order of
// Qt's screen list. Empty without a Qt GUI application.
std::vector<HMONITOR> EnumDisplayMonitors();

// False (EINVAL) for a handle whose screen no longer exists.
bool GetMonitorInfoA(HMONITOR monitor, MonitorInfo& info);
