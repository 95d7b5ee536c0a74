#pragma once
// The process-wide state of the controller form's unit that is not a setting
// (the settings are in SettingsGlobals.h). The controller form's constructor
// fills what it makes; the rest is filled by the start-up sequence. All of it
// is used on the GUI thread, except where a comment says otherwise.

#include "TQVString.h"
#include "WinMessages.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>

class TFORM_MAIN;
class TMonitorFormular;
class TNEWPANELFORM;
class TNEWTOPFORM_R;
class TREPORT_FORM;
class TWebPortalViewer;

// The controller form's window; threads and other units post to the hub
// through it. Set once by the controller form before any other thread exists.
extern HWND DataFormHandle;

// Arguments of "path" commands and of "text" commands (study calls) waiting to
// be worked off, oldest first.
extern std::deque<TQVString> PathCommandQueue;
extern std::deque<TQVString> TextCommandQueue;

// Set once when the program closes and never cleared; every waiting loop ends
// when it finds it set. Read from any thread.
extern std::atomic<bool> StopFlag;

// Set by the start-up sequence as its very last action; until then the hub
// only queues study calls.
extern bool TextQueueReady;

// The vertical resolution of the screen in dots per inch.
extern int32_t ScreenPixelsPerInchY;
// Window-border offsets the monitor layouts add when placing windows.
extern int32_t CaptionFrameHeight;
extern int32_t FrameWidth;
extern int32_t FrameHeight;

// Per monitor: the viewer frame window and its menu band (null where the
// start-up sequence has made none).
constexpr size_t MonitorSlots = 5;
extern std::array<TMonitorFormular*, MonitorSlots> MonitorFrames;
extern std::array<TNEWTOPFORM_R*, MonitorSlots> MenuBands;

// The monitor windows' builder fills these and only it writes them; the
// windows live until the process ends. Viewer windows per monitor:
constexpr size_t ViewportsPerMonitor = 16;
// A viewer table: [i][j] is viewer window j of monitor i (null where none
// exists).
using ViewerTable = std::array<std::array<TFORM_MAIN*, ViewportsPerMonitor>, MonitorSlots>;
// The program's viewer table, handed to what reads it in the program context.
extern ViewerTable ViewportGrid;
// SidePanels[i]: the side panel of monitor i (null where none exists).
extern std::array<TNEWPANELFORM*, MonitorSlots> SidePanels;
// The one report window and the one embedded portal viewer, owned by the
// first monitor's frame window.
extern TREPORT_FORM* ReportForm;
extern TWebPortalViewer* PortalViewer;

// Texts in force until something else is chosen: the imaging library the
// start-up loads (the TALV:1 switch chooses the other one), the disclaimer of
// the viewports, the separator of rendered names and the separator of study
// number lists in query texts ("¦").
extern TQVString ImagingLibraryName;
inline constexpr const char* ImagingLibraryNameDefault = "libZirivavV.so";
inline constexpr const char* ImagingLibraryNameAlternative = "libZirivav0.so";
extern TQVString ViewportDisclaimer;
extern TQVString RenderSeparator;
extern TQVString StudyNumberSeparator;
