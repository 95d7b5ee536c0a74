#pragma once
// The kinds of an image's window entries (VoiLutParam::Kind) as the window
// handling tells them apart.

#include "ImagingRecords.h"

#include <cstdint>

constexpr uint8_t VOI_KIND_WINDOW = 0;          // a centre and width of the file (or "Manuell")
constexpr uint8_t VOI_KIND_LOOKUP_TABLE = 1;    // a VOI lookup table of the file
constexpr uint8_t VOI_KIND_AUTO_USED = 2;       // "AutoLevel Used Pixel", the first automatic level
constexpr uint8_t VOI_KIND_AUTO_HISTOGRAM = 4;  // "AutoLevel Histogram", the last automatic level
constexpr uint8_t VOI_KIND_NAMED_TABLE = 6;     // the named lookup-table kind of other makers

// Kinds 1 and 6: the window is a lookup table, adjusted on screen by the
// bitmap's two paint adjustments once it has been rendered.
bool IsLookupTableWindow(const VoiLutParam* entry);

// Kinds 2 to 4: a level the renderer computes from the image's own pixels
// (its values are 0 until the image was rendered with it).
bool IsAutomaticWindow(const VoiLutParam* entry);

// The typed window "Manuell" the program made.
bool IsManualWindow(const VoiLutParam* entry);
