/*
 * Defines the storage of the shared controller state with its values before start-up: no windows,
 * empty queues, zero sizes. Only the texts begin with content.
 */
#include "ControllerGlobals.h"

HWND DataFormHandle = nullptr;
std::deque<TQVString> PathCommandQueue;
std::deque<TQVString> TextCommandQueue;
std::atomic<bool> StopFlag{false};
bool TextQueueReady = false;
int32_t ScreenPixelsPerInchY = 0;
int32_t CaptionFrameHeight = 0;
int32_t FrameWidth = 0;
int32_t FrameHeight = 0;
std::array<TMonitorFormular*, MonitorSlots> MonitorFrames{};
std::array<TNEWTOPFORM_R*, MonitorSlots> MenuBands{};
ViewerTable ViewportGrid{};
std::array<TNEWPANELFORM*, MonitorSlots> SidePanels{};
TREPORT_FORM* ReportForm = nullptr;
TWebPortalViewer* PortalViewer = nullptr;
// The default is a compile-time constant, so this initialiser does not depend on the order in
// which source files are initialised.
TQVString ImagingLibraryName = ImagingLibraryNameDefault;
TQVString ViewportDisclaimer = "Nicht für die Primärdiagnostik zertifiziert";
TQVString RenderSeparator = "_";
TQVString StudyNumberSeparator = "¦";
