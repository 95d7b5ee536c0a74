#pragma once
// Where the menu band's commands put the windows they show. Positions are
// virtual-screen pixels; every half is an integer division of its own term.

#include <QRect>

#include <cstdint>
#include <functional>
#include <vector>

class QWidget;

// The frame window the program made on a monitor (from 0), null where it made
// none. The program's shell sets it; without it no monitor has a frame.
using MonitorFrameCall = std::function<QWidget*(int32_t monitor)>;
extern MonitorFrameCall MonitorFrameWindow;

// The part of a monitor that a placed window may cover: the monitor less the
// band's rows at its top (the whole band while it stays shown, else the edge
// row that brings it in), so that the band can always be reached.
QRect MonitorWindowArea(const QRect& monitor);
// Keeps a top-level window whole inside `area`, its frame included: a window
// larger than the area becomes as large as the area, one that sticks out is
// moved in. An empty area leaves the window as it is.
void KeepWithin(QWidget* form, const QRect& area);

// The first monitor (from 0) whose frame window holds the mouse cursor
// strictly inside its edges, in the frame's current place; 0 when none does.
int32_t MonitorIndexAtCursor();

// Shows the window the person has just asked for (by a key or a click), in
// front, with the keyboard: the keys typed next go to it. A desktop's window
// manager gives no keyboard to a tool window it maps unless the program asks
// for it; the dialog would open behind the keyboard, which stays with the
// viewer or the navigation window.
void ShowInFront(QWidget* form);

// Every place below keeps the window whole on its monitor (KeepWithin).
// Centred on the monitor record, without showing; a monitor without a record
// leaves the form where it is.
void PlaceOnMonitor(QWidget* form, int32_t monitor);
// Centred on the monitor record, then shown in front (ShowInFront). A
// monitor without a record only shows it so.
void CentreOnMonitor(QWidget* form, int32_t monitor);
// Centred on the monitor's frame window as it stands now, without showing;
// a monitor without a frame leaves the form where it is.
void PlaceOnMonitorFrame(QWidget* form, int32_t monitor);
// Centred on the monitor's frame window as it stands now, then shown in
// front (ShowInFront). A monitor without a frame only shows it so.
void CentreOnMonitorFrame(QWidget* form, int32_t monitor);
// The row of tool windows below the band of the monitor under the cursor:
// d = 30 % of the band height; the form stands d below the band, d right of
// the monitor's left edge plus, for every window left of it that exists, d
// and that window's width. Then shown in front (ShowInFront).
void PlaceInToolRow(QWidget* form, const std::vector<const QWidget*>& leftOf);
// At the monitor's left (right of a side panel on the left in disc mode),
// its top on the band's last row; shown, not brought to the front.
void PlaceBelowMenuBand(QWidget* form, int32_t monitor);
