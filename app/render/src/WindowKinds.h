#pragma once
// The kinds of an image's window entries (VoiLutParam::Kind) as the window
// handling tells them apart.

#include "ImagingRecords.h"

#include <cstdint>

constexpr uint8_t VOI_KIND_WINDOW = 0;        // a centre and width of the file (or "Manuell")
constexpr uint8_t VOI_KIND_LOOKUP_TABLE = 1;  // a VOI lookup table of the file
constexpr uint8_t VOI_KIND_NAMED_TABLE = 6;   // the named lookup-table kind of other makers

// Kinds 1 and 6: the window is a lookup table, adjusted on screen by the
// bitmap's two paint adjustments once it has been rendered.
bool IsLookupTableWindow(const VoiLutParam* entry);
