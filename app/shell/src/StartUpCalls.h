#pragma once
// What the controller form asks of the start-up sequence's tool-form pointers.
// Built with the start-up sequence.

#include "WinMessages.h"

#include <vector>

// The windows of the tool forms the z-order timer visits, in its order: the
// settings dialog, the window presets, the magnifier settings, the viewport
// drag, cine, smoothing, web address, the print page, the printer, print
// status, palette, the settings dialog again, status info, navigation, scan,
// connection status, secondary capture, its send status, original sending,
// the transfer monitor, density, keyboard, series move, versions, ZAZ status,
// web portal, MPR set-up, MPR export, hanging save, hangings, requests,
// annotation simulator, measurement, image store, enhanced move, overlay and
// viewport templates (38 visits). Null for a form that does not exist.
std::vector<HWND> ZOrderToolWindows();
