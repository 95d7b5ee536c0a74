#pragma once
// The screens of the desktop as the monitor set-up sees them: the screen
// walk, the monitor string (a signature that changes whenever the set of
// screens or their geometry changes) and the screen table of the monitor
// set-up dialog.
//
// Which screens count: on Windows the walk left out the pseudo-displays of
// mirror drivers, recognised by a "V" as the twelfth character of the device
// name. Here the device names never carry that mark; a mirrored output shows
// up instead as a second screen covering exactly the desktop rectangle of
// another one. So a screen is left out when its rectangle is empty or equals
// the rectangle of a screen kept before it in the screen list.
//
// Call on the GUI thread while the application object lives; without one
// there are no screens.

#include "SettingsMonitorRecord.h"
#include "TQVString.h"
#include "WinMonitors.h"

#include <array>
#include <cstdint>
#include <vector>

// The kept screens in the order of the screen list: Left, Top, Width, Height,
// Right = Left + Width and Bottom = Top + Height; the other fields are 0.
std::vector<MonitorRecord> WalkScreens();

// Left, top, width and height of every kept screen as decimal numbers (with
// a minus sign when negative), concatenated without separators in the order
// of the screen list; empty when no screen is kept.
TQVString BuildMonitorString();
// The same over a given list of screens.
TQVString BuildMonitorString(const std::vector<MonitorRecord>& screens);

// The screen table of the monitor set-up dialog: Count entries, each a
// screen or the half of a split screen, with its id in MonitorID and its
// used flag in Used.
constexpr int32_t ScreenTableSize = 10;
struct ScreenTable
{
    int32_t Count = 0;
    std::array<MonitorRecord, ScreenTableSize> Entries{};
};

// Fills the table from the kept screens: the ids of the first `capacity`
// entries become -1; each screen becomes an entry with its place as id and
// not used, and a screen more than twice as wide as high is split into a left
// and a right half (once); the entries are sorted by Left (equal Left keeps
// the order); the first two entries of the largest area become used. Screens
// beyond the table's ten entries are left out.
void ReadScreens(ScreenTable& table, int32_t capacity);
// The same over a given list of screens.
void ReadScreens(ScreenTable& table, int32_t capacity, const std::vector<MonitorRecord>& screens);

// The desktop's screens as the window system gives them now, each with its
// work area (the screen without the desktop's panels and docks).
std::vector<MonitorInfo> DisplayMonitors();

// A monitor record laid into the work area of the screen it lies on (the one
// holding its middle): the part of it the desktop's panels leave free.
// Unchanged when no screen holds its middle or nothing of it is free.
MonitorRecord FittedToWorkArea(const MonitorRecord& record, const std::vector<MonitorInfo>& screens);
