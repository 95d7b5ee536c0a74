#pragma once
// One configured monitor of the viewer and the table of them. The record is
// stored in [MonitorSettings] of zuvor.ini with the key suffixes "Left",
// "Top", "Rigth" (spelled so in the file), "Bottom", "Width", "Height",
// "MonitorID", "Menu" and "Used".

#include <cstdint>

struct MonitorRecord
{
    int32_t Left = 0;
    int32_t Top = 0;
    // Left + Width; the file's key is "Rigth".
    int32_t Right = 0;
    // Top + Height.
    int32_t Bottom = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    // The record's place in the monitor table, from 0.
    int32_t MonitorID = 0;
    // The monitor takes part in the layout.
    bool Used = false;
    // Where the side panel docks; only 1 means left, so a missing or odd value
    // keeps the usual right-hand panel.
    int32_t Menu = 0;

    friend bool operator==(const MonitorRecord&, const MonitorRecord&) = default;
};

// The monitor table holds at most this many records.
constexpr int32_t MaxMonitors = 5;
