#pragma once
// Burning an image's DICOM overlay planes into a frame's display bitmap.

#include "GlobalMemory.h"
#include "ImagingEntries.h"
#include "LeadBitmap.h"
#include "WinGdiTypes.h"

#include <cstdint>
#include <functional>
#include <vector>

// What the burning asks of the program around it; an empty member takes the
// default.
struct OverlayBurnInCalls
{
    // Whether the Shift key is held down; empty: its asynchronous key state.
    std::function<bool()> ShiftKeyDown;
    // The text colour of the active colour set; empty: the screen value
    // colTextAnnotation (what the set holds until a paint sets it).
    std::function<COLORREF()> MarkColour;
};

// Burns every overlay plane of the object (groups 6000 to 601E) into the
// bitmap, each at its origin and in its own size (testOnly: only tells
// whether the object has one). False when the bitmap is empty, binary
// overlays are off or the Shift key is down; with testOnly, whether a plane
// was found; else true.
bool AddOverlayData(const TImagingEntries& entries, const OverlayBurnInCalls& calls, HGLOBAL hdo,
                    BITMAPHANDLE* bitmap, bool testOnly);
// The overlay bits of the group kept in the pixel values (its Overlay Bit
// Position), or empty.
std::vector<uint8_t> ExtractEmbeddedOverlay(const TImagingEntries& entries, HGLOBAL hdo, uint16_t group = 0x6000);
