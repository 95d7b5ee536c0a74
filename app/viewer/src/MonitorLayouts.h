#pragma once
// What the two monitor layout engines share: the geometry of a monitor's
// viewport area, the grids of the regular layout codes, the splitters and the
// warning band. The engines themselves are members of the controller form
// (app/shell MonitorLayoutsRegular.cpp, MonitorLayoutsDesigned.cpp). GUI
// thread only.

#include "ControllerGlobals.h"
#include "TQVString.h"

#include <cstdint>

class QWidget;
class TFORM_MAIN;
class TMonitorFormular;
class TPanel;

// Colour of every splitter (a Windows colour value, red in the low byte).
constexpr uint32_t SplitterColour = 0xE6D8AD;
// Height of the warning band when the warning bar is on.
constexpr int32_t WarningBandHeight = 18;

// The text shown in the warning band; empty: none (the band stays empty).
extern TQVString ViewportWarningText;

// The viewport area of monitor m, from the monitor record and the layout
// settings:
//   T: the top inset (menu band height - 1; 1 when HideTopMenu is on),
//   L: the side inset (side panel width - 1; 1 when the side panels auto-hide),
//   B: the warning band (ViewportExtraStripHeight),
//   W, H: the record's Width and Height (less the caption height with
//         MoveableMonitors),
//   X: the left edge of the viewport area (L when the record's Menu is 1).
struct MonitorLayoutGeometry {
    int32_t T = 0;
    int32_t L = 0;
    int32_t B = 0;
    int32_t W = 0;
    int32_t H = 0;
    int32_t X = 0;
    int32_t Menu = 0;
    // The record's raw Width and Height.
    int32_t RecordWidth = 0;
    int32_t RecordHeight = 0;
};
// False (geometry untouched) when the monitor has no record.
bool MonitorGeometryOf(int32_t monitor, MonitorLayoutGeometry& geometry);

// Rows and columns of a regular monitor layout code (0 to 3, 6 to 10); false
// for a code without an arrangement.
bool RegularLayoutGrid(int32_t code, int32_t& rows, int32_t& columns);

// The frame and the viewer table row of a monitor; null for an index outside
// the table or a monitor without a frame.
TMonitorFormular* MonitorFrameOf(int32_t monitor);
TFORM_MAIN* ViewerAt(const ViewerTable& viewers, int32_t monitor, int32_t index);

// The class library's Visible property of a viewer (set by Show, cleared by
// Hide, whether or not its frame is on the screen yet).
bool ViewerVisible(const QWidget* viewer);

// A splitter: a borderless panel in the splitter colour named "Splitter_" +
// number on the frame, shown.
TPanel* CreateSplitter(TMonitorFormular* frame, int32_t number, int32_t left, int32_t top, int32_t width,
                       int32_t height);

// A shown viewer of a layout: background colour, show handler (bounds),
// scout-redraw flag, visible. alignImages: its images aligned in their tiles
// first (the regular engine). Then all tiles repainted.
void ShowLaidOutViewer(TFORM_MAIN* viewer, int32_t left, int32_t top, int32_t width, int32_t height,
                       bool alignImages);

// The palette form's controls take the viewer's palette settings (the
// palette form's own operation; built with it).
void ShowViewerPaletteOnForm(TFORM_MAIN* viewer);
// Set only while the single-view toggle returns to a designed layout: the
// viewer that was selected before single view, which the designed engine
// takes as the selection instead of the first viewer.
extern TFORM_MAIN* DesignedLayoutSelection;

// Lets the message loop run.
void ProcessLayoutMessages();
