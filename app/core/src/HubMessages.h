#pragma once
// The numbers of the controller form's message protocol: every sender in the
// program, and other programs that call in, use these. The controller form
// decodes them in its window procedure (TNEWDATAFORM::WndProc).

#include "TQVString.h"
#include "WinMessages.h"

#include <cstdint>

// lParam: a command text handed over by PostCommandText (below); the hub takes
// it. Posted by the download thread and the start screen.
constexpr UINT WM_KV_COMMAND_TEXT = WM_USER + 3330;
// lParam packs the position as two signed 16-bit halves, y above x.
constexpr UINT WM_KV_DRAG_MOVE = WM_USER + 3344;
constexpr UINT WM_KV_DRAG_DROP = WM_USER + 3346;
constexpr UINT WM_KV_VIEWPORT_DRAG_MOVE = WM_USER + 3355;
constexpr UINT WM_KV_VIEWPORT_DRAG_DROP = WM_USER + 3356;
constexpr UINT WM_KV_REFRESH_ACTIVE_VIEWPORT = WM_USER + 3380;
constexpr UINT WM_KV_EVENT_PENDING = WM_USER + 3390;
constexpr UINT WM_KV_CONNECTION_LOST = WM_USER + 3391;
constexpr UINT WM_KV_MAGNIFIER_MOVE = WM_USER + 3392;
constexpr UINT WM_KV_INSTANCE_CLOSING = WM_USER + 3394;
constexpr UINT WM_KV_INSTANCE_FRONT = WM_USER + 3395;

// WM_COPYDATA kinds (dwData). Any other value carries an event in text form
// whose type key is the low 16 bits.
constexpr uint32_t COPYDATA_COMMAND_TEXT = 0;
constexpr uint32_t COPYDATA_STATUS_LINE = 0xFFFFFFFFu;
constexpr uint32_t COPYDATA_MESSAGE_BOX = 0xFF000000u;
constexpr uint32_t COPYDATA_TRANSFER_STATUS = 0xFFFF0000u;

// The class name of the controller window; other instances find it by this.
inline constexpr const char* ControllerWindowClass = "TNEWDATAFORM";
// The class name of the viewer frame windows (one per monitor).
inline constexpr const char* ViewerFrameWindowClass = "TMonitorFormular";
// The first parameter forces a new instance when it contains this text.
inline constexpr const char* ForceNewInstanceSwitch = "NewDevodirInstance";

// The controller window of a running instance: the first one in the window
// order whose instance is not minimised, else the last minimised one, else
// null.
HWND FindRunningMainWindow();
// The number of controller windows, this instance's own included.
int32_t CountMainWindows();

// Posts WM_KV_COMMAND_TEXT with the text to the controller window
// (DataFormHandle) from any thread; the hub takes the text over. False when
// the window cannot be reached (the text is then dropped).
//
// The message carries a number that stands for the text in this process, not
// a pointer: a number that arrives from elsewhere (another instance) names no
// text and is ignored.
bool PostCommandText(const TQVString& text);

// The hub's side: the text posted under that number, which is then forgotten;
// false for a number that names no posted text.
bool TakePostedCommandText(LPARAM number, TQVString& text);
