#pragma once
// Viewer operations the series copy calls, built with the window presets.

#include <cstdint>

class TFORM_MAIN;
struct VoiLutParam;

// The image's window entry named "Manuell" (kind 0), or null; with `create`
// a missing entry is made through the imaging library and appended.
VoiLutParam* GetManualWindowEntry(TFORM_MAIN* viewer, int32_t series, int32_t image, bool create);
