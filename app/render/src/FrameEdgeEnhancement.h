#pragma once
// Edge enhancement of one frame of a loaded image.

#include "ImagingEntries.h"

#include <cstdint>

class TDataMan;

// Sharpens one frame bitmap with the series' kernel; reapplyWindow first
// stores the image's window again (marking its frames for rebuilding).
void ApplyEdgeEnhancement(TDataMan& store, const TImagingEntries& entries, int32_t series, int32_t image,
                          int32_t frame, bool reapplyWindow);
