#pragma once
// Viewer operations the series copy calls, built with the window presets.

#include <cstdint>

class TFORM_MAIN;
struct VoiLutParam;

// Manual windowing is kept in a window entry of its own, "Manuell" (kind 0),
// so the file's windows stay intact. Null when there is none, unless
// `create` asks for one to be made (by the imaging library) and appended.
VoiLutParam* GetManualWindowEntry(TFORM_MAIN* viewer, int32_t series, int32_t image, bool create);
